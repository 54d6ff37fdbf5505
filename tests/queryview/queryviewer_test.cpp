// The query viewer and the SQL builder over a small model of classes: fields offered per query,
// arguments passed, rows shown; the builder's filter, one expansion per node and its paths.

#include "editors/query/view/queryviewer.h"
#include "editors/query/view/sqlbuilder.h"

#include "listcodec/tolvanerror.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// One call that reached the source, kept in order of arrival, so a test can tell a query that ran
// from an Execute that was refused before it.
struct Ran
{
    QByteArray cls, query;
    QVariantList args;
};

// Stands in for the classes and the server. Run keeps a reference to ran, so the list has to
// outlive the source and a viewer built on it.
TQueryViewSource viewSource(QList<Ran> &ran)
{
    TQueryViewSource s;
    s.ClassNames = [] { return QList<QByteArray>{"Demo.Person", "Demo.Company"}; };
    s.Queries = [](const QByteArray &cls) -> QList<TViewerQuery> {
        if (cls != "Demo.Person")
            return {};
        // Each entry is a query name, its parameters and its row fields as name:type, with an
        // optional caption after a second colon. ByName stands twice on purpose, to show what a
        // repeated name does.
        return {{"Extent", "", "ID:%String"},
                {"ByName", "name:%String", "ID:%String,Name:%String"},
                {"ByName", "name:%String,n:%Integer", "ID:%String,Name:%String:Full name,DOB:%Date"}};
    };
    // The names in this parameter lead the Extent query's field list and its own field follows:
    // "Name,DOB" with "ID:%String" is offered as Name, DOB, ID. Any other parameter reads empty.
    s.Parameter = [](const QByteArray &, const QByteArray &p) {
        return p == "EXTENTQUERYSPEC" ? QByteArray("Name,DOB") : QByteArray();
    };
    // Rows carry their values by field name, so the viewer has to pick the ticked ones out. ID
    // comes with both rows although the test never ticks it.
    s.Run = [&ran](const QByteArray &cls, const QByteArray &query, const QVariantList &args) {
        ran.append({cls, query, args});
        return QList<TQueryRow>{{{"ID", "1"}, {"Name", "Ann"}, {"DOB", "51000"}},
                                {{"ID", "2"}, {"Name", "Boris"}, {"DOB", "53212"}}};
    };
    return s;
}

