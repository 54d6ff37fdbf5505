#include "connection/routinesource.h"

#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/tolvanerror.h"
#include "platform/codepage.h"

#include <algorithm>

int LoadRoutineSource(TMConnect &connection, const QByteArray &fileName, QList<QByteArray> &lines)
{
    QByteArray global;
    int image = 0, selected = 0;
    if (RoutineKindOfFile(fileName, global, image, selected) == TObjectKind::None)
        throw ETolvanUserError(QStringLiteral("Unknown routine extension: %1").arg(ToUnicode(fileName)));

    // ^global("name",0,0) holds the line count, ^global("name",0,i) line i.
    const QByteArray node = '^' + global + "(\"" + DoubleQuotes(StripExtension(fileName)) + "\",0,";
    bool ok = false;
    int count = connection.GetValue("$G(" + node + "0),0)").toInt(&ok);
    if (!ok)
        count = 0;
    for (int i = 1; i <= count; ++i) {
        QByteArray line = connection.GetValue("$G(" + node + QByteArray::number(i) + "),\"\")");
        line.replace('\t', ' ');
        lines.append(line);
    }
    return std::max(count, 0);
}
