#pragma once

#include "shell/designservice.h"
#include "shell/studioshell.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QObject>
#include <QString>

#include <memory>

class QToolBar;
class TCacheClass;
class TClassDocument;
class TClassOpsService;
class TClassPagesService;
class TComponentPalette;
class TComponentPaletteView;
class TDesignForm;
class TDesignPageParts;
class TFormDesigner;
class TInheritance;
class TMemberQueries;
class TMemberService;
class TClassTreeService;
class TObjectInspector;
class TObjectInspectorView;
class TReportDesigner;
class TTolvanProject;
class TfrReport;
struct TWizardServices;

// The Design page as a user meets it: the form designer on the page, the component palette on
// its tool bar, the object inspector on the navigator's Object Inspector page, the code designer
// bridge between the design and the class's methods, the report designer over report
// components, the designer's clipboard and undo, the layout commands of the Edit menu, View >
// Toggle Design Window and Tools > Wizards > Form Wizard. Entering the page loads the design of
// the active class; each edit stores the design back into the class at once, as one entry of
// the class's undo stack. It reaches the class
// pages, the class tree (the code designer's method nodes, the form wizard's new class), the
// member commands and the class operations through their interfaces, and offers the others
// TDesignService.
class TDesignArea : public QObject, public TDesignService
{
    Q_OBJECT
public:
    // paletteBar is the window's palette tool bar, which the palette fills.
    TDesignArea(TStudioShell &shell, TClassPagesService &classPages, TClassTreeService &classTree,
                TMemberService &members, TClassOpsService &classOps, QToolBar *paletteBar);
    // The palette and the inspector hold the page's parts, which go before the designer.
    ~TDesignArea() override;

    TObjectInspector *ObjectInspector() const { return FObjectInspector; }
    TFormDesigner *FormDesigner() const { return FFormDesigner; }
    TReportDesigner *ReportDesigner() const { return FReportDesigner; }
    TDesignForm *DesignForm() const { return FDesignForm; }
    TComponentPalette *Palette() const;
    TComponentPaletteView *PaletteView() const { return FPaletteView; }
    TObjectInspectorView *InspectorView() const { return FInspectorView; }
    TDesignPageParts *DesignParts() const { return FDesignParts; }
    // The Design page is the editor page in front.
    bool DesignPageShown() const;

    // Empties the designer: a new empty DesignForm, nothing selected, no undo history.
    void FormDesignerClearForm();
    // The active class's design into the designer; ETolvanUserError without an active class.
    void LoadDesignOfActiveClass();

    // ---- TDesignService
    bool CheckFormDesign(TCacheClass &cls) override;
    // The design follows its class's pages when they turn read-only or writable again.
    void SetDesignReadOnly(bool readOnly) override;
    bool UndoDesignEdit() override;
    std::optional<bool> CanUndoDesignEdit() const override;
    QByteArrayList FormReportNames(const QByteArray &className) override;
    // A form class from a kpf file: the project's images go with it and its code is made anew.
    QString RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &project) override;

    // ---- Reports of form classes: the report designer's load and save events answered with
    // "Tolvan Reports" for the class on the Design page, and the report names of a loaded class's
    // design (ETolvanUserError "Class '<name>' not found!").
    void frDesigner1LoadReport(TfrReport &Report, QString &ReportName, bool &Opened);
    void frDesigner1SaveReport(TfrReport &Report, QString &ReportName, bool SaveAs, bool &Saved);
    void GetFormReportNames(const QByteArray &ClassName, QByteArrayList &List);

private:
    void CreateDesigner(QToolBar *paletteBar);
    void InstallCommands();
    void InstallReports();
    // The editor page in front changed: the design is stored on leaving the page, loaded on
    // entering it, and the Object Inspector page follows.
    void EditorPageChanged();
    // The class whose design the designer holds and its document (null when none).
    TCacheClass *DesignClass() const;
    TClassDocument *DesignDocument() const;
    // The design class's design into the designer again (after its Undo), the selection kept
    // where it still names components.
    void ShowDesignOfClass();
    // Tools > Wizards > Form Wizard... (designarea_formwizard.cpp).
    void RunFormWizard();
    TWizardServices FormWizardServices(TMemberQueries &Queries);
    bool GenerateOptimized() const;

    TStudioShell &FShell;
    TClassPagesService &FClassPages;
    TClassTreeService &FClassTree;
    TMemberService &FMembers;
    TClassOpsService &FClassOps;
    TObjectInspector *FObjectInspector = nullptr;
    TFormDesigner *FFormDesigner = nullptr;
    TReportDesigner *FReportDesigner = nullptr;
    TDesignForm *FDesignForm = nullptr;
    TComponentPaletteView *FPaletteView = nullptr;
    std::unique_ptr<TInheritance> FDesignInheritance;
    TDesignPageParts *FDesignParts = nullptr;
    TObjectInspectorView *FInspectorView = nullptr;
    // The class whose design the designer holds (empty when none) and the Design page in front.
    QByteArray FDesignClass;
    bool FOnDesignPage = false;
};
