// Class queries and the studio's support class: the class list through %ResultSet and a
// stream, compiled queries, rows streamed by RunQuery^%ZKVLOS, %Library.TLProject and
// %RoutineMgr time stamps, against the seeded system classes and demo application.

#include "dictionary_fixture.h"

#include "devserver/library/queryrun.h"
#include "devserver/seed/classtext.h"

namespace {

class QueriesTest : public dicttest::DictionaryFixture
{
protected:
    // Rows a streamed function sends, as the listener passes them on during an "fl" request.
    QList<QByteArray> rows(const QByteArray &expression)
    {
        out.rows.clear();
        eval(expression);
        return out.rows;
    }
    static QByteArray rowOf(const QList<QByteArray> &rows, const QByteArray &first)
    {
        for (const QByteArray &r : rows)
            if (r.startsWith(first + '~'))
                return r;
        return {};
    }
};

// The class list exactly as the studio fetches it: a result set written into a stream, read
// back in chunks until the length comes back as -1.
TEST_F(QueriesTest, ClassListThroughResultSetAndStream)
{
    exec("s stream=##class(%GlobalCharacterStream).%New()   d stream.Clear() "
         " s res=##class(%ResultSet).%New(\"%Dictionary.ClassDefinition:Summary\") "
         " d res.Execute() "
         " f {  q:'res.Next()   d stream.WriteLine(res.GetData(1))   } "
         " d stream.Rewind()  k TempStream");
    QByteArray text;
    for (int guard = 0; guard < 100; ++guard) {
        const QByteArray chunk = eval("stream.Read(.TempStream)");
        const QByteArray length = eval("TempStream");
        if (length == "-1" || chunk.isEmpty())
            break;
        EXPECT_EQ(QByteArray::number(chunk.size()), length);
        text += chunk;
    }
    exec(" s stream=\"\"  k stream");
    const QList<QByteArray> names = text.split('\n');
    for (const char *c :
         {"%Library.Persistent", "%Library.String", "%Library.TLProject", "Demo.Person", "Demo.Employee"})
        EXPECT_TRUE(names.contains(QByteArray(c) + '\r')) << c;
    // Collation order: "%" names before letters.
    EXPECT_LT(text.indexOf("%Library.String"), text.indexOf("Demo.Address"));
}

TEST_F(QueriesTest, CompiledQueriesAndCompiledClasses)
{
    const struct
    {
        const char *id;
        QList<QByteArray> answer; // Name, ClassName, RowSpec, ContainId; empty: no such query
    } cases[] = {
        {"%Library.ClassDefinition.ClassInfo",
         {"ClassInfo", "%Library.ClassDefinition",
          "Name:%String,Super:%String,Hidden:%Boolean,Datatype:%Boolean,System:%Integer,Final:%Boolean,Persistent:%Boolean,"
          "Serial:%Boolean,TimeChanged:%String,SqlTableName:%String,Abstract:%Boolean",
          "0"}},
        {"%Library.CompiledClass.IndexInfo",
         {"IndexInfo", "%Library.CompiledClass",
          "IndexName:%String,Properties:%String,Type:%String,PrimaryKey:%Boolean,Unique:%Boolean", "0"}},
        {"Demo.Person.Extent", {"Extent", "Demo.Person", "ID:%String", "1"}},
        {"Demo.Person.ByName", {"ByName", "Demo.Person", "ID:%String,Name:%String,DOB:%Date", "1"}},
        {"Demo.Person.NoSuchQuery", {}},
        {"Demo.Nothing.Extent", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id);
        exec("s MOREFTEMP=##class(%CompiledQuery).%OpenId(\"" + QByteArray(c.id) + "\")");
        if (c.answer.isEmpty()) {
            EXPECT_EQ(eval("MOREFTEMP"), "");
            continue;
        }
        EXPECT_EQ((QList<QByteArray>{eval("MOREFTEMP.Name"), eval("MOREFTEMP.ClassName"), eval("MOREFTEMP.RowSpec"),
                                     eval("MOREFTEMP.ContainId")}),
                  c.answer);
    }
    devserver::ClassText::write(*store, "USER", "class Test.NotCompiled\n  query Q\n    P ROWSPEC = A:%String\n");
    EXPECT_EQ(eval("##class(%CompiledQuery).%OpenId(\"Test.NotCompiled.Q\")"), "");
    EXPECT_EQ(eval("##class(%Library.CompiledClass).%ExistsId(\"Test.NotCompiled\")"), "0");
    EXPECT_EQ(eval("##class(%Library.CompiledClass).%ExistsId(\"%Library.TLProject\")"), "1");
    EXPECT_EQ(eval("##class(%Library.CompiledClass).%ExistsId(\"Demo.Company\")"), "1");
}

TEST_F(QueriesTest, RunQueryStreamsOneRowPerChunkWithColumnsJoinedByTilde)
{
    const QList<QByteArray> classInfo = rows("$$RunQuery^%ZKVLOS(\"%Library.ClassDefinition\",\"ClassInfo\")");
    const QList<QByteArray> person = rowOf(classInfo, "Demo.Person").split('~');
    ASSERT_EQ(person.size(), 11);
    EXPECT_EQ(person[1], "%Persistent");
    EXPECT_EQ(person[6], "1"); // Persistent
    EXPECT_EQ(person[7], "0"); // Serial
    EXPECT_EQ(rowOf(classInfo, "Demo.Address").split('~').value(7), "1");
    EXPECT_EQ(rowOf(classInfo, "%Library.Integer").split('~').value(3), "1"); // Datatype
    EXPECT_EQ(rowOf(classInfo, "%Library.Integer").split('~').value(4), "1"); // System

    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"%Library.CompiledClass\",\"IndexInfo\",\"Demo.Company\")"),
              (QList<QByteArray>{"NameIdx~Name~unique~0~1"}));
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"%Library.CompiledClass\",\"IndexInfo\",\"Demo.Nothing\")"),
              QList<QByteArray>{});
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"Demo.Person\",\"Extent\")"),
              (QList<QByteArray>{"1~Ann Smith", "2~Boris Petrov", "3~Clara Jones"}));

    EXPECT_TRUE(
        errorOf([&] { eval("$$RunQuery^%ZKVLOS(\"Demo.Person\",\"Nope\")"); }).startsWith("<METHOD DOES NOT EXIST>"));
    EXPECT_TRUE(
        errorOf([&] { eval("$$RunQuery^%ZKVLOS(\"Demo.Nothing\",\"Extent\")"); }).startsWith("<CLASS DOES NOT EXIST>"));
}

