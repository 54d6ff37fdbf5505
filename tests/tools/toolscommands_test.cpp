// The Tools menu's server tools: the requests that load a file into a global, the generated CSP
// page class and export script, and the same tools end to end against the development server.
#include "tools/toolscommands.h"

#include "connection/blob_devserver_fixture.h"
#include "connection/cacheobjecterror.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"

#include <QBuffer>

using namespace testsupport;

namespace {

// Since 7 is odd, each run of 256 bytes holds every byte value once, NUL and the quote included.
// The pattern is fixed, so a lost or shifted byte shows: byte 0 is 0, byte 5000 is 184.
QByteArray Bytes(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 % 256);
    return bytes;
}

} // namespace

TEST(ToolsCommands, GlobalLoadSendsTheNameAndOneRequestPerBlock)
{
    // Sizes on both sides of the 5000-byte block limit. An empty file still yields the request
    // that sets the name, and 10000 bytes must not yield an empty third block.
    const struct
    {
        int size;
        QList<int> blockBytes;
    } cases[] = {{0, {}}, {1, {1}}, {5000, {5000}}, {5001, {5000, 1}}, {10000, {5000, 5000}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.size);
        const QList<QByteArray> requests = TToolsCommands::GlobalLoadRequests("^BLOB(\"image.jpg\")", Bytes(c.size));
        ASSERT_EQ(requests.size(), c.blockBytes.size() + 1);
        // The name travels as a string literal, so its own quotes are doubled; the block requests
        // then reach the global through @GlobalNameDst@ with the block number as last subscript,
        // counted from 1.
        EXPECT_EQ(requests.first(), " s GlobalNameDst=\"^BLOB(\"\"image.jpg\"\")\" ");
        for (int b = 0; b < c.blockBytes.size(); ++b) {
            const QByteArray &request = requests.at(b + 1);
            EXPECT_TRUE(request.startsWith("  s @GlobalNameDst@(" + QByteArray::number(b + 1) + ")= $c("));
            // A full block ends in two blanks, the last partial one in three.
            EXPECT_TRUE(request.endsWith(c.blockBytes.at(b) == 5000 ? ")  " : ")   ")) << request.right(8).constData();
            EXPECT_FALSE(request.endsWith(c.blockBytes.at(b) == 5000 ? ")   " : "))"));
            // Nothing but the $c argument list holds commas, so commas plus one is the number of
            // bytes: 4999 commas for a full block.
            EXPECT_EQ(request.count(',') + 1, c.blockBytes.at(b));
        }
    }
    // The explicit size keeps the leading NUL. Byte FF must come out as 255, not as the -1 a
    // signed char would give.
    const QList<QByteArray> one = TToolsCommands::GlobalLoadRequests("^X", QByteArray("\x00\xff\x41", 3));
    EXPECT_EQ(one.at(1), "  s @GlobalNameDst@(1)= $c(0,255,65)   ");
}

// Literal subscripts pass: numbers, negative or with a decimal point, and strings with doubled
// quotes. Variables, function calls, concatenation and trailing commands are refused, since the
// name is used through indirection, where they would be evaluated. Both functions must agree on
// every case.
TEST(ToolsCommands, GlobalNamesOutsideTheGrammarAreRefused)
{
    const struct
    {
        const char *name;
        bool ok;
    } cases[] = {
        {"^BLOB(\"image.jpg\")", true},
        {"^X", true},
        {"^%Z.a1(1,-2.5,\"a\"\"b\")", true},
        {"^X(\"a\")", true},
        {"BLOB", false},
        {"^", false},
        {"^1X", false},
        {"^X(", false},
        {"^X()", false},
        {"^X(1,)", false},
        {"^X(\"a)", false},
        {"^X($$EVIL^R())", false},
        {"^X(1)_$$EVIL^R()", false},
        {"^X(a)", false},
        {"^X(1) k ^Y", false},
        {"^X(\"a\"_$c(1))", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsValidGlobalReference(c.name), c.ok);
        EXPECT_EQ(TToolsCommands::GlobalNameProblem(c.name).isEmpty(), c.ok);
    }
    EXPECT_TRUE(TToolsCommands::GlobalNameProblem("BLOB").contains("^"));
}

