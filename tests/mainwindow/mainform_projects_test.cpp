// The project area inside the main window, against the development server: the life-cycle
// commands, the items and folders of the tree, the closing questions, navigation to the editors,
// Save All and Compile, and the project's hook routine.
#include "mainform_projectfixture.h"
#include "serverdialogstep.h"

#include "classmodel/cacheclass.h"
#include "connection/cacheroutine.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/gui/codeeditor.h"
#include "projects/playerlaunch.h"
#include "projects/projectroutines.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectoptionspage.h"
#include "projects/view/projectarea.h"
#include "projects/view/projecttreeview.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

// Flushes first, so that lines still waiting are in the list. Empty lines are dropped, which makes
// last() the last line with text. With no output the result is empty, and last() must not be
// called on it.
QStringList MessageLines(TMainForm &form)
{
    form.Output()->FlushMessages();
    return TOutputWindow::ListText(form.Output()->Messages()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Joins with the same separator as Dump, so that an expected list can be compared with a dumped
// tree as one string.
std::string Lines(const QStringList &lines) { return lines.join('\n').toStdString(); }

// Tests steer the dialogs through shared fields: picks for the pick lists, fileName for the server
// dialogs and answer for the questions. They must be set before the command runs, because Run
// returns only when the dialogs it opened are done. A value stays in force until it is replaced.
class MainFormProjectsTest : public MainFormProjectFixture
{
protected:
    // Puts the items the tests add to projects on the server before a window exists.
    void SetUp() override
    {
        MainFormProjectFixture::SetUp();
        // A fatal failure or a skip in the base SetUp returns from that function alone, so without
        // this check the lines below would go on without a usable connection.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Test.Home extends %CSP.Page, which makes it a server page among the classes. It is saved
        // as a definition here and not compiled.
        connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.Home\",c.Super=\"%CSP.Page\" "
                              "d c.%Save()");
        testsupport::PutMacroRoutine(connection, "PrjMac", {"PrjMac ; a macro routine", " q"});
        connection.ExecuteRaw("s ^PrjGlobal(1)=\"one\"");
        WriteCSPPage(server, "menu.csp", "<p>menu</p>");
    }

    // A shown window with the class list loaded; the pick lists and the server dialogs are
    // answered from picks and fileName.
    std::unique_ptr<TMainForm> Window()
    {
        // The routines come after the window is made, because they are written through its own
        // store. The caller owns the window, while the scripts belong to the fixture and so
        // outlive it.
        auto form = std::make_unique<TMainForm>(connection, vr);
        form->show();
        ListAndSelectClass(*form, "Demo.Person");
        form->Routines().Store().WriteRoutine("PrjInt.INT", {"PrjInt ; an intermediate routine", " q"});
        form->Routines().Store().WriteRoutine("PrjInc.INC", {"#define PrjOne 1"});
        // The pick list script passes over windows of type TCacheDialogForm, which leaves those to
        // the server script set up next.
        AnswerPickLists(*form);
        // The lambda reads fileName when a dialog appears and not now, so a test can change it
        // between commands. The captions gather in the order the dialogs were shown.
        serverScript = AnswerServerDialogs([this] { return fileName; }, &dialogCaptions);
        return form;
    }

    // New project with classes, routines, an include, a global and a CSP page.
    void NewProjectWithItems(TMainForm &form)
    {
        // Classes, routines and globals are asked for in pick lists, the include and the CSP page
        // in a server dialog, so picks and fileName take turns. "Classes" stays selected
        // throughout, yet each item lands in its own group. The project is left modified.
        Run(form, CommandId::miProjectNew);
        SelectNode(form, "Classes");
        picks = {"Demo.PersonForm", "Demo.Person", "Test.Home"};
        Run(form, CommandId::mmiAddclasses);
        picks = {"PrjMac.MAC", "PrjInt.INT"};
        Run(form, CommandId::mmiAddRoutine);
        fileName = "PrjInc.INC";
        Run(form, CommandId::mmiAddInclude);
        picks = {"^PrjGlobal"};
        Run(form, CommandId::mmiAddGlobal);
        fileName = "/csp/user/menu.csp";
        Run(form, CommandId::mmiAddCSPpage);
    }

    // The name entered in the server dialogs, such as "PrjInc.INC", "/csp/user/menu.csp" or "New
    // project.prj".
    QString fileName;
    QStringList dialogCaptions;
    // Reset by a test that wants to handle the server dialogs itself.
    std::unique_ptr<testsupport::TModalScript> serverScript;
};

} // namespace

// A new project counts as modified from the start, so no edit is needed. The class page is in
// front when Save All runs, which shows that the command reaches the project from another page.
TEST_F(MainFormProjectsTest, SaveAllSavesTheOpenProjectWithTheOtherDocuments)
{
    auto form = Window();
    Run(*form, CommandId::miProjectNew);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    ASSERT_TRUE(form->Projects().GetProject()->Modified);
    ShowPage(*form, "tsClasses");
    // The modified project is the only unsaved work: Save All is offered for it.
    Run(*form, CommandId::miSaveAll);
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
    form->UpdateCommands();
    EXPECT_FALSE(form->Command(CommandId::miSaveAll)->isEnabled());
    // Stored on the server: it opens again from there, unmodified.
    messages.clear();
    ShowPage(*form, "tsProject");
    // Close raises no question here because Save All left nothing unsaved; messages must stay
    // empty.
    Run(*form, CommandId::miProjectClose);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    // "New project" is the name a project has until it is renamed, and so its row in the pick
    // list.
    picks = {"New project"};
    Run(*form, CommandId::miProjectOpen);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
}

