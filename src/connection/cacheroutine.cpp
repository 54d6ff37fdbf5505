/*
 * Checks for and compiles server routines by sending ObjectScript commands built as text. A
 * compile runs over several requests that share server locals for the routine object, the status
 * and the error lines, so their order matters. The server version picks how the compile is
 * started, and both ways leave their status in the same local for one final check.
 */
#include "connection/cacheroutine.h"

#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"

namespace {

const QByteArray RoutineObject = "RtnObj";
const QByteArray Result = "TmpRes";
const QByteArray Output = "output";
const QByteArray ErrorLines = "errmsgs";

// A %Status reply: "1" is success; an error status starts with "0".
bool statusOk(const QByteArray &status) { return status.startsWith('1'); }

} // namespace

QByteArray TCacheRoutine::ExistsQuestion(const QByteArray &routineName)
{
    // The node is keyed by the bare name, so ABC.MAC and ABC ask about the same routine.
    return "$d(^rOBJ(" + ObjectScriptString(StripExtension(routineName)) + "))";
}

bool TCacheRoutine::Exists(TMConnect &connection, const QByteArray &routineName)
{
    return connection.GetValue(ExistsQuestion(routineName)) == "1";
}

bool TCacheRoutine::Compile(TMConnect &connection, const QByteArray &routineName, QList<QByteArray> *errors)
{
    try {
        connection.KillVar(Result);
        // A probe: a routine the server cannot open is no routine object, and nothing to compile.
        const bool created =
            connection
                .ProbeExecute("s " + RoutineObject + "=##class(%Routine).%New(" + ObjectScriptString(routineName) + ')')
                .has_value();
        // An answered probe is not enough: the local may still hold an empty value instead of an
        // object. When the probe failed, the value is not requested at all.
        if (!created || connection.GetValue(RoutineObject).isEmpty()) {
            connection.KillVar(RoutineObject);
            return false;
        }
        if (connection.GetServerVersion() > 3) {
            connection.ExecuteTerminal("s " + Result + '=' + RoutineObject + ".Compile()");
            connection.KillVar(RoutineObject);
        } else {
            // Both locals are passed by reference below; killing them first keeps lines of an
            // earlier compile from being read as this one's.
            connection.KillVar(Output);
            connection.KillVar(ErrorLines);
            connection.Execute("s " + Result + '=' + RoutineObject + ".Compile(." + Output + ",." + ErrorLines + ')');
            bool ok = false;
            // Node 0 holds the number of lines and the lines start at 1: with a count of 2 the
            // loop reads nodes 1 and 2. A reply that is not a number counts as no lines.
            int count = connection.GetValue("$G(" + ErrorLines + "(0),0)").trimmed().toInt(&ok);
            if (!ok)
                count = 0;
            if (errors)
                for (int i = 1; i <= count; ++i)
                    errors->append(connection.GetValue("$G(" + ErrorLines + '(' + QByteArray::number(i) + "),\"\")"));
            connection.KillVar(Output);
            connection.KillVar(ErrorLines);
            connection.Execute("d " + RoutineObject + ".%Close()");
            connection.KillVar(RoutineObject);
        }
        // The compile's own status: a routine with errors is not compiled.
        const QByteArray status = connection.GetValue("$G(" + Result + ")");
        // The status is already held on the client here, so the local can go.
        connection.KillVar(Result);
        return statusOk(status);
    } catch (const ETolvanException &e) {
        connection.Notify().message(
            QStringLiteral("Routine %1 was not compiled: %2").arg(QString::fromLatin1(routineName), e.message()));
    } catch (const std::exception &e) {
        connection.Notify().message(QStringLiteral("Routine %1 was not compiled: %2")
                                        .arg(QString::fromLatin1(routineName), QString::fromLocal8Bit(e.what())));
    }
    return false;
}
