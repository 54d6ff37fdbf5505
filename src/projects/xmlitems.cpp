/*
 * Converts routines, CSP pages, globals and pictures between their XML elements and the server.
 * The bodies of the operations that return bool run inside RunReported, so a Refuse raised at any
 * depth below them comes back as false with its text. The imports decode and check the element
 * before they change anything on the server, so a malformed element leaves the stored data alone.
 * Export and import mirror each other: the line feed, Base64 and CR LF conventions applied on one
 * side are undone on the other, and a change to one needs the same change to its partner.
 */
#include "projects/xmlitems.h"

#include "connection/cachecsp.h"
#include "connection/classnames.h"
#include "connection/horolog.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/routinefiles.h"
#include "connection/servernames.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

#include <QDateTime>

#include <functional>

// Runs the body and turns an exception into a false return. The two handlers exist because
// ETolvanException carries its message as a QString, while what() is bytes in the local 8-bit
// encoding and has to be converted. *Error is not touched on success, so callers go by the return
// value and not by whether the text is empty.
bool RunReported(QString *Error, const std::function<void()> &Work)
{
    try {
        Work();
        return true;
    } catch (const ETolvanException &error) {
        if (Error)
            *Error = error.message();
    } catch (const std::exception &error) {
        if (Error)
            *Error = QString::fromLocal8Bit(error.what());
    }
    return false;
}

namespace {

// Leaves the enclosing operation by throwing. Inside RunReported the message becomes *Error;
// CheckTransferableGlobal called directly lets it travel on to its caller.
[[noreturn]] void Refuse(const QString &message) { throw ETolvanUserError(message); }

// A body written as CDATA starts with a line feed, as the server's own exports do; reading drops
// exactly that one, so a first line that is empty survives and none is added.
QString BodyOfElement(const TXmlNode &Element)
{
    QString text = Element.CDataContent();
    if (text.startsWith(u'\n'))
        text.remove(0, 1);
    return text;
}

// Sends set commands many to a request.
class TBatchedSets
{
public:
    // The connection is held by reference and must outlive the batch. No destructor sends what is
    // left, so the owner has to call Flush after the last Set or the final group of sets is lost.
    explicit TBatchedSets(TMConnect &AConnection) : Connection(AConnection) {}
    void Set(const QByteArray &reference, const QByteArray &value)
    {
        // The value is quoted here, but the reference goes in as it stands, so the caller must
        // already have written its subscripts as literals.
        const QByteArray set = reference + '=' + ObjectScriptString(value);
        // The size is tested before the set is added: with 29990 bytes gathered, a set of 20 would
        // make 30010, so the 29990 go out first. A single set larger than the limit is not split;
        // it travels alone.
        if (!Command.isEmpty() && Command.size() + set.size() > GlobalBytesPerRequest)
            Flush();
        // The first set opens the command with "s " and later ones follow a comma, giving one
        // command of the form "s ref=value,ref=value".
        Command += (Command.isEmpty() ? "s " : ",") + set;
    }
    void Flush()
    {
        if (!Command.isEmpty())
            Connection.Execute(Command);
        // Emptying the command makes the next Set start with "s " again and makes a repeated Flush
        // send nothing.
        Command.clear();
    }

private:
    TMConnect &Connection;
    QByteArray Command;
};

// Finds the global that stores routines of this file's extension. An empty answer means the
// extension is unknown, and refusing here keeps callers from building a reference with no global
// name. The image and selected results are required by the call and not used.
QByteArray RoutineGlobal(const QByteArray &FileName)
{
    QByteArray global;
    int image = 0, selected = 0;
    RoutineKindOfFile(FileName, global, image, selected);
    if (global.isEmpty())
        Refuse(QStringLiteral("%1 is not a routine of a known kind.").arg(QString::fromLatin1(FileName)));
    return global;
}

// Tells whether a value has to be written as Base64. Tab, CR and LF count as control characters
// too; an empty value has none.
bool HasControl(const QByteArray &text)
{
    // The cast to quint8 matters where char is signed: a byte such as 0xE9 would otherwise be
    // negative, compare below 32 and pass for a control character.
    for (const char ch : text)
        if (quint8(ch) < 32)
            return true;
    return false;
}

// Names stand without the caret and are compared exactly, case included. Names that start with a
// percent sign need no entry, because CheckTransferableGlobal refuses them by their first
// character.
const char *const ProtectedGlobals[] = {"rMAC",   "rINC",   "rINT",   "ROUTINE", "rOBJ",
                                        "rINDEX", "oddDEF", "oddCOM", "BLOB",    "TLProject"};

// $J is the number of the server process, so imports running in different processes do not write
// over each other's nodes. The text already ends with a closing parenthesis, which JoinReference
// has to take into account.
const QByteArray ImportScratch = "^mtempKestrinXML($J)";

// Adds subscripts to a reference that may or may not have some already. With subscripts a and b,
// ^X becomes ^X(a,b) and ^X($J) becomes ^X($J,a,b), where a and b are written as string literals.
QByteArray JoinReference(const QByteArray &prefix, const QList<QByteArray> &subscripts)
{
    if (subscripts.isEmpty())
        return prefix;
    // An existing closing parenthesis is replaced by a comma so that the new subscripts continue
    // the same list; otherwise a list is opened.
    QByteArray reference = prefix.endsWith(')') ? prefix.chopped(1) + ',' : prefix + '(';
    for (qsizetype k = 0; k < subscripts.size(); ++k)
        reference += (k ? "," : "") + ObjectScriptString(subscripts[k]);
    return reference + ')';
}

} // namespace

