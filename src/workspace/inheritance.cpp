/*
 * Follows superclass lists through the workspace's classes to find the members a class inherits
 * and to build the trees above and below it. Each query starts a fresh TWalk that its recursive
 * steps share: the path reveals cycles, and the set of reported texts keeps a message from being
 * shown twice. Upward walks open each class through Enter, while the downward walk searches only
 * the classes already loaded.
 */
#include "inheritance.h"

#include "workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "platform/codepage.h"

#include <QHash>

#include <algorithm>

namespace {

// The references point at the records in the class's own list, so they hold only while those
// records stay there.
template <typename T>
QList<TMemberRef> Records(TOwnedList<T> &list)
{
    QList<TMemberRef> out;
    for (T &item : list)
        out.append(&item);
    return out;
}

QString MissingClassMessage(const QByteArray &name)
{
    return QStringLiteral("Класс \"") + ToUnicode(name) + QStringLiteral("\" отсутствует в БД");
}

QString CycleMessage(const QByteArrayList &path)
{
    QStringList names;
    for (const QByteArray &name : path)
        names.append(ToUnicode(name));
    // The path ends with the class that was met again: A, B, A gives a message about A that shows
    // "A -> B -> A".
    return QStringLiteral("The superclass list of class \"%1\" leads back to it: %2")
        .arg(names.constLast(), names.join(QStringLiteral(" -> ")));
}

} // namespace

// The state of one walk over superclass lists: the classes on the path from where it started,
// and the problems already reported.
struct TInheritance::TWalk
{
    // The hierarchy walks keep this default and so report problems; a collection sets the mode its
    // caller passed.
    TReportMode Mode = rmShow;
    // Holds the current branch only. A class is taken off once its branch is done, so meeting it
    // again on another branch is not mistaken for a cycle.
    QByteArrayList Path;
    // Every class a collection has taken members from: a class reached again through another
    // superclass (a diamond) adds nothing, so it cannot undo an override collected after it.
    QSet<QByteArray> Collected;
    QSet<QString> Reported;
    // What a collection found so far, and the position of each name in it.
    QList<TCollectedMember> Members;
    // The positions stay valid because members are only appended or replaced in place during a
    // walk.
    QHash<QByteArray, int> Positions;
    // Set by Enter when it refused a class.
    bool Missing = false;
    bool Cycle = false;
};

TInheritance::TInheritance(TWorkspace &workspace, TNotifier &notifier) : FWorkspace(workspace), FNotifier(notifier) {}

void TInheritance::Report(const QString &text) { FNotifier.message(text); }

QByteArray TInheritance::ResolveClassName(const QByteArray &ContextClass, const QByteArray &Name) const
{
    // The package of the context class is tried only for an undotted name that no loaded class
    // bears, on a server of major version 4 or later. In the context of Shop.Data.Order, Item
    // becomes Shop.Data.Item if that class is loaded, and otherwise stays Item.
    if (FWorkspace.FindLoadedClass(Name) || FWorkspace.ServerMajorVersion() < 4 || Name.contains('.')
        || !ContextClass.contains('.'))
        return Name;
    const QByteArray inPackage = ContextClass.left(ContextClass.lastIndexOf('.')) + '.' + Name;
    return FWorkspace.FindLoadedClass(inPackage) ? inPackage : Name;
}

QByteArrayList TInheritance::Superclasses(const TCacheClass &Class) const
{
    QByteArrayList out;
    // The order of the list is kept, since Collect lets later superclasses win. Blank entries are
    // dropped: "A, ,B" gives A and B.
    for (const QByteArray &entry : Class.Super.split(',')) {
        const QByteArray name = entry.trimmed();
        if (!name.isEmpty())
            out.append(ResolveClassName(Class.Name, name));
    }
    return out;
}

QList<TMemberRef> TInheritance::OwnMembers(TCacheClass &Class, quint8 Kind)
{
    switch (Kind) {
    case ckProperty:
        return Records(Class.Properties);
    case ckMethod:
        return Records(Class.Methods);
    case ckParameter:
        return Records(Class.Parameters);
    case ckQuery:
        return Records(Class.Queries);
    case ckIndex:
        return Records(Class.Indices);
    case ckSqlTrigger:
        return Records(Class.Triggers);
    case ckForeignKey:
        return Records(Class.ForeignKeys);
    case ckXData:
        return Records(Class.XDatas);
    default:
        return {};
    }
}

