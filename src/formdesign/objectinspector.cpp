/*
 * Forwards both static checks to TObjectInspectorRules, so the rules themselves stay free of
 * widgets; the constructor only sets the object name under which the widget can be found.
 */
#include "formdesign/objectinspector.h"

#include "formdesign/objectinspectorrules.h"

TObjectInspector::TObjectInspector(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ObjectInspector"));
}

bool TObjectInspector::MarksModified(const QString &propertyName, bool longString)
{
    return TObjectInspectorRules::MarksModified(propertyName, longString);
}

bool TObjectInspector::MayEdit(const QString &propertyName, const QString &propertyType)
{
    return TObjectInspectorRules::MayEdit(propertyName, propertyType);
}
