/*
 * Matches global names case-sensitively, by prefix for scratch globals and by whole name for the
 * rest.
 */
#include "listcodec/serverglobals.h"

#include <QList>

bool IsScratchGlobal(const QByteArray &name)
{
    return name.startsWith("mtemp") || name.startsWith("CacheTemp");
}

bool IsServerStoreGlobal(const QByteArray &name)
{
    // Built once, on the first call; "rOBJ" matches, but "rOBJX" does not.
    static const QList<QByteArray> names = {"oddDEF", "oddCOM",  "oddPKG",    "oddSQL", "oddEXT", "rMAC",
                                            "rINT",   "rINC",    "rOBJ",      "rBAS",   "rINDEX", "ROUTINE",
                                            "BLOB",   "import",  "TLProject", "%SYS",   "%utility"};
    return names.contains(name) || IsScratchGlobal(name);
}
