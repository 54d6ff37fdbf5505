#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

// The studio's named, typed user settings with their defaults. Loading writes every missing
// setting with its default and then reads all of them into memory; afterwards reads come from
// memory and writes go through to the settings file at once.

enum class TRegEntryType { etBool, etCurrency, etDate, etDateTime, etFloat, etInteger, etString, etTime };

class TRegEntry
{
public:
    TRegEntry() = default;
    TRegEntry(QString name, QString subKey, TRegEntryType type, QString defaultValue);

    QString Name; // value name
    QString SubKey; // key below the root; empty for the root itself
    QString DefaultValue; // the default as text
    TRegEntryType EntryType = TRegEntryType::etString;
    QVariant Value; // the value in memory after loading

    // Compares names and sub-keys without regard to case; an empty subKey matches any.
    bool Matches(const QString &name, const QString &subKey) const;
};

using TRegEntries = QList<TRegEntry>;

class TVRegistry : public QObject
{
    Q_OBJECT
public:
    // Starts with the studio's settings table and the root "Software\Tolvan Developer".
    explicit TVRegistry(QObject *parent = nullptr);

    // The studio's settings table with its defaults, in table order.
    static TRegEntries DefaultEntries();

    TRegEntries &Items() { return FItems; }
    const TRegEntries &Items() const { return FItems; }
    QString RootKey() const { return FRootKey; }
    void SetRootKey(const QString &rootKey) { FRootKey = rootKey; }

    // Writes missing settings with their defaults, then reads every setting into memory.
    // A stored value that does not read as its setting's kind is replaced by the default
    // (and the default written back) rather than stopping start-up.
    void Load();

    // The in-memory value of the first matching setting; an empty string when none matches.
    QVariant ReadValue(const QString &name, const QString &subKey = QString()) const;

    // Sets the first matching setting in memory and writes it through at once. Returns false
    // and writes nothing when no setting matches or the value does not convert to its kind.
    bool WriteValue(const QString &name, const QVariant &value, const QString &subKey = QString());

    // Conversions between a setting's kind and its stored text. Decode gives an invalid
    // QVariant when the stored value does not read as the kind.
    static QVariant DecodeValue(TRegEntryType type, const QVariant &stored);
    static QVariant EncodeValue(TRegEntryType type, const QVariant &value);

private:
    QString EntryKey(const TRegEntry &entry) const;
    TRegEntry *Find(const QString &name, const QString &subKey);
    const TRegEntry *Find(const QString &name, const QString &subKey) const;

    TRegEntries FItems;
    QString FRootKey;
};
