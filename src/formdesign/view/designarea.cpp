// The Design page: the designer, the palette and the code designer bridge, the design's load and
// save around the page, the layout commands, the designer's clipboard, the design check of a save
// and the reports of form classes.
#include "formdesign/view/designarea.h"
#include "shell/classpagesservice.h"
#include "shell/classtreeservice.h"
#include "shell/memberservices.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classops/classoperations.h"
#include "formdesign/codedesigner.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/formreportnames.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "formdesign/objectinspector.h"
#include "formdesign/palette.h"
#include "formdesign/reportdesigner.h"
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designpageparts.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/layoutdialogs.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/reportsform.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/controlhelpers.h"
#include "projects/tolvanproject.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/inheritance.h"
#include "workspace/objectlocks.h"

#include "platform/gui/commandids.h"
#include <QApplication>
#include <QMenu>
#include <QScopeGuard>
#include <QScrollArea>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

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

// Fills page with one widget, edge to edge.
void Fill(QWidget *page, QWidget *content)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(content);
}

// "Tolvan Reports" for the class on the Design page; the chosen or typed name, empty when cancelled.
QString AskReportName(TStudioShell &shell, const QByteArray &className, bool newMode)
{
    TMConnect &connection = shell.Connection();
    TReportsForm form([&connection](const QByteArray &cls) { return ListFormReports(connection, cls); },
                      shell.Window());
    form.ClassName = className;
    form.SetNewMode(newMode);
    return shell.RunModal(form) == QDialog::Accepted ? form.ReportName : QString();
}

} // namespace

TDesignArea::TDesignArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                         TMemberService &members, TClassOpsService &classOps, QToolBar *paletteBar)
    : QObject(shell.Window()), FShell(shell), FClassPages(classPages), FClassTree(classTree), FMembers(members),
      FClassOps(classOps)
{
    setObjectName(QStringLiteral("DesignArea"));
    CreateDesigner(paletteBar);
    InstallCommands();
    InstallReports();
}

TDesignArea::~TDesignArea()
{
    delete FInspectorView;
    delete FPaletteView;
    delete FDesignParts;
    // The designed form shows the designer's document: it goes before the designer does.
    delete FDesignForm;
}

