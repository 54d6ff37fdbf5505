/*
 * Builds ObjectScript text from local bytes, names and paths, and sends part of it to the server
 * through the connection. The static methods only assemble text, so a caller can put it on the
 * clipboard; LoadIntoGlobal, FileToCode, ExportJava and StreamTest talk to the server. Loading
 * into a global goes from the name check to a list of requests, which are sent in list order
 * because the later ones use a server variable set by the first. FileToCode and StreamTest also
 * leave a value in a server variable with one call and fetch it with the next, so both calls must
 * reach the same server session.
 */
#include "tools/toolscommands.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QIODevice>

namespace {

// A value inside an ObjectScript string literal.
QString Quoted(const QString &text) { return ToUnicode(DoubleQuotes(FromUnicode(text))); }

// Writes the bytes as the comma-separated decimal arguments of $c(): the bytes 65, 0, 255 become
// "65,0,255". Control characters and quotes thus never appear raw in a command. Empty input gives
// empty text, but both callers loop only while bytes remain, so they pass at least one.
QByteArray ByteList(const QByteArray &bytes)
{
    QByteArray list;
    for (const char c : bytes) {
        if (!list.isEmpty())
            list += ',';
        // The cast to uchar matters where char is signed: byte 0xFF would otherwise be written as
        // -1 instead of 255.
        list += QByteArray::number(uchar(c));
    }
    return list;
}

} // namespace

// The requests reach the global through indirection, so the server takes this text as a reference
// and not as plain data; the grammar check therefore has to come before any request is built from
// it.
QString TToolsCommands::GlobalNameProblem(const QByteArray &globalName)
{
    // An empty name also ends here, since it holds no caret.
    if (!globalName.contains('^'))
        return QStringLiteral("Глобал должен содержать символ \"^\". Укажите другое имя. ");
    if (!IsValidGlobalReference(globalName))
        return QStringLiteral("\"%1\" is not a global reference: a global name with subscripts that are numbers "
                              "or quoted texts is expected. Nothing was sent to the server.")
            .arg(ToUnicode(globalName));
    return {};
}

void TToolsCommands::Terminal(const QByteArray &commandLine)
{
    FConnection.ExecuteTerminal(commandLine);
}

// The name is stored once in the server variable GlobalNameDst, and each block is then set through
// @GlobalNameDst@(n), which appends a subscript: for ^BLOB("image.jpg") the first block goes to
// ^BLOB("image.jpg",1). The name request must stay first in the list.
QList<QByteArray> TToolsCommands::GlobalLoadRequests(const QByteArray &globalName, const QByteArray &bytes)
{
    QList<QByteArray> requests{" s GlobalNameDst=\"" + DoubleQuotes(globalName) + "\" "};
    int block = 0;
    // 12000 bytes make blocks of 5000, 5000 and 2000, numbered 1 to 3. An empty input skips the
    // loop and leaves the name request alone in the list.
    for (qsizetype at = 0; at < bytes.size(); at += GlobalBlockSize) {
        const QByteArray part = bytes.mid(at, GlobalBlockSize);
        // A full block ends in two blanks, the last partial one in three.
        requests << "  s @GlobalNameDst@(" + QByteArray::number(++block) + ")= $c(" + ByteList(part)
                + (part.size() == GlobalBlockSize ? ")  " : ")   ");
    }
    return requests;
}

int TToolsCommands::LoadIntoGlobal(const QByteArray &globalName, QIODevice &file)
{
    if (const QString problem = GlobalNameProblem(globalName); !problem.isEmpty())
        throw ETolvanUserError(problem);
    const QList<QByteArray> requests = GlobalLoadRequests(globalName, file.readAll());
    for (const QByteArray &request : requests)
        Terminal(request);
    // The first request only sets the name and writes no node, so it is not counted; an empty file
    // returns 0.
    return int(requests.size()) - 1;
}

