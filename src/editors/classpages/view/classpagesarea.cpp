#include "editors/classpages/view/classpagesarea.h"

#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classpages/classeditor.h"
#include "editors/storage/gui/storagepage.h"
#include "editors/storage/storagerules.h"
#include "shell/commandtable.h"
#include "shell/designservice.h"
#include "shell/projectservice.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"
#include "workspace/loadedclasses.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/readonlynotice.h"
#include "platform/gui/textprompt.h"

#include "platform/gui/commandids.h"
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScopeGuard>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QTreeWidget>
#include <Qsci/qsciscintilla.h>

namespace {

constexpr int OwnMemberImage = 5;

const QList<TCommandId> kSave{CommandId::miSave, CommandId::tbSave};
const QList<TCommandId> kCompile{CommandId::miCompile, CommandId::tbCompile};

// The pages the window adds beside the class editor's own.
bool WindowPage(const QString &name)
{
    static const QStringList pages = {"tsDesign",     "DFMSheet",       "tsProjOptions",
                                      "tsGlobalView", "tsRoutinesView", "tsCSPsView"};
    return pages.contains(name);
}

bool InsideTabBar(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QTabBar *>(w))
            return true;
    return false;
}

} // namespace

TClassPagesArea::TClassPagesArea(TStudioShell &shell, TClassEditor &editor, const TServiceLink<TDesignService> &design,
                                 const TServiceLink<TProjectService> &projects)
    : QObject(shell.Window()), FShell(shell), FEditor(editor), FDesign(design)
{
    setObjectName(QStringLiteral("ClassPagesArea"));
    // The explorer and the class commands tell and ask the user through the notifier the
    // connection was given.
    FExplorer = std::make_unique<TClassExplorer>(shell.Workspace(), shell.Connection().Notify(), &shell.Settings());
    // Before the project area exists no project is open: the explorer shows every class.
    FExplorer->ProjectClassNames = [&projects]() -> std::optional<QByteArrayList> {
        return projects.Provided() ? projects->ProjectClassNames() : std::nullopt;
    };
    FPanel = new TClassExplorerPanel(*FExplorer);
    InstallExplorer();
    InstallEditor();
    InstallCommands();
    // Every loaded class's document saves, applies the pages' edits and reads again through the
    // pages.
    FExplorer->Classes().SetEditor(this);
}

TClassPagesArea::~TClassPagesArea()
{
    FExplorer->Classes().SetEditor(nullptr);
    delete FPanel.data();
}

// ---------------------------------------------------------------- the class explorer

void TClassPagesArea::InstallExplorer()
{
    TClassExplorer &explorer = *FExplorer;
    // A class locked by another user, mapped from another namespace or refused by the hook shows
    // its pages read-only; the routine and CSP areas add their kinds.
    FShell.Locks().ApplyObjectReadOnly = [this](const QByteArray &name, TObjectKind kind, bool readOnly) {
        FLockMessageShown = false;
        if (kind == TObjectKind::Class && !name.isEmpty())
            SetReadOnly(readOnly);
    };
    explorer.ShowPagesByTag = [this](int tag) { FShell.ShowPagesByTag(tag); };
    explorer.ClassesPageShown = [this] {
        const TNavigatorPage page = FShell.CurrentPage();
        return page == TNavigatorPage::Classes || page == TNavigatorPage::ObjectInspector;
    };
    explorer.OnClassCommandsEnabled = [this](bool enabled) {
        FClassCommandsEnabled = enabled;
        // Without a class to work on, its pages go (last first); the next class shown brings
        // its own back.
        if (!enabled)
            HideClassPages();
        FShell.UpdateCommands();
    };
    FPanel->Tree()->ShowPath = [](const QString &path) { ShowInfo(path); };
    // The pages show the class the tree shows selected: a selection made without moving the
    // current item (assistive technology, a click with a modifier) moves it too.
    QTreeWidget *tree = FPanel->Tree();
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [tree] {
        const QList<QTreeWidgetItem *> selected = tree->selectedItems();
        if (selected.size() == 1 && selected.first() != tree->currentItem())
            tree->setCurrentItem(selected.first());
    });
}

std::optional<TClassPagesArea::TSelection> TClassPagesArea::Selection() const
{
    TClassNode *node = FExplorer->Selected();
    TClassNode *classNode = ClassNodeOf(node);
    if (!classNode)
        return std::nullopt;
    return TSelection{ToUnicode(classNode->Text), node == classNode ? QString() : ToUnicode(node->Text)};
}

