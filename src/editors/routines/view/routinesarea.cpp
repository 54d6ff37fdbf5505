/*
 * Connects the routine list, the routine editor tabs and the server dialogs to the shell's
 * commands. The constructor finds the window's widgets, builds the tabs on the store, makes the
 * actions and only then hands them to the shell. Commands take a routine name from the list, a
 * dialog or the active tab and pass it to the store or the compiler; after a rename or delete,
 * list and tabs are brought into line once the store has succeeded. Code that opens a routine
 * shows the Routines page first. The service methods at the end give the rest of the program the
 * same operations.
 */
#include "editors/routines/view/routinesarea.h"

#include "editors/lexers/basiclexer.h"
#include "editors/routines/compileroutput.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/gui/commandregistry.h"
#include "shell/commandtable.h"
#include "shell/studioshell.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "connection/cacheroutine.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/historycombo.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QStyle>
#include <QTabWidget>
#include <QTreeWidget>

#include <algorithm>

namespace {

// Label and mask pairs separated by bars. CompileRoutines and DeleteRoutines pass filter index 4
// with this text, which, counted from one, is the fourth and last pair, "All routines"; a pair
// added or moved here means changing that index too.
const char *const CompileFilter = "Macro routines (*.MAC)|*.MAC|Intermediate routines (*.INT)|*.INT|Basic routines "
                                  "(*.BAS)|*.BAS|All routines (*.INT, *.MAC,  *.BAS)|*.INT, *.MAC, *.BAS";
// RenameSelected compares these with endsWith, which is case-sensitive: "A.MAC" passes and "A.mac"
// does not.
const char *const RoutineExtensions[] = {".INC", ".INT", ".MAC", ".BAS"};

} // namespace