TCacheClass *TInheritance::Enter(const QByteArray &ClassName, TWalk &walk)
{
    // Each call resets both flags, so a caller must read them before it enters another class.
    walk.Missing = walk.Cycle = false;
    // Success is judged by the lookup that follows, not by this call.
    FWorkspace.OpenClass(ClassName, false);
    TCacheClass *cls = FWorkspace.FindLoadedClass(ClassName);
    QString problem;
    if (!cls) {
        walk.Missing = true;
        problem = MissingClassMessage(ClassName);
    } else if (walk.Path.contains(cls->Name)) {
        walk.Cycle = true;
        // Classes that merely lead to the loop are cut off: with the path X, A, B, meeting A again
        // gives A, B, A.
        problem = CycleMessage(walk.Path.mid(walk.Path.indexOf(cls->Name)) << cls->Name);
    } else {
        return cls;
    }
    // The mode governs only the message; the flags and the null result are the same either way.
    if (walk.Mode == rmShow && !walk.Reported.contains(problem)) {
        walk.Reported.insert(problem);
        Report(problem);
    }
    return nullptr;
}

void TInheritance::Collect(const QByteArray &ClassName, quint8 Kind, bool IncludeOwn, TWalk &walk)
{
    // Enter comes before the Collected test: a class on the current path is in that set too, and
    // would otherwise be skipped without its cycle being reported.
    TCacheClass *cls = Enter(ClassName, walk);
    if (!cls || walk.Collected.contains(cls->Name))
        return;
    walk.Collected.insert(cls->Name);
    walk.Path.append(cls->Name);
    // Superclasses are collected before the class's own members, so that a class's own member
    // replaces an inherited one of the same name.
    for (const QByteArray &super : Superclasses(*cls))
        Collect(super, Kind, true, walk);
    walk.Path.removeLast();
    if (!IncludeOwn)
        return;
    for (const TMemberRef &ref : OwnMembers(*cls, Kind)) {
        const TCollectedMember found{MemberName(ref), ref, cls};
        const auto at = walk.Positions.constFind(found.Name);
        if (at != walk.Positions.constEnd()) {
            // The newer record takes the old one's place, so names keep the order in which they
            // were first found. With superclasses A and B that both define Code, B's record ends
            // up where A's was.
            walk.Members[*at] = found;
        } else {
            walk.Positions.insert(found.Name, int(walk.Members.size()));
            walk.Members.append(found);
        }
    }
}

QList<TCollectedMember> TInheritance::CollectMembers(const QByteArray &ClassName, quint8 Kind, bool WithOwn,
                                                     TReportMode Mode)
{
    TWalk walk;
    walk.Mode = Mode;
    Collect(ClassName, Kind, WithOwn, walk);
    return walk.Members;
}

TMemberRef TInheritance::FindInherited(TCacheClass &Class, quint8 Kind, const QByteArray &Name, TReportMode Mode)
{
    // Own members are searched first, so the result can be the class's own record; the collection
    // below therefore leaves them out.
    if (Kind == ckMethod) {
        // The model may fetch a method it has not read yet.
        if (TCacheMethod *own = Class.GetMethod(Name))
            return own;
    } else {
        for (const TMemberRef &own : OwnMembers(Class, Kind))
            if (MemberName(own) == Name)
                return own;
    }
    for (const TCollectedMember &m : CollectMembers(Class.Name, Kind, false, Mode))
        if (m.Name == Name)
            return m.Member;
    return std::monostate();
}

QSet<QByteArray> TInheritance::TakenNames(TCacheClass &Class, quint8 Kind, TReportMode Mode)
{
    QSet<QByteArray> taken;
    for (const TMemberRef &own : OwnMembers(Class, Kind))
        taken.insert(MemberName(own));
    // Own and inherited names share one set, so an overridden name appears once.
    for (const TCollectedMember &m : CollectMembers(Class.Name, Kind, false, Mode))
        taken.insert(m.Name);
    return taken;
}

