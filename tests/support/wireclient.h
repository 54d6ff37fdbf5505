#pragma once

#include "connection/mconnect.h"

#include <QByteArray>
#include <QString>

namespace testsupport {

// Points a connection at a listener on this host's loopback address.
inline void PointAt(TMConnect &connection, quint16 port, const QByteArray &nameSpace = "USER")
{
    connection.SetHost(QStringLiteral("127.0.0.1"));
    connection.SetServerPort(port);
    connection.SetNameSpace(nameSpace);
}

} // namespace testsupport
