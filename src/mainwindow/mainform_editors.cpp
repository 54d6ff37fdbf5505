// The main window's part of the code editors: the commands every code editor takes (comment
// toggle, Enter continuation, brace jump, caret status, label box, settings, context menu), Find,
// Search Again, Replace and the incremental search, and the bookmarks shared by all editors.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/codetext/searchtarget.h"
#include "editors/codetext/view/editorbookmarks.h"
#include "editors/codetext/view/editorcommands.h"
#include "editors/codetext/view/editordocument.h"
#include "editors/codetext/view/macrorecorder.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "mainwindow/findform.h"
#include "mainwindow/replaceform.h"

#include "classmodel/cachemembers.h"
#include "connection/vregistry.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/helpviewer.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/radiogroup.h"
#include "platform/gui/statusbarpanels.h"

#include <Qsci/qsciscintillabase.h>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// Runs a step before a combo box drops its list down: a mouse press on it, F4 or Alt+Down.
class TBeforeDropDown : public QObject
{
public:
    // The parent owns the filter; InstallEditors passes the label box itself, so the two go away
    // together.
    TBeforeDropDown(std::function<void()> step, QObject *parent) : QObject(parent), FStep(std::move(step)) {}

protected:
    // The step runs first and the event is then passed on unfiltered, so the combo box still
    // opens, now with the items the step has put in.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Null for events other than a key press, which keeps the key tests below away from them.
        const auto *key = event->type() == QEvent::KeyPress ? static_cast<QKeyEvent *>(event) : nullptr;
        if (event->type() == QEvent::MouseButtonPress
            || (key && (key->key() == Qt::Key_F4 || (key->key() == Qt::Key_Down && key->modifiers() & Qt::AltModifier))))
            FStep();
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> FStep;
};

// The macro recorder's state and the incremental search both write to this panel, so it shows
// whichever wrote last.
constexpr int ReadyPanel = 0;
constexpr int CaretPanel = 7;

// Without a current page the name is empty and matches none of the page names compared with it.
QString NavigatorPageName(QTabWidget *navigator)
{
    return navigator->currentWidget() ? navigator->currentWidget()->objectName() : QString();
}

// The methods of the current class as the class explorer holds them; the selected one is shown
// in the method code editor.
class TClassMethods : public TMethodList
{
public:
    // The method nodes are collected once, here, as plain pointers into the explorer's tree. The
    // list is therefore made anew for each search command and must not be kept past a rebuild of
    // the tree. Without a current class the list and the class name stay empty.
    TClassMethods(TClassExplorer &explorer, TCodeEditor &editor, std::function<void()> showCodePage)
        : FExplorer(explorer), FDocument(editor), FShowCodePage(std::move(showCodePage))
    {
        TClassNode *classNode = explorer.CurrentClassNode();
        if (TClassNode *group = classNode ? explorer.Tree().FindGroup(classNode, ckMethodsGroup) : nullptr)
            for (int i = 0; i < group->ChildCount(); ++i)
                if (group->Child(i)->Data.Kind == ckMethod)
                    FNodes.append(group->Child(i));
        FClassName = classNode ? ToUnicode(classNode->Text) : QString();
    }

    QString ClassName() const override { return FClassName; }
    int MethodCount() const override { return int(FNodes.size()); }
    QString MethodName(int index) const override { return ToUnicode(FNodes.at(index)->Text); }
    // The lines are joined with CR LF and none follows the last: "a" and "b" give a text of four
    // characters. A node without a method gives an empty text.
    QString StoredCode(int index) const override
    {
        const TCacheMethod *method = TClassTree::NodeMethod(&FNodes.at(index)->Data);
        QStringList lines;
        if (method)
            for (const QByteArray &line : method->Code)
                lines.append(ToUnicode(line));
        return lines.join(QStringLiteral("\r\n"));
    }
    // Gives -1 when the selected node is not a method of this class, such as the class node
    // itself.
    int SelectedMethod() const override { return int(FNodes.indexOf(FExplorer.Selected())); }
    // The explorer may refuse the selection. It is compared once more after the Code page is
    // shown, so true means that the method is still the selected one at the end.
    bool SelectMethod(int index) override
    {
        TClassNode *node = FNodes.at(index);
        if (!FExplorer.Select(node))
            return false;
        FShowCodePage();
        return FExplorer.Selected() == node;
    }
    TSearchDocument &CodeEditor() override { return FDocument; }

private:
    TClassExplorer &FExplorer;
    TCodeEditorDocument FDocument;
    std::function<void()> FShowCodePage;
    QList<TClassNode *> FNodes;
    QString FClassName;
};