void TDesignArea::CreateDesigner(QToolBar *paletteBar)
{
    // The inspector's widgets on the Object Inspector page, the designed form on the Design page.
    FObjectInspector = new TObjectInspector(FShell.NavigatorTab(TNavigatorPage::ObjectInspector));
    Fill(FShell.NavigatorTab(TNavigatorPage::ObjectInspector), FObjectInspector);
    QWidget *design = FShell.EditorPage(QStringLiteral("tsDesign"));
    auto *box = new QScrollArea(design);
    box->setObjectName(QStringLiteral("DesignBox"));
    Fill(design, box);
    FReportDesigner = new TReportDesigner(this);
    FFormDesigner = new TFormDesigner(this);
    // The form's main menu stands above its client area, as the form shows it.
    auto *frame = new QWidget;
    frame->setObjectName(QStringLiteral("DesignFrame"));
    auto *column = new QVBoxLayout(frame);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->setSizeConstraint(QLayout::SetFixedSize);
    auto *menuStrip = new TDesignMenuStrip(frame);
    column->addWidget(menuStrip);
    FDesignForm = new TDesignForm(frame);
    column->addWidget(FDesignForm, 0, Qt::AlignLeft | Qt::AlignTop);
    box->setWidget(frame);
    FDesignForm->SetMenuStrip(menuStrip);
    FDesignForm->SetDesigner(FFormDesigner);
    FFormDesigner->SetActive(true);

    // The palette on the palette tool window (shown with the Design page), the inspector on the
    // Object Inspector page, the code designer bridge and the property help over the designer.
    TClassExplorer &explorer = FClassTree.ClassTree();
    FDesignInheritance = std::make_unique<TInheritance>(FShell.Workspace(), explorer.Notifier());
    FDesignParts =
        new TDesignPageParts(*FFormDesigner, explorer, *FDesignInheritance, FMembers.MemberCommands(), FShell.Window());
    FPaletteView = FDesignParts->InstallPalette(paletteBar);
    FInspectorView = FDesignParts->InstallInspector(FObjectInspector);
    TTolvanCodeDesigner &bridge = FDesignParts->CodeDesigner();
    bridge.DesignPageActive = [this] { return DesignPageShown(); };
    bridge.ShowMethodNode = [this](TClassNode *node) {
        // Leaving the Design page stores the design; the method shows on the class pages.
        FShell.ShowNavigatorPage(TNavigatorPage::Classes);
        // The handler's code is what the user asked for: its page comes to the front.
        if (FClassTree.ClassTree().Select(node))
            if (TCodeEditor *editor = FClassPages.MethodCodeEditor()) {
                ShowPageHolding(FShell.EditorPages(), editor);
                FClassPages.KeepEditorPage();
                editor->setFocus();
            }
    };
    bridge.UndoStateChanged = [this] { FShell.UpdateCommands(); };

    // The surface's pop-up: the object explorer and the layout commands.
    auto *popup = new QMenu(FShell.Window());
    popup->setObjectName(QStringLiteral("pmDesign"));
    QAction *objectExplorer = popup->addAction(QStringLiteral("Object Explorer"));
    objectExplorer->setObjectName(QStringLiteral("actObjectExplorer"));
    connect(objectExplorer, &QAction::triggered, this, [this] { FDesignParts->ShowObjectExplorer(); });
    popup->addSeparator();
    for (const TCommandId name : {CommandId::miAlign, CommandId::miSize, CommandId::miScale, CommandId::miCreationOrder,
                                  CommandId::miEditTabOrder})
        if (QAction *command = FShell.Command(name))
            popup->addAction(command);
    TDesignSurface *surface = FDesignForm->Surface();
    surface->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(surface, &QWidget::customContextMenuRequested, this, [this, popup, surface](const QPoint &at) {
        FShell.UpdateCommands();
        popup->popup(surface->mapToGlobal(at));
    });
    // A double-click on a menu component opens the menu designer.
    connect(surface, &TDesignSurface::ComponentDoubleClicked, FDesignParts, &TDesignPageParts::EditComponent);

    // The first change of a design needs the class's lock, as every class page does: the class's
    // document takes it and holds it for the edit (one Lock +). Refused, the change is not made
    // and the design is held read-only.
    TDesignDocument *form = FFormDesigner->Document();
    form->AllowFirstChange = [this] {
        TClassDocument *document = DesignDocument();
        if (!document || document->Modified() || document->TakeEditLock())
            return true;
        FShell.Locks().SetHeldElsewhere(document->Class().Name, TObjectKind::Class);
        FFormDesigner->SetReadOnly(true);
        return false;
    };
    // A design edit is an edit of its class: the class holds the new design at once, and the
    // edit with the members the code designer makes for it is one entry of the class's undo
    // stack. The designer keeps no history of its own: Undo on the Design page is the class's.
    form->SetKeepsHistory(false);
    form->Recording = [this, form](const std::function<void()> &edit) {
        TCacheClass *cls = DesignClass();
        if (!cls) {
            edit();
            return;
        }
        ClassEdits::ChangeDesign(*cls, edit, [form] { return form->Text(); });
        TClassExplorer &classes = FClassTree.ClassTree();
        if (TClassNode *node = NodeOfClass(classes, cls->Name))
            classes.ClassEdited(node);
        FShell.UpdateCommands();
    };
    connect(FShell.EditorPages(), &QTabWidget::currentChanged, this,
            [this] { FShell.Commands().Run([this] { EditorPageChanged(); }); });
}

void TDesignArea::InstallCommands()
{
    // View > Toggle Design Window: between the Design page and the visible page before it.
    FShell.HookCommand(CommandId::miDesignWindow, [this] {
        QTabWidget *pages = FShell.EditorPages();
        const int at = pages->indexOf(FShell.EditorPage(QStringLiteral("tsDesign")));
        if (at < 0 || !pages->isTabVisible(at))
            return;
        if (pages->currentIndex() != at) {
            pages->setCurrentIndex(at);
            return;
        }
        for (int i = at - 1; i >= 0; --i)
            if (pages->isTabVisible(i)) {
                pages->setCurrentIndex(i);
                return;
            }
    });

    // Cut, Copy and Paste on the Design page go to the designer, whatever has the focus.
    FShell.AddClipboardHandler(
        [this](TStudioShell::TClipboardCommand command) {
            if (!DesignPageShown())
                return false;
            TDesignSurface *surface = FDesignForm->Surface();
            switch (command) {
            case TStudioShell::TClipboardCommand::Copy:
                surface->Copy();
                break;
            case TStudioShell::TClipboardCommand::Cut:
                surface->Cut();
                break;
            case TStudioShell::TClipboardCommand::Paste:
                surface->Paste();
                break;
            }
            return true;
        },
        [this](TStudioShell::TClipboardCommand command) -> std::optional<bool> {
            if (!DesignPageShown())
                return std::nullopt;
            const TDesignSurface *surface = FDesignForm->Surface();
            switch (command) {
            case TStudioShell::TClipboardCommand::Copy:
                return surface->CanCopy();
            case TStudioShell::TClipboardCommand::Cut:
                return surface->CanCut();
            case TStudioShell::TClipboardCommand::Paste:
                return surface->CanPaste();
            }
            return false;
        });

    // The layout commands of the Edit menu open their dialogs over the designer.
    const auto layoutCommand = [this](TCommandId name, auto makeDialog) {
        FShell.HookCommand(name, [this, makeDialog] {
            auto dialog = makeDialog();
            if (FShell.RunModal(*dialog) == QDialog::Accepted)
                dialog->Apply(*FFormDesigner);
        });
        FShell.SetCommandCondition(name, [this] { return !FFormDesigner->ReadOnly(); });
    };
    QWidget *window = FShell.Window();
    layoutCommand(CommandId::miAlign, [window] { return std::make_unique<TAlignDialog>(window); });
    layoutCommand(CommandId::miSize, [window] { return std::make_unique<TSizeDialog>(window); });
    layoutCommand(CommandId::miScale, [window] { return std::make_unique<TScaleDialog>(window); });
    layoutCommand(CommandId::miCreationOrder,
                  [this, window] { return std::make_unique<TCreationOrderDialog>(*FFormDesigner, window); });
    layoutCommand(CommandId::miEditTabOrder,
                  [this, window] { return std::make_unique<TTabOrderDialog>(*FFormDesigner, window); });

    FShell.HookCommand(CommandId::miFormWizard, [this] { RunFormWizard(); });
}

