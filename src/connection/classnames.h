#pragma once

// Class and member names as a server version writes them.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>
#include <QList>

// ---- Class and member names by server version

// Member ids: parts joined by '.' below version 4 and by ':' from 4 on; a separator goes before
// every part once the result is non-empty.
QByteArray JoinNames(const QList<QByteArray> &parts, int serverVersion);
// Below version 4 the short name ('%Library.String' -> '%String', 'User.Person' -> 'Person');
// from 4 on the package-qualified name ('%String' -> '%Library.String', 'Person' -> 'User.Person').
QByteArray FullClassName(const QByteArray &name, int serverVersion);
// As FullClassName from version 4 on, but a name without package goes into package when given.
QByteArray QualifyClassName(const QByteArray &name, int serverVersion, const QByteArray &package);
