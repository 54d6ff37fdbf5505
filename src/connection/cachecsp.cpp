#include "connection/cachecsp.h"

#include "connection/cacheobjecterror.h"
#include "connection/classnames.h"
#include "connection/literalchunks.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

namespace {

// Server locals: the file object, the status of the last open or write, the line-end flag.
const QByteArray File = "cspage";
const QByteArray Status = "cspsc";
const QByteArray LineEnd = "cspeol";
// A written piece's literal stays below the request's list limit.
constexpr int WriteLiteralLimit = TCacheList::MaxListLength - 1024;

QByteArray fileCall(const QByteArray &tail) { return File + '.' + tail; }

// Closes the server's file object however the work ended.
struct CloseFile
{
    TMConnect &connection;
    ~CloseFile() noexcept(false)
    {
        const bool unwinding = std::uncaught_exceptions() > 0;
        // A request that was never answered reset the connection, and the file object went with
        // the server job that held it: there is nothing left to close.
        if (unwinding && connection.LastReplyKind() == TReplyKind::rkNone)
            return;
        try {
            connection.Execute("d " + fileCall("Close()"));
            connection.Execute("d " + fileCall("%Close()"));
        } catch (const std::exception &) {
            if (!unwinding)
                throw;
        }
    }
};

void openFileObject(TMConnect &c, const QByteArray &path)
{
    c.Execute("n " + File);
    c.Execute("s " + File + "=##class(%File).%New(" + ObjectScriptString(path) + ')');
}

// Runs "s cspsc=<call>" and answers the server's error text, empty when the status is OK. The
// call's error answer is its error text too; a reply that never came raises.
QByteArray statusError(TMConnect &c, const QByteArray &call)
{
    try {
        c.Execute("s " + Status + '=' + call);
    } catch (const ECacheObjectError &e) {
        if (c.LastReplyKind() != TReplyKind::rkError)
            throw;
        return FromUnicode(e.message());
    }
    if (c.GetValue("+" + Status) == "1")
        return {};
    const QByteArray text = c.GetValue("$system.Status.GetErrorText(" + Status + ')');
    return text.isEmpty() ? QByteArray("error status") : text;
}

} // namespace

QByteArray TCacheCSP::GetFileNameByUrl(TMConnect &connection, const QByteArray &url)
{
    const QByteArray cls = FullClassName("%TLProject", connection.GetServerVersion());
    return connection.GetValue("##class(" + cls + ").GetFileNameByUrl(" + ObjectScriptString(url) + ')');
}

void TCacheCSP::ReadFile(TMConnect &connection, const QByteArray &path, QByteArray &text)
{
    text.clear();
    if (path.isEmpty())
        return;
    openFileObject(connection, path);
    CloseFile closing{connection};
    bool isNumber = false;
    const QByteArray existsText = connection.GetValue(fileCall("Exists(" + ObjectScriptString(path) + ')'));
    const int exists = existsText.trimmed().toInt(&isNumber);
    if (!isNumber)
        throw ECacheObjectError(QStringLiteral("The server file %1 could not be read: %2")
                                    .arg(QString::fromLatin1(path), QString::fromLatin1(existsText)));
    if (exists == 0)
        return;
    // The text is built aside and handed out whole: a read that fails half way leaves text empty.
    QByteArray read;
    connection.Execute("d " + fileCall("Open(\"R\")"));
    // One request a piece: the piece and whether a line end followed it, so that a line of
    // exactly PieceSize characters keeps its break and a longer one is joined without one.
    const QByteArray readPiece =
        "$lb(" + fileCall("ReadLine(" + QByteArray::number(PieceSize) + ",,." + LineEnd + ")") + ',' + LineEnd + ')';
    while (connection.GetValue(fileCall("AtEnd")) == "0") {
        const QByteArray reply = connection.GetValue(readPiece);
        const TCacheList list(reply);
        if (list.Count() != 2)
            throw ETolvanUserError(QStringLiteral("The server file %1 could not be read: %2")
                                       .arg(QString::fromLatin1(path), QString::fromLatin1(reply)));
        const QByteArray piece = list.Item(1);
        const bool lineEnd = list.Item(2) == "1";
        read += piece;
        if (lineEnd)
            read += "\r\n";
        if (piece.isEmpty() && !lineEnd)
            break; // nothing more came although the file is not at its end
    }
    text = read;
}

bool TCacheCSP::WriteFile(TMConnect &connection, const QByteArray &path, const QByteArray &text)
{
    if (path.isEmpty())
        return false;
    openFileObject(connection, path);
    QByteArray failure;
    {
        CloseFile closing{connection};
        failure = statusError(connection, fileCall("Open(\"WN\")"));
        if (failure.isEmpty()) {
            for (const QByteArray &literal : LiteralChunks(text, PieceSize, WriteLiteralLimit)) {
                failure = statusError(connection, fileCall("Write(" + literal + ')'));
                if (!failure.isEmpty())
                    break;
            }
        }
    }
    if (failure.isEmpty())
        return true;
    connection.Notify().message(QStringLiteral("The server file %1 could not be written: %2")
                                    .arg(QString::fromLatin1(path), QString::fromLatin1(failure)));
    return false;
}