// The list, the filter panel and the tab widget are looked up by object name, so these strings
// must match the names given where the window is built. The store is created in the initializer
// list because the tabs take a reference to it in the body.
TRoutinesArea::TRoutinesArea(TStudioShell &shell)
    : QObject(shell.Window()), FShell(shell), FConnection(shell.Connection()), FNotifier(shell.Connection().Notify()),
      FLocks(shell.Locks()), FStore(std::make_unique<TRoutineStore>(shell.Connection(), shell.Locks())),
      FList(shell.NavigatorTab(TNavigatorPage::Routines)->findChild<QTreeWidget *>(QStringLiteral("RoutinesListView"))),
      FWindow(shell.Window())
{
    QWidget *filterPanel =
        shell.NavigatorTab(TNavigatorPage::Routines)->findChild<QWidget *>(QStringLiteral("pnlRoutinesFilter"));
    FTabs = new TRoutineTabs(shell.EditorPages()->findChild<QTabWidget *>(QStringLiteral("RoutinesControl")), *FStore,
                             FLocks, FNotifier, this);
    // The dialog works on a list of names, so the single name is wrapped in one and the first
    // choice is taken back out. When the user cancels, name stays as it was.
    FTabs->ChooseSaveName = [this](const QString &caption, const QString &filter, int filterIndex, QByteArray &name) {
        QList<QByteArray> names{name};
        if (!ChooseNames(true, caption, QStringLiteral("&Save"), filter, filterIndex, names))
            return false;
        name = names.value(0);
        return true;
    };
    FTabs->RoutineListChanged = [this] { LoadRoutinesList(); };

    // The text goes in as the proposed answer and comes back as the typed one. On cancel getText
    // returns a null string, so text may be used only when the result is true.
    InputQuery = [this](const QString &caption, const QString &prompt, QString &text) {
        bool ok = false;
        text = QInputDialog::getText(FWindow, caption, prompt, QLineEdit::Normal, text, &ok);
        return ok;
    };

    FFilter = new QComboBox(filterPanel);
    FFilter->setObjectName(QStringLiteral("EditFiltrRoutines"));
    FFilter->setAccessibleName(QStringLiteral("Routine filter"));
    FFilter->setEditable(true);
    // Enter is handled below, where the text goes into the history; without NoInsert the combo box
    // would also add an entry of its own.
    FFilter->setInsertPolicy(QComboBox::NoInsert);
    auto *layout = new QHBoxLayout(filterPanel);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FFilter);
    connect(FFilter->lineEdit(), &QLineEdit::returnPressed, this, [this] {
        PutFirstInHistory(FFilter, FFilter->currentText());
        LoadRoutinesList();
    });

    FList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // With this policy the context menu is made of the actions added to the list widget itself, so
    // FList->addAction is what puts a command there.
    FList->setContextMenuPolicy(Qt::ActionsContextMenu);
    connect(FList, &QTreeWidget::itemDoubleClicked, this, [this] { OpenSelected(); });
    FList->installEventFilter(this);

    AddAction(CommandId::miNewRoutine, QStringLiteral("*.MAC программа"), &TRoutinesArea::NewRoutine);
    FList->addAction(AddAction(CommandId::miOpenRoutine, QStringLiteral("&Open"), &TRoutinesArea::OpenSelected));
    // Save, Save As, Close and View Other are done by the tabs object, not by a method of this
    // class, so they pass no slot and are connected by hand.
    AddAction(CommandId::miSaveRoutine, QStringLiteral("&Save routine"), nullptr);
    connect(Action(CommandId::miSaveRoutine), &QAction::triggered, this, [this] { FTabs->SaveActive(); });
    AddAction(CommandId::miSaveRoutineAs, QStringLiteral("Save routine &as..."), nullptr);
    connect(Action(CommandId::miSaveRoutineAs), &QAction::triggered, this, [this] { FTabs->SaveActiveAs(); });
    AddAction(CommandId::miCloseRoutine, QStringLiteral("Закрыть"), nullptr)
        ->setShortcut(QKeySequence(QStringLiteral("Ctrl+F4")));
    connect(Action(CommandId::miCloseRoutine), &QAction::triggered, this, [this] { FTabs->CloseActive(); });
    AddAction(CommandId::tbViewOther, QStringLiteral("View other code"), nullptr);
    connect(Action(CommandId::tbViewOther), &QAction::triggered, this, [this] { FTabs->ViewOther(); });
    AddAction(CommandId::miCompileRoutines, QStringLiteral("Программу...."), &TRoutinesArea::CompileRoutines);
    AddAction(CommandId::mmiDeleteRoutines, QStringLiteral("Программы..."), &TRoutinesArea::DeleteRoutines);
    FList->addAction(
        AddAction(CommandId::miRoutineRename, QStringLiteral("&Rename..."), &TRoutinesArea::RenameSelected));
    FList->addAction(AddAction(CommandId::miRoutineDelete, QStringLiteral("&Delete"), &TRoutinesArea::DeleteSelected));
    FList->addAction(
        AddAction(CommandId::miRefreshRoutines, QStringLiteral("Re&fresh"), &TRoutinesArea::LoadRoutinesList));
    // Must stay last: it hands the finished action list and the tabs to the shell.
    InstallInShell();
}

void TRoutinesArea::ShowRoutinesPage()
{
    FShell.ShowNavigatorPage(TNavigatorPage::Routines);
    FShell.ShowPagesByTag(300);
    FShell.EditorPages()->setCurrentWidget(FShell.EditorPage(QStringLiteral("tsRoutinesView")));
}