// ---------------------------------------------------------------- answers for the other areas

QByteArrayList TClassPagesArea::ClassListNames() const { return LoadedClassNames(); }

TCacheClass *TClassPagesArea::FindLoadedClass(const QByteArray &name) const { return FExplorer->FindLoadedClass(name); }

QByteArrayList TClassPagesArea::LoadedClassNames() const
{
    QByteArrayList names;
    const TLoadedClasses &classes = FExplorer->Classes();
    for (int i = 0; i < classes.Count(); ++i)
        names << classes.At(i)->Name;
    return names;
}

TClassDocument *TClassPagesArea::ClassDocument(const QByteArray &name) const
{
    return FExplorer->Classes().DocumentOf(FExplorer->Classes().Find(name));
}

void TClassPagesArea::ClassEdited(TCacheClass &cls)
{
    // The first node that shows the class takes the edit; the others (a property's type class
    // shown below it) show its state.
    bool taken = false;
    TClassTree &tree = FExplorer->Tree();
    for (TClassNode *node = tree.First(); node; node = tree.Next(node)) {
        if (node->Data.Kind != ckClass || node->Data.Class != &cls)
            continue;
        if (taken)
            FExplorer->ShowClassState(node);
        else
            FExplorer->ClassEdited(node);
        taken = true;
    }
}

TClassNode *TClassPagesArea::SelectedNode() const { return FExplorer->Selected(); }

TClassNode *TClassPagesArea::CurrentClassNode() const { return FExplorer->CurrentClassNode(); }

bool TClassPagesArea::SelectNode(TClassNode *node) { return FExplorer->Select(node); }

void TClassPagesArea::WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener)
{
    auto chained = FExplorer->OnClassNamesLoaded;
    FExplorer->OnClassNamesLoaded = [listener, chained](const QByteArrayList &names) {
        listener(names);
        if (chained)
            chained(names);
    };
}

bool TClassPagesArea::ShowClass(const QByteArray &name)
{
    TClassNode *node = FExplorer->Tree().FindCaption(name);
    if (!node)
        return false;
    FShell.ShowNavigatorPage(TNavigatorPage::Classes);
    FExplorer->Select(node);
    FShell.EditorPages()->setCurrentWidget(FShell.EditorPage(QStringLiteral("tsClass")));
    return true;
}

QByteArray TClassPagesArea::SelectedClassName(int deepest) const
{
    const TClassNode *node = FExplorer->Selected();
    if (!node || node->Level() > deepest)
        return {};
    while (node->Parent())
        node = node->Parent();
    return node->Text;
}

void TClassPagesArea::ReloadSelectedClass()
{
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
}

void TClassPagesArea::ListClass(const QByteArray &name)
{
    if (!FExplorer->FindLoadedClass(name))
        FExplorer->AddListedClass(name);
}

void TClassPagesArea::SelectClassNode(const QByteArray &name)
{
    if (TClassNode *node = FExplorer->Tree().FindCaption(name))
        FExplorer->Select(node);
}

void TClassPagesArea::AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow)
{
    QMenu *popup = FShell.Window()->findChild<QMenu *>(QStringLiteral("PopupMenu2"));
    if (!popup)
        return;
    popup->addAction(item);
    // A sub-menu belongs to the pop-up it opens from.
    if (QMenu *menu = item->menu())
        menu->setParent(popup, menu->windowFlags());
    if (beforeShow)
        connect(popup, &QMenu::aboutToShow, item, beforeShow);
}

// ---------------------------------------------------------------- the class editor's pages

void TClassPagesArea::TakeFirstChangeLock()
{
    if (!FExplorer->PaneChanged() || FReadOnly || FExplorer->TreeBusy() || !FShell.Connection().Active()
        || FShell.Connection().IsBusy())
        return;
    TClassNode *node = FExplorer->Selected();
    TClassNode *classNode = ClassNodeOf(node);
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    TClassDocument *document = FExplorer->Classes().DocumentOf(cls);
    if (!cls || !document || document->EditLockHeld() || cls->System)
        return;
    ReleaseFirstChangeLock();
    // The class's document takes the lock and holds it: for the change once it is applied, or
    // until the pages drop it.
    if (document->TakeEditLock()) {
        FPendingLockClass = cls->Name;
        return;
    }
    // Refused (the user was told who holds it): the typing is taken back and the class is read-only
    // while the other user holds it.
    FExplorer->SetPaneChanged(false);
    FShell.Locks().SetHeldElsewhere(cls->Name, TObjectKind::Class);
    FExplorer->ShowNodeDetails(node);
    FShell.UpdateCommands();
}

