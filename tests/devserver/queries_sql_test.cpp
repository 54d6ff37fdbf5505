// The development server's SQL subset: class queries of type %SQLQuery and the SELECTs they
// hold, read from objects stored under the classes' data globals.

#include "dictionary_fixture.h"

#include "devserver/seed/classtext.h"
#include "devserver/sql/select.h"

namespace {

using devserver::sql::Row;

// Three small classes are compiled for each test and their rows set straight into the data
// globals, so every expected answer below can be worked out from the lists in SetUp. select()
// gives the rows of a statement that must work, errorOfSelect() the message of one that must be
// refused.
class SqlTest : public dicttest::DictionaryFixture
{
protected:
    // The inherited set-up runs first because the steps after it already write to the store and
    // run scripts.
    void SetUp() override
    {
        DictionaryFixture::SetUp();
        // The $lb lists below are written by hand in the order Name, Age, Home, Boss, so a
        // property added or renumbered among these means changing the lists too. Boss names its
        // type without a package, yet reaches Test.Firm, as the Boss->Name case shows. Older,
        // Broken and Coded serve the RunQuery test at the end.
        devserver::ClassText::write(*store, "USER", R"(
class Test.Firm
  Super = %Persistent
  property Name
    Type = %String
    SequenceNumber = 1
class Test.Emp
  Super = %Persistent
  property Name
    Type = %String
    SequenceNumber = 1
  property Age
    Type = %Integer
    SequenceNumber = 2
  property Home
    Type = Demo.Address
    SequenceNumber = 3
  property Boss
    Type = Firm
    SequenceNumber = 4
  property Tags
    Type = %String
    Collection = list
    SequenceNumber = 5
  query Older
    Type = %SQLQuery
    FormalSpec = min:%Integer=30
    SqlQuery = SELECT Name FROM Test.Emp WHERE Age >= :min ORDER BY Age
  query Broken
    Type = %SQLQuery
    SqlQuery = SELECT Name FROM Test.Emp GROUP BY Name
  query Coded
    Type = %Query
class User.Thing
  Super = %Persistent
  property Label
    Type = %String
)");
        // Each row has its purpose: row 1 is plain, row 2 has the one-digit age that a string
        // comparison would misplace, row 3 has a trailing blank, no age and a city in capitals,
        // and row 4 has no name, home or boss. Boss is held as a bare id, so 1 leads to Acme Ltd.
        // Changing a value here shifts answers in several tests.
        const QByteArray failed = script({"d CompileList^%apiOBJ(\"Test.Firm,Test.Emp,User.Thing\",\"ck\",.r)",
                          "s ^Test.FirmD(1)=$lb(\"\",\"Acme Ltd\"),^Test.FirmD(2)=$lb(\"\",\"Bolt Inc\")",
                          // %%CLASSNAME, Name, Age, Home, Boss
                          "s ^Test.EmpD(1)=$lb(\"\",\"anna\",40,$lb(\"1 Main St\",\"Springfield\",\"1\"),1)",
                          "s ^Test.EmpD(2)=$lb(\"\",\"Bob\",9,$lb(\"2 Side St\",\"Rivertown\",\"2\"),2)",
                          "s ^Test.EmpD(3)=$lb(\"\",\"Carl \",\"\",$lb(\"3 Hill\",\"SPRINGFIELD\",\"3\"),1)",
                          "s ^Test.EmpD(4)=$lb(\"\",\"\",55,\"\",\"\")",
                          "s ^User.ThingD(7)=$lb(\"\",\"seven\")"});
        // A fatal failure in SetUp keeps the test body from running, so a broken fixture shows up
        // here and not as dozens of wrong answers.
        ASSERT_TRUE(failed.isEmpty()) << failed.constData();
    }

