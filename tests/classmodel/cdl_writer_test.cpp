/*
 * Checks the CDL text that TCDLWriter produces for a class, down to tabs, blank lines and CR LF
 * ends. Most tests build a class in memory, run it through SaveToCDL into a list of lines and
 * compare the joined bytes with a golden file, with line prefixes or with fragments. The rest call
 * the writer's smaller steps directly: the property block, value formatting and the bare-value
 * check. Server version and major number come from a fake source handed to the writer, so no
 * server is needed. Each test builds its own classes and writers, so the tests can run in any
 * order.
 */
#include "cdl_fixture.h"

#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"

#include <QFile>

#include <gtest/gtest.h>

namespace {

// The version pair and the major number are set separately, so a test can hold one and vary the
// other: the keyword test keeps major 4 even for version 5.0, and the storage test keeps version
// 5.0 while major goes from 5 to 3.
QByteArray WriteClass(TCacheClass &c, TServerVersion version, int major)
{
    TFakeCDLVersions versions(version, major);
    TCDLWriter writer(versions);
    TCDLLines lines;
    writer.SaveToCDL(c, lines);
    return TCDLWriter::LinesToText(lines);
}

// Returns an empty array when the file can't be opened, so the caller has to check for that before
// comparing. The file is opened without text mode, which keeps the CR bytes the comparison depends
// on.
QByteArray ReadFixture(const char *name)
{
    QFile file(QStringLiteral(KESTRIN_FIXTURES "/cdl/") + QLatin1String(name));
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return file.readAll();
}

} // namespace

// Every member kind and both storage forms, on a 5.0 server, line for line.
TEST(CDLWriter, FixtureClassMatchesGoldenFile)
{
    auto c = MakeCDLFixtureClass();
    const QByteArray written = WriteClass(*c, {5, 0}, 5);
    const QByteArray golden = ReadFixture("person.cdl");
    ASSERT_FALSE(golden.isEmpty()) << "missing golden file";
    // With CR LF ends a blank line reads "\r\n\r\n", so two adjacent line feeds mean the line ends
    // were converted. Without this check that would show up as a puzzling mismatch on the first
    // line.
    ASSERT_FALSE(golden.contains("\n\n")) << "the golden file must keep CR LF line ends";
    const QList<QByteArray> got = written.split('\n');
    const QList<QByteArray> want = golden.split('\n');
    // Stops at the first differing line, which reads better than a dump of both texts. The loop
    // covers only the shared length, so the size check after it is what catches missing or extra
    // lines at the end.
    for (int i = 0; i < qMin(got.size(), want.size()); ++i)
        ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
    EXPECT_EQ(got.size(), want.size());
    EXPECT_EQ(written, golden);
}

// Keywords that only servers from 4.2 on know are left out for older servers.
TEST(CDLWriter, VersionGatedKeywords)
{
    // The leading tabs are part of the match: one tab is a class keyword, two a member keyword.
    // That keeps the class's "procedureblock;" apart from the method's "procedureblock = 1;".
    const QList<QByteArray> gated = {"\tclasstype = persistent;",
                                     "\tlanguage = cache;",
                                     "\tclientdatatype = VARCHAR;",
                                     "\todbctype = VARCHAR;",
                                     "\tsqlroutineprefix = SP;",
                                     "\tviewquery = ",
                                     "\tprocedureblock;",
                                     "\t\tgenerateafter = Other;",
                                     "\t\tnotforproperty;",
                                     "\t\tnotinheritable;",
                                     "\t\tsqlname = Greet_Proc;",
                                     "\t\tplaceafter = Other;",
                                     "\t\tsoapbindingstyle = document;",
                                     "\t\tsoapbodyuse = literal;",
                                     "\t\tsoapnamespace = \"http://tempuri.org\";",
                                     "\t\twebmethod;",
                                     "\t\tpubliclist = x,y;",
                                     "\t\tclientname = GreetClient;",
                                     "\t\tprocedureblock = 1;"};
    struct Case
    {
        TServerVersion version;
        bool written;
    };
    // 4.10 is here to prove that the minor number is compared as a whole number: 10 is above 2,
    // whereas read as a decimal 4.10 would equal 4.1 and the keywords would be left out.
    for (const Case &v : {Case{{4, 1}, false}, Case{{4, 2}, true}, Case{{4, 10}, true}, Case{{5, 0}, true}}) {
        auto c = MakeCDLFixtureClass();
        const QList<QByteArray> lines = WriteClass(*c, v.version, 4).split('\n');
        for (const QByteArray &keyword : gated) {
            // Splitting at the line feed leaves a CR on the lines, so an equality test would fail;
            // a prefix test also allows "viewquery = " to be followed by its value.
            const bool found =
                std::any_of(lines.begin(), lines.end(), [&](const QByteArray &l) { return l.startsWith(keyword); });
            EXPECT_EQ(found, v.written) << keyword.constData() << " on version " << v.version.Major << '.' << v.version.Minor;
        }
    }
}