// In the generated page, OnPreHTTP sets the headers and OnPage writes the body by walking the
// global with $o, whose numeric order 1, 2, 3 matches the block numbers and so restores the byte
// order. With "export" in the query, a first request creates the XML file and reloads the page by
// script; the next finds the file, sends it and deletes it. ContentType looks at what follows the
// last dot, so "a.b.png" gives image/png.
QStringList TToolsCommands::GlobalPageClass(const QString &filePath, const QByteArray &globalName)
{
    // Path and global name both land inside string literals of the class, so their quotes must be
    // doubled first.
    const QString path = Quoted(filePath);
    const QString global = Quoted(ToUnicode(globalName));
    // One export file, written, served and deleted by the page itself; header names are fixed
    // and their values come from the class's own parameters or the fixed content types.
    return {
        "Class Image.Panarama01 Extends %CSP.Page [ Language = cache ] ",
        "{ ",
        " ",
        "Parameter FileName = \"" + path + ".xml\"; ",
        " ",
        "Parameter Typ = \"" + path + "\"; ",
        " ",
        "ClassMethod export() As %Status ",
        "{ ",
        "    if ##class(%File).Exists(..#FileName)=1   { ",
        "           S stream=##class(%FileBinaryStream).%New() ",
        "           S stream.Filename=..#FileName ",
        "           While 'stream.AtEnd  { ",
        "                s readFrag=stream.Read(32000) ",
        "                w readFrag ",
        "           } ",
        "           d stream.%Close() ",
        "           d ##class(%File).Delete(..#FileName) ",
        "        Quit $$$OK ",
        "     } ",
        "     w \"<pre>\" ",
        "     s all(##THIS_\".cls\")=\"\" ",
        "     s all(\"" + global + ".gbl\")=\"\" ",
        "     d $system.OBJ.Export(.all,..#FileName) ",
        "     w \"</pre>\" ",
        "     w \"<script>\",$c(13,10) ",
        "     w \"    window.location.href=window.location.toString();\",$c(13,10) ",
        "     w \"    alert('Reload page');\",$c(13,10) ",
        "     w \"</script>\",$c(13,10) ",
        "     Quit $$$OK ",
        "} ",
        " ",
        "ClassMethod exportPre() As %Status ",
        "{ ",
        "  if ##class(%File).Exists(..#FileName)=1   {\t ",
        "     Do %response.SetHeader(\"Content-Type\",\"application/octet-stream\")    ",
        "     Do %response.SetHeader(\"Content-Disposition\",\"attachment; "
        "filename=\"_$p($tr(..#FileName,\"\\\",\"/\"),\"/\",$l($tr(..#FileName,\"\\\",\"/\"),\"/\"))) ",
        "  }   ",
        "  q 1 ",
        "} ",
        " ",
        "ClassMethod OnPage() As %Library.Status ",
        "{ ",
        "   q:$d(%request.Data(\"export\",1)) ..export() ",
        " ",
        "   s glob=\"" + global + "\"  ",
        "   s ind=\"\"  ",
        "   for  {  ",
        "      s ind=$o(@glob@(ind))  ",
        "      q:ind=\"\"  ",
        "      w @glob@(ind)  ",
        "   }  ",
        "  Quit $$$OK ",
        "} ",
        " ",
        "ClassMethod OnPreHTTP() As %Library.Boolean ",
        "{ ",
        "  q:$d(%request.Data(\"export\",1)) ..exportPre() ",
        "  ",
        "  s typ=..#Typ  ",
        "  if $d(%request.Data(\"typ\",1))  ",
        "  {  ",
        "    s typ=%request.Data(\"typ\",1)    ",
        "  }  ",
        "  Do %response.SetHeader(\"Content-Type\",..ContentType(typ))       ",
        "  if $d(%request.Data(\"download\",1))  ",
        "  {  ",
        "    Do %response.SetHeader(\"Content-Disposition\",\"attachment; filename=\"_##this_\".\"_$p(..#Typ,\".\",$l(..#Typ,\".\")))   ",
        "  }  ",
        "  q 1 ",
        "} ",
        " ",
        "ClassMethod ContentType(FileName) As %Library.String ",
        "{ ",
        "  ",
        "  s rashirenie=$p(FileName ,\".\", $l(FileName,\".\"))  ",
        "  q:rashirenie=\"html\" \"text/html\"  ",
        "  q:rashirenie=\"htm\" \"text/html\"  ",
        "  q:rashirenie=\"css\" \"text/css\"  ",
        "  q:rashirenie=\"js\" \"application/javascript\"  ",
        "  q:rashirenie=\"txt\" \"text/plain\"  ",
        "  q:rashirenie=\"bmp\" \"image/bmp\"  ",
        "  q:rashirenie=\"jpg\" \"image/jpeg\"  ",
        "  q:rashirenie=\"png\" \"image/png\"  ",
        "  q:rashirenie=\"xls\" \"application/x-excel\"  ",
        "  q:rashirenie=\"tif\" \"image/x-tiff\"  ",
        "  q:rashirenie=\"xml\" \"text/xml\"  ",
        "  q:rashirenie=\"zip\" \"application/zip\"  ",
        "  q \"application/octet-stream\" ",
        "} ",
        " ",
        "} ",
    };
}

