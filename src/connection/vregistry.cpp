/*
 * Keeps a fixed table of typed settings in memory and mirrors it to the settings file. The
 * constructor fills the table from DefaultEntries, and Load then gives the entries their values,
 * so it has to run before ReadValue is of use. DecodeValue is the single gate for defaults, file
 * contents and callers' values: it returns the entry's type or an invalid QVariant, which means
 * the wrong kind. EncodeValue is its counterpart for writing. ReadValue answers from memory, while
 * WriteValue updates memory and file together.
 */
#include "connection/vregistry.h"

#include "platform/settingsfile.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>
#include <QtDebug>
#include <cmath>

TRegEntry::TRegEntry(QString name, QString subKey, TRegEntryType type, QString defaultValue)
    : Name(std::move(name)), SubKey(std::move(subKey)), DefaultValue(std::move(defaultValue)), EntryType(type)
{}

bool TRegEntry::Matches(const QString &name, const QString &subKey) const
{
    if (Name.compare(name, Qt::CaseInsensitive) != 0)
        return false;
    // An empty subKey matches an entry in any group, so Find then returns the first of that name
    // in table order. A new entry that repeats a name from another group can only be told apart by
    // callers who pass the subKey.
    return subKey.isEmpty() || SubKey.compare(subKey, Qt::CaseInsensitive) == 0;
}

TRegEntries TVRegistry::DefaultEntries()
{
    using T = TRegEntryType;
    const QString toolbars = QStringLiteral("Toolbars"), mainWindow = QStringLiteral("MainWindow"),
                  wizard = QStringLiteral("FormWizard"), explorer = QStringLiteral("ClassExplorer");
    // Each row gives name, group below the root, type and default as text. The default must decode
    // as its type, which Load asserts; for etBool both "1" and "True" do.
    return {
        {"CompileOptions", {}, T::etString, "u"},
        {"RunOptions", {}, T::etInteger, "1"},
        {"EXIMPath", {}, T::etString, ""},
        {"FontName", {}, T::etString, "Courier New"},
        {"FontSize", {}, T::etString, "10"},
        {"FontCharSet", {}, T::etInteger, "0"},
        {"Main", toolbars, T::etInteger, "1"},
        {"Palette", toolbars, T::etInteger, "1"},
        {"Align", toolbars, T::etInteger, "0"},
        {"Left", mainWindow, T::etInteger, "47"},
        {"Top", mainWindow, T::etInteger, "59"},
        {"Width", mainWindow, T::etInteger, "705"},
        {"Height", mainWindow, T::etInteger, "506"},
        {"WindowState", mainWindow, T::etInteger, "0"},
        {"SaveChanges", {}, T::etBool, "1"},
        {"BooleanFields", wizard, T::etBool, "1"},
        {"LabelColor", wizard, T::etInteger, "0"},
        {"LabelPlacement", wizard, T::etInteger, "0"},
        {"FieldsPlacement", wizard, T::etInteger, "1"},
        {"LBCaptions", wizard, T::etString, "Add,Edit,Delete"},
        {"LBVPosition", wizard, T::etInteger, "0"},
        {"LBHPosition", wizard, T::etInteger, "1"},
        {"MBCaptions", wizard, T::etString, "OK,Cancel"},
        {"MBPosition", wizard, T::etInteger, "0"},
        {"ListControl", wizard, T::etInteger, "1"},
        {"CalculateEmptyLines", {}, T::etBool, "1"},
        {"Datatype", explorer, T::etBool, "1"},
        {"System", explorer, T::etBool, "0"},
        {"Project", explorer, T::etBool, "0"},
        {"TLVCL", explorer, T::etBool, "1"},
        {"ClearEventLog", {}, T::etBool, "0"},
        {"ClassFilter", {}, T::etString, "*"},
        {"FilterActive", {}, T::etBool, "0"},
        {"CodeComplete", {}, T::etBool, "1"},
        {"CodeCompleteTimeOut", {}, T::etInteger, "1000"},
        {"ParametersHint", {}, T::etBool, "1"},
        {"CodeInsight", {}, T::etBool, "1"},
        {"GlobalFilter", {}, T::etString, "*"},
        {"GlobalFilterActive", {}, T::etBool, "False"},
        {"GenerateOptimizedInitialization", {}, T::etBool, "0"},
        {"GlobalViewerFontName", {}, T::etString, "Courier New"},
        {"GlobalViewerFontSize", {}, T::etString, "10"},
        {"GlobalViewerFontCharSet", {}, T::etInteger, "0"},
        {"ExportCDLWithoutHeader", {}, T::etBool, "False"},
        {"GlobalConfirmNodeDelete", {}, T::etBool, "True"},
        {"NavigationVisible", {}, T::etBool, "1"},
        {"CSPRoot", {}, T::etString, "http://localhost:1972/csp/"},
        {"AutoIndent", {}, T::etBool, "1"},
        {"SmartTab", {}, T::etBool, "0"},
        {"TabsToSpaces", {}, T::etBool, "1"},
        {"TabSize", {}, T::etInteger, "4"},
    };
}

