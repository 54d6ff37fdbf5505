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
#include "formdesign/formdesigner.h"
#include "formdesign/view/designarea.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/playerlaunch.h"
#include "projects/view/overwriteform.h"
#include "projects/view/projectarea.h"
#include "shell/commandtable.h"
#include "support/accessiblenames.h"
#include "support/recordingnotifier.h"
#include "support/routinesource.h"
#include "support/scopedenvdir.h"
#include "workspace/classdocument.h"

#include <Qsci/qsciscintilla.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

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

namespace {

// What a user can see a command change: the pages in front and the tabs shown, the nodes of the
// trees and lists and which is current, the text of the editors and boxes, the check marks, the
// windows shown besides the main one, the clipboard and the addresses handed to the desktop.
QString ViewState(const UrlRecordingForm &form)
{
    QStringList state;
    QList<QWidget *> widgets = form.findChildren<QWidget *>();
    for (QWidget *top : QApplication::topLevelWidgets())
        if (top != &form && top->isVisible()) {
            state << QStringLiteral("window %1 %2")
                         .arg(QString::fromLatin1(top->metaObject()->className()), top->windowTitle());
            widgets += top->findChildren<QWidget *>();
        }
    for (QWidget *w : std::as_const(widgets)) {
        if (!w->isVisible())
            continue;
        QString line = w->objectName() + ' ' + QString::fromLatin1(w->metaObject()->className()) + ':';
        if (auto *tabs = qobject_cast<QTabWidget *>(w)) {
            line += QString::number(tabs->currentIndex());
            for (int i = 0; i < tabs->count(); ++i)
                line += tabs->isTabVisible(i) ? '+' : '-';
        } else if (auto *tree = qobject_cast<QTreeWidget *>(w)) {
            for (QTreeWidgetItemIterator it(tree); *it; ++it)
                line += (*it)->text(0) + ((*it)->isSelected() ? "*" : "") + ((*it)->isExpanded() ? "+" : "") + '|';
            line += tree->currentItem() ? tree->currentItem()->text(0) : QString();
        } else if (auto *list = qobject_cast<QListWidget *>(w)) {
            line += QString::number(list->count()) + '/' + QString::number(list->currentRow());
        } else if (auto *code = qobject_cast<QsciScintilla *>(w)) {
            int line0 = 0, index = 0;
            code->getCursorPosition(&line0, &index);
            line += QString::number(qHash(code->text())) + '@' + QString::number(line0) + ',' + QString::number(index)
                + (code->isModified() ? "*" : "");
        } else if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            line += edit->text();
        } else if (auto *plain = qobject_cast<QPlainTextEdit *>(w)) {
            line += QString::number(qHash(plain->toPlainText()));
        } else if (auto *label = qobject_cast<QLabel *>(w)) {
            line += label->text();
        } else if (auto *box = qobject_cast<QComboBox *>(w)) {
            line += box->currentText() + '/' + QString::number(box->count());
        }
        state << line;
    }
    for (QAction *action : form.findChildren<QAction *>())
        if (action->isCheckable())
            state << action->objectName() + (action->isChecked() ? "=1" : "=0");
    state << QApplication::clipboard()->text() << form.Opened.join(' ');
    return state.join('\n');
}

// The items of a menu as the user meets them: the menu told it is about to show, its visible
// items, those of its sub-menus too.
void AddMenuItems(QMenu *menu, QList<QAction *> &items)
{
    emit menu->aboutToShow();
    for (QAction *action : menu->actions()) {
        if (!action->isVisible() || action->isSeparator())
            continue;
        if (action->menu())
            AddMenuItems(action->menu(), items);
        else
            items << action;
    }
}

// The commands a user reaches on the page shown: the items of the menu bar's visible menus, the
// buttons of the visible tool bars, and the pop-up items of the visible controls (a control's
// own pop-up is opened as a right click opens it, read and closed again).
QList<QAction *> ReachableCommands(TMainForm &form)
{
    form.UpdateCommands();
    QList<QAction *> all;
    for (QAction *menu : form.menuBar()->actions())
        if (menu->isVisible() && menu->menu())
            AddMenuItems(menu->menu(), all);
    for (QToolBar *bar : form.findChildren<QToolBar *>())
        if (bar->isVisible())
            all += bar->actions();
    for (QWidget *w : form.findChildren<QWidget *>()) {
        if (!w->isVisible())
            continue;
        if (w->contextMenuPolicy() == Qt::ActionsContextMenu) {
            all += w->actions();
        } else if (w->contextMenuPolicy() == Qt::CustomContextMenu) {
            emit w->customContextMenuRequested(w->rect().center());
            if (auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                AddMenuItems(popup, all);
                popup->close();
            }
        }
    }
    QList<QAction *> commands;
    for (QAction *action : std::as_const(all))
        if (!action->menu() && !action->isSeparator() && !action->objectName().isEmpty() && action->isVisible()
            && !commands.contains(action))
            commands << action;
    return commands;
}

