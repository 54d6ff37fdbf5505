// The query wizard driven as a user would: steps, the columns tree and list, conditions and
// order, and the query it gives back.

#include "editors/query/view/querywizard.h"

#include "listcodec/tolvanerror.h"

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

namespace {

// Person has an embedded Address, a reference to a Firm and a reference to itself.
QList<TWizardProperty> properties(const QByteArray &cls)
{
    if (cls == "Demo.Person")
        return {{"Name", "%Library.String"},
                {"Home", "Demo.Address", true, false},
                {"Company", "Demo.Firm", true, true},
                {"Spouse", "Demo.Person", true, true}};
    if (cls == "Demo.Address")
        return {{"City", "%Library.String"}, {"Zip", "%Library.String"}};
    if (cls == "Demo.Firm")
        return {{"Name", "%Library.String"}, {"Owner", "Demo.Person", true, true}};
    return {};
}

class QueryWizardTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        wizard.SetQueryClass("Demo.Person", properties, [](const QByteArray &name) { return name == "ByName"; });
        wizard.show();
    }
    QStringList columns() const
    {
        QStringList out;
        for (int i = 0; i < wizard.ColumnsList()->count(); ++i)
            out << wizard.ColumnsList()->item(i)->text();
        return out;
    }
    void select(const QList<QByteArray> &path) { wizard.ColumnsTree()->setCurrentItem(wizard.FindNode(path)); }

    TQueryWizardForm wizard;
};

TEST_F(QueryWizardTest, StepsNameCheckAndExpressionChoices)
{
    EXPECT_EQ(wizard.Step(), 1);
    EXPECT_FALSE(wizard.BackButton()->isEnabled());
    EXPECT_EQ(wizard.windowTitle(), "Cache SQL Query Wizard Step 1 of 4");

    wizard.NameEdit()->setText("ByName");
    EXPECT_THROW(wizard.NextBtnClick(), ETolvanUserError);
    EXPECT_EQ(wizard.Step(), 1);

    wizard.NameEdit()->setText("ByCity");
    wizard.ParamsEdit()->setText("id:%Integer,name");
    wizard.NextBtnClick();
    EXPECT_EQ(wizard.Step(), 2);
    ASSERT_EQ(wizard.ExpressionCB()->count(), 2);
    EXPECT_EQ(wizard.ExpressionCB()->itemText(0), ":id");
    EXPECT_EQ(wizard.ExpressionCB()->itemText(1), ":name");
    wizard.NextBtnClick();
    wizard.NextBtnClick();
    // Assistive technology reads the button as it is shown.
    EXPECT_EQ(wizard.NextButton()->text(), "&Finish");
    EXPECT_EQ(wizard.NextButton()->accessibleName(), "Finish");
    wizard.BackBtnClick();
    EXPECT_EQ(wizard.NextButton()->text(), "&Next");
    EXPECT_EQ(wizard.NextButton()->accessibleName(), "Next");
    EXPECT_EQ(wizard.Result().FormalSpec, "id:%Integer,name"); // kept as typed
}

TEST_F(QueryWizardTest, ColumnsFollowPathsAndComeBackWithTheirProperty)
{
    // First-level names fill the field boxes; object nodes wait with a placeholder.
    EXPECT_EQ(wizard.FieldNameCB()->count(), 4);
    ASSERT_NE(wizard.FindNode({"Home"}), nullptr);
    EXPECT_EQ(wizard.FindNode({"Home"})->child(0)->text(0), "Temporary Empty Property");

    // Expanding a node shows its fields with the separator of its kind.
    wizard.FindNode({"Company"})->setExpanded(true);
    ASSERT_NE(wizard.FindNode({"Company", "->Name"}), nullptr);

    select({"Name"});
    wizard.AddProperty();
    select({"Home"}); // never expanded: its leaves are added all the same
    wizard.AddProperty();
    select({"Company", "->Name"});
    wizard.AddProperty();
    EXPECT_EQ(columns(), (QStringList{"Name", "Home_City", "Home_Zip", "Company->Name"}));
    EXPECT_EQ(wizard.FindNode({"Home"}), nullptr);

    // Removing Company->Name puts it back under Company, with its property kept.
    wizard.ColumnsList()->setCurrentRow(3);
    wizard.RemoveProperty();
    ASSERT_NE(wizard.FindNode({"Company", "->Name"}), nullptr);
    select({"Company", "->Name"});
    wizard.AddProperty();
    const TWizardQuery q = wizard.Result();
    ASSERT_EQ(q.Columns.size(), 4);
    EXPECT_EQ(q.Columns[3].PropertyName, "Name");
    EXPECT_EQ(q.Columns[3].PropertyType, "%Library.String");

    wizard.ColumnsList()->setCurrentRow(0);
    wizard.MoveColumn(1);
    EXPECT_EQ(columns().mid(0, 2), (QStringList{"Home_City", "Name"}));
    EXPECT_EQ(wizard.ColumnsList()->currentRow(), 1);
    wizard.ColumnsList()->setCurrentRow(3);
    wizard.MoveColumn(1); // nothing below the last
    EXPECT_EQ(wizard.ColumnsList()->currentRow(), 3);
}

