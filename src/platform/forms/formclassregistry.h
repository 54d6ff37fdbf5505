#pragma once

#include "platform/forms/formobject.h"

#include <QByteArrayList>
#include <QHash>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

// Kinds of published property types.
enum class TFormTypeKind { tkInteger, tkInt64, tkChar, tkEnumeration, tkSet, tkFloat, tkString, tkClass, tkMethod };

struct TFormParameter
{
    QByteArray Modifier; // "", "var", "const" or "out"
    QByteArray Name;
    QByteArray TypeName;
};

// A type of published properties: its kind, the member names of an enumeration or a set, the
// element type of a set, the parameters of a method (event) type.
struct TFormTypeInfo
{
    QByteArray Name;
    TFormTypeKind Kind = TFormTypeKind::tkInteger;
    QByteArrayList Members;
    QByteArray ElementType;
    QList<TFormParameter> Parameters;
};

// When a published property is written to the form.
enum class TFormStoredRule {
    srDefault, // when the value differs from the default (ordinal values without a default: always)
    srAlways,
    srWhenTrue,
    srNever
};

struct TFormPropertyInfo
{
    QByteArray Name;
    QByteArray TypeName;
    TFormTypeKind Kind = TFormTypeKind::tkInteger;
    bool HasDefault = false;
    QByteArray Default;   // the default as a form text value ("False", "-1", "[akLeft, akTop]")
    QByteArray Initial;   // the value of a new instance, when it is not the default
    TFormStoredRule Stored = TFormStoredRule::srDefault;
    bool ReadOnly = false;
    // For a class type that is a collection: the class of its items.
    QByteArray ItemClass;
};

// One registered class: its parent, its unit ("library", "studio" or the pack it comes from),
// the properties it publishes itself in declared order, and for a collection class its item class.
struct TFormClassDescriptor
{
    QByteArray Name;
    QByteArray Parent;
    QByteArray Unit;
    QList<TFormPropertyInfo> Own;
    QByteArray ItemClass;
};

// The class registry of designed forms: classes by name, with their published properties and
// their type information, read from the class table compiled into the program. Names compare
// without regard to case.
class TFormClassRegistry
{
public:
    // The registry as the studio starts it: the table's library and pack classes, then the
    // library's TDBEdit and TCustomDBGrid taken out, then the studio's own classes.
    static TFormClassRegistry &Instance();
    // An empty registry (tests fill their own).
    TFormClassRegistry() = default;
    // Adds the classes of a table text; a later class replaces an earlier one of its name. Only
    // the units listed are taken (all when the list is empty). EFormError for a broken table.
    void LoadTable(const QByteArray &table, const QByteArrayList &units = {});
    static QByteArray BuiltInTable();

    const TFormClassDescriptor *Find(const QByteArray &className) const;
    // EFormError "Class %s not found" for a name the registry does not hold.
    const TFormClassDescriptor &Get(const QByteArray &className) const;
    bool Unregister(const QByteArray &className);
    QByteArrayList ClassNames() const;

    const TFormTypeInfo *Type(const QByteArray &typeName) const;
    // Every published property of the class in form order: the ancestors' first, then the
    // class's own; a property published again takes its new place and rule.
    QList<TFormPropertyInfo> Published(const QByteArray &className) const;
    std::optional<TFormPropertyInfo> FindProperty(const QByteArray &className, const QByteArray &name) const;
    bool InheritsFrom(const QByteArray &className, const QByteArray &ancestor) const;

    // A new object of the class with the values a new instance stores. Raises as Get.
    TFormObject Create(const QByteArray &className, const QByteArray &name) const;
    // A published property's value: the object's own, else the default (an invalid value when
    // neither exists).
    TFormValue Value(const TFormObject &object, const QByteArray &name) const;
    // Sets a published property by its stored rule: a value the rule does not store is taken out
    // of the object. Properties the class does not publish are set as they come.
    void SetValue(TFormObject &object, const QByteArray &name, const TFormValue &value) const;
    // The classes of the form's components (the form's own class is the user's): EFormError
    // "Class %s not found" for the first one the registry lacks.
    void CheckClasses(const TFormObject &object) const;

    // The class lists registered for form streaming when the program starts.
    static QByteArrayList StartupClasses();      // the main window's list
    static QByteArrayList PaletteModuleClasses(); // the palette classes' module
    static QByteArrayList ChartModuleClasses();   // the chart module

private:
    QHash<QByteArray, TFormClassDescriptor> FClasses; // keyed by lower-case name
    QHash<QByteArray, TFormTypeInfo> FTypes;
};
