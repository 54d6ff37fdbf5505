// The Design page: the designer, the palette and the code designer bridge in the window, the
// design's load and save around the page, the layout commands, and the design check of a save.
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "connection/tolvanerror.h"
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classpages/classeditor.h"
#include "editors/classpages/view/classpagesarea.h"
#include "formdesign/codedesigner.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/palette.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designpageparts.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/layoutdialogs.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/pagechangeguard.h"
#include "platform/forms/formclassregistry.h"
#include "workspace/inheritance.h"
#include "workspace/objectlocks.h"

#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QToolBar>
#include <QUndoStack>

namespace {

TClassNode *NodeOfClass(TClassExplorer &explorer, const QByteArray &name)
{
    if (name.isEmpty())
        return nullptr;
    TClassTree &tree = explorer.Tree();
    for (TClassNode *node = tree.First(); node; node = tree.Next(node))
        if (node->Data.Kind == ckClass && node->Data.Class && node->Data.Class->Name == name)
            return node;
    return nullptr;
}

} // namespace

bool TMainForm::DesignPageShown() const
{
    return FEditorPages && FEditorPages->currentWidget() == EditorPage(QStringLiteral("tsDesign"));
}

void TMainForm::InstallFormDesigner()
{
    // View > Toggle Design Window: between the Design page and the visible page before it.
    HookCommand(QStringLiteral("miDesignWindow"), [this] {
        QWidget *design = EditorPage(QStringLiteral("tsDesign"));
        const int at = FEditorPages->indexOf(design);
        if (at < 0 || !FEditorPages->isTabVisible(at))
            return;
        if (FEditorPages->currentIndex() != at) {
            FEditorPages->setCurrentIndex(at);
            return;
        }
        for (int i = at - 1; i >= 0; --i)
            if (FEditorPages->isTabVisible(i)) {
                FEditorPages->setCurrentIndex(i);
                return;
            }
    });
    // The palette on the palette tool window (shown with the Design page), the inspector on the
    // Object Inspector page, the code designer bridge and the property help over the designer.
    FDesignInheritance = std::make_unique<TInheritance>(FExplorer->Workspace());
    FDesignParts = new TDesignPageParts(*FFormDesigner, *FExplorer, *FDesignInheritance, MemberCommands(), this);
    FPaletteView = FDesignParts->InstallPalette(FPaletteToolbar);
    FInspectorView = FDesignParts->InstallInspector(FObjectInspector);
    TTolvanCodeDesigner &bridge = FDesignParts->CodeDesigner();
    bridge.DesignPageActive = [this] { return DesignPageShown(); };
    bridge.ShowMethodNode = [this](TClassNode *node) {
        // Leaving the Design page stores the design; the method shows on the class pages.
        FNavigator->setCurrentWidget(FNavigator->findChild<QWidget *>(QStringLiteral("tsClasses")));
        FExplorer->Select(node);
        if (FClassEditor->CodeEditor())
            FClassEditor->CodeEditor()->setFocus();
    };
    bridge.UndoStateChanged = [this] { UpdateCommands(); };
    // The surface's pop-up: the object explorer and the layout commands.
    auto *popup = new QMenu(this);
    popup->setObjectName(QStringLiteral("pmDesign"));
    QAction *explorer = popup->addAction(QStringLiteral("Object Explorer"));
    explorer->setObjectName(QStringLiteral("actObjectExplorer"));
    connect(explorer, &QAction::triggered, this, [this] { FDesignParts->ShowObjectExplorer(); });
    popup->addSeparator();
    for (const char *name : {"miAlign", "miSize", "miScale", "miCreationOrder", "miEditTabOrder"})
        if (QAction *command = Command(QString::fromLatin1(name)))
            popup->addAction(command);
    TDesignSurface *surface = FDesignForm->Surface();
    surface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(surface, &QWidget::customContextMenuRequested, this, [this, popup, surface](const QPoint &at) {
        UpdateCommands();
        popup->popup(surface->mapToGlobal(at));
    });
    // A double-click on a menu component opens the menu designer.
    connect(FDesignForm->Surface(), &TDesignSurface::ComponentDoubleClicked, FDesignParts, &TDesignPageParts::EditComponent);

    // The first change of a design needs the class's lock, as every class page does; refused,
    // the change is not made and the design is held read-only.
    FFormDesigner->Document()->AllowFirstChange = [this] {
        TCacheClass *cls = FExplorer->FindLoadedClass(FDesignClass);
        if (!cls || cls->Modified)
            return true;
        if (!FLocks->LockOperation(THookEvent::PostModify, cls->Name, TObjectKind::Class)) {
            FLocks->SetObjectLocked(cls->Name, TObjectKind::Class, 1);
            FFormDesigner->SetReadOnly(true);
            return false;
        }
        FLocks->UnlockItem(cls->Name, TObjectKind::Class);
        return true;
    };
    connect(FFormDesigner->Document()->UndoStack(), &QUndoStack::indexChanged, this, [this] { UpdateCommands(); });
    connect(FEditorPages, &QTabWidget::currentChanged, this, [this] { FCommands->Run([this] { EditorPageChanged(); }); });
    // The user's page change asks first about edits still on the class pages; Cancel keeps the page.
    new TPageChangeGuard(FEditorPages, [this] {
        bool allow = true;
        FExplorer->ClassTreeChanging(FExplorer->Selected(), allow);
        return allow;
    });

    DesignerClipboard = [surface](TClipboardCommand command) {
        switch (command) {
        case TClipboardCommand::Copy: surface->Copy(); break;
        case TClipboardCommand::Cut: surface->Cut(); break;
        case TClipboardCommand::Paste: surface->Paste(); break;
        }
    };

    // The layout commands of the Edit menu open their dialogs over the designer.
    const auto layoutCommand = [this](const char *name, auto makeDialog) {
        HookCommand(QString::fromLatin1(name), [this, makeDialog] {
            auto dialog = makeDialog();
            if (dialog->exec() == QDialog::Accepted)
                dialog->Apply(*FFormDesigner);
        });
        SetCommandCondition(QString::fromLatin1(name), [this] { return !FFormDesigner->ReadOnly(); });
    };
    layoutCommand("miAlign", [this] { return std::make_unique<TAlignDialog>(this); });
    layoutCommand("miSize", [this] { return std::make_unique<TSizeDialog>(this); });
    layoutCommand("miScale", [this] { return std::make_unique<TScaleDialog>(this); });
    layoutCommand("miCreationOrder", [this] { return std::make_unique<TCreationOrderDialog>(*FFormDesigner, this); });
    layoutCommand("miEditTabOrder", [this] { return std::make_unique<TTabOrderDialog>(*FFormDesigner, this); });

    FClassPages->Commands().CheckFormDesign = [this](TCacheClass &cls) { return CheckFormDesign(cls); };
    InstallReports();
}

