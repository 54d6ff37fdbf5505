// The main window's part of the class explorer: the Classes page, and the wiring of the explorer
// and the object locks to the window's pages, questions, status bar and commands.
#include "mainwindow/mainform.h"

#include "formdesign/formdesigner.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classpages/classeditor.h"
#include "editors/storage/gui/storagepage.h"
#include "editors/storage/storagerules.h"

#include "classmodel/cacheclass.h"
#include "connection/serverinfo.h"
#include "connection/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/readonlynotice.h"
#include "platform/gui/statusbarpanels.h"

#include <Qsci/qsciscintilla.h>
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTabBar>
#include <QTextEdit>
#include <QHelpEvent>
#include <QTabWidget>
#include <QToolTip>

namespace {

constexpr int LockPanel = 5;

// The lock panel's hint, asked when the hint is about to show.
class TLockPanelHint : public QObject
{
public:
    TLockPanelHint(QWidget *panel, TObjectLocks &locks) : QObject(panel), FLocks(locks)
    {
        panel->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::ToolTip)
            return QObject::eventFilter(watched, event);
        const QString hint = FLocks.GetLockHint();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), hint, static_cast<QWidget *>(watched));
        return true;
    }

private:
    TObjectLocks &FLocks;
};

QString PageName(QTabWidget *pages)
{
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

} // namespace

TClassExplorerPanel *TMainForm::ClassExplorerPanel() const { return FClassPanel.data(); }

void TMainForm::InstallClassExplorer()
{
    FLocks = std::make_unique<TObjectLocks>(FConnection);
    FWorkspace = std::make_unique<TWorkspace>(FConnection, *FLocks);
    FExplorer = std::make_unique<TClassExplorer>(*FWorkspace, &FSettings);
    FClassPanel = new TClassExplorerPanel(*FExplorer);
    SetClassesPage(FClassPanel);
    CurrentClassSelection = [this]() -> std::optional<TClassSelection> {
        TClassNode *node = FExplorer->Selected();
        TClassNode *classNode = node;
        while (classNode && classNode->Data.Kind != ckClass)
            classNode = classNode->Parent();
        if (!classNode)
            return std::nullopt;
        return TClassSelection{ToUnicode(classNode->Text), node == classNode ? QString() : ToUnicode(node->Text)};
    };

    TObjectLocks &locks = *FLocks;
    TClassExplorer &explorer = *FExplorer;

    locks.CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
        const QString page = PageName(FNavigator);
        if (page == QLatin1String("tsClasses")) {
            TClassNode *node = FExplorer->Selected();
            while (node && node->Data.Kind != ckClass)
                node = node->Parent();
            if (node && node->Data.Class)
                name = node->Data.Class->Name;
            kind = TObjectKind::Class;
            return true;
        }
        // The routine editor names its object once it exists.
        return page == QLatin1String("tsRoutinesList");
    };
    locks.ShowLockIndicator = [this](const QString &text) { FStatusBar->SetPanelText(LockPanel, text); };
    // A class locked by another user, mapped from another namespace or refused by the hook shows
    // its pages read-only; the routine and CSP areas add their kinds.
    locks.ApplyObjectReadOnly = [this](const QByteArray &name, TObjectKind kind, bool readOnly) {
        FLockMessageShown = false;
        if (kind == TObjectKind::Class && !name.isEmpty())
            SetClassEditorReadOnly(readOnly);
    };
    locks.UpdateLockIndicator();
    connect(FStatusBar, &TStatusBarPanels::PanelDoubleClicked, this, [this](int index) {
        if (index == LockPanel)
            FLocks->ToggleObjectLock(FStatusBar->PanelText(LockPanel).trimmed() == QLatin1String("RO"));
    });
    if (QWidget *panel = FStatusBar->PanelWidget(LockPanel))
        new TLockPanelHint(panel, locks);
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] { FLocks->RefreshLockState(); });

    explorer.AskYesNoCancel = [](const QString &question) {
        switch (ShowMessageDialog(question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                  TMsgDlgType::mtConfirmation)) {
        case QMessageBox::Yes:
            return TClassExplorer::TAnswer::Yes;
        case QMessageBox::No:
            return TClassExplorer::TAnswer::No;
        default:
            return TClassExplorer::TAnswer::Cancel;
        }
    };
    explorer.ShowPagesByTag = [this](int tag) { ShowPagesByTag(tag); };
    explorer.ClassesPageShown = [this] {
        const QString page = PageName(FNavigator);
        return page == QLatin1String("tsClasses") || page == QLatin1String("tsOI");
    };
    explorer.ClassExists = [this](const QByteArray &name) { return TServerInfo(FConnection).ClassExists(name); };
    explorer.OnClassCommandsEnabled = [this](bool enabled) {
        FClassCommandsEnabled = enabled;
        // Without a class to work on, its pages go (last first); the next class shown brings
        // its own back.
        if (!enabled)
            HideClassPages();
        UpdateCommands();
    };
    FClassPanel->Tree()->ShowPath = [](const QString &path) { ShowInfo(path); };
    // The pages show the class the tree shows selected: a selection made without moving the
    // current item (assistive technology, a click with a modifier) moves it too.
    QTreeWidget *tree = FClassPanel->Tree();
    connect(tree, &QTreeWidget::itemSelectionChanged, this, [tree] {
        const QList<QTreeWidgetItem *> selected = tree->selectedItems();
        if (selected.size() == 1 && selected.first() != tree->currentItem())
            tree->setCurrentItem(selected.first());
    });
}