QByteArray XmlBase64(const QByteArray &Bytes)
{
    const QByteArray encoded = Bytes.toBase64();
    QByteArray out;
    // The line end is put before each line except the first, which is why none follows the last.
    // For example, 100 bytes encode to 136 characters and give lines of 76 and 60; no bytes give
    // an empty text.
    for (qsizetype at = 0; at < encoded.size(); at += 76)
        out += (at ? "\r\n" : "") + encoded.mid(at, 76);
    return out;
}

// ---- Routines

bool ExportRoutineToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &FileName, QString *Error)
{
    return RunReported(Error, [&] {
        const QByteArray global = RoutineGlobal(FileName);
        // Four characters are cut for the dot and a three-letter extension: "ABC.MAC" gives the
        // name ABC and the type MAC. RoutineGlobal has already refused an extension it does not
        // know.
        const QByteArray name = FileName.chopped(4);
        // The parenthesis is left open on purpose: the expressions below either close it or append
        // a further subscript such as a line number.
        const QByteArray node = '^' + global + "(" + ObjectScriptString(name) + ",0";
        Element.SetAttribute(QStringLiteral("name"), XmlTextOf(name));
        Element.SetAttribute(QStringLiteral("type"), XmlTextOf(FileName.right(3)));
        // Language mode, time stamp and line count in one request.
        const TCacheList head(Connection.GetValue("$lb($G(" + node + ",\"LANG\"),\"0\"),$G(" + node + ")),$G("
                                                         + node + ",0),0))"));
        Element.SetAttribute(QStringLiteral("languagemode"), XmlTextOf(head.Item(1)));
        // A routine without a stored time stamp gets no attribute; on import a missing stamp is
        // replaced by the current time.
        if (!head.Item(2).isEmpty())
            Element.SetAttribute(QStringLiteral("timestamp"), XmlTextOf(head.Item(2)));
        // Text that is not a number converts to 0, so the loop below asks for nothing and the
        // element gets an empty body.
        const int count = head.Item(3).trimmed().toInt();
        QByteArray text;
        // Half of GlobalNodesPerRequest is 250 lines a request: a routine of 600 lines is read as
        // 1 to 250, 251 to 500 and 501 to 600. $G with an empty default keeps a missing line node
        // from failing the request.
        for (int first = 1; first <= count; first += GlobalNodesPerRequest / 2) {
            const int last = std::min(count, first + GlobalNodesPerRequest / 2 - 1);
            QByteArray expression = "$lb(";
            for (int i = first; i <= last; ++i)
                expression +=
                    (i > first ? "," : "") + QByteArray("$G(") + node + ',' + QByteArray::number(i) + "),\"\")";
            const TCacheList lines(Connection.GetValue(expression + ')'));
            // The list positions start at 1 in every batch, whereas first and last are line
            // numbers of the routine.
            for (int i = 1; i <= last - first + 1; ++i) {
                // Empty lines before the first line with text are left out.
                if (!text.isEmpty())
                    text += '\n';
                text += lines.Item(i);
            }
        }
        // A reader takes a line feed after the last line as its end: a last line that is empty
        // needs one more to survive.
        if (text.endsWith('\n'))
            text += '\n';
        // The line feed in front is the one BodyOfElement drops on import; without it, a routine
        // whose text starts with a line feed would lose that line.
        Element.AppendCData(u'\n' + XmlTextOf(text));
    });
}

