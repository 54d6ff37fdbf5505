#include "editors/insight/serverinsight.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classnodekind.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/inheritance.h"
#include "editors/insight/defineinfo.h"
#include "platform/codepage.h"

#include <QSet>

namespace {

TInsightModel::Member PropertyMember(const TCacheProperty &p)
{
    TInsightModel::Member m;
    m.Name = ToUnicode(p.Name);
    m.Type = ToUnicode(p.Type);
    return m;
}

TInsightModel::Member MethodMember(const TCacheMethod &method)
{
    TInsightModel::Member m;
    m.Name = ToUnicode(method.Name);
    m.Type = ToUnicode(method.ReturnType);
    m.FormalSpec = ToUnicode(method.FormalSpec);
    m.IsMethod = true;
    m.ClassMethod = method.ClassMethod;
    return m;
}

// The class of that name, read from the server when it is not yet; null when none is known.
TCacheClass *Opened(TClassExplorer &explorer, const QString &className)
{
    const QByteArray name = FromUnicode(className);
    if (!explorer.FindLoadedClass(name))
        return nullptr;
    explorer.OpenClass(name, false);
    return explorer.FindLoadedClass(name);
}

} // namespace

TInsightModel ServerInsightModel(TClassExplorer &explorer, TInheritance &inheritance)
{
    TInsightModel model;
    model.ServerMajorVersion = explorer.ServerMajorVersion();
    for (int i = 0; i < explorer.Classes().Count(); ++i)
        model.LoadedClassNames << ToUnicode(explorer.Classes().At(i)->Name);
    model.OpenClass = [&explorer](const QString &className) { return Opened(explorer, className) != nullptr; };
    model.PropertyType = [&explorer, &inheritance](const QString &className,
                                                   const QString &name) -> std::optional<QString> {
        TCacheClass *cls = Opened(explorer, className);
        const TCacheProperty *p = cls ? inheritance.FindPropertyInherited(*cls, FromUnicode(name)) : nullptr;
        if (!p)
            return std::nullopt;
        return ToUnicode(p->Type);
    };
    model.FindMethod = [&explorer, &inheritance](const QString &className,
                                                 const QString &name) -> std::optional<TInsightModel::Method> {
        TCacheClass *cls = Opened(explorer, className);
        const TCacheMethod *m = cls ? inheritance.FindMethodInherited(*cls, FromUnicode(name)) : nullptr;
        if (!m)
            return std::nullopt;
        return TInsightModel::Method{ToUnicode(m->ReturnType), ToUnicode(m->FormalSpec)};
    };
    model.Members = [&explorer, &inheritance](const QString &className) -> std::optional<TInsightModel::ClassMembers> {
        TCacheClass *cls = Opened(explorer, className);
        if (!cls)
            return std::nullopt;
        TInsightModel::ClassMembers members;
        QSet<QByteArray> own;
        for (const TCacheProperty &p : cls->Properties) {
            members.OwnProperties << PropertyMember(p);
            own << p.Name;
        }
        for (const TCacheMethod &m : cls->Methods) {
            members.OwnMethods << MethodMember(m);
            own << m.Name;
        }
        // What the class overrides is listed once, as its own.
        for (const TCollectedMember &c : inheritance.CollectMembers(cls->Name, ckProperty, false, rmSilent))
            if (!own.contains(c.Name))
                members.InheritedProperties << PropertyMember(*MemberAs<TCacheProperty>(c.Member));
        for (const TCollectedMember &c : inheritance.CollectMembers(cls->Name, ckMethod, false, rmSilent))
            if (!own.contains(c.Name))
                members.InheritedMethods << MethodMember(*MemberAs<TCacheMethod>(c.Member));
        return members;
    };
    model.IncludeLines = [&explorer](const QString &includeName) {
        return IncludeRoutineLines(explorer.Connection(), includeName);
    };
    return model;
}