// The sweep: the window in each state of each page, every command it shows enabled triggered
// from that state, and the work it did looked for.
class MainFormCommandSweep : public MainFormCommandsTest
{
protected:
    struct TState
    {
        const char *name;
        std::function<void(UrlRecordingForm &)> enter;
    };

    // What has happened so far that a command may add to.
    struct TWork
    {
        int requests, modals, messages, connectionDialogs;
        QString view;
        bool operator==(const TWork &) const = default;
    };
    TWork Work(const UrlRecordingForm &form) const
    {
        return {requests, modals, int(messages.size()), connectionDialogs, ViewState(form)};
    }

    int requests = 0;
    int modals = 0;
    int connectionDialogs = 0;
};

// Selects the item of a tree with that caption (at any depth) and makes it current; clears the
// selection for an empty caption.
void Choose(QTreeWidget *tree, const QString &caption)
{
    tree->clearSelection();
    tree->setCurrentItem(nullptr);
    if (caption.isEmpty())
        return;
    QTreeWidgetItem *item = tree->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(item, nullptr) << caption.toStdString();
    tree->setCurrentItem(item);
    item->setSelected(true);
}

} // namespace

TEST_F(MainFormCommandSweep, EveryEnabledCommandOnEveryPageDoesItsWork)
{
    PutPageAndRoutine("Swept");
    connection.ExecuteRaw("s ^Swept(1)=\"one\"");
    // Run finds no player: it says so.
    QTemporaryDir noPlayer;
    testsupport::ScopedEnv playerFolder(PlayerFolderVariable, noPlayer.path().toLocal8Bit());
    UrlRecordingForm form(connection, vr);
    form.ShowConnectionDialog = [this] {
        ++connectionDialogs;
        return false;
    };
    form.Reconnect = [] { return false; };
    connection.OnRequestStarted = [this] { ++requests; };
    TClassNode *person = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    // Every question is cancelled, every dialog and menu a command opens is closed as Esc closes
    // it (a dialog that asks before it lets go is closed all the same): what a command changes
    // stays small. Each control a user works with in a dialog or window a command opens must have
    // a name for screen readers; those without one are gathered, named by their window.
    answer = QMessageBox::Cancel;
    QStringList unnamed;
    const auto gatherUnnamed = [&unnamed](const QWidget *window) {
        for (const QString &control : testsupport::UnnamedControls(window)) {
            const QString where = QStringLiteral("%1 %2 \"%3\": %4")
                                      .arg(QString::fromLatin1(window->metaObject()->className()), window->objectName(),
                                           window->windowTitle(), control);
            if (!unnamed.contains(where))
                unnamed << where;
        }
    };
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [this, &gatherUnnamed] {
        QWidget *modal = QApplication::activePopupWidget();
        if (!modal)
            modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        ++modals;
        gatherUnnamed(modal);
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(QDialog::Rejected);
        else
            modal->close();
    });
    closer.start(5);

    const auto classes = [](const QByteArray &node) {
        return [node](UrlRecordingForm &f) {
            ShowPage(f, "tsClasses");
            if (node.isEmpty()) {
                Choose(f.findChild<TClassTreeView *>(), QString());
                return;
            }
            TClassNode *n = f.Explorer().Tree().FindCaption("Demo.Person");
            ASSERT_NE(n, nullptr);
            if (node != "Demo.Person") {
                // The class shows its members once chosen.
                if (f.Explorer().CurrentClassNode() != n) {
                    ASSERT_TRUE(f.Explorer().Select(n));
                }
                n = MemberNode(n, ckMethod, node);
            }
            ASSERT_NE(n, nullptr);
            if (f.Explorer().Selected() != n) {
                ASSERT_TRUE(f.Explorer().Select(n));
            }
        };
    };
    // A page of server documents: its list read, then one item chosen with its tab open, or
    // nothing chosen and no tab.
    using TForm = UrlRecordingForm;
    const auto documents = [](const char *tab, const QString &item, auto list, auto load, auto tabs, auto open) {
        return [=](bool chosen) {
            return [=](TForm &f) {
                ShowPage(f, tab);
                if (list(f)->topLevelItemCount() == 0)
                    load(f);
                Choose(list(f), chosen ? item : QString());
                TServerDocumentTabs &opened = tabs(f);
                if (chosen && !opened.ActiveTab())
                    open(f);
                if (!chosen)
                    opened.CloseAll();
            };
        };
    };
    const auto routines = documents(
        "tsRoutinesList", QStringLiteral("Swept.MAC"), [](TForm &f) { return f.Routines().List(); },
        [](TForm &f) { f.Routines().LoadRoutinesList(); },
        [](TForm &f) -> TServerDocumentTabs & { return f.Routines().Tabs(); },
        [](TForm &f) { f.Routines().Tabs().OpenRoutine("Swept.MAC", true); });
    const auto csp = documents(
        "tsCSPs", QStringLiteral("menu.csp"), [](TForm &f) { return f.CSP().Tree(); },
        [](TForm &f) { f.CSP().LoadCSPTree(); }, [](TForm &f) -> TServerDocumentTabs & { return f.CSP().Tabs(); },
        [](TForm &f) { f.CSP().Tabs().OpenCSP("/csp/user/menu.csp"); });
    const auto globals = [](bool shown) {
        return [shown](UrlRecordingForm &f) {
            ShowPage(f, "tsGlobals");
            if (f.Globals().List()->topLevelItemCount() == 0)
                f.Globals().LoadGlobalList();
            Choose(f.Globals().List(), shown ? QStringLiteral("^Swept") : QString());
            if (shown && f.Globals().Tree()->topLevelItemCount() == 0)
                f.Globals().ShowGlobal("^Swept");
            if (!shown)
                f.Globals().Tree()->clear();
        };
    };
    const auto project = [](const QString &node) {
        return [node](UrlRecordingForm &f) {
            if (!f.Projects().GetProject()) {
                f.UpdateCommands();
                f.Command(CommandId::miProjectNew)->trigger();
            }
            ShowPage(f, "tsProject");
            Choose(f.findChild<QTreeWidget *>(QStringLiteral("treeProject")), node);
        };
    };
    const auto design = [](bool component) {
        return [component](UrlRecordingForm &f) {
            ShowPage(f, "tsClasses");
            TClassNode *n = f.Explorer().Tree().FindCaption("Demo.PersonForm");
            ASSERT_NE(n, nullptr);
            if (f.Explorer().Selected() != n) {
                ASSERT_TRUE(f.Explorer().Select(n));
            }
            f.EditorPages()->setCurrentWidget(f.EditorPage(QStringLiteral("tsDesign")));
            TFormDesigner &designer = *f.Design().FormDesigner();
            ASSERT_FALSE(designer.Form().Children.isEmpty());
            designer.Select(component ? QByteArrayList{designer.Form().Children.first().Name} : QByteArrayList{});
        };
    };
    const TState states[] = {
        {"Classes, nothing selected", classes({})},
        {"Classes, a class", classes("Demo.Person")},
        {"Classes, a method", classes("Greet")},
        {"Routines, nothing selected", routines(false)},
        {"Routines, a routine open", routines(true)},
        {"CSP, nothing selected", csp(false)},
        {"CSP, a page open", csp(true)},
        {"Globals, nothing shown", globals(false)},
        {"Globals, a global shown", globals(true)},
        {"Design, the form", design(false)},
        {"Design, a component", design(true)},
        {"Project, nothing selected", project({})},
        {"Project, the Classes group", project(QStringLiteral("Classes"))},
    };
    // Exit ends the sitting: the window's close is tested on its own.
    const QList<TCommandId> leaveOut = {CommandId::miExit};
    for (const TState &state : states) {
        SCOPED_TRACE(state.name);
        state.enter(form);
        ASSERT_FALSE(HasFatalFailure());
        QStringList enabled;
        for (QAction *action : ReachableCommands(form))
            if (action->isEnabled() && !leaveOut.contains(action->objectName()))
                enabled << action->objectName();
        // Every state offers work (New, Find, the refresh commands...): none reads as empty.
        EXPECT_FALSE(enabled.isEmpty());
        for (const QString &name : std::as_const(enabled)) {
            state.enter(form);
            QAction *action = nullptr;
            for (QAction *reached : ReachableCommands(form))
                if (reached->objectName() == name)
                    action = reached;
            // A command an earlier one switched off for good (Close Project closed it) is not run.
            if (!action || !action->isEnabled())
                continue;
            // Each command starts from an empty status line: what it says there shows.
            form.SetStatusText(QString());
            const TWork before = Work(form);
            action->trigger();
            QApplication::processEvents();
            const TWork after = Work(form);
            EXPECT_FALSE(after == before)
                << name.toStdString() << " is enabled on \"" << state.name << "\" and did nothing";
            // Windows a command opened beside the main one are closed again.
            for (QWidget *top : QApplication::topLevelWidgets())
                if (top != &form && top->isVisible() && top->isWindow() && !qobject_cast<QMenu *>(top)) {
                    gatherUnnamed(top);
                    top->close();
                }
        }
    }
    EXPECT_GT(modals, 10);
    EXPECT_TRUE(unnamed.isEmpty()) << unnamed.join('\n').toStdString();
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
    EXPECT_TRUE(form.Command(CommandId::miApplyChanges)->isEnabled());
    ctrlS();
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "saved by Ctrl+S");
    EXPECT_FALSE(ClassModified(*form.Explorer().CurrentClassNode()->Data.Class));
    ASSERT_TRUE(form.Command(CommandId::miCompile)->isEnabled());
    form.Command(CommandId::miCompile)->trigger();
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
    QAction *saveAs = form.Command(CommandId::miSaveAs);
    QAction *remove = form.Command(CommandId::miDelete);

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
    form.Command(CommandId::miRefreshAll)->trigger();
    QTreeWidgetItem *gone = tree->findItems("gone.csp", Qt::MatchExactly | Qt::MatchRecursive).value(0);
    ASSERT_NE(gone, nullptr);
    tree->setCurrentItem(gone);
    QStringList asked;
    {
        // The dialog proposes the selected page: OK takes it; the window's question about each
        // page is answered Yes.
        testsupport::TModalScript script({[](QWidget *modal) {
                                              if (auto *dialog = qobject_cast<TCacheDialogForm *>(modal);
                                                  dialog && !dialog->OKClick())
                                                  dialog->reject();
                                          },
                                          [&asked](QWidget *modal) {
                                              auto *question = qobject_cast<TOverwriteForm *>(modal);
                                              ASSERT_NE(question, nullptr);
                                              asked << question->MessageLabel()->text();
                                              question->findChild<QPushButton *>(QStringLiteral("btnYes"))->click();
                                          }});
        form.Command(CommandId::mmiDeleteCSPFiles)->trigger();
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
        EXPECT_EQ(input->labelText(), QStringLiteral("New class name:"));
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
    QAction *closeAll = form.Command(CommandId::mmiCloseAll);
    ASSERT_TRUE(closeAll->isEnabled());
    // The save question is the connection's notifier's box, recorded and answered by the fixture.
    answer = QMessageBox::Cancel;
    closeAll->trigger();
    EXPECT_EQ(messages.size(), 1) << "the changed tab is asked about, the other is not";
    EXPECT_FALSE(tabs.AllTabs().isEmpty());
    // View > Refresh on the Routines page reads the active routine again: Cancel keeps the edit,
    // No drops it.
    QAction *refresh = form.Command(CommandId::miRefreshClass);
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
    form.Command(CommandId::miRefreshAll)->trigger();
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
    // The areas ask through the connection's notifier as they are built: a recorder here.
    RecordingNotifier notes{connection};
    TMainForm form(connection, vr);
    form.show();
    QStringList &questions = notes.questions;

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
    notes.choice = TServerDocumentTabs::TAnswer::Cancel;
    QAction *refreshAll = form.Command(CommandId::miRefreshAll);
    ASSERT_TRUE(refreshAll->isEnabled());
    refreshAll->trigger();
    EXPECT_EQ(questions.size(), 1) << questions.join('\n').toStdString();
    EXPECT_TRUE(one->Editor()->text().contains("mine")) << "Cancel keeps the edit";
    EXPECT_TRUE(one->Editor()->isModified());
    EXPECT_TRUE(two->Editor()->text().contains("theirs"));
    EXPECT_FALSE(two->Editor()->isModified());
    EXPECT_EQ(routines.ActiveTab(), one) << "the tab that was active stays active";
    notes.choice = TServerDocumentTabs::TAnswer::No;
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
    notes.choice = TServerDocumentTabs::TAnswer::No;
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
    connection.Execute("s ^rMAC(\"Changed\",0)=$h");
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
    second.Execute("s ^rMAC(\"Changed\",0)=$h");
    readLongAgo(changed);
    answer = QMessageBox::No;
    messages.clear();
    routines.Tabs()->setCurrentWidget(changed);
    EXPECT_EQ(messages, QStringList{"Routine \"Changed.MAC\" has changed, would you like to reload it?"});
    EXPECT_TRUE(changed->Editor()->text().contains("mine"));
    messages.clear();
    form.Command(CommandId::miSave)->trigger();
    ASSERT_EQ(messages.size(), 1) << "the save asks first";
    EXPECT_EQ(connection.GetValue("^rMAC(\"Changed\",0,1)"), "Changed ; theirs");
    answer = QMessageBox::Yes;
    form.Command(CommandId::miSave)->trigger();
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
    for (const char *name :
         {"actNewClass", "actCopyClass", "actRenameClass", "N17", "actRefreshClass", "actRefreshAll", "actDelete"})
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
    EXPECT_FALSE(form.Command(CommandId::miSave)->isEnabled());
    EXPECT_TRUE(form.Command(CommandId::tbDelete)->isEnabled());
    // The next class that loads brings its pages and commands back.
    ASSERT_TRUE(form.Explorer().Select(company));
    EXPECT_FALSE(form.VisibleEditorPages().isEmpty());
    EXPECT_TRUE(form.Command(CommandId::miSave)->isEnabled());
}

