#include "formdesign/objectinspector.h"

TObjectInspector::TObjectInspector(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ObjectInspector"));
}

bool TObjectInspector::MarksModified(const QString &propertyName, bool longString)
{
    return !(longString && propertyName == QLatin1String("Data"));
}

bool TObjectInspector::MayEdit(const QString &propertyName, const QString &propertyType)
{
    return !(propertyName == QLatin1String("Items")
             && (propertyType == QLatin1String("TTreeNodes") || propertyType == QLatin1String("TListItems")));
}
