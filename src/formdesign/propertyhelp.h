#pragma once

#include <QByteArray>
#include <QString>

class TInheritance;
class TWorkspace;

// The inspector's property help: the description of the current property, read from the server
// class of the component (%Library.TM<X> for a palette class C<X>; the design form counts as
// CForm) or the first of its superclasses that has the property, up to %Library.TMPersistent.
class TPropertyHelp
{
public:
    TPropertyHelp(TWorkspace &workspace, TInheritance &inheritance);

    // Shows the help of a component class's property. The server class is opened when the key
    // ("<server class>.<property>") differs from the last one. True when the text was replaced.
    // A class that cannot be opened or is not on the server leaves the text and the key as they
    // were; an error while opening one of its superclasses passes to the caller.
    bool Update(const QByteArray &ComponentClass, const QByteArray &PropertyName);
    // Forget the key, so the next Update reads again (a reconnect, a reloaded class).
    void Reset() { FLastKey.clear(); }

    QByteArray LastKey() const { return FLastKey; }
    // The property name (shown in bold) and its description (empty when no class has one).
    QString Title() const { return FTitle; }
    QString Description() const { return FDescription; }

private:
    TWorkspace &FWorkspace;
    TInheritance &FInheritance;
    QByteArray FLastKey;
    QString FTitle;
    QString FDescription;
};
