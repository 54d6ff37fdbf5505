// Native classes reached from ObjectScript: ##class calls, %New, properties, methods with
// by-reference arguments, reference text "N@Class", +oref, $zobjref and statuses.

#include "lang_fixture.h"

#include "devserver/lang/interpreter.h"
#include "devserver/objects/object.h"

using langtest::LangFixture;
using namespace devserver;

namespace {

// Puts a small native class into the global registry so the tests can drive it from ObjectScript.
// Count is stored in the object's property map, Twice is worked out from it, and the methods reach
// the object through ctx.self.
void registerCounter()
{
    // SetUp runs before every test while the registry lives as long as the process, so this flag
    // keeps the class from being added again.
    static bool done = false;
    if (done)
        return;
    done = true;
    ClassDef c;
    c.name = "Test.Counter";
    c.properties.insert("Count", PropertyDef{});
    // With a getter and a null second member, Twice is recomputed from Count at each read, and
    // assigning it answers <CANNOT SET THIS PROPERTY>.
    c.properties.insert("Twice",
                        PropertyDef{[](CallContext &ctx) {
                                        return Value::number(ctx.self->properties.value("Count").toNumber()
                                                             * Number::fromInt(2));
                                    },
                                    nullptr});
    // Receives the arguments of %New. An error status makes %New answer an empty string instead of
    // an object.
    c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
        if (a.text(0) == "fail")
            return Value(status::error(5001, "refused"));
        // has(0) tells a missing argument from a given one, so %New() starts at 0 and %New(5) at
        // 5.
        ctx.self->properties.insert("Count", a.has(0) ? a.value(0) : Value("0"));
        return Value(status::ok());
    });
    c.methods.insert("Add", [](CallContext &ctx, MethodArgs &a) {
        const Value v = Value::number(ctx.self->properties.value("Count").toNumber() + a.value(0).toNumber());
        ctx.self->properties.insert("Count", v);
        return v;
    });
    // Argument 0 is read by value; setRef writes positions 1 and 2 back to the variables the
    // caller passed with a leading dot. "abc" gives "a" and "bc".
    c.methods.insert("Split", [](CallContext &, MethodArgs &a) {
        const QByteArray s = a.text(0);
        a.setRef(1, Value(s.left(1)));
        a.setRef(2, Value(s.mid(1)));
        return Value(status::ok());
    });
    // Output goes through the interpreter, not straight to a device, which lets the fixture
    // collect it in out.terminal.
    c.methods.insert("Write", [](CallContext &ctx, MethodArgs &a) {
        ctx.interpreter.write(a.text(0));
        return Value();
    });
    ClassRegistry::global().add(std::move(c));
}

class ObjectsRegistry : public LangFixture
{
protected:
    void SetUp() override
    {
        registerCounter();
        LangFixture::SetUp();
    }
};

// Count runs through the test as 5, then 7 and 8 by Add, so Twice reads 16; the direct assignment
// then makes it 10.
TEST_F(ObjectsRegistry, NewPropertiesAndMethods)
{
    exec("s o=##class(Test.Counter).%New(5)");
    EXPECT_EQ(eval("o.Count"), QByteArray("5"));
    EXPECT_EQ(eval("o.Add(2)"), QByteArray("7"));
    exec("d o.Add(1)");
    EXPECT_EQ(eval("o.Twice"), QByteArray("16"));
    exec("s o.Count=10");
    EXPECT_EQ(eval("o.Count"), QByteArray("10"));
    EXPECT_TRUE(eval("o").endsWith("@Test.Counter"));
    EXPECT_EQ(eval("o"), eval("+o") + "@Test.Counter");
    EXPECT_EQ(eval("$zobjref(+o).Count"), QByteArray("10"));
    // Two answers joined: 1 for the object and 0 for the plain number 1. This "10" has nothing to
    // do with Count.
    EXPECT_EQ(eval("$isobject(o)_$isobject(1)"), QByteArray("10"));
    // Argument 1 asks for the name with its package; without it only the last part comes back.
    EXPECT_EQ(eval("o.%ClassName(1)_\" \"_o.%ClassName()"), QByteArray("Test.Counter Counter"));
    EXPECT_EQ(eval("o.%IsA(\"Test.Counter\")"), QByteArray("1"));
    EXPECT_EQ(eval("$classname(o)"), QByteArray("Test.Counter"));
    // %OnNew refusing gives no object
    EXPECT_EQ(eval("##class(Test.Counter).%New(\"fail\")"), QByteArray(""));
    // Output of a method reaches the terminal.
    exec("d o.Write(\"hi\")");
    EXPECT_EQ(out.terminal, QByteArray("hi"));
}

TEST_F(ObjectsRegistry, ByReferenceArguments)
{
    exec("s o=##class(Test.Counter).%New() s sc=o.Split(\"abc\",.h,.t)");
    EXPECT_EQ(eval("h_\"|\"_t_\"|\"_sc"), QByteArray("a|bc|1"));
}

TEST_F(ObjectsRegistry, ObjectLivesWhileReferenced)
{
    // n holds just the number, which does not count as a reference. Killing o therefore drops the
    // last one, and the later lookup must raise an error, not find a stale object.
    exec("s o=##class(Test.Counter).%New(1),n=+o");
    EXPECT_EQ(eval("$zobjref(n).Count"), QByteArray("1"));
    exec("k o");
    EXPECT_TRUE(errorOf([&] { eval("$zobjref(n).Count"); }).startsWith("<INVALID OREF>"));
}

