#pragma once

#include <QByteArray>
#include <QString>

// Text typed into a page or dialog as server text. Raises ETolvanUserError naming What and the
// characters the server's code page cannot hold, instead of replacing them.
QByteArray ServerTextOf(const QString &Text, const QString &What);
