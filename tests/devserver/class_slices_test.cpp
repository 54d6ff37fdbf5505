// A large class opened, saved and compiled in slices: it reads back exactly, a class another
// request changes between two slices is read and checked as one state of it, a method's code
// checked a piece at a time finds what a check of the whole finds, and a compile cut off by
// its client leaves nothing of itself.

#include "dictionary_fixture.h"

#include "devserver/lang/ast.h"
#include "devserver/lang/parser.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/methodcheck.h"
#include "devserver/store/steps.h"

#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <thread>

using namespace devserver;
using namespace devserver::dictionary;

namespace {

// A hook standing in for the job's: each step where the server could be handed on is counted,
// and `between` runs there, as another request served between two slices would.
class BetweenSlices : public steps::Hook
{
public:
    std::function<void(int)> between = [](int) {};
    int yields = 0;

    void step(bool mayYield) override
    {
        if (mayYield)
            between(yields++);
    }
    void stepInWholeWrite() override {}
};

class ClassSlices : public dicttest::DictionaryFixture
{
protected:
    Context context() { return {*store, "USER", plainFactory()}; }

    // Every node of ^oddDEF(cls), key and value.
    QList<std::pair<QByteArray, QByteArray>> nodes(const QByteArray &cls)
    {
        QList<std::pair<QByteArray, QByteArray>> all;
        store->visit("USER", DefinitionGlobal, collation::encode({cls}), [&](const QByteArray &k, const QByteArray &v) {
            all.append({k, v});
        });
        return all;
    }

    // A class of `properties` properties (a description and a parameter each) and a method of
    // `codeLines` lines, saved through the dictionary objects.
    QByteArray saveLargeClass(const QByteArray &cls, int properties, int codeLines)
    {
        Context ctx = context();
        DictObjectP def = DictObject::make(ctx, KindId::Class, cls);
        def->setKeyword("Super", "%Persistent");
        for (int k = 1; k <= properties; ++k) {
            DictObjectP p = DictObject::make(ctx, KindId::Property, "P" + QByteArray::number(k));
            p->setKeyword("Type", "%String");
            p->setKeyword("Description", "property " + QByteArray::number(k));
            p->setParameter("MAXLEN", QByteArray::number(k % 500 + 1));
            def->insertMember("Properties", p);
        }
        QByteArray code;
        for (int k = 1; k <= codeLines; ++k) {
            code += k % 97 == 0 ? QByteArray() : " s x" + QByteArray::number(k % 50) + "=" + QByteArray::number(k);
            code += "\r\n";
        }
        code += " q";
        DictObjectP m = DictObject::make(ctx, KindId::Method, "Run");
        m->streamData("Implementation")->text = code;
        def->insertMember("Methods", m);
        EXPECT_EQ(def->save(ctx), status::ok());
        return code;
    }
};

TEST_F(ClassSlices, ALargeClassReadsBackExactlyInPiecesAndSavesOnlyWhatChanged)
{
    const QByteArray code = saveLargeClass("Test.Large", 3000, 60000);
    ASSERT_GT(code.size(), 700000);
    const auto before = nodes("Test.Large");

    BetweenSlices hook;
    steps::Scope scope(&hook);
    Context ctx = context();
    DictObjectP def = DictObject::open(ctx, KindId::Class, "Test.Large", 0);
    ASSERT_TRUE(def);
    // Pieces of at most 256 nodes, built into the definitions a few nodes at a time, with a step
    // that may hand the server on between them.
    EXPECT_GE(hook.yields, int(before.size() / 64));
    const auto &properties = def->members("Properties");
    ASSERT_EQ(properties.size(), 3000u);
    const DictObjectP p = def->member("Properties", "P1234");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->keyword("Description"), "property 1234");
    EXPECT_EQ(p->parameter("MAXLEN"), QByteArray::number(1234 % 500 + 1));
    const DictObjectP m = def->member("Methods", "Run");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->streamData("Implementation")->text, code);
    EXPECT_TRUE(m->unreadableLine("Implementation").isEmpty());

    // Saved again with one keyword changed, the class's nodes are what they were but that one.
    def->member("Properties", "P17")->setKeyword("Description", "changed");
    const int yieldsBeforeSave = hook.yields;
    ASSERT_EQ(def->save(ctx, false), status::ok());
    const auto after = nodes("Test.Large");
    ASSERT_EQ(after.size(), before.size());
    const QByteArray changedKey = collation::encode({"Test.Large", "a", "P17", "4"});
    for (qsizetype i = 0; i < after.size(); ++i) {
        ASSERT_EQ(after[i].first, before[i].first) << i;
        if (after[i].first == changedKey)
            EXPECT_EQ(after[i].second, "changed");
        else
            EXPECT_EQ(after[i].second, before[i].second) << i;
    }
    EXPECT_GT(hook.yields, yieldsBeforeSave) << "the save steps between members";
}