TVRegistry::TVRegistry(QObject *parent)
    : QObject(parent), FItems(DefaultEntries()), FRootKey(QString::fromLatin1(KestrinRegistryRoot))
{}

namespace {

// A stored value as text: INI values come back as strings, and an unquoted text with commas
// comes back as a list of its pieces.
QString StoredText(const QVariant &stored)
{
    // An unquoted Add,Edit,Delete in the file arrives as three pieces; joining them restores the
    // one text.
    if (stored.typeId() == QMetaType::QStringList)
        return stored.toStringList().join(QLatin1Char(','));
    return stored.toString();
}

QVariant ReadNumber(const QVariant &stored, TRegEntryType type)
{
    bool ok = false;
    double d = 0;
    // Values that are already numbers skip the detour through text.
    if (stored.typeId() == QMetaType::Double || stored.typeId() == QMetaType::Int
        || stored.typeId() == QMetaType::LongLong)
        d = stored.toDouble(&ok);
    else
        d = StoredText(stored).trimmed().toDouble(&ok); // QString::toDouble is locale-free
    if (!ok || !std::isfinite(d))
        return {};
    if (type == TRegEntryType::etCurrency)
        d = std::round(d * 10000.0) / 10000.0; // four decimals, the currency's scale
    return d;
}

} // namespace