// The list query's road: the select text set into MCode, run through the listener's CallFunc.
TEST_F(QueriesTest, CallFuncRunsTheQueryTextAndStreamsItsRows)
{
    exec(
        "s MCode(\"CLQ\")=\"CLQ()\"_$c(10)_\" n F\"_$c(10)_\" s F=\"\"Demo.Company\"\"\"_$c(10)_\" q $$RunQuery^%ZKVLOS(\"\"%Library.CompiledClass\"\",\"\"IndexInfo\"\",F)\"");
    exec("s F=\"kept\"");
    EXPECT_EQ(rows("$$CallFunc($na(MCode(\"CLQ\")),\"CLQ\")"), (QList<QByteArray>{"NameIdx~Name~unique~0~1"}));
    // The function's NEW hid the caller's F only while it ran, and the function is gone.
    EXPECT_EQ(eval("F"), "kept");
    EXPECT_TRUE(errorOf([&] { eval("$$CLQ^CLQ()"); }).startsWith("<NOROUTINE>"));
    exec("s MCode(\"BAD\")=\"OTHER()\"_$c(10)_\" q 1\"");
    EXPECT_TRUE(errorOf([&] { eval("$$CallFunc($na(MCode(\"BAD\")),\"BAD\")"); }).startsWith("<NOLINE>"));
    EXPECT_TRUE(errorOf([&] { eval("$$CallFunc($na(MCode(\"CLQ\")),\"C;Q\")"); }).startsWith("<FUNCTION>"));
}