// Takes one project through its whole life and compares the complete tree after each stage: new,
// filled, closed, and read back from the server.
TEST_F(MainFormProjectsTest, NewProjectItemsSaveCloseAndOpenAgain)
{
    auto form = Window();
    QTreeWidget *tree = Tree(*form);
    // Without a project its navigator tab is hidden. The tab is found by way of its page widget,
    // since the position is not fixed here.
    EXPECT_FALSE(Navigator(*form)->isTabVisible(Navigator(*form)->indexOf(
        form->findChild<QWidget *>(QStringLiteral("tsProject")))));
    EXPECT_FALSE(form->Command(CommandId::miProjectClose)->isEnabled());

    Run(*form, CommandId::miProjectNew);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsProject"));
    EXPECT_EQ(form->EditorPages()->currentWidget()->objectName(), QStringLiteral("tsProjOptions"));
    // Each line is the caption, then kind/image, indented by two spaces a level. "  Classes 3/1"
    // is thus a node one level down with kind 3 and image 1.
    EXPECT_EQ(Dump(tree), Lines({"New project 2/0", "  Classes 3/1", "  Images 4/5", "  Icons 5/20",
                                       "  StringTables 6/7", "  Includes 11/15", "  Routines 13/14", "  Globals 17/18",
                                       "  CSP pages 15/19"}));

    form->UpdateCommands();
    SelectNode(*form, "Classes");
    picks = {"Demo.PersonForm", "Demo.Person", "Test.Home"};
    Run(*form, CommandId::mmiAddclasses);
    picks = {"PrjMac.MAC", "PrjInt.INT"};
    Run(*form, CommandId::mmiAddRoutine);
    fileName = "PrjInc.INC";
    Run(*form, CommandId::mmiAddInclude);
    picks = {"^PrjGlobal"};
    Run(*form, CommandId::mmiAddGlobal);
    fileName = "/csp/user/menu.csp";
    Run(*form, CommandId::mmiAddCSPpage);
    EXPECT_TRUE(dialogCaptions.contains("Add Include")) << dialogCaptions.join('|').toStdString();
    EXPECT_TRUE(dialogCaptions.contains("Add Cache Server Pages"));
    // In the order picked: the pick list's.
    const QStringList added = {"New project 2/0",          "  Classes 3/1",       "    Demo.Person 7/3",
                               "    Demo.PersonForm 7/2",   "    Test.Home 7/3",    "  Images 4/5",
                               "  Icons 5/20",              "  StringTables 6/7",  "  Includes 11/15",
                               "    PrjInc.INC 12/9",       "  Routines 13/14",    "    PrjMac.MAC 14/10",
                               "    PrjInt.INT 14/17",      "  Globals 17/18",     "    ^PrjGlobal 18/12",
                               "  CSP pages 15/19",         "    /csp/user/menu.csp 16/11"};
    EXPECT_EQ(Dump(tree), Lines(added));
    // A name already in the project is said so and added once.
    SelectNode(*form, "Classes");
    picks = {"Demo.Person"};
    Run(*form, CommandId::mmiAddclasses);
    // Earlier commands may have left messages, so only the last one is looked at.
    EXPECT_EQ(messages.last().toStdString(), "Class 'Demo.Person' is already in project");
    // The test never sets the main form: adding the three classes was enough to make
    // Demo.PersonForm the one.
    EXPECT_EQ(form->Projects().GetProject()->MainForm, "Demo.PersonForm");

    Run(*form, CommandId::miProjectSave);
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
    messages.clear();
    Run(*form, CommandId::miProjectClose);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(form->Projects().GetProject(), nullptr);
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsClasses"));

    picks = {"New project"};
    Run(*form, CommandId::miProjectOpen);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
    // Filled from the server: a form and a plain class show the form image, a server page its own.
    QStringList reopened = added;
    // Three things differ from the tree as it was filled by hand. Demo.Person goes from image 3 to
    // 2, Test.Home from 3 to 8, and rows 11 and 12 change places, so that PrjInt.INT stands before
    // PrjMac.MAC.
    reopened[2] = "    Demo.Person 7/2";
    reopened[4] = "    Test.Home 7/8";
    reopened.swapItemsAt(11, 12);
    EXPECT_EQ(Dump(tree), Lines(reopened));
    EXPECT_EQ(form->Projects().GetProject()->FindCSP("/csp/user/menu.csp")->Path.isEmpty(), false);
}