TEST_F(MainFormCommandsTest, AClassThatFailedToLoadLeavesTheClassCommandsOffButDelete)
{
    TMainForm form(connection, vr);
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    ShowPage(form, "tsClasses");
    const QList<TCommandId> group = {CommandId::miSave, CommandId::tbCompile, CommandId::miNewProperty,
                                     CommandId::tbShowDocumentation};
    EXPECT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    // What the explorer reports when the selected class's load fails on the server.
    form.Explorer().OnClassCommandsEnabled(false);
    for (const TCommandId name : group)
        EXPECT_FALSE(form.Command(name)->isEnabled()) << name;
    EXPECT_TRUE(form.Command(CommandId::tbDelete)->isEnabled()) << "the broken class can still be removed";
    form.Explorer().OnClassCommandsEnabled(true);
    EXPECT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    EXPECT_TRUE(form.Command(CommandId::tbShowDocumentation)->isEnabled());
}

TEST_F(MainFormCommandsTest, NewItemOnTheRoutinesPageOpensAnUntitledRoutine)
{
    TMainForm form(connection, vr);
    form.show();
    ShowPage(form, "tsRoutinesList");
    QAction *newItem = form.Command(CommandId::tbNew);
    ASSERT_TRUE(newItem->isEnabled());
    // The tool bar's button, as a user clicks it.
    QWidget *button = MainToolbar(form)->widgetForAction(newItem);
    ASSERT_NE(button, nullptr);
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_NE(form.Routines().Tabs().ActiveTab(), nullptr);
    EXPECT_TRUE(TServerDocumentTabs::IsUntitled(form.Routines().Tabs().ActiveTab()->Name()));
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsRoutinesView"));
}

