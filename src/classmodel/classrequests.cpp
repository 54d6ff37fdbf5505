/*
 * Builds ObjectScript command text, sends it to the server over the connection, and unpacks the
 * answers. The sending methods of TClassRequests first look at the dry run flag, which replaces
 * sending by a length check. While a batch is open, commands without a needed answer gather in
 * FBatch, and a request that needs one flushes them first, so the server sees everything in the
 * order written. FetchRecords runs a program that gathers records on the server, fetches them in
 * chunks and hands them to TRecords, whose reads must follow the order in which the program wrote
 * them.
 */
#include "classrequests.h"

#include "cacheclass.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <cstring>
#include <stdexcept>
#include <utility>

QByteArray LiteralText(const QByteArray &text)
{
    // The cut below relies on the quoted form starting and ending with a quote: a"b becomes "a""b"
    // and leaves a""b.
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
        // Steps to the character after '%'. A '%' at the very end lands on the terminator and
        // raises below, so the loop's own ++p never runs past the end of the format.
        ++p;
        if (*p == '%') {
            out += '%';
        } else if (*p == 's' || *p == 'd') {
            if (next >= args.size())
                throw std::logic_error(std::string("too few arguments for command format ") + format);
            // The argument is copied without being scanned, so a '%' inside it is not taken for a
            // place.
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

// Must count places as FormatCommand reads them: "%%" is skipped as a pair, so "%%Close(%s)" has
// one place. The break on a final '%' keeps the loop from stepping over the terminator.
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

QByteArray CmdInto(const char *format, const QByteArray &first, const QByteArray &var)
{
    QList<QByteArray> args(CountPlaces(format), var);
    // A format without places gives an empty list, which has no element 0 to replace.
    if (!args.isEmpty())
        args[0] = first;
    return FormatCommand(format, args);
}

TCacheList TClassRequests::BuildListOf(const char *format, const QByteArray &var)
{
    // In a batch this command is only queued; the GetValue that follows flushes it, so MITEMINFO
    // is set before it is read.
    Execute(CmdInto(format, "MITEMINFO", var));
    return TCacheList(GetValue("MITEMINFO"));
}

TSetCommand &TSetCommand::Add(const char *property, const QByteArray &value)
{
    // One "s" command takes several assignments separated by commas, so the comma goes before each
    // one but the first.
    if (!FText.isEmpty())
        FText += ',';
    FText += FVar + '.' + property + '=' + value;
    return *this;
}

TSetCommand &TSetCommand::Text(const char *property, const QByteArray &value)
{
    return Add(property, '"' + LiteralText(value) + '"');
}

TSetCommand &TSetCommand::Number(const char *property, int value) { return Add(property, QByteArray::number(value)); }

TSetCommand &TSetCommand::QuotedNumber(const char *property, int value)
{
    return Add(property, '"' + QByteArray::number(value) + '"');
}

int ProgressPercent(int done, int total)
{
    if (total <= 0)
        return 0;
    // Widened before multiplying: as an int, done x 100 would overflow from 21,474,837 on.
    const qint64 scaled = qint64(done) * 100;
    qint64 quotient = scaled / total;
    const qint64 twiceRest = (scaled % total) * 2;
    // Compares twice the remainder with total, so no fractions are needed. 1 of 8 gives 12 rest 4,
    // an exact half, and stays at the even 12; 3 of 8 gives 37 rest 4 and goes up to 38.
    if (twiceRest > total || (twiceRest == total && (quotient & 1)))
        ++quotient;
    return int(quotient);
}

// Terminators may be mixed in one text: "a\r\n\nb" gives "a", "" and "b".
QList<QByteArray> SplitServerLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    const char *data = text.constData();
    const qsizetype n = text.size();
    qsizetype start = 0;
    while (start < n) {
        // The line ends at the first CR or LF: found with memchr, as a form's hex data makes
        // hundreds of thousands of lines.
        const void *lf = std::memchr(data + start, '\n', size_t(n - start));
        qsizetype end = lf ? static_cast<const char *>(lf) - data : n;
        // Searches only the part before the LF, so a CR found here comes earlier and ends the line
        // instead.
        if (const void *cr = std::memchr(data + start, '\r', size_t(end - start)))
            end = static_cast<const char *>(cr) - data;
        if (end == n) {
            lines.append(text.mid(start));
            break;
        }
        lines.append(text.mid(start, end - start));
        // A CR directly followed by LF counts as one terminator; otherwise the LF would add an
        // empty line.
        start = data[end] == '\r' && end + 1 < n && data[end + 1] == '\n' ? end + 2 : end + 1;
    }
    return lines;
}

QByteArray JoinServerLines(const QList<QByteArray> &lines)
{
    QByteArray out;
    // The last line gets a terminator too, so splitting and joining a text that lacked a final one
    // adds it.
    for (const QByteArray &line : lines)
        out += line + "\r\n";
    return out;
}

QList<QByteArray> CutForRequests(const QByteArray &text, qsizetype maxBytes, QByteArray (*encode)(const QByteArray &))
{
    QList<QByteArray> pieces;
    qsizetype start = 0;
    while (start < text.size()) {
        // A guess from the average growth so far, then shrunk until the piece fits.
        qsizetype length = qMin(text.size() - start, maxBytes);
        // Stops at length 1 without encoding, so a single character is taken whatever its encoded
        // size and the outer loop always advances.
        while (length > 1) {
            if (text[start + length - 1] == '\r' && start + length < text.size() && text[start + length] == '\n')
                --length; // keep CR LF together
            const qsizetype size = encode(text.mid(start, length)).size();
            if (size <= maxBytes)
                break;
            // Scales the length by how far the encoded piece overshot: with maxBytes 100, a piece
            // of 100 that encodes to 150 is retried at 65. Taking 1 off makes every retry strictly
            // shorter, so the loop ends.
            length = qMax<qsizetype>(1, length * maxBytes / size - 1);
        }
        pieces.append(text.mid(start, length));
        start += length;
    }
    return pieces;
}

int TClassRequests::MajorVersion(const TCacheClass &cls)
{
    // A CacheVersion of -1 means none was given. The connection is touched only then, so a class
    // with its own version works without one.
    return cls.CacheVersion != -1 ? cls.CacheVersion : Connected().GetServerVersion();
}

TServerVersion TClassRequests::Version(const TCacheClass &cls)
{
    return cls.ServerVersion.Known() ? cls.ServerVersion : Connected().ServerVersion();
}

TMConnect &TClassRequests::Connected()
{
    // The dry run branches return before they get here, so a dry run of a request needs no
    // connection.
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
        // Only the success of the build matters; the list itself is dropped. The list's own error
        // is replaced by one that names the subject and the size.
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
    // Tested before batching, so a dry run inside an open batch checks each command by itself and
    // queues nothing.
    if (FDryRun) {
        Check({command});
        return {};
    }
    // The empty answer means only that the command is queued. It is counted when its batch goes
    // out, as one request however many commands the batch holds.
    if (FBatching) {
        Queue(command);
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
    // The expression may depend on commands still queued, so they must reach the server first.
    Flush();
    ++FCount;
    return Connected().GetValue(expression);
}

QByteArray TClassRequests::SetVar(const QByteArray &name, const QByteArray &value)
{
    if (FDryRun) {
        Check({name, value});
        return {};
    }
    // The value travels as an argument of its own, not as command text, so it cannot join the
    // queue; what is queued before it goes first to keep the order.
    Flush();
    ++FCount;
    return Connected().SetVar(name, value);
}

QByteArray TClassRequests::KillVar(const QByteArray &name)
{
    if (FDryRun) {
        Check({name});
        return {};
    }
    if (FBatching) {
        Queue("k " + name);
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
    Flush();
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
        // An answer without a second element also ends the loop, as there is no end flag to read
        // from it.
        if (chunk.isEmpty() || answer.Count() < 2 || ListFlag(answer, 2))
            break;
    }
    return text;
}

namespace {

// A status check inside a batch: a failed status is kept in MFAILED, and the reference to the
// never-set MSTATUSFAILED then stops the batch with an error answer.
QByteArray StatusCheck(const char *statusVar, const QByteArray &call)
{
    // The call comes in as an argument, so its single '%' in "%Save()" is left alone. The
    // unbatched paths write "%%Save" because there it is part of the format.
    return Cmd("s %s=%s s:'%s MFAILED=%s,MFAILED=MSTATUSFAILED", statusVar, call, statusVar, statusVar);
}

} // namespace

void TClassRequests::CloseObject(const QByteArray &varName, int cacheVersion, QByteArray &reply)
{
    // A dry run takes the long way below, so that each request is checked; its answer "1" then
    // passes as a good status.
    if (FBatching && !FDryRun) {
        Queue(StatusCheck("CacheConnectClosing", varName + ".%Close()"));
        // Queued after the status check: a failed close stops the batch before this, and the
        // variable keeps its object.
        if (cacheVersion >= 5)
            Queue(Cmd("s %s=\"\"", varName));
        // The status is not known yet. A failure surfaces as the error of a later flush, not from
        // this call.
        reply.clear();
        return;
    }
    Exec("s %s=%s.%%Close()", "CacheConnectClosing", varName);
    reply = GetValue("CacheConnectClosing");
    // A good status begins with '1'; anything else is passed to GetErrorText for the message.
    if (reply.startsWith('1')) {
        if (cacheVersion >= 5)
            SetVar(varName, {});
        return;
    }
    const QByteArray error = Value("$system.Status.GetErrorText(%s)", "CacheConnectClosing");
    throw ETolvanUserError(
        QStringLiteral("Cannot close object with reference %1%2").arg(QString::fromLatin1(varName), ToUnicode(error)));
}

void TClassRequests::SaveObject(const QByteArray &varName, QByteArray &reply)
{
    if (FBatching && !FDryRun) {
        // As in CloseObject, a failed save is reported when the batch is sent, so the caller must
        // not take this return as proof that the object was saved.
        Queue(StatusCheck("CacheConnectSaving", varName + ".%Save()"));
        reply.clear();
        return;
    }
    Exec("s %s=%s.%%Save()", "CacheConnectSaving", varName);
    reply = GetValue("CacheConnectSaving");
    if (reply.startsWith('1'))
        return;
    const QByteArray error = Value("$system.Status.GetErrorText(%s)", "CacheConnectSaving");
    throw ETolvanUserError(
        QStringLiteral("Cannot save object with reference %1%2").arg(QString::fromLatin1(varName), ToUnicode(error)));
}

// ---- batches ----------------------------------------------------------------------------------

void TClassRequests::SetSubject(const QString &subject)
{
    FSubject = subject;
    if (!FBatching || FDryRun)
        return;
    // Appended before its number is taken, so MSTEP counts from 1 and 0 can stand for no step. The
    // list is not cleared between batches, so the numbers keep rising and a step left from an
    // earlier batch still finds its own subject.
    FSubjects.append(subject);
    Queue("s MSTEP=" + QByteArray::number(FSubjects.size()));
}

void TClassRequests::BeginBatch()
{
    FBatching = true;
    FBatch.clear();
}

void TClassRequests::EndBatch()
{
    // If this raises, batching stays on; DiscardBatch then closes the batch.
    Flush();
    FBatching = false;
}

void TClassRequests::DiscardBatch()
{
    FBatch.clear();
    FBatching = false;
}

void TClassRequests::Queue(const QByteArray &command)
{
    // The 1 is the space between commands. With 31,990 bytes queued, a command of 9 still fits and
    // one of 10 sends the queue first. A command longer than the limit is not cut but goes into an
    // empty batch.
    if (!FBatch.isEmpty() && FBatch.size() + 1 + command.size() > MaxBatchBytes)
        Flush();
    if (!FBatch.isEmpty())
        FBatch += ' ';
    FBatch += command;
}

void TClassRequests::Flush()
{
    if (FBatch.isEmpty())
        return;
    // Emptied before sending, so that a batch the server refused is not sent again by the next
    // request.
    const QByteArray batch = std::exchange(FBatch, {});
    ++FCount;
    try {
        Connected().Execute(batch);
    } catch (const ECacheObjectError &e) {
        RaiseBatchError(e);
    }
}

void TClassRequests::RaiseBatchError(const ECacheObjectError &error)
{
    // Asks the connection directly rather than through GetValue, as this runs while a flush is
    // failing.
    TMConnect &c = Connected();
    // Without an answer there is nobody to ask which step failed.
    if (c.LastReplyKind() != TReplyKind::rkError)
        throw error;
    TCacheList where;
    try {
        ++FCount;
        where = TCacheList(
            c.GetValue("$lb($g(MSTEP),$d(MFAILED),$s($d(MFAILED):$system.Status.GetErrorText(MFAILED),1:\"\"))"));
    } catch (const ECacheObjectError &) {
        // The question about the step failed as well, so the first error is the one to report.
        throw error;
    }
    // A failed status kept for the message must not speak for a later batch.
    if (ListFlag(where, 2)) {
        ++FCount;
        c.Execute("k MFAILED");
    }
    // MSTEP counts from 1 and the list from 0. An unset MSTEP reads as 0, and value(-1) gives an
    // empty subject, which leaves the message without a prefix.
    const QString subject = FSubjects.value(ListNumber(where, 1) - 1);
    // With a failed status, the server's error is only the deliberate reference to an undefined
    // variable, so the status text is shown instead.
    const QString text = ListFlag(where, 2) ? ToUnicode(ListText(where, 3)) : error.message();
    throw ECacheObjectError(subject.isEmpty() ? text : QStringLiteral("%1: %2").arg(subject, text));
}

// ---- records ----------------------------------------------------------------------------------

namespace {

// The helpers a record program calls through XECUTE. MAPP appends the record in MLX to the
// chunk being filled, opening a new chunk where it would pass the chunk size.
QByteArray RecordPrelude()
{
    // Each record is wrapped as a one-element list. Lists can be joined end to end, so chunks
    // joined in order read as one run of records, and no record is split between two chunks.
    const QByteArray append = Cmd("s:$l(MLOAD(MLOAD))+$l(MLX)>%d MLOAD=MLOAD+1,MLOAD(MLOAD)=\"\" "
                                  "s MLOAD(MLOAD)=MLOAD(MLOAD)_$lb(MLX)",
                                  TClassRequests::RecordChunk);
    // Each piece is a list of text and end flag, which MAPP wraps once more as a record;
    // TRecords::Stream undoes both layers. The quit comes after the append, so the closing piece
    // is recorded too.
    const QByteArray stream = Cmd("d MLS.Rewind() f  s MLT=MLS.Read(%d),MLX=$lb(MLT,MLS.AtEnd) x MAPP "
                                  "q:(MLT=\"\")!MLS.AtEnd",
                                  TClassRequests::StreamChunk);
    // Writes name and value as two records. The empty name after the last parameter is appended
    // before the loop quits, and marks the end for ParameterLines.
    const QByteArray parameters = "s MLK=\"\" f  s MLK=MLO.Parameters.Next(MLK),MLX=MLK x MAPP q:MLK=\"\"  "
                                  "s MLX=MLO.Parameters.GetAt(MLK) x MAPP";
    // A text in MLT, in pieces as a stream's.
    const QByteArray text = Cmd("f MLJ=1:%d s MLX=$lb($e(MLT,MLJ,MLJ+%d),MLJ+%d'<$l(MLT)) x MAPP q:MLJ+%d'<$l(MLT)",
                                TClassRequests::StreamChunk, TClassRequests::StreamChunk - 1,
                                TClassRequests::StreamChunk - 1, TClassRequests::StreamChunk - 1);
    // The chunks after the first, each sent as a row, the last as the function's value: the
    // listener's $$CallFunc runs it from the text in MCode(name).
    const QByteArray rest =
        QByteArray(TClassRequests::StreamedRest) + "()\n f MLI=2:1:MLOAD-1 d Send^%ZKVTRN(MLOAD(MLI))\n q MLOAD(MLOAD)";
    // Killing MLOAD first removes chunks of an earlier fetch. MLOAD itself holds the number of
    // chunks, its subscripts their text. The helpers contain quotes of their own, so each goes
    // through Lit to sit inside a string literal.
    return Cmd(
        "k MLOAD s MLOAD=1,MLOAD(1)=\"\",MAPP=\"%s\",MLSTRM=\"%s\",MLPARM=\"%s\",MLTEXT=\"%s\",MCode(\"%s\")=\"%s\"",
        Lit(append), Lit(stream), Lit(parameters), Lit(text), TClassRequests::StreamedRest, Lit(rest));
}

} // namespace

QList<QByteArray> TClassRequests::RecordLocals()
{
    // Names only the one MCode node set by the prelude, so that killing these leaves other entries
    // of MCode alone.
    return {"MLOAD", "MAPP", "MLSTRM", "MLPARM", "MLTEXT",
            "MLX",   "MLO",  "MLS",    "MLT",    "MLK",
            "MLI",   "MLJ",  "MLU",    "MLB",    Cmd("MCode(\"%s\")", StreamedRest)};
}

TRecords TClassRequests::FetchRecords(const QByteArray &program)
{
    QList<QByteArray> none;
    // Without a guard the other overload always answers records or raises, so the dereference is
    // sound.
    return *FetchRecords({}, program, none);
}

std::optional<TRecords> TClassRequests::FetchRecords(const QByteArray &guard, const QByteArray &program,
                                                     QList<QByteArray> &along)
{
    // The "if" governs the rest of its line: the prelude and the program, nothing before them.
    Execute((guard.isEmpty() ? QByteArray() : Cmd("i %s'=\"\" ", guard)) + RecordPrelude() + ' ' + program);
    // The count and first chunk are elements 1 and 2, so the caller's expressions start at element
    // 3.
    QByteArray first = "$lb(MLOAD,MLOAD(1)";
    for (const QByteArray &expression : std::as_const(along))
        first += ',' + expression;
    first += ')';
    // $s stops at the first true condition, so with an empty guard neither MLOAD, which the
    // program did not set, nor the caller's expressions are evaluated.
    if (!guard.isEmpty())
        first = Cmd("$s(%s=\"\":\"\",1:%s)", guard, first);
    // In a batch this also sends the program just queued. Nothing can be queued between the two,
    // so the guard's "if" governs no command but its own.
    const QByteArray answer = GetValue(first);
    if (answer.isEmpty() && !guard.isEmpty())
        return std::nullopt;
    const TCacheList list(answer);
    for (int i = 0; i < along.size(); ++i)
        along[i] = list.Item(3 + i);
    QByteArray data = list.Item(2);
    const qint64 chunks = list.ItemAsInteger(1);
    if (chunks > 1)
        data += ReadRestOfRecords(chunks);
    return TRecords(std::move(data));
}

QByteArray TClassRequests::ReadRestOfRecords(qint64 chunks)
{
    // The function call below goes straight to the connection, without the flush that GetValue
    // would do.
    Flush();
    TMConnect &c = Connected();
    QByteArray rest;
    qint64 rows = 0;
    try {
        ++FCount;
        const QByteArray last = c.CallFunction(Cmd("$$CallFunc($na(MCode(\"%s\")),\"%s\")", StreamedRest, StreamedRest),
                                               [&](const QByteArray &chunk, bool &) {
                                                   rest += chunk;
                                                   ++rows;
                                               });
        // Every chunk but the first came, the last as the value: anything else is not the
        // records asked for.
        if (rows != chunks - 2)
            throw ECacheObjectError(QStringLiteral("The server's answer is cut short."));
        // With 5 chunks, chunks 2 to 4 arrive as 3 rows and chunk 5 as the value; with 2 chunks
        // there are no rows and the value is all of the rest.
        return rest + last;
    } catch (const ECacheObjectError &) {
        // A listener that streams no rows of its functions answers an error: it is asked chunk by
        // chunk. A reply that never came stops the read as any other does.
        if (c.LastReplyKind() != TReplyKind::rkError)
            throw;
    }
    // Rows may have arrived before the error; keeping them would repeat their records, as the loop
    // starts again at chunk 2.
    rest.clear();
    for (qint64 i = 2; i <= chunks; ++i)
        rest += GetValue("MLOAD(" + QByteArray::number(i) + ')');
    return rest;
}

QByteArray TRecords::Text()
{
    if (FPos >= FData.size())
        throw ECacheObjectError(QStringLiteral("The server's answer ended before everything was read."));
    // Read as unsigned, since a plain char may be signed and a length above 127 would turn
    // negative.
    const uchar head = uchar(FData[FPos]);
    qsizetype size = head;
    // A first byte other than 0 is the size of the whole element, itself included. After a 0 the
    // size follows in two bytes, low byte first, without these three: 0, 44, 1 gives 44 + 256 + 3
    // = 303.
    if (head == 0) {
        if (FPos + 3 > FData.size())
            size = FData.size() + 1; // cut short: refused below
        else
            size = qsizetype(uchar(FData[FPos + 1])) | qsizetype(uchar(FData[FPos + 2])) << 8;
        size += 3;
    }
    // Also refuses the size set above for a header cut short, so FPos moves only over an element
    // that is there in full.
    if (size < 1 || FPos + size > FData.size())
        throw ECacheObjectError(QStringLiteral("The server's answer is cut short."));
    const TCacheList element(FData.mid(FPos, size));
    FPos += size;
    return element.Item(1);
}

QByteArray TRecords::Stream()
{
    QByteArray text;
    for (;;) {
        const TCacheList answer = List();
        const QByteArray chunk = answer.Item(1);
        text += chunk;
        // Must stop at the same record as the writer's loop on the server; one record more or less
        // would shift every read after it.
        if (chunk.isEmpty() || answer.Count() < 2 || ListFlag(answer, 2))
            return text;
    }
}

QList<QByteArray> TRecords::ParameterLines()
{
    QList<QByteArray> lines;
    // Only an empty name ends the list. An empty value is kept and gives a line such as "NAME=".
    for (QByteArray key = Text(); !key.isEmpty(); key = Text())
        lines.append(key + '=' + Text());
    return lines;
}

QByteArray ListText(const TCacheList &list, int i) { return list.Item(i); }

int ListNumber(const TCacheList &list, int i)
{
    bool ok = false;
    // The whole text must be an integer that fits an int: " 12 " gives 12, while "1.5" and
    // "3000000000" give 0.
    const int value = list.Item(i).trimmed().toInt(&ok);
    return ok ? value : 0;
}

bool ListFlag(const TCacheList &list, int i) { return ListNumber(list, i) != 0; }