void TClassPagesArea::ReleaseFirstChangeLock()
{
    if (FPendingLockClass.isEmpty())
        return;
    // Taken for edits that never reached the class: the document gives it back while the class
    // holds no edit (one that does keeps it as its edit lock).
    const QByteArray name = std::exchange(FPendingLockClass, QByteArray());
    TClassDocument *document = FExplorer->Classes().DocumentOf(FExplorer->FindLoadedClass(name));
    if (document && !document->Modified())
        document->ReleaseEditLock();
}

void TClassPagesArea::InstallEditor()
{
    TClassEditor &editor = FEditor;
    TClassExplorer &explorer = *FExplorer;

    editor.IsFormClass = [this](const QByteArray &name) {
        return FShell.Connection().Active() && FShell.Workspace().IsFormClass(name, true);
    };
    explorer.ShowNodeDetails = [this](TClassNode *node) {
        if (!node) {
            FEditor.Clear();
            return;
        }
        const TClassNodeData &record = node->Data;
        switch (record.Kind) {
        case ckClass:
            FEditor.ShowClass(record.Class);
            break;
        case ckProperty:
        case ckMethod:
        case ckParameter:
        case ckQuery:
        case ckXData:
            FEditor.ShowMember(record.Class, record.Member, record.Inherited);
            break;
        case ckPropertiesGroup:
        case ckMethodsGroup:
        case ckParametersGroup:
        case ckQueriesGroup: {
            QList<TMemberListItem> items;
            for (int i = 0; i < node->ChildCount(); ++i) {
                const TClassNode *child = node->Child(i);
                items.append({ToUnicode(child->Text), TClassNodeKind(child->Data.Kind), child->Data.Class,
                              child->Data.Member, child->Data.Inherited});
            }
            FEditor.ShowMemberList(TClassNodeKind(record.Kind), items);
            break;
        }
        default:
            // Placeholders and the XDatas group show no page of their own.
            break;
        }
        FExplorer->SetPaneChanged(false);
        // The pages show the class as it is: a lock taken for edits that were not applied is
        // not held any longer.
        ReleaseFirstChangeLock();
    };
    InstallEditorSignals();
}

void TClassPagesArea::ApplyPageEdits(TClassNode *node)
{
    if (!node || !FEditor.HasUnappliedChanges())
        return;
    TObjectLocks &locks = FShell.Locks();
    // Nothing reaches the model of a class held read-only.
    if (FReadOnly)
        throw ETolvanUserError(locks.GetLockHint().isEmpty() ? QStringLiteral("Object is locked by another user")
                                                             : locks.GetLockHint());
    // The first change of a class needs its lock (and the hook's consent) before the model
    // takes it: refused, the pages show the class as it is and it is held read-only. The
    // lock is taken for good when the class is marked modified.
    TClassNode *classNode = ClassNodeOf(node);
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    // Without a connection no lock can be had: the change is kept and the lock is taken when
    // the class is offered for saving on the next connection. With one, the lock is asked for
    // before the model changes (unless the first change took it), and the class's document
    // holds it from then on.
    TClassDocument *document = FExplorer->Classes().DocumentOf(cls);
    if (document && FShell.Connection().Active() && !document->TakeEditLock()) {
        FExplorer->SetPaneChanged(false);
        locks.SetHeldElsewhere(cls->Name, TObjectKind::Class);
        FExplorer->ShowNodeDetails(node);
        return;
    }
    FApplyingNode = node;
    try {
        FEditor.Apply();
    } catch (const std::exception &) {
        FApplyingNode = nullptr;
        // Refused before anything reached the class: the lock stays with the pending edits.
        if (document && !ClassModified(*cls))
            FPendingLockClass = cls->Name;
        FExplorer->ShowClassState(classNode);
        throw;
    }
    // The lock is the applied edits' now.
    FPendingLockClass.clear();
    FApplyingNode = nullptr;
    FExplorer->SetPaneChanged(false);
}