// A compile reads a class of many members a piece at a time and lets each go once it is checked:
// what it reports and the storage it writes are still those of the whole class, with the faults
// and numbers far apart in it, and a second compile reads the values the first wrote.
TEST_F(ClassSlices, ACompileOfManyMembersFindsWhatTheWholeClassHolds)
{
    saveLargeClass("Test.Many", 1500, 10);
    const QByteArray def = "^oddDEF(\"Test.Many\"";
    exec("s " + def + ",\"a\",\"P1400\",5)=\"Test.Ghost\"");
    for (const char *twin : {"p20", "p1300"})
        exec("s " + def + ",\"a\",\"" + twin + "\")=\"\"," + def + ",\"a\",\"" + twin + "\",5)=\"%String\"");
    exec("s " + def + ",\"m\",\"RUN\")=\"\"");
    // The highest number of the class's members: its storage is numbered after it.
    exec("s " + def + ",\"a\",\"P999\",26)=5000");

    const auto compile = [&](QList<QByteArray> &errors) {
        BetweenSlices hook;
        steps::Scope scope(&hook);
        ClassCompiler compiler(*store, "USER", [](const QByteArray &) {});
        compiler.compile({"Test.Many"}, "ck");
        errors = compiler.errors();
        return hook.yields;
    };
    QList<QByteArray> errors;
    EXPECT_GT(compile(errors), 1500 * 4 / 256);
    EXPECT_EQ(errors,
              (QList<QByteArray>{
                  "ERROR #5373: Class 'Test.Ghost', used by 'Test.Many:property:P1400', does not exist",
                  "ERROR #5130: Member 'p1300' of 'Properties' duplicates 'P1300' in class 'Test.Many'",
                  "ERROR #5130: Member 'p20' of 'Properties' duplicates 'P20' in class 'Test.Many'",
                  "ERROR #5130: Member 'Run' of 'Methods' duplicates 'RUN' in class 'Test.Many'",
              }));
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Many\"))_$d(" + def + ",\"s\"))"), "00");

    exec("k " + def + ",\"a\",\"p20\")," + def + ",\"a\",\"p1300\")," + def + ",\"m\",\"RUN\")");
    exec("s " + def + ",\"a\",\"P1400\",5)=\"%String\"");
    Context ctx = context();
    QList<QByteArray> wanted{"%%CLASSNAME"};
    const DictObjectP whole = DictObject::open(ctx, KindId::Class, "Test.Many", 0);
    for (const DictObjectP &p : whole->members("Properties"))
        if (p->name() != "P999")
            wanted.append(p->name());
    wanted.append("P999"); // numbered last
    const auto storage = [&] {
        return DictObject::open(ctx, KindId::Class, "Test.Many", 0)->member("Storages", "Default");
    };
    const auto valuesOf = [&](const DictObjectP &s) {
        QList<QByteArray> names;
        int number = 0;
        for (const DictObjectP &v : s->member("Data", "ManyDefaultData")->members("Values")) {
            EXPECT_EQ(v->name(), QByteArray::number(++number));
            names.append(v->keyword("Value"));
        }
        return names;
    };
    for (const char *round : {"first", "again"}) {
        SCOPED_TRACE(round);
        compile(errors);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').constData();
        const DictObjectP s = storage();
        ASSERT_TRUE(s);
        EXPECT_EQ(s->keyword("SequenceNumber"), "5001");
        EXPECT_EQ(valuesOf(s), wanted);
    }

    // A new property's value comes last, named after every value there.
    exec("s " + def + ",\"a\",\"Q1\")=\"\"");
    compile(errors);
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').constData();
    wanted.append("Q1");
    EXPECT_EQ(valuesOf(storage()), wanted);
}

