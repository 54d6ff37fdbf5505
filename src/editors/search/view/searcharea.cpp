/*
 * Connects the main window's code editors and trees to find, replace, incremental search,
 * bookmarks, the label box and the caret status. Construction attaches the class editors and hooks
 * commands and focus changes; document tabs and searched trees are registered by later calls. A
 * find command works out what is in front, a tree, the class's methods or a single editor, and for
 * the last two builds a short-lived target to search. Editor searches, typed or from a dialog,
 * share one search record, while trees keep a text of their own.
 */
#include "editors/search/view/searcharea.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/codetext/searchtarget.h"
#include "editors/codetext/view/editorbookmarks.h"
#include "editors/codetext/view/editorcommands.h"
#include "editors/codetext/view/editordocument.h"
#include "editors/codetext/view/macrorecorder.h"
#include "editors/routines/view/serverdocumenttabs.h"
#include "editors/search/classmethodlist.h"
#include "editors/search/view/findform.h"
#include "editors/search/view/replaceform.h"
#include "shell/classpagesservice.h"
#include "shell/classtreeservice.h"
#include "shell/studioshell.h"

#include "connection/vregistry.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/helpviewer.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"

#include <Qsci/qsciscintillabase.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace {

// The shell command an item of the code editor's pop-up runs.
const char *const kPopupCommand = "KestrinCommand";

// Runs a step before a combo box drops its list down: a mouse press on it, F4 or Alt+Down.
class TBeforeDropDown : public QObject
{
public:
    TBeforeDropDown(std::function<void()> step, QObject *parent) : QObject(parent), FStep(std::move(step)) {}

protected:
    // Acts on the press itself, ahead of the combo box, so the step can still change the items
    // that are about to be listed.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (event->type() == QEvent::MouseButtonPress
            || (key
                && (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier))))
            FStep();
        // The base filter returns false, so the press still reaches the combo box and opens the
        // list.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FStep;
};

// Indexes of status bar panels: the first takes the macro recorder's state, the second the caret
// status.
constexpr int ReadyPanel = 0;
constexpr int CaretPanel = 7;

// A search target with the editor document (and the method list) it searches through.
class TOwningTarget : public TSearchTarget
{
public:
    // The editor's own text.
    explicit TOwningTarget(TCodeEditor &editor)
        : FDocument(std::make_unique<TCodeEditorDocument>(editor)),
          FTarget(std::make_unique<TTextSearchTarget>(*FDocument))
    {}
    // The methods of the current class, the selected one in the method code editor.
    TOwningTarget(TCodeEditor &code, TClassExplorer &explorer, std::function<void()> showCodePage)
        : FDocument(std::make_unique<TCodeEditorDocument>(code)),
          FMethods(std::make_unique<TClassMethodList>(explorer, *FDocument, std::move(showCodePage))),
          FTarget(std::make_unique<TMethodsSearchTarget>(*FMethods))
    {}
    bool FindNext(TFindRec &rec) override { return FTarget->FindNext(rec); }
    bool ReplaceFound(const TFindRec &rec, const QString &text) override { return FTarget->ReplaceFound(rec, text); }
    void SkipFound(const TFindRec &rec) override { FTarget->SkipFound(rec); }

private:
    // The order of these members matters. They are built from top to bottom, and the method list
    // and the target are each built on an object declared above them; destruction runs the other
    // way, so the target goes first. FMethods stays null when an editor's own text is searched.
    std::unique_ptr<TCodeEditorDocument> FDocument;
    std::unique_ptr<TMethodList> FMethods;
    std::unique_ptr<TSearchTarget> FTarget;
};

TReplaceAnswer AskReplace(const QString &question, bool offerYesToAll)
{
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    if (offerYesToAll)
        buttons |= QMessageBox::YesToAll;
    switch (ShowMessageDialog(question, buttons, TMsgDlgType::mtConfirmation)) {
    case QMessageBox::Yes:
        return TReplaceAnswer::Yes;
    case QMessageBox::YesToAll:
        return TReplaceAnswer::YesToAll;
    case QMessageBox::No:
        return TReplaceAnswer::No;
    // Whatever is not Yes, Yes to All or No counts as Cancel, so an unexpected answer does not
    // replace text.
    default:
        return TReplaceAnswer::Cancel;
    }
}

} // namespace

// ---------------------------------------------------------------- installing