void TClassPagesArea::InstallEditorSignals()
{
    TClassEditor &editor = FEditor;
    TClassExplorer &explorer = *FExplorer;
    explorer.ShowMemberPage = [this](TClassNode *last, TClassNode *node) {
        if (last && node)
            FEditor.ShowMemberPage(last->Data.Kind, node->Data.Kind);
    };
    // An edit on the pages is a pending edit of the node they show: leaving it asks first.
    connect(&editor, &TClassEditor::ValueChanged, this, [this] {
        // Apply Changes and Save follow the first edit.
        const bool first = !FExplorer->PaneChanged();
        FExplorer->SetPaneChanged(true);
        if (first) {
            FShell.UpdateCommands();
            // The first change of a clean class asks for its lock at once (after the control has
            // finished its own change), so a class another user edits refuses the typing.
            QMetaObject::invokeMethod(
                this, [this] { TakeFirstChangeLock(); }, Qt::QueuedConnection);
        }
    });
    connect(&editor, &TClassEditor::Applied, this, [this](const TPageTarget &target) {
        TClassNode *node = FApplyingNode ? FApplyingNode : FExplorer->LastClassNode();
        if (node && node->Data.Kind == target.Kind && target.Kind != ckClass) {
            // An applied inherited member is now the class's own (an override).
            node->Data.Member = target.Member;
            node->Data.Inherited = false;
            if (IsMemberKind(target.Kind))
                FExplorer->Tree().SetImages(node, OwnMemberImage);
            // A renamed member shows its new name at once, not only after the save.
            if (const QByteArray name = MemberName(target.Member); !name.isEmpty() && node->Text != name)
                FExplorer->Tree().SetCaption(node, name);
        }
        TClassNode *classNode = ClassNodeOf(node);
        if (!classNode)
            classNode = FExplorer->CurrentClassNode();
        FExplorer->SetCurrentClassNode(classNode);
        FExplorer->ClassEdited(classNode);
    });
    connect(&editor, &TClassEditor::MemberListActivated, this, [this](const TMemberListItem &item) {
        TClassNode *group = FExplorer->Selected();
        if (!group)
            return;
        for (int i = 0; i < group->ChildCount(); ++i) {
            TClassNode *child = group->Child(i);
            if (child->Data.Kind != item.Kind || child->Data.Member != item.Member)
                continue;
            if (item.Kind >= ckInheritedProperties && item.Kind <= ckInheritedQueries) {
                FExplorer->ClassTreeDblClick(child, {});
                FExplorer->ShowNodeDetails(group);
            } else {
                FExplorer->Select(child);
            }
            return;
        }
    });

    TApplyHooks &hooks = editor.Hooks();
    hooks.FindLoadedClass = [this](const QByteArray &name) { return FExplorer->FindLoadedClass(name); };
    hooks.RenameLoadedClass = [this](TCacheClass &cls, const QByteArray &name) {
        FExplorer->Classes().RenameLoadedClass(&cls, name);
    };
    editor.OpenClassWithSupers = [this](const QByteArray &name) { FExplorer->OpenClass(name, true); };
    editor.IsCurrentObjectLocked = [this] { return FShell.Locks().IsCurrentObjectLocked(); };
    // The storage page offers the storage classes that are loaded, as the server version names them.
    editor.StoragePage()->StorageTypes = [this](bool persistent) {
        return StorageTypeChoices(FExplorer->Classes(), persistent, FShell.Workspace().ServerMajorVersion());
    };
    connect(&editor, &TClassEditor::StoragesChanged, this, [this](TCacheClass *cls) {
        if (TClassNode *node = FExplorer->CurrentClassNode(); node && node->Data.Class == cls)
            FExplorer->ClassEdited(node);
    });
}

void TClassPagesArea::ShowPagesByTag(int tag)
{
    TClassNode *current = FExplorer->CurrentClassNode();
    FEditor.ShowPagesByTag(tag, current ? current->Data.Class : nullptr);
}

void TClassPagesArea::HideClassPages()
{
    QTabWidget *pages = FShell.EditorPages();
    // The designer's pages show a class too.
    const auto classPage = [pages](int i) {
        const QString name = pages->widget(i)->objectName();
        return !WindowPage(name) || name == QLatin1String("tsDesign") || name == QLatin1String("DFMSheet");
    };
    // Leave the class pages first, so that hiding them never brings another class page (the
    // Design page loading a design of no class) to the front on the way.
    if (pages->currentIndex() >= 0 && classPage(pages->currentIndex()))
        for (int i = 0; i < pages->count(); ++i)
            if (!classPage(i) && pages->isTabVisible(i)) {
                pages->setCurrentIndex(i);
                break;
            }
    const int current = pages->currentIndex();
    for (int i = pages->count() - 1; i >= 0; --i)
        if (i != current && classPage(i))
            pages->setTabVisible(i, false);
    if (current >= 0 && classPage(current))
        pages->setTabVisible(current, false);
}

