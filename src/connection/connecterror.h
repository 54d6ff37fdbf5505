#pragma once

#include "listcodec/tolvanerror.h"

// Connection error codes carried by EMConnectError, in their wire-independent order.
enum class TConnectError {
    ceNoJob,
    ceBadFormat,
    ceNotConnected,
    ceCannotChangeProperty,
    ceInvalidType,
    ceNoServerLicense,
    ceNoSession,
    ceSocketNotConnected,
    ceDataNotSended,
    ceUnknown
};

// The user-facing text of a connection error code.
QString ConnectErrorText(TConnectError code);

// A connection error: the message is the text of its code.
class EMConnectError : public ETolvanException
{
public:
    explicit EMConnectError(TConnectError code);
    TConnectError ErrorCode() const noexcept { return FErrorCode; }

private:
    TConnectError FErrorCode;
};
