/*
 * Lists a class's form reports by stepping through the server's sorted ^BLOB names.
 */
#include "classmodel/formreports.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"

QByteArrayList ListFormReports(TMConnect &Connection, const QByteArray &ClassName)
{
    const QByteArray prefix = FormReportPrefix(ClassName);
    QByteArrayList names;
    QByteArray key = prefix;
    for (;;) {
        // $O past the last name returns an empty string, which also ends the loop.
        key = Connection.GetValue("$o(^BLOB(" + ObjectScriptString(key) + "))");
        // Names that merely contain the prefix belong to another class.
        if (!key.startsWith(prefix))
            break;
        names << key.mid(prefix.size());
    }
    return names;
}