// ---------------------------------------------------------------- the class editor's pages

namespace {

constexpr int OwnMemberImage = 5;

TClassNode *ClassNodeOf(TClassNode *node)
{
    while (node && node->Data.Kind != ckClass)
        node = node->Parent();
    return node;
}

} // namespace

void TMainForm::ConfigureEditorPages()
{
    FClassEditor->ConfigureEditorPages({FServerMajorVersion, FServerVersion});
}

void TMainForm::InstallClassEditor()
{
    TClassEditor &editor = *FClassEditor;
    TClassExplorer &explorer = *FExplorer;

    explorer.ShowNodeDetails = [this](TClassNode *node) {
        if (!node) {
            FClassEditor->Clear();
            return;
        }
        const TClassNodeData &record = node->Data;
        switch (record.Kind) {
        case ckClass:
            FClassEditor->ShowClass(record.Class);
            break;
        case ckProperty:
        case ckMethod:
        case ckParameter:
        case ckQuery:
        case ckXData:
            FClassEditor->ShowMember(record.Class, record.Member, record.Inherited);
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
            FClassEditor->ShowMemberList(TClassNodeKind(record.Kind), items);
            break;
        }
        default:
            // Placeholders and the XDatas group show no page of their own.
            break;
        }
        FExplorer->SetPaneChanged(false);
    };
    explorer.ApplyNodeChanges = [this](TClassNode *node) {
        if (!node || !FClassEditor->HasUnappliedChanges())
            return;
        // Nothing reaches the model of a class held read-only.
        if (FClassReadOnly)
            throw ETolvanUserError(FLocks->GetLockHint().isEmpty() ? QStringLiteral("Object is locked by another user")
                                                                   : FLocks->GetLockHint());
        // The first change of a class needs its lock (and the hook's consent) before the model
        // takes it: refused, the pages show the class as it is and it is held read-only. The
        // lock is taken for good when the class is marked modified.
        TClassNode *classNode = ClassNodeOf(node);
        TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
        if (cls && !cls->Modified) {
            if (!FLocks->LockOperation(THookEvent::PostModify, cls->Name, TObjectKind::Class)) {
                FExplorer->SetPaneChanged(false);
                FLocks->SetObjectLocked(cls->Name, TObjectKind::Class, 1);
                FExplorer->ShowNodeDetails(node);
                return;
            }
            FLocks->UnlockItem(cls->Name, TObjectKind::Class);
        }
        FApplyingNode = node;
        try {
            FClassEditor->Apply();
        } catch (...) {
            FApplyingNode = nullptr;
            throw;
        }
        FApplyingNode = nullptr;
        FExplorer->SetPaneChanged(false);
    };
    explorer.ShowMemberPage = [this](TClassNode *last, TClassNode *node) {
        if (last && node)
            FClassEditor->ShowMemberPage(last->Data.Kind, node->Data.Kind);
    };
    // An edit on the pages is a pending edit of the node they show: leaving it asks first.
    connect(&editor, &TClassEditor::ValueChanged, this, [this] {
        // Apply Changes and Save follow the first edit.
        const bool first = !FExplorer->PaneChanged();
        FExplorer->SetPaneChanged(true);
        if (first)
            UpdateCommands();
    });
    connect(&editor, &TClassEditor::Applied, this, [this](const TPageTarget &target) {
        TClassNode *node = FApplyingNode ? FApplyingNode : FExplorer->LastClassNode();
        if (node && node->Data.Kind == target.Kind && target.Kind != ckClass) {
            // An applied inherited member is now the class's own (an override).
            node->Data.Member = target.Member;
            node->Data.Inherited = false;
            if (IsMemberKind(target.Kind))
                FExplorer->Tree().SetImages(node, OwnMemberImage);
        }
        TClassNode *classNode = ClassNodeOf(node);
        if (!classNode)
            classNode = FExplorer->CurrentClassNode();
        FExplorer->SetCurrentClassNode(classNode);
        FExplorer->MarkClassModified(classNode, true);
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
    editor.IsCurrentObjectLocked = [this] { return FLocks->IsCurrentObjectLocked(); };
    // The storage page offers the storage classes that are loaded, as the server version names them.
    editor.StoragePage()->StorageTypes = [this](bool persistent) {
        return StorageTypeChoices(FExplorer->Classes(), persistent, FServerMajorVersion);
    };
    connect(&editor, &TClassEditor::StoragesChanged, this, [this](TCacheClass *cls) {
        if (TClassNode *node = FExplorer->CurrentClassNode(); node && node->Data.Class == cls)
            FExplorer->MarkClassModified(node, true);
        else if (cls)
            cls->Modified = true;
    });
    ConfigureEditorPages();
}

// ---------------------------------------------------------------- read-only classes

namespace {

// The pages the window adds beside the class editor's own.
bool WindowPage(const QString &name)
{
    static const QStringList pages = {"tsDesign",       "DFMSheet",   "tsProjOptions",
                                      "tsGlobalView",   "tsRoutinesView", "tsCSPsView"};
    return pages.contains(name);
}

} // namespace

void TMainForm::HideClassPages()
{
    // The designer's pages show a class too.
    const auto classPage = [this](int i) {
        const QString name = FEditorPages->widget(i)->objectName();
        return !WindowPage(name) || name == QLatin1String("tsDesign") || name == QLatin1String("DFMSheet");
    };
    // Leave the class pages first, so that hiding them never brings another class page (the
    // Design page loading a design of no class) to the front on the way.
    if (FEditorPages->currentIndex() >= 0 && classPage(FEditorPages->currentIndex()))
        for (int i = 0; i < FEditorPages->count(); ++i)
            if (!classPage(i) && FEditorPages->isTabVisible(i)) {
                FEditorPages->setCurrentIndex(i);
                break;
            }
    const int current = FEditorPages->currentIndex();
    for (int i = FEditorPages->count() - 1; i >= 0; --i)
        if (i != current && classPage(i))
            FEditorPages->setTabVisible(i, false);
    if (current >= 0 && classPage(current))
        FEditorPages->setTabVisible(current, false);
}

void TMainForm::ShowLockMessage()
{
    const QString hint = FLocks->GetLockHint();
    const QString text = hint.isEmpty() ? QStringLiteral("Object is locked by another user") : hint;
    FStatusBar->SetPanelText(0, text);
    if (!FLockMessageShown) {
        FLockMessageShown = true;
        ShowInfo(text);
    }
}

namespace {

bool InsideTabBar(const QWidget *widget)
{
    for (const QWidget *w = widget; w; w = w->parentWidget())
        if (qobject_cast<const QTabBar *>(w))
            return true;
    return false;
}

} // namespace

void TMainForm::SetClassEditorReadOnly(bool ReadOnly)
{
    if (ReadOnly == FClassReadOnly)
        return;
    FClassReadOnly = ReadOnly;
    // The design of the class follows its pages.
    SetDesignReadOnly(ReadOnly);
    FLockMessageShown = false;
    if (!FReadOnlyNotice)
        FReadOnlyNotice = new TReadOnlyNotice([this] { ShowLockMessage(); }, this);
    if (!ReadOnly) {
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
        UpdateCommands();
        return;
    }
    for (int i = 0; i < FEditorPages->count(); ++i) {
        QWidget *page = FEditorPages->widget(i);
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
    UpdateCommands();
}
