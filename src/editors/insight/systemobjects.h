#pragma once
// Members of the two built-in objects completion knows without a class: the Basic error object
// Err and the %SYSTEM classes.

#include <QString>
#include <QStringList>
#include <vector>

struct TCacheObjectComponent {
    enum Kinds : unsigned char { Property = 0, Method = 1 };
    QString Name;
    unsigned char Kind = Property;
    QString Info;  // a property's type or a method's argument template; may be empty
};

class TCacheSystemObjectHolder {
public:
    virtual ~TCacheSystemObjectHolder() = default;

    void AddProperty(const QString &name, const QString &type);
    void AddMethod(const QString &name, const QString &args);

    // Appends one completion item and one insert text per member.
    void FillLists(QStringList &items, QStringList &inserts) const;

    // The type of the first property named name (case-sensitive); "(none)" when it has no type,
    // empty when there is no such property.
    QString PropertyType(const QString &name) const;

    const std::vector<TCacheObjectComponent> &Members() const { return FMembers; }

private:
    std::vector<TCacheObjectComponent> FMembers;
};

class TCacheSystemObjectErr : public TCacheSystemObjectHolder {
public:
    TCacheSystemObjectErr();
};

// One property per class "%SYSTEM.X" among classNames (exact case, no further "."), named X
// with the full class name as its type.
class TCacheSystemObjectSystem : public TCacheSystemObjectHolder {
public:
    explicit TCacheSystemObjectSystem(const QStringList &classNames);
};
