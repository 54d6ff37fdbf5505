#pragma once

#include <QString>

// The object inspector's rules for marking the designer modified and for editable properties.
struct TObjectInspectorRules
{
    // After a property value changed: the designer is to be marked modified unless the property
    // is the long string "Data".
    static bool MarksModified(const QString &propertyName, bool longString)
    {
        return !(longString && propertyName == QLatin1String("Data"));
    }
    // Before a property is edited: item lists of trees and list views are not edited here.
    static bool MayEdit(const QString &propertyName, const QString &propertyType)
    {
        return !(propertyName == QLatin1String("Items") &&
                 (propertyType == QLatin1String("TTreeNodes") || propertyType == QLatin1String("TListItems")));
    }
};
