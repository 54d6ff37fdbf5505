// The shell's commands as a user drives them: on each navigator page, every command the page
// offers has its work there, and the document commands (Save, Save As, Delete, Close All,
// Refresh All) act on the area of the page shown, against the development server.
#include "mainform_fixture.h"

#include "connection/mcachedataset.h"
#include "connection/mobjectholder.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "shell/commandtable.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandregistry.h"
#include "support/recordingnotifier.h"
#include "support/routinesource.h"

#include <QAction>
#include <QInputDialog>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTest>
#include <QToolBar>
#include <QTreeWidget>

using namespace mainformtest;

namespace {


const struct
{
    const char *tab;
    TNavigatorPage page;
} kPages[] = {
    {"tsClasses", TNavigatorPage::Classes},
    {"tsRoutinesList", TNavigatorPage::Routines},
    {"tsCSPs", TNavigatorPage::CSP},
    {"tsGlobals", TNavigatorPage::Globals},
};

// Types text at the end of a code editor as a user does.
void TypeInto(TCodeEditor *editor, const QString &text)
{
    editor->setFocus();
    editor->SetCaret(editor->lines(), 1);
    QTest::keyClicks(editor, text);
}

QString ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()) : QString();
}

void WriteFile(const QString &path, const QByteArray &text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
}

// A CSP page "/csp/user/menu.csp" and a routine on the server.
class MainFormCommandsTest : public MainFormWithServer
{
protected:
    void PutPageAndRoutine(const QByteArray &routine)
    {
        pages = server.dataDir() + "/files/csp/user";
        WriteFile(pages + "/menu.csp", "<p>menu</p>\r\n");
        PutMacroRoutine(connection, routine, {routine + " ;", " q"});
    }
    // Two routines and two pages: menu.csp and other.csp.
    void PutTwoOfEach(const QByteArray &routine, const QByteArray &other)
    {
        PutPageAndRoutine(routine);
        PutMacroRoutine(connection, other, {other + " ;", " q"});
        WriteFile(pages + "/other.csp", "<p>other</p>\r\n");
    }
    // The server folder of the page.
    QString pages;
};

} // namespace

TEST_F(MainFormCommandsTest, EveryCommandOfferedOnAPageHasItsWorkThere)
{
    TMainForm form(connection, vr);
    form.show();
    TCommandRegistry &commands = form.Commands();
    for (const auto &p : kPages) {
        SCOPED_TRACE(p.tab);
        ShowPage(form, p.tab);
        const QHash<QString, bool> offered = TCommandTable::Evaluate(form.CommandContext());
        for (auto it = offered.constBegin(); it != offered.constEnd(); ++it) {
            if (!it.value())
                continue;
            EXPECT_TRUE(commands.HasHandler(it.key(), int(p.page))) << it.key().toStdString() << " has no work here";
        }
        // Whatever the menus and tool bars show enabled runs a handler of this page.
        QList<QAction *> shown = form.menuBar()->findChildren<QAction *>();
        for (QToolBar *bar : form.findChildren<QToolBar *>())
            shown += bar->actions();
        for (QAction *action : shown) {
            if (action->menu() || action->isSeparator() || !action->isEnabled() || !commands.Action(action->objectName()))
                continue;
            EXPECT_TRUE(commands.HasHandler(action->objectName(), int(p.page))) << action->objectName().toStdString();
        }
    }
}