TEST(CDLWriter, PropertyBlock)
{
    TCacheProperty p;
    p.Name = "Name";
    p.Type = "%Library.String";
    p.Parameters = {"MAXLEN=50"};
    TFakeCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);
    TCDLLines lines;
    writer.WritePropertyCDL(p, 1, lines);
    // The block starts with a blank line. The parameter MAXLEN=50 is joined to the type with its
    // value quoted, and flags that are off are still written, some as "not final" and some as
    // "calculated = 0".
    const TCDLLines expected = {"",
                                "\tattribute Name",
                                "\t{",
                                "\t\ttype = %Library.String(MAXLEN=\"50\");",
                                "\t\tcalculated = 0;",
                                "\t\tnot final;",
                                "\t\tmultidimensional = 0;",
                                "\t\tpublic;",
                                "\t\tnot required;",
                                "\t\tsqlcomputed = 0;",
                                "\t\ttransient = 0;",
                                "\t}"};
    EXPECT_EQ(lines, expected);

    // The member clipboard writes at level 0; a relationship always names cardinality and inverse.
    TCacheProperty r;
    r.Name = "Owner";
    r.Relationship = true;
    lines.clear();
    writer.WritePropertyCDL(r, 0, lines);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[1], "relationship Owner");
    EXPECT_EQ(lines[3], "\ttype = ;");
    EXPECT_EQ(lines[4], "\tcardinality = ;");
    EXPECT_EQ(lines[5], "\tinverse = ;");
}