// Works on one saved project: folders are made, renamed, moved by dragging and deleted, and at the
// end read back from the server.
TEST_F(MainFormProjectsTest, FoldersInTheTree)
{
    auto form = Window();
    QTreeWidget *tree = Tree(*form);
    NewProjectWithItems(*form);
    // Saving clears Modified, so the check after New Folder shows that the new folder set it. The
    // project reference taken next is valid until the project is closed; after that the test uses
    // the tree alone.
    Run(*form, CommandId::miProjectSave);
    TTolvanProject &project = *form->Projects().GetProject();

    // A new folder beside a class directly in the class group, a second one beside it.
    SelectNode(*form, "Demo.Person");
    Run(*form, CommandId::mmiNewFolder);
    EXPECT_TRUE(project.Modified);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("New Folder 1"));
    // The path starts below the group: a folder directly in Classes has its bare caption as path.
    EXPECT_EQ(form->Projects().View().SelectedNode()->Path, "New Folder 1");
    // Ends any editing of the caption before another node is chosen.
    tree->closePersistentEditor(tree->currentItem());
    SelectNode(*form, "Classes");
    Run(*form, CommandId::mmiNewFolder);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("New Folder 2"));

    // A rename onto a sibling's caption keeps the old one; another sorts the folders again and
    // marks the project modified.
    project.Modified = false;
    // Setting the text stands in for an edit in place. Events are processed before the checks, so
    // that a reaction put off to the event loop has run as well.
    tree->currentItem()->setText(0, QStringLiteral("New Folder 1"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(FindItem(tree->topLevelItem(0), "New Folder 2"));
    EXPECT_FALSE(project.Modified);
    FindItem(tree->topLevelItem(0), "New Folder 2")->setText(0, QStringLiteral("Forms"));
    QCoreApplication::processEvents();
    EXPECT_TRUE(project.Modified);
    const QTreeWidgetItem *classes = FindItem(tree->topLevelItem(0), "Classes");
    // Three classes and two folders. The folders come first and in alphabetical order, so "Forms"
    // is now ahead of "New Folder 1".
    ASSERT_EQ(classes->childCount(), 5);
    EXPECT_EQ(classes->child(0)->text(0), QStringLiteral("Forms"));
    EXPECT_EQ(classes->child(1)->text(0), QStringLiteral("New Folder 1"));

    // Dropping a class onto a folder moves it there and rewrites its path; a folder is not taken
    // by its own sub-folder.
    project.Modified = false;
    // Plays a drag by sending the events by hand, because a real one would run its own loop. Both
    // captions must be in the tree and visible, since their positions are used unchecked. The
    // result tells whether the move was accepted.
    const auto drag = [&](const QString &from, const QString &to) {
        QTreeWidgetItem *source = FindItem(tree->topLevelItem(0), from);
        QTreeWidgetItem *target = FindItem(tree->topLevelItem(0), to);
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(source).center());
        // The mime data stays empty, so the tree has to know the dragged node from the mouse press
        // before.
        QMimeData mime;
        const QPoint at = tree->visualItemRect(target).center();
        QDragEnterEvent enter(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &enter);
        QDragMoveEvent move(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &move);
        const bool accepted = move.isAccepted();
        // The drop is sent even when the move was refused. The refused case below thus also shows
        // that such a drop changes nothing.
        QDropEvent drop(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(tree->viewport(), &drop);
        return accepted;
    };
    EXPECT_TRUE(drag("Demo.Person", "Forms"));
    EXPECT_EQ(project.FindClass("Demo.Person")->Folder, "Forms");
    EXPECT_EQ(FindItem(tree->topLevelItem(0), "Demo.Person")->parent()->text(0), QStringLiteral("Forms"));
    EXPECT_TRUE(project.Modified);
    // This puts New Folder 1 inside Forms. Dropping Forms onto New Folder 1 next would close a
    // loop, so it has to be refused and Forms stays under Classes.
    EXPECT_TRUE(drag("New Folder 1", "Forms"));
    EXPECT_EQ(project.FindClass("Demo.Person")->Folder, "Forms");
    EXPECT_FALSE(drag("Forms", "New Folder 1"));
    EXPECT_EQ(FindItem(tree->topLevelItem(0), "Forms")->parent()->text(0), QStringLiteral("Classes"));

    // A folder with a class beneath it stays.
    SelectNode(*form, "Forms");
    // Forms still holds Demo.Person and New Folder 1 here. New Folder 1 is empty and can therefore
    // be deleted afterwards.
    Run(*form, CommandId::mmiDeleteFolder);
    EXPECT_EQ(messages.last(), QStringLiteral("Can't delete non-empty folder!"));
    EXPECT_NE(FindItem(tree->topLevelItem(0), "Forms"), nullptr);
    SelectNode(*form, "New Folder 1");
    Run(*form, CommandId::mmiDeleteFolder);
    EXPECT_EQ(FindItem(tree->topLevelItem(0), "New Folder 1"), nullptr);

    // The folders come back from the server with the classes in them.
    Run(*form, CommandId::miProjectSave);
    Run(*form, CommandId::miProjectClose);
    picks = {"New project"};
    Run(*form, CommandId::miProjectOpen);
    // The class was saved with its folder path "Forms", and the tree shows it under that folder
    // again.
    EXPECT_EQ(FindItem(tree->topLevelItem(0), "Demo.Person")->parent()->text(0), QStringLiteral("Forms"));
}

// The answer to each question is taken from the answer field. After every choice the test looks
// both at the open project and at what the server holds.
TEST_F(MainFormProjectsTest, TheClosingQuestion)
{
    auto form = Window();
    NewProjectWithItems(*form);
    const QString question = QStringLiteral("Project 'New project' was changed. Do\r\nyou want to save changes?");

    // Close Project: Cancel keeps it open and modified.
    answer = QMessageBox::Cancel;
    Run(*form, CommandId::miProjectClose);
    EXPECT_EQ(messages.last(), question);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    // The main window: Cancel keeps it open, Yes saves the project.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    answer = QMessageBox::Yes;
    Run(*form, CommandId::miProjectClose);
    EXPECT_EQ(form->Projects().GetProject(), nullptr);
    // Any result but "0" will do, as the node may have a value, children or both.
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"New project\"))") != "0", true);

    // A removed global marks the project modified; No drops the change.
    picks = {"New project"};
    Run(*form, CommandId::miProjectOpen);
    SelectNode(*form, "^PrjGlobal");
    messages.clear();
    // messages was cleared just before, so the comparison after Close shows that the deletion
    // asked nothing and that the closing question came once.
    Run(*form, CommandId::mmiDeleteProjectItem);
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    answer = QMessageBox::No;
    Run(*form, CommandId::miProjectClose);
    EXPECT_EQ(messages, QStringList{question});
    // picks still holds "New project" from the open above. The global is back because No left the
    // stored project as it was.
    Run(*form, CommandId::miProjectOpen);
    EXPECT_NE(form->Projects().GetProject()->FindGlobal("^PrjGlobal"), nullptr);

    // New and Open ask before they drop a modified project.
    SelectNode(*form, "^PrjGlobal");
    Run(*form, CommandId::mmiDeleteProjectItem);
    answer = QMessageBox::Cancel;
    messages.clear();
    // Cancel stops New before anything is replaced: the same project is open, still without its
    // global and still modified.
    Run(*form, CommandId::miProjectNew);
    EXPECT_EQ(messages, QStringList{question});
    EXPECT_EQ(form->Projects().GetProject()->FindGlobal("^PrjGlobal"), nullptr);
    EXPECT_EQ(form->Projects().GetProject()->Name, "New project");
    EXPECT_TRUE(form->Projects().GetProject()->Modified);

    // The main window closes after Yes, with the project saved.
    answer = QMessageBox::Yes;
    EXPECT_TRUE(form->close());
    // The removed global is gone from the server too, so Yes did save before the window closed.
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"New project\",\"Globals\",\"^PrjGlobal\"))"), "0");
}