TSearchArea::TSearchArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree)
    : QObject(shell.Window()), FShell(shell), FClassPages(classPages), FClassTree(classTree),
      FFindRec(std::make_unique<TFindRec>())
{
    // A fresh search covers the entire scope.
    FFindRec->Origin = 1;
    QWidget *window = shell.Window();
    // Null when the window has no such status bar, which is why the code that writes to its panels
    // tests it first.
    FStatusBar = window->findChild<TStatusBarPanels *>();
    FBookmarks = new TEditorBookmarks(this);
    FFindForm = new TFindForm(window);
    FReplaceForm = new TReplaceForm(window);
    FReplaceForm->ShowHelp = [this, window](int context) {
        // The help window is the window's, made by Help > Contents the first time it is asked for.
        auto *help = window->findChild<THelpViewer *>();
        if (!help)
            if (QAction *contents = FShell.Command(CommandId::miContents))
                contents->trigger();
        // Looked up again because triggering Contents may just have made the viewer; the pointer
        // taken before that would still be null.
        if ((help = window->findChild<THelpViewer *>()))
            help->ShowContext(context);
    };
    BuildCodeEditorPopup();

    AttachCodeEditor(classPages.MethodCodeEditor(), true, true);
    // The XData editor may be absent. The last argument leaves it without bookmarks, unlike the
    // method code editor above.
    if (TCodeEditor *xdata = classPages.XDataCodeEditor())
        AttachCodeEditor(xdata, true, false);
    InstallBookmarks();
    InstallCommands();
    InstallLabelsList();
    FollowFocus();
}

TSearchArea::~TSearchArea()
{
    // Goes first, because deleting the dialogs can move the focus, and the handler would then run
    // on an object that is being taken apart.
    disconnect(FFocusConnection);
    // The dialogs and the pop-up are children of the window and not of this object, so they do not
    // go away with it unless they are deleted here.
    delete FFindForm.data();
    delete FReplaceForm.data();
    delete FCodeEditorPopup.data();
}

void TSearchArea::InstallBookmarks()
{
    // A method's bookmarks show while its code is on the Code page; they follow their lines. The
    // caret comes back where it was in a method shown before, else stays at the editor's offset
    // (within the new text), without a selection and without a change event.
    TClassExplorer &explorer = FClassTree.ClassTree();
    TCodeEditor *code = FClassPages.MethodCodeEditor();
    // The handler already installed is kept and called from the new one, so whatever it shows
    // still appears.
    auto showDetails = explorer.ShowNodeDetails;
    // Caret offsets by bookmark owner Id. The table is shared with the handler below, which keeps
    // it alive after this method returns.
    auto carets = std::make_shared<QHash<QString, int>>();
    explorer.ShowNodeDetails = [this, code, showDetails, carets](TClassNode *node) {
        // Bookmarks, caret and the leaving owner are read before the former handler runs, because
        // that handler may put another method's text into the editor and the old positions would
        // be lost.
        FBookmarks->Keep(code);
        const int former = int(code->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        if (const QString leaving = FBookmarks->OwnerOf(code).Id; !leaving.isEmpty())
            carets->insert(leaving, former);
        if (showDetails)
            showDetails(node);
        const bool method = node && node->Data.Kind == ckMethod;
        const TBookmarkOwner owner = method ? TEditorBookmarks::MethodOwner(node) : TBookmarkOwner{};
        FBookmarks->SetOwner(code, owner);
        if (method) {
            // A method without an entry in the table takes the former offset. The result is cut to
            // the text: a caret kept at 120 goes to 80 when the text is now 80 long.
            const int at = qMin(carets->value(owner.Id, former), code->length());
            const QSignalBlocker quiet(code);
            code->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, at);
        }
    };
    auto deletion = explorer.Tree().OnDeletion;
    explorer.Tree().OnDeletion = [this, deletion](TClassNode *node) {
        if (deletion)
            deletion(node);
        // The node is still read after the former handler has returned, so that handler must not
        // free it.
        if (node->Data.Kind == ckMethod)
            FBookmarks->RemoveOwner(TEditorBookmarks::MethodOwner(node));
    };
    FBookmarks->ShowOwner = [this](const TBookmarkOwner &owner) { return ShowBookmarkOwner(owner); };
}

void TSearchArea::InstallCommands()
{
    // Each is enabled only where it has something to search: a tree with nodes, or an editor.
    FShell.HookCommand(CommandId::miFind, [this] { FindNext(true); });
    FShell.SetCommandCondition(CommandId::miFind, [this] { return CanFind(); });
    FShell.HookCommand(CommandId::miSearchAgain, [this] { FindNext(false); });
    FShell.SetCommandCondition(CommandId::miSearchAgain, [this] {
        // Trees and editors remember separate texts, so the one tested depends on which of them
        // would be searched now.
        return CanFind() && !(SearchedTree() ? FTreeSearchText : FFindRec->Text).isEmpty();
    });
    const auto editorShown = [this] { return ActiveCodeEditor() != nullptr; };
    FShell.HookCommand(CommandId::miIncrementalSearch, [this] { StartIncrementalSearch(); });
    FShell.SetCommandCondition(CommandId::miIncrementalSearch, editorShown);
    if (QAction *search = FShell.Command(CommandId::miIncrementalSearch))
        search->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    FShell.HookCommand(CommandId::btJumpNextBrance, [this] { JumpToMatchingBrace(); });
    FShell.SetCommandCondition(CommandId::btJumpNextBrance, [this] {
        TCodeEditor *editor = ActiveCodeEditor();
        return editor && TEditorCommands::IsObjectScript(*editor);
    });
    // The Search menu gets its Replace item when the window is first shown; its work is here.
    FShell.Commands().AddHandler(
        CommandId::miReplace, TCommandRegistry::AnyContext, [this] { ReplaceText(); },
        [this] { return CanFind() && !SearchedTree(); });
}