// Replaces the stored routine as a whole. The element is decoded and its kind checked before the
// kill, so a refused element leaves the old routine in place. After that the new nodes are written
// in batches: line count, lines, time stamp and language mode.
bool ImportRoutineFromXML(TMConnect &Connection, const TXmlNode &Element, QStringList &Messages, QString *Error)
{
    return RunReported(Error, [&] {
        const QByteArray name = ServerTextOf(Element.Attribute(QStringLiteral("name")));
        const QByteArray type = ServerTextOf(Element.Attribute(QStringLiteral("type")));
        QByteArray mode = ServerTextOf(Element.Attribute(QStringLiteral("languagemode")));
        // The same default the export uses for a routine that has no language mode stored.
        if (mode.isEmpty())
            mode = "0";
        QByteArray stamp = ServerTextOf(Element.Attribute(QStringLiteral("timestamp")));
        if (stamp.isEmpty())
            stamp = DateTimeToHorolog(QDateTimeToDateTime(QDateTime::currentDateTime()));
        // The name becomes the first subscript of the nodes killed and written below, so it may
        // not be empty.
        if (name.isEmpty())
            Refuse(QStringLiteral("A routine element without a name."));
        // Joining name and type gives the file name form the export takes, so both directions
        // accept the same kinds of routine.
        const QByteArray global = RoutineGlobal(name + '.' + type);
        QList<QByteArray> lines;
        // Without a CDATA child the list stays empty and the routine is stored with a line count
        // of 0.
        if (Element.HasCDataChild()) {
            // Text "a" with two line feeds after it splits into "a", an empty line and another
            // empty one; the last is dropped below, leaving the two lines the export started from.
            const QString body = BodyOfElement(Element);
            // CR LF is reduced before a lone CR is; the other way round, each CR LF would become
            // two line ends and double the lines. A tab becomes one space in the stored line.
            for (const QString &line :
                 QString(body).replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n').split(u'\n'))
                lines.append(ServerTextOf(line).replace('\t', ' '));
            // A line end after the last line ends it; it opens no further line.
            if (!lines.isEmpty() && lines.last().isEmpty() && !body.isEmpty())
                lines.removeLast();
            // Splitting an empty text still yields one empty line, which would store a count of 1
            // for a routine without text.
            if (body.isEmpty())
                lines.clear();
        }
        // Left open like the node in the export, so that each set can add its own subscripts and
        // close it.
        const QByteArray root = '^' + global + "(" + ObjectScriptString(name);
        // The kill comes before the sets because a shorter routine would otherwise keep the last
        // lines of the longer one it replaces.
        Connection.KillVar(root + ')');
        TBatchedSets sets(Connection);
        // The count is stored at subscript 0 and the lines from 1 upwards, the layout
        // ExportRoutineToXML reads.
        sets.Set(root + ",0,0)", QByteArray::number(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i)
            sets.Set(root + ",0," + QByteArray::number(i + 1) + ')', lines[i]);
        sets.Set(root + ",0)", stamp);
        sets.Set(root + ",0,\"LANG\")", mode);
        sets.Flush();
        // The last entry is overwritten, not appended to, so a caller who wants this line must
        // pass a list that already holds one. An empty list stays empty.
        if (!Messages.isEmpty())
            Messages.last() = QStringLiteral("Imported routine: %1.%2").arg(XmlTextOf(name), XmlTextOf(type));
    });
}

// ---- CSP pages

QByteArray CSPUrlOfElement(const TXmlNode &Element)
{
    // Application "/csp/user" and name "page.csp" give "/csp/user/page.csp", and a slash already
    // at the end is not doubled. Without an application the name is taken as the whole URL, which
    // is how ExportCSPToXML writes it.
    QString url = Element.Attribute(QStringLiteral("name"));
    const QString application = Element.Attribute(QStringLiteral("application"));
    if (!application.isEmpty())
        url = (application.endsWith(u'/') ? application : application + u'/') + url;
    return ServerTextOf(url);
}

// Name goes into the element and Path is where the content is read from. The application attribute
// is not written, so the name has to be the complete URL for the import to find the page.
bool ExportCSPToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &Name, const QByteArray &Path,
                    QString *Error)
{
    return RunReported(Error, [&] {
        QByteArray text;
        TCacheCSP::ReadFile(Connection, Path, text);
        // An XML parser turns CR LF into a line feed anyway, so the document holds bare line feeds
        // from the start and the import puts the CR back.
        text.replace("\r\n", "\n");
        Element.SetAttribute(QStringLiteral("name"), XmlTextOf(Name));
        EndElement(Element, QStringLiteral("\n"));
        Element.AppendCData(u'\n' + XmlTextOf(text));
    });
}

bool ImportCSPFromXML(TMConnect &Connection, const TXmlNode &Element, QString *Error)
{
    return RunReported(Error, [&] {
        const QByteArray url = CSPUrlOfElement(Element);
        // The URL comes from the document and decides which server file is written, so it must
        // start at the root and hold no "..", backslash or control character. The test stands
        // before the first request.
        if (!url.startsWith('/') || url.contains("..") || url.contains('\\') || HasControl(url))
            Refuse(QStringLiteral("\"%1\" is not a page of a CSP application.").arg(XmlTextOf(url)));
        // The document holds the page with bare line feeds (the export takes the CR away); the
        // page goes back with CR LF, as the studio reads and saves pages.
        QByteArray text = ServerTextOf(BodyOfElement(Element));
        // Reducing to line feeds first keeps a CR LF already in the text from becoming CR CR LF in
        // the next step.
        text.replace("\r\n", "\n");
        text.replace('\n', "\r\n");
        const QByteArray path = TCacheCSP::GetFileNameByUrl(Connection, url);
        // The reply kind belongs to the request just made, so it is read before WriteFile sends
        // another one.
        if (Connection.LastReplyKind() != TReplyKind::rkValue || path.isEmpty())
            Refuse(QStringLiteral("No CSP application holds the page \"%1\".").arg(XmlTextOf(url)));
        if (!TCacheCSP::WriteFile(Connection, path, text))
            Refuse(QStringLiteral("The page \"%1\" could not be written.").arg(XmlTextOf(url)));
    });
}

// ---- Globals

void CheckTransferableGlobal(const QByteArray &Reference)
{
    // The grammar check comes first because cutting out the name below relies on a caret at
    // position 0 and a well-formed subscript list.
    if (!IsValidGlobalReference(Reference))
        Refuse(QStringLiteral("\"%1\" is not a global reference with literal subscripts.")
                   .arg(QString::fromLatin1(Reference)));
    // For "^Demo(1)" the parenthesis is at 5 and four characters from position 1 give "Demo".
    // Without subscripts the length -1 takes everything after the caret. Protection therefore
    // covers a single subscripted node as well as the whole global.
    const qsizetype open = Reference.indexOf('(');
    const QByteArray name = Reference.mid(1, open < 0 ? -1 : open - 1);
    bool protectedName = name.startsWith('%');
    for (const char *global : ProtectedGlobals)
        protectedName = protectedName || name == global;
    if (protectedName)
        Refuse(QStringLiteral("The global ^%1 holds code, class definitions or the studio's own data; it is not "
                              "exported or imported.")
                   .arg(QString::fromLatin1(name)));
}

// Looks at the first child alone and at a plain Sub alone; a missing Node or Sub gives an empty
// name, not an error.
QByteArray GetGlobalNameFromXML(const TXmlNode &Element)
{
    const TXmlNode *top = Element.FirstChildElement();
    if (!top || top->Tag() != QLatin1String("Node"))
        return {};
    const TXmlNode *sub = top->FirstChildElement(QStringLiteral("Sub"));
    return sub ? ServerTextOf(sub->TextContent()) : QByteArray();
}

namespace {

// XML 1.0 does not allow most control characters, and a parser would alter a CR, so a value with
// any of them is stored as Base64 under another tag that the import recognises.
void AddNodeValue(TXmlNode &Node, const QByteArray &Value)
{
    if (HasControl(Value))
        AddCDataElement(Node, QStringLiteral("DataBase64"), QString::fromLatin1(XmlBase64(Value)));
    else
        AddTextElement(Node, QStringLiteral("Data"), XmlTextOf(Value));
}

// The subscript is written as the first child because the import refuses a node whose data or
// child nodes come before it.
TXmlNode *AddGlobalNode(TXmlNode &Parent, const QByteArray &Subscript)
{
    TXmlNode *node = AddElement(Parent, QStringLiteral("Node"));
    if (HasControl(Subscript))
        AddTextElement(*node, QStringLiteral("SubBase64"), QString::fromLatin1(XmlBase64(Subscript)));
    else
        AddTextElement(*node, QStringLiteral("Sub"), XmlTextOf(Subscript));
    return node;
}

} // namespace

// Reads the global page by page and rebuilds the tree from a flat list of nodes. Each node arrives
// with its full subscripts; comparing them with the path still open shows which elements to leave
// and which to add.
bool ExportGlobalToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &Name, QString *Error)
{
    return RunReported(Error, [&] {
        CheckTransferableGlobal(Name);
        const QByteArray call =
            "##class(" + FullClassName("%TLProject", Connection.GetServerVersion()) + ").GlobalNodes(";
        // The open Node elements from the top down, with their subscripts below Name.
        QList<QByteArray> path;
        QList<TXmlNode *> open;
        // Empty in the first round, which leaves the argument out of the call. Later it holds the
        // subscripts of the last node received, and the next page goes on from there.
        QByteArray after;
        for (;;) {
            const TCacheList answer(Connection.GetValue(call + ObjectScriptString(Name) + ',' + after + ','
                                                               + QByteArray::number(GlobalNodesPerRequest) + ','
                                                               + QByteArray::number(GlobalBytesPerRequest) + ')'));
            const int items = answer.Count();
            // Nodes come as pairs, so fewer than two items means nothing is left. If this happens
            // in the first round, the element gets no Node.
            if (items < 2)
                break;
            for (int item = 1; item + 1 <= items; item += 2) {
                const TCacheList subscriptList(answer.Item(item));
                QList<QByteArray> subscripts;
                for (int k = 1; k <= subscriptList.Count(); ++k)
                    subscripts.append(subscriptList.Item(k));
                // The top Node carries the whole reference as its Sub. From here on, open holds
                // one element more than path.
                if (open.isEmpty())
                    open.append(AddGlobalNode(Element, Name));
                // Counts the leading subscripts shared with the open path. With path (1,a) and a
                // node (1,b) the count is 1: path is cut to (1), the top and the element of 1 stay
                // open, and b is added below.
                qsizetype common = 0;
                while (common < path.size() && common < subscripts.size() && path[common] == subscripts[common])
                    ++common;
                path = path.mid(0, common);
                open = open.mid(0, common + 1);
                // Opens the missing levels one by one. A level that has no value on the server
                // gets a Node with a subscript and no data.
                while (path.size() < subscripts.size()) {
                    path.append(subscripts[path.size()]);
                    open.append(AddGlobalNode(*open.last(), path.last()));
                }
                AddNodeValue(*open.last(), answer.Item(item + 1));
            }
            // After the loop, path equals the subscripts of the last node of this page, so it
            // serves as the position to continue from.
            QByteArray last = "$lb(";
            for (qsizetype k = 0; k < path.size(); ++k)
                last += (k ? "," : "") + ObjectScriptString(path[k]);
            after = last + ')';
            // A page below both limits is the last one. A page that reaches either limit may have
            // more behind it, so another request follows; when the global ends exactly there, that
            // request ends the loop at the test for fewer than two items.
            if (items / 2 < GlobalNodesPerRequest && answer.Data().size() < GlobalBytesPerRequest)
                break;
        }
    });
}