void TRoutinesArea::InstallInShell()
{
    using P = TNavigatorPage;
    TStudioShell &shell = FShell;
    TWorkspace &workspace = shell.Workspace();
    // The store keeps this function with a reference to the workspace, so the workspace must still
    // exist whenever the store calls it.
    Store().ObjectTimeStamp = [&workspace](const QByteArray &name) { return workspace.GetObjectTimeStamp(name); };

    // The routine tab is the current object while the Routines page shows; the classes keep
    // theirs otherwise.
    InstallDocumentTabs(shell, Tabs(), P::Routines, &TRoutineTabs::KindOf,
                        [](TObjectKind kind) { return kind >= TObjectKind::Include && kind <= TObjectKind::Bas; });

    // The list is read when the Routines page is first shown in the shown window.
    QWidget *routinesPage = shell.NavigatorTab(P::Routines);
    // A QTabWidget keeps its pages in an inner stacked widget, so the tab widget is the page's
    // grandparent. If the page sits in something else the cast gives null and no first reading is
    // arranged.
    if (auto *navigator = qobject_cast<QTabWidget *>(routinesPage->parentWidget()->parentWidget()))
        connect(navigator, &QTabWidget::currentChanged, this, [this, &shell, navigator, routinesPage] {
            // The flag is set only after all these checks pass, so showing the page while
            // disconnected does not use up the first reading; the next switch to it tries again.
            if (FListLoaded || !shell.Window()->isVisible() || navigator->currentWidget() != routinesPage
                || !FConnection.Active())
                return;
            // Set before the loading starts, because LoadRoutinesList processes events and a page
            // change arriving then would otherwise start a second reading.
            FListLoaded = true;
            shell.Commands().Run([this] { LoadRoutinesList(); });
        });

    shell.InstallAreaMenu(QStringLiteral("&Routines"), QStringLiteral("mnRoutines"), Actions(), P::Routines,
                          [this](TCommandId name) { return CanRun(name); }, {CommandId::miCloseRoutine});

    // Shared by Compile and Save As, which both need a tab to work on.
    const auto routineOpen = [this] { return Tabs().ActiveTab() != nullptr; };
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::miCompile, CommandId::tbCompile}, P::Routines, [this] { CompileActive(); },
        routineOpen);
    shell.HookPageCommand(
        CommandId::miSaveAs, P::Routines, [this] { Tabs().SaveActiveAs(); }, routineOpen);
    shell.HookPageCommand(CommandId::tbNew, P::Routines, [this] { NewRoutine(); });
    shell.HookPageCommand(
        QList<TCommandId>{CommandId::miDelete, CommandId::tbDelete}, P::Routines, [this] { DeleteSelected(); },
        [this] { return !SelectedRoutine().isEmpty(); });
    shell.HookPageCommand(CommandId::miRefreshAll, P::Routines, [this] {
        LoadRoutinesList();
        Tabs().RefreshAll();
    });
    // CanRun and the Delete condition depend on the selection, so the shell has to ask them again
    // whenever it changes.
    connect(FList, &QTreeWidget::itemSelectionChanged, this, [&shell] { shell.UpdateCommands(); });
    // Hooked without a page, unlike the commands above: NewBasicRoutine brings the Routines page
    // forward itself.
    shell.HookCommand(CommandId::miNewBasicRoutine, [this] { NewBasicRoutine(); });
}

void TRoutinesArea::NewRoutine()
{
    ShowRoutinesPage();
    FTabs->NewRoutine();
}

bool TRoutinesArea::CanRun(TCommandId name) const
{
    // With the shell, what acts on the list or the tabs waits for the Routines page in front:
    // it never reaches a hidden page's selection or tab.
    const bool pageShown = FShell.CurrentPage() == TNavigatorPage::Routines;
    static const QList<TCommandId> onSelection = {CommandId::miOpenRoutine, CommandId::miRoutineRename,
                                                  CommandId::miRoutineDelete};
    static const QList<TCommandId> onTab = {CommandId::miSaveRoutine, CommandId::miSaveRoutineAs,
                                            CommandId::miCloseRoutine};
    if (onSelection.contains(name))
        return pageShown && !SelectedRoutine().isEmpty();
    if (onTab.contains(name))
        return pageShown && FTabs->ActiveTab();
    // Names are compared with their extension in capitals: a tab named "A.MAC" or "A.INT" enables
    // the command, "A.INC" does not.
    if (name == CommandId::tbViewOther) {
        const TServerDocumentTab *tab = FTabs->ActiveTab();
        return pageShown && tab && (tab->Name().endsWith(".MAC") || tab->Name().endsWith(".INT"));
    }
    // What is left needs neither a selection nor a tab, such as New, Refresh and the dialog
    // commands, so it is allowed from any page.
    return true;
}

void TRoutinesArea::NewBasicRoutine()
{
    // A new untitled routine, written in Basic: the Basic highlighter binds Basic completion.
    NewRoutine();
    TCodeEditor *editor = Tabs().ActiveEditor();
    if (!editor)
        return;
    QsciLexer *old = editor->lexer();
    // The new lexer goes in before the old one is deleted, so the editor never holds a pointer to
    // a dead lexer. A null old lexer does no harm, as deleting null does nothing.
    editor->setLexer(new TBasicLexer(editor));
    delete old;
}

// Defined here and not in the header, where TRoutineStore is only declared: unique_ptr needs the
// complete type to delete it.
TRoutinesArea::~TRoutinesArea() = default;

