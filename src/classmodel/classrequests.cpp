#include "classrequests.h"

#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/tolvanerror.h"
#include "platform/codepage.h"

#include <stdexcept>

QByteArray LiteralText(const QByteArray &text)
{
    const QByteArray quoted = ObjectScriptString(text);
    return quoted.mid(1, quoted.size() - 2);
}

QByteArray FormatCommand(const char *format, const QList<QByteArray> &args)
{
    QByteArray out;
    qsizetype next = 0;
    for (const char *p = format; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        ++p;
        if (*p == '%') {
            out += '%';
        } else if (*p == 's' || *p == 'd') {
            if (next >= args.size())
                throw std::logic_error(std::string("too few arguments for command format ") + format);
            out += args[next++];
        } else {
            throw std::logic_error(std::string("bad place in command format ") + format);
        }
    }
    if (next != args.size())
        throw std::logic_error(std::string("too many arguments for command format ") + format);
    return out;
}

namespace {

int CountPlaces(const char *format)
{
    int n = 0;
    for (const char *p = format; *p; ++p)
        if (*p == '%') {
            ++p;
            if (*p == 's' || *p == 'd')
                ++n;
            else if (!*p)
                break;
        }
    return n;
}

} // namespace

QByteArray CmdAll(const char *format, const QByteArray &var)
{
    return FormatCommand(format, QList<QByteArray>(CountPlaces(format), var));
}

TCacheList TClassRequests::BuildListOf(const char *format, const QByteArray &var)
{
    QList<QByteArray> args(CountPlaces(format), var);
    if (!args.isEmpty())
        args[0] = "MITEMINFO";
    Execute(FormatCommand(format, args));
    return TCacheList(GetValue("MITEMINFO"));
}

TSetCommand &TSetCommand::Add(const char *property, const QByteArray &value)
{
    if (!FText.isEmpty())
        FText += ',';
    FText += FVar + '.' + property + '=' + value;
    return *this;
}

TSetCommand &TSetCommand::Text(const char *property, const QByteArray &value)
{
    return Add(property, '"' + LiteralText(value) + '"');
}

TSetCommand &TSetCommand::Number(const char *property, int value)
{
    return Add(property, QByteArray::number(value));
}

TSetCommand &TSetCommand::QuotedNumber(const char *property, int value)
{
    return Add(property, '"' + QByteArray::number(value) + '"');
}

int ProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    const qint64 scaled = qint64(done) * 100;
    qint64 quotient = scaled / total;
    const qint64 twiceRest = (scaled % total) * 2;
    if (twiceRest > total || (twiceRest == total && (quotient & 1)))
        ++quotient;
    return int(quotient);
}

QList<QByteArray> SplitServerLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c != '\r' && c != '\n')
            continue;
        lines.append(text.mid(start, i - start));
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

QByteArray JoinServerLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

QList<QByteArray> CutForRequests(const QByteArray &text, qsizetype maxBytes,
                                 QByteArray (*encode)(const QByteArray &))
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        // A guess from the average growth so far, then shrunk until the piece fits.
        qsizetype length = qMin(text.size() - start, maxBytes);
        while (length > 1) {
            if (text[start + length - 1] == '\r' && start + length < text.size() && text[start + length] == '\n')
                --length; // keep CR LF together
            const qsizetype size = encode(text.mid(start, length)).size();
            if (size <= maxBytes)
                break;
            length = qMax<qsizetype>(1, length * maxBytes / size - 1);
        }
        pieces.append(text.mid(start, length));
        start += length;
    }
    return pieces;
}

TMConnect &TClassRequests::Connected()
{
    if (!FConnection)
        throw ETolvanUserError(QStringLiteral("There is no connection to the server."));
    return *FConnection;
}

void TClassRequests::Check(const QList<QByteArray> &args)
{
    QList<TListValue> values;
    for (const QByteArray &a : args)
        values.append(TListValue(a));
    QByteArray list;
    try {
        TCacheList::Build(values, list);
    } catch (const ETolvanUserError &) {
        qsizetype bytes = 0;
        for (const QByteArray &a : args)
            bytes += a.size();
        throw ETolvanUserError(QStringLiteral("%1 is too long to send to the server (%2 bytes in one "
                                              "request, at most %3).")
                                   .arg(FSubject.isEmpty() ? QStringLiteral("A value") : FSubject)
                                   .arg(bytes)
                                   .arg(TCacheList::MaxListLength));
    }
}

QByteArray TClassRequests::Execute(const QByteArray &command)
{
    if (FDryRun) {
        Check({command});
        return {};
    }
    ++FCount;
    return Connected().Execute(command);
}

QByteArray TClassRequests::GetValue(const QByteArray &expression)
{
    if (FDryRun) {
        Check({expression});
        return "1";
    }
    ++FCount;
    return Connected().GetValue(expression);
}

QByteArray TClassRequests::SetVar(const QByteArray &name, const QByteArray &value)
{
    if (FDryRun) {
        Check({name, value});
        return {};
    }
    ++FCount;
    return Connected().SetVar(name, value);
}

QByteArray TClassRequests::KillVar(const QByteArray &name)
{
    if (FDryRun) {
        Check({name});
        return {};
    }
    ++FCount;
    return Connected().KillVar(name);
}

QByteArray TClassRequests::ExecuteTerminal(const QByteArray &command)
{
    if (FDryRun) {
        Check({command});
        return {};
    }
    ++FCount;
    return Connected().ExecuteTerminal(command);
}

QByteArray TClassRequests::ReadStream(const QByteArray &stream)
{
    // The list answers the chunk and whether the stream has ended, so that no request is spent
    // on an empty read at the end.
    Exec("d %s.Rewind()", stream);
    QByteArray text;
    for (;;) {
        const TCacheList answer = ValueList("$lb(%s.Read(%d),%s.AtEnd)", stream, StreamChunk, stream);
        const QByteArray chunk = answer.Item(1);
        text += chunk;
        if (chunk.isEmpty() || answer.Count() < 2 || ListFlag(answer, 2))
            break;
    }
    return text;
}

void TClassRequests::CloseObject(const QByteArray &varName, int cacheVersion, QByteArray &reply)
{
    Exec("s %s=%s.%%Close()", "CacheConnectClosing", varName);
    reply = GetValue("CacheConnectClosing");
    if (reply.startsWith('1')) {
        if (cacheVersion >= 5)
            SetVar(varName, {});
        return;
    }
    const QByteArray error = Value("$system.Status.GetErrorText(%s)", "CacheConnectClosing");
    throw ETolvanUserError(QStringLiteral("Cannot close object with reference %1%2")
                               .arg(QString::fromLatin1(varName), ToUnicode(error)));
}

void TClassRequests::SaveObject(const QByteArray &varName, QByteArray &reply)
{
    Exec("s %s=%s.%%Save()", "CacheConnectSaving", varName);
    reply = GetValue("CacheConnectSaving");
    if (reply.startsWith('1'))
        return;
    const QByteArray error = Value("$system.Status.GetErrorText(%s)", "CacheConnectSaving");
    throw ETolvanUserError(QStringLiteral("Cannot save object with reference %1%2")
                               .arg(QString::fromLatin1(varName), ToUnicode(error)));
}

QByteArray ListText(const TCacheList &list, int i)
{
    return list.Item(i);
}

int ListNumber(const TCacheList &list, int i)
{
    bool ok = false;
    const int value = list.Item(i).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool ListFlag(const TCacheList &list, int i)
{
    return ListNumber(list, i) != 0;
}