// Deletes by file name, first the open project and then another one, and checks the stored nodes
// each time instead of relying on the messages.
TEST_F(MainFormProjectsTest, DeletingProjects)
{
    auto form = Window();
    NewProjectWithItems(*form);
    Run(*form, CommandId::miProjectSave);

    // The open project is refused and nothing is deleted.
    fileName = "New project.prj";
    Run(*form, CommandId::miProjectDelete);
    EXPECT_EQ(messages.last(), QStringLiteral("Can not delete project 'New project'. It is opened in editor.\r\nClose "
                                              "project and try to delete it again."));
    EXPECT_NE(connection.GetValue("$d(^TLProject(\"New project\"))"), "0");

    // Another project: asked first, No keeps it, Yes deletes it with its pictures.
    ASSERT_NE(connection.GetValue("$d(^BLOB(\"Demo.logo.bmp\"))"), "0");
    fileName = "Demo.prj";
    answer = QMessageBox::No;
    Run(*form, CommandId::miProjectDelete);
    // The question names the project without its extension: "Demo.prj" becomes 'Demo'.
    EXPECT_EQ(messages.last(), QStringLiteral("Delete project 'Demo'?"));
    EXPECT_EQ(dialogCaptions.last(), QStringLiteral("Delete project"));
    EXPECT_NE(connection.GetValue("$d(^TLProject(\"Demo\"))"), "0");
    answer = QMessageBox::Yes;
    Run(*form, CommandId::miProjectDelete);
    EXPECT_EQ(connection.GetValue("$d(^TLProject(\"Demo\"))"), "0");
    // The picture is stored under the project name, a dot and its file name. It was shown to exist
    // before the deletion, so its absence means something here.
    EXPECT_EQ(connection.GetValue("$d(^BLOB(\"Demo.logo.bmp\"))"), "0");

    // Gone from the project pick list.
    QStringList listed;
    // The standing script would choose a row in the next pick list, so it has to go before this
    // test reads that list itself.
    pickScript.reset();
    TModalScript pickList({[&listed](QWidget *dialog) {
        auto *list = dialog->findChild<QListWidget *>();
        for (int i = 0; list && i < list->count(); ++i)
            listed << list->item(i)->text();
        // Leaving the dialog by reject() opens nothing. Without it the command below would never
        // return.
        static_cast<QDialog *>(dialog)->reject();
    }});
    Run(*form, CommandId::miProjectOpen);
    EXPECT_TRUE(pickList.Done());
    EXPECT_TRUE(listed.contains("New project"));
    EXPECT_FALSE(listed.contains("Demo"));
}

// Each item is opened by real mouse events on its row, and each kind leads to its own navigator
// page and editor.
TEST_F(MainFormProjectsTest, DoubleClicksReachTheEditors)
{
    auto form = Window();
    NewProjectWithItems(*form);
    QTreeWidget *tree = Tree(*form);
    const auto doubleClick = [&](const QString &caption) {
        QTreeWidgetItem *item = FindItem(tree->topLevelItem(0), caption);
        ASSERT_NE(item, nullptr);
        // Every double click that works moves the navigator to another page, so the project page
        // is brought back first. Scrolling then puts the row where the mouse events can hit it.
        Navigator(*form)->setCurrentWidget(form->findChild<QWidget *>(QStringLiteral("tsProject")));
        tree->scrollToItem(item);
        const QPoint at = tree->visualItemRect(item).center();
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
    };

    doubleClick("Test.Home");
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsClasses"));
    EXPECT_EQ(form->Explorer().CurrentClassName(), "Test.Home");
    EXPECT_EQ(form->EditorPages()->currentWidget()->objectName(), QStringLiteral("tsClass"));

    doubleClick("PrjMac.MAC");
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsRoutinesList"));
    ASSERT_NE(form->Routines().Tabs().ActiveTab(), nullptr);
    EXPECT_EQ(form->Routines().Tabs().ActiveTab()->Name(), "PrjMac.MAC");

    doubleClick("^PrjGlobal");
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsGlobals"));
    EXPECT_EQ(form->Globals().ReferenceBox()->currentText(), QStringLiteral("^PrjGlobal"));

    doubleClick("/csp/user/menu.csp");
    EXPECT_EQ(Navigator(*form)->currentWidget()->objectName(), QStringLiteral("tsCSPs"));
    ASSERT_NE(form->CSP().Tabs().ActiveTab(), nullptr);
    EXPECT_EQ(form->CSP().Tabs().ActiveTab()->Name(), "/csp/user/menu.csp");

    // A class the explorer does not know.
    ShowPage(*form, "tsProject");
    // AddClass on the project does not ask whether the class exists. Saving and opening again
    // builds the tree with its node, which can then be double clicked.
    form->Projects().GetProject()->AddClass("Test.Gone");
    Run(*form, CommandId::miProjectSave);
    Run(*form, CommandId::miProjectClose);
    picks = {"New project"};
    Run(*form, CommandId::miProjectOpen);
    messages.clear();
    doubleClick("Test.Gone");
    EXPECT_EQ(messages, QStringList{"Class 'Test.Gone' not found"});
}

