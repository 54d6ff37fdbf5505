#include "formdesign/components/designeditors.h"

#include "formdesign/components/fdataset.h"

QStringList DataFieldNames(const TFDataSource *source)
{
    QStringList names;
    if (source && source->DataSet())
        source->DataSet()->GetFieldNames(names);
    return names;
}

bool IsReadOnlyInInspector(const QString &propertyName, const TFDataSet *component)
{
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
    for (const QString &name : dataSet.MasterFields.split(QLatin1Char(','), Qt::SkipEmptyParts))
        current << name.trimmed().remove(QLatin1Char('"'));
    master->DataSet()->GetFieldNames(choice.Names);
    for (const QString &name : choice.Names)
        choice.Checked << current.contains(name);
    return choice;
}

QString CheckedMasterFields(const QStringList &names, const QList<bool> &checked)
{
    QStringList chosen;
    for (qsizetype i = 0; i < names.size() && i < checked.size(); ++i)
        if (checked[i])
            chosen << names[i];
    return chosen.join(QLatin1Char(','));
}