void TClassPagesArea::LeaveClassesPage() { FLastEditorPage = FShell.EditorPages()->currentWidget(); }

void TClassPagesArea::EnterClassesPage()
{
    QTabWidget *pages = FShell.EditorPages();
    TClassNode *node = FExplorer->Selected();
    // With no node selected there is no class to show: the Design page (tag 0) would try to
    // load the design of no class.
    if (!node) {
        HideClassPages();
        return;
    }
    // From another page's editor (the project options, a global, a routine or CSP view) the page
    // left last comes to the front first: hiding that editor would otherwise put its neighbour,
    // the Design page, in front on the way, which loads a design and takes the navigator along.
    QWidget *current = pages->currentWidget();
    const QString currentName = current ? current->objectName() : QString();
    if (WindowPage(currentName) && currentName != QLatin1String("tsDesign")
        && currentName != QLatin1String("DFMSheet")) {
        QWidget *back = FLastEditorPage ? FLastEditorPage.data() : FShell.EditorPage(QStringLiteral("tsClass"));
        pages->setTabVisible(pages->indexOf(back), true);
        pages->setCurrentWidget(back);
    }
    // From the Design page (its navigator is the object inspector) the Classes tab leads to the
    // class's Basic page: hiding the Design page on the way would leave Qt's choice of neighbour
    // in front.
    if (currentName == QLatin1String("tsDesign")
        || (FLastEditorPage && FLastEditorPage->objectName() == QLatin1String("tsDesign"))) {
        FLastEditorPage = FShell.EditorPage(QStringLiteral("tsClass"));
        pages->setCurrentWidget(FLastEditorPage);
    }
    ShowPagesByTag(node->Data.Kind - 1);
    if (FLastEditorPage && pages->isTabVisible(pages->indexOf(FLastEditorPage)))
        pages->setCurrentWidget(FLastEditorPage);
}

// ---------------------------------------------------------------- read-only classes

void TClassPagesArea::ShowLockMessage()
{
    const QString hint = FShell.Locks().GetLockHint();
    const QString text = hint.isEmpty() ? QStringLiteral("Object is locked by another user") : hint;
    FShell.SetStatusText(text);
    if (!FLockMessageShown) {
        FLockMessageShown = true;
        FExplorer->Notifier().inform(text);
    }
}

void TClassPagesArea::SetReadOnly(bool readOnly)
{
    if (readOnly == FReadOnly)
        return;
    FReadOnly = readOnly;
    // The design of the class follows its pages (the class pages turn read-only before the
    // Design page exists).
    if (FDesign.Provided())
        FDesign->SetDesignReadOnly(readOnly);
    FLockMessageShown = false;
    if (!FReadOnlyNotice)
        FReadOnlyNotice = new TReadOnlyNotice([this] { ShowLockMessage(); }, this);
    if (!readOnly) {
        // Back as they were: only what the read-only state changed.
        for (const QPointer<QWidget> &control : std::as_const(FReadOnlyControls))
            if (control) {
                if (auto *editor = qobject_cast<QsciScintilla *>(control.data()))
                    editor->setReadOnly(false);
                else if (control->metaObject()->indexOfProperty("readOnly") >= 0)
                    control->setProperty("readOnly", false);
                else
                    control->setEnabled(true);
            }
        FReadOnlyControls.clear();
        FShell.UpdateCommands();
        return;
    }
    QTabWidget *pages = FShell.EditorPages();
    for (int i = 0; i < pages->count(); ++i) {
        QWidget *page = pages->widget(i);
        if (WindowPage(page->objectName()))
            continue;
        for (QWidget *control : page->findChildren<QWidget *>()) {
            if (InsideTabBar(control))
                continue;
            if (auto *editor = qobject_cast<QsciScintilla *>(control)) {
                FReadOnlyNotice->Watch(editor);
                if (!editor->isReadOnly()) {
                    editor->setReadOnly(true);
                    FReadOnlyControls.append(control);
                }
                continue;
            }
            const bool input = qobject_cast<QLineEdit *>(control) || qobject_cast<QPlainTextEdit *>(control)
                || qobject_cast<QTextEdit *>(control) || qobject_cast<QAbstractSpinBox *>(control)
                || qobject_cast<QComboBox *>(control) || qobject_cast<QAbstractButton *>(control)
                || qobject_cast<QAbstractItemView *>(control);
            // A line edit inside a combo box follows its box.
            if (!input || qobject_cast<QComboBox *>(control->parentWidget()))
                continue;
            if (control->metaObject()->indexOfProperty("readOnly") >= 0
                && !qobject_cast<QAbstractItemView *>(control)) {
                FReadOnlyNotice->Watch(control);
                if (!control->property("readOnly").toBool()) {
                    control->setProperty("readOnly", true);
                    FReadOnlyControls.append(control);
                }
            } else if (control->isEnabled()) {
                control->setEnabled(false);
                FReadOnlyControls.append(control);
            }
        }
    }
    FShell.UpdateCommands();
}