// A target that owns what it searches through.
template <typename Target, typename Source>
class TOwningTarget : public TSearchTarget
{
public:
    // The parameter is empty once it has been moved from, so the target is built on FSource.
    explicit TOwningTarget(std::unique_ptr<Source> source) : FSource(std::move(source)), FTarget(*FSource) {}
    bool FindNext(TFindRec &rec) override { return FTarget.FindNext(rec); }
    bool ReplaceFound(const TFindRec &rec, const QString &text) override { return FTarget.ReplaceFound(rec, text); }
    void SkipFound(const TFindRec &rec) override { FTarget.SkipFound(rec); }

private:
    // Must stay declared before FTarget: members are built in this order and destroyed in reverse,
    // so the source exists for the target's whole life.
    std::unique_ptr<Source> FSource;
    Target FTarget;
};

// Climbs from the widget through its parents until one of them is a page of the tab widget, so the
// widget may lie at any depth. A null widget, or one outside the pages, gives null.
QWidget *PageHolding(QTabWidget *pages, QWidget *widget)
{
    for (QWidget *w = widget; w; w = w->parentWidget())
        if (pages->indexOf(w) >= 0)
            return w;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- installing

void TMainForm::InstallEditors()
{
    // Made before the first AttachCodeEditor call below, which hands editors to it.
    FBookmarks = new TEditorBookmarks(this);
    FFindForm = new TFindForm(this);
    FReplaceForm = new TReplaceForm(this);
    // The viewer is looked at when help is asked for, so it may be created after this; until then
    // the request does nothing.
    FReplaceForm->ShowHelp = [this](int context) {
        if (FHelpViewer)
            FHelpViewer->ShowContext(context);
    };
    // Held in a member, so ReplaceText asks through whatever function is set there.
    AskReplace = [](const QString &question, bool offerYesToAll) {
        QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        if (offerYesToAll)
            buttons |= QMessageBox::YesToAll;
        return ShowMessageDialog(question, buttons, TMsgDlgType::mtConfirmation);
    };
    BuildCodeEditorPopup();

    TCodeEditor *code = FClassEditor->CodeEditor();
    AttachCodeEditor(code, true, true);
    // This editor is attached without bookmarks: owners are set for the method code and for
    // document tabs.
    if (TCodeEditor *xdata = FClassEditor->XDataEditor())
        AttachCodeEditor(xdata, true, false);

    // A method's bookmarks show while its code is on the Code page; they follow their lines. The
    // caret comes back where it was in a method shown before, else stays at the editor's offset
    // (within the new text), without a selection and without a change event.
    auto showDetails = FExplorer->ShowNodeDetails;
    // The hook is kept in a copyable function object; through the shared pointer its copies use
    // one table of caret positions.
    auto carets = std::make_shared<QHash<QString, int>>();
    // The order matters. Bookmarks and caret are taken while the old text is still in the editor,
    // then the former hook shows the new node, and only then do the new owner and caret apply.
    FExplorer->ShowNodeDetails = [this, code, showDetails, carets](TClassNode *node) {
        FBookmarks->Keep(code);
        const int former = int(code->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        // An empty id means that no method was shown, so there is no position to remember.
        if (const QString leaving = FBookmarks->OwnerOf(code).Id; !leaving.isEmpty())
            carets->insert(leaving, former);
        if (showDetails)
            showDetails(node);
        const bool method = node && node->Data.Kind == ckMethod;
        // A node that is no method gets an empty owner, so the next change of node stores no caret
        // for it.
        const TBookmarkOwner owner = method ? TEditorBookmarks::MethodOwner(node) : TBookmarkOwner{};
        FBookmarks->SetOwner(code, owner);
        if (method) {
            // With no stored caret, a former offset of 120 and a new text of 80 bytes, the caret
            // goes to 80.
            const int at = qMin(carets->value(owner.Id, former), code->length());
            // Keeps cursorPositionChanged quiet, which would otherwise update the caret status
            // from here.
            const QSignalBlocker quiet(code);
            code->SendScintilla(QsciScintillaBase::SCI_SETEMPTYSELECTION, at);
        }
    };
    // The former hook is kept and called first; the method's bookmarks are then dropped while its
    // node can still be read to name the owner.
    auto deletion = FExplorer->Tree().OnDeletion;
    FExplorer->Tree().OnDeletion = [this, deletion](TClassNode *node) {
        if (deletion)
            deletion(node);
        if (node->Data.Kind == ckMethod)
            FBookmarks->RemoveOwner(TEditorBookmarks::MethodOwner(node));
    };
    FBookmarks->ShowOwner = [this](const TBookmarkOwner &owner) { return ShowBookmarkOwner(owner); };

    AddDocumentTabs(&FRoutines->Tabs(), QStringLiteral("tsRoutinesList"), FRoutines->ShowRoutinesPage);

    HookCommand(QStringLiteral("miFind"), [this] { miFindClick(); });
    HookCommand(QStringLiteral("miSearchAgain"), [this] { miSearchAgainClick(); });
    HookCommand(QStringLiteral("miIncrementalSearch"), [this] { miIncrementalSearchClick(); });
    if (QAction *search = Command(QStringLiteral("miIncrementalSearch")))
        search->setShortcut(QKeySequence(QStringLiteral("Ctrl+E")));
    HookCommand(QStringLiteral("btJumpNextBrance"), [this] { tbJumpNextBraceClick(); });

    // The label box: its drop-down lists the labels of the active editor; a chosen label (or
    // Enter on a typed one) moves the caret.
    FLabelsList->installEventFilter(new TBeforeDropDown([this] { FillLabelsList(); }, FLabelsList));
    // activated comes from a user's choice and not from filling the box, so FillLabelsList moves
    // no caret.
    connect(FLabelsList, qOverload<int>(&QComboBox::activated), this, [this] { cbLabelsListClick(); });
    if (QLineEdit *edit = FLabelsList->lineEdit())
        connect(edit, &QLineEdit::returnPressed, this, [this] { cbLabelsListClick(); });
    // The target travels as a property of the timer, set by cbLabelsListClick. If it is no widget,
    // nothing gets the focus.
    connect(FControlFocusTimer, &QTimer::timeout, this, [this] {
        if (auto *editor = qobject_cast<QWidget *>(FControlFocusTimer->property("Target").value<QObject *>()))
            editor->setFocus();
    });

    // The caret status and the incremental search follow the focus. The focus also moves while a
    // window's children are being destroyed, so the handler walks no child list: the action it
    // needs is looked up once, here.
    const QPointer<QAction> braceAction = Command(QStringLiteral("btJumpNextBrance"));
    // Three cases: focus on an editor with commands fills the status and labels; focus elsewhere
    // in this window, except on the navigation toolbar, clears them; focus on nothing or in
    // another window leaves them alone. The toolbar is left out so that using the label box does
    // not empty it.
    FFocusConnection = connect(qApp, &QApplication::focusChanged, this, [this, braceAction](QWidget *old, QWidget *now) {
        // The search belongs to the editor that had the focus, so it ends even when the focus goes
        // to no widget at all.
        if (qobject_cast<TCodeEditor *>(old) && old != now)
            StopIncrementalSearch();
        auto *editor = qobject_cast<TCodeEditor *>(now);
        QAction *brace = braceAction.data();
        if (editor && TEditorCommands::Of(editor)) {
            UpdateCaretStatus(editor);
            FillLabelsList();
            if (brace)
                brace->setEnabled(TEditorCommands::IsObjectScript(*editor));
        } else if (now && window() == now->window() && !FNavigationToolbar->isAncestorOf(now)) {
            // Leaving the editors empties the label box; its drop-down fills it again.
            if (qobject_cast<TCodeEditor *>(old)) {
                // clear() removes the items; the typed text is emptied separately.
                FLabelsList->clear();
                FLabelsList->setEditText(QString());
            }
            UpdateCaretStatus(nullptr);
            if (brace)
                brace->setEnabled(false);
        }
    });
}

// Used for the routine tabs and the CSP tabs alike. Tabs already open are attached in the loop,
// later ones through TabCreated.
void TMainForm::AddDocumentTabs(TServerDocumentTabs *tabs, const QString &navigatorPage,
                                const std::function<void()> &ShowPage)
{
    // The entry is what ActiveCodeEditor looks up by navigator page and what ShowBookmarkOwner
    // walks to find a tab.
    FDocumentTabs.append({tabs, navigatorPage, ShowPage});
    tabs->ReadOnlyTyping = [this] { ShowLockMessage(); };
    for (TServerDocumentTab *tab : tabs->AllTabs())
        AttachCodeEditor(tab->Editor(), false, true);
    // The editor is attached to the bookmarks first and gets its owner second.
    connect(tabs, &TServerDocumentTabs::TabCreated, this, [this](TServerDocumentTab *tab) {
        AttachCodeEditor(tab->Editor(), false, true);
        FBookmarks->SetOwner(tab->Editor(), TEditorBookmarks::TabOwner(tab));
    });
    // The signal comes before the tab is gone, so its owner can still be worked out from it.
    connect(tabs, &TServerDocumentTabs::TabRemoving, this,
            [this](TServerDocumentTab *tab) { FBookmarks->RemoveOwner(TEditorBookmarks::TabOwner(tab)); });
    // There may be no active tab; the label box is refilled in that case too.
    connect(tabs, &TServerDocumentTabs::ActiveTabChanged, this, [this, tabs] {
        if (TServerDocumentTab *tab = tabs->ActiveTab())
            FBookmarks->SetOwner(tab->Editor(), TEditorBookmarks::TabOwner(tab));
        FillLabelsList();
    });
}

// Every editor that takes the shared commands passes through here once. The first flag is handed
// on to the commands, the second decides about bookmarks.
void TMainForm::AttachCodeEditor(TCodeEditor *editor, bool classEditor, bool bookmarks)
{
    TEditorCommands *commands = TEditorCommands::Attach(editor, classEditor);
    // One keyboard macro for every editor; its state shows in the status bar.
    auto *macros = findChild<TMacroRecorder *>(QStringLiteral("SynMacroRecorder"), Qt::FindDirectChildrenOnly);
    // Created with the first editor and found again by object name among the window's direct
    // children, so later editors share it.
    if (!macros) {
        macros = new TMacroRecorder(this);
        macros->setObjectName(QStringLiteral("SynMacroRecorder"));
        connect(macros, &TMacroRecorder::StateChanged, this, [this](TMacroRecorder::TState state) {
            FStatusBar->SetPanelText(ReadyPanel, TMacroRecorder::StateText(state));
        });
    }
    macros->Attach(editor);
    // IncrementalKey sees the key first; its true says that the search has used it.
    commands->BeforeKey = [this](TCodeEditor &target, QKeyEvent *event) { return IncrementalKey(target, event); };
    connect(editor, &QsciScintilla::cursorPositionChanged, this, [this, editor] { UpdateCaretStatus(editor); });
    connect(commands, &TEditorCommands::CaretMoved, this, [this, editor] { UpdateCaretStatus(editor); });
    // With this policy a right click only emits the signal, and the shared menu is shown for this
    // editor.
    editor->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(editor, &QWidget::customContextMenuRequested, this,
            [this, editor](const QPoint &at) { ShowCodeEditorPopup(editor, editor->mapToGlobal(at)); });
    if (bookmarks)
        FBookmarks->Attach(editor);
    ApplyEditorOptions(editor);
}

// ---------------------------------------------------------------- the editor in front

TCodeEditor *TMainForm::ActiveCodeEditor() const
{
    // The focused editor wins if it has the shared commands and sits in this window. Otherwise the
    // navigator page decides, which keeps an answer available while a menu or the label box has
    // the focus.
    auto *focused = qobject_cast<TCodeEditor *>(QApplication::focusWidget());
    if (focused && TEditorCommands::Of(focused) && focused->window() == window())
        return focused;
    const QString page = NavigatorPageName(FNavigator);
    if (page == QLatin1String("tsClasses")) {
        const TClassNode *node = FExplorer->Selected();
        // Without a selected method the class page has no active editor, even though its code
        // editor exists.
        return node && node->Data.Kind == ckMethod ? FClassEditor->CodeEditor() : nullptr;
    }
    for (const TDocumentTabs &tabs : FDocumentTabs)
        if (tabs.NavigatorPage == page)
            return tabs.Tabs->ActiveEditor();
    // Reached for navigator pages that registered no document tabs; callers must expect null.
    return nullptr;
}

void TMainForm::UpdateCaretStatus(TCodeEditor *editor)
{
    if (!editor) {
        FStatusBar->SetPanelText(CaretPanel, QString());
        return;
    }
    // Read at each update, so a changed setting shows with the next caret move.
    const bool countEmpty = FSettings.ReadValue(QStringLiteral("CalculateEmptyLines")).toBool();
    FStatusBar->SetPanelText(CaretPanel, TEditorCommands::CaretStatus(*editor, countEmpty));
}

void TMainForm::tbJumpNextBraceClick()
{
    if (TCodeEditor *editor = ActiveCodeEditor(); editor && TEditorCommands::JumpToMatchingBrace(*editor))
        UpdateCaretStatus(editor);
}

void TMainForm::FillLabelsList()
{
    TCodeEditor *editor = ActiveCodeEditor();
    // Filling an empty combo box makes its first item current, so the edit text is cleared at the
    // end; otherwise the box would show a label nobody chose.
    FLabelsList->clear();
    if (editor && TEditorCommands::IsObjectScript(*editor))
        FLabelsList->addItems(TEditorCommands::Labels(*editor));
    FLabelsList->setEditText(QString());
}

void TMainForm::cbLabelsListClick()
{
    // The label box normally has the focus here, so the editor is found through the navigator
    // page.
    TCodeEditor *editor = ActiveCodeEditor();
    if (!editor || !TEditorCommands::GotoLabel(*editor, FLabelsList->currentText()))
        return;
    UpdateCaretStatus(editor);
    // The box keeps the focus until its own key or click is over.
    FControlFocusTimer->setProperty("Target", QVariant::fromValue<QObject *>(editor));
    FControlFocusTimer->start();
}

// ---------------------------------------------------------------- settings

TEditorOptions TMainForm::ReadEditorOptions() const
{
    const auto value = [this](const char *name) { return FSettings.ReadValue(QString::fromLatin1(name)); };
    TEditorOptions options;
    options.FontName = value("FontName").toString();
    bool numeric = false;
    // Read as text so that a missing or non-numeric value can be told from a number: "12" gives
    // 12, while "" or "abc" gives the default of 10.
    const int size = value("FontSize").toString().toInt(&numeric);
    options.FontSize = numeric ? size : 10;
    options.TabSize = value("TabSize").toInt();
    options.AutoIndent = value("AutoIndent").toBool();
    options.SmartTab = value("SmartTab").toBool();
    options.TabsToSpaces = value("TabsToSpaces").toBool();
    options.CalculateEmptyLines = value("CalculateEmptyLines").toBool();
    return options;
}

void TMainForm::ApplyEditorOptions(TCodeEditor *editor)
{
    if (editor)
        TEditorCommands::ApplyOptions(*editor, ReadEditorOptions());
}

void TMainForm::ApplyEditorOptionsToAll()
{
    // Callable before the editors exist: without the class editor nothing is done, and the
    // routines are tested separately below.
    if (!FClassEditor)
        return;
    ApplyEditorOptions(FClassEditor->CodeEditor());
    // The CSP editors keep their own settings.
    if (FRoutines)
        for (TServerDocumentTab *tab : FRoutines->Tabs().AllTabs())
            ApplyEditorOptions(tab->Editor());
}

// ---------------------------------------------------------------- context menu

void TMainForm::BuildCodeEditorPopup()
{
    // The menu object is made once and refilled by later calls, so the pointer stays the same.
    if (!FCodeEditorPopup) {
        FCodeEditorPopup = new QMenu(this);
        FCodeEditorPopup->setObjectName(QStringLiteral("CodeEditorPopup"));
    }
    FCodeEditorPopup->clear();
    // The copy is an action of its own that triggers the original, so whatever handler is hooked
    // there runs. A command the window does not have is left out of the menu.
    const auto copy = [this](const QString &name) {
        QAction *item = Command(name);
        if (!item)
            return;
        auto *copied = new QAction(item->icon(), item->text(), FCodeEditorPopup);
        copied->setObjectName(QStringLiteral("CodeEditorPM") + name);
        copied->setShortcut(item->shortcut());
        copied->setStatusTip(item->statusTip());
        connect(copied, &QAction::triggered, item, &QAction::trigger);
        FCodeEditorPopup->addAction(copied);
    };
    // This item and the next must stay the first two: ShowCodeEditorPopup hides them by their
    // positions 0 and 1.
    auto *run = FCodeEditorPopup->addAction(QStringLiteral("Run..."));
    run->setObjectName(QStringLiteral("CodeEditorPMRun"));
    // The command is looked up at the click, so a command added after the menu was built is found
    // too.
    connect(run, &QAction::triggered, this, [this] {
        if (QAction *item = Command(QStringLiteral("tbRun")))
            item->trigger();
    });
    auto *gotoClass = FCodeEditorPopup->addAction(QStringLiteral("GoTo Class..."));
    gotoClass->setObjectName(QStringLiteral("CodeEditorPMGotoClass"));
    connect(gotoClass, &QAction::triggered, this, [this] {
        if (QAction *item = Command(QStringLiteral("tbGotoClass")))
            item->trigger();
    });
    copy(QStringLiteral("miCloseRoutine"));
    FCodeEditorPopup->addSeparator();
    for (const char *name : {"miCut", "miCopy", "miPaste"})
        copy(QString::fromLatin1(name));
    FCodeEditorPopup->addSeparator();
    QMenu *toggle = FCodeEditorPopup->addMenu(QStringLiteral("&Toggle Bookmarks"));
    toggle->setObjectName(QStringLiteral("CodeEditorPMToggleBookmarks"));
    QMenu *go = FCodeEditorPopup->addMenu(QStringLiteral("&Goto Bookmarks"));
    go->setObjectName(QStringLiteral("CodeEditorPMGotoBookmarks"));
    for (int n = 0; n < TGlobalBookmarksInfo::Count; ++n) {
        for (QMenu *menu : {toggle, go}) {
            QAction *item = menu->addAction(QStringLiteral("Bookmark &%1").arg(n));
            item->setCheckable(true);
            // The number also tells the two menus apart: bookmark 3 carries 3 in the toggle menu
            // and 13 in the goto menu.
            item->setData(menu == toggle ? n : n + 10);
        }
    }
    // The menu is shared, so the editor comes from the property that ShowCodeEditorPopup sets on
    // each showing.
    connect(toggle, &QMenu::triggered, this, [this](QAction *item) {
        if (auto *editor = qobject_cast<TCodeEditor *>(FCodeEditorPopup->property("Editor").value<QObject *>()))
            FBookmarks->Toggle(editor, item->data().toInt());
    });
    // No editor is needed, as the bookmark knows its owner; 13 goes to bookmark 3.
    connect(go, &QMenu::triggered, this, [this](QAction *item) { FBookmarks->GoTo(item->data().toInt() - 10); });
}

void TMainForm::ShowCodeEditorPopup(TCodeEditor *editor, const QPoint &at)
{
    // popup() returns at once and the choice comes later, so the editor is stored on the menu.
    FCodeEditorPopup->setProperty("Editor", QVariant::fromValue<QObject *>(editor));
    // "Run..." and "GoTo Class..." belong to routines and CSP pages, not to classes.
    const bool classes = NavigatorPageName(FNavigator) == QLatin1String("tsClasses");
    const QList<QAction *> items = FCodeEditorPopup->actions();
    // The menu keeps its state between showings, so all items are shown again before the first two
    // are hidden for classes.
    for (QAction *item : items)
        item->setVisible(true);
    items.at(0)->setVisible(!classes);
    items.at(1)->setVisible(!classes);
    const QList<int> numbers = FBookmarks->Table().Numbers();
    for (const char *name : {"CodeEditorPMToggleBookmarks", "CodeEditorPMGotoBookmarks"})
        if (auto *menu = FCodeEditorPopup->findChild<QMenu *>(QString::fromLatin1(name)))
            for (QAction *item : menu->actions())
                item->setChecked(numbers.contains(item->data().toInt() % 10));
    FCodeEditorPopup->popup(at);
}

// ---------------------------------------------------------------- bookmarks

TCodeEditor *TMainForm::ShowBookmarkOwner(const TBookmarkOwner &owner)
{
    // A tab owner is looked for in the registered document tabs, any other among the method nodes
    // of the tree. Null tells the caller that the owner is gone or could not be shown.
    if (owner.IsTab) {
        for (const TDocumentTabs &tabs : FDocumentTabs)
            for (TServerDocumentTab *tab : tabs.Tabs->AllTabs())
                if (TEditorBookmarks::TabOwner(tab) == owner) {
                    // The navigator and editor pages come forward first, then the tab is selected
                    // within them.
                    if (tabs.ShowPage)
                        tabs.ShowPage();
                    tabs.Tabs->Tabs()->setCurrentWidget(tab);
                    return tab->Editor();
                }
        return nullptr;
    }
    for (TClassNode *node = FExplorer->Tree().First(); node; node = FExplorer->Tree().Next(node)) {
        if (node->Data.Kind != ckMethod || !(TEditorBookmarks::MethodOwner(node) == owner))
            continue;
        if (QWidget *classes = FNavigator->findChild<QWidget *>(QStringLiteral("tsClasses")))
            FNavigator->setCurrentWidget(classes);
        // A method already selected is not selected again. A refused selection gives null and
        // leaves the editor page as it was.
        if (FExplorer->Selected() != node && !FExplorer->Select(node))
            return nullptr;
        // Done after the selection, so the Code page is the one left in front.
        if (QWidget *page = PageHolding(FEditorPages, FClassEditor->CodeEditor()))
            FEditorPages->setCurrentWidget(page);
        return FClassEditor->CodeEditor();
    }
    return nullptr;
}

// ---------------------------------------------------------------- find and replace

std::unique_ptr<TSearchTarget> TMainForm::SearchTarget(bool &methods, bool &fromEditor)
{
    // Both are reset first, so they are defined even when null is returned.
    methods = false;
    fromEditor = false;
    TCodeEditor *code = FClassEditor->CodeEditor();
    QWidget *focused = QApplication::focusWidget();
    auto *focusedEditor = qobject_cast<TCodeEditor *>(focused);
    const bool classPage = NavigatorPageName(FNavigator) == QLatin1String("tsClasses");
    // With the focus in the method code editor both flags become true. On the Classes page with
    // the focus in the tree, methods is true and fromEditor false. Another code editor with the
    // focus falls through and is searched by itself.
    if (focusedEditor == code || (classPage && (!focusedEditor || focusedEditor == code))) {
        methods = true;
        fromEditor = focusedEditor == code;
        auto list = std::make_unique<TClassMethods>(*FExplorer, *code, [this, code] {
            if (QWidget *page = PageHolding(FEditorPages, code))
                FEditorPages->setCurrentWidget(page);
        });
        return std::make_unique<TOwningTarget<TMethodsSearchTarget, TClassMethods>>(std::move(list));
    }
    TCodeEditor *editor = focusedEditor && TEditorCommands::Of(focusedEditor) ? focusedEditor : ActiveCodeEditor();
    // The method code is searched through the method list above and never as a plain text.
    if (!editor || editor == code)
        return nullptr;
    // Also true when the editor was found through the page and does not have the focus.
    fromEditor = true;
    return std::make_unique<TOwningTarget<TTextSearchTarget, TCodeEditorDocument>>(
        std::make_unique<TCodeEditorDocument>(*editor));
}

void TMainForm::ShowNotFound(const QString &text)
{
    ShowMessageDialog(QStringLiteral("Search string '%1' not found").arg(text), QMessageBox::Ok,
                      TMsgDlgType::mtInformation);
}

// An empty tree is never searched. With items, the focus on the tree is enough; otherwise its page
// must be in front and the focus must not be in a code editor.
bool TMainForm::GlobalTreeSearched() const
{
    QTreeWidget *tree = FGlobals ? FGlobals->Tree() : nullptr;
    if (!tree || tree->topLevelItemCount() == 0)
        return false;
    QWidget *focused = QApplication::focusWidget();
    if (focused == tree)
        return true;
    return !qobject_cast<TCodeEditor *>(focused) && FEditorPages->currentWidget() == PageHolding(FEditorPages, tree);
}

void TMainForm::FindInGlobalTree(bool showDialog)
{
    QTreeWidget *tree = FGlobals->Tree();
    // The search starts from the current item, so without one nothing happens.
    QTreeWidgetItem *selected = tree->currentItem();
    if (!selected)
        return;
    if (showDialog) {
        if (FFindForm->RunWithoutScope(RunDialog) != QDialog::Accepted)
            return;
        // Kept apart from FFindRec, so a search in the tree leaves the text of the last editor
        // search alone.
        FGlobalTreeSearchText = FFindForm->Text();
    }
    if (FGlobalTreeSearchText.isEmpty())
        return;
    // Both lists are filled in the same walk, so an index in the captions is also the index of its
    // item.
    QList<QTreeWidgetItem *> items;
    QStringList captions;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        items << *it;
        captions << (*it)->text(0);
    }
    const bool backward = FFindForm->Direction == 1;
    // After the dialog the selected item itself can match. Searching again steps past it: from
    // item 4 it starts at 5, or at 3 when going backward.
    int from = int(items.indexOf(selected));
    if (!showDialog)
        from += backward ? -1 : 1;
    const int found =
        FindCaption(captions, from, FGlobalTreeSearchText, FFindForm->CaseSensitive, FFindForm->WholeWords, backward);
    if (found < 0) {
        ShowNotFound(FGlobalTreeSearchText);
        return;
    }
    tree->setCurrentItem(items[found]);
    tree->scrollToItem(items[found]);
}

void TMainForm::miFindClick()
{
    if (GlobalTreeSearched()) {
        FindInGlobalTree(true);
        return;
    }
    bool methods = false;
    bool fromEditor = false;
    // Chosen before the dialog opens, because the choice depends on the focus, which the dialog
    // takes.
    std::unique_ptr<TSearchTarget> target = SearchTarget(methods, fromEditor);
    if (!target)
        return;
    // An editor of its own is searched whole: "Global".
    if (RunSearchDialog(*FFindForm, methods, fromEditor, 0) != QDialog::Accepted)
        return;
    if (!target->FindNext(*FFindRec))
        ShowNotFound(FFindRec->Text);
}

// Find and Replace share this: it opens the form with a scope and moves the answers into FFindRec,
// which the search and Search Again then read.
int TMainForm::RunSearchDialog(TSearchOptionsForm &form, bool methods, bool fromEditor, int editorScope)
{
    // In class methods the scope follows the selection and is fixed from the code editor; an
    // editor of its own has its scope fixed.
    const bool methodSelected = FExplorer->Selected() && FExplorer->Selected()->Data.Kind == ckMethod;
    // In class methods a selected method gives 1 and any other node 0. Elsewhere the caller's
    // value counts: 0 from Find, 1 from Replace.
    const int scope = methods ? (methodSelected ? 1 : 0) : editorScope;
    const int result = form.RunWithScope(scope, !methods || fromEditor, RunDialog);
    // FFindRec is left untouched, so Search Again still repeats the former search. Any result but
    // this one, such as replace all, fills it.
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

void TMainForm::miSearchAgainClick()
{
    if (GlobalTreeSearched()) {
        FindInGlobalTree(false);
        return;
    }
    TFindRec &rec = *FFindRec;
    // Also empty after an incremental search, since StopIncrementalSearch clears the shared text.
    if (rec.Text.isEmpty())
        return;
    bool methods = false;
    bool fromEditor = false;
    std::unique_ptr<TSearchTarget> target = SearchTarget(methods, fromEditor);
    if (!target)
        return;
    // Goes on from the caret, whatever origin the last dialog set.
    rec.Origin = 0;
    // The record may come from a search over all methods; an editor of its own is one text, so the
    // flag is set as RunSearchDialog would.
    if (!methods)
        rec.SelectedMethodOnly = true;
    if (!target->FindNext(rec))
        ShowNotFound(rec.Text);
}

void TMainForm::ReplaceText()
{
    bool methods = false;
    bool fromEditor = false;
    // As in Find, the target is taken while the focus is still where the user left it.
    std::unique_ptr<TSearchTarget> target = SearchTarget(methods, fromEditor);
    if (!target)
        return;
    // An editor of its own is its whole scope: "Selected method".
    const int result = RunSearchDialog(*FReplaceForm, methods, fromEditor, 1);
    // The form has two ways to accept, plain and replace all; anything else ends the command.
    if (result != QDialog::Accepted && result != TReplaceForm::ReplaceAllResult)
        return;
    TFindRec &rec = *FFindRec;
    TReplaceRequest request;
    request.Replacement = FReplaceForm->Replacement();
    request.All = FReplaceForm->ReplaceAll;
    request.Prompt = FReplaceForm->PromptOnReplace;
    request.OfferYesToAll = rec.SelectedMethodOnly;
    // RunReplace asks through this callback. A closed box or any unexpected button counts as
    // Cancel.
    const TReplaceResult done = RunReplace(*target, rec, request, [this](const QString &question, bool yesToAll) {
        switch (AskReplace(question, yesToAll)) {
        case QMessageBox::Yes:
            return TReplaceAnswer::Yes;
        case QMessageBox::YesToAll:
            return TReplaceAnswer::YesToAll;
        case QMessageBox::No:
            return TReplaceAnswer::No;
        default:
            return TReplaceAnswer::Cancel;
        }
    });
    if (done.NotFound)
        ShowNotFound(rec.Text);
}

// ---------------------------------------------------------------- incremental search

void TMainForm::miIncrementalSearchClick()
{
    // Ends a running search first, so choosing the command again starts with an empty text.
    StopIncrementalSearch();
    FIncrementalSearch = true;
    // The record is shared with Find, so its last text is dropped here.
    FFindRec->Text.clear();
    FStatusBar->SetPanelText(ReadyPanel, QStringLiteral("Search for: %1").arg(FFindRec->Text));
}

void TMainForm::StopIncrementalSearch()
{
    // This runs whenever an editor loses the focus; without the test it would wipe the last Find
    // text and the status panel each time.
    if (!FIncrementalSearch)
        return;
    FIncrementalSearch = false;
    FFindRec->Text.clear();
    FStatusBar->SetPanelText(ReadyPanel, QStringLiteral("Ready"));
}

// True means that the key went into the search text and must not reach the editor; false lets it
// act as usual.
bool TMainForm::IncrementalKey(TCodeEditor &editor, QKeyEvent *event)
{
    if (!FIncrementalSearch)
        return false;
    TFindRec &rec = *FFindRec;
    const auto showStatus = [&] {
        FStatusBar->SetPanelText(ReadyPanel, QStringLiteral("Search for: %1").arg(rec.Text));
    };
    // Tested before the printable check, because Backspace types a control character and would end
    // the search there. It shortens the text without searching again, and an empty text keeps the
    // search on.
    if (event->key() == Qt::Key_Backspace) {
        if (!rec.Text.isEmpty())
            rec.Text.chop(1);
        showStatus();
        return true;
    }
    const QString typed = event->text();
    // "a" has code 97 and passes; Enter types 13 and does not. With Ctrl or Alt held no key counts
    // as text.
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
    showStatus();
    // The search goes on from the start of the text found so far, so a longer text can match
    // at the same place.
    TCodeEditorDocument document(editor);
    // With "ab" found at 10 and "c" typed, the selection from 10 to 12 shrinks to the caret at 10,
    // so "abc" at 10 can be found.
    document.Select(document.SelectionStart(), 0, false);
    TTextSearchTarget target(document);
    rec.Origin = 0;
    // The result is not used: after a miss the typed text stays in the panel and can be shortened
    // with Backspace.
    target.FindNext(rec);
    return true;
}
