#pragma once

#include "classmodel/classnodekind.h"
#include "classmodel/memberref.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QSet>
#include <QString>


class TCacheClass;
class TNotifier;
class TWorkspace;
struct TCacheProperty;
struct TCacheMethod;
struct TCacheParameter;
struct TCacheQuery;
struct TCacheIndex;
struct TCacheTrigger;
struct TForeignKey;
struct TCacheXData;

// One member a collection found: the record and the class that declares it.
struct TCollectedMember
{
    QByteArray Name;
    TMemberRef Member;
    TCacheClass *Owner = nullptr;
};

// Whether a collection tells the user about superclasses it cannot follow (a class missing from
// the namespace, a superclass list that leads back to a class on its own path). Code completion
// collects silently.
enum TReportMode : quint8 { rmShow, rmSilent };

// A class as the hierarchy view shows it, with the classes below it (its superclasses or its
// subclasses, depending on the direction it was built in).
struct THierarchyNode
{
    QByteArray Name;
    // The class is already on the path above it: the branch ends here.
    bool Cycle = false;
    // The namespace has no such class.
    bool Missing = false;
    QList<THierarchyNode> Children;
};

// Both directions of one class's hierarchy.
struct TClassHierarchy
{
    THierarchyNode Subclasses;
    THierarchyNode Superclasses;
};

// The members a class inherits, combined on the client from the models of its superclasses,
// which are opened (read from the server) when first needed. Every walk keeps the classes of
// its path, so a superclass list that leads back to a class on it ends with a message.
class TInheritance
{
public:
    // The problems of a collection are shown through notifier.
    TInheritance(TWorkspace &workspace, TNotifier &notifier);

    // The class a superclass entry Name of ContextClass means: Name itself, unless no class of
    // that name is loaded, the server is of version 4 or later, Name has no package and the
    // context class has one; then the class of that name in the context's package, when it is
    // loaded.
    QByteArray ResolveClassName(const QByteArray &ContextClass, const QByteArray &Name) const;
    // The entries of a class's superclass list, trimmed, resolved against the class.
    QByteArrayList Superclasses(const TCacheClass &Class) const;

    // The members of one kind visible in ClassName: the superclasses' first, depth first in the
    // order of each superclass list, then (WithOwn) the class's own. A member overrides the
    // entry of its name in place; other members are appended. Kinds: 2 properties, 3 methods,
    // 4 parameters, 5 queries, 15 indices, 16 SQL triggers, 17 foreign keys, 19 XData blocks;
    // any other kind collects nothing. A missing superclass and a cycle are each reported once
    // per collection (never with rmSilent) and contribute nothing.
    QList<TCollectedMember> CollectMembers(const QByteArray &ClassName, quint8 Kind, bool WithOwn,
                                           TReportMode Mode = rmShow);

    // The class's own member of that name, else the first inherited one; none when neither.
    TMemberRef FindInherited(TCacheClass &Class, quint8 Kind, const QByteArray &Name, TReportMode Mode = rmShow);
    template <class T>
    T *FindInheritedAs(TCacheClass &Class, const QByteArray &Name)
    {
        constexpr TClassNodeKind kind = MemberKindOf<T>();
        return MemberAs<T>(FindInherited(Class, kind, Name));
    }
    TCacheProperty *FindPropertyInherited(TCacheClass &Class, const QByteArray &Name)
    {
        return FindInheritedAs<TCacheProperty>(Class, Name);
    }
    TCacheMethod *FindMethodInherited(TCacheClass &Class, const QByteArray &Name)
    {
        return FindInheritedAs<TCacheMethod>(Class, Name);
    }


    // The names of Kind that Class has, own and inherited, from one collection.
    QSet<QByteArray> TakenNames(TCacheClass &Class, quint8 Kind, TReportMode Mode = rmShow);

    // The class with its superclasses below it, each with its own, opened as needed.
    THierarchyNode SuperclassTree(const QByteArray &ClassName);
    // The class with the loaded classes whose superclass lists name it below it, and theirs
    // below them. Only classes whose definition was read can appear.
    THierarchyNode SubclassTree(const QByteArray &ClassName);
    // Both trees of one class; a cycle met in both is reported once.
    TClassHierarchy BuildHierarchy(const QByteArray &ClassName);

    // Every member record of a kind of a class model.
    static QList<TMemberRef> OwnMembers(TCacheClass &Class, quint8 Kind);

private:
    struct TWalk;
    void Collect(const QByteArray &ClassName, quint8 Kind, bool IncludeOwn, TWalk &walk);
    TCacheClass *Enter(const QByteArray &ClassName, TWalk &walk);
    void BuildSuperclasses(THierarchyNode &node, TWalk &walk);
    void BuildSubclasses(THierarchyNode &node, TWalk &walk);
    void Report(const QString &text);

    TWorkspace &FWorkspace;
    TNotifier &FNotifier;
};