bool TDesignArea::DesignPageShown() const
{
    const QTabWidget *pages = FShell.EditorPages();
    return pages && pages->currentWidget() == FShell.EditorPage(QStringLiteral("tsDesign"));
}

TComponentPalette *TDesignArea::Palette() const { return FDesignParts ? &FDesignParts->Palette() : nullptr; }

TCacheClass *TDesignArea::DesignClass() const
{
    return FDesignClass.isEmpty() ? nullptr : FClassTree.ClassTree().FindLoadedClass(FDesignClass);
}

TClassDocument *TDesignArea::DesignDocument() const
{
    return FClassTree.ClassTree().Classes().DocumentOf(DesignClass());
}

void TDesignArea::FormDesignerClearForm()
{
    FFormDesigner->Document()->Clear();
    FFormDesigner->Select({});
    FFormDesigner->SetReadOnly(false);
    FDesignClass.clear();
}

void TDesignArea::LoadDesignOfActiveClass()
{
    TClassNode *node = FClassTree.ClassTree().CurrentClassNode();
    if (!node)
        throw ETolvanUserError(QStringLiteral("Cannnot load design because of null active class!"));
    TCacheClass *cls = node->Data.Class;
    FormDesignerClearForm();
    if (!cls)
        return;
    FDesignClass = cls->Name;
    // A class held read-only (locked by another user, protected) opens its design read-only.
    FFormDesigner->SetReadOnly(FClassPages.ClassReadOnly()
                               || FShell.Locks().Items().IndexOf(TObjectKind::Class, cls->Name) >= 0);
    FFormDesigner->Document()->LoadClassDesign(cls->DesignStream);
    FFormDesigner->Select({FFormDesigner->Form().Name});
}

void TDesignArea::ShowDesignOfClass()
{
    TCacheClass *cls = DesignClass();
    if (!cls)
        return;
    const QByteArrayList selected = FFormDesigner->Selection();
    FFormDesigner->Document()->LoadClassDesign(cls->DesignStream);
    // What is still on the form stays selected; nothing left selects the form.
    FFormDesigner->Select(selected);
    if (FFormDesigner->Selection().isEmpty())
        FFormDesigner->Select({FFormDesigner->Form().Name});
}

void TDesignArea::EditorPageChanged()
{
    const bool design = DesignPageShown();
    if (FOnDesignPage && !design) {
        FOnDesignPage = false;
        FDesignParts->HideEditors();
        FClassPages.KeepEditorPage();
        if (FShell.CurrentPage() == TNavigatorPage::ObjectInspector)
            FShell.ShowNavigatorPage(TNavigatorPage::Classes);
        FShell.SetNavigatorTabVisible(TNavigatorPage::ObjectInspector, false);
    } else if (design && !FOnDesignPage) {
        FOnDesignPage = true;
        FShell.SetNavigatorTabVisible(TNavigatorPage::ObjectInspector, true);
        FShell.ShowNavigatorPage(TNavigatorPage::ObjectInspector);
        FDesignParts->DesignPageShown();
        LoadDesignOfActiveClass();
        FDesignForm->Surface()->setFocus();
    }
    FShell.UpdateViewMenus();
}