TEST_F(MainFormCommandsTest, CtrlSSavesTheClassRoutineAndCSPPageShownAndCompileMakesTheQueryRun)
{
    PutPageAndRoutine("Saved");
    TMainForm form(connection, vr);
    form.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    const auto ctrlS = [&form] { QTest::keySequence(&form, QKeySequence::Save); };

    // A class: a page edit, Ctrl+S, then Build > Compile; its query runs.
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    ShowPage(form, "tsClasses");
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    ASSERT_NE(description, nullptr);
    description->setPlainText(QStringLiteral("saved by Ctrl+S"));
    form.UpdateCommands();
    EXPECT_TRUE(form.Command("miApplyChanges")->isEnabled());
    ctrlS();
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "saved by Ctrl+S");
    EXPECT_FALSE(form.Explorer().CurrentClassNode()->Data.Class->Modified);
    ASSERT_TRUE(form.Command("miCompile")->isEnabled());
    form.Command("miCompile")->trigger();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    TMListQuery rows;
    rows.setObjectName("CLQ");
    rows.SetCacheConnect(&second);
    TMObjectHolder holder;
    holder.SetCacheConnect(&second);
    holder.SetCacheListQuery(&rows);
    EXPECT_NO_THROW(holder.RunClassQuery("Demo.Person", "ByName", {QByteArray("")}));

    // A routine tab.
    form.Routines().Tabs().OpenRoutine("Saved.MAC", true);
    ShowPage(form, "tsRoutinesList");
    TCodeEditor *routine = form.Routines().Tabs().ActiveEditor();
    ASSERT_NE(routine, nullptr);
    TypeInto(routine, QStringLiteral(" ; typed"));
    ctrlS();
    EXPECT_FALSE(routine->isModified());
    EXPECT_TRUE(connection.GetValue("$g(^rMAC(\"Saved\",0,2))").contains("typed")
                || connection.GetValue("$g(^rMAC(\"Saved\",0,3))").contains("typed"));

    // A CSP page: saved, then loaded and compiled on the server.
    ShowPage(form, "tsCSPs");
    form.CSP().Tabs().OpenCSP("/csp/user/menu.csp");
    TCodeEditor *page = form.CSP().Tabs().ActiveEditor();
    ASSERT_NE(page, nullptr);
    TypeInto(page, QStringLiteral("<p>typed</p>"));
    ctrlS();
    EXPECT_FALSE(page->isModified());
    EXPECT_TRUE(ReadFile(pages + "/menu.csp").contains("<p>typed</p>"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MainFormCommandsTest, SaveAsAndDeleteActOnThePageShownAndDeleteAsksFirst)
{
    PutPageAndRoutine("Original");
    TMainForm form(connection, vr);
    form.show();
    QAction *saveAs = form.Command("miSaveAs");
    QAction *remove = form.Command("miDelete");

    // Routines: Save As copies the routine of the tab; Delete removes the one selected in the list.
    ShowPage(form, "tsRoutinesList");
    form.Routines().Tabs().OpenRoutine("Original.MAC", true);
    form.Routines().Tabs().ChooseSaveName = [](const QString &, const QString &, int, QByteArray &name) {
        name = "Copied.MAC";
        return true;
    };
    form.UpdateCommands();
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    EXPECT_EQ(connection.GetValue("$d(^rMAC(\"Copied\"))"), "10");
    form.Routines().LoadRoutinesList();
    QTreeWidget *routines = form.Routines().List();
    QTreeWidgetItem *copied = routines->findItems("Copied.MAC", Qt::MatchExactly).value(0);
    ASSERT_NE(copied, nullptr);
    routines->setCurrentItem(copied);
    ASSERT_TRUE(remove->isEnabled());
    answer = QMessageBox::No;
    messages.clear();
    remove->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_EQ(connection.GetValue("$d(^rMAC(\"Copied\"))"), "10");
    answer = QMessageBox::Yes;
    remove->trigger();
    EXPECT_EQ(connection.GetValue("$d(^rMAC(\"Copied\"))"), "0");

    // CSP: Save As copies the page and opens the copy; Delete removes the selected page.
    ShowPage(form, "tsCSPs");
    form.CSP().Tabs().OpenCSP("/csp/user/menu.csp");
    form.CSP().Tabs().ChooseSaveName = [](const QString &, const QString &, int, QByteArray &name) {
        name = "/csp/user/copy.csp";
        return true;
    };
    form.UpdateCommands();
    ASSERT_TRUE(saveAs->isEnabled());
    saveAs->trigger();
    EXPECT_EQ(ReadFile(pages + "/copy.csp"), "<p>menu</p>\r\n");
    ASSERT_NE(form.CSP().Tabs().ActiveTab(), nullptr);
    EXPECT_EQ(form.CSP().Tabs().ActiveTab()->Name(), QByteArray("/csp/user/copy.csp"));
    QTreeWidget *tree = form.CSP().Tree();
    QTreeWidgetItem *copy = tree->findItems("copy.csp", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(copy, nullptr);
    tree->setCurrentItem(copy);
    ASSERT_TRUE(remove->isEnabled());
    messages.clear();
    remove->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(QFile::exists(pages + "/copy.csp"));
    EXPECT_TRUE(QFile::exists(pages + "/menu.csp"));
    // File > Delete > "CSP файл..." proposes the selected page in the server's dialog and asks
    // before it deletes.
    WriteFile(pages + "/gone.csp", "<p>gone</p>\r\n");
    form.Command("miRefreshAll")->trigger();
    QTreeWidgetItem *gone = tree->findItems("gone.csp", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(gone, nullptr);
    tree->setCurrentItem(gone);
    QStringList asked;
    form.CSP().AskDelete = [&asked](const QString &question) {
        asked << question;
        return 0;
    };
    {
        // The dialog proposes the selected page: OK takes it.
        testsupport::TModalScript script({[](QWidget *modal) {
            if (auto *dialog = qobject_cast<TCacheDialogForm *>(modal); dialog && !dialog->OKClick())
                dialog->reject();
        }});
        form.Command("mmiDeleteCSPFiles")->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(asked, QStringList{"Are you sure you want to delete CSP \"/csp/user/gone.csp\"?"});
    EXPECT_FALSE(QFile::exists(pages + "/gone.csp"));
    EXPECT_TRUE(tree->findItems("gone.csp", Qt::MatchExactly | Qt::MatchRecursive).isEmpty());

    // Classes: Save As makes a copy of the class shown.
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");
    ASSERT_TRUE(saveAs->isEnabled());
    TModalScript script({[](QWidget *box) {
        auto *input = qobject_cast<QInputDialog *>(box);
        ASSERT_NE(input, nullptr);
        EXPECT_EQ(input->textValue(), "Demo.Person");
        input->setTextValue(QStringLiteral("Demo.Copy"));
        input->accept();
    }});
    saveAs->trigger();
    EXPECT_EQ(script.Seen(), 1);
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Copy\")"), "1");
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Person\")"), "1");
}

