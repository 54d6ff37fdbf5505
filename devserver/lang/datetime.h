#pragma once

// $HOROLOG dates (days since 31 December 1840) and times (seconds since midnight), and the
// formats of $ZDATE, $ZTIME, $ZDATETIME and their inverses.

#include <QByteArray>
#include <QDateTime>

#include <optional>

namespace devserver::datetime {

QByteArray horolog(); // local "days,seconds"
QByteArray horologOf(const QDateTime &local); // "days,seconds" of a local time
QByteArray timestamp(); // UTC "days,seconds.fff"

// Empty optional: the value is not valid for the format (the caller raises <ILLEGAL VALUE>
// or returns its error argument).
std::optional<QByteArray> formatDate(qint64 days, int format);
std::optional<QByteArray> formatTime(double seconds, int format, int precision);
std::optional<qint64> parseDate(const QByteArray &text, int format);
std::optional<double> parseTime(const QByteArray &text);

} // namespace devserver::datetime
