/*
 * Turns connection error codes into user texts, and builds the exception that carries both.
 */
#include "connection/connecterror.h"

QString ConnectErrorText(TConnectError code)
{
    switch (code) {
    case TConnectError::ceNoJob:
        return QStringLiteral("Can't create new job.");
    case TConnectError::ceBadFormat:
        return QStringLiteral("Not compatible server data format.");
    case TConnectError::ceNotConnected:
        return QStringLiteral("Connect does not exist.");
    case TConnectError::ceCannotChangeProperty:
        return QStringLiteral("Can't change property.");
    case TConnectError::ceInvalidType:
        return QStringLiteral("Invalid command type.");
    case TConnectError::ceNoServerLicense:
        return QStringLiteral("No server license.");
    case TConnectError::ceNoSession:
        return QStringLiteral("Can't create session.");
    case TConnectError::ceSocketNotConnected:
        return QStringLiteral("Socket is not connected.");
    case TConnectError::ceDataNotSended:
        return QStringLiteral("Socket data not sent.");
    case TConnectError::ceUnknown:
        // Leaves the switch for the shared fallback text, which also serves a value outside the
        // enumeration. Without a default label, compilers can warn when a new code has no case.
        break;
    }
    return QStringLiteral("Unknown error.");
}

// The text is fixed at construction, while the code is kept so that callers can tell errors apart.
EMConnectError::EMConnectError(TConnectError code) : ETolvanException(ConnectErrorText(code)), FErrorCode(code) {}
