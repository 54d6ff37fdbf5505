#include "editors/query/classqueriesource.h"

#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"

bool TClassQuerySource::IsPersistent(const QByteArray &className)
{
    auto it = FPersistent.constFind(className);
    if (it != FPersistent.constEnd())
        return *it;
    const bool persistent = FConnect.GetValue("##class(%Library.TLProject).IsParentClass("
                                                     + ObjectScriptString(className) + ",\"%Library.Persistent\")")
                         == "1";
    FPersistent.insert(className, persistent);
    return persistent;
}

QList<QPair<QByteArray, QByteArray>> TClassQuerySource::Properties(const QByteArray &className)
{
    QList<QPair<QByteArray, QByteArray>> out;
    const QByteArray cls = ObjectScriptString(className);
    const int version = FConnect.GetServerVersion();
    const qsizetype dot = className.lastIndexOf('.');
    const QByteArray package = dot < 0 ? QByteArray() : className.left(dot);
    QByteArray property;
    for (int guard = 0; guard < 100000; ++guard) {
        property = FConnect.GetValue("$O(^oddDEF(" + cls + ",\"a\"," + ObjectScriptString(property) + "))");
        if (property.isEmpty())
            break;
        const QByteArray type = FConnect.GetValue("$g(^oddDEF(" + cls + ",\"a\"," + ObjectScriptString(property)
                                                         + ",5),\"\")");
        // A type without a package lives in the package of the class that names it.
        out.append({property, QualifyClassName(type, version, package)});
    }
    return out;
}