QStringList fieldTexts(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(QueryViewer, FieldsArgumentsAndRows)
{
    QList<Ran> ran;
    TQueryViewForm viewer(viewSource(ran));
    viewer.show();
    // Demo.Company has no query: only the class with queries is offered.
    ASSERT_EQ(viewer.QueryClass()->count(), 1);
    EXPECT_EQ(viewer.QueryClass()->itemText(0), QStringLiteral("Demo.Person"));
    EXPECT_FALSE(viewer.QueryName()->isEnabled());
    EXPECT_THROW(viewer.Execute(), ETolvanUserError); // no class

    viewer.ChooseClass("Demo.Person");
    EXPECT_EQ(viewer.QueryName()->count(), 2); // one entry per name
    EXPECT_THROW(viewer.Execute(), ETolvanUserError); // no query

    viewer.ChooseQuery("Extent");
    EXPECT_EQ(fieldTexts(viewer.Fields()), (QStringList{"Name", "DOB", "ID"}));
    viewer.ChooseQuery("ByName"); // the last definition of the name wins
    EXPECT_EQ(viewer.ParametersLabel()->text(), "Parameters: (name:%String,n:%Integer)");
    EXPECT_EQ(fieldTexts(viewer.Fields()), (QStringList{"ID", "Name (Full name)", "DOB"}));
    EXPECT_THROW(viewer.Execute(), ETolvanUserError); // no field ticked
    EXPECT_TRUE(ran.isEmpty());

    // ID, item 0, stays unticked, so the result columns shift: column 0 is Name and column 1 is
    // DOB.
    viewer.Fields()->item(1)->setCheckState(Qt::Checked);
    viewer.Fields()->item(2)->setCheckState(Qt::Checked);
    viewer.Parameters()->setText("A,-1");
    viewer.Execute();
    ASSERT_EQ(ran.size(), 1);
    EXPECT_EQ(ran[0].query, "ByName");
    // The text is split at the comma and passed on as bytes. "A,-1" gives A and -1, and the second
    // is not turned into a number although n is declared %Integer.
    EXPECT_EQ(ran[0].args, (QVariantList{QByteArray("A"), QByteArray("-1")}));
    ASSERT_EQ(viewer.Results()->topLevelItemCount(), 2);
    EXPECT_EQ(viewer.Results()->headerItem()->text(0), "Name (Full name)");
    EXPECT_EQ(viewer.Results()->topLevelItem(1)->text(0), "Boris");
    // The date is shown as the source gave it, without conversion.
    EXPECT_EQ(viewer.Results()->topLevelItem(1)->text(1), "53212");

    viewer.Clear();
    EXPECT_EQ(viewer.Results()->topLevelItemCount(), 0);
    EXPECT_EQ(viewer.ParametersLabel()->text(), "Parameters:");
}

TEST(SqlBuilder, FilterExpansionAndPaths)
{
    // Records which classes are asked about and in what order. The comparison after the first
    // build shows that %Library.Persistent is dropped by its name, before the question is put.
    QList<QByteArray> asked;
    int propertyRequests = 0;
    TSqlBuilderSource s;
    s.ClassNames = [] { return QList<QByteArray>{"%Library.Persistent", "Demo.Person", "Demo.Address"}; };
    s.IsPersistent = [&asked](const QByteArray &cls) {
        asked.append(cls);
        return cls != "Demo.Address";
    };
    s.Properties = [&propertyRequests](const QByteArray &cls) -> QList<QPair<QByteArray, QByteArray>> {
        ++propertyRequests;
        if (cls == "Demo.Person")
            return {{"Name", "%Library.String"}, {"Home", "Demo.Address"}};
        if (cls == "Demo.Address")
            return {{"City", "%Library.String"}};
        return {};
    };
    TFrmSqlQueryUnit builder(s);
    builder.show();
    ASSERT_EQ(builder.ClassTree()->topLevelItemCount(), 1); // no "%" names without a filter
    EXPECT_EQ(asked, (QList<QByteArray>{"Demo.Person", "Demo.Address"}));
    // The match ignores case and may fall anywhere in the name. "persist" is found in
    // %Library.Persistent but not in Demo.Person, which shares just its first four letters.
    builder.Filter()->setEditText("persist");
    builder.BuildTreeSQLQuery();
    ASSERT_EQ(builder.ClassTree()->topLevelItemCount(), 1);
    EXPECT_EQ(builder.ClassTree()->topLevelItem(0)->text(0), "%Library.Persistent");

    builder.Filter()->setEditText("");
    builder.BuildTreeSQLQuery();
    QTreeWidgetItem *person = builder.ClassTree()->topLevelItem(0);
    builder.ExpandNode(person);
    // The second expansion must neither repeat the two children nor ask for them again. The total
    // of two requests further down is one for Demo.Person and one for Demo.Address.
    builder.ExpandNode(person);
    ASSERT_EQ(person->childCount(), 2);
    EXPECT_EQ(person->child(1)->text(0), "Home : Demo.Address");
    builder.ExpandNode(person->child(1));
    ASSERT_EQ(person->child(1)->childCount(), 1);
    EXPECT_EQ(propertyRequests, 2);

    // A class node gives its name and the separator with nothing after it. Deeper levels are
    // joined by "->", and the type shown in "Home : Demo.Address" stays out of the path.
    EXPECT_EQ(TFrmSqlQueryUnit::GetPathClassProperty(person), "Demo.Person : ");
    EXPECT_EQ(TFrmSqlQueryUnit::GetPathClassProperty(person->child(1)->child(0)), "Demo.Person : Home->City");
    builder.ClassTree()->setCurrentItem(person->child(0));
    // Takes the path of the tree's current item, so the selection has to be made first.
    builder.AddPath();
    EXPECT_EQ(builder.Paths()->toPlainText(), "Demo.Person : Name");
}

} // namespace
