#pragma once

#include <QString>
#include <QStringList>

class TFDataSet;
class TFDataSource;

// What the designer's inspector offers for the data layer's properties, without widgets.

// The field names the inspector lists for a data-aware control's DataField: the FieldName of
// every field definition of the data source's data set, in order; nothing without a data source
// or a data set.
QStringList DataFieldNames(const TFDataSource *source);

// LogicalName of a data set is shown but not typed in the inspector.
bool IsReadOnlyInInspector(const QString &propertyName, const TFDataSet *component);

// The text the inspector shows for MasterFields, whose value is edited in a dialog.
inline QString MasterFieldsDisplayText() { return QStringLiteral("(MasterFields)"); }

// The choices of the MasterFields dialog: every field name of the master data set in
// definition order, checked when the current MasterFields names it. Error is set (and the
// dialog not shown) when the data set has no master source or its master source no data set.
struct TMasterFieldsChoice
{
    QString Error;
    QStringList Names;
    QList<bool> Checked;
};
TMasterFieldsChoice MasterFieldsChoice(const TFDataSet &dataSet);
// The comma text of the checked names, in list order.
QString CheckedMasterFields(const QStringList &names, const QList<bool> &checked);