// The first compile of a class of many properties writes their storage values with steps
// between them. A class another request changes meanwhile is read and checked again, the values
// written so far counting as present, so the values end as a compile of the changed class
// writes them; a class deleted meanwhile keeps none of them.
TEST_F(ClassSlices, StorageValuesWrittenInStepsEndAsTheClassIsThen)
{
    const struct
    {
        const char *label;
        const char *cls;
        const char *change; // ObjectScript run at a step once 300 values are written; %n: a count
        bool everyStep; // at every step from then on, else once
        bool compiled;
    } cases[] = {
        {"a property added", "Test.Grown", "s ^oddDEF(\"Test.Grown\",\"a\",\"Z%n\",5)=\"%String\"", false, true},
        {"a property added at every step", "Test.Busy", "s ^oddDEF(\"Test.Busy\",\"a\",\"Z%n\",5)=\"%String\"", true,
         true},
        {"the class deleted", "Test.Gone", "k ^oddDEF(\"Test.Gone\")", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray cls = c.cls;
        saveLargeClass(cls, 600, 1);
        const QByteArray shortName = cls.mid(cls.indexOf('.') + 1);
        const QByteArray value300 =
            collation::encode({cls, "s", "Default", "D", shortName + "DefaultData", "V", "300"});
        BetweenSlices hook;
        int changes = 0;
        hook.between = [&](int) {
            if ((changes > 0 && !c.everyStep) || !store->get("USER", DefinitionGlobal, value300))
                return;
            ++changes;
            exec(QByteArray(c.change).replace("%n", QByteArray::number(changes)));
        };
        QList<QByteArray> errors;
        {
            steps::Scope scope(&hook);
            ClassCompiler compiler(*store, "USER", [](const QByteArray &) {});
            compiler.compile({cls}, "ck");
            errors = compiler.errors();
        }
        EXPECT_GT(changes, 0) << "nothing changed while the values were written";
        EXPECT_EQ(eval("$d(^oddCOM(\"" + cls + "\"))"), c.compiled ? "1" : "0");
        if (!c.compiled) {
            EXPECT_EQ(errors, QList<QByteArray>{"ERROR #5351: Class '" + cls + "' does not exist"});
            EXPECT_EQ(eval("$d(^oddDEF(\"" + cls + "\"))"), "0");
            continue;
        }
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').constData();
        // One value for each property the class has now, in its order, numbered one after another.
        Context ctx = context();
        const DictObjectP def = DictObject::open(ctx, KindId::Class, cls, 0);
        ASSERT_TRUE(def);
        QList<QByteArray> wanted{"%%CLASSNAME"};
        for (const DictObjectP &p : def->members("Properties"))
            wanted.append(p->name());
        QList<QByteArray> values;
        int number = 0;
        for (const DictObjectP &v :
             def->member("Storages", "Default")->member("Data", shortName + "DefaultData")->members("Values")) {
            EXPECT_EQ(v->name(), QByteArray::number(++number));
            values.append(v->keyword("Value"));
        }
        EXPECT_EQ(values, wanted);
        EXPECT_GT(wanted.size(), 601);
    }
}

// Members read with their class take an object reference only when one is handed out; the
// reference's text then names the member in later requests.
TEST_F(ClassSlices, AMemberReadWithItsClassTakesAReferenceWhenHandedOut)
{
    saveLargeClass("Test.Refs", 3, 1);
    exec("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Refs\"),t=\"\"_c.Properties.GetAt(2)");
    const QByteArray reference = eval("t");
    EXPECT_FALSE(reference.startsWith("0@")) << reference.constData();
    EXPECT_TRUE(reference.endsWith("@%Dictionary.PropertyDefinition")) << reference.constData();
    EXPECT_EQ(eval("t.Name"), "P2");
    EXPECT_EQ(eval("c.Properties.GetAt(2)=t"), "1");
}

// A definition of very many members let go of inside a request is freed only once the request
// holds no server lock (the job frees what was kept after a hand-over and at its end); without a
// request it goes at once. A member someone still holds lives on either way.
TEST_F(ClassSlices, ADefinitionOfManyMembersIsFreedOutsideTheRequestsSlice)
{
    const auto manyMembers = [this](std::weak_ptr<DictObject> &firstMember, DictObjectP &heldMember) {
        Context ctx = context();
        DictObjectP def = DictObject::make(ctx, KindId::Class, "Test.Many");
        for (int k = 1; k <= 3000; ++k)
            def->insertMember("Properties", DictObject::make(ctx, KindId::Property, "P" + QByteArray::number(k)));
        firstMember = def->members("Properties").front();
        heldMember = def->members("Properties").back();
        return def;
    };
    for (const bool inRequest : {true, false}) {
        SCOPED_TRACE(inRequest ? "in a request" : "without one");
        std::weak_ptr<DictObject> first;
        DictObjectP held;
        {
            BetweenSlices hook;
            std::optional<steps::Scope> scope;
            if (inRequest)
                scope.emplace(&hook);
            DictObjectP def = manyMembers(first, held);
            def.reset();
            EXPECT_EQ(first.expired(), !inRequest);
        }
        steps::releaseKept();
        EXPECT_TRUE(first.expired());
        EXPECT_EQ(held->name(), "P3000");
    }
}

// Another request changes the class between two pieces of the read: the read starts again and
// answers the class as it is after the change, never part of each; a class that changes at every
// step is read uncut after two starts, as one state.
TEST_F(ClassSlices, AClassChangedBetweenSlicesIsReadAsOneStateOfIt)
{
    saveLargeClass("Test.Changing", 2000, 10);
    const auto rewrite = [this](const QByteArray &description) {
        for (int k = 1; k <= 2000; ++k)
            store->set("USER", DefinitionGlobal,
                       collation::encode({"Test.Changing", "a", "P" + QByteArray::number(k), "4"}), description);
    };
    const struct
    {
        const char *label;
        int changes; // at the first steps that may hand the server on
    } cases[] = {{"changed once", 1}, {"changed at every step", 1000000}};
    int round = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        BetweenSlices hook;
        QByteArray last;
        hook.between = [&](int yield) {
            if (yield >= c.changes)
                return;
            last = "round " + QByteArray::number(round) + " change " + QByteArray::number(yield);
            rewrite(last);
        };
        DictObjectP def;
        {
            steps::Scope scope(&hook);
            Context ctx = context();
            def = DictObject::open(ctx, KindId::Class, "Test.Changing", 0);
        }
        ++round;
        ASSERT_TRUE(def);
        ASSERT_FALSE(last.isEmpty());
        const auto &properties = def->members("Properties");
        ASSERT_EQ(properties.size(), 2000u);
        for (const DictObjectP &p : properties)
            ASSERT_EQ(p->keyword("Description"), last) << p->name().constData();
    }
}

