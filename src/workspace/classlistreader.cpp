/*
 * Runs a class query on the server, which gathers the names in a stream variable, then pulls the
 * text back and splits it into names. The variable lives on the server's side of the connection,
 * so it is released both after a full read and after an ECacheObjectError.
 */
#include "classlistreader.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"

QByteArrayList ReadClassList(TMConnect &connection)
{
    QByteArray text;
    try {
        connection.Execute(QByteArray("s stream=##class(%GlobalCharacterStream).%New()   d stream.Clear() ")
                           + " s res=##class(%ResultSet).%New(\"%Dictionary.ClassDefinition:Summary\") "
                           + " d res.Execute() " + " f {  q:'res.Next()   d stream.WriteLine(res.GetData(1))   } "
                           + " d stream.Rewind()  k TempStream");
        for (;;) {
            // Read fills TempStream by reference, so the length has to be asked for after the
            // chunk it belongs to.
            const QByteArray chunk = connection.GetValue("stream.Read(.TempStream)");
            const QByteArray length = connection.GetValue("TempStream");
            if (length == "-1" || chunk.isEmpty())
                break;
            text += chunk;
        }
    } catch (const ECacheObjectError &e) {
        // Taken before the clean-up call, which is an exchange of its own and could replace the
        // reply kind.
        const bool silent = connection.LastReplyKind() == TReplyKind::rkNone;
        // The stream is let go on the way; the failure is what the caller is told.
        connection.ExecuteRaw(" s stream=\"\"  k stream");
        const QString why = silent ? QStringLiteral("no answer") : e.message();
        throw ECacheObjectError(QStringLiteral("The class list could not be read: the server answered %1").arg(why));
    }
    connection.Execute(" s stream=\"\"  k stream");

    QByteArrayList names;
    for (const QByteArray &line : text.split('\n')) {
        // Splitting at line feeds leaves a carriage return on each name that had one, and an empty
        // piece after the final line end; the first is cut off, the second dropped.
        const QByteArray name = line.endsWith('\r') ? line.chopped(1) : line;
        if (!name.isEmpty())
            names.append(name);
    }
    return names;
}
