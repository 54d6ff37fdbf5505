#pragma once

#include <QString>
#include <QStringList>

#include <memory>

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

// ---- The same on a design: the data layer of the components named, built from the form text.
struct TFormCollectionItem;
struct TFormObject;
class TFormClassRegistry;

// How the inspector edits a property of a design's component beyond its type.
struct TDesignRow
{
    enum TKind {
        Plain,       // the type's own editor
        ShownOnly,   // Text shown, not typed
        Suggestions, // a text typed or taken from Choices
        Dialog       // Text shown; edited by the dialog of EditDesignProperty
    };
    TKind Kind = Plain;
    QStringList Choices;
    QString Text;
};
// DataField of a data-aware control: the field names of its DataSource's data set; LogicalName of
// a data set: its name, not typed; MasterFields: edited in the MasterFields editor; Data of a
// report component: edited in the report designer, "(None)" when empty.
TDesignRow DesignRow(const TFormObject &form, const TFormObject &component, const QByteArray &path,
                     const TFormClassRegistry &registry);
// A new item of a FieldDefs collection is named Field<n> after the items' names; items of other
// collections are left as they are.
void InitCollectionItem(const QByteArray &itemClass, const QList<TFormCollectionItem> &items, TFormCollectionItem &item);

// The data set of a design's component as live objects: its field definitions (their names),
// MasterFields, and its master source with the data set that source names. Null DataSet when the
// component is no data set.
struct TDesignDataSet
{
    TDesignDataSet();
    ~TDesignDataSet();
    TDesignDataSet(TDesignDataSet &&) noexcept;
    std::unique_ptr<TFDataSet> Master;
    std::unique_ptr<TFDataSource> MasterSource;
    std::unique_ptr<TFDataSet> DataSet;
};
TDesignDataSet DesignDataSet(const TFormObject &form, const TFormObject &component, const TFormClassRegistry &registry);