TEST_F(QueryWizardTest, AddAllEndsOnClassesThatReachThemselves)
{
    wizard.AddAllProperties();
    const QStringList all = columns();
    EXPECT_TRUE(all.contains("Name"));
    EXPECT_TRUE(all.contains("Home_Zip"));
    EXPECT_TRUE(all.contains("Company->Owner")); // Person again: a column, not another level
    EXPECT_TRUE(all.contains("Spouse"));
    EXPECT_FALSE(all.contains("Temporary Empty Property"));
    EXPECT_EQ(wizard.ColumnsTree()->topLevelItem(0)->childCount(), 0);

    wizard.RemoveAllProperties();
    EXPECT_EQ(wizard.ColumnsList()->count(), 0);
    EXPECT_NE(wizard.FindNode({"Spouse"}), nullptr);
}

TEST_F(QueryWizardTest, ConditionsOrderAndTheFinishedQuery)
{
    wizard.NameEdit()->setText("ByCity");
    wizard.ParamsEdit()->setText("city");
    wizard.NextBtnClick();
    select({"Name"});
    wizard.AddProperty();
    select({"Home"});
    wizard.FindNode({"Home"})->setExpanded(true);
    select({"Home", "_City"});
    wizard.AddProperty();
    wizard.NextBtnClick();

    wizard.FieldNameCB()->setEditText("Home_City");
    wizard.ConditionCB()->setCurrentIndex(6); // starts with
    wizard.ExpressionCB()->setCurrentIndex(0);
    wizard.AddCondition("AND");
    wizard.FieldNameCB()->setEditText("Name");
    wizard.ConditionCB()->setCurrentIndex(1);
    wizard.ExpressionCB()->setEditText("'x'");
    wizard.AddCondition("OR");
    wizard.ConditionCB()->setCurrentIndex(-1);
    EXPECT_THROW(wizard.AddCondition("OR"), ETolvanUserError); // no operator, no row
    EXPECT_EQ(wizard.ConditionList()->topLevelItemCount(), 2);
    EXPECT_EQ(wizard.ConditionList()->topLevelItem(0)->text(0), "");
    EXPECT_EQ(wizard.ConditionList()->topLevelItem(1)->text(0), "OR");
    wizard.NextBtnClick();

    wizard.OrderFNCB()->setEditText("Name");
    wizard.DirectionCB()->setCurrentIndex(1);
    wizard.AddOrder();
    wizard.NextBtnClick();
    EXPECT_EQ(wizard.result(), QDialog::Accepted);

    const TWizardQuery q = wizard.Result();
    EXPECT_EQ(WizardSqlText(q),
              "SELECT Name,Home_City\r\nFROM Demo.Person\r\n"
              "WHERE (Home_City %STARTSWITH :city)OR(Name <> 'x')\r\nORDER BY Name DESC\r\n");
    EXPECT_EQ(WizardParameters(q).value(0), "CONTAINID=0");

    // Deleting the first condition takes the connector off the new first row.
    wizard.ConditionList()->setCurrentItem(wizard.ConditionList()->topLevelItem(0));
    wizard.DeleteCondition();
    EXPECT_EQ(wizard.ConditionList()->topLevelItem(0)->text(0), "");
}

} // namespace