void TSearchArea::InstallLabelsList()
{
    // The label box on the navigation toolbar: its drop-down lists the labels of the active
    // editor; a chosen label (or Enter on a typed one) moves the caret.
    FLabelsList = FShell.Window()->findChild<TLookUpComboBox *>(QStringLiteral("cbLabelsList"));
    FControlFocusTimer = new QTimer(this);
    FControlFocusTimer->setObjectName(QStringLiteral("tmControlFocus"));
    FControlFocusTimer->setSingleShot(true);
    FControlFocusTimer->setInterval(50);
    connect(FControlFocusTimer, &QTimer::timeout, this, [this] {
        if (auto *editor = qobject_cast<QWidget *>(FControlFocusTimer->property("Target").value<QObject *>()))
            editor->setFocus();
    });
    // Without the label box the timer exists but is not started, since GotoChosenLabel also
    // returns early then.
    if (!FLabelsList)
        return;
    FLabelsList->installEventFilter(new TBeforeDropDown([this] { FillLabelsList(); }, FLabelsList));
    connect(FLabelsList, qOverload<int>(&QComboBox::activated), this, [this] { GotoChosenLabel(); });
    if (QLineEdit *edit = FLabelsList->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] { GotoChosenLabel(); });
}

void TSearchArea::FollowFocus()
{
    // The caret status and the incremental search follow the focus. The focus also moves while a
    // window's children are being destroyed, so the handler walks no child list: what it needs
    // is looked up once, here.
    const QPointer<QAction> braceAction = FShell.Command(CommandId::btJumpNextBrance);
    QWidget *window = FShell.Window();
    QToolBar *labelsBar = nullptr;
    // Climbs from the label box to the toolbar around it. Focus that moves into this toolbar must
    // not count as leaving the editor, or the box would be emptied just as the user turns to it.
    for (QWidget *w = FLabelsList; w && !labelsBar; w = w->parentWidget())
        labelsBar = qobject_cast<QToolBar *>(w);
    // Held through a guarded pointer because the handler can run during the window's destruction;
    // a toolbar already gone then reads as null.
    const QPointer<QToolBar> navigation = labelsBar;
    FFocusConnection = connect(
        qApp, &QApplication::focusChanged, this, [this, braceAction, window, navigation](QWidget *old, QWidget *now) {
            if (qobject_cast<TCodeEditor *>(old) && old != now)
                StopIncrementalSearch();
            auto *editor = qobject_cast<TCodeEditor *>(now);
            QAction *brace = braceAction.data();
            // An editor counts only when commands were attached to it; another one is treated like
            // an ordinary widget.
            if (editor && TEditorCommands::Of(editor)) {
                UpdateCaretStatus(editor);
                FillLabelsList();
                if (brace)
                    brace->setEnabled(TEditorCommands::IsObjectScript(*editor));
            } else if (now && window == now->window() && !(navigation && navigation->isAncestorOf(now))) {
                // Leaving the editors empties the label box; its drop-down fills it again.
                if (qobject_cast<TCodeEditor *>(old) && FLabelsList) {
                    FLabelsList->clear();
                    FLabelsList->setEditText(QString());
                }
                // Reached when the focus went elsewhere in this window, outside the label box's
                // toolbar. When it goes to a separate dialog or to no widget, the status and the
                // brace action keep their last state.
                UpdateCaretStatus(nullptr);
                if (brace)
                    brace->setEnabled(false);
            }
        });
}

void TSearchArea::AddDocumentTabs(TServerDocumentTabs *tabs, const QString &navigatorTab,
                                  const std::function<void()> &showPage)
{
    FDocumentTabs.append({tabs, navigatorTab, showPage});
    tabs->ReadOnlyTyping = [this] { FClassPages.ShowLockMessage(); };
    // Tabs that are already open are attached now; those opened later come in through TabCreated.
    for (TServerDocumentTab *tab : tabs->AllTabs())
        AttachCodeEditor(tab->Editor(), false, true);
    connect(tabs, &TServerDocumentTabs::TabCreated, this, [this](TServerDocumentTab *tab) {
        AttachCodeEditor(tab->Editor(), false, true);
        FBookmarks->SetOwner(tab->Editor(), TEditorBookmarks::TabOwner(tab));
    });
    // The owner is worked out from the tab, so this depends on the signal arriving while the tab
    // still exists.
    connect(tabs, &TServerDocumentTabs::TabRemoving, this,
            [this](TServerDocumentTab *tab) { FBookmarks->RemoveOwner(TEditorBookmarks::TabOwner(tab)); });
    connect(tabs, &TServerDocumentTabs::ActiveTabChanged, this, [this, tabs] {
        if (TServerDocumentTab *tab = tabs->ActiveTab())
            FBookmarks->SetOwner(tab->Editor(), TEditorBookmarks::TabOwner(tab));
        FillLabelsList();
    });
}