TEST(ToolsCommands, GeneratedPageClassQuotesItsValuesAndKeepsToItsOwnFile)
{
    const QStringList lines = TToolsCommands::GlobalPageClass("/home/u/a\"b.jpg", "^X(\"a\")");
    // The checks below pick lines by index, so a line added to or removed from the template moves
    // them too.
    ASSERT_EQ(lines.size(), 92);
    EXPECT_EQ(lines.first(), "Class Image.Panarama01 Extends %CSP.Page [ Language = cache ] ");
    EXPECT_EQ(lines.last(), "} ");
    // Local paths and the global go in as quoted literals.
    EXPECT_EQ(lines.at(3), "Parameter FileName = \"/home/u/a\"\"b.jpg.xml\"; ");
    EXPECT_EQ(lines.at(5), "Parameter Typ = \"/home/u/a\"\"b.jpg\"; ");
    EXPECT_EQ(lines.at(45), "   s glob=\"^X(\"\"a\"\")\"  ");
    // Here the global is only part of the literal: the .gbl suffix goes inside the closing quote,
    // after the doubled ones.
    EXPECT_EQ(lines.at(22), "     s all(\"^X(\"\"a\"\").gbl\")=\"\" ");
    const QString text = lines.join('\n');
    // One export file: the one the page writes is the one it serves and deletes.
    EXPECT_TRUE(text.contains("d ##class(%File).Delete(..#FileName)"));
    EXPECT_TRUE(text.contains("d $system.OBJ.Export(.all,..#FileName)"));
    EXPECT_FALSE(text.contains("Delete($p("));
    // Header names are fixed; a request value never becomes a header.
    EXPECT_FALSE(text.contains("SetHeader(\"Content-Disposition:"));
    for (const QString &line : lines)
        if (line.contains("SetHeader")) {
            EXPECT_FALSE(line.contains("%request")) << line.toStdString();
        }
}

TEST(ToolsCommands, CSPExportScriptAddsRoutinesToTheCollectedList)
{
    const QStringList lines = TToolsCommands::CSPExportScript({"/csp/user/a.csp", "/csp/user/q\"t.csp"});
    // One line for the file name, one for each page and eight fixed lines, which stay even when no
    // page is given.
    ASSERT_EQ(lines.size(), 1 + 2 + 8);
    // Pasted into a terminal, outside a class: the export file is a local set first, never a
    // class parameter.
    EXPECT_EQ(lines.at(0), "   s FileName=\"export.xml\" ");
    EXPECT_EQ(lines.at(1), "   s all(\"/csp/user/a.csp\")=\"\" ");
    EXPECT_EQ(lines.at(2), "   s all(\"/csp/user/q\"\"t.csp\")=\"\" ");
    EXPECT_FALSE(lines.join('\n').contains("..#"));
    for (const QString &line : lines) {
        // Killing the array here would drop the pages set at the top before the export reads them.
        EXPECT_NE(line.trimmed(), "k all");
    }
    EXPECT_EQ(lines.last(), "         d $system.OBJ.Export(.all,FileName)  ");
    EXPECT_EQ(TToolsCommands::CSPExportScript({}).size(), 1 + 8);
}

TEST(ToolsCommands, JavaExportGoesToTheChosenFolder)
{
    // The folder is quoted like the class name: its blank stays and its quotes are doubled.
    EXPECT_EQ(TToolsCommands::ExportJavaRequest("User.Person", "/srv/java \"out\""),
              "   Do $System.OBJ.ExportJava(\"User.Person\",\"/srv/java \"\"out\"\"\")  ");
}

// The base fixture supplies conn, the connection through which these tests run the tools and then
// read the server's state.
class ToolsDevServerTest : public ConnectedDevServer
{};