TEST_F(MainFormCommandsTest, CloseAllAsksAboutEachChangedTabAndRefreshAllOnGlobalsLeavesTheClassesAlone)
{
    PutMacroRoutine(connection, "One", {"One ;", " q"});
    PutMacroRoutine(connection, "Two", {"Two ;", " q"});
    TMainForm form(connection, vr);
    form.show();
    TRoutineTabs &tabs = form.Routines().Tabs();
    tabs.OpenRoutine("One.MAC", true);
    tabs.OpenRoutine("Two.MAC", true);
    TypeInto(tabs.ActiveEditor(), QStringLiteral(" ; changed"));
    ShowPage(form, "tsRoutinesList");
    QAction *closeAll = form.Command("mmiCloseAll");
    ASSERT_TRUE(closeAll->isEnabled());
    tabs.AskYesNoCancel = [&](const QString &question) {
        messages << question;
        return answer == QMessageBox::Cancel ? TServerDocumentTabs::TAnswer::Cancel : TServerDocumentTabs::TAnswer::No;
    };
    answer = QMessageBox::Cancel;
    closeAll->trigger();
    EXPECT_EQ(messages.size(), 1) << "the changed tab is asked about, the other is not";
    EXPECT_FALSE(tabs.AllTabs().isEmpty());
    // View > Refresh on the Routines page reads the active routine again: Cancel keeps the edit,
    // No drops it.
    QAction *refresh = form.Command("miRefreshClass");
    ASSERT_TRUE(refresh->isEnabled());
    refresh->trigger();
    EXPECT_TRUE(tabs.ActiveEditor()->text().contains("changed"));
    answer = QMessageBox::No;
    messages.clear();
    refresh->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_FALSE(tabs.ActiveEditor()->text().contains("changed"));
    EXPECT_FALSE(tabs.ActiveEditor()->isModified());
    TypeInto(tabs.ActiveEditor(), QStringLiteral(" ; changed"));
    messages.clear();
    closeAll->trigger();
    EXPECT_EQ(messages.size(), 1);
    EXPECT_TRUE(tabs.AllTabs().isEmpty());
    EXPECT_FALSE(closeAll->isEnabled());

    // Refresh All on the Globals page reads the globals again; the class list stays as it was.
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    ShowPage(form, "tsGlobals");
    connection.Execute("s ^MWnew=1");
    messages.clear();
    form.Command("miRefreshAll")->trigger();
    EXPECT_FALSE(form.Globals().List()->findItems("^MWnew", Qt::MatchExactly).isEmpty());
    EXPECT_EQ(form.Explorer().Tree().FindCaption("Demo.Person"), person);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Refresh there reads the viewer's global again.
    form.Globals().ReferenceBox()->setEditText("^MWnew");
    form.UpdateCommands();
    ASSERT_TRUE(refresh->isEnabled());
    refresh->trigger();
    ASSERT_EQ(form.Globals().Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(form.Globals().Tree()->topLevelItem(0)->text(0), "^MWnew=1");
    connection.Execute("s ^MWnew=2");
    refresh->trigger();
    ASSERT_EQ(form.Globals().Tree()->topLevelItemCount(), 1);
    EXPECT_EQ(form.Globals().Tree()->topLevelItem(0)->text(0), "^MWnew=2");
}

TEST_F(MainFormCommandsTest, EachNavigatorPageShowsItsOwnEditorAndThePagesFollowTheSelection)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");
    form.EditorPages()->setCurrentWidget(form.EditorPage("shStorage"));
    const struct
    {
        const char *navigator, *editor;
    } cases[] = {
        {"tsRoutinesList", "tsRoutinesView"},
        {"tsGlobals", "tsGlobalView"},
        {"tsCSPs", "tsCSPsView"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.navigator);
        ShowPage(form, c.navigator);
        EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), c.editor);
        // No class page stays where typing would reach the class.
        EXPECT_FALSE(form.VisibleEditorPages().contains("tsClass"));
        // Back on the classes, the page left last is in front again.
        ShowPage(form, "tsClasses");
        EXPECT_TRUE(form.VisibleEditorPages().contains("tsClass"));
        EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), "shStorage");
    }

    // A class selected without moving the current item (as assistive technology does) is the
    // class the pages show.
    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    QTreeWidgetItem *company = tree->findItems("Demo.Company", Qt::MatchExactly).value(0);
    ASSERT_NE(company, nullptr);
    tree->selectionModel()->select(tree->indexFromItem(company), QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Company"));
    auto *name = form.EditorPages()->findChild<QLineEdit *>(QStringLiteral("CNameEdit"));
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), "Demo.Company");
}