TEST(CDLWriter, FormatCDLValue)
{
    struct Case
    {
        QByteArray value;
        int indent;
        bool colon;
        bool force;
        QByteArray expected;
    };
    // A trailing line break does not count as a second line, so the "hi" case stays a quoted
    // string, with its inner quotes doubled. Real line breaks, or force, give a braced block with
    // the text one tab deeper than the braces; LF, CR LF and a final CR all end up as CR LF. The
    // colon also goes on blank lines within the text, but an empty value gives a block with no
    // lines at all.
    const QList<Case> cases = {
        {"one line", 2, false, false, "\"one line\";"},
        {"say \"hi\"\r\n", 2, false, false, "\"say \"\"hi\"\"\";"},
        {"a\nb", 1, false, false, "\r\n\t{\r\n\t\ta\r\n\t\tb\r\n\t}\r\n"},
        {"a\r\n\r\nb\r", 0, true, false, "\r\n{\r\n\t:a\r\n\t:\r\n\t:b\r\n}\r\n"},
        {"x", 1, true, true, "\r\n\t{\r\n\t\t:x\r\n\t}\r\n"},
        {"", 2, true, true, "\r\n\t\t{\r\n\t\t}\r\n"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(TCDLWriter::FormatCDLValue(c.value, c.indent, c.colon, c.force), c.expected) << c.value.constData();
    // A flag that is off has two spellings, one for each helper; when on, both give just the
    // keyword.
    EXPECT_EQ(TCDLWriter::NotFlagText("final", false), "not final");
    EXPECT_EQ(TCDLWriter::NotFlagText("final", true), "final");
    EXPECT_EQ(TCDLWriter::ZeroFlagText("unique", false), "unique = 0");
    EXPECT_EQ(TCDLWriter::ZeroFlagText("unique", true), "unique");
}

// Values that would not read back as one token are written as strings.
TEST(CDLWriter, BareValues)
{
    struct Case
    {
        QByteArray value;
        bool bare;
    };
    // A value starting with a digit has to be a complete number: "1.5" and "007" pass, while
    // "12.", "1.5.2", "0x1F" and "1a" do not. The empty value counts as bare, which fits the "type
    // = ;" expected of a property without a type.
    const QList<Case> cases = {{"%Library.String", true},
                               {"_SYSTEM", true},
                               {"a,b", true},
                               {"-5", true},
                               {"12", true},
                               {"1.5", true},
                               {"007", true},
                               {"", true},
                               {"a b", false},
                               {"x(1)", false},
                               {"a:b", false},
                               {"12.", false},
                               {"1.5.2", false},
                               {"0x1F", false},
                               {"a//b", false},
                               {"\"q\"", false},
                               {";", false},
                               {"{Age}", false},
                               {"1a", false}};
    for (const Case &c : cases)
        EXPECT_EQ(TCDLWriter::IsBareValue(c.value), c.bare) << c.value.constData();
}

TEST(CDLWriter, StorageFormByType)
{
    struct Case
    {
        QByteArray type;
        int major;
        bool withMap;
        const char *form; // the first nested block, or "" when the storage is not written
    };
    const QList<Case> cases = {
        {"%Library.CacheStorage", 5, false, "data"},     {"%CacheStorage", 5, false, "data"},
        {"%Library.CacheSerialState", 5, false, "data"}, {"%Library.CacheSQLStorage", 5, false, "data"},
        {"%Library.CacheSQLStorage", 5, true, "sql"},    {"%CacheSQLStorage", 3, true, "sql"},
        {"%Library.CustomStorage", 5, false, ""},
    };
    for (const Case &k : cases) {
        TCacheClass c;
        c.SetName("A.B");
        TStorageDefinition *s = c.AddStorage("S");
        s->Type = k.type;
        // Data node D is present in every case, so an "sql" result shows that the map decided the
        // form, not that there was no data to write.
        s->Data.Add()->Name = "D";
        if (k.withMap)
            s->GetSQLDefinition()->Maps.Add()->Name = "M";
        const QByteArray text = WriteClass(c, {5, 0}, k.major);
        const QByteArray form = k.form;
        if (form.isEmpty()) {
            EXPECT_FALSE(text.contains("storage S")) << k.type.constData();
        } else {
            EXPECT_TRUE(text.contains("storage S")) << k.type.constData();
            // Both forms are checked each time, so writing the two blocks together fails as well
            // as writing the wrong one.
            EXPECT_EQ(text.contains("\t\tsql\r\n"), form == "sql") << k.type.constData();
            EXPECT_EQ(text.contains("\t\tdata D\r\n"), form == "data") << k.type.constData();
        }
    }
}

TEST(CDLWriter, FormResourceBlockOnlyWithoutDesignMethod)
{
    auto c = MakeCDLFixtureClass();
    const QByteArray begin = "/******** Kestrin Form Resource Begin: {Sample.Person} **********\\\r\n";
    EXPECT_TRUE(WriteClass(*c, {5, 0}, 5)
                    .endsWith("}\r\n" + begin
                              + "object PersonForm: TForm\r\nCaption = 'Person'\r\nend\r\n"
                                "/******** Kestrin Form Resource End: {Sample.Person} **********/\r\n"));
    c->HoldsForm = false;
    EXPECT_FALSE(WriteClass(*c, {5, 0}, 5).contains("Form Resource"));
    // Switched back on so that the DesignDefinition method is the only thing left that can
    // suppress the block in the last check.
    c->HoldsForm = true;
    c->AddMethod("DesignDefinition")->Code = {" ;object PersonForm: TForm"};
    EXPECT_FALSE(WriteClass(*c, {5, 0}, 5).contains("Form Resource"));
}

// SaveToCDL appends and asks for the versions through the source it was given.
TEST(CDLWriter, AppendsAndAsksTheVersionSource)
{
    TCacheClass c;
    c.SetName("A.B");
    c.AddMethod("M");
    TFakeCDLVersions versions({5, 0}, 5);
    TCDLWriter writer(versions);
    // The list starts with a line of its own to show that SaveToCDL keeps what is there and puts
    // the class heading straight after it.
    TCDLLines lines = {"// header"};
    writer.SaveToCDL(c, lines);
    EXPECT_EQ(lines.first(), "// header");
    EXPECT_EQ(lines.at(1), "class A.B");
    EXPECT_GT(versions.VersionCalls, 0);
    const QByteArray text = TCDLWriter::LinesToText(lines);
    // A method without code still gets its code statement with an empty block.
    EXPECT_TRUE(text.contains("\t\tcode = \r\n\t\t{\r\n\t\t}\r\n\r\n\t}\r\n")) << text.constData();
}
