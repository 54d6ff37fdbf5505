/*
 * Checks that the settings a TVRegistry holds in memory and the INI file on disk agree through
 * loading, reading and writing. Load brings the two together and puts a default where a value is
 * missing or does not fit its kind; after that ReadValue answers from memory, while WriteValue
 * changes both. The fixture's helpers open the same file beside the registry, so a test can plant
 * values before Load or look at the result without asking the registry. The last test needs no
 * file and runs the conversions for the kinds directly.
 */
#include "connection/vregistry.h"
#include "platform/settingsfile.h"

#include "support/scopedenvdir.h"
#include <QDate>
#include <QFile>
#include <gtest/gtest.h>
#include <ostream>

// Readable failure output for settings values.
void PrintTo(const QVariant &value, std::ostream *os)
{
    *os << (value.isValid() ? value.typeName() : "invalid") << " " << value.toString().toStdString();
}

namespace {

// Every test gets its own settings file under a temporary XDG_CONFIG_HOME.
class VRegistryTest : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running, so no test goes on without its
    // temporary directory.
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }

    QVariant Stored(const QString &key) { return OpenSettingsFile()->value(key); }
    void Store(const QString &key, const QVariant &value)
    {
        auto settings = OpenSettingsFile();
        settings->setValue(key, value);
        // Writes the change out now, so that a Load that follows finds it in the file.
        settings->sync();
    }

    // As a fixture member it outlives the registries, which are locals of the test bodies.
    testsupport::ScopedEnvDir dir{"XDG_CONFIG_HOME"};
};

// One setting in both its forms: the typed value ReadValue returns and the text the file holds,
// such as false and "0" for ClassExplorer/System.
struct DefaultCase
{
    const char *key; // in the settings file
    const char *name;
    const char *subKey;
    QVariant inMemory;
    QString storedText;
};

TEST_F(VRegistryTest, FreshFileGetsEveryDefaultWrittenAndRead)
{
    TVRegistry vr;
    vr.Load();
    EXPECT_TRUE(QFile::exists(dir.path() + "/Tolvan Developer/Kestrin.ini"));

    // Every setting of the table is in the file afterwards, at its group.
    auto settings = OpenSettingsFile();
    for (const TRegEntry &entry : vr.Items()) {
        // A setting without a sub-key sits at the top level, as "FontSize"; the others are
        // "group/name", as "MainWindow/Left".
        const QString key = entry.SubKey.isEmpty() ? entry.Name : entry.SubKey + "/" + entry.Name;
        EXPECT_TRUE(settings->contains(key)) << key.toStdString();
    }
    // The comparison is exact, so a table entry in a new group needs that group added here, in
    // sorted place.
    EXPECT_EQ(settings->childGroups(), QStringList({"ClassExplorer", "FormWizard", "MainWindow", "Toolbars"}));

    // Kinds: booleans from "1"/"True"/"0"/"False" are stored as numbers, texts stay texts.
    const DefaultCase cases[] = {
        {"CompileOptions", "CompileOptions", "", QString("u"), "u"},
        {"MainWindow/Left", "Left", "MainWindow", 47, "47"},
        {"MainWindow/Height", "Height", "MainWindow", 506, "506"},
        {"Toolbars/Align", "Align", "Toolbars", 0, "0"},
        {"FormWizard/LBCaptions", "LBCaptions", "FormWizard", QString("Add,Edit,Delete"), "Add,Edit,Delete"},
        {"ClassExplorer/System", "System", "ClassExplorer", false, "0"},
        {"ClassExplorer/TLVCL", "TLVCL", "ClassExplorer", true, "1"},
        {"GlobalConfirmNodeDelete", "GlobalConfirmNodeDelete", "", true, "1"},
        {"ExportCDLWithoutHeader", "ExportCDLWithoutHeader", "", false, "0"},
        {"EXIMPath", "EXIMPath", "", QString(""), ""},
        {"FontSize", "FontSize", "", QString("10"), "10"},
        {"CodeCompleteTimeOut", "CodeCompleteTimeOut", "", 1000, "1000"},
        {"CSPRoot", "CSPRoot", "", QString("http://localhost:1972/csp/"), "http://localhost:1972/csp/"},
    };
    for (const DefaultCase &c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(vr.ReadValue(c.name, c.subKey), c.inMemory);
        // QVariant compares numbers across types, so 0 equals false; only this check tells the
        // integer Toolbars/Align from the boolean ClassExplorer/System.
        EXPECT_EQ(vr.ReadValue(c.name, c.subKey).typeId(), c.inMemory.typeId());
        EXPECT_EQ(settings->value(c.key).toString(), c.storedText);
    }
}

TEST_F(VRegistryTest, StoredValuesSurviveLoadAndWrongKindsFallBack)
{
    Store("MainWindow/Left", "120"); // good
    Store("MainWindow/Top", "sixty"); // not an integer
    Store("ClassExplorer/Datatype", "0"); // good
    Store("ClassExplorer/System", "maybe"); // not a boolean
    Store("SaveChanges", "false"); // boolean spelled out
    Store("FontName", "Mono,Bold"); // read back as a list by the INI reader
    {
        // The inner block ends the registry's life before the file is checked below.
        TVRegistry vr;
        vr.Load();
        EXPECT_EQ(vr.ReadValue("Left", "MainWindow"), QVariant(120));
        EXPECT_EQ(vr.ReadValue("Top", "MainWindow"), QVariant(59));
        EXPECT_EQ(vr.ReadValue("Datatype"), QVariant(false));
        EXPECT_EQ(vr.ReadValue("System"), QVariant(false));
        EXPECT_EQ(vr.ReadValue("SaveChanges"), QVariant(false));
        EXPECT_EQ(vr.ReadValue("FontName"), QVariant(QString("Mono,Bold")));
    }
    // The defaults that replaced bad values are what the file holds now; good values are untouched.
    EXPECT_EQ(Stored("MainWindow/Top").toString(), "59");
    // The false read above could also have come from taking "maybe" as false; the "0" shows that
    // the text was replaced by the default.
    EXPECT_EQ(Stored("ClassExplorer/System").toString(), "0");
    EXPECT_EQ(Stored("MainWindow/Left").toString(), "120");
    // Load leaves a valid spelling as it is, although WriteValue stores a boolean false as "0".
    EXPECT_EQ(Stored("SaveChanges").toString(), "false");
}

