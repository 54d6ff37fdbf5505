/*
 * Works out what the inspector shows and offers for certain properties of designed components. The
 * design is only TFormObject data, so DesignDataSet builds short-lived data sets from it, with
 * their definitions, MasterFields and master link, and the ordinary data set functions are then
 * asked. DesignRow picks the kind of row with its text or choices. MasterFieldsChoice and
 * CheckedMasterFields turn the stored master field text into a check list and back, and
 * InitCollectionItem gives a new field definition its name.
 */
#include "formdesign/components/designeditors.h"

#include "formdesign/components/clientdataset.h"
#include "formdesign/components/fdataset.h"

#include "platform/codepage.h"
#include "platform/forms/formclassregistry.h"

QStringList DataFieldNames(const TFDataSource *source)
{
    QStringList names;
    if (source && source->DataSet())
        source->DataSet()->GetFieldNames(names);
    return names;
}

bool IsReadOnlyInInspector(const QString &propertyName, const TFDataSet *component)
{
    // False for a null component, which DesignRow relies on before it reads the data set's logical
    // name.
    return component && propertyName == QLatin1String("LogicalName");
}

TMasterFieldsChoice MasterFieldsChoice(const TFDataSet &dataSet)
{
    TMasterFieldsChoice choice;
    const TFDataSource *master = dataSet.MasterSource();
    if (!master) {
        choice.Error = QStringLiteral("MasterSource property is empty.");
        return choice;
    }
    if (!master->DataSet()) {
        choice.Error = QStringLiteral("MasterSource property should point to dataset object.");
        return choice;
    }
    QStringList current;
    // Blanks and quotes around a name are dropped before comparing: the text "Id", Name with its
    // quotes gives Id and Name.
    for (const QString &name : dataSet.MasterFields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        current << name.trimmed().remove(QLatin1Char('"'));
    master->DataSet()->GetFieldNames(choice.Names);
    // Checked runs parallel to Names. A stored name the master data set does not have gets no
    // entry, so it disappears once the choice is written back.
    for (const QString &name : choice.Names)
        choice.Checked << current.contains(name);
    return choice;
}

QString CheckedMasterFields(const QStringList &names, const QList<bool> &checked)
{
    QStringList chosen;
    // The result follows the order of names, not that of the earlier text: A, B, C with the first
    // and third checked gives "A,C". Entries beyond the shorter list are ignored.
    for (qsizetype i = 0; i < names.size() && i < checked.size(); ++i)
        if (checked[i])
            chosen << names[i];
    return chosen.join(QLatin1Char(','));
}

namespace {

// The component a reference property of the design names, when it is of the class wanted.
const TFormObject *Referenced(const TFormObject &form, const TFormObject &component, const QByteArray &property,
                              const QByteArray &ancestor, const TFormClassRegistry &registry)
{
    const TFormProperty *p = component.Property(property);
    if (!p || p->Value.Type != TFormValueType::fvIdent || p->Value.Text.isEmpty())
        return nullptr;
    const TFormObject *found = form.Find(p->Value.Text);
    // The name may belong to anything in the design, so the class is checked here, and the form
    // itself is never accepted as a referenced component.
    return found && found != &form && registry.InheritsFrom(found->ClassName, ancestor) ? found : nullptr;
}

QString StoredText(const QList<TFormProperty> &properties, const QByteArray &name)
{
    // A missing property and one that holds no string both read as empty text.
    for (const TFormProperty &p : properties)
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0 && p.Value.IsString())
            return ToUnicode(p.Value.StringBytes());
    return {};
}

// The definitions with their names, types and sizes (the report designer tells pictures by type).
void AddDefinitions(TFFieldDefs &defs, const QList<TFormCollectionItem> &items)
{
    const TFormTypeInfo *types = TFormClassRegistry::Instance().Type("TFieldType");
    for (const TFormCollectionItem &item : items) {
        TFFieldDef *def = defs.Add();
        def->FieldName = StoredText(item.Properties, "FieldName");
        for (const TFormProperty &p : item.Properties) {
            // The position of the name among the registry's members becomes the enum value, so
            // TFieldType has to keep the same order. An unknown name has index -1 and is raised to
            // 0, the first member; without type information the default stays.
            if (p.Name == "FieldType" && types && p.Value.Type == TFormValueType::fvIdent)
                def->FieldType = TFieldType(qMax(0, int(types->Members.indexOf(p.Value.Text))));
            else if (p.Name == "Size" && p.Value.Type == TFormValueType::fvInteger)
                def->Size = int(p.Value.Int);
        }
    }
}

// A data set of the design with its definitions and MasterFields; null for another class.
std::unique_ptr<TFDataSet> LiveDataSet(const TFormObject *object, const TFormClassRegistry &registry)
{
    // Null is accepted so that the result of Referenced can be passed on without a test.
    if (!object)
        return nullptr;
    std::unique_ptr<TFDataSet> dataSet;
    if (registry.InheritsFrom(object->ClassName, "TRDataSet"))
        dataSet = std::make_unique<TRDataSet>();
    else if (registry.InheritsFrom(object->ClassName, "TClientDataSet"))
        dataSet = std::make_unique<TClientDataSet>();
    else
        return nullptr;
    dataSet->setObjectName(QString::fromLatin1(object->Name));
    if (const TFormProperty *defs = object->Property("FieldDefs"); defs && defs->Value.Type == TFormValueType::fvCollection)
        AddDefinitions(dataSet->FieldDefs(), defs->Value.CollectionItems);
    dataSet->MasterFields = StoredText(object->Properties, "MasterFields");
    return dataSet;
}

} // namespace

