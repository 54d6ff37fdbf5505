#pragma once

#include <QString>

// Socket errors are reported with the numeric codes of the studio's socket error table, so that
// users and support see the same codes and texts on every platform. POSIX errno values and
// resolver results are mapped onto that table.
namespace SocketCode {
enum : int {
    HostNotFound = 11001,
    TryAgain = 11002,
    NoRecovery = 11003,
    AddressNotAvailable = 10049,
};
}

// Text of a table code; "Unknown error code." for any other.
QString SocketErrorText(int code);

// The full message shown for a socket error.
QString SocketErrorMessage(int code);

// Raises ETolvanUserError with SocketErrorMessage(code).
[[noreturn]] void RaiseSocketError(int code);

// Table code of a POSIX errno value; values without a counterpart are returned unchanged and so
// read as an unknown code.
int SocketErrorFromErrno(int err);

// Table code of a getaddrinfo result (errno is consulted for EAI_SYSTEM).
int SocketErrorFromResolver(int gaiResult);