    // Keys of host are variable names without the colon. A name the statement uses but host lacks
    // reads as empty, which a test below depends on.
    QList<Row> select(const QByteArray &sql, const QHash<QByteArray, QByteArray> &host = {})
    {
        return devserver::sql::select(*store, "USER", sql, host);
    }
    QByteArray errorOfSelect(const QByteArray &sql)
    {
        // Only SqlError is turned into a message. An accepted statement gives an empty result,
        // which contains none of the expected texts, so it fails the refusal test as well.
        try {
            select(sql);
        } catch (const devserver::sql::SqlError &e) {
            return e.message;
        }
        return {};
    }
};

TEST_F(SqlTest, SelectsFiltersAndOrders)
{
    // Rows are compared as a whole list, so their order counts even without ORDER BY, where they
    // come in id order. In the range cases the ages are 40, 9, NULL and 55: the range test takes
    // ids 2 and 4, its NOT takes id 1, and id 3 is in neither. In the order by column 2, both
    // spellings of Springfield tie, so ID puts 1 before 3, and descending order moves the NULL
    // city to the end.
    const struct
    {
        const char *sql;
        QList<Row> rows;
    } cases[] = {
        {"SELECT ID,Name FROM Test.Emp", {{"1", "anna"}, {"2", "Bob"}, {"3", "Carl "}, {"4", ""}}},
        // Integers compare as numbers: 9 is not above 30.
        {"select %ID from test.emp where Age > 30 order by Age desc", {{"4"}, {"1"}}},
        // Strings compare in upper case without trailing blanks; contains is exact.
        {"SELECT ID FROM Test.Emp WHERE Home_City = 'springfield'", {{"1"}, {"3"}}},
        {"SELECT ID FROM Test.Emp WHERE Name = 'CARL'", {{"3"}}},
        {"SELECT ID FROM Test.Emp WHERE Name %STARTSWITH 'b' OR Name [ 'nn'", {{"1"}, {"2"}}},
        {"SELECT ID FROM Test.Emp WHERE Name [ 'NN'", {}},
        // References and embedded objects.
        {"SELECT Name,Boss->Name,Home_City FROM Test.Emp WHERE Boss->Name %STARTSWITH 'ac'",
         {{"anna", "Acme Ltd", "Springfield"}, {"Carl ", "Acme Ltd", "SPRINGFIELD"}}},
        // NULL is neither inside nor outside a range.
        {"SELECT ID FROM Test.Emp WHERE NOT (Age < 30 OR Age > 50)", {{"1"}}},
        {"SELECT ID FROM Test.Emp WHERE (Age < 30 OR Age > 50)", {{"2"}, {"4"}}},
        {"SELECT ID FROM Test.Emp WHERE Age >= 9 AND Name <> 'anna'", {{"2"}}},
        // NULLs sort first; ties keep id order; a column number orders too.
        {"SELECT Name FROM Test.Emp ORDER BY Name", {{""}, {"anna"}, {"Bob"}, {"Carl "}}},
        {"SELECT ID,Home_City FROM Test.Emp ORDER BY 2 DESC, ID", {{"1", "Springfield"}, {"3", "SPRINGFIELD"},
                                                                     {"2", "Rivertown"}, {"4", ""}}},
        // The default schema of package User.
        {"SELECT Label FROM Thing", {{"seven"}}},
        {"SELECT ID FROM SQLUser.Thing", {{"7"}}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(select(c.sql), c.rows) << c.sql;

    // The value comes back as stored, with its trailing blank: folding is for comparing only and
    // never changes what is selected.
    EXPECT_EQ(select("SELECT Name FROM Test.Emp WHERE Name %STARTSWITH :p", {{"p", "C"}}), (QList<Row>{{"Carl "}}));
    // An empty host variable is NULL: nothing matches it.
    EXPECT_EQ(select("SELECT Name FROM Test.Emp WHERE Name %STARTSWITH :p"), QList<Row>{});
}

// AND and OR chains as long as a generated query makes them: answered, in their three-valued
// sense, without nesting that could exhaust the stack.
TEST_F(SqlTest, LongAndOrChainsAnswer)
{
    // Neither starting term decides the answer: no row is called nobody, and every age that is
    // present is above 0.
    QByteArray anyOf = "SELECT ID FROM Test.Emp WHERE Name = 'nobody'";
    QByteArray allOf = "SELECT ID FROM Test.Emp WHERE Age > 0";
    // The names x0 to x59999 match no row and Age > 1 holds for 40, 9 and 55, so the outcome hangs
    // on the term appended after the whole chain.
    for (int i = 0; i < 60000; ++i) {
        anyOf += " OR Name = 'x" + QByteArray::number(i) + "'";
        allOf += " AND Age > 1";
    }
    // Id 4 has a NULL name, so its 60002 terms are all unknown and it stays out, just like the
    // rows whose terms are false.
    EXPECT_EQ(select(anyOf + " OR Name = 'Bob'"), (QList<Row>{{"2"}}));
    // Id 4 passes the chain with age 55, but then Age < 50 is false and its NULL name makes the
    // other term unknown, so the bracket is unknown and the row drops out. Id 3 is already lost to
    // its NULL age.
    EXPECT_EQ(select(allOf + " AND (Age < 50 OR Name = 'x')"), (QList<Row>{{"1"}, {"2"}}));
    // A NULL term leaves an OR without a true term unknown, and NOT of unknown is unknown.
    EXPECT_EQ(select("SELECT ID FROM Test.Emp WHERE NOT (Age > 100 OR Age > 200)"), (QList<Row>{{"1"}, {"2"}, {"4"}}));
}

TEST_F(SqlTest, RefusesWhatItDoesNotUnderstandByName)
{
    // The row of open brackets is the counterpart of the long chains above: length is unlimited
    // there, but real nesting has a bound and must end in an error, not in an exhausted stack.
    const struct
    {
        const char *sql;
        // Only a part of the message, chosen to name the word or field at fault, so the wording
        // around it may change freely.
        const char *error;
    } cases[] = {
        {"SELECT * FROM Test.Emp", "SELECT *"},
        {"SELECT Name FROM Test.Emp GROUP BY Name", "GROUP is not supported"},
        {"SELECT DISTINCT Name FROM Test.Emp", "DISTINCT is not supported"},
        {"SELECT COUNT(Name) FROM Test.Emp", "function COUNT() is not supported"},
        {"SELECT Name FROM Test.Emp WHERE Name LIKE 'a%'", "LIKE is not supported"},
        {"SELECT Name FROM Test.Emp WHERE UPPER(Name) = 'A'", "function UPPER() is not supported"},
        {"SELECT Name N FROM Test.Emp", "near N"},
        {"SELECT Name FROM Test.Emp, Test.Firm", "more than one table"},
        {"SELECT Name FROM Test.Emp e", "near e"},
        {"SELECT Nope FROM Test.Emp", "field Nope not found in Test.Emp"},
        {"SELECT Name FROM Nope.T", "table Nope.T not found"},
        {"SELECT Street FROM Demo.Address", "not a persistent class's table"},
        {"SELECT Home->City FROM Test.Emp", "Home is not a reference"},
        {"SELECT Boss_Name FROM Test.Emp", "Boss is not an embedded object"},
        {"SELECT Tags FROM Test.Emp", "collection property Tags"},
        {"SELECT Age FROM Demo.Person", "calculated property Age"},
        {"SELECT Name FROM Test.Emp WHERE Name = 'open", "unterminated string"},
        {"SELECT Name FROM Test.Emp WHERE Age = -1", "unsupported character '-'"},
        {"SELECT Name FROM Test.Emp WHERE Name", "comparison expected"},
        {"SELECT Name FROM Test.Emp ORDER BY 3", "column number out of range"},
        {"SELECT Name FROM", "name expected"},
        {"SELECT Name FROM Test.Emp WHERE ((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((((("
         "(((((((((((((((((((((((((((((((((((((((((((((Name = 'a'",
         "nested too deeply"},
        {"SELECT Name FROM Test.Emp WHERE Age = 9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999"
         "9999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999999",
         "numeric literal out of range"},
        {"UPDATE Test.Emp SET Name='x'", "UPDATE is not supported"},
    };
    for (const auto &c : cases)
        EXPECT_TRUE(errorOfSelect(c.sql).contains(c.error)) << c.sql << " -> " << errorOfSelect(c.sql).constData();
}

// The studio runs class queries through RunQuery^%ZKVLOS: SQL queries bind their formal
// arguments, defaults included; queries coded in methods and bad SQL answer errors.
TEST_F(SqlTest, ClassQueriesRunThroughTheStudiosQueryRoutine)
{
    // Rows arrive through the output while the expression runs, not as its value, and they pile up
    // there, so the list is emptied before each call.
    auto rows = [&](const QByteArray &expression) {
        out.rows.clear();
        eval(expression);
        return out.rows;
    };
    // The columns are ID, Name and DOB; the date is sent as its internal day number, not as a
    // formatted date.
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"Demo.Person\",\"ByName\",\"B\")"),
              (QList<QByteArray>{"2~Boris Petrov~53212"}));
    // An argument given as "" is bound as NULL and matches nothing, which differs from leaving the
    // argument out as in the next call.
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"Demo.Person\",\"ByName\",\"\")"), QList<QByteArray>{});
    // With min left out its default 30 applies: ages 40 and 55 pass, giving anna and then the
    // empty name of id 4. With 5 the age 9 passes too and sorts first.
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"Test.Emp\",\"Older\")"), (QList<QByteArray>{"anna", ""}));
    EXPECT_EQ(rows("$$RunQuery^%ZKVLOS(\"Test.Emp\",\"Older\",5)"), (QList<QByteArray>{"Bob", "anna", ""}));
    // Older, in the same class, runs, so a query with unsupported text spoils only itself, and its
    // refusal comes when it is run.
    EXPECT_TRUE(errorOf([&] { eval("$$RunQuery^%ZKVLOS(\"Test.Emp\",\"Broken\")"); })
                    .startsWith("<SQL ERROR>"));
    EXPECT_TRUE(errorOf([&] { eval("$$RunQuery^%ZKVLOS(\"Test.Emp\",\"Broken\")"); }).contains("GROUP"));
    const QByteArray coded = errorOf([&] { eval("$$RunQuery^%ZKVLOS(\"Test.Emp\",\"Coded\")"); });
    EXPECT_TRUE(coded.startsWith("<UNIMPLEMENTED>")) << coded.constData();
    EXPECT_TRUE(coded.contains("not run by the development server")) << coded.constData();
}

// The last dot parts schema from table and earlier dots become underscores. Package User maps to
// SQLUser, the schema a bare table name such as Thing is looked up in.
TEST(SqlNames, TablesAndFormalArguments)
{
    using devserver::sql::tableName;
    EXPECT_EQ(tableName("Demo.Person"), "Demo.Person");
    EXPECT_EQ(tableName("A.B.C"), "A_B.C");
    EXPECT_EQ(tableName("User.Thing"), "SQLUser.Thing");

    // The comma within the quoted default must not split the list, so there are four arguments and
    // not five. The & mark is not part of the name, a doubled quote stands for one, and a default
    // may follow a name that has no type.
    const auto args = devserver::sql::formalArguments("id:%Integer,&name,greet:%String=\"Hi, \"\"you\"\"\",n=5");
    // Fatal, because the lines below index into the list.
    ASSERT_EQ(args.size(), 4);
    EXPECT_EQ(args[0].name, "id");
    EXPECT_EQ(args[1].name, "name");
    EXPECT_EQ(args[2].name, "greet");
    EXPECT_EQ(args[2].defaultValue, "Hi, \"you\"");
    EXPECT_EQ(args[3].defaultValue, "5");
}

} // namespace