// Makes a named action, keeps it in FActions and returns it so that the caller can add it to the
// list or set a shortcut. With a null slot the caller must connect the action itself.
QAction *TRoutinesArea::AddAction(const QString &name, const QString &text, void (TRoutinesArea::*slot)())
{
    QAction *action = AddNamedAction(FActions, FWindow, name, text);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    return action;
}

QAction *TRoutinesArea::Action(const QString &name) const { return FindNamedAction(FActions, name); }

// ---------------------------------------------------------------- the routine list

namespace {

// The list's images by the loader's image number: macro routines 6 (2 for system ones), include
// files 5 (4 for system ones).
QIcon RoutineImage(int image)
{
    QStyle *style = QApplication::style();
    switch (image) {
    case 2:
        return style->standardIcon(QStyle::SP_FileLinkIcon);
    case 4:
        return style->standardIcon(QStyle::SP_FileDialogInfoView);
    case 5:
        return style->standardIcon(QStyle::SP_FileDialogContentsView);
    // Image 6, the macro routine, ends here together with any number not named above.
    default:
        return style->standardIcon(QStyle::SP_FileIcon);
    }
}

} // namespace

void TRoutinesArea::LoadRoutinesList()
{
    // Lets pending repaints and other events finish before the list is emptied. User input is held
    // back, so no click or key can start another command in the middle.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    TBusyCursor busy;
    // This deletes every row, so a QTreeWidgetItem pointer taken before a reload must not be used
    // after it. Names have to be kept as text.
    FList->clear();
    for (const TRoutineStore::TListItem &item : FStore->ListRoutines(FromUnicode(FFilter->currentText()))) {
        auto *node = new QTreeWidgetItem(FList, {ToUnicode(item.Name)});
        node->setData(0, Qt::UserRole, item.Image);
        node->setIcon(0, RoutineImage(item.Image));
    }
    // An empty list says what it lists, so that a namespace without those kinds does not look
    // broken.
    if (!FEmptyHint) {
        // Created once, on first use, as a child of the viewport so that it lies over the rows'
        // area; later readings only move it and show or hide it.
        FEmptyHint = new QLabel(FList->viewport());
        FEmptyHint->setObjectName(QStringLiteral("lblRoutinesEmpty"));
        FEmptyHint->setWordWrap(true);
        FEmptyHint->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        FEmptyHint->setEnabled(false);
        FEmptyHint->setText(QStringLiteral(
            "No macro routine (.MAC) or include file (.INC) matches the filter. Only these two kinds are "
            "listed here; a filter with * or ? is a mask (\"*\" lists them all)."));
    }
    // Leaves four pixels free on each side: a viewport of 200 by 300 gives a label at 4, 4 that is
    // 192 wide and 292 high. The event filter repeats this when the list is resized.
    FEmptyHint->setGeometry(FList->viewport()->rect().adjusted(4, 4, -4, -4));
    FEmptyHint->setVisible(FList->topLevelItemCount() == 0);
}

bool TRoutinesArea::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FList && event->type() == QEvent::Resize && FEmptyHint)
        FEmptyHint->setGeometry(FList->viewport()->rect().adjusted(4, 4, -4, -4));
    if (watched != FList || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    // Enter on the numeric keypad carries KeypadModifier, so that one is ignored. With Ctrl, Shift
    // or Alt held the key goes on to the list's own handling.
    if (key->modifiers() & ~Qt::KeypadModifier)
        return QObject::eventFilter(watched, event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        // The names are copied out before the first tab opens, so the second loop does not depend
        // on rows that a list reload would delete.
        QList<QByteArray> names;
        for (int i = 0; i < FList->topLevelItemCount(); ++i)
            if (FList->topLevelItem(i)->isSelected())
                names << FromUnicode(FList->topLevelItem(i)->text(0));
        if (!names.isEmpty())
            ShowRoutinesPage();
        for (const QByteArray &name : names)
            FTabs->OpenRoutine(name, true);
        // The key is consumed even when nothing was selected, so the list does not act on Enter as
        // well.
        return true;
    }
    if (key->key() == Qt::Key_Escape) {
        // Null in an empty list, in which case Escape only clears the selection.
        QTreeWidgetItem *current = FList->currentItem();
        FList->clearSelection();
        if (current)
            current->setSelected(true);
        return true;
    }
    return QObject::eventFilter(watched, event);
}