TEST_F(MainFormCommandsTest, RefreshAllReadsEveryOpenTabAgainAndKeepsAnEditWhoseQuestionIsCancelled)
{
    PutTwoOfEach("One", "Two");
    TMainForm form(connection, vr);
    form.show();
    QStringList questions;
    const auto answerWith = [&](TServerDocumentTabs &tabs, TServerDocumentTabs::TAnswer reply) {
        tabs.AskYesNoCancel = [&questions, reply](const QString &question) {
            questions << question;
            return reply;
        };
    };

    // Routines: the edited tab is asked about; the clean one shows the server's new text.
    ShowPage(form, "tsRoutinesList");
    TRoutineTabs &routines = form.Routines().Tabs();
    routines.OpenRoutine("One.MAC", true);
    TServerDocumentTab *one = routines.ActiveTab();
    TypeInto(one->Editor(), QStringLiteral(" ; mine"));
    routines.OpenRoutine("Two.MAC", true);
    TServerDocumentTab *two = routines.ActiveTab();
    routines.Tabs()->setCurrentWidget(one);
    PutMacroRoutine(connection, "One", {"One ; theirs", " q"});
    PutMacroRoutine(connection, "Two", {"Two ; theirs", " q"});
    answerWith(routines, TServerDocumentTabs::TAnswer::Cancel);
    QAction *refreshAll = form.Command("miRefreshAll");
    ASSERT_TRUE(refreshAll->isEnabled());
    refreshAll->trigger();
    EXPECT_EQ(questions.size(), 1) << questions.join('\n').toStdString();
    EXPECT_TRUE(one->Editor()->text().contains("mine")) << "Cancel keeps the edit";
    EXPECT_TRUE(one->Editor()->isModified());
    EXPECT_TRUE(two->Editor()->text().contains("theirs"));
    EXPECT_FALSE(two->Editor()->isModified());
    EXPECT_EQ(routines.ActiveTab(), one) << "the tab that was active stays active";
    answerWith(routines, TServerDocumentTabs::TAnswer::No);
    refreshAll->trigger();
    EXPECT_TRUE(one->Editor()->text().contains("theirs"));
    EXPECT_FALSE(one->Editor()->isModified());

    // CSP: an open page shows what the server holds now.
    ShowPage(form, "tsCSPs");
    TCSPTabs &csp = form.CSP().Tabs();
    csp.OpenCSP("/csp/user/menu.csp");
    TServerDocumentTab *menu = csp.ActiveTab();
    csp.OpenCSP("/csp/user/other.csp");
    WriteFile(pages + "/menu.csp", "<p>theirs</p>\r\n");
    answerWith(csp, TServerDocumentTabs::TAnswer::No);
    questions.clear();
    refreshAll->trigger();
    EXPECT_TRUE(questions.isEmpty()) << questions.join('\n').toStdString();
    EXPECT_TRUE(menu->Editor()->text().contains("theirs"));
    EXPECT_NE(csp.ActiveTab(), menu);
}

