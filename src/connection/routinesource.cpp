#include "connection/routinesource.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/routinefiles.h"
#include "connection/textfunctions.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

int LoadRoutineSource(TMConnect &connection, const QByteArray &fileName, QList<QByteArray> &lines)
{
    QByteArray global;
    int image = 0, selected = 0;
    if (RoutineKindOfFile(fileName, global, image, selected) == TObjectKind::None)
        throw ETolvanUserError(QStringLiteral("Unknown routine extension: %1").arg(ToUnicode(fileName)));

    // ^global("name",0,0) holds the line count, ^global("name",0,i) line i.
    const QByteArray node = '^' + global + "(\"" + DoubleQuotes(StripExtension(fileName)) + "\",0,";
    // The whole text or nothing: a refused or unanswered read raises before a line is handed out.
    // A count that is no number reads as the server reads it (+count): no lines.
    bool ok = false;
    int count = connection.GetValue("$G(" + node + "0),0)").trimmed().toInt(&ok);
    if (!ok || count < 0)
        count = 0;
    QList<QByteArray> read;
    read.reserve(count);
    for (int i = 1; i <= count; ++i) {
        QByteArray line = connection.GetValue("$G(" + node + QByteArray::number(i) + "),\"\")");
        line.replace('\t', ' ');
        read.append(line);
    }
    lines.append(read);
    return count;
}
