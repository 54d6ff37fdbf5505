#pragma once

#include <QByteArray>

// Logon data sent with the connect request when Active. The password is held only in memory and
// never written to a log, a settings file or an error text.
class TMAuthorization
{
public:
    bool Active = false;
    QByteArray UserName;
    QByteArray Password;
    QByteArray Application;
};