// The compiler checks the class that is there when it writes its mark: a fault that another
// request brings in between two slices of the check fails the compile, one it mends lets it pass.
TEST_F(ClassSlices, ACompileChecksTheClassAsItIsWhenItWritesItsMark)
{
    const QByteArray methodNode = "^oddDEF(\"Test.Edited\",\"m\",\"Run\",30";
    const struct
    {
        const char *label;
        const char *before, *after; // the method's one line
        const char *result;
        const char *compiled;
    } cases[] = {
        {"a fault brought in", " q 1", " frobnicate x", "1", "0"},
        {"a fault mended", " frobnicate x", " q 1", "0", "1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        exec("k ^oddDEF(\"Test.Edited\"),^oddCOM(\"Test.Edited\")");
        // Small enough to be read in one piece: the change comes between two steps of the check.
        saveLargeClass("Test.Edited", 40, 1);
        exec("s " + methodNode + ")=1," + methodNode + ",1)=\"" + QByteArray(c.before).replace("\"", "\"\"") + "\"");
        BetweenSlices hook;
        hook.between = [&](int yield) {
            if (yield == 0)
                store->set("USER", DefinitionGlobal, collation::encode({"Test.Edited", "m", "Run", "30", "1"}),
                           c.after);
        };
        QByteArray text;
        int errors = 0;
        {
            steps::Scope scope(&hook);
            ClassCompiler compiler(*store, "USER", [&](const QByteArray &line) { text += line + '\n'; });
            errors = compiler.compile({"Test.Edited"}, "ck");
        }
        EXPECT_GT(hook.yields, 0);
        EXPECT_EQ(QByteArray::number(errors), c.result) << text.constData();
        EXPECT_EQ(eval("$d(^oddCOM(\"Test.Edited\"))"), c.compiled) << text.constData();
        EXPECT_EQ(text.count("Compiling class Test.Edited"), 1) << text.constData();
    }
}

// A method's code checked a piece of lines at a time reports what a parse of the whole reports:
// brace blocks across the pieces' edges, an ELSE after blank lines at an edge, a block that is
// never closed, faults before, inside and after them.
TEST_F(ClassSlices, CodeCheckedInPiecesFindsWhatTheWholeFinds)
{
    const auto lines = [](int count, const QByteArray &line) {
        QList<QByteArray> repeated;
        for (int k = 0; k < count; ++k)
            repeated.append(line);
        return repeated;
    };
    const auto block = [&](int inner) {
        return QList<QByteArray>{" if x {"} + lines(inner, "  s y=1") + QList<QByteArray>{" }"};
    };
    constexpr int Piece = int(MethodCodeCheck::PieceLines);
    const struct
    {
        const char *label;
        QList<QByteArray> code;
    } cases[] = {
        {"faults in short lines",
         lines(Piece / 2, " s x=1") + QList<QByteArray>{" frobnicate x"} + lines(300, " s x=2")
             + QList<QByteArray>{" s x=\"abc"} + lines(4 * Piece, " w x")},
        {"a block across an edge",
         lines(Piece - 10, " s x=1") + block(30) + QList<QByteArray>{" s x=$l(\"a\""} + lines(2 * Piece, " s x=1")},
        {"a block longer than a piece", lines(10, " s x=1") + block(3 * Piece) + QList<QByteArray>{" frobnicate"}},
        {"else after blank lines at an edge",
         lines(Piece - 5, " s x=1") + QList<QByteArray>{" if x {", " }"} + lines(8, "")
             + QList<QByteArray>{" else {", "  s y=2", " }"} + lines(2 * Piece, " s x=1")},
        {"a block never closed",
         lines(Piece / 2, " s x=1") + QList<QByteArray>{" if x {"} + lines(3 * Piece, " s x=1")},
    };
    MethodCodeCheck check(*store, "USER");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        // The parse of the whole code at once, with the check's fault lines.
        QList<QByteArray> whole;
        const auto parsed = Parser::parseRoutine("Test.Code", c.code);
        for (const RoutineLine &rl : parsed->lines)
            if (!rl.code.syntaxError.isEmpty())
                whole.append("ERROR: Test.Code.cls(Run+" + QByteArray::number(rl.number) + ") : " + rl.code.syntaxError
                             + " : " + c.code.value(rl.number - 1).trimmed());
        BetweenSlices hook;
        QList<QByteArray> pieces;
        {
            steps::Scope scope(&hook);
            pieces = check.check("Test.Code", "Run", c.code.join("\r\n"), "code");
        }
        EXPECT_EQ(pieces, whole);
        EXPECT_GT(hook.yields, 0) << "the check steps between pieces";
    }
}

