#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

// Progress of a long model operation (loading a class, parsing class text). Sender is the object
// reporting (a class model or a parser), for identity only. The receiver shows MessageStr
// formatted with ClassName and the percentage Progress.
using TScannerProgress =
    std::function<void(const void *Sender, const QString &MessageStr, int Progress, const QByteArray &ClassName)>;
