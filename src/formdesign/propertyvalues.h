#pragma once

#include "platform/forms/formclassregistry.h"

#include <QSize>
#include <QString>
#include <QStringList>

// The inspector's texts of property values, and the values a user types, checked before they
// reach the design: a typed value that the form code generator would refuse at the next save is
// refused when it is entered (ETolvanUserError naming the property).

// A name the designer gives a component or a handler: the member-name grammar of the generated
// code (ASCII letters and digits, a letter first) without the '%' the server allows first, which
// the form text cannot hold.
bool IsValidDesignName(const QByteArray &Name);
// ETolvanUserError naming what (e.g. "component") unless IsValidDesignName.
void CheckDesignName(const char *what, const QByteArray &Name);

// The value as the inspector shows it: numbers and identifiers as written, strings as text,
// sets "[akLeft,akTop]", lists "(TStrings)", collections "(TCollection)", binary data "(Binary)".
QString InspectorText(const TFormValue &Value);

// The size a design form is drawn at: its stored client size, else its stored size, else 400 x 300.
// The inspector reads an unstored Width and Height of the form from it.
QSize DesignClientSize(const TFormObject &Form);

// The choices of a property of an enumeration (Boolean gives False, True), empty for others.
QStringList EnumChoices(const TFormPropertyInfo &Info, const TFormClassRegistry &Registry);
// The members of a set property's element type.
QStringList SetMembers(const TFormPropertyInfo &Info, const TFormClassRegistry &Registry);

// A typed value of a property as the form stores it: integers (or a define name such as
// clBtnFace), a character, a member of the enumeration, a number, text in the code page, a set
// "[a, b]" of members of its element type, a handler name of the member-name grammar, a
// component name of the form. An empty text for a handler or a component reference gives the
// null value (the property is taken out). ETolvanUserError for anything else.
TFormValue ParseInspectorValue(const TFormPropertyInfo &Info, const QString &Text,
                               const TFormClassRegistry &Registry);
