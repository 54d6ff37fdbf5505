// The query tools as the window offers them, on a shell of their own against the development
// server: the query wizard from the Class menu, the query viewer and the SQL builder from the
// Tools menu, each started by its command as a user starts it. The class pages are stood in for
// by a class tree over the shell's workspace; the member commands are the real ones over it.

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/membercommands.h"
#include "editors/query/view/querytools.h"
#include "editors/query/view/queryviewer.h"
#include "editors/query/view/querywizard.h"
#include "editors/query/view/sqlbuilder.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"
#include "shell/memberservices.h"
#include "workspace/classdocument.h"
#include "workspace/inheritance.h"

#include "support/areafakes.h"
#include "support/classesondevserver.h"
#include "support/modalscript.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class QueryTools : public ClassesOnDevServer
{
protected:
    void SetUp() override
    {
        ClassesOnDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        members = std::make_unique<TFakeMembers>(pages->ClassTree());
        tools = std::make_unique<TQueryTools>(*shell, *pages, *pages, *members);
        shell->Commands().ShowError = [this](std::exception_ptr e) {
            try {
                std::rethrow_exception(e);
            } catch (const ETolvanException &error) {
                errors << error.message();
            }
        };
    }
    void TearDown() override
    {
        tools.reset();
        members.reset();
        ClassesOnDevServer::TearDown();
    }
    // Selects a class in the class tree, as a click on its node does.
    TCacheClass *SelectClass(const QByteArray &name)
    {
        TClassNode *node = pages->ClassTree().Tree().FindCaption(name);
        if (!node || !pages->SelectNode(node))
            return nullptr;
        return node->Data.Class;
    }
    void Run(TCommandId id)
    {
        shell->UpdateCommands();
        QAction *action = shell->Command(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled());
        action->trigger();
    }

    std::unique_ptr<TFakeMembers> members;
    std::unique_ptr<TQueryTools> tools;
    QStringList errors;
};

// The wizard's first step named, one column added, the rest taken as offered.
TModalScript::TStep WizardStep(const QString &name, bool finish)
{
    return [name, finish](QWidget *modal) {
        auto *wizard = qobject_cast<TQueryWizardForm *>(modal);
        if (!wizard)
            return;
        wizard->NameEdit()->setText(name);
        if (!finish) {
            TModalScript::Press(QStringLiteral("Cancel"))(wizard);
            return;
        }
        TModalScript::Press(QStringLiteral("Next"))(wizard);
        wizard->ColumnsTree()->setCurrentItem(wizard->FindNode({"Name"}));
        TModalScript::Press(QStringLiteral("Add Property"))(wizard);
        for (const char *button : {"Next", "Next", "Finish"})
            TModalScript::Press(QString::fromLatin1(button))(wizard);
    };
}

} // namespace

TEST_F(QueryTools, TheWizardAddsItsQueryToTheCurrentClassAsOneEdit)
{
    TCacheClass *person = SelectClass("Demo.Person");
    ASSERT_NE(person, nullptr);
    ASSERT_FALSE(ClassModified(*person));

    TModalScript user({WizardStep(QStringLiteral("ByHome"), true)});
    Run(CommandId::miNewQueryWizard);
    ASSERT_TRUE(user.Done());
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    const TCacheQuery *query = person->GetQuery("ByHome");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->Type, "%Library.SQLQuery");
    EXPECT_TRUE(query->SqlQuery.startsWith("SELECT Name\r\nFROM Demo.Person")) << query->SqlQuery.constData();
    // The edit is reported as the class pages' own edits are, and the new query is selected.
    EXPECT_EQ(pages->Edited, QByteArrayList{"Demo.Person"});
    ASSERT_NE(pages->SelectedNode(), nullptr);
    EXPECT_EQ(pages->SelectedNode()->Text, QByteArray("ByHome"));
    EXPECT_TRUE(ClassModified(*person));
    // One Undo takes the whole query back.
    person->Undo->Undo();
    EXPECT_LT(person->IndexOfQuery("ByHome"), 0);
    EXPECT_FALSE(ClassModified(*person));
}