// Compiles the project three times, with good classes, with a broken one and with an unknown one,
// and then saves all kinds of documents at once.
TEST_F(MainFormProjectsTest, CompileAndSaveAll)
{
    // The superclass does not exist, so the definition can be saved but not compiled.
    connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%New() s c.Name=\"Test.Broken\",c.Super=\"No.Such\" "
                          "d c.%Save()");
    auto form = Window();
    PassTerminalOutput(connection, *form);
    NewProjectWithItems(*form);

    Run(*form, CommandId::tbCompile);
    const QStringList output = MessageLines(*form);
    EXPECT_TRUE(output.join('\n').contains("Test.Home")) << output.join('\n').toStdString();
    EXPECT_EQ(output.last(), QStringLiteral("Ready"));
    EXPECT_FALSE(form->Projects().GetProject()->Modified) << "compiling saves the project first";

    // One class that does not compile makes the answer false.
    SelectNode(*form, "Classes");
    picks = {"Test.Broken"};
    Run(*form, CommandId::mmiAddclasses);
    // Called directly because trigger() gives no result back, and the false answer is what matters
    // here.
    EXPECT_FALSE(form->Projects().CompileProject());
    EXPECT_EQ(MessageLines(*form).last(), QStringLiteral("Cache' Compiler Errors!"));

    // A class the explorer does not know is listed once; the rest is saved.
    form->Projects().GetProject()->AddClass("Test.Gone");
    // The class went into the project object past the tree, so the test reports the edit itself.
    // The same goes for the description below.
    form->Projects().BeginEditProject();
    messages.clear();
    Run(*form, CommandId::tbCompile);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().contains("Test.Gone"));
    EXPECT_FALSE(form->Projects().GetProject()->Modified);

    // Save All on the Project page: the project, a modified class, routine tab and CSP page.
    form->Projects().GetProject()->Description = "described";
    form->Projects().BeginEditProject();
    TCacheClass *person = form->Explorer().FindLoadedClass("Demo.Person");
    ASSERT_NE(person, nullptr);
    // Makes the class count as changed without altering its text, which gives Save All a class to
    // save.
    person->Undo.ResetClean();
    form->Routines().Tabs().OpenRoutine("PrjMac.MAC", true);
    form->Routines().Tabs().ActiveEditor()->setText(QStringLiteral("PrjMac ; changed\r\n q"));
    form->CSP().Tabs().OpenCSP("/csp/user/menu.csp");
    form->CSP().Tabs().ActiveEditor()->setText(QStringLiteral("<p>changed</p>"));
    // Opening the routine and the page may have moved the navigator, so the project page is put in
    // front again before Save All.
    Navigator(*form)->setCurrentWidget(form->findChild<QWidget *>(QStringLiteral("tsProject")));
    Run(*form, CommandId::tbSaveAll);
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
    EXPECT_EQ(connection.GetValue("$g(^TLProject(\"New project\",\"Description\"))"), "described");
    EXPECT_FALSE(person->Modified());
    EXPECT_EQ(connection.GetValue("^rMAC(\"PrjMac\",0,1)"), "PrjMac ; changed");
    EXPECT_FALSE(form->CSP().Tabs().AnyModified());
}

// The routine leaves its traces in two globals: ^KCalls counts the calls of each event, and ^KHook
// holds the mode it is to answer. The test sets one and reads the other around each command.
TEST_F(MainFormProjectsTest, TheProjectsHookRoutine)
{
    // A hook routine that counts the project's calls and answers the mode in ^KHook(event).
    QList<QByteArray> lines{"PrjHooks ; project hooks"};
    // Every event gets a label line and a code line, which makes 13 lines with the first. For
    // PreSave the code adds 1 to ^KCalls("PreSave") if the object is a project, sets OpenMode to
    // ^KHook("PreSave") or 0, and returns 0.
    for (const char *event : {"PostRead", "PreRead", "PreSave", "PostSave", "PostModify", "PostClose"}) {
        lines << QByteArray(event) + "(UserName,ObjectName,ObjectType,OpenMode,Message)";
        lines << " s:ObjectType=\"PRJ\" ^KCalls(\"" + QByteArray(event) + "\")=$g(^KCalls(\"" + event
                + "\"))+1 s OpenMode=$g(^KHook(\"" + event + "\"),0) q 0";
    }
    testsupport::PutMacroRoutine(connection, "PrjHooks", lines);
    ASSERT_TRUE(TCacheRoutine::Compile(connection, "PrjHooks.MAC"));
    {
        // The block ends the life of this object before a window opens the stored project, which
        // is then read from the server. The project lists its hook routine among its routines too.
        TTolvanProject stored(&connection, "Hooked", true);
        stored.HookRoutine = "PrjHooks.MAC";
        stored.AddRoutine("PrjHooks.MAC");
        stored.Save(true);
    }
    // An event that was never counted gives an empty string, and toInt() turns that into 0.
    const auto calls = [this](const char *event) {
        return connection.GetValue("$g(^KCalls(\"" + QByteArray(event) + "\"))").toInt();
    };

    auto form = Window();
    // PreRead mode 2 refuses the open: no project stays open.
    connection.ExecuteRaw("s ^KHook(\"PreRead\")=2");
    picks = {"Hooked"};
    Run(*form, CommandId::miProjectOpen);
    EXPECT_EQ(form->Projects().GetProject(), nullptr);

    // Clears the modes as well as the counts, so the refused open above leaves no trace in the
    // numbers checked from here on. picks still names the project.
    connection.ExecuteRaw("k ^KHook,^KCalls");
    Run(*form, CommandId::miProjectOpen);
    ASSERT_NE(form->Projects().GetProject(), nullptr);
    EXPECT_EQ(calls("PostRead"), 1);
    EXPECT_EQ(calls("PostModify"), 0);
    // PostModify runs once per modified period. The routine list's "Add to project" adds the
    // routine and leaves the tab's edit alone.
    ShowPage(*form, "tsRoutinesList");
    form->Routines().Tabs().OpenRoutine("PrjMac.MAC", true);
    TCodeEditor *editor = form->Routines().Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    // An unsaved change in the tab. The text is kept to show that adding the routine to the
    // project neither saves nor reloads it.
    editor->insert(QStringLiteral("edit"));
    const QString edited = editor->text();
    QTreeWidgetItem *listed = nullptr;
    for (int i = 0; i < form->Routines().List()->topLevelItemCount(); ++i)
        if (form->Routines().List()->topLevelItem(i)->text(0) == QStringLiteral("PrjMac.MAC"))
            listed = form->Routines().List()->topLevelItem(i);
    ASSERT_NE(listed, nullptr);
    form->Routines().List()->setCurrentItem(listed);
    // This action belongs to the routine list's own menu and is found by its object name.
    QAction *addRoutine = form->findChild<QAction *>(QStringLiteral("Addtoproject1"));
    ASSERT_TRUE(addRoutine && addRoutine->isEnabled());
    addRoutine->trigger();
    EXPECT_NE(form->Projects().GetProject()->FindRoutine("PrjMac.MAC"), nullptr);
    EXPECT_EQ(editor->text(), edited);
    EXPECT_EQ(calls("PostModify"), 1);
    ShowPage(*form, "tsProject");
    picks = {"^PrjGlobal"};
    Run(*form, CommandId::mmiAddGlobal);
    SelectNode(*form, "^PrjGlobal");
    Run(*form, CommandId::mmiDeleteProjectItem);
    // Adding the routine, adding the global and deleting it again all fall between two saves, so
    // the count stays at 1. The save below ends that period, and the next addition brings it to 2.
    EXPECT_EQ(calls("PostModify"), 1);
    Run(*form, CommandId::miProjectSave);
    EXPECT_EQ(calls("PreSave"), 1);
    EXPECT_EQ(calls("PostSave"), 1);
    picks = {"^PrjGlobal"};
    Run(*form, CommandId::mmiAddGlobal);
    EXPECT_EQ(calls("PostModify"), 2);

    // A PreSave refusal keeps the project modified, and Delete of a project runs it too.
    connection.ExecuteRaw("s ^KHook(\"PreSave\")=1");
    Run(*form, CommandId::miProjectSave);
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
    {
        // Other names no hook routine of its own. That it survives the deletion below is due to
        // the PreSave mode of 1 still in force.
        TTolvanProject other(&connection, "Other", true);
        other.Save(true);
    }
    answer = QMessageBox::Yes;
    fileName = "Other.prj";
    Run(*form, CommandId::miProjectDelete);
    EXPECT_NE(connection.GetValue("$d(^TLProject(\"Other\"))"), "0");

    // Lifts the refusals before the close. The counts are kept, and PostClose must have been
    // counted once since they were cleared.
    connection.ExecuteRaw("k ^KHook");
    answer = QMessageBox::No;
    Run(*form, CommandId::miProjectClose);
    EXPECT_EQ(calls("PostClose"), 1);
}

