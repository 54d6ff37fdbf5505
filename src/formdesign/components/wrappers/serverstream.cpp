/*
 * Copies text between memory and a server stream by running short commands over the connection.
 * Both directions set up the cleanup guard, open the stream by its reference and then loop over
 * chunks. The server variables have fixed names, so two transfers must not overlap on one
 * connection.
 */
#include "formdesign/components/wrappers/serverstream.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/tolvanerror.h"

namespace {

// Kills both transfer variables when the transfer ends, however it ends.
class TTransferVariables
{
public:
    explicit TTransferVariables(TMConnect &connection) : FConnection(connection) {}
    ~TTransferVariables()
    {
        for (const char *name : {"TmpVarName", "TmpVarName22"}) {
            // The try sits inside the loop so that a failure on the first variable still lets the
            // second be killed; an exception must not leave a destructor.
            try {
                FConnection.KillVar(name);
            } catch (const ETolvanException &) {
                // The server is gone or refuses: there is nothing left to clean.
            }
        }
    }
    TTransferVariables(const TTransferVariables &) = delete;
    TTransferVariables &operator=(const TTransferVariables &) = delete;

private:
    TMConnect &FConnection;
};

void OpenStream(TMConnect &connection, const QByteArray &reference)
{
    // The reference lands inside a quoted literal of the command, hence DoubleQuotes.
    connection.Execute(" s TmpVarName=##class(%TMPersistent).GetObjOref(\"" + DoubleQuotes(reference) + "\")");
}

} // namespace

QByteArray ReadServerStream(TMConnect &connection, const QByteArray &reference)
{
    // Declared before OpenStream, so the variables are killed even when opening fails.
    TTransferVariables variables(connection);
    OpenStream(connection, reference);
    connection.Execute("d TmpVarName.Rewind()");
    QByteArray data;
    for (;;) {
        // Read overwrites this variable with the length it delivered, so the wanted length is set
        // again before each read. A text of 20000 characters comes as 16384, then 3616; the next
        // read reports no length above 0 and ends the loop.
        connection.SetVar("TmpVarName22", QByteArray::number(ServerStreamChunk));
        const QByteArray chunk = connection.GetValue("TmpVarName.Read(.TmpVarName22)");
        const qint64 length = connection.GetValue("TmpVarName22").toLongLong();
        if (length <= 0)
            break;
        data += chunk.left(int(std::min<qint64>(length, ServerStreamChunk)));
    }
    return data;
}

void WriteServerStream(TMConnect &connection, const QByteArray &reference, const QByteArray &data)
{
    TTransferVariables variables(connection);
    OpenStream(connection, reference);
    connection.Execute("d TmpVarName.Clear()");
    connection.Execute("d TmpVarName.Rewind()");
    // For 40000 bytes the chunks start at 0, 16384 and 32768, the last holding 7232. Empty data
    // skips the loop and leaves the stream cleared.
    for (qsizetype at = 0; at < data.size(); at += ServerStreamChunk) {
        connection.SetVar("TmpVarName22", data.mid(at, ServerStreamChunk));
        connection.Execute("d TmpVarName.Write(TmpVarName22)");
    }
}