void TSearchArea::AddSearchedTree(QTreeWidget *tree)
{
    // A null tree or one already listed is ignored. The order of registration is the order in
    // which SearchedTree tries them.
    if (tree && !FSearchedTrees.contains(tree))
        FSearchedTrees.append(tree);
}

void TSearchArea::AttachCodeEditor(TCodeEditor *editor, bool classEditor, bool bookmarks)
{
    if (!editor)
        return;
    TEditorCommands *commands = TEditorCommands::Attach(editor, classEditor);
    // One keyboard macro for every editor; its state shows in the status bar.
    QWidget *window = FShell.Window();
    auto *macros = window->findChild<TMacroRecorder *>(QStringLiteral("SynMacroRecorder"), Qt::FindDirectChildrenOnly);
    // The first editor attached makes the recorder, and later ones find it by its object name. The
    // status connection sits in this branch so that it is made once and not again for each editor.
    if (!macros) {
        macros = new TMacroRecorder(window);
        macros->setObjectName(QStringLiteral("SynMacroRecorder"));
        connect(macros, &TMacroRecorder::StateChanged, this, [this](TMacroRecorder::TState state) {
            if (FStatusBar)
                FStatusBar->SetPanelText(ReadyPanel, TMacroRecorder::StateText(state));
        });
    }
    macros->Attach(editor);
    commands->BeforeKey = [this](TCodeEditor &target, QKeyEvent *event) { return IncrementalKey(target, event); };
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor] { UpdateCaretStatus(editor); });
    connect(commands, &TEditorCommands::CaretMoved, this, [this, editor] { UpdateCaretStatus(editor); });
    // With this policy Qt emits the signal below instead of opening the editor's built-in menu.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint &at) { ShowCodeEditorPopup(editor, editor->mapToGlobal(at)); });
    if (bookmarks)
        FBookmarks->Attach(editor);
    ApplyEditorOptions(editor);
}

// ---------------------------------------------------------------- the editor in front

bool TSearchArea::ClassesPageShown() const { return FShell.CurrentPage() == TNavigatorPage::Classes; }

// The focused editor wins if it has commands attached and lies in the main window. Otherwise the
// page decides: on the Classes page it is the method code editor, but only while a method is
// selected; on another page it is the active editor of the tabs registered under that page's tab
// name. The answer can be null, so callers test it.
TCodeEditor *TSearchArea::ActiveCodeEditor() const
{
    auto *focused = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    if (focused && TEditorCommands::Of(focused) && focused->window() == FShell.Window()->window())
        return focused;
    if (ClassesPageShown())
        return TClassMethodList::MethodSelected(FClassTree.ClassTree()) ? FClassPages.MethodCodeEditor() : nullptr;
    const QString page = TCommandTable::TabOfPage(FShell.CurrentPage());
    for (const TDocumentTabs &tabs : FDocumentTabs)
        if (tabs.NavigatorTab == page)
            return tabs.Tabs->ActiveEditor();
    return nullptr;
}

void TSearchArea::ShowMethodCodePage() { ShowPageHolding(FShell.EditorPages(), FClassPages.MethodCodeEditor()); }

void TSearchArea::UpdateCaretStatus(TCodeEditor *editor)
{
    if (!FStatusBar)
        return;
    // A null editor means that no editor is in front, and the panel is emptied.
    if (!editor) {
        FStatusBar->SetPanelText(CaretPanel, QString());
        return;
    }
    // Read on each update, so a changed setting shows at the next caret move without anything
    // being attached again.
    const bool countEmpty = FShell.Settings().ReadValue(QStringLiteral("CalculateEmptyLines")).toBool();
    FStatusBar->SetPanelText(CaretPanel, TEditorCommands::CaretStatus(*editor, countEmpty));
}

void TSearchArea::JumpToMatchingBrace()
{
    TCodeEditor *editor = ActiveCodeEditor();
    if (!editor)
        return;
    if (TEditorCommands::JumpToMatchingBrace(*editor))
        UpdateCaretStatus(editor);
    else
        FShell.SetStatusText(QStringLiteral("No matching brace at the caret"));
}

void TSearchArea::FillLabelsList()
{
    if (!FLabelsList)
        return;
    TCodeEditor *editor = ActiveCodeEditor();
    FLabelsList->clear();
    if (editor && TEditorCommands::IsObjectScript(*editor))
        FLabelsList->addItems(TEditorCommands::Labels(*editor));
    // Adding items to an empty combo box makes the first one current. Its text is removed here,
    // otherwise the box would look as if that label had been chosen.
    FLabelsList->setEditText(QString());
}

void TSearchArea::GotoChosenLabel()
{
    // While the focus is in the label box, the editor comes from the page in front and not from
    // the focus.
    TCodeEditor *editor = ActiveCodeEditor();
    // The last operand performs the jump and is reached only with both an editor and a box. If it
    // fails, the focus stays in the box and another label can be typed.
    if (!editor || !FLabelsList || !TEditorCommands::GotoLabel(*editor, FLabelsList->currentText()))
        return;
    UpdateCaretStatus(editor);
    // The box keeps the focus until its own key or click is over.
    FControlFocusTimer->setProperty("Target", QVariant::fromValue<QObject *>(editor));
    FControlFocusTimer->start();
}