// Presses the page's own buttons and checks three places after each: the project's field, its list
// of routines and the text stored on the server.
TEST_F(MainFormProjectsTest, TheProjectsOwnRoutinesOnTheOptionsPage)
{
    auto form = Window();
    Run(*form, CommandId::miProjectNew);
    TProjectOptionsPage *page = form->Projects().OptionsPage();
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->isVisibleTo(form.get()));
    // The server dialogs answer with fileName.

    // A new pre/post routine gets the template, joins the project and is its routine.
    fileName = "PrjPrePost.MAC";
    page->sbCreateNewPrePostRoutine->click();
    TTolvanProject &project = *form->Projects().GetProject();
    EXPECT_EQ(project.PrePostRoutine, "PrjPrePost.MAC");
    EXPECT_EQ(page->edtPrepostRoutine->currentText(), QStringLiteral("PrjPrePost.MAC"));
    EXPECT_NE(project.FindRoutine("PrjPrePost.MAC"), nullptr);
    QList<QByteArray> stored;
    // Node 0 holds the number of lines and nodes 1 to that number the lines. A missing routine
    // gives a count of 0 and an empty text, which fails against the template.
    const int count = connection.GetValue("$g(^rMAC(\"PrjPrePost\",0,0))").toInt();
    for (int i = 1; i <= count; ++i)
        stored << connection.GetValue("^rMAC(\"PrjPrePost\",0," + QByteArray::number(i) + ')');
    EXPECT_EQ(stored.join("\r\n"), QByteArray(PrePostRoutineTemplate));

    // A routine without the hook labels is refused as hook routine, chosen or picked.
    messages.clear();
    fileName = "PrjMac.MAC";
    // PrjMac consists of its own label and a quit, so it lacks the hook labels. A refused choice
    // must leave the field as it was, here empty.
    page->sbSelectHookRoutine->click();
    EXPECT_EQ(messages, QStringList{"This routine is not valid hook routine"});
    EXPECT_TRUE(project.HookRoutine.isEmpty());
    // A new hook routine has the six labels and becomes the project's.
    fileName = "PrjHook.MAC";
    page->sbCreateNewHookRoutine->click();
    EXPECT_EQ(project.HookRoutine, "PrjHook.MAC");
    QList<QByteArray> lines;
    ASSERT_TRUE(form->Routines().Store().LoadRoutineText("PrjHook.MAC", lines));
    EXPECT_TRUE(IsValidHookRoutineText(lines));
    messages.clear();
    page->edtHookRoutine->setCurrentIndex(0); // the empty entry
    // Changing the index in code does not send activated, which is kept for a choice by the user,
    // so the test sends it.
    page->edtHookRoutine->activated(0);
    EXPECT_EQ(messages, QStringList{"This routine is not valid hook routine"});
    EXPECT_EQ(project.HookRoutine, "PrjHook.MAC");

    // Removing the pre/post routine from the project asks; Yes empties the field.
    ShowPage(*form, "tsProject");
    SelectNode(*form, "PrjPrePost.MAC");
    answer = QMessageBox::No;
    Run(*form, CommandId::mmiDeleteProjectItem);
    EXPECT_EQ(project.PrePostRoutine, "PrjPrePost.MAC");
    answer = QMessageBox::Yes;
    // The node is not selected again, so this deletion relies on the earlier No having left it in
    // the tree and selected.
    Run(*form, CommandId::mmiDeleteProjectItem);
    EXPECT_TRUE(project.PrePostRoutine.isEmpty());
    EXPECT_EQ(project.FindRoutine("PrjPrePost.MAC"), nullptr);
}

