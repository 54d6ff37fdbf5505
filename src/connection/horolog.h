#pragma once

// $HOROLOG values and the studio's date-time.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>
#include <QDateTime>

// ---- $HOROLOG and date-time values

// The studio's date-time: days since 30 December 1899, the time of day as the fraction.
using TDateTime = double;
// $HOROLOG day 0 is 31 December 1840, which is day -21548 of TDateTime.
constexpr qint64 HorologDayOffset = 21548;

// (days - 21548) + seconds / 86400; a text that is not an integer counts 0.
TDateTime HorologToDateTime(const QByteArray &daysText, const QByteArray &secondsText);
// "days,seconds" or "days" alone.
TDateTime HorologTextToDateTime(const QByteArray &text);
// "days,seconds" with seconds in 0..86399: a time that rounds up to midnight is carried into the
// next day, and a value before day 0 counts whole days down (floor) so the seconds stay positive.
QByteArray DateTimeToHorolog(TDateTime value);
// Conversions to and from local date-times, to the millisecond.
QDateTime DateTimeToQDateTime(TDateTime value);
TDateTime QDateTimeToDateTime(const QDateTime &value);