bool ImportGlobalFromXML(TMConnect &Connection, const TXmlNode &Element, const QByteArray &Name, QString *Error)
{
    return RunReported(Error, [&] {
        const TXmlNode *top = Element.FirstChildElement();
        if (!top || top->Tag() != QLatin1String("Node"))
            Refuse(QStringLiteral("The Global element holds no Node."));
        // The reference in the element is checked as well as compared with Name, because the final
        // kill and merge act on Name and the document could hold something else.
        const QByteArray held = GetGlobalNameFromXML(Element);
        CheckTransferableGlobal(held);
        if (held != Name)
            Refuse(QStringLiteral("The Global element holds %1, not %2.")
                       .arg(QString::fromLatin1(held), QString::fromLatin1(Name)));
        // Everything is decoded before the first request, so a bad element sends nothing.
        QList<std::pair<QByteArray, QByteArray>> sets;
        // A std::function is used because the lambda calls itself for nested nodes. The top node
        // is special: its Sub is the whole global reference and not a subscript, so it adds
        // nothing to the list and counts as named from the start.
        std::function<void(const TXmlNode &, const QList<QByteArray> &, bool)> collect =
            [&](const TXmlNode &node, const QList<QByteArray> &subscripts, bool isTop) {
                QList<QByteArray> own = subscripts;
                bool named = isTop;
                for (const TXmlNode *child : node.ChildElements()) {
                    const QString tag = child->Tag();
                    if (!isTop && (tag == QLatin1String("Sub") || tag == QLatin1String("SubBase64"))) {
                        // Starts again from the parent's subscripts, so a second Sub in the same
                        // Node replaces the first one and does not go a level deeper.
                        own = subscripts;
                        own.append(tag == QLatin1String("Sub")
                                       ? ServerTextOf(child->TextContent())
                                       : QByteArray::fromBase64(child->TextContent().toLatin1()));
                        named = true;
                    } else if (tag == QLatin1String("Data") || tag == QLatin1String("DataBase64")) {
                        if (!named)
                            Refuse(QStringLiteral("A global node holds data before its subscript."));
                        // A value below subscripts 1 and a is collected for the scratch node
                        // ($J,1,a). The merge later places it at the same subscripts below Name.
                        sets.append({JoinReference(ImportScratch, own),
                                     tag == QLatin1String("Data")
                                         ? ServerTextOf(child->TextContent())
                                         : QByteArray::fromBase64(child->TextContent().toLatin1())});
                    } else if (tag == QLatin1String("Node")) {
                        if (!named)
                            Refuse(QStringLiteral("A global node holds nodes before its subscript."));
                        collect(*child, own, false);
                    }
                }
            };
        collect(*top, {}, true);
        // Clears what an earlier import in the same server process may have left; such nodes would
        // be merged into the global with the new ones.
        Connection.KillVar(ImportScratch);
        try {
            TBatchedSets batch(Connection);
            for (const auto &[reference, value] : sets)
                batch.Set(reference, value);
            // The last group must be on the server before the merge, or its nodes would be missing
            // from the global.
            batch.Flush();
            // The kill is needed because a merge adds to existing nodes and does not remove them.
            // When Name has subscripts, just that branch is replaced. An element whose nodes hold
            // no data leaves Name without any.
            Connection.Execute("k " + Name + " m " + Name + '=' + ImportScratch + " k " + ImportScratch);
        } catch (const std::exception &) {
            // The global is untouched; leave no scratch nodes behind when the server still answers.
            try {
                Connection.KillVar(ImportScratch);
            } catch (const ETolvanException &) {
                // The server no longer answers: the failure itself is what the caller hears.
            }
            // Rethrows the first failure, not one from the clean-up, so RunReported reports the
            // actual cause.
            throw;
        }
    });
}