// Gives the current row's name, and only if that row is also selected: a Ctrl+click can leave the
// current row unselected. An empty result means there is nothing to act on, and callers test for
// it. With several rows selected it still gives one; SelectedRoutines gives them all.
QByteArray TRoutinesArea::SelectedRoutine() const
{
    const QTreeWidgetItem *item = FList->currentItem();
    return item && item->isSelected() ? FromUnicode(item->text(0)) : QByteArray();
}

void TRoutinesArea::OpenSelected()
{
    const QByteArray name = SelectedRoutine();
    if (name.isEmpty())
        return;
    ShowRoutinesPage();
    FTabs->OpenRoutine(name, true);
}

void TRoutinesArea::RenameSelected()
{
    QTreeWidgetItem *item = FList->currentItem();
    const QByteArray oldName = SelectedRoutine();
    if (oldName.isEmpty())
        return;
    // Kept outside the loop, so that after a refused name the question returns with what the user
    // typed.
    QString answer = ToUnicode(oldName);
    QByteArray newName;
    for (;;) {
        if (!InputQuery(QStringLiteral("Save \"%1\" routine as").arg(ToUnicode(oldName)), QStringLiteral("New name"),
                        answer))
            return;
        newName = FromUnicode(answer.trimmed());
        // A name typed without an extension keeps the routine's own.
        if (!newName.isEmpty() && !newName.contains('.'))
            newName += TRoutineName::Split(oldName).Ext;
        // A name that already has a dot gets no extension added, so "A.B" arrives here unchanged,
        // matches none of the four and is asked for again.
        const bool known = std::any_of(std::begin(RoutineExtensions), std::end(RoutineExtensions),
                                       [&](const char *ext) { return newName.endsWith(ext); });
        if (newName != oldName && !newName.isEmpty() && known && IsValidRoutineBase(TRoutineName::Split(newName).Base))
            break;
        // The question comes back; the user is told why first.
        FNotifier.inform(QStringLiteral("\"%1\" cannot be the new name: a routine name ends in .MAC, .INT, .INC or "
                                        ".BAS and differs from \"%2\".")
                             .arg(answer.trimmed(), ToUnicode(oldName)));
    }
    QString error;
    // When the copy fails with an empty error text, the rename ends without a message and neither
    // tabs nor list are touched.
    if (!FStore->CopyRoutine(oldName, newName, true, error)) {
        if (!error.isEmpty())
            FNotifier.inform(error);
        return;
    }
    FTabs->RoutineRenamed(oldName, newName);
    // If the new name was already listed, its old row goes, or the routine would appear twice:
    // renaming A.MAC to an existing B.MAC removes the B.MAC row and relabels the A.MAC one. The
    // loop runs backwards because taking a row out shifts the later indexes, and it skips item,
    // which is still needed below.
    for (int i = FList->topLevelItemCount() - 1; i >= 0; --i)
        if (FList->topLevelItem(i) != item && FList->topLevelItem(i)->text(0) == ToUnicode(newName))
            delete FList->takeTopLevelItem(i);
    item->setText(0, ToUnicode(newName));
}

void TRoutinesArea::DeleteSelected()
{
    QTreeWidgetItem *item = FList->currentItem();
    const QByteArray name = SelectedRoutine();
    if (name.isEmpty())
        return;
    if (!FNotifier.ask(QStringLiteral("Are you sure you want to remove routine \"%1\"?").arg(ToUnicode(name))))
        return;
    QString error;
    // The server copy goes first. If that fails, the row and any open tab stay, since the routine
    // is still there.
    if (!FStore->DeleteRoutine(name, error)) {
        FNotifier.inform(error);
        return;
    }
    // Deleting the item also takes it out of the tree. The name was copied earlier, so it can
    // still be given to the tabs.
    delete item;
    FTabs->RoutineRemoved(name);
}

// ---------------------------------------------------------------- dialog commands