TEST_F(VRegistryTest, ReadMatchesWithoutCaseAndFirstNameWinsWithoutSubKey)
{
    TVRegistry vr;
    // Two settings of the same name in different groups: without a sub-key the first one wins.
    vr.Items().append(TRegEntry("Left", "Other", TRegEntryType::etInteger, "5"));
    // Loading after the append makes the added entry go through the same steps as the built-in
    // ones.
    vr.Load();
    EXPECT_EQ(vr.ReadValue("left"), QVariant(47));
    EXPECT_EQ(vr.ReadValue("LEFT", "other"), QVariant(5));
    // A known name under the wrong sub-key does not fall back to the first match; it reads like an
    // unknown setting, as an empty string.
    EXPECT_EQ(vr.ReadValue("Left", "Toolbars"), QVariant(QString()));
    const QVariant unknown = vr.ReadValue("NoSuchSetting");
    EXPECT_EQ(unknown.typeId(), QMetaType::QString);
    EXPECT_TRUE(unknown.toString().isEmpty());
}

TEST_F(VRegistryTest, WriteGoesThroughAtOnceAndRefusesUnknownOrBadValues)
{
    TVRegistry vr;
    vr.Load();

    // The lower-case names find the entry, and the value lands under the table's own spelling,
    // MainWindow/Width.
    EXPECT_TRUE(vr.WriteValue("width", 800, "mainwindow"));
    EXPECT_EQ(Stored("MainWindow/Width").toString(), "800");
    EXPECT_EQ(vr.ReadValue("Width"), QVariant(800));

    EXPECT_TRUE(vr.WriteValue("CodeInsight", false));
    EXPECT_EQ(Stored("CodeInsight").toString(), "0");
    // Text is accepted for a boolean and converted: "True" is read back as the boolean true, not
    // as a string.
    EXPECT_TRUE(vr.WriteValue("CodeInsight", "True"));
    EXPECT_EQ(vr.ReadValue("CodeInsight"), QVariant(true));

    // Taken after the accepted writes, so the byte comparison at the end shows whether a refused
    // write altered the file in any way.
    const QByteArray before = [&] {
        QFile f(SettingsFilePath());
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    EXPECT_FALSE(vr.WriteValue("NoSuchSetting", "x"));
    EXPECT_FALSE(vr.WriteValue("Width", "wide")); // not an integer: nothing changes
    EXPECT_FALSE(vr.WriteValue("Width", 1, "Toolbars")); // sub-key does not match
    EXPECT_EQ(vr.ReadValue("Width"), QVariant(800));
    QFile after(SettingsFilePath());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), before);
}

TEST_F(VRegistryTest, ValueDeletedWhileRunningIsRestoredOnlyAtNextLoad)
{
    {
        TVRegistry vr;
        vr.Load();
        // 8 differs from the default 4, so the checks can tell a value kept in memory from a
        // restored default.
        vr.WriteValue("TabSize", 8);
        auto settings = OpenSettingsFile();
        settings->remove("TabSize");
        settings->sync();
        // The key is gone from the file, yet the registry still answers from memory.
        EXPECT_EQ(vr.ReadValue("TabSize"), QVariant(8));
    }
    TVRegistry again;
    again.Load();
    // The new registry finds no key, so Load takes the default 4 and writes it back; the earlier 8
    // is lost.
    EXPECT_EQ(again.ReadValue("TabSize"), QVariant(4));
    EXPECT_EQ(Stored("TabSize").toString(), "4");
}

TEST(VRegistryKinds, DecodeAndEncodeEachKind)
{
    using T = TRegEntryType;
    // Both conversions start from the stored form. An invalid QVariant, written {}, is the
    // expected result where the value does not fit the kind.
    struct Case
    {
        T type;
        QVariant stored;
        QVariant decoded;
        QVariant encoded;
    };
    // Currency is rounded to four decimals, 1.23456 to 1.2346; a float takes a leading blank but
    // no decimal comma; 29 February passes in 2024 and fails in 2023; a boolean "2" counts as true
    // and is encoded as 1.
    const Case cases[] = {
        {T::etFloat, QString(" 2.5"), 2.5, QString("2.5")},
        {T::etFloat, QString("2,5"), {}, {}},
        {T::etCurrency, QString("1.23456"), 1.2346, QString("1.2346")},
        {T::etDate, QString("2024-02-29"), QDate(2024, 2, 29), QString("2024-02-29")},
        {T::etDate, QString("2023-02-29"), {}, {}},
        {T::etTime, QString("13:45:10.250"), QTime(13, 45, 10, 250), QString("13:45:10.250")},
        {T::etInteger, QString("12x"), {}, {}},
        {T::etInteger, true, 1, 1},
        {T::etBool, QString("2"), true, 1},
        {T::etBool, QString(""), {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.toString().toStdString());
        EXPECT_EQ(TVRegistry::DecodeValue(c.type, c.stored), c.decoded);
        EXPECT_EQ(TVRegistry::EncodeValue(c.type, c.stored), c.encoded);
    }
}

} // namespace