// ---------------------------------------------------------------- settings

TEditorOptions TSearchArea::ReadEditorOptions() const
{
    const auto value = [this](const char *name) { return FShell.Settings().ReadValue(QString::fromLatin1(name)); };
    TEditorOptions options;
    options.FontName = value("FontName").toString();
    bool numeric = false;
    const int size = value("FontSize").toString().toInt(&numeric);
    // A stored size that is not a whole number, such as an empty text or 10.5, falls back to 10,
    // while 12 is taken as it is.
    options.FontSize = numeric ? size : 10;
    options.TabSize = value("TabSize").toInt();
    options.AutoIndent = value("AutoIndent").toBool();
    options.SmartTab = value("SmartTab").toBool();
    options.TabsToSpaces = value("TabsToSpaces").toBool();
    options.CalculateEmptyLines = value("CalculateEmptyLines").toBool();
    return options;
}

void TSearchArea::ApplyEditorOptions(TCodeEditor *editor)
{
    if (editor)
        TEditorCommands::ApplyOptions(*editor, ReadEditorOptions());
}

void TSearchArea::ApplyEditorOptionsToAll()
{
    ApplyEditorOptions(FClassPages.MethodCodeEditor());
    // The CSP editors keep their own settings.
    const QString csp = TCommandTable::TabOfPage(TNavigatorPage::CSP);
    for (const TDocumentTabs &tabs : FDocumentTabs)
        if (tabs.NavigatorTab != csp)
            for (TServerDocumentTab *tab : tabs.Tabs->AllTabs())
                ApplyEditorOptions(tab->Editor());
}

// ---------------------------------------------------------------- context menu

void TSearchArea::BuildCodeEditorPopup()
{
    // The menu object is made once and only emptied on a rebuild, so FCodeEditorPopup keeps
    // pointing to the same menu.
    if (!FCodeEditorPopup) {
        FCodeEditorPopup = new QMenu(FShell.Window());
        FCodeEditorPopup->setObjectName(QStringLiteral("CodeEditorPopup"));
        FCodeEditorPopup->setAccessibleName(QStringLiteral("Code editor menu"));
    }
    FCodeEditorPopup->clear();
    // Makes an item that looks like the shell's action and triggers it. Icon, text and shortcut
    // are taken at this moment, so later changes to the shell's action do not show here. A command
    // the shell does not have gets no item.
    const auto copy = [this](TCommandId name) {
        QAction *item = FShell.Command(name);
        if (!item)
            return;
        auto *copied = new QAction(item->icon(), item->text(), FCodeEditorPopup);
        copied->setObjectName(QStringLiteral("CodeEditorPM") + name.Name());
        copied->setShortcut(item->shortcut());
        copied->setStatusTip(item->statusTip());
        // The command's name stays on the item so that ShowCodeEditorPopup can ask whether the
        // command is enabled before the menu opens.
        copied->setProperty(kPopupCommand, name.Name());
        connect(copied, &QAction::triggered, item, &QAction::trigger);
        FCodeEditorPopup->addAction(copied);
    };
    // Unlike copy, this adds the item in any case and looks the command up only when the item is
    // chosen, so the command may be missing while the menu is built.
    const auto forward = [this](const char *name, const QString &text, TCommandId command) {
        auto *item = FCodeEditorPopup->addAction(text);
        item->setObjectName(QString::fromLatin1(name));
        item->setProperty(kPopupCommand, command.Name());
        connect(item, &QAction::triggered, this, [this, command] {
            if (QAction *target = FShell.Command(command))
                target->trigger();
        });
    };
    // These two have to stay the first items, because ShowCodeEditorPopup hides them on the
    // Classes page by their positions 0 and 1.
    forward("CodeEditorPMRun", QStringLiteral("Run..."), CommandId::tbRun);
    forward("CodeEditorPMGotoClass", QStringLiteral("GoTo Class..."), CommandId::tbGotoClass);
    copy(CommandId::miCloseRoutine);
    FCodeEditorPopup->addSeparator();
    for (const TCommandId name : {CommandId::miCut, CommandId::miCopy, CommandId::miPaste})
        copy(name);
    FCodeEditorPopup->addSeparator();
    QMenu *toggle = FCodeEditorPopup->addMenu(QStringLiteral("&Toggle Bookmarks"));
    toggle->setObjectName(QStringLiteral("CodeEditorPMToggleBookmarks"));
    QMenu *go = FCodeEditorPopup->addMenu(QStringLiteral("&Goto Bookmarks"));
    go->setObjectName(QStringLiteral("CodeEditorPMGotoBookmarks"));
    for (int n = 0; n < TGlobalBookmarksInfo::Count; ++n) {
        for (QMenu *menu : {toggle, go}) {
            QAction *item = menu->addAction(QStringLiteral("Bookmark &%1").arg(n));
            item->setCheckable(true);
            // Both submenus store the bookmark number, shifted by 10 for Goto: bookmark 3 is 3 in
            // one and 13 in the other. The Goto handler subtracts 10, and the ticks use the
            // remainder by 10, so the scheme holds for numbers 0 to 9.
            item->setData(menu == toggle ? n : n + 10);
        }
    }
    connect(toggle, &QMenu::triggered, this, [this](QAction *item) {
        if (auto *editor = qobject_cast<TCodeEditor *>(FCodeEditorPopup->property("Editor").value<QObject *>()))
            FBookmarks->Toggle(editor, item->data().toInt());
    });
    connect(go, &QMenu::triggered, this, [this](QAction *item) { FBookmarks->GoTo(item->data().toInt() - 10); });
}