// ---------------------------------------------------------------- saving and compiling

void TClassPagesArea::InstallCommands()
{
    FCommands = std::make_unique<TClassCommands>(*FExplorer, FExplorer->Notifier(), &FShell.Settings());
    TClassCommands &commands = *FCommands;
    commands.Status = [this](const QString &text) { FShell.SetStatusText(text); };
    // The compiler's lines go to the Messages list of the output window.
    commands.ClearMessages = [this] {
        FShell.ShowOutput(true);
        FShell.ClearMessages();
    };
    commands.AddMessage = [this](const QString &line) { FShell.AddMessages({line}); };
    commands.EditorApplying = [this] { return FEditor.Applying(); };
    commands.ProgressBegin = [this] { FShell.ProgressBegin(); };
    commands.ProgressEnd = [this] { FShell.ProgressEnd(); };
    // A form class's design is checked before it is saved (the Design page answers).
    commands.CheckFormDesign = [this](TCacheClass &cls) { return FDesign->CheckFormDesign(cls); };

    // The member lists on the group pages: rename in place and delete.
    const auto memberNode = [this](TClassNodeKind kind, const QByteArray &name) -> TClassNode * {
        TClassNode *group = FExplorer->Selected();
        for (int i = 0; group && i < group->ChildCount(); ++i)
            if (group->Child(i)->Data.Kind == kind && !group->Child(i)->Data.Inherited && group->Child(i)->Text == name)
                return group->Child(i);
        return nullptr;
    };
    FEditor.RenameMember = [this, memberNode](TClassNodeKind kind, const QByteArray &oldName,
                                              const QByteArray &newName) {
        if (TClassNode *node = memberNode(kind, oldName))
            FCommands->RenameMember(node, newName);
    };
    FEditor.DeleteMembers = [this, memberNode](TClassNodeKind kind, const QList<QByteArray> &names) {
        if (!FExplorer->Notifier().ask(QStringLiteral("Remove selected item(s)?")))
            return;
        TClassNode *group = FExplorer->Selected();
        for (const QByteArray &name : names) {
            TClassNode *classNode = FExplorer->CurrentClassNode();
            if (classNode && classNode->Data.Class && classNode->Data.Class->System)
                break;
            if (TClassNode *node = memberNode(kind, name))
                DeleteMemberNode(node);
        }
        if (group && FExplorer->Selected() == group)
            FExplorer->ShowNodeDetails(group);
    };
    InstallPageCommands();
}

void TClassPagesArea::InstallPageCommands()
{
    using P = TNavigatorPage;
    const auto classShown = [this] { return FExplorer->CurrentClassNode() != nullptr; };
    // The Design page shows the class too: its navigator page is the Object Inspector.
    for (const P page : {P::Classes, P::ObjectInspector}) {
        FShell.HookPageCommand(
            kSave, page, [this] { Save(); }, classShown);
        FShell.HookPageCommand(
            kCompile, page, [this] { Compile(); }, classShown);
    }
    FShell.HookPageCommand(
        CommandId::miApplyChanges, P::Classes, [this] { ApplyChanges(); }, [this] { return FExplorer->PaneChanged(); });
    FShell.HookPageCommand(CommandId::miRefreshAll, P::Classes, [this] { FExplorer->RefreshAll(); });
    FShell.HookPageCommand(
        CommandId::miRefreshClass, P::Classes, [this] { FExplorer->RefreshClass(); }, classShown);
    // "Reload all classes": the class list again, the class selected before selected again.
    FShell.HookCommand(CommandId::N18, [this] { FExplorer->RefreshAll(); });
    FShell.HookCommand(CommandId::miCompileClasses, [this] { CompileSeveral(); });

    // The rules read the selection and the edits: the commands follow them, after the explorer's
    // own handling of the tree, which makes the selected class current.
    const auto update = [this] { FShell.UpdateCommands(); };
    connect(FPanel->Tree(), &QTreeWidget::itemSelectionChanged, this, update);
    connect(FPanel->Tree(), &QTreeWidget::currentItemChanged, this, update);
}

