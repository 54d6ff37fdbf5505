// The class pages built alone on the area shell, the Design page and the project area stood in
// for, against the development server: an edit on the class's pages applied, saved and compiled
// from their commands, Compile > Class... over several classes, a class another user holds that
// takes no change (what the user reads), a save the server cannot take, and a compile the server
// refuses, its errors in Messages.
#include "editors/classpages/view/classpagesarea.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "platform/codepage.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classpages/classeditor.h"
#include "support/areafakes.h"
#include "support/classareasuite.h"
#include "workspace/classdocument.h"

#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ClassPagesAreaTest : public ClassAreaSuite
{
protected:
    void SetUp() override
    {
        ClassAreaSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The class editor's pages among the window's editor pages, as the window lays them out.
        editor = std::make_unique<TClassEditor>(shell->EditorPages(), &conn);
        designLink.Provide(design);
        projectLink.Provide(projects);
        area = std::make_unique<TClassPagesArea>(*shell, *editor, designLink, projectLink);
        shell->NavigatorTab(TNavigatorPage::Classes)->layout()->addWidget(area->Panel());
        // At logon: the server's version, then the class list.
        TWorkspace &workspace = shell->Workspace();
        workspace.ReadServerMajorVersion();
        editor->ConfigureEditorPages({workspace.ServerMajorVersion(), workspace.Facts().KnownVersion()});
        area->Explorer().FirstRun();
        LocksAskAbout(area->Explorer());
        description = shell->EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
        ASSERT_NE(description, nullptr);
    }
    void TearDown() override
    {
        area.reset();
        editor.reset();
        ClassAreaSuite::TearDown();
    }
    // Chooses a class in the tree as a click does; its class.
    TCacheClass *Choose(const QByteArray &name)
    {
        TClassNode *node = area->Explorer().Tree().FindClassTreeNode(ckClass, name, nullptr, name);
        if (!node || !area->Explorer().Select(node))
            return nullptr;
        return node->Data.Class;
    }
    QByteArray ServerDescription(const QByteArray &name)
    {
        TCacheClass stored;
        stored.SetName(name);
        return TClassStore(conn).Load(stored, false) ? stored.Description : QByteArray("<not loaded>");
    }
    // The text of each message box that opens while the script runs, closed with OK.
    static TModalScript::TStep Read(QStringList &boxes)
    {
        return [&boxes](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal))
                boxes << box->text();
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->accept();
        };
    }

    std::unique_ptr<TClassEditor> editor;
    TFakeDesign design;
    TFakeProjects projects;
    TServiceLink<TDesignService> designLink;
    TServiceLink<TProjectService> projectLink;
    std::unique_ptr<TClassPagesArea> area;
    QPlainTextEdit *description = nullptr;
};