void TMainForm::FormDesignerClearForm()
{
    FFormDesigner->Document()->Clear();
    FFormDesigner->Select({});
    FFormDesigner->SetReadOnly(false);
    FFormDesigner->SetModified(false);
    FDesignClass.clear();
}

void TMainForm::LoadDesignOfActiveClass()
{
    QApplication::processEvents();
    TClassNode *node = FExplorer->CurrentClassNode();
    if (!node)
        throw ETolvanUserError(QStringLiteral("Cannnot load design because of null active class!"));
    TCacheClass *cls = node->Data.Class;
    FormDesignerClearForm();
    if (!cls)
        return;
    FDesignClass = cls->Name;
    // A class held read-only (locked by another user, protected) opens its design read-only.
    FFormDesigner->SetReadOnly(ClassReadOnly() || FLocks->Items().IndexOf(TObjectKind::Class, cls->Name) >= 0);
    FFormDesigner->Document()->Load(cls->DesignStream);
    FFormDesigner->SetModified(false);
    FFormDesigner->Select({FFormDesigner->Form().Name});
}

void TMainForm::SaveDesignOfActiveClass()
{
    TClassNode *node = NodeOfClass(*FExplorer, FDesignClass);
    TCacheClass *cls = node ? node->Data.Class : FExplorer->FindLoadedClass(FDesignClass);
    if (!cls)
        return;
    cls->DesignStream = FFormDesigner->Document()->Text();
    cls->HoldsForm = true;
    FFormDesigner->SetModified(false);
    if (node)
        FExplorer->MarkClassModified(node, true);
    else
        cls->Modified = true;
}

void TMainForm::EditorPageChanged()
{
    const bool design = DesignPageShown();
    QWidget *inspectorPage = FNavigator->findChild<QWidget *>(QStringLiteral("tsOI"));
    QWidget *classesPage = FNavigator->findChild<QWidget *>(QStringLiteral("tsClasses"));
    if (FOnDesignPage && !design) {
        FOnDesignPage = false;
        FDesignParts->HideEditors();
        if (FFormDesigner->Modified() && !FFormDesigner->ReadOnly())
            SaveDesignOfActiveClass();
        FClassPages->SetLastEditorPage(FEditorPages->currentWidget());
        if (FNavigator->currentWidget() == inspectorPage)
            FNavigator->setCurrentWidget(classesPage);
        FNavigator->setTabVisible(FNavigator->indexOf(inspectorPage), false);
    } else if (design && !FOnDesignPage) {
        FOnDesignPage = true;
        FNavigator->setTabVisible(FNavigator->indexOf(inspectorPage), true);
        FNavigator->setCurrentWidget(inspectorPage);
        FDesignParts->DesignPageShown();
        LoadDesignOfActiveClass();
        FDesignForm->Surface()->setFocus();
    }
    UpdateViewMenus();
}

bool TMainForm::CheckFormDesign(TCacheClass &cls)
{
    // The design on the page goes into the class first.
    if (cls.Name == FDesignClass && FFormDesigner->Modified() && !FFormDesigner->ReadOnly())
        SaveDesignOfActiveClass();
    TTolvanCodeDesigner &bridge = FDesignParts->CodeDesigner();
    bridge.Class = &cls;
    QString reason;
    TDesignDocument document(TFormClassRegistry::Instance());
    try {
        document.Load(cls.DesignStream);
        reason = document.Check();
    } catch (const EFormError &e) {
        reason = e.message();
    }
    bridge.Class = nullptr;
    if (!reason.isEmpty()) {
        const QString text = QStringLiteral("Class \"%1\" was not saved: its form design is not valid (%2).")
                                 .arg(ToUnicode(cls.Name), reason);
        SetStatusText(text);
        ShowOutputWindow(true);
        FOutput->FlushMessages();
        FOutput->Messages()->addItem(text);
        return false;
    }
    // The design is kept as form text.
    cls.DesignStream = document.Text();
    return true;
}

TComponentPalette *TMainForm::Palette() const { return FDesignParts ? &FDesignParts->Palette() : nullptr; }