TEST_F(ToolsDevServerTest, FileOf5001BytesBecomesTwoNodes)
{
    TToolsCommands tools(conn);
    const QByteArray bytes = Bytes(5001);
    QBuffer file;
    file.setData(bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The result is the number of nodes written: 5000 bytes in the first and 1 in the second.
    EXPECT_EQ(tools.LoadIntoGlobal("^BLOB(\"image.jpg\")", file), 2);
    EXPECT_EQ(conn.GetValueRaw("$l(^BLOB(\"image.jpg\",1))"), "5000");
    EXPECT_EQ(conn.GetValueRaw("$l(^BLOB(\"image.jpg\",2))"), "1");
    // $o gives an empty string after the last subscript, so there is no third node.
    EXPECT_EQ(conn.GetValueRaw("$o(^BLOB(\"image.jpg\",2))"), "");
    EXPECT_EQ(conn.GetValueRaw("^BLOB(\"image.jpg\",1)_^BLOB(\"image.jpg\",2)"), bytes);

    // An empty file writes nothing; a refused name sends nothing.
    QBuffer empty;
    ASSERT_TRUE(empty.open(QIODevice::ReadOnly));
    EXPECT_EQ(tools.LoadIntoGlobal("^EMPTY", empty), 0);
    // $d of 0 means neither a value nor nodes below it, so not even an empty node was made.
    EXPECT_EQ(conn.GetValueRaw("$d(^EMPTY)"), "0");
    // Rewound after the first load, so that the refused call has a whole file to read and the
    // exception is down to the name alone.
    file.seek(0);
    EXPECT_THROW(tools.LoadIntoGlobal("^X($$F^R())", file), ETolvanUserError);
}

TEST_F(ToolsDevServerTest, FileToCodeWritesTheBytesBack)
{
    QByteArray bytes;
    for (int i = 0; i < 120; ++i)
        bytes += char(i * 13 % 256);
    QBuffer file;
    file.setData(bytes);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QStringList lines = TToolsCommands(conn).FileToCode(file);
    // Each line is encoded by itself. As 50 is not a multiple of 3, a full line ends in its own
    // padding (68 characters, the last "="), so the loop decodes line by line instead of joining
    // the base64 first.
    ASSERT_EQ(lines.size(), 3); // 50 + 50 + 20 bytes
    QByteArray decoded;
    for (const QString &line : lines) {
        ASSERT_TRUE(line.startsWith("   w $system.Encryption.Base64Decode(\""));
        // The text between the first two quotes; base64 has no quote of its own to cut it short.
        const QString base64 = line.section('"', 1, 1);
        decoded += QByteArray::fromBase64(base64.toLatin1());
    }
    EXPECT_EQ(decoded, bytes);
}

TEST_F(ToolsDevServerTest, JavaExportAnswersAClearError)
{
    QByteArray terminal;
    // The answer arrives as terminal output, not as a result, so the handler has to be in place
    // before the export runs.
    conn.OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
    TToolsCommands(conn).ExportJava({"User.Person"}, "/srv/java");
    EXPECT_TRUE(terminal.contains("no Java")) << terminal.constData();
    EXPECT_TRUE(terminal.contains("/srv/java")) << terminal.constData();
}

TEST_F(ToolsDevServerTest, StreamTestReadsTheThreeLinesBack)
{
    // Joined with nothing between, so the line ends expected here must be part of the returned
    // strings.
    EXPECT_EQ(TToolsCommands(conn).StreamTest().join(QString()), "ffffffffff\r\nf-----\r\nffffffffff\r\n");
}

TEST_F(ToolsDevServerTest, WebServerPortIsSeeded)
{
    // $get turns an undefined node into an empty string, so a missing seed fails the comparison
    // instead of raising an undefined error on the server.
    EXPECT_EQ(conn.GetValueRaw("$get(^%SYS(\"WebServer\",\"Port\"))"), "1972");
}
