/*
 * Holds member lists for built-in objects and renders them as completion entries. The constructors
 * of the two derived classes fill FMembers through AddProperty and AddMethod; FillLists and
 * PropertyType only read it. Members keep the order in which they were added, and duplicates are
 * not filtered.
 */
#include "editors/insight/systemobjects.h"

void TCacheSystemObjectHolder::AddProperty(const QString &name, const QString &type)
{
    FMembers.push_back({name, TCacheObjectComponent::Property, type});
}

void TCacheSystemObjectHolder::AddMethod(const QString &name, const QString &args)
{
    FMembers.push_back({name, TCacheObjectComponent::Method, args});
}

void TCacheSystemObjectHolder::FillLists(QStringList &items, QStringList &inserts) const
{
    // Both lists grow by one per member, so items and inserts stay in step. Raise gives
    // "Raise=method (number,{description},{source})" and the insert "Raise"; Clear, without
    // arguments, gives "Clear=method ".
    for (const TCacheObjectComponent &m : FMembers) {
        if (m.Kind == TCacheObjectComponent::Property)
            items << (m.Info.isEmpty() ? QStringLiteral("%1=property ").arg(m.Name)
                                       : QStringLiteral("%1=property : %2").arg(m.Name, m.Info));
        else
            items << (m.Info.isEmpty() ? QStringLiteral("%1=method ").arg(m.Name)
                                       : QStringLiteral("%1=method (%2)").arg(m.Name, m.Info));
        inserts << m.Name;
    }
}

QString TCacheSystemObjectHolder::PropertyType(const QString &name) const
{
    // On the Err object, "Number" answers "(none)", while "Clear" answers an empty string because
    // it is a method.
    for (const TCacheObjectComponent &m : FMembers)
        if (m.Kind == TCacheObjectComponent::Property && m.Name == name)
            return m.Info.isEmpty() ? QStringLiteral("(none)") : m.Info;
    return QString();
}

TCacheSystemObjectErr::TCacheSystemObjectErr()
{
    AddProperty(QStringLiteral("Number"), QString());
    AddProperty(QStringLiteral("Description"), QString());
    AddProperty(QStringLiteral("Source"), QString());
    AddMethod(QStringLiteral("Clear"), QString());
    AddMethod(QStringLiteral("Raise"), QStringLiteral("number,{description},{source}"));
}

TCacheSystemObjectSystem::TCacheSystemObjectSystem(const QStringList &classNames)
{
    const QString prefix = QStringLiteral("%SYSTEM.");
    for (const QString &name : classNames) {
        if (!name.startsWith(prefix))
            continue;
        const QString rest = name.mid(prefix.size());
        // "%SYSTEM.X" leaves "X" and is added; "%SYSTEM.X.Y" leaves "X.Y" and is passed over, as
        // is the bare prefix.
        if (!rest.isEmpty() && !rest.contains(u'.'))
            AddProperty(rest, name);
    }
}
