/*
 * Looks up the description of a property by walking from the component's server class up through
 * its superclasses until one has the property. The key of the last successful lookup is kept, so
 * asking again for the same property costs no server access.
 */
#include "formdesign/propertyhelp.h"

#include "formdesign/palette.h"

#include "classmodel/cacheclass.h"
#include "connection/helpers.h"
#include "platform/codepage.h"
#include "workspace/inheritance.h"
#include "workspace/workspace.h"

#include <QSet>

TPropertyHelp::TPropertyHelp(TWorkspace &workspace, TInheritance &inheritance)
    : FWorkspace(workspace), FInheritance(inheritance)
{
}

bool TPropertyHelp::Update(const QByteArray &ComponentClass, const QByteArray &PropertyName)
{
    const QByteArray control = ComponentClass == "TDesignForm" ? QByteArray("CForm") : ComponentClass;
    const QByteArray server = ServerControlClassName(control);
    const QByteArray key = server + '.' + PropertyName;
    if (key == FLastKey)
        return false;
    TCacheClass *cls = nullptr;
    try {
        FWorkspace.OpenClass(server, false);
        cls = FWorkspace.FindLoadedClass(server);
    } catch (const std::exception &) {
        return false;
    }
    if (!cls || !cls->Loaded)
        return false;

    const int version = FWorkspace.ServerMajorVersion();
    const QByteArray last = FullClassName("%TMPersistent", version);
    QByteArray description;
    // Names already visited end the walk, so a circular inheritance chain cannot loop forever.
    QSet<QByteArray> seen;
    while (cls && !seen.contains(cls->Name)) {
        seen.insert(cls->Name);
        if (const TCacheProperty *property = cls->GetProperty(PropertyName)) {
            description = property->Description;
            break;
        }
        if (FullClassName(cls->Name, version) == last)
            break;
        // Only the first superclass is followed.
        const QByteArray super = FInheritance.Superclasses(*cls).value(0);
        if (super.isEmpty())
            break;
        FWorkspace.OpenClass(super, false);
        cls = FWorkspace.FindLoadedClass(super);
    }
    FTitle = QString::fromLatin1(PropertyName);
    FDescription = ToUnicode(description);
    // Text and key are replaced after the walk, so an exception from opening a superclass leaves
    // the former ones in place and the next call tries again.
    FLastKey = key;
    return true;
}