void TSearchArea::ShowCodeEditorPopup(TCodeEditor *editor, const QPoint &at)
{
    // One menu serves the attached editors, and popup() returns before an item is chosen. The
    // editor is therefore left on the menu as a property, where the Toggle handler reads it.
    FCodeEditorPopup->setProperty("Editor", QVariant::fromValue<QObject *>(editor));
    // "Run..." and "GoTo Class..." belong to routines and CSP pages, not to classes.
    const bool classes = ClassesPageShown();
    const QList<QAction *> items = FCodeEditorPopup->actions();
    for (QAction *item : items)
        item->setVisible(true);
    items.at(0)->setVisible(!classes);
    items.at(1)->setVisible(!classes);
    // The items are the shell's commands on this editor: the editor takes the focus, as a click
    // gives it, and each item is on where its command is.
    editor->setFocus(Qt::PopupFocusReason);
    // Has to follow setFocus, because command conditions such as CanFind look at the focused
    // widget.
    FShell.UpdateCommands();
    for (QAction *item : items)
        if (const QString command = item->property(kPopupCommand).toString(); !command.isEmpty())
            item->setEnabled(FShell.Commands().Enabled(TCommandId::FromName(command)));
    const QList<int> numbers = FBookmarks->Table().Numbers();
    for (const char *name : {"CodeEditorPMToggleBookmarks", "CodeEditorPMGotoBookmarks"})
        if (auto *menu = FCodeEditorPopup->findChild<QMenu *>(QString::fromLatin1(name)))
            for (QAction *item : menu->actions())
                item->setChecked(numbers.contains(item->data().toInt() % 10));
    FCodeEditorPopup->popup(at);
}

// ---------------------------------------------------------------- bookmarks

TCodeEditor *TSearchArea::ShowBookmarkOwner(const TBookmarkOwner &owner)
{
    // Answers the editor that now shows the owner. The answer is null when no open tab or method
    // node matches, or when the explorer refuses the selection.
    if (owner.IsTab) {
        for (const TDocumentTabs &tabs : FDocumentTabs)
            for (TServerDocumentTab *tab : tabs.Tabs->AllTabs())
                if (TEditorBookmarks::TabOwner(tab) == owner) {
                    if (tabs.ShowPage)
                        tabs.ShowPage();
                    tabs.Tabs->Tabs()->setCurrentWidget(tab);
                    return tab->Editor();
                }
        return nullptr;
    }
    TClassExplorer &explorer = FClassTree.ClassTree();
    // Walks the tree and works out each method node's owner again, since the owner passed in is
    // compared by value and leads to no node directly.
    for (TClassNode *node = explorer.Tree().First(); node; node = explorer.Tree().Next(node)) {
        if (node->Data.Kind != ckMethod || !(TEditorBookmarks::MethodOwner(node) == owner))
            continue;
        FShell.ShowNavigatorPage(TNavigatorPage::Classes);
        // A method that is already selected is not selected again. On a refusal the Classes page
        // is already in front and stays there.
        if (explorer.Selected() != node && !explorer.Select(node))
            return nullptr;
        ShowMethodCodePage();
        return FClassPages.MethodCodeEditor();
    }
    return nullptr;
}

// ---------------------------------------------------------------- find and replace

std::unique_ptr<TSearchTarget> TSearchArea::SearchTarget(bool &methods, bool &fromEditor)
{
    // Both flags are results for the caller and are cleared first, so a null answer leaves them
    // false. methods tells a search through the class's methods from one in a single text;
    // fromEditor tells whether the search belongs to an editor rather than to the class page
    // around it.
    methods = false;
    fromEditor = false;
    TCodeEditor *code = FClassPages.MethodCodeEditor();
    auto *focusedEditor = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    // The class's methods are searched when their code editor has the focus, or on the Classes
    // page when no code editor has it, for example with the focus in the explorer.
    if (focusedEditor == code || (ClassesPageShown() && (!focusedEditor || focusedEditor == code))) {
        methods = true;
        fromEditor = focusedEditor == code;
        return std::make_unique<TOwningTarget>(*code, FClassTree.ClassTree(), [this] { ShowMethodCodePage(); });
    }
    TCodeEditor *editor = focusedEditor && TEditorCommands::Of(focusedEditor) ? focusedEditor : ActiveCodeEditor();
    // The method code editor is covered by the branch above as part of its class, so it is not
    // searched as a text of its own.
    if (!editor || editor == code)
        return nullptr;
    fromEditor = true;
    return std::make_unique<TOwningTarget>(*editor);
}

