/*
 * Runs the report designer on one component of a designed form and writes the outcome back through
 * the host as property changes. DesignComponent loads a report from the stored ReportForm and
 * Data, and sets Host and Component for as long as Design runs, which is when StoreReport can
 * write. Afterwards it stores the result or puts the earlier ReportForm back. TReportDataSets
 * supplies the form's live data sets and must outlive the Design call.
 */
#include "formdesign/reportdesigner.h"

#include "formdesign/components/designeditors.h"
#include "formdesign/components/fdataset.h"
#include "formdesign/designerhost.h"
#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

TReportDesigner::TReportDesigner(QObject *parent) : TfrDesigner(parent) { setObjectName(QStringLiteral("frDesigner1")); }

bool TReportDesigner::IsReportClass(const QByteArray &className)
{
    return TFormClassRegistry::Instance().InheritsFrom(className, "TfrReport");
}

void TReportDesigner::StoreReport(const TfrReport &report)
{
    // Outside a DesignComponent run both fields are cleared, and the call does nothing.
    if (Host && !Component.isEmpty())
        Host->SetProperty({Component}, "ReportForm", TFormValue::Binary(report.SaveToStream()));
}

namespace {

// Returns by value, so the result stays usable after the host changes the property. A missing
// component and an unstored property both give the default value.
TFormValue StoredValue(const TDesignerHost &host, const QByteArray &component, const QByteArray &name)
{
    const TFormObject *object = host.Component(component);
    const TFormProperty *property = object ? object->Property(name) : nullptr;
    return property ? property->Value : TFormValue();
}

} // namespace

bool TReportDesigner::DesignComponent(TDesignerHost &host, const QByteArray &component, QWidget *parent)
{
    const TFormObject *object = host.Component(component);
    if (!object)
        return false;
    // The kept copy: what the component holds now.
    const TFormValue keptForm = StoredValue(host, component, "ReportForm");
    const TFormValue keptData = StoredValue(host, component, "Data");
    TfrReport report;
    // Without a stored stream the report stays as constructed.
    if (keptForm.Type == TFormValueType::fvBinary && !keptForm.Text.isEmpty())
        report.LoadFromStream(keptForm.Text);
    if (keptData.IsString() && !keptData.StringBytes().isEmpty())
        report.Name = ToUnicode(keptData.StringBytes());
    TReportDataSets dataSets(host.Form(), TFormClassRegistry::Instance());
    Host = &host;
    Component = component;
    bool ok = false;
    try {
        ok = Design(report, dataSets.List(), parent);
    } catch (const std::exception &) {
        Host = nullptr;
        Component.clear();
        throw;
    }
    Host = nullptr;
    Component.clear();
    // StoreReport writes ReportForm only, so Data needs no restoring.
    if (!ok) {
        // A save while designing stored the report already: the component takes back its copy.
        if (!(StoredValue(host, component, "ReportForm") == keptForm))
            host.SetProperty({component}, "ReportForm", keptForm);
        return false;
    }
    const QByteArray stream = report.SaveToStream();
    // Compared with the present value, not keptForm: a save during the session may already have
    // stored this stream, and a second change would be superfluous.
    if (!(StoredValue(host, component, "ReportForm") == TFormValue::Binary(stream)))
        host.SetProperty({component}, "ReportForm", TFormValue::Binary(stream));
    const TFormValue data = TFormValue::String(FromUnicode(report.Name));
    if (!(keptData == data))
        host.SetProperty({component}, "Data", data);
    return true;
}

bool TReportDesigner::EditDataProperty(TDesignerHost &host, const QByteArray &component, QWidget *parent)
{
    const quint32 kept = Restrictions;
    // Replaces the current restrictions for this run only; both ways out below put them back.
    Restrictions = frdrDontCreateReport | frdrDontLoadReport | frdrDontPreviewReport;
    try {
        const bool ok = DesignComponent(host, component, parent);
        Restrictions = kept;
        return ok;
    } catch (const std::exception &) {
        Restrictions = kept;
        throw;
    }
}

// ---- Data sets of a designed form

namespace {

// Searches depth first, a parent before its children; the root itself is not tested. The pointers
// lead into the form's own Children, so the form must not change while they are used.
void CollectDataSets(const TFormObject &object, const TFormClassRegistry &registry,
                     QList<const TFormObject *> &found)
{
    for (const TFormObject &child : object.Children) {
        if (registry.InheritsFrom(child.ClassName, "TRDataSet") || registry.InheritsFrom(child.ClassName, "TClientDataSet"))
            found << &child;
        CollectDataSets(child, registry, found);
    }
}

} // namespace

TReportDataSets::TReportDataSets(const TFormObject &form, const TFormClassRegistry &registry)
{
    QList<const TFormObject *> found;
    CollectDataSets(form, registry, found);
    for (const TFormObject *object : found) {
        TDesignDataSet live = DesignDataSet(form, *object, registry);
        if (!live.DataSet)
            continue;
        // The name and raw pointer are taken before the move empties live. The data set itself
        // stays where it is, so the pointer in FList holds as long as FDataSets keeps its owner.
        FList.append({live.DataSet->objectName(), live.DataSet.get()});
        FDataSets.push_back(std::move(live));
    }
}

TReportDataSets::~TReportDataSets() = default;