TEST_F(QueriesTest, SupportClassAnswersForFormsParentsRelationshipsAndTimeStamps)
{
    devserver::ClassText::write(*store, "USER", R"(
class Test.OrderForm
  Super = %TMFormClass
class Test.WebOrder
  Super = %Library.TMWebFormClass
class Test.Home
  Super = %CSP.Page
class Test.SubHome
  Super = Test.Home
class Test.Order
  Super = %Persistent
  property Lines
    Type = Test.Line
    Relationship = 1
    Cardinality = many
    Inverse = Order
    udltext Grid
      TextType = 1
)");
    const struct
    {
        const char *expression;
        const char *answer;
    } cases[] = {
        {"##class(%Library.TLProject).IsTolvanForm(\"Test.OrderForm\")", "1"},
        {"##class(%Library.TLProject).IsWebForm(\"Test.OrderForm\")", "0"},
        {"##class(%Library.TLProject).IsWebForm(\"Test.WebOrder\")", "1"},
        {"##class(%Library.TLProject).IsTolvanForm(\"Demo.Person\")", "0"},
        {"##class(%Library.TLProject).IsTolvanForm(\"Test.Missing\")", "0"},
        {"$System.CSP.WebPage(\"Test.Home\")", "1"},
        {"$System.CSP.WebPage(\"Test.SubHome\")", "1"},
        {"$System.CSP.WebPage(\"%CSP.Page\")", "1"},
        {"$System.CSP.WebPage(\"Test.OrderForm\")", "0"},
        {"$System.CSP.WebPage(\"Test.Missing\")", "0"},
        {"$System.CSP.WebPage(\"Bad Name\")", "0"},
        {"##class(%Library.TLProject).IsParentClass(\"Demo.Employee\",\"%Library.Persistent\")", "1"},
        {"##class(%Library.TLProject).IsParentClass(\"Demo.Address\",\"%Library.Persistent\")", "0"},
        {"$ll(##class(%Library.TLProject).GetRelationshipInfo(\"Test.Order\",\"Grid\"))", "1"},
        {"$lg(##class(%Library.TLProject).GetRelationshipInfo(\"Test.Order\",\"Grid\"))", "Lines:Test.Line:many:Order"},
        {"$ll(##class(%Library.TLProject).GetRelationshipInfo(\"Test.Order\",\"Other\"))", "0"},
        {"##class(%RoutineMgr).TS(\"Test.Missing.cls\")", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), c.answer) << c.expression;

    // The time stamp follows a save of the class, in "date time" form.
    exec("s ^oddDEF(\"Demo.Person\",63)=\"66000,3723\"");
    EXPECT_EQ(eval("##class(%RoutineMgr).TS(\"Demo.Person.cls\")"), "2021-09-13 01:02:03");
    EXPECT_EQ(eval("##class(%Library.TLProject).TS(\"Demo.Person.cls\")"), "2021-09-13 01:02:03");
    exec("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\"),c.Description=\"changed\",sc=c.%Save()");
    EXPECT_NE(eval("##class(%RoutineMgr).TS(\"Demo.Person.cls\")"), "2021-09-13 01:02:03");
    EXPECT_EQ(eval("##class(%RoutineMgr).TS(\"Demo.Person.cls\")").size(), 19);
    // A save by another job moves the stamp this job reads, and the studio's comparison of two
    // stamps works on the forms it sends.
    exec("s ^oddDEF(\"Demo.Person\",63)=\"66000,3723\"");
    const QByteArray held = eval("##class(%RoutineMgr).TS(\"Demo.Person.cls\")");
    {
        devserver::Job other(env, 3, "USER");
        langtest::RecordingOutput o;
        other.execute("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\"),c.Description=\"again\","
                      "sc=c.%Save()",
                      o);
    }
    const QByteArray server = eval("##class(%Library.TLProject).TS(\"Demo.Person.cls\")");
    ASSERT_NE(server, held);
    const QByteArray now = eval("$zdt($h,3)");
    EXPECT_EQ(server.left(10), now.left(10));
    EXPECT_EQ(eval("$zdth(\"" + held + "\",3)"), "66000,3723");
    EXPECT_EQ(eval("$zabs($zth($p(\"2026-12-16 10:00:09\",\" \",2),3)-$zth($p(\"2026-12-15 10:00:00\",\" \",2),3))"),
              "9");

    // A routine's or include file's stamp is the last save of its own source: a macro routine
    // saved without a compile has a new stamp, its intermediate code keeps its own.
    const struct
    {
        const char *item, *global;
    } routines[] = {{"Stamp.MAC", "rMAC"}, {"Stamp.INC", "rINC"}, {"Stamp.INT", "ROUTINE"}};
    for (const auto &r : routines) {
        SCOPED_TRACE(r.item);
        const QByteArray item = "##class(%RoutineMgr).TS(\"" + QByteArray(r.item) + "\")";
        EXPECT_EQ(eval(item), "");
        exec("s ^" + QByteArray(r.global) + "(\"Stamp\",0)=\"66000,3723\"");
        EXPECT_EQ(eval(item), "2021-09-13 01:02:03");
    }
    exec("s ^rMAC(\"Stamp\",0)=\"66001,0\"");
    EXPECT_EQ(eval("##class(%RoutineMgr).TS(\"Stamp.mac\")"), "2021-09-14 00:00:00");
    EXPECT_EQ(eval("##class(%RoutineMgr).TS(\"Stamp.INT\")"), "2021-09-13 01:02:03");

    // The studio's check that the support class has a method TS.
    exec("n tmpcd");
    exec("s tmpcd=##class(%Dictionary.ClassDefinition).%OpenId(\"%Library.TLProject\")");
    const int count = eval("tmpcd.Methods.Count()").toInt();
    QList<QByteArray> methods;
    for (int i = 1; i <= count; ++i)
        methods.append(eval("tmpcd.Methods.GetAt(" + QByteArray::number(i) + ").Name"));
    EXPECT_TRUE(methods.contains("TS"));
    EXPECT_TRUE(methods.contains("IsTolvanForm"));
}