bool TClassPagesArea::SaveClass(const QByteArray &name)
{
    try {
        return FCommands->SaveClass(name) != TClassCommands::TSaveResult::Refused;
    } catch (const ETolvanException &e) {
        FExplorer->Notifier().message(e.message());
        return false;
    }
}

// ---------------------------------------------------------------- the loaded classes' editor

bool TClassPagesArea::BeforeSave(TClassDocument &Document) { return FCommands->SaveHooks().BeforeSave(Document); }

void TClassPagesArea::Writing(TClassDocument &Document) { FCommands->SaveHooks().Writing(Document); }

void TClassPagesArea::Written(TClassDocument &Document, bool Saved) { FCommands->SaveHooks().Written(Document, Saved); }

void TClassPagesArea::ApplyPendingEdits(TClassDocument &Document)
{
    // The pages hold edits of the node they show last, and only of its class.
    TClassNode *node = FExplorer->LastClassNode();
    const TClassNode *classNode = ClassNodeOf(node);
    if (FExplorer->PaneChanged() && classNode && classNode->Data.Class == &Document.Class())
        ApplyPageEdits(node);
}

void TClassPagesArea::ReadAgain(TClassDocument &Document)
{
    const QByteArray name = Document.Name();
    TClassTree &tree = FExplorer->Tree();
    if (TClassNode *node = tree.FindClassTreeNode(ckClass, name, nullptr, name))
        tree.SetImages(node, ClassImage);
    // The pages' edits went with the class's.
    FExplorer->SetPaneChanged(false);
    FExplorer->OpenClass(name, false);
    TClassNode *node = tree.FindClassTreeNode(ckClass, name, nullptr, name);
    if (!node)
        return;
    // Shown as read: the pages are filled anew.
    if (FExplorer->Selected() == node)
        FExplorer->ClassTreeChange(node);
    else
        FExplorer->Select(node);
}

void TClassPagesArea::ApplyChanges()
{
    if (!FExplorer->PaneChanged())
        return;
    try {
        ApplyPageEdits(FExplorer->Selected());
    } catch (const ETolvanException &e) {
        FExplorer->Notifier().message(e.message());
    }
}

bool TClassPagesArea::ApplyBeforeClassCommand()
{
    const TNavigatorPage page = FShell.CurrentPage();
    if (page != TNavigatorPage::Classes && page != TNavigatorPage::ObjectInspector)
        return false;
    if (!FExplorer->PaneChanged())
        return true;
    try {
        ApplyPageEdits(FExplorer->Selected());
        return true;
    } catch (const ETolvanException &e) {
        // A refused apply keeps the edits on the pages; nothing is saved or compiled.
        FExplorer->Notifier().message(e.message());
        return false;
    }
}

void TClassPagesArea::Save()
{
    // One user action: the hook routine's presence is asked once for the lock of the edits
    // applied now, the save's hooks and what the pages read again afterwards.
    TObjectLocks::THookScope hooks(FShell.Locks());
    // Routines, CSP pages and the project are saved by their own editors.
    if (!ApplyBeforeClassCommand())
        return;
    {
        TBusyCursor wait;
        QString status = QStringLiteral("Ready");
        try {
            // A class without changes is not written again: the user is told so.
            if (FCommands->SaveClass(FExplorer->CurrentClassName()) == TClassCommands::TSaveResult::NotModified)
                status =
                    QStringLiteral("Class %1 has no changes to save").arg(ToUnicode(FExplorer->CurrentClassName()));
        } catch (const ETolvanException &e) {
            FShell.SetStatusText(QStringLiteral("Ready"));
            FExplorer->Notifier().message(e.message());
        }
        FShell.SetStatusText(status);
    }
    ShowSavedClass();
}

void TClassPagesArea::ShowSavedClass()
{
    // The class's pages follow what the save or compile changed; a command given on the Design
    // page stays there (the design is loaded again from the class).
    QTabWidget *pages = FShell.EditorPages();
    QWidget *shown = FShell.CurrentPage() == TNavigatorPage::ObjectInspector ? pages->currentWidget() : nullptr;
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
    if (shown && pages->indexOf(shown) >= 0 && pages->isTabVisible(pages->indexOf(shown)))
        pages->setCurrentWidget(shown);
}