TEST_F(ClassPagesAreaTest, AnEditAppliedSavedAndCompiledFromTheCommands)
{
    TCacheClass *person = Choose("Demo.Person");
    ASSERT_NE(person, nullptr);
    EXPECT_TRUE(Enabled(CommandId::miSave));
    // Apply Changes has work once a page holds a change.
    EXPECT_FALSE(Enabled(CommandId::miApplyChanges));

    // A change on the page waits for Apply Changes; then the class is modified.
    description->setPlainText(QStringLiteral("Applied"));
    ASSERT_TRUE(Run(CommandId::miApplyChanges));
    EXPECT_EQ(person->Description, "Applied");
    EXPECT_TRUE(ClassModified(*person));
    EXPECT_FALSE(Enabled(CommandId::miApplyChanges));

    // Save applies what the pages hold first, then saves.
    description->setPlainText(QStringLiteral("Saved with the page's edit"));
    ASSERT_TRUE(Run(CommandId::miSave));
    EXPECT_FALSE(ClassModified(*person));
    EXPECT_EQ(person->Description, "Saved with the page's edit");
    EXPECT_EQ(ServerDescription("Demo.Person"), "Saved with the page's edit");
    EXPECT_EQ(shell->Status.value(shell->Status.size() - 1), QStringLiteral("Ready"));

    // Saved again without a change, it says so instead.
    ASSERT_TRUE(Run(CommandId::miSave));
    EXPECT_EQ(shell->Status.value(shell->Status.size() - 1), QStringLiteral("Class Demo.Person has no changes to save"));

    // Compile: the compiler's lines reach Messages, and it answers no error.
    shell->Messages.clear();
    ASSERT_TRUE(Run(CommandId::miCompile));
    EXPECT_EQ(area->CompileResult(), "0");
    EXPECT_FALSE(shell->Messages.isEmpty());
    EXPECT_EQ(shell->Messages.value(shell->Messages.size() - 1), QStringLiteral("Ready"));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ClassPagesAreaTest, CompileClassesProposesTheClassChosenAndCompilesWhatIsTyped)
{
    ASSERT_NE(Choose("Demo.Person"), nullptr);
    QString proposed;
    const struct
    {
        const char *name;
        QString typed;
        bool compiles;
    } cases[] = {
        {"cancelled", QString(), false},
        {"only commas", QStringLiteral(" , ,"), false},
        {"two classes, one with its extension, and blank entries",
         QStringLiteral("Demo.Person.cls, ,Demo.Company,"), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        shell->Messages.clear();
        QStringList boxes;
        TModalScript box({[&](QWidget *modal) {
            auto *edit = modal->findChild<QLineEdit *>();
            ASSERT_NE(edit, nullptr);
            proposed = edit->text();
            if (c.typed.isNull()) {
                qobject_cast<QDialog *>(modal)->reject();
                return;
            }
            edit->setText(c.typed);
            qobject_cast<QDialog *>(modal)->accept();
        }, Read(boxes)});
        ASSERT_TRUE(Run(CommandId::miCompileClasses));
        EXPECT_EQ(box.Seen(), 1) << boxes.join('\n').toStdString();
        EXPECT_EQ(proposed, QStringLiteral("Demo.Person.cls"));
        EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
        // The compiler's lines end with its verdict in Messages.
        EXPECT_EQ(shell->Messages.filter(QStringLiteral("Compiling class Demo.")).size(), c.compiles ? 2 : 0);
        EXPECT_EQ(shell->Messages.value(shell->Messages.size() - 1), c.compiles ? QStringLiteral("Ready") : QString());
    }
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ClassPagesAreaTest, AClassAnotherUserHoldsTakesNoChangeAndSaysWhy)
{
    TMConnect other;
    Open(other);
    other.Execute("Lock +^oddDEF(\"Demo.Person\"):0");
    TCacheClass *person = Choose("Demo.Person");
    ASSERT_NE(person, nullptr);
    const QByteArray before = person->Description;
    description->setPlainText(QStringLiteral("over the lock"));
    Run(CommandId::miApplyChanges);
    EXPECT_EQ(notes.messages, QStringList{"Can not edit class \"Demo.Person\" - it is being edited by another user."});
    EXPECT_TRUE(area->ClassReadOnly());
    EXPECT_TRUE(description->isReadOnly());
    EXPECT_EQ(person->Description, before);
    EXPECT_FALSE(ClassModified(*person));

    // Typing says why: once through the notifier, then in the status bar; no box of its own.
    QStringList boxes;
    notes.messages.clear();
    {
        TModalScript read(TModalScript::TEvery{}, Read(boxes));
        shell->Widget().show();
        QTest::keyClicks(description, QStringLiteral("typed"));
    }
    EXPECT_FALSE(description->toPlainText().contains(QStringLiteral("typed")));
    EXPECT_EQ(notes.messages, QStringList{"Object is locked by another user"});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_EQ(shell->Status.value(shell->Status.size() - 1), QStringLiteral("Object is locked by another user"));
    EXPECT_EQ(ServerDescription("Demo.Person"), before);
}

// The member list's Delete asks through the notifier: No keeps the member, Yes removes it.
TEST_F(ClassPagesAreaTest, RemovingMembersFromTheListAsksFirst)
{
    ASSERT_NE(Choose("Demo.Person"), nullptr);
    // The class's properties as the tree holds them (found again: a removal may rebuild it).
    const auto properties = [this] {
        TClassTree &tree = area->Explorer().Tree();
        QStringList names;
        if (TClassNode *group = tree.FindGroup(tree.FindClassTreeNode(ckClass, "Demo.Person", nullptr, "Demo.Person"),
                                               ckPropertiesGroup))
            for (int i = 0; i < group->ChildCount(); ++i)
                names << ToUnicode(group->Child(i)->Text);
        return names;
    };
    TClassTree &tree = area->Explorer().Tree();
    TClassNode *group = tree.FindGroup(tree.FindClassTreeNode(ckClass, "Demo.Person", nullptr, "Demo.Person"),
                                       ckPropertiesGroup);
    ASSERT_NE(group, nullptr);
    ASSERT_TRUE(area->Explorer().Select(group));
    const QStringList all = properties();
    QTreeWidget *list = editor->MemberList(ckPropertiesGroup);
    ASSERT_NE(list, nullptr);
    ASSERT_GT(list->topLevelItemCount(), 0);
    const QString first = list->topLevelItem(0)->text(0);
    shell->Widget().show();
    // Right click on the first row, then "Удалить" from its menu, as the user chooses it.
    const auto removeFirst = [&] {
        list->clearSelection();
        list->topLevelItem(0)->setSelected(true);
        QTimer::singleShot(0, [] {
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction *remove = menu->findChild<QAction *>(QStringLiteral("pmiDelete"));
            ASSERT_NE(remove, nullptr);
            ASSERT_TRUE(remove->isEnabled());
            menu->setActiveAction(remove);
            QTest::keyClick(menu, Qt::Key_Return);
        });
        emit list->customContextMenuRequested(list->visualItemRect(list->topLevelItem(0)).center());
    };

    notes.answer = false;
    removeFirst();
    EXPECT_EQ(notes.questions, QStringList{"Remove selected item(s)?"});
    EXPECT_EQ(properties(), all) << "No keeps the member";

    notes.answer = true;
    removeFirst();
    EXPECT_EQ(notes.questions, (QStringList{"Remove selected item(s)?", "Remove selected item(s)?"}));
    QStringList left = all;
    left.removeOne(first);
    EXPECT_EQ(properties(), left);
}

TEST_F(ClassPagesAreaTest, ASaveThatFailsOnTheServerSaysWhyAndKeepsTheEdit)
{
    TCacheClass *person = Choose("Demo.Person");
    ASSERT_NE(person, nullptr);
    description->setPlainText(QStringLiteral("Kept through the failure"));
    ASSERT_TRUE(Run(CommandId::miApplyChanges));
    ASSERT_TRUE(ClassModified(*person));
    server.kill();
    QStringList boxes;
    notes.messages.clear();
    {
        TModalScript read(TModalScript::TEvery{}, Read(boxes));
        Run(CommandId::miSave);
    }
    // The failure is shown through the notifier, not reported as a save: the class keeps its
    // edit and stays modified.
    EXPECT_EQ(notes.messages, QStringList{"Server does not response."});
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_TRUE(ClassModified(*person));
    EXPECT_EQ(person->Description, "Kept through the failure");
    EXPECT_EQ(shell->Status.value(shell->Status.size() - 1), QStringLiteral("Ready"));
}

TEST_F(ClassPagesAreaTest, ACompileTheServerRefusesEndsWithTheCompilersErrors)
{
    ASSERT_NE(Choose("Demo.Person"), nullptr);
    shell->Messages << QStringLiteral("an old line");
    QStringList boxes;
    TModalScript box({Type(QStringLiteral("No.Such.Class")), Read(boxes)});
    ASSERT_TRUE(Run(CommandId::miCompileClasses));
    EXPECT_TRUE(boxes.isEmpty()) << boxes.join('\n').toStdString();
    EXPECT_FALSE(shell->Messages.contains(QStringLiteral("an old line")));
    EXPECT_EQ(shell->Messages.filter(QStringLiteral("ERROR #5351: Class 'No.Such.Class' does not exist")).size(), 1)
        << shell->Messages.join('\n').toStdString();
    EXPECT_EQ(shell->Messages.value(shell->Messages.size() - 1), QStringLiteral("Cache' Compiler Errors!"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

} // namespace