TEST_F(MainFormCommandsTest, CommandsWithNothingToActOnAreOffAndComeOnWithTheirObject)
{
    PutPageAndRoutine("Idle");
    TMainForm form(connection, vr);
    TClassNode *person = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    const auto enabled = [&form](TCommandId name) {
        form.UpdateCommands();
        QAction *action = form.Command(name);
        return action && action->isEnabled();
    };
    const QList<TCommandId> routineItems = {CommandId::miOpenRoutine, CommandId::miSaveRoutine,
                                            CommandId::miSaveRoutineAs, CommandId::miRoutineRename,
                                            CommandId::miRoutineDelete};
    const QList<TCommandId> cspItems = {CommandId::miSaveCSP, CommandId::miCloseCSP, CommandId::CompileCSPFile};

    // Nothing chosen and no tab open: the Routines and CSP menus have nothing to act on.
    ShowPage(form, "tsRoutinesList");
    for (const TCommandId name : routineItems)
        EXPECT_FALSE(enabled(name)) << name;
    ShowPage(form, "tsCSPs");
    for (const TCommandId name : cspItems)
        EXPECT_FALSE(enabled(name)) << name;
    // The global viewer shows nothing and no editor is in front: nothing to find, no brace.
    ShowPage(form, "tsGlobals");
    EXPECT_FALSE(enabled(CommandId::miFind));
    EXPECT_FALSE(enabled(CommandId::btJumpNextBrance));

    // A routine chosen and opened, a CSP page opened: the menus come on, on their own page only.
    ShowPage(form, "tsRoutinesList");
    form.Routines().LoadRoutinesList();
    form.Routines().List()->setCurrentItem(form.Routines().List()->findItems("Idle.MAC", Qt::MatchExactly).value(0));
    form.Routines().Tabs().OpenRoutine("Idle.MAC", true);
    for (const TCommandId name : routineItems)
        EXPECT_TRUE(enabled(name)) << name;
    form.CSP().Tabs().OpenCSP("/csp/user/menu.csp");
    ShowPage(form, "tsCSPs");
    for (const TCommandId name : cspItems)
        EXPECT_TRUE(enabled(name)) << name;
    ShowPage(form, "tsGlobals");
    for (const TCommandId name : cspItems + routineItems)
        EXPECT_FALSE(enabled(name)) << name << " on the Globals page";
    // Nor does the routine tabs' own Ctrl+F4 reach the hidden tab.
    QTest::keyClick(&form, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_NE(form.Routines().Tabs().ActiveTab(), nullptr);

    // Routines > Save routine saves the tab shown, through the menu.
    ShowPage(form, "tsRoutinesList");
    TypeInto(form.Routines().Tabs().ActiveEditor(), QStringLiteral(" ; saved from the menu"));
    auto *menu = form.findChild<QMenu *>(QStringLiteral("mnRoutines"));
    ASSERT_NE(menu, nullptr);
    QAction *save = form.Command(CommandId::miSaveRoutine);
    ASSERT_TRUE(menu->actions().contains(save));
    ASSERT_TRUE(enabled(CommandId::miSaveRoutine));
    save->trigger();
    EXPECT_FALSE(form.Routines().Tabs().ActiveEditor()->isModified());
    EXPECT_TRUE(connection.GetValue("$g(^rMAC(\"Idle\",0,2))").contains("saved from the menu")
                || connection.GetValue("$g(^rMAC(\"Idle\",0,3))").contains("saved from the menu"));

    // "Jump to matching brace" says so when the caret stands at no brace.
    TCodeEditor *editor = form.Routines().Tabs().ActiveEditor();
    editor->setFocus();
    editor->SetCaret(1, 1);
    ASSERT_TRUE(enabled(CommandId::btJumpNextBrance));
    form.Command(CommandId::btJumpNextBrance)->trigger();
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("No matching brace at the caret"));

    // In the class tree Copy and Cut act on members: off on the class, on for a method.
    ShowPage(form, "tsClasses");
    auto *tree = form.findChild<TClassTreeView *>();
    ASSERT_NE(tree, nullptr);
    tree->setFocus();
    ASSERT_TRUE(form.Explorer().Select(person));
    EXPECT_FALSE(enabled(CommandId::miCopy));
    EXPECT_FALSE(enabled(CommandId::miCut));
    TClassNode *greet = MemberNode(person, ckMethod, "Greet");
    ASSERT_NE(greet, nullptr);
    ASSERT_TRUE(form.Explorer().Select(greet));
    tree->setFocus();
    ASSERT_TRUE(enabled(CommandId::miCopy));
    QApplication::clipboard()->clear();
    form.Command(CommandId::miCopy)->trigger();
    EXPECT_TRUE(enabled(CommandId::miPaste));
}

TEST_F(MainFormCommandsTest, TheFirstClassShownAfterLogonTakesTheClassCommandsAtOnce)
{
    TMainForm form(connection, vr);
    form.show();
    form.ReadServerMajorVersion();
    // The first-run timer lists the classes and shows the first one selected, without a click.
    form.TimerFirstRunTimer();
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    for (const TCommandId name :
         {CommandId::miSave, CommandId::tbSave, CommandId::miCompile, CommandId::tbCompile, CommandId::miSaveAs,
          CommandId::miNewMethod, CommandId::miNewProperty, CommandId::miNewParameter, CommandId::miNewQuery})
        EXPECT_TRUE(form.Command(name)->isEnabled()) << name;
    // New Method through the Class menu adds a method to the class shown.
    TClassNode *shown = form.Explorer().Selected();
    form.Command(CommandId::miNewMethod)->trigger();
    TClassNode *added = form.Explorer().Selected();
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->Data.Kind, ckMethod);
    EXPECT_EQ(added->Data.Class, shown->Data.Class);
    EXPECT_TRUE(ClassModified(*shown->Data.Class));
}