// A compile whose client goes away (the listener interrupts its request) at any moment leaves
// either all of what it writes or none of it, and the server goes on.
TEST_F(ClassSlices, ACompileCutOffByItsClientLeavesNothingOfItself)
{
    saveLargeClass("Test.Cut", 2000, 20000);
    const QByteArray compiled = "$d(^oddCOM(\"Test.Cut\"))_$d(^oddDEF(\"Test.Cut\",\"s\"))";
    int cut = 0, whole = 0;
    for (const int delayMs : {0, 1, 3, 10, 30, 100, 300}) {
        SCOPED_TRACE(delayMs);
        exec("k ^oddCOM(\"Test.Cut\"),^oddDEF(\"Test.Cut\",\"s\")");
        ASSERT_EQ(eval(compiled), "00");
        auto compiling = std::async(std::launch::async, [this] {
            return errorOf([this] { exec("d CompileList^%apiOBJ(\"Test.Cut\",\"ck\",.r)"); });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        job->interrupt();
        const QByteArray error = compiling.get();
        auto other = std::make_unique<Job>(env, 2, "USER");
        langtest::RecordingOutput otherOut;
        const QByteArray state = other->evaluate(compiled, otherOut);
        if (error.isEmpty()) {
            ++whole;
            EXPECT_EQ(state, "110");
        } else {
            ++cut;
            EXPECT_TRUE(error.startsWith("<INTERRUPT>")) << error.constData();
            EXPECT_EQ(state, "00");
        }
    }
    EXPECT_GT(cut, 0) << "no compile was cut off: the class is too small to show anything";
}

} // namespace