// Runs one project through the ways in from other parts of the window: the explorer's menu, its
// filter, the Insert key, the run mode menu and Save As. Later steps use what earlier ones added.
TEST_F(MainFormProjectsTest, SaveAsTheExplorersAddToProjectAndItsProjectFilter)
{
    auto form = Window();
    Run(*form, CommandId::miProjectNew);
    // The class explorer's pop-up adds its selected class under the class group.
    ShowPage(*form, "tsClasses");
    QAction *addClass = form->findChild<QAction *>(QStringLiteral("Addtoproject3"));
    ASSERT_NE(addClass, nullptr);
    // Window() selected Demo.Person, and that is the class the action adds.
    ASSERT_NE(form->Explorer().Selected(), nullptr);
    addClass->trigger();
    ASSERT_NE(form->Projects().GetProject()->FindClass("Demo.Person"), nullptr);
    EXPECT_EQ(FindItem(Tree(*form)->topLevelItem(0), "Demo.Person")->data(0, TProjectTreeView::ImageRole).toInt(), 3);

    // With the explorer's "Project" setting the explorer shows the project's classes only.
    EXPECT_NE(form->Explorer().Tree().FindCaption("Demo.Company"), nullptr);
    // Written to the same settings the window was made with. The filter shows once the project
    // changes: Demo.Company was listed just before and is gone after Demo.Address is added.
    vr.WriteValue(QStringLiteral("Project"), true, QStringLiteral("ClassExplorer"));
    ShowPage(*form, "tsProject");
    SelectNode(*form, "Classes");
    picks = {"Demo.Address"};
    Run(*form, CommandId::mmiAddclasses);
    EXPECT_EQ(form->Explorer().Tree().FindCaption("Demo.Company"), nullptr);
    EXPECT_NE(form->Explorer().Tree().FindCaption("Demo.Address"), nullptr);

    // The Insert key adds to the selected group: here the globals.
    SelectNode(*form, "Globals");
    picks = {"^PrjGlobal"};
    // The key goes straight to the tree, so the choice of group depends on the selected node
    // alone.
    QTest::keyClick(Tree(*form), Qt::Key_Insert);
    EXPECT_NE(form->Projects().GetProject()->FindGlobal("^PrjGlobal"), nullptr);

    // The run mode on the Run button: on the Project page "Project" alone can be chosen.
    QMenu *runMode = form->findChild<QMenu *>(QStringLiteral("pmProjectOperation"));
    ASSERT_NE(runMode, nullptr);
    // Sends the signal that a menu gives before it opens, so its entries are brought up to date
    // without showing it.
    emit runMode->aboutToShow();
    QAction *projectMode = form->findChild<QAction *>(QStringLiteral("pmiCurrentProject"));
    QAction *formMode = form->findChild<QAction *>(QStringLiteral("pmiActiveForm"));
    EXPECT_TRUE(projectMode->isEnabled());
    EXPECT_FALSE(formMode->isEnabled());
    // An entry can be checked and disabled at once: the mode in force stays marked although it
    // can't be chosen on this page.
    EXPECT_TRUE(formMode->isChecked());
    // Choosing it runs the project: here no player is found.
    QTemporaryDir noPlayer;
    // Points the player folder at an empty directory, so the run fails in the same way on every
    // machine. The directory is declared first and is therefore destroyed last.
    testsupport::ScopedEnv playerFolder(PlayerFolderVariable, noPlayer.path().toLocal8Bit());
    messages.clear();
    projectMode->trigger();
    EXPECT_TRUE(messages.contains(QStringLiteral("Cannot run Tolvan player. Check KPlayer.exe available in PATH.")))
        << messages.join('|').toStdString();
    // The chosen mode stays in force even though the player did not start.
    EXPECT_TRUE(form->Projects().RunsProject());
    EXPECT_TRUE(projectMode->isChecked());
    // The tree shows each node with the picture of its image index.
    EXPECT_FALSE(FindItem(Tree(*form)->topLevelItem(0), "Globals")->icon(0).isNull());

    // Save As stores the project under the new name; the root follows.
    fileName = "Renamed.prj";
    // The caption of the dialog still has the old name. The new one comes from the file name
    // without its extension, so "Renamed.prj" gives "Renamed".
    Run(*form, CommandId::mmiSaveProjectAs);
    EXPECT_EQ(dialogCaptions.last(), QStringLiteral("Save Project New project As"));
    EXPECT_EQ(Tree(*form)->topLevelItem(0)->text(0), QStringLiteral("Renamed"));
    EXPECT_NE(connection.GetValue("$d(^TLProject(\"Renamed\",\"Classes\",\"Demo.Address\"))"), "0");
    EXPECT_FALSE(form->Projects().GetProject()->Modified);
}

// Does not use Window(), so no standing script answers: every dialog gets its own handler that
// picks a row and presses OK. The first window is destroyed before the second opens.
TEST_F(MainFormProjectsTest, ANewcomersProjectThroughTheRealDialogsSurvivesARestart)
{
    // Picks a row of the dialog's list found by its accessible name and presses OK; a row that is
    // not there cancels the dialog.
    const auto pickIn = [](const QString &listName, const QString &row) {
        // Captures copies of both names, because the handler runs after pickIn has returned.
        return [listName, row](QWidget *dialog) {
            QListWidget *list = nullptr;
            for (QListWidget *candidate : dialog->findChildren<QListWidget *>())
                if (candidate->accessibleName() == listName)
                    list = candidate;
            const QList<QListWidgetItem *> found =
                list ? list->findItems(row, Qt::MatchExactly) : QList<QListWidgetItem *>();
            QPushButton *ok = TModalScript::Button(dialog, QStringLiteral("OK"));
            EXPECT_EQ(found.size(), 1) << row.toStdString() << " in " << listName.toStdString();
            // The dialog has to be ended in this case too, or its modal loop would hold the test
            // for good.
            if (found.size() != 1 || !ok) {
                static_cast<QDialog *>(dialog)->reject();
                return;
            }
            list->setCurrentItem(found.first());
            found.first()->setSelected(true);
            ok->click();
        };
    };
    {
        TMainForm form(connection, vr);
        form.show();
        ListAndSelectClass(form, "Demo.Person");
        form.Command(CommandId::miProjectNew)->trigger();
        SelectNode(form, "Classes");
        // The commands below are triggered directly and not through Run, so their state is
        // refreshed by hand.
        form.UpdateCommands();
        EXPECT_TRUE(OnNextModal(pickIn("Classes", "Demo.Company"), form.Command(CommandId::mmiAddclasses)));
        EXPECT_TRUE(OnNextModal(pickIn("Routines", "PrjMac.MAC"), form.Command(CommandId::mmiAddRoutine)));
        EXPECT_TRUE(OnNextModal(pickIn("Globals", "^PrjGlobal"), form.Command(CommandId::mmiAddGlobal)));
        // The name field renames the project; its root follows.
        TProjectOptionsPage *page = form.Projects().OptionsPage();
        SelectNode(form, "New project");
        EXPECT_EQ(page->edtProjectName->accessibleName().isEmpty(), false);
        // Selecting the old name first makes the typed text replace it. Real key strokes are used
        // because they count as an edit by the user, which setText() does not.
        page->edtProjectName->selectAll();
        QTest::keyClicks(page->edtProjectName, QStringLiteral("Mine"));
        EXPECT_EQ(Tree(form)->topLevelItem(0)->text(0), QStringLiteral("Mine"));
        form.UpdateCommands();
        form.Command(CommandId::miProjectSave)->trigger();
        EXPECT_FALSE(form.Projects().GetProject()->Modified);
        EXPECT_TRUE(form.close());
        EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    }
    // Nothing of the first window is left in memory, so the tree compared below comes from what
    // was saved on the server.
    TMainForm again(connection, vr);
    again.show();
    ListAndSelectClass(again, "Demo.Person");
    EXPECT_TRUE(OnNextModal(pickIn("Projects", "Mine"), again.Command(CommandId::tbOpenProject)));
    ASSERT_NE(again.Projects().GetProject(), nullptr);
    const QStringList expected = {"Mine 2/0",         "  Classes 3/1",       "    Demo.Company 7/2", "  Images 4/5",
                                  "  Icons 5/20",     "  StringTables 6/7",  "  Includes 11/15",     "  Routines 13/14",
                                  "    PrjMac.MAC 14/10", "  Globals 17/18", "    ^PrjGlobal 18/12", "  CSP pages 15/19"};
    EXPECT_EQ(Dump(Tree(again)), Lines(expected));
}

