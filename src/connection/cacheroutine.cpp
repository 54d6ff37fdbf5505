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

bool TCacheRoutine::Exists(TMConnect &connection, const QByteArray &routineName)
{
    return connection.GetValueRaw("$d(^rOBJ(" + ObjectScriptString(StripExtension(routineName)) + "))") == "1";
}

bool TCacheRoutine::Compile(TMConnect &connection, const QByteArray &routineName, QList<QByteArray> *errors)
{
    try {
        connection.KillVarRaw(Result);
        connection.ExecuteRaw("s " + RoutineObject + "=##class(%Routine).%New(" + ObjectScriptString(routineName) + ')');
        const bool created = connection.LastReplyKind() == TReplyKind::rkValue;
        if (!created || connection.GetValueRaw(RoutineObject).isEmpty()) {
            connection.KillVarRaw(RoutineObject);
            return false;
        }
        if (connection.GetServerVersion() > 3) {
            connection.ExecuteTerminalRaw("s " + Result + '=' + RoutineObject + ".Compile()");
            connection.KillVarRaw(RoutineObject);
        } else {
            connection.KillVarRaw(Output);
            connection.KillVarRaw(ErrorLines);
            connection.ExecuteRaw("s " + Result + '=' + RoutineObject + ".Compile(." + Output + ",." + ErrorLines + ')');
            bool ok = false;
            int count = connection.GetValueRaw("$G(" + ErrorLines + "(0),0)").trimmed().toInt(&ok);
            if (!ok)
                count = 0;
            if (errors)
                for (int i = 1; i <= count; ++i)
                    errors->append(connection.GetValueRaw("$G(" + ErrorLines + '(' + QByteArray::number(i) + "),\"\")"));
            connection.KillVarRaw(Output);
            connection.KillVarRaw(ErrorLines);
            connection.ExecuteRaw("d " + RoutineObject + ".%Close()");
            connection.KillVarRaw(RoutineObject);
        }
        // The compile's own status: a routine with errors is not compiled.
        const QByteArray status = connection.GetValueRaw("$G(" + Result + ")");
        connection.KillVarRaw(Result);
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