// ---- Pictures

void ExportPictureToXML(TXmlNode &Element, const QByteArray &Name, const QByteArray *Bytes)
{
    Element.SetAttribute(QStringLiteral("name"), XmlTextOf(Name));
    EndElement(Element, QStringLiteral("\n"));
    if (!Bytes) {
        Element.AppendCData({});
        return;
    }
    // 80 digits a line, each line ended by CR LF; the last line holds what is left (it is empty
    // when the byte count is a multiple of 40).
    const QByteArray hex = Bytes->toHex().toUpper();
    QByteArray text;
    qsizetype at = 0;
    // Copies the full lines: 100 bytes make 200 digits, which give two lines of 80 here and a
    // remainder of 40 for the line after the loop.
    for (; at + 80 <= hex.size(); at += 80)
        text += hex.mid(at, 80) + "\r\n";
    text += hex.mid(at) + "\r\n";
    Element.AppendCData(QString::fromLatin1(text));
}

// Name is set as soon as it is read, even when the picture is then refused, whereas Bytes is
// assigned after the whole text has been decoded and keeps its old value on failure.
bool ImportPictureFromXML(const TXmlNode &Element, QByteArray &Name, QByteArray &Bytes, QString *Error)
{
    return RunReported(Error, [&] {
        Name = ServerTextOf(Element.Attribute(QStringLiteral("name")));
        // Text outside a CDATA section may be surrounded by indentation, which the hex check below
        // would refuse, so it is trimmed.
        const QString text = Element.HasCDataChild() ? Element.CDataContent() : Element.TextContent().trimmed();
        qsizetype digits = 0;
        for (const QChar ch : text)
            digits += ch != u'\r' && ch != u'\n';
        // Two digits make a byte, so the limit is 33554432 digits. Line ends are left out of the
        // count, as they carry no data.
        if (digits > 2 * XmlPictureMaxBytes)
            Refuse(QStringLiteral("The picture %1 holds more than %2 bytes.").arg(XmlTextOf(Name)).arg(XmlPictureMaxBytes));
        QByteArray bytes;
        bytes.reserve(digits / 2);
        // A CR LF turns into two line feeds and so yields an empty line between two real ones,
        // which adds no bytes.
        for (const QString &line : QString(text).replace(u'\r', u'\n').split(u'\n')) {
            // QByteArray::fromHex skips characters that are not hex digits without an error, so
            // they have to be found here. A character outside ASCII is replaced by 'x', which is
            // no hex digit, because isxdigit is defined just for the range of unsigned char.
            for (const QChar ch : line)
                if (!isxdigit(ch.unicode() < 128 ? ch.unicode() : 'x'))
                    Refuse(QStringLiteral("The picture %1 holds \"%2\" in its hex text.")
                               .arg(XmlTextOf(Name), QString(ch)));
            // A line's odd last digit stands for no byte.
            bytes += QByteArray::fromHex(line.left(line.size() & ~qsizetype(1)).toLatin1());
        }
        Bytes = bytes;
    });
}