bool TRoutinesArea::ChooseNames(bool save, const QString &caption, const QString &okCaption, const QString &filter,
                                int filterIndex, QList<QByteArray> &names)
{
    // Held by the base type so that the setup below is shared. The replace question belongs to the
    // save dialog alone and so is set before the pointer is moved.
    std::unique_ptr<TCustomCacheDialog> dialog;
    if (save) {
        auto saveDialog = std::make_unique<TCacheSaveDialog>(FConnection);
        saveDialog->AskReplace = [this](const QString &question, const QString &) { return FNotifier.ask(question); };
        dialog = std::move(saveDialog);
    } else {
        dialog = std::make_unique<TCacheOpenDialog>(FConnection);
    }
    dialog->Caption = caption;
    dialog->OKCaption = okCaption;
    dialog->Filter = filter;
    dialog->FilterIndex = filterIndex;
    dialog->Parent = FWindow;
    // Only the first name seeds the dialog; an empty list gives an empty name.
    dialog->SetFileName(names.value(0));
    dialog->RunModal = [this](TCacheDialogForm &form) { return FShell.RunModal(form); };
    if (!dialog->Execute())
        return false;
    // Reached only when the dialog was accepted; after a cancel the caller's list still holds the
    // names it started with.
    names = dialog->Files();
    return true;
}

int TRoutinesArea::SelectRoutineDialog(QByteArray &name, bool createNew)
{
    QList<QByteArray> names{name};
    const bool chosen =
        ChooseNames(createNew, createNew ? QStringLiteral("Create routine") : QStringLiteral("Open routine"),
                    createNew ? QStringLiteral("OK") : QStringLiteral("Open"),
                    QStringLiteral("Macro routines (*.MAC)|*.MAC|Include  files (*.INC)|*.INC"), 1, names);
    // ChooseNames leaves the starting name in the list on cancel, so the name has to be emptied
    // here. ChooseRoutine relies on the 2 returned below to tell a cancel from a choice.
    name = chosen ? names.value(0) : QByteArray();
    return chosen ? 1 : 2;
}

