#pragma once

#include <QWidget>

#include <functional>

// The object inspector of the form designer: it lists the properties of the component chosen in
// the designed form. The main window places it in the "Object Inspector" navigator page; the form
// design work gives it its property grid.
class TObjectInspector : public QWidget
{
    Q_OBJECT
public:
    explicit TObjectInspector(QWidget *parent = nullptr);

    // After a property value changed: the designer is to be marked modified unless the property
    // is the long string "Data".
    static bool MarksModified(const QString &propertyName, bool longString);
    // Before a property is edited: item lists of trees and list views are not edited here.
    static bool MayEdit(const QString &propertyName, const QString &propertyType);

    std::function<void(const QString &propertyName, bool longString)> OnChange;
};