TEST_F(ObjectsRegistry, Errors)
{
    exec("s o=##class(Test.Counter).%New()");
    // Only the start of each error is compared, since the place and details follow it. x is never
    // set, so it fails as undefined before any property is looked up.
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"o.Nope", "<PROPERTY DOES NOT EXIST>"},
        {"o.Nope()", "<METHOD DOES NOT EXIST>"},
        {"##class(Test.Missing).%New()", "<CLASS DOES NOT EXIST>"},
        {"x.Count", "<UNDEFINED>"},
        {"\"text\".Count", "<SYNTAX>"},
    };
    for (const auto &entry : cases) {
        const char *expression = entry.first;
        const char *prefix = entry.second;
        const QByteArray error = errorOf([&] { eval(expression); });
        EXPECT_TRUE(error.startsWith(prefix)) << expression << " -> " << error.constData();
    }
    // A string held in a variable parses correctly and fails only when used as an object, unlike
    // the literal "text" above, which is a syntax error.
    exec("s s=\"abc\"");
    EXPECT_TRUE(errorOf([&] { eval("s.Count"); }).startsWith("<INVALID OREF>"));
    EXPECT_TRUE(errorOf([&] { exec("s o.Twice=1"); }).startsWith("<CANNOT SET THIS PROPERTY>"));
    // The full text: the error name, the place as label+offset^routine, then an asterisk with the
    // member and the class.
    EXPECT_EQ(errorOf([&] { eval("o.Nope()"); }),
              QByteArray("<METHOD DOES NOT EXIST>zexec+1^%ZKVTRN *Nope,Test.Counter"));
}

// Every native instance method reads its object; called through ##class() or $CLASSMETHOD it
// must answer the error, whichever class it belongs to, and leave the job able to go on.
TEST_F(ObjectsRegistry, InstanceMethodsCalledWithoutAnObjectAnswerNoCurrentObject)
{
    int calls = 0;
    QList<QByteArray> covered;
    // Walking the registry itself means a newly registered class is checked without touching this
    // test. Test.Counter is included, as SetUp has added it.
    for (const ClassDef *cls : ClassRegistry::global().classes()) {
        for (auto it = cls->methods.constBegin(); it != cls->methods.constEnd(); ++it) {
            const QByteArray method = it.key();
            // Three ways in for each method: DO without arguments, a function call with two, and
            // $classmethod. The error must be the same whether or not arguments are passed.
            for (const QByteArray &call : {"d ##class(" + cls->name + ")." + method + "()",
                                           "s x=##class(" + cls->name + ")." + method + "(1,\"x\")",
                                           "s x=$classmethod(\"" + cls->name + "\",\"" + method + "\")"}) {
                const QByteArray error = errorOf([&] { exec(call); });
                EXPECT_TRUE(error.startsWith("<NO CURRENT OBJECT>")) << call.constData() << " -> " << error.constData();
                ++calls;
            }
            covered.append(cls->name + '.' + method);
        }
    }
    EXPECT_EQ(eval("1+1"), QByteArray("2"));
    // The calls that ended the server before, among them one of each kind of object.
    for (const char *m : {"%Library.Routine.Compile", "%Library.ResultSet.Next", "%Library.File.Close",
                          "%Library.GlobalCharacterStream.Rewind", "%Dictionary.ClassDefinition.%Save",
                          "%Library.ArrayOfDataTypes.SetAt", "%Library.TLProject.Save"})
        EXPECT_TRUE(covered.contains(m)) << m;
    // Guards against a loop that passes because it found little to check: at three calls a method,
    // this needs at least 34 methods.
    EXPECT_GT(calls, 100);
}

TEST_F(ObjectsRegistry, ClassMethodsStillRunWithoutAnObject)
{
    EXPECT_EQ(eval("##class(%Library.File).Exists(\"nowhere-at-all.txt\")"), QByteArray("0"));
    EXPECT_EQ(eval("##class(Test.Counter).%ClassName(1)"), QByteArray("Test.Counter"));
    EXPECT_EQ(eval("$classmethod(\"%SYSTEM.Status\",\"IsOK\",1)"), QByteArray("1"));
    // A class method may be called on an object too.
    exec("s o=##class(%Library.File).%New(\"x\")");
    EXPECT_EQ(eval("o.Exists(\"nowhere-at-all.txt\")"), QByteArray("0"));
}

TEST_F(ObjectsRegistry, Statuses)
{
    exec("s sc=$system.Status.Error(5001,\"boom\")");
    EXPECT_EQ(eval("$system.Status.GetErrorText(sc)"), QByteArray("ERROR #5001: boom"));
    // Joined answers: 0 for the error status, 1 for the plain 1, and 0 for the error status taken
    // as a number.
    EXPECT_EQ(eval("$system.Status.IsOK(sc)_$system.Status.IsOK(1)_+sc"), QByteArray("010"));
    EXPECT_EQ(eval("$system.Status.GetErrorText(1)"), QByteArray(""));
    EXPECT_EQ(eval("##class(%SYSTEM.Status).OK()"), QByteArray("1"));
    EXPECT_EQ(eval("$system.Encryption.Base64Encode(\"abc\")"), QByteArray("YWJj"));
}

} // namespace