// Each piece is encoded separately, so each generated line decodes without its neighbours: 120
// bytes give pieces of 50, 50 and 20 and thus three lines. Fifty bytes become 68 Base64
// characters, under the 76 at which Base64Encode breaks its lines, so the text fits in one string
// literal.
QStringList TToolsCommands::FileToCode(QIODevice &file)
{
    QStringList lines;
    const QByteArray bytes = file.readAll();
    for (qsizetype at = 0; at < bytes.size(); at += CodeBlockSize) {
        FConnection.Execute("  s tmp= $system.Encryption.Base64Encode( $c("
                                   + ByteList(bytes.mid(at, CodeBlockSize)) + ") ) ");
        // Must be read before the next round, which overwrites tmp.
        const QByteArray base64 = FConnection.GetValue("tmp");
        lines << "   w $system.Encryption.Base64Decode(\"" + ToUnicode(DoubleQuotes(base64)) + "\")";
    }
    return lines;
}

// The script gathers names as subscripts of the local array all, so a name met twice is exported
// once, and then passes the array to Export. The test $l(ClassName,"%")=2 skips classes with
// exactly one percent sign in the name: "%Library.String" splits into two pieces, "User.Person"
// into one.
QStringList TToolsCommands::CSPExportScript(const QStringList &cspFiles)
{
    // The script runs in a terminal, outside any class: the export file is a local the user
    // can change, not a class parameter.
    QStringList lines{QStringLiteral("   s FileName=\"export.xml\" ")};
    for (const QString &file : cspFiles)
        lines << "   s all(\"" + Quoted(file) + "\")=\"\" ";
    // The routines join the CSP files and classes collected before them.
    lines
        << "         s ClassName=\"\" "
        << "         f   s ClassName=$o(^oddDEF(ClassName))   q:ClassName=\"\"    d  "
        << "         .   q:$l(ClassName,\"%\")=2                                   "
        << "         .    s all(ClassName_\".cls\")=\"\"                             "
        << "        s res=##class(%ResultSet).%New(\"%Library.Routine:RoutineList\")  d res.Execute(\"*.MAC,*.INC,*.INT\") "
        << "        f   q:'res.Next()   d                   "
        << "        .     s all(res.Get(\"Name\"))=\"\"          "
        << "         d $system.OBJ.Export(.all,FileName)  ";
    return lines;
}

QByteArray TToolsCommands::ExportJavaRequest(const QString &className, const QString &folder)
{
    return "   Do $System.OBJ.ExportJava(\"" + DoubleQuotes(FromUnicode(className)) + "\",\""
        + DoubleQuotes(FromUnicode(folder)) + "\")  ";
}

// One request goes out per class, so an exception stops the loop with the earlier classes already
// sent.
void TToolsCommands::ExportJava(const QStringList &classNames, const QString &folder)
{
    for (const QString &name : classNames)
        Terminal(ExportJavaRequest(name, folder));
}

QStringList TToolsCommands::StreamTest()
{
    FConnection.Execute("s stream=##class(%GlobalCharacterStream).%New()\t"
                               "d stream.WriteLine(\"ffffffffff\")    d stream.WriteLine(\"f-----\")   "
                               "d stream.WriteLine(\"ffffffffff\")   ");
    QStringList texts;
    for (int read = 0; read < MaxStreamReads; ++read) {
        // The read itself fills TempStream by reference, so it has to come before the check of
        // that variable. Each read also moves the stream on.
        const QByteArray text = FConnection.GetValue("stream.Read(.TempStream)");
        // A status of -1 or an empty text ends the loop, and the text of that last read is not
        // added.
        if (FConnection.GetValue("TempStream") == "-1" || text.isEmpty())
            break;
        texts << ToUnicode(text);
    }
    return texts;
}
