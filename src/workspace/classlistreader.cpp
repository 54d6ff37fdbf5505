#include "classlistreader.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "platform/codepage.h"

namespace {

[[noreturn]] void RaiseListError(TMConnect &connection, QByteArray answer)
{
    if (connection.LastReplyKind() == TReplyKind::rkNone)
        answer.clear();
    connection.ExecuteRaw(" s stream=\"\"  k stream");
    const QString why = answer.isEmpty() ? QStringLiteral("no answer") : ToUnicode(answer);
    throw ECacheObjectError(QStringLiteral("The class list could not be read: the server answered %1").arg(why));
}

} // namespace

QByteArrayList ReadClassList(TMConnect &connection)
{
    const QByteArray started = connection.ExecuteRaw(
        QByteArray("s stream=##class(%GlobalCharacterStream).%New()   d stream.Clear() ")
        + " s res=##class(%ResultSet).%New(\"%Dictionary.ClassDefinition:Summary\") " + " d res.Execute() "
        + " f {  q:'res.Next()   d stream.WriteLine(res.GetData(1))   } " + " d stream.Rewind()  k TempStream");
    if (connection.LastReplyKind() != TReplyKind::rkValue)
        RaiseListError(connection, started);

    QByteArray text;
    for (;;) {
        const QByteArray chunk = connection.GetValueRaw("stream.Read(.TempStream)");
        if (connection.LastReplyKind() != TReplyKind::rkValue)
            RaiseListError(connection, chunk);
        const QByteArray length = connection.GetValueRaw("TempStream");
        if (connection.LastReplyKind() != TReplyKind::rkValue)
            RaiseListError(connection, length);
        if (length == "-1" || chunk.isEmpty())
            break;
        text += chunk;
    }
    connection.ExecuteRaw(" s stream=\"\"  k stream");

    QByteArrayList names;
    for (const QByteArray &line : text.split('\n')) {
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
