/*
 * Brings socket failures from two sources, errno values and resolver results, to one set of
 * Winsock-style codes, and turns such a code into text, a full message or a thrown user error. Two
 * constant tables drive this, one from code to text and one from errno to code, both searched from
 * the top. Callers translate a system error first and then ask for its message, because the text
 * table knows only the common codes.
 */
#include "connection/socketerror.h"

#include "listcodec/tolvanerror.h"

#include <cerrno>
#include <netdb.h>

namespace {

struct CodeText
{
    int code;
    const char *text;
};

// Keyed by the common code, not by errno. A code without an entry here still gets a message, with
// the fallback text.
constexpr CodeText kTexts[] = {
    {10004, "Interrupted function call."},
    {10013, "Permission denied."},
    {10014, "Bad address."},
    {10022, "Invalid argument."},
    {10024, "Too many open files."},
    {10035, "Resource temporarily unavailable."},
    {10036, "Operation now in progress."},
    {10037, "Operation already in progress."},
    {10038, "Socket operation on non-socket."},
    {10039, "Destination address required."},
    {10040, "Message too long."},
    {10041, "Protocol wrong type for socket."},
    {10042, "Bad protocol option."},
    {10043, "Protocol not supported."},
    {10044, "Socket type not supported."},
    {10045, "Operation not supported."},
    {10046, "Protocol family not supported."},
    {10047, "Address family not supported by protocol family."},
    {10048, "Address already in use."},
    {10049, "Cannot assign requested address."},
    {10050, "Network is down."},
    {10051, "Network is unreachable."},
    {10052, "Network dropped connection on reset."},
    {10053, "Software caused connection abort."},
    {10054, "Connection reset by peer."},
    {10055, "No buffer space available."},
    {10056, "Socket is already connected."},
    {10057, "Socket is not connected."},
    {10058, "Cannot send after socket shutdown."},
    {10060, "Connection timed out."},
    {10061,
     "Connection refused. Can't establish connection with database.\r"
     "Check if Cache' or %ZKVTRN server is running."},
    {10064, "Host is down."},
    {10065, "No route to host."},
    {10067, "Too many processes."},
    {10091, "Network subsystem is unavailable."},
    {10092, "WINSOCK.DLL version out of range."},
    {11001, "Host not found."},
    {11002, "Non-authoritative host not found."},
};

struct ErrnoCode
{
    int err;
    int code;
};

// Several errno values may share a code: EACCES and EPERM both give 10013, ENOBUFS and ENOMEM both
// give 10055. The mapping therefore cannot be reversed.
constexpr ErrnoCode kErrno[] = {
    {EINTR, 10004},           {EACCES, 10013},          {EPERM, 10013},         {EFAULT, 10014},
    {EINVAL, 10022},          {EMFILE, 10024},          {ENFILE, 10024},        {EAGAIN, 10035},
    {EINPROGRESS, 10036},     {EALREADY, 10037},        {ENOTSOCK, 10038},      {EBADF, 10038},
    {EDESTADDRREQ, 10039},    {EMSGSIZE, 10040},        {EPROTOTYPE, 10041},    {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045},    {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047},    {EADDRINUSE, 10048},      {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},     {ENETRESET, 10052},       {ECONNABORTED, 10053},  {ECONNRESET, 10054},
    {ENOBUFS, 10055},         {ENOMEM, 10055},          {EISCONN, 10056},       {ENOTCONN, 10057},
    {ESHUTDOWN, 10058},       {EPIPE, 10058},           {ETIMEDOUT, 10060},     {ECONNREFUSED, 10061},
    {EHOSTDOWN, 10064},       {EHOSTUNREACH, 10065},
};

} // namespace

QString SocketErrorText(int code)
{
    for (const CodeText &t : kTexts)
        if (t.code == code)
            return QString::fromLatin1(t.text);
    return QStringLiteral("Unknown error code.");
}

QString SocketErrorMessage(int code)
{
    // Code 10054 gives "Socket error. Code 10054: Connection reset by peer." The number stays in
    // the message even when the text is the fallback.
    return QStringLiteral("Socket error. Code %1: %2").arg(code).arg(SocketErrorText(code));
}

// Does not return: control leaves through the exception, with the message as the user's text.
void RaiseSocketError(int code) { throw ETolvanUserError(SocketErrorMessage(code)); }

int SocketErrorFromErrno(int err)
{
    for (const ErrnoCode &e : kErrno)
        if (e.err == err)
            return e.code;
    // A value without an entry passes through unchanged, so its number still reaches the message.
    return err;
}

int SocketErrorFromResolver(int gaiResult)
{
    switch (gaiResult) {
    // EAI_NODATA and EAI_ADDRFAMILY are not defined on every platform, hence the guards; where
    // they exist, they count as host not found.
    case EAI_NONAME:
#ifdef EAI_NODATA
    case EAI_NODATA:
#endif
#ifdef EAI_ADDRFAMILY
    case EAI_ADDRFAMILY:
#endif
        return SocketCode::HostNotFound;
    case EAI_AGAIN:
        return SocketCode::TryAgain;
    case EAI_FAIL:
        return SocketCode::NoRecovery;
    case EAI_MEMORY:
        // The same code that ENOMEM gets from the errno table.
        return 10055;
    case EAI_SYSTEM:
        // EAI_SYSTEM means the real cause is in errno, so this function must be called before
        // anything else can overwrite it.
        return SocketErrorFromErrno(errno);
    default:
        // Remaining resolver results are also reported as host not found.
        return SocketCode::HostNotFound;
    }
}