bool TDesignArea::CheckFormDesign(TCacheClass &cls)
{
    TTolvanCodeDesigner &bridge = FDesignParts->CodeDesigner();
    bridge.Class = &cls;
    // However the check ends, the bridge keeps no pointer to a class that may go.
    const auto detach = qScopeGuard([&bridge] { bridge.Class = nullptr; });
    QString reason;
    TDesignDocument document(TFormClassRegistry::Instance());
    try {
        document.LoadClassDesign(cls.DesignStream);
        reason = document.Check();
    } catch (const EFormError &e) {
        reason = e.message();
    }
    if (!reason.isEmpty()) {
        const QString text = QStringLiteral("Class \"%1\" was not saved: its form design is not valid (%2).")
                                 .arg(ToUnicode(cls.Name), reason);
        FShell.SetStatusText(text);
        FShell.ShowOutput(true);
        FShell.AddMessages({text});
        return false;
    }
    // The design is kept as form text.
    cls.DesignStream = document.Text();
    return true;
}

void TDesignArea::SetDesignReadOnly(bool readOnly)
{
    if (!FDesignClass.isEmpty())
        FFormDesigner->SetReadOnly(readOnly);
}

std::optional<bool> TDesignArea::CanUndoDesignEdit() const
{
    if (!DesignPageShown())
        return std::nullopt;
    // The class's own Undo, on the class the page designs.
    const TClassNode *current = FClassTree.ClassTree().CurrentClassNode();
    const TClassDocument *document = DesignDocument();
    return document && current && current->Data.Class == DesignClass() && !FFormDesigner->ReadOnly()
        && document->Undo().CanUndo();
}

bool TDesignArea::UndoDesignEdit()
{
    if (!DesignPageShown())
        return false;
    if (CanUndoDesignEdit().value_or(false)) {
        FClassOps.ClassOperations().UndoClass();
        // The form shows at once what the class holds now.
        ShowDesignOfClass();
    }
    return true;
}

bool TDesignArea::GenerateOptimized() const
{
    return FShell.Settings().ReadValue(QStringLiteral("GenerateOptimizedInitialization")).toBool();
}

QString TDesignArea::RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &project)
{
    QList<std::pair<QByteArray, QByteArray>> images;
    for (int i = 0; i < project.Images.Count(); ++i)
        images.append({project.Images.Items(i)->Name, project.Images.Items(i)->Data()});
    return RegenerateImportedFormClass(cls, images, GenerateOptimized(), &FShell.Connection());
}

// ---------------------------------------------------------------- reports

void TDesignArea::InstallReports()
{
    FReportDesigner->OnLoadReport = [this](TfrReport &report, QString &name, bool &opened) {
        frDesigner1LoadReport(report, name, opened);
    };
    FReportDesigner->OnSaveReport = [this](TfrReport &report, QString &name, bool saveAs, bool &saved) {
        frDesigner1SaveReport(report, name, saveAs, saved);
    };
    // The inspector's Data of a report component, and a double-click on the component.
    FInspectorView->EditDialog = [this](const QByteArray &component, const QByteArray &path) {
        const TFormObject *object = FFormDesigner->Component(component);
        if (path != "Data" || !object || !TReportDesigner::IsReportClass(object->ClassName))
            return false;
        FReportDesigner->EditDataProperty(*FFormDesigner, component, FShell.Window());
        return true;
    };
    FDesignParts->EditOtherComponent = [this](const QByteArray &name, const QByteArray &className) {
        if (!TReportDesigner::IsReportClass(className) || FFormDesigner->ReadOnly())
            return false;
        FReportDesigner->DesignComponent(*FFormDesigner, name, FShell.Window());
        return true;
    };
}

QByteArrayList TDesignArea::FormReportNames(const QByteArray &className)
{
    return ListFormReports(FShell.Connection(), className);
}

void TDesignArea::frDesigner1LoadReport(TfrReport &Report, QString &ReportName, bool &Opened)
{
    Opened = false;
    const QString name = AskReportName(FShell, FDesignClass, false);
    if (name.isEmpty())
        return;
    Report.LoadFromStream(LoadFormReport(FShell.Connection(), FDesignClass, FromUnicode(name)));
    ReportName = name;
    Opened = true;
}

void TDesignArea::frDesigner1SaveReport(TfrReport &Report, QString &ReportName, bool SaveAs, bool &Saved)
{
    // The report goes into its component; the form carries it as the component's ReportForm.
    const auto store = [this, &Report] { FReportDesigner->StoreReport(Report); };
    if (!SaveAs)
        store();
    Saved = !SaveAs;
    if (ReportName != TfrReport::DefaultName() && !SaveAs)
        return;
    Saved = false;
    const QString name = AskReportName(FShell, FDesignClass, true);
    if (name.isEmpty())
        return;
    ReportName = name;
    Saved = true;
    if (SaveAs)
        store();
}

void TDesignArea::GetFormReportNames(const QByteArray &ClassName, QByteArrayList &List)
{
    ::GetFormReportNames(FShell.Workspace(), ClassName, GenerateOptimized(), List);
}
