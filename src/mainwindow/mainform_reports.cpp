// Reports of form classes: the report designer over a report component of the Design page, its
// load and save events answered with "Tolvan Reports", and the report names of a class's design.
#include "mainwindow/mainform.h"

#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "formdesign/formdesigner.h"
#include "formdesign/formreportnames.h"
#include "formdesign/reportdesigner.h"
#include "formdesign/view/designpageparts.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/reportsform.h"
#include "platform/codepage.h"

void TMainForm::InstallReports()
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
        FReportDesigner->EditDataProperty(*FFormDesigner, component, this);
        return true;
    };
    FDesignParts->EditOtherComponent = [this](const QByteArray &name, const QByteArray &className) {
        if (!TReportDesigner::IsReportClass(className) || FFormDesigner->ReadOnly())
            return false;
        FReportDesigner->DesignComponent(*FFormDesigner, name, this);
        return true;
    };
}

namespace {

// "Tolvan Reports" for the class on the Design page; the chosen or typed name, empty when cancelled.
QString AskReportName(TMConnect &connection, const QByteArray &className, bool newMode, QWidget *parent)
{
    TReportsForm form([&connection](const QByteArray &cls) { return ListFormReports(connection, cls); }, parent);
    form.ClassName = className;
    form.SetNewMode(newMode);
    return form.exec() == QDialog::Accepted ? form.ReportName : QString();
}

} // namespace

void TMainForm::frDesigner1LoadReport(TfrReport &Report, QString &ReportName, bool &Opened)
{
    Opened = false;
    const QString name = AskReportName(FConnection, FDesignClass, false, this);
    if (name.isEmpty())
        return;
    Report.LoadFromStream(LoadFormReport(FConnection, FDesignClass, FromUnicode(name)));
    ReportName = name;
    Opened = true;
}

void TMainForm::frDesigner1SaveReport(TfrReport &Report, QString &ReportName, bool SaveAs, bool &Saved)
{
    // The report goes into its component; the form carries it as the component's ReportForm.
    const auto store = [this, &Report] {
        FFormDesigner->SetModified(true);
        FReportDesigner->StoreReport(Report);
    };
    if (!SaveAs)
        store();
    Saved = !SaveAs;
    if (ReportName != TfrReport::DefaultName() && !SaveAs)
        return;
    Saved = false;
    const QString name = AskReportName(FConnection, FDesignClass, true, this);
    if (name.isEmpty())
        return;
    ReportName = name;
    Saved = true;
    if (SaveAs)
        store();
}

void TMainForm::GetFormReportNames(const QByteArray &ClassName, QByteArrayList &List)
{
    const bool optimized = FSettings.ReadValue(QStringLiteral("GenerateOptimizedInitialization")).toBool();
    ::GetFormReportNames(FExplorer->Workspace(), ClassName, optimized, List);
}