TDesignDataSet::TDesignDataSet() = default;
TDesignDataSet::~TDesignDataSet() = default;
// The parts point at one another. Moving the owning pointers leaves the objects where they are, so
// those links still hold in the new owner.
TDesignDataSet::TDesignDataSet(TDesignDataSet &&) noexcept = default;

TDesignDataSet DesignDataSet(const TFormObject &form, const TFormObject &component, const TFormClassRegistry &registry)
{
    TDesignDataSet result;
    result.DataSet = LiveDataSet(&component, registry);
    if (!result.DataSet)
        return result;
    if (const TFormObject *source = Referenced(form, component, "MasterSource", "TFDataSource", registry)) {
        result.MasterSource = std::make_unique<TFDataSource>();
        result.MasterSource->setObjectName(QString::fromLatin1(source->Name));
        // Only this one level is built: the master's own MasterSource is not followed, so data
        // sets that name each other in a circle cannot loop. Any component class is let through,
        // as LiveDataSet itself turns away what is not a supported data set.
        result.Master = LiveDataSet(Referenced(form, *source, "DataSet", "TComponent", registry), registry);
        // The master may be null here. The source is linked all the same, which lets
        // MasterFieldsChoice tell a source without a data set from an empty MasterSource.
        result.MasterSource->SetDataSet(result.Master.get());
        result.DataSet->SetMasterSource(result.MasterSource.get());
    }
    return result;
}

TDesignRow DesignRow(const TFormObject &form, const TFormObject &component, const QByteArray &path,
                     const TFormClassRegistry &registry)
{
    // A path that none of the branches below recognises returns this row with its defaults.
    TDesignRow row;
    const bool dataSet = registry.InheritsFrom(component.ClassName, "TRDataSet") ||
                         registry.InheritsFrom(component.ClassName, "TClientDataSet");
    if (dataSet && path == "MasterFields") {
        row.Kind = TDesignRow::Dialog;
        row.Text = MasterFieldsDisplayText();
    } else if (dataSet && path == "LogicalName") {
        const TDesignDataSet live = DesignDataSet(form, component, registry);
        if (IsReadOnlyInInspector(QString::fromLatin1(path), live.DataSet.get())) {
            row.Kind = TDesignRow::ShownOnly;
            row.Text = live.DataSet->LogicalName();
        }
    } else if (path == "Data" && registry.InheritsFrom(component.ClassName, "TfrReport")) {
        // The report designer edits it; an empty one shows as "(None)".
        row.Kind = TDesignRow::Dialog;
        if (StoredText(component.Properties, "Data").isEmpty())
            row.Text = QStringLiteral("(None)");
    } else if (path == "DataField" && registry.FindProperty(component.ClassName, "DataSource")) {
        // The data source as the design has it, on the data set it names.
        row.Kind = TDesignRow::Suggestions;
        if (const TFormObject *source = Referenced(form, component, "DataSource", "TFDataSource", registry)) {
            TFDataSource live;
            const TDesignDataSet set = [&] {
                const TFormObject *named = Referenced(form, *source, "DataSet", "TComponent", registry);
                return named ? DesignDataSet(form, *named, registry) : TDesignDataSet();
            }();
            live.SetDataSet(set.DataSet.get());
            row.Choices = DataFieldNames(&live);
            // The set is declared after live and is destroyed first, so the link is cut while the
            // data set still exists.
            live.SetDataSet(nullptr);
        }
    }
    return row;
}

void InitCollectionItem(const QByteArray &itemClass, const QList<TFormCollectionItem> &items, TFormCollectionItem &item)
{
    if (itemClass != "TFFieldDef")
        return;
    // A temporary collection receives the existing definitions and then one more; the name that
    // Add gives the extra one becomes the new item's name.
    TFFieldDefs defs;
    AddDefinitions(defs, items);
    const TFormValue name = TFormValue::String(FromUnicode(defs.Add()->FieldName));
    // Any name the item already has goes first, so that it ends with a single FieldName.
    item.Properties.removeIf([](const TFormProperty &p) { return p.Name == "FieldName"; });
    item.Properties.append({"FieldName", name, {}});
}