QVariant TVRegistry::DecodeValue(TRegEntryType type, const QVariant &stored)
{
    if (!stored.isValid())
        return {};
    switch (type) {
    case TRegEntryType::etString:
        return StoredText(stored);
    case TRegEntryType::etBool: {
        if (stored.typeId() == QMetaType::Bool)
            return stored.toBool();
        const QString text = StoredText(stored).trimmed();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        bool ok = false;
        // Any whole number will do, with 0 as false and the rest as true. Other words, such as
        // "yes", come back invalid instead of quietly reading as false.
        const int n = text.toInt(&ok);
        return ok ? QVariant(n != 0) : QVariant();
    }
    case TRegEntryType::etInteger: {
        if (stored.typeId() == QMetaType::Bool)
            return stored.toBool() ? 1 : 0;
        // Only a plain int is taken directly. A wider number goes through its text, where toInt
        // refuses what does not fit, so an oversized value becomes invalid instead of being cut to
        // 32 bits.
        if (stored.typeId() == QMetaType::Int)
            return stored.toInt();
        bool ok = false;
        const int n = StoredText(stored).trimmed().toInt(&ok);
        return ok ? QVariant(n) : QVariant();
    }
    case TRegEntryType::etFloat:
    case TRegEntryType::etCurrency:
        return ReadNumber(stored, type);
    case TRegEntryType::etDate: {
        const QDate d = stored.typeId() == QMetaType::QDate
            ? stored.toDate()
            : QDate::fromString(StoredText(stored).trimmed(), Qt::ISODate);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TRegEntryType::etDateTime: {
        const QDateTime d = stored.typeId() == QMetaType::QDateTime
            ? stored.toDateTime()
            : QDateTime::fromString(StoredText(stored).trimmed(), Qt::ISODateWithMs);
        return d.isValid() ? QVariant(d) : QVariant();
    }
    case TRegEntryType::etTime: {
        const QTime t = stored.typeId() == QMetaType::QTime
            ? stored.toTime()
            : QTime::fromString(StoredText(stored).trimmed(), Qt::ISODateWithMs);
        return t.isValid() ? QVariant(t) : QVariant();
    }
    }
    return {};
}

QVariant TVRegistry::EncodeValue(TRegEntryType type, const QVariant &value)
{
    // Decoding first brings different spellings to one form: for etBool, true, "True" and "1" are
    // all written as 1. A value of the wrong kind yields an invalid result.
    const QVariant v = DecodeValue(type, value);
    if (!v.isValid())
        return {};
    switch (type) {
    case TRegEntryType::etBool:
        return v.toBool() ? 1 : 0; // kept as a number, like the registry's 32-bit value
    case TRegEntryType::etInteger:
        return v.toInt();
    case TRegEntryType::etString:
        return v.toString();
    case TRegEntryType::etFloat:
    case TRegEntryType::etCurrency:
        // The shortest text that reads back as the same double, always with '.', so the file does
        // not depend on the user's locale: 0.1 is written as 0.1.
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case TRegEntryType::etDate:
        return v.toDate().toString(Qt::ISODate);
    case TRegEntryType::etDateTime:
        return v.toDateTime().toString(Qt::ISODateWithMs);
    case TRegEntryType::etTime:
        return v.toTime().toString(Qt::ISODateWithMs);
    }
    return {};
}

QString TVRegistry::EntryKey(const TRegEntry &entry) const
{
    // Load and WriteValue both build their keys here, so they address the same place. The path is
    // put together with '\' before it is turned into a group.
    QString key = FRootKey;
    if (!entry.SubKey.isEmpty())
        key += QLatin1Char('\\') + entry.SubKey;
    return SettingsKey(RegistryKeyToGroup(key), entry.Name);
}

void TVRegistry::Load()
{
    auto settings = OpenSettingsFile();
    for (TRegEntry &entry : FItems) {
        const QString key = EntryKey(entry);
        // Decoded for every entry, even when the file has a value, so a bad default in the table
        // trips the assertion in debug builds at the first Load.
        const QVariant fallback = DecodeValue(entry.EntryType, entry.DefaultValue);
        Q_ASSERT_X(fallback.isValid(), "TVRegistry::Load", qPrintable(entry.Name));
        // Missing settings are written with their defaults, so after a successful Load the file
        // lists the whole table.
        if (!settings->contains(key)) {
            settings->setValue(key, EncodeValue(entry.EntryType, fallback));
            entry.Value = fallback;
            continue;
        }
        // With TabSize=abc in the file the decoded value is invalid, and the default 4 is used and
        // also written over the bad text. Values that decode are left in the file as they are.
        entry.Value = DecodeValue(entry.EntryType, settings->value(key));
        if (!entry.Value.isValid()) {
            // A value of the wrong kind (edited by hand, left by another version) must not stop
            // the studio from starting: the default takes its place.
            qWarning("Setting %s holds a value of the wrong kind; using its default", qPrintable(key));
            entry.Value = fallback;
            settings->setValue(key, EncodeValue(entry.EntryType, fallback));
        }
    }
    // Writes are only cached until sync, so the status means something only after it. On failure
    // the values in memory still hold for this run.
    settings->sync();
    if (settings->status() != QSettings::NoError)
        qWarning("Cannot write the settings file %s", qPrintable(settings->fileName()));
}

TRegEntry *TVRegistry::Find(const QString &name, const QString &subKey)
{
    for (TRegEntry &entry : FItems)
        if (entry.Matches(name, subKey))
            return &entry;
    return nullptr;
}

const TRegEntry *TVRegistry::Find(const QString &name, const QString &subKey) const
{
    // The cast lets both overloads share one search. The other Find changes nothing itself, and
    // the result is const again on return.
    return const_cast<TVRegistry *>(this)->Find(name, subKey);
}

QVariant TVRegistry::ReadValue(const QString &name, const QString &subKey) const
{
    const TRegEntry *entry = Find(name, subKey);
    // An unknown name gives an empty text, not an invalid QVariant, so a caller cannot tell it
    // from an empty string setting.
    return entry ? entry->Value : QVariant(QString());
}

bool TVRegistry::WriteValue(const QString &name, const QVariant &value, const QString &subKey)
{
    TRegEntry *entry = Find(name, subKey);
    if (!entry)
        return false;
    // An unknown name or a value of the wrong kind returns false before memory or file is touched.
    // Otherwise the decoded form is kept: "8" for TabSize is stored as the integer 8, and
    // ReadValue returns it as such.
    const QVariant decoded = DecodeValue(entry->EntryType, value);
    if (!decoded.isValid())
        return false;
    entry->Value = decoded;
    auto settings = OpenSettingsFile();
    settings->setValue(EntryKey(*entry), EncodeValue(entry->EntryType, decoded));
    settings->sync();
    // A failed write only leaves a warning. The result is still true, because the new value is in
    // force in memory.
    if (settings->status() != QSettings::NoError)
        qWarning("Cannot write the settings file %s", qPrintable(settings->fileName()));
    return true;
}