// ---------------------------------------------------------------- hierarchy

THierarchyNode TInheritance::SuperclassTree(const QByteArray &ClassName)
{
    TWalk walk;
    THierarchyNode root;
    root.Name = FullClassName(ClassName, FWorkspace.ServerMajorVersion());
    BuildSuperclasses(root, walk);
    return root;
}

void TInheritance::BuildSuperclasses(THierarchyNode &node, TWalk &walk)
{
    TCacheClass *cls = Enter(node.Name, walk);
    // Copied before the recursion, whose calls to Enter overwrite both flags. A missing or
    // repeated class stays in the tree as a marked leaf.
    node.Missing = walk.Missing;
    node.Cycle = walk.Cycle;
    if (!cls)
        return;
    walk.Path.append(cls->Name);
    // Collected is not consulted here, so a class reached through two superclasses appears under
    // both.
    for (const QByteArray &super : Superclasses(*cls)) {
        THierarchyNode child;
        child.Name = FullClassName(super, FWorkspace.ServerMajorVersion());
        BuildSuperclasses(child, walk);
        node.Children.append(child);
    }
    walk.Path.removeLast();
}

TClassHierarchy TInheritance::BuildHierarchy(const QByteArray &ClassName)
{
    // One walk serves both trees, so a cycle already reported on the way up is not shown again on
    // the way down if its text is the same.
    TWalk walk;
    TClassHierarchy out;
    out.Superclasses.Name = out.Subclasses.Name = FullClassName(ClassName, FWorkspace.ServerMajorVersion());
    BuildSuperclasses(out.Superclasses, walk);
    walk.Path.clear();
    BuildSubclasses(out.Subclasses, walk);
    return out;
}

THierarchyNode TInheritance::SubclassTree(const QByteArray &ClassName)
{
    TWalk walk;
    THierarchyNode root;
    root.Name = FullClassName(ClassName, FWorkspace.ServerMajorVersion());
    BuildSubclasses(root, walk);
    return root;
}

void TInheritance::BuildSubclasses(THierarchyNode &node, TWalk &walk)
{
    if (walk.Path.contains(node.Name)) {
        node.Cycle = true;
        // Read upwards, the path is the superclass chain that came back to this class.
        QByteArrayList chain = walk.Path.mid(walk.Path.indexOf(node.Name)) << node.Name;
        // CycleMessage expects the order from class to superclass. Going down A, B, C and back to
        // A gives A, C, B, A: A names C, C names B, and B names A.
        std::reverse(chain.begin(), chain.end());
        const QString problem = CycleMessage(chain);
        if (!walk.Reported.contains(problem)) {
            walk.Reported.insert(problem);
            Report(problem);
        }
        return;
    }
    const int major = FWorkspace.ServerMajorVersion();
    TLoadedClasses &classes = FWorkspace.Classes();
    // Every node scans the whole list of classes, and one that is not loaded cannot show up as a
    // subclass.
    for (int i = 0; i < classes.Count(); ++i) {
        const TCacheClass *c = classes.At(i);
        if (!c->Loaded)
            continue;
        const QByteArray child = FullClassName(c->Name, major);
        for (const QByteArray &super : Superclasses(*c)) {
            // Both sides are in full form, so a superclass written in short form matches as well.
            if (FullClassName(super, major) != node.Name)
                continue;
            // A class may name the same superclass twice, perhaps in two spellings, but becomes
            // one child.
            const bool listed = std::any_of(node.Children.cbegin(), node.Children.cend(),
                                            [&](const THierarchyNode &n) { return n.Name == child; });
            if (!listed)
                node.Children.append(THierarchyNode{child, false, false, {}});
        }
    }
    // The children are complete before the recursion starts. Each call appends only to its own
    // child's list, so the references this loop takes stay valid.
    walk.Path.append(node.Name);
    for (THierarchyNode &child : node.Children)
        BuildSubclasses(child, walk);
    walk.Path.removeLast();
}
