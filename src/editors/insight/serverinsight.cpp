/*
 * Builds a TInsightModel whose callbacks answer code insight's questions from the workspace's
 * classes. The server version and the class names are copied when the model is built, while the
 * other answers are looked up at the time of each call. The class callbacks go through Opened
 * before they ask the inheritance object for members. They hold references to both arguments, so
 * workspace and inheritance must outlive the model and its copies.
 */
#include "editors/insight/serverinsight.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cachemembers.h"
#include "classmodel/classnodekind.h"
#include "workspace/inheritance.h"
#include "workspace/loadedclasses.h"
#include "workspace/workspace.h"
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
TCacheClass *Opened(TWorkspace &workspace, const QString &className)
{
    const QByteArray name = FromUnicode(className);
    // A name that is not among the loaded classes ends here, so OpenClass is not called for it.
    if (!workspace.FindLoadedClass(name))
        return nullptr;
    workspace.OpenClass(name, false);
    // Looked up again after opening, so the result does not rest on a pointer obtained before the
    // load.
    return workspace.FindLoadedClass(name);
}

} // namespace

TInsightModel ServerInsightModel(TWorkspace &workspace, TInheritance &inheritance)
{
    TInsightModel model;
    model.ServerMajorVersion = workspace.ServerMajorVersion();
    // A snapshot: classes that join the workspace later appear only in a model built afterwards.
    for (int i = 0; i < workspace.Classes().Count(); ++i)
        model.LoadedClassNames << ToUnicode(workspace.Classes().At(i)->Name);
    model.OpenClass = [&workspace](const QString &className) { return Opened(workspace, className) != nullptr; };
    model.PropertyType = [&workspace, &inheritance](const QString &className,
                                                   const QString &name) -> std::optional<QString> {
        TCacheClass *cls = Opened(workspace, className);
        // No value means that either the class or the property was not found. A property that is
        // found yields a value even when its type is empty.
        const TCacheProperty *p = cls ? inheritance.FindPropertyInherited(*cls, FromUnicode(name)) : nullptr;
        if (!p)
            return std::nullopt;
        return ToUnicode(p->Type);
    };
    model.FindMethod = [&workspace, &inheritance](const QString &className,
                                                 const QString &name) -> std::optional<TInsightModel::Method> {
        TCacheClass *cls = Opened(workspace, className);
        const TCacheMethod *m = cls ? inheritance.FindMethodInherited(*cls, FromUnicode(name)) : nullptr;
        if (!m)
            return std::nullopt;
        // Initialised by position: the return type comes first, then the formal spec.
        return TInsightModel::Method{ToUnicode(m->ReturnType), ToUnicode(m->FormalSpec)};
    };
    model.Members = [&workspace, &inheritance](const QString &className) -> std::optional<TInsightModel::ClassMembers> {
        TCacheClass *cls = Opened(workspace, className);
        if (!cls)
            return std::nullopt;
        TInsightModel::ClassMembers members;
        // One set holds the names of the class's own properties and methods together, so an own
        // method also hides an inherited property of the same name. Names are compared byte for
        // byte, case included.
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
        // The kind asked for must match the type given to MemberAs: ckMethod goes with
        // TCacheMethod, as ckProperty does with TCacheProperty above.
        for (const TCollectedMember &c : inheritance.CollectMembers(cls->Name, ckMethod, false, rmSilent))
            if (!own.contains(c.Name))
                members.InheritedMethods << MethodMember(*MemberAs<TCacheMethod>(c.Member));
        return members;
    };
    model.IncludeLines = [&workspace](const QString &includeName) {
        return IncludeRoutineLines(workspace.Connection(), includeName);
    };
    return model;
}