TEST_F(QueryTools, ACancelledWizardOrNoClassLeavesTheClassAlone)
{
    // Without a class shown the command has nothing to add a query to.
    Run(CommandId::miNewQueryWizard);
    EXPECT_TRUE(errors.isEmpty());

    TCacheClass *person = SelectClass("Demo.Person");
    ASSERT_NE(person, nullptr);
    const int queries = person->Queries.Count();
    TModalScript user({WizardStep(QStringLiteral("ByHome"), false)});
    Run(CommandId::miNewQueryWizard);
    ASSERT_TRUE(user.Done());
    EXPECT_EQ(person->Queries.Count(), queries);
    EXPECT_FALSE(ClassModified(*person));
    EXPECT_TRUE(pages->Edited.isEmpty());
}

TEST_F(QueryTools, TheViewerRunsAClassQueryOnTheServer)
{
    // The demo application's people: Ann Smith, Boris Petrov, Clara Jones.
    QStringList classes, results;
    TModalScript user({[&](QWidget *modal) {
        auto *viewer = qobject_cast<TQueryViewForm *>(modal);
        if (!viewer)
            return;
        for (int i = 0; i < viewer->QueryClass()->count(); ++i)
            classes << viewer->QueryClass()->itemText(i);
        viewer->QueryClass()->setCurrentText(QStringLiteral("Demo.Person"));
        emit viewer->QueryClass()->activated(viewer->QueryClass()->currentIndex());
        viewer->QueryName()->setCurrentText(QStringLiteral("ByName"));
        emit viewer->QueryName()->activated(viewer->QueryName()->currentIndex());
        for (int i = 0; i < viewer->Fields()->count(); ++i)
            viewer->Fields()->item(i)->setCheckState(Qt::Checked);
        viewer->Parameters()->setText(QStringLiteral("B"));
        TModalScript::Press(QStringLiteral("Execute"))(viewer);
        for (int i = 0; i < viewer->Results()->topLevelItemCount(); ++i)
            results << viewer->Results()->topLevelItem(i)->text(1);
        viewer->reject();
    }});
    Run(CommandId::miQueryViewer);
    ASSERT_TRUE(user.Done());
    // The classes offered are the loaded ones; the rows are the server's answer.
    EXPECT_TRUE(classes.contains(QStringLiteral("Demo.Person")));
    EXPECT_TRUE(classes.contains(QStringLiteral("Demo.Company")));
    EXPECT_EQ(results, QStringList{QStringLiteral("Boris Petrov")});
}

TEST_F(QueryTools, TheSqlBuilderListsThePersistentLoadedClassesAndComesBackOnce)
{
    Run(CommandId::SQLbuilder1);
    auto builders = shell->Window()->findChildren<TFrmSqlQueryUnit *>();
    ASSERT_EQ(builders.size(), 1);
    EXPECT_TRUE(builders.first()->isVisible());
    QStringList listed;
    for (int i = 0; i < builders.first()->ClassTree()->topLevelItemCount(); ++i)
        listed << builders.first()->ClassTree()->topLevelItem(i)->text(0);
    // Persistent classes only: the server says which.
    EXPECT_TRUE(listed.contains(QStringLiteral("Demo.Person"))) << listed.join(',').toStdString();
    EXPECT_FALSE(listed.contains(QStringLiteral("Demo.Phone"))) << listed.join(',').toStdString();
    builders.first()->hide();
    // A second start shows the same window again, its state kept.
    Run(CommandId::SQLbuilder1);
    builders = shell->Window()->findChildren<TFrmSqlQueryUnit *>();
    ASSERT_EQ(builders.size(), 1);
    EXPECT_TRUE(builders.first()->isVisible());
    EXPECT_TRUE(errors.isEmpty());
}

TEST_F(QueryTools, TheWizardOnALostServerSaysWhyAndOpensNothing)
{
    TCacheClass *person = SelectClass("Demo.Person");
    ASSERT_NE(person, nullptr);
    // The property types are read from the server as the wizard lists them: it is gone.
    server.kill();
    TModalScript user({TModalScript::Reject()});
    Run(CommandId::miNewQueryWizard);
    EXPECT_EQ(user.Seen(), 0) << "no wizard over classes that could not be read";
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors.first(), QStringLiteral("Server does not response."));
    EXPECT_FALSE(ClassModified(*person));
    EXPECT_TRUE(pages->Edited.isEmpty());
}