// The project is saved first, so that Modified at the end can only come from the deletion in the
// globals list. The global has to vanish from the server, the project and the tree alike.
TEST_F(MainFormProjectsTest, AGlobalDeletedFromTheGlobalsListLeavesTheProject)
{
    auto form = Window();
    NewProjectWithItems(*form);
    Run(*form, CommandId::miProjectSave);
    ShowPage(*form, "tsGlobals");
    QTreeWidget *list = form->findChild<QTreeWidget *>(QStringLiteral("GlobalsListView"));
    ASSERT_NE(list, nullptr);
    const QList<QTreeWidgetItem *> found = list->findItems(QStringLiteral("^PrjGlobal"), Qt::MatchExactly);
    ASSERT_EQ(found.size(), 1);
    list->setCurrentItem(found.first());
    answer = QMessageBox::Yes;
    Run(*form, CommandId::miDelete);
    EXPECT_EQ(connection.GetValue("$d(^PrjGlobal)"), "0");
    EXPECT_EQ(form->Projects().GetProject()->FindGlobal("^PrjGlobal"), nullptr);
    EXPECT_EQ(FindItem(Tree(*form)->topLevelItem(0), "^PrjGlobal"), nullptr);
    EXPECT_TRUE(form->Projects().GetProject()->Modified);
}

TEST_F(MainFormProjectsTest, ThePickDialogsOfProjectItemsSayWhatTheirAcceptButtonDoes)
{
    auto form = Window();
    // With the standing script gone, each server dialog is left to the script made in the loop.
    serverScript.reset();
    Run(*form, CommandId::miProjectNew);
    for (const TCommandId command : {CommandId::mmiAddCSPpage, CommandId::mmiAddInclude}) {
        SelectNode(*form, "Classes");
        QString caption, accessible;
        TModalScript script({[&](QWidget *modal) {
            auto *dialog = qobject_cast<TCacheDialogForm *>(modal);
            ASSERT_NE(dialog, nullptr);
            // Both texts are copied before reject(), which ends the dialog without adding
            // anything. The ampersand marks the shortcut letter and must not appear in the
            // accessible name.
            caption = dialog->OKButton()->text();
            accessible = dialog->OKButton()->accessibleName();
            dialog->reject();
        }});
        Run(*form, command);
        EXPECT_TRUE(script.Done()) << command;
        EXPECT_EQ(caption, QStringLiteral("&Add")) << command;
        EXPECT_EQ(accessible, QStringLiteral("Add")) << command;
    }
}

// The first part adds one class for each state of the selection, all to the same project. This
// leaves the project modified, which is why the close at the end needs an answer.
TEST_F(MainFormProjectsTest, AddClassesShowsTheClassAtOnceAndCloseProjectTakesItsOptionsPageAway)
{
    auto form = Window();
    QTreeWidget *tree = Tree(*form);
    // Whatever the tree has chosen (nothing, the project, another group), the class shows in
    // the Classes group at once.
    const struct
    {
        const char *selected; // empty: nothing chosen
        const char *added;
    } cases[] = {{"", "Demo.Person"}, {"New project", "Demo.PersonForm"}, {"Routines", "Test.Home"}};
    Run(*form, CommandId::miProjectNew);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.selected);
        tree->clearSelection();
        // The current item is kept apart from the selection, so clearing the selection alone would
        // still leave a node for the command to go by.
        tree->setCurrentItem(nullptr);
        // An empty string starts with its terminating zero, so the first case leaves nothing
        // chosen.
        if (*c.selected)
            SelectNode(*form, QString::fromLatin1(c.selected));
        picks = {QString::fromLatin1(c.added)};
        Run(*form, CommandId::mmiAddclasses);
        QTreeWidgetItem *classes = FindItem(tree->topLevelItem(0), QStringLiteral("Classes"));
        ASSERT_NE(classes, nullptr);
        // Searches below the Classes node and not the whole tree, so a class shown under the
        // selected group instead would fail.
        EXPECT_NE(FindItem(classes, QString::fromLatin1(c.added)), nullptr) << Dump(tree);
    }

    // Closing the project closes its options page: none of its fields is left to edit.
    QWidget *options = form->EditorPage(QStringLiteral("tsProjOptions"));
    ASSERT_TRUE(form->EditorPages()->isTabVisible(form->EditorPages()->indexOf(options)));
    answer = QMessageBox::No;
    Run(*form, CommandId::miProjectClose);
    ASSERT_EQ(form->Projects().GetProject(), nullptr);
    EXPECT_FALSE(form->EditorPages()->isTabVisible(form->EditorPages()->indexOf(options)));
    EXPECT_NE(form->EditorPages()->currentWidget(), options);
}
