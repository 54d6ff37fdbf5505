// The texts the query wizard writes into a new query, and the viewer's and SQL builder's
// splitting and filtering.

#include "editors/query/querytext.h"

#include <gtest/gtest.h>

namespace {

// A column holds its SQL text, its field name and its type: Home_City goes into the SELECT line,
// City into the row specification.
TWizardQuery personQuery()
{
    TWizardQuery q;
    q.ClassName = "User.Person";
    q.Columns = {{"Name", "Name", "%Library.String"}, {"Home_City", "City", "%Library.String"}};
    return q;
}

TEST(WizardText, SqlLines)
{
    TWizardQuery q = personQuery();
    // A condition is connective, column, operator and expression; the first one has no connective,
    // as nothing precedes it.
    q.Conditions = {{"", "Name", "%STARTSWITH", ":name"}};
    q.Orders = {{"Name", "Descending"}};
    // The package User becomes the schema SQLUser, while other packages keep their name. Each line
    // ends in CR LF, the last one too.
    EXPECT_EQ(WizardSqlText(q), "SELECT Name,Home_City\r\nFROM SQLUser.Person\r\nWHERE (Name %STARTSWITH :name)\r\n"
                                "ORDER BY Name DESC\r\n");

    q.ClassName = "Demo.Person";
    q.Conditions = {{"", "A", "=", "1"}, {"OR", "B", "=", "2"}, {"AND", "C", ">", "3"}};
    q.Orders = {{"Name", "Ascending"}, {"Age", "Descending"}};
    // Connectives stand between the brackets without spaces. Ascending writes no word, but its
    // space stays, which gives "Name ,Age DESC".
    EXPECT_EQ(WizardSqlText(q), "SELECT Name,Home_City\r\nFROM Demo.Person\r\nWHERE (A = 1)OR(B = 2)AND(C > 3)\r\n"
                                "ORDER BY Name ,Age DESC\r\n");

    q.Conditions.clear();
    q.Orders.clear();
    q.ClassName = "My.Deep.Pkg.Thing";
    // A schema has no dots, so My.Deep.Pkg becomes My_Deep_Pkg and only the last dot remains.
    // Without conditions or orders their lines are left out.
    EXPECT_EQ(WizardSqlText(q), "SELECT Name,Home_City\r\nFROM My_Deep_Pkg.Thing\r\n");
}

TEST(WizardText, ParametersCountIdAndKeepRowSpecNamesUnique)
{
    TWizardQuery q = personQuery();
    EXPECT_EQ(WizardParameters(q), (QList<QByteArray>{"CONTAINID=0", "ROWSPEC=Name:%Library.String,City:%Library.String"}));
    // With an ID column in the query, CONTAINID changes from 0 to 1.
    q.Columns.prepend({"id", "ID", "%Library.Integer"});
    q.Columns.append({"Company->Name", "Name", "%Library.String"});
    q.Columns.append({"Boss->Name", "Name", "%Library.String"});
    // Three columns have the field name Name: the first keeps it, the later ones become Name2 and
    // Name3 in column order.
    EXPECT_EQ(WizardParameters(q),
              (QList<QByteArray>{"CONTAINID=1", "ROWSPEC=ID:%Library.Integer,Name:%Library.String,City:%Library.String,"
                                                "Name2:%Library.String,Name3:%Library.String"}));
}

TEST(WizardText, ConditionsExpressionsAndPaths)
{
    EXPECT_EQ(ConditionOperator("starts with"), "%STARTSWITH");
    EXPECT_EQ(ConditionOperator("not equals"), "<>");
    EXPECT_EQ(ConditionOperator(""), ""); // no condition chosen: no operator
    EXPECT_EQ(QueryConditions().size(), 7);

    // Each parameter loses its type and gets a leading colon, so it can be used as a host
    // variable; the type may be missing.
    EXPECT_EQ(ExpressionChoices("id:%Integer,name"), (QList<QByteArray>{":id", ":name"}));
    EXPECT_EQ(ExpressionChoices(""), QList<QByteArray>{});

    // Both "->" and "_" split the path. A step carries the separator in front of it, so the first
    // has none.
    const QList<TPathStep> steps = SplitColumnPath("Company->Home_City");
    ASSERT_EQ(steps.size(), 3);
    EXPECT_EQ(steps[0].Separator, "");
    EXPECT_EQ(steps[0].Name, "Company");
    EXPECT_EQ(steps[1].Separator, "->");
    EXPECT_EQ(steps[1].Name, "Home");
    EXPECT_EQ(steps[2].Separator, "_");
    EXPECT_EQ(steps[2].Name, "City");
    EXPECT_EQ(SplitColumnPath("Name").size(), 1);
}

// A class that reaches itself through its properties ends; object-valued properties open into
// their fields with the separator of their kind.
TEST(WizardText, AddAllIsBoundedAndFollowsPaths)
{
    // The first flag marks an object-valued property, the second picks its separator: true gives
    // "->" as in Firm, false gives "_" as in Home.
    const TPropertyLister lister = [](const QByteArray &cls) -> QList<TWizardProperty> {
        if (cls == "T.Person")
            return {{"Name", "%Library.String"}, {"Home", "T.Address", true, false}, {"Boss", "T.Person", true, true},
                    {"Firm", "T.Firm", true, true}};
        if (cls == "T.Address")
            return {{"City", "%Library.String"}};
        if (cls == "T.Firm")
            return {{"Name", "%Library.String"}, {"Owner", "T.Person", true, true}};
        return {};
    };
    QList<QByteArray> texts;
    for (const TWizardColumn &c : AllColumns("T.Person", lister))
        texts.append(c.Text);
    // Home and Firm open into their fields. Boss and Firm->Owner lead back to T.Person, which is
    // already on the path, so they stay as single columns.
    EXPECT_EQ(texts, (QList<QByteArray>{"Name", "Home_City", "Boss", "Firm->Name", "Firm->Owner"}));
    // The depth limit holds even without cycles.
    texts.clear();
    for (const TWizardColumn &c : AllColumns("T.Person", lister, 1))
        texts.append(c.Text);
    // At depth 1 nothing opens, and the object-valued properties are listed themselves.
    EXPECT_EQ(texts, (QList<QByteArray>{"Name", "Home", "Boss", "Firm"}));
}

TEST(QueryViewerText, ArgumentsFieldsAndFilter)
{
    // Only the plain digits become a number; "-1" stays a byte string, just like "abc".
    const QVariantList args = QueryArguments("1,abc,-1");
    ASSERT_EQ(args.size(), 3);
    EXPECT_EQ(args[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(args[0].toLongLong(), 1);
    EXPECT_EQ(args[1].toByteArray(), "abc");
    EXPECT_EQ(args[2].typeId(), QMetaType::QByteArray);
    EXPECT_EQ(args[2].toByteArray(), "-1");
    EXPECT_TRUE(QueryArguments("").isEmpty());

    // A third piece is the field's caption and is shown in brackets; FieldNameOf takes it off
    // again and trims spaces.
    EXPECT_EQ(RowSpecFields("ID:%String,Name:%String:Full name"), (QList<QByteArray>{"ID", "Name (Full name)"}));
    EXPECT_EQ(FieldNameOf("Name (Full name)"), "Name");
    EXPECT_EQ(FieldNameOf(" ID "), "ID");

    // Classes starting with % are hidden while the filter is empty, but a matching filter shows
    // them. The match ignores case, as "persist" finds Persistent.
    EXPECT_FALSE(PassesClassFilter("%Library.Persistent", ""));
    EXPECT_TRUE(PassesClassFilter("%Library.Persistent", "persist"));
    EXPECT_TRUE(PassesClassFilter("Demo.Person", ""));
    EXPECT_FALSE(PassesClassFilter("Demo.Person", "company"));

    EXPECT_EQ(SplitPieces("Demo.Person : Name", " : "), (QList<QByteArray>{"Demo.Person", "Name"}));
    // An empty piece at the end is dropped, whereas one in the middle, as in "a::b", is kept.
    EXPECT_EQ(SplitPieces("Demo.Person : ", " : "), (QList<QByteArray>{"Demo.Person"}));
    EXPECT_EQ(SplitPieces("a::b", ":"), (QList<QByteArray>{"a", "", "b"}));
}

} // namespace