bool TSearchArea::CanFind() const
{
    if (SearchedTree())
        return true;
    // The class methods are searched from the Classes page; elsewhere the editor in front.
    auto *focused = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    // These tests follow those of SearchTarget without building a target. Change the two together,
    // or a command could be enabled with nothing to search.
    TCodeEditor *code = FClassPages.MethodCodeEditor();
    if (focused == code || (ClassesPageShown() && (!focused || focused == code)))
        return code != nullptr;
    TCodeEditor *editor = ActiveCodeEditor();
    return editor && editor != code;
}

void TSearchArea::ShowNotFound(const QString &text)
{
    ShowMessageDialog(QStringLiteral("Search string '%1' not found").arg(text), QMessageBox::Ok,
                      TMsgDlgType::mtInformation);
}

QTreeWidget *TSearchArea::SearchedTree() const
{
    QWidget *focused = QApplication::focusWidget();
    for (const QPointer<QTreeWidget> &tree : FSearchedTrees) {
        // A registered tree that has since been destroyed reads as null, and one without nodes has
        // nothing to find; both are passed over.
        if (!tree || tree->topLevelItemCount() == 0)
            continue;
        if (focused == tree)
            return tree;
        // A tree without the focus is still taken when it lies on the editor page in front, unless
        // a code editor has the focus, because then the search is meant for that editor.
        QTabWidget *pages = FShell.EditorPages();
        if (!qobject_cast<TCodeEditor *>(focused) && pages && pages->currentWidget()
            && pages->currentWidget() == PageHolding(pages, tree))
            return tree;
    }
    return nullptr;
}

void TSearchArea::FindInTree(QTreeWidget *tree, bool showDialog)
{
    // Without a node chosen the search starts at the first.
    QTreeWidgetItem *selected = tree->currentItem() ? tree->currentItem() : tree->topLevelItem(0);
    if (!selected)
        return;
    if (showDialog) {
        if (FFindForm->RunWithoutScope([this](QDialog *dialog) { return FShell.RunModal(*dialog); })
            != QDialog::Accepted)
            return;
        FTreeSearchText = FFindForm->Text();
    }
    if (FTreeSearchText.isEmpty())
        return;
    // The iterator visits a parent before its children and does not skip collapsed branches. Items
    // and captions are filled in step, so an index found in one is valid in the other.
    QList<QTreeWidgetItem *> items;
    QStringList captions;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        items << *it;
        captions << (*it)->text(0);
    }
    // Direction, case and whole words are read from the dialog object on a repeat too, so it
    // follows the last accepted request, even if that was made for an editor.
    const bool backward = FFindForm->Direction == 1;
    int from = int(items.indexOf(selected));
    // A new search may match the chosen node itself, while a repeat starts one beyond it: from
    // node 4 it goes on at 5, or at 3 when searching backward. At the ends this gives -1 or the
    // number of captions, so FindCaption has to cope with both.
    if (!showDialog)
        from += backward ? -1 : 1;
    const int found =
        FindCaption(captions, from, FTreeSearchText, FFindForm->CaseSensitive, FFindForm->WholeWords, backward);
    if (found < 0) {
        ShowNotFound(FTreeSearchText);
        return;
    }
    tree->setCurrentItem(items[found]);
    tree->scrollToItem(items[found]);
}

void TSearchArea::FindNext(bool showDialog)
{
    if (QTreeWidget *tree = SearchedTree()) {
        FindInTree(tree, showDialog);
        return;
    }
    TFindRec &rec = *FFindRec;
    if (!showDialog && rec.Text.isEmpty())
        return;
    bool methods = false;
    bool fromEditor = false;
    // The target is chosen before the dialog runs, because the choice depends on the focus and the
    // dialog takes that away.
    std::unique_ptr<TSearchTarget> target = SearchTarget(methods, fromEditor);
    if (!target)
        return;
    if (showDialog) {
        // An editor of its own is searched whole: "Global".
        if (RunSearchDialog(*FFindForm, methods, fromEditor, 0) != QDialog::Accepted)
            return;
    } else {
        // A repeat goes on from the caret. With the 1 of an entire-scope search left in place, it
        // would start over instead of moving to the next match.
        rec.Origin = 0;
        // The record may come from a search in class methods. A single editor is its own whole
        // scope, so the flag is set again here; in class methods the scope last chosen is kept.
        if (!methods)
            rec.SelectedMethodOnly = true;
    }
    if (!target->FindNext(rec))
        ShowNotFound(rec.Text);
}