TEST_F(MainFormCommandsTest, ARoutineOrCSPPageChangedOnTheServerIsOfferedForReloadWhenItsTabIsEntered)
{
    PutTwoOfEach("Changed", "Other");
    TMainForm form(connection, vr);
    form.show();
    form.ReadServerMajorVersion();
    // A routine's time stamp is written with its save.
    connection.Execute("s ^ROUTINE(\"Changed\",0)=$h");
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    // The tab read the document long before the second connection changes it.
    const auto readLongAgo = [](TServerDocumentTab *tab) {
        ASSERT_FALSE(tab->TimeStamp.isEmpty());
        tab->TimeStamp = "2001" + tab->TimeStamp.mid(4);
    };

    // A routine: No keeps the edit, and its save asks before it replaces the server's text.
    ShowPage(form, "tsRoutinesList");
    TRoutineTabs &routines = form.Routines().Tabs();
    routines.OpenRoutine("Changed.MAC", true);
    TServerDocumentTab *changed = routines.ActiveTab();
    ASSERT_NE(changed, nullptr);
    TypeInto(changed->Editor(), QStringLiteral(" ; mine"));
    routines.OpenRoutine("Other.MAC", true);
    PutMacroRoutine(second, "Changed", {"Changed ; theirs", " q"});
    second.Execute("s ^ROUTINE(\"Changed\",0)=$h");
    readLongAgo(changed);
    answer = QMessageBox::No;
    messages.clear();
    routines.Tabs()->setCurrentWidget(changed);
    EXPECT_EQ(messages, QStringList{"Routine \"Changed.MAC\" has changed, would you like to reload it?"});
    EXPECT_TRUE(changed->Editor()->text().contains("mine"));
    messages.clear();
    form.Command("miSave")->trigger();
    ASSERT_EQ(messages.size(), 1) << "the save asks first";
    EXPECT_EQ(connection.GetValue("^rMAC(\"Changed\",0,1)"), "Changed ; theirs");
    answer = QMessageBox::Yes;
    form.Command("miSave")->trigger();
    EXPECT_TRUE(connection.GetValue("$g(^rMAC(\"Changed\",0,2))").contains("mine")
                || connection.GetValue("$g(^rMAC(\"Changed\",0,3))").contains("mine"));

    // A CSP page: Yes shows the server's text, unmodified.
    ShowPage(form, "tsCSPs");
    TCSPTabs &csp = form.CSP().Tabs();
    csp.OpenCSP("/csp/user/menu.csp");
    TServerDocumentTab *page = csp.ActiveTab();
    ASSERT_NE(page, nullptr);
    TypeInto(page->Editor(), QStringLiteral("<p>mine</p>"));
    csp.OpenCSP("/csp/user/other.csp");
    WriteFile(pages + "/menu.csp", "<p>theirs</p>\r\n");
    readLongAgo(page);
    answer = QMessageBox::Yes;
    messages.clear();
    csp.Tabs()->setCurrentWidget(page);
    EXPECT_EQ(messages, QStringList{"CSP File \"/csp/user/menu.csp\" has changed, would you like to reload it?"});
    EXPECT_TRUE(page->Editor()->text().contains("theirs"));
    EXPECT_FALSE(page->Editor()->text().contains("mine"));
    EXPECT_FALSE(page->Editor()->isModified());
}

