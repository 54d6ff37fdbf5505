#pragma once

// Parameter values as the override and projection dialogs edit them, without a window: which
// editor a parameter type gets, the parameters every property offers, and the conversions
// between a stored value and what the editor shows.

#include "classmodel/cachemembers.h"
#include "connection/serverversion.h"

#include <QByteArray>
#include <QList>

// The value editor of a parameter.
enum class TParamEditorKind : int {
    String = 0, // one-line edit
    Text = 1, // memo
    Boolean = 2, // "true" / "false"
    Integer = 3, // whole number
    Number = 4, // decimal number
    ObjectScript = 5, // code editor, ObjectScript
    Sql = 6, // code editor, SQL
};

// By the parameter's Type (exact comparison); every parameter gets String on servers below 4.2.
// ENUM parameters are chosen from their constraint whatever the kind (IsEnumParameter).
TParamEditorKind ParamEditorKind(const TCacheParameter &Parameter, const TServerVersion &ServerVersion);
bool IsEnumParameter(const TCacheParameter &Parameter);
// The choices of an ENUM parameter: an empty entry, then the constraint's values.
QList<QByteArray> EnumChoices(const TCacheParameter &Parameter);

// The parameters offered on every property after its type class's own, in table order.
const QList<TCacheParameter> &StandardPropertyParameters();
// The definition of a property parameter: the type class's (Parameters of TypeClassParameters,
// exact name), else the standard one; null when neither has it.
const TCacheParameter *PropertyParameterDefinition(const QList<const TCacheParameter *> &TypeClassParameters,
                                                   const QByteArray &Name);

// Stored value -> editor text: BOOLEAN "1" shows "true", anything else "false"; INTEGER shows a
// whole number (0 for a text that is not one); NUMBER a decimal number ('.' separator, 0 for a
// text that is not one); the other kinds show the value as stored.
QByteArray ParamEditorText(TParamEditorKind Kind, const QByteArray &Value);
// Editor text -> stored value: "true" gives "1", "false" "0"; numbers as ParamEditorText shows
// them; other kinds as typed.
QByteArray ParamStoredValue(TParamEditorKind Kind, const QByteArray &Text);