void TClassPagesArea::Compile()
{
    // One user action, as Save: the hook routine's presence is asked once.
    TObjectLocks::THookScope hooks(FShell.Locks());
    if (!ApplyBeforeClassCommand())
        return;
    {
        TBusyCursor wait;
        try {
            FCommands->CompileClass(FExplorer->CurrentClassName());
        } catch (const ETolvanException &e) {
            FExplorer->Notifier().message(e.message());
        }
        FShell.SetStatusText(QStringLiteral("Ready"));
        FShell.ProgressSet(0);
    }
    ShowSavedClass();
    // The compiler's messages stay in sight, also where showing the class again (the Design
    // page) took the output window's room.
    FShell.ShowOutput(true);
}

void TClassPagesArea::CompileSeveral()
{
    const QString proposed =
        FExplorer->CurrentClassNode() ? ToUnicode(FExplorer->CurrentClassName()) + QStringLiteral(".cls") : QString();
    // The caption's second letter is a Cyrillic "о", as the studio has always shown it.
    const std::optional<QString> text = AskText(
        FShell.Window(), QStringLiteral("Cоmpile classes"), QStringLiteral("Classes (separated by commas):"), proposed,
        QStringLiteral("CompileClassesBox"), [this](QDialog &dialog) { return FShell.RunModal(dialog); });
    QByteArrayList names;
    // Blank entries (a comma at the end, two in a row) name no class.
    if (text)
        for (const QString &name : text->split(QLatin1Char(',')))
            if (!name.trimmed().isEmpty())
                names << FromUnicode(name.trimmed());
    if (names.isEmpty())
        return;
    for (QByteArray &name : names)
        if (name.toLower().endsWith(".cls"))
            name.chop(4);
    TBusyCursor wait;
    try {
        FCommands->CompileClasses(names);
    } catch (const ETolvanException &e) {
        FExplorer->Notifier().message(e.message());
    }
}

QByteArray TClassPagesArea::CompileResult() const { return FCommands->CompileResult(); }

void TClassPagesArea::DeleteMemberNode(TClassNode *node)
{
    try {
        FCommands->DeleteMemberNode(node);
    } catch (const ETolvanException &e) {
        FExplorer->Notifier().message(e.message());
    }
    FEditor.Clear();
}

// ---------------------------------------------------------------- TClassPagesService

bool TClassPagesArea::GotoClass(const QByteArray &name) { return FExplorer->GotoClass(name); }

QByteArray TClassPagesArea::CurrentClassName() const { return FExplorer->CurrentClassName(); }

bool TClassPagesArea::CompileClasses(const QByteArrayList &names)
{
    FShell.SetStatusText(QStringLiteral("Compiling classes..."));
    FShell.ShowOutput(true);
    // What the compiler printed is shown, and the status bar says "Ready", however it ended.
    const auto done = qScopeGuard([this] {
        FShell.AddMessages({});
        FShell.SetStatusText(QStringLiteral("Ready"));
    });
    return FCommands->CompileClasses(names);
}

void TClassPagesArea::RefreshClassTree() { FExplorer->RefreshClassTree(); }

void TClassPagesArea::RebuildClassTree() { FExplorer->RebuildClassTree(); }

void TClassPagesArea::ReloadClassList() { FExplorer->RefreshAll(); }

bool TClassPagesArea::ForgetClass(const QByteArray &name) { return FExplorer->ForgetClass(name); }

QString TClassPagesArea::ReplaceLoadedClass(const QByteArray &name)
{
    TCacheClass *loaded = FShell.Workspace().FindLoadedClass(name);
    if (!loaded)
        return {};
    const QString caption = ToUnicode(name);
    if (ClassModified(*loaded)) {
        if (!FExplorer->Notifier().ask(
                QStringLiteral("Class '%1' has changes that are not saved.\r\nReplace them with the imported class?")
                    .arg(caption)))
            return QStringLiteral("Class '%1' was not imported: its unsaved changes in the studio were kept.")
                .arg(caption);
        // The user dropped the changes: the copy is forgotten without a question.
        FShell.Workspace().Classes().DocumentOf(loaded)->ForgetEdits();
    }
    if (!ForgetClass(name))
        return QStringLiteral("Class '%1' was not imported: the studio's copy could not be closed.").arg(caption);
    return {};
}

void TClassPagesArea::KeepEditorPage() { FLastEditorPage = FShell.EditorPages()->currentWidget(); }

TCodeEditor *TClassPagesArea::MethodCodeEditor() const { return FEditor.CodeEditor(); }

TCodeEditor *TClassPagesArea::XDataCodeEditor() const { return FEditor.XDataEditor(); }