void TRoutinesArea::CompileRoutines()
{
    QList<QByteArray> names{SelectedRoutine()};
    if (!ChooseNames(false, QStringLiteral("Compile routines..."), QStringLiteral("Compile"),
                     QString::fromLatin1(CompileFilter), 4, names))
        return;
    TBusyCursor busy;
    // The handle needs a name: an unnamed result would be destroyed at the end of this line and
    // the status would return to "Ready" before the first compile.
    const auto ready = StartCompileOutput();
    for (const QByteArray &name : names) {
        TCacheRoutine::Compile(FConnection, name);
        // Lets the window repaint between routines, while user input waits so that no other
        // command starts during the batch.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    FShell.AddMessages({QStringLiteral("Compile Finished")});
}

// The pointer is null and only its deleter matters: a shared_ptr runs a custom deleter even for
// null, which a unique_ptr would not. It runs on an early return or an exception too. The deleter
// uses this object, so the handle must not outlive the area.
std::shared_ptr<void> TRoutinesArea::StartCompileOutput()
{
    FShell.SetStatusText(QStringLiteral("Compile routine..."));
    FShell.ShowMessagesPage();
    FShell.ClearMessages();
    // However the compile ends, the status bar says "Ready" again when the caller lets go.
    return std::shared_ptr<void>(nullptr, [this](void *) { FShell.SetStatusText(QStringLiteral("Ready")); });
}

void TRoutinesArea::CompileActive()
{
    TServerDocumentTab *tab = FTabs->ActiveTab();
    if (!tab)
        return;
    // The compiler is given only a name, so text not yet saved would be left out. A save is
    // therefore forced for a modified or marked tab and for a name that KindOf assigns to no kind;
    // if the save fails or is declined, nothing is compiled.
    if ((tab->Editor()->isModified() || tab->Marked() || TRoutineTabs::KindOf(tab->Name()) == TObjectKind::None)
        && !FTabs->SaveActive())
        return;
    // Read again because the save may have changed which tab is active or what it is called.
    tab = FTabs->ActiveTab();
    TBusyCursor busy;
    const auto ready = StartCompileOutput();
    TCacheRoutine::Compile(FConnection, tab->Name());
    FShell.AddMessages({QStringLiteral("Compile Finished")});
}

void TRoutinesArea::DeleteRoutines()
{
    QList<QByteArray> names{SelectedRoutine()};
    if (ChooseNames(false, QStringLiteral("Delete routines..."), QStringLiteral("Delete"),
                    QString::fromLatin1(CompileFilter), 4, names)) {
        TBusyCursor busy;
        // The last function runs per routine. Its return on failure leaves only that call, after
        // the error has been shown, and the tab is told only about a routine that was really
        // deleted.
        ForEachConfirmed(
            names, QStringLiteral("Are you sure you want to delete routine \"%1\"?"),
            [this](const QString &question) { return FShell.AskForEachItem(question); },
            [this](const QByteArray &name) {
                QString error;
                if (!FStore->DeleteRoutine(name, error)) {
                    FNotifier.inform(error);
                    return;
                }
                FTabs->RoutineRemoved(name);
            });
    }
    // Runs after a cancelled dialog as well, so the command always ends with a fresh list.
    LoadRoutinesList();
}

bool TRoutinesArea::JumpToMessageSource(const QStringList &lines, int index)
{
    // The selected message line need not hold the position itself: the header line that belongs to
    // it is found first, then split into a routine name and a line number.
    const QString header = MessageHeaderLine(lines, index);
    QString name;
    int line = 0;
    if (header.isEmpty() || !ParseMessageHeader(header, name, line))
        return false;
    const QByteArray routine = FromUnicode(name);
    // This only informs the user. The page is still shown, the jump is still requested and the
    // result is still true, because the message did name a routine line.
    if (!FStore->RoutineExistsOfKind(routine))
        FNotifier.inform(QStringLiteral("Routine %1 does not exists.\r\nIf this code generated by class compiler, "
                                        "try to compile with \"Keep source code\" option.")
                             .arg(name));
    ShowRoutinesPage();
    FTabs->JumpTo(routine, line);
    return true;
}

// ---------------------------------------------------------------- TRoutineService

std::optional<QByteArray> TRoutinesArea::ChooseRoutine(bool createNew)
{
    // Starts empty, so the dialog opens with no routine proposed.
    QByteArray name;
    if (SelectRoutineDialog(name, createNew) == 2)
        return std::nullopt;
    return name;
}

bool TRoutinesArea::RoutineExists(const QByteArray &name) { return FStore->RoutineExists(name); }

QList<QByteArray> TRoutinesArea::RoutineLines(const QByteArray &name)
{
    QList<QByteArray> lines;
    FStore->LoadRoutineText(name, lines);
    return lines;
}

// Errors are thrown to the calling service user instead of being shown, and a failure without a
// text passes silently. Unlike DeleteSelected it neither asks first nor updates the list and tabs;
// ReloadRoutineList is there for the list.
void TRoutinesArea::DeleteRoutine(const QByteArray &name)
{
    QString error;
    if (!FStore->DeleteRoutine(name, error) && !error.isEmpty())
        throw ETolvanUserError(error);
}

void TRoutinesArea::OpenRoutine(const QByteArray &name, bool load)
{
    ShowRoutinesPage();
    FTabs->OpenRoutine(name, load);
}

// The order matters: the tab is opened with load off, its editor is then filled with the given
// text, and the save acts on whichever tab is active, which has to be the one just opened.
void TRoutinesArea::WriteNewRoutine(const QByteArray &name, const QByteArray &text)
{
    OpenRoutine(name, false);
    if (TCodeEditor *editor = FTabs->ActiveEditor())
        editor->setText(ToUnicode(text));
    FTabs->SaveActive();
}

QList<QByteArray> TRoutinesArea::SelectedRoutines() const { return SelectedRowTexts(FList); }

// The action joins the list's context menu. The connection keeps its own copy of the function, so
// whatever that function refers to must live as long as the list and this area do.
void TRoutinesArea::AddRoutineListItem(QAction *item, const std::function<void()> &selectionChanged)
{
    FList->addAction(item);
    connect(FList, &QTreeWidget::itemSelectionChanged, this, selectionChanged);
}

bool TRoutinesArea::RoutineTabOpen() const { return FTabs->ActiveTab() != nullptr; }

// Saves even an unchanged tab, whereas CompileActive alone saves only when it must. A failed save
// stops before the compile.
void TRoutinesArea::SaveAndCompileRoutine()
{
    if (FTabs->ActiveTab() && FTabs->SaveActive())
        CompileActive();
}

void TRoutinesArea::ReloadRoutineList() { LoadRoutinesList(); }
