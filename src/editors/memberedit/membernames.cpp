/*
 * Finds members by name in a class and its superclasses, and builds on that the naming of new
 * members and the duplicate checks. ClassAndSupers sets the search order, FindInherited walks it
 * for one kind of member, and the public functions add the member list, the name pattern or the
 * message. Nothing is changed or stored here; the returned pointers belong to the class model.
 */
#include "editors/memberedit/membernames.h"

#include "classmodel/cacheclass.h"

std::optional<QByteArray> FirstFreeName(const QByteArray &Pattern, const std::function<bool(const QByteArray &)> &Taken)
{
    // With NewIndex1 and NewIndex3 taken the result is NewIndex2: gaps are filled first. A pattern
    // without "%d" would test the same name each time.
    for (int i = 1; i <= 1000; ++i) {
        QByteArray name = Pattern;
        name.replace("%d", QByteArray::number(i));
        if (!Taken(name))
            return name;
    }
    return std::nullopt;
}

QList<const TCacheClass *> ClassAndSupers(const TCacheClass &Class, const TFindClass &FindClass)
{
    // The list is both result and work queue: it grows while the loop runs, hence the index, as an
    // append may invalidate iterators. For C with Super "A,B", where A and B both extend Base, it
    // becomes C, A, B, Base.
    QList<const TCacheClass *> out{&Class};
    // Breadth first over the Super lists; a class reached twice (diamonds, cycles) counts once.
    for (int i = 0; i < out.size(); ++i) {
        // Without a lookup function the class itself is the whole result.
        if (!FindClass)
            break;
        for (const QByteArray &raw : out[i]->Super.split(',')) {
            const QByteArray name = raw.trimmed();
            if (name.isEmpty())
                continue;
            const TCacheClass *super = FindClass(name);
            // Names that are not loaded are passed over, and their own superclasses with them.
            // Comparing pointers also ends a cycle, since a known class is not queued again.
            if (super && !out.contains(super))
                out.append(super);
        }
    }
    return out;
}

namespace {

template <typename T, typename ListOf>
const T *FindInherited(const TCacheClass &Class, const QByteArray &Name, const TFindClass &FindClass, ListOf list)
{
    // The first hit wins, so a class's own member hides an inherited one of the same name. The
    // list function must return a reference, so that the pointer found does not refer to a
    // temporary copy.
    for (const TCacheClass *c : ClassAndSupers(Class, FindClass))
        if (const T *m = list(*c).FindName(Name))
            return m;
    return nullptr;
}

QString Clash(const QByteArray &LoadedName, const QByteArray &NewName, bool Found, const char *Message)
{
    // An unchanged name would find the very member being edited, so it is let through before the
    // search result counts.
    if (NewName == LoadedName || !Found)
        return {};
    return QString::fromLatin1(Message);
}

} // namespace

const TCacheIndex *FindIndexInherited(const TCacheClass &Class, const QByteArray &Name, const TFindClass &FindClass)
{
    return FindInherited<TCacheIndex>(
        Class, Name, FindClass, [](const TCacheClass &c) -> auto & { return c.Indices; });
}

const TForeignKey *FindForeignKeyInherited(const TCacheClass &Class, const QByteArray &Name,
                                           const TFindClass &FindClass)
{
    return FindInherited<TForeignKey>(
        Class, Name, FindClass, [](const TCacheClass &c) -> auto & { return c.ForeignKeys; });
}

const TCacheTrigger *FindTriggerInherited(const TCacheClass &Class, const QByteArray &Name, const TFindClass &FindClass)
{
    return FindInherited<TCacheTrigger>(
        Class, Name, FindClass, [](const TCacheClass &c) -> auto & { return c.Triggers; });
}

std::optional<QByteArray> NewIndexName(const TCacheClass &Class, const TFindClass &FindClass)
{
    return FirstFreeName("NewIndex%d",
                         [&](const QByteArray &n) { return FindIndexInherited(Class, n, FindClass) != nullptr; });
}

std::optional<QByteArray> NewForeignKeyName(const TCacheClass &Class, const TFindClass &FindClass)
{
    return FirstFreeName("NewForeignKey%d",
                         [&](const QByteArray &n) { return FindForeignKeyInherited(Class, n, FindClass) != nullptr; });
}

QByteArray NewTriggerName(const TCacheClass &Class, const TFindClass &FindClass)
{
    // Unlike the other kinds, this one gives a plain name, so a caller has no failure to handle.
    return FirstFreeName("NewTrigger%d",
                         [&](const QByteArray &n) { return FindTriggerInherited(Class, n, FindClass) != nullptr; })
        .value_or("NewTrigger%d");
}

std::optional<QByteArray> NewProjectionName(const TCacheClass &Class)
{
    // No lookup function is needed, because superclasses are not searched.
    return FirstFreeName("NewProjection%d", [&](const QByteArray &n) { return Class.IndexOfProjection(n) >= 0; });
}

QString IndexNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                       const TFindClass &FindClass)
{
    return Clash(LoadedName, NewName, FindIndexInherited(Class, NewName, FindClass),
                 "Index with the same name already exists!");
}

QString ForeignKeyNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                            const TFindClass &FindClass)
{
    return Clash(LoadedName, NewName, FindForeignKeyInherited(Class, NewName, FindClass),
                 "Foreign Key with the same name already exists!");
}

QString TriggerNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                         const TFindClass &FindClass)
{
    return Clash(LoadedName, NewName, FindTriggerInherited(Class, NewName, FindClass),
                 "SQL Trigger with the same name already exists!");
}