int TSearchArea::RunSearchDialog(TSearchOptionsForm &form, bool methods, bool fromEditor, int editorScope)
{
    // In class methods the scope follows the selection and is fixed from the code editor; an
    // editor of its own has its scope fixed.
    const bool methodSelected = TClassMethodList::MethodSelected(FClassTree.ClassTree());
    // In class methods a selected method gives 1 and none gives 0. For a single editor the caller
    // decides: FindNext passes 0 and ReplaceText passes 1.
    const int scope = methods ? (methodSelected ? 1 : 0) : editorScope;
    const int result =
        form.RunWithScope(scope, !methods || fromEditor, [this](QDialog *dialog) { return FShell.RunModal(*dialog); });
    // Tests for Rejected and not for Accepted, because the replace dialog can also end with
    // ReplaceAllResult. A cancelled dialog leaves the search record as it was.
    if (result == QDialog::Rejected)
        return result;
    TFindRec &rec = *FFindRec;
    rec.Text = form.Text();
    rec.Origin = form.Origin;
    rec.WholeWord = form.WholeWords;
    rec.CaseSensitive = form.CaseSensitive;
    rec.Backward = form.Direction == 1;
    // An editor of its own is its whole scope.
    rec.SelectedMethodOnly = !methods || form.Scope == 1;
    return result;
}

void TSearchArea::ReplaceText()
{
    bool methods = false;
    bool fromEditor = false;
    // As in FindNext, the target has to be settled while the focus is still where the user left
    // it.
    std::unique_ptr<TSearchTarget> target = SearchTarget(methods, fromEditor);
    if (!target)
        return;
    // An editor of its own is its whole scope: "Selected method".
    const int result = RunSearchDialog(*FReplaceForm, methods, fromEditor, 1);
    if (result != QDialog::Accepted && result != TReplaceForm::ReplaceAllResult)
        return;
    TFindRec &rec = *FFindRec;
    // The replacement and its options go into this request and not into the shared record, so a
    // later Search Again only finds.
    TReplaceRequest request;
    request.Replacement = FReplaceForm->Replacement();
    request.All = FReplaceForm->ReplaceAll;
    request.Prompt = FReplaceForm->PromptOnReplace;
    // The flag is also true for a single editor, so the Yes to All answer is left out only when
    // the search runs over the whole class.
    request.OfferYesToAll = rec.SelectedMethodOnly;
    const TReplaceResult done = RunReplace(*target, rec, request, AskReplace);
    if (done.NotFound)
        ShowNotFound(rec.Text);
}

// ---------------------------------------------------------------- incremental search

void TSearchArea::ShowIncrementalText() { FShell.SetStatusText(QStringLiteral("Search for: %1").arg(FFindRec->Text)); }

void TSearchArea::StartIncrementalSearch()
{
    StopIncrementalSearch();
    FIncrementalSearch = true;
    // Needed in addition to the call above, which returns at once when no incremental search was
    // on and would leave the text of the last dialog in the record.
    FFindRec->Text.clear();
    ShowIncrementalText();
}

void TSearchArea::StopIncrementalSearch()
{
    if (!FIncrementalSearch)
        return;
    FIncrementalSearch = false;
    // The record is shared, so this also leaves Search Again without a text for editors until a
    // find or replace dialog supplies one.
    FFindRec->Text.clear();
    FShell.SetStatusText(QStringLiteral("Ready"));
}

// Answers true for a key that the search has used up and false for one that the editor should
// handle itself.
bool TSearchArea::IncrementalKey(TCodeEditor &editor, QKeyEvent *event)
{
    if (!FIncrementalSearch)
        return false;
    TFindRec &rec = *FFindRec;
    if (event->key() == Qt::Key_Backspace) {
        // Shortens the text without searching again, so the caret stays where it is. The key is
        // used up even when the text is already empty, so Backspace does not delete code during
        // the search.
        if (!rec.Text.isEmpty())
            rec.Text.chop(1);
        ShowIncrementalText();
        return true;
    }
    const QString typed = event->text();
    // Some keys that type nothing visible still carry a text: Enter gives 13 and Escape 27, both
    // below 32, and Delete can give 127. Combinations with Ctrl or Alt are ruled out whatever text
    // they carry.
    const bool printable = !typed.isEmpty() && typed.at(0).unicode() >= 32 && typed.at(0) != QChar(0x7f)
        && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    if (!printable) {
        // Shift alone or another key that types nothing leaves the search on; Enter, Escape,
        // the arrows, Ctrl and Alt end it and then act as usual.
        if (typed.isEmpty() && event->key() == Qt::Key_Shift)
            return false;
        StopIncrementalSearch();
        return false;
    }
    rec.Text += typed;
    ShowIncrementalText();
    // The search goes on from the start of the text found so far, so a longer text can match
    // at the same place.
    TCodeEditorDocument document(editor);
    // With "ab" selected at offset 40, typing c puts the caret back to 40, where "abc" can match.
    // From the end of the selection at 42 that match would be passed over.
    document.Select(document.SelectionStart(), 0, false);
    TTextSearchTarget target(document);
    // Only the origin is set for this search; case, whole words and direction stay as the last
    // dialog left them in the record.
    rec.Origin = 0;
    // The result is not used: a miss brings no message, and the typed text stays so that Backspace
    // can shorten it. The key counts as used either way, which keeps it out of the code.
    target.FindNext(rec);
    return true;
}