// A result set keeps its rows packed: every value reads back as it went in, whatever its length
// (one past a block of its own, lengths past one byte of their count), rows of any width, and
// nothing past a row's values or the last row.
TEST(PackedRowsTest, ValuesReadBackAsTheyWentIn)
{
    const QByteArray big(70000, 'b');
    QList<devserver::QueryRow> rows = {{"1", "Ann"}, {}, {"", "x"}, {QByteArray(200, 'm'), big, "z"}};
    for (int i = 0; i < 5000; ++i)
        rows.append({QByteArray::number(i), QByteArray(i % 300, char('a' + i % 26))});
    const QList<devserver::QueryRow> expected = rows;
    devserver::PackedRows packed;
    packed.takeInSteps(rows);
    EXPECT_TRUE(rows.isEmpty()) << "the rows taken in are freed";
    ASSERT_EQ(packed.size(), expected.size());
    for (qsizetype r = 0; r < expected.size(); ++r)
        for (qsizetype c = 0; c <= expected[r].size(); ++c)
            ASSERT_EQ(packed.value(r, c), expected[r].value(c)) << "row " << r << " column " << c;
    for (const auto &[row, column] : {std::pair<qsizetype, qsizetype>{-1, 0}, {expected.size(), 0}, {0, -1}})
        EXPECT_TRUE(packed.value(row, column).isEmpty());
    packed.clear();
    EXPECT_EQ(packed.size(), 0);
    EXPECT_TRUE(packed.value(0, 0).isEmpty());
}

} // namespace