TEST_F(MainFormCommandsTest, TheClassTreesPopupHoldsTheClassCommandsBesideTheMemberOnes)
{
    TMainForm form(connection, vr);
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    QMenu *popup = form.findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    ASSERT_NE(popup, nullptr);
    QStringList names;
    for (QAction *action : popup->actions())
        names << action->objectName();
    for (const char *name : {"actNewClass", "actCopyClass", "actRenameClass", "N17", "actRefreshClass",
                             "actRefreshAll", "actDelete"})
        EXPECT_TRUE(names.contains(QString::fromLatin1(name))) << name;
    QMenu *tools = popup->findChild<QMenu *>(QStringLiteral("ClassTreeTools"));
    ASSERT_NE(tools, nullptr);
    QStringList toolNames;
    for (QAction *action : tools->actions())
        toolNames << action->objectName();
    EXPECT_EQ(toolNames, (QStringList{"GetPath1", "actAddClassToTemplate", "ExportJavaPacket1"}));
    // The path of the selected member goes to the clipboard.
    TClassNode *group = form.Explorer().Tree().FindGroup(person, ckPropertiesGroup);
    ASSERT_NE(group, nullptr);
    TClassNode *property = nullptr;
    for (int i = 0; i < group->ChildCount(); ++i)
        if (group->Child(i)->Text == "Name")
            property = group->Child(i);
    ASSERT_NE(property, nullptr);
    ASSERT_TRUE(form.Explorer().Select(property));
    QApplication::clipboard()->clear();
    tools->actions().first()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "Demo.Person:Name");
}

TEST_F(MainFormCommandsTest, AClassWhoseLoadFailsSaysWhyAndShowsNoPages)
{
    TMainForm form(connection, vr);
    form.show();
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    ShowPage(form, "tsClasses");
    TClassNode *person = form.Explorer().Tree().FindCaption("Demo.Person");
    TClassNode *company = form.Explorer().Tree().FindCaption("Demo.Company");
    ASSERT_TRUE(person && company);
    ASSERT_TRUE(form.Explorer().Select(company));
    ASSERT_FALSE(form.VisibleEditorPages().isEmpty());
    // Listed, then gone from the server before it is read.
    connection.Execute("k ^oddDEF(\"Demo.Person\")");
    RecordingNotifier notes{connection};
    ASSERT_TRUE(form.Explorer().Select(person));
    EXPECT_EQ(notes.messages, QStringList{"Class 'Demo.Person' does not exist on the server."})
        << "the user learns why";
    EXPECT_TRUE(form.VisibleEditorPages().isEmpty()) << form.VisibleEditorPages().join(',').toStdString();
    EXPECT_FALSE(form.Command("miSave")->isEnabled());
    EXPECT_TRUE(form.Command("tbDelete")->isEnabled());
    // The next class that loads brings its pages and commands back.
    ASSERT_TRUE(form.Explorer().Select(company));
    EXPECT_FALSE(form.VisibleEditorPages().isEmpty());
    EXPECT_TRUE(form.Command("miSave")->isEnabled());
}

TEST_F(MainFormCommandsTest, AClassThatFailedToLoadLeavesTheClassCommandsOffButDelete)
{
    TMainForm form(connection, vr);
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");
    const QStringList group = {"miSave", "tbCompile", "miNewProperty", "tbShowDocumentation"};
    EXPECT_TRUE(form.Command("miSave")->isEnabled());
    // What the explorer reports when the selected class's load fails on the server.
    form.Explorer().OnClassCommandsEnabled(false);
    for (const QString &name : group)
        EXPECT_FALSE(form.Command(name)->isEnabled()) << name.toStdString();
    EXPECT_TRUE(form.Command("tbDelete")->isEnabled()) << "the broken class can still be removed";
    form.Explorer().OnClassCommandsEnabled(true);
    EXPECT_TRUE(form.Command("miSave")->isEnabled());
    EXPECT_TRUE(form.Command("tbShowDocumentation")->isEnabled());
}
