/*
 * Converts between $HOROLOG text, TDateTime day counts and QDateTime. The two day counts differ by
 * HorologDayOffset, and the time is held as seconds in one and as a fraction of the day in the
 * other. Conversions from TDateTime split off the day with floor and then round the rest.
 */
#include "connection/horolog.h"

#include <cmath>

// ---- $HOROLOG

namespace {

qint64 integerOrZero(const QByteArray &text)
{
    bool ok = false;
    const qint64 v = text.toLongLong(&ok);
    return ok ? v : 0;
}

const QDate dateTimeEpoch(1899, 12, 30);
constexpr qint64 msPerDay = 86400000;

} // namespace

TDateTime HorologToDateTime(const QByteArray &daysText, const QByteArray &secondsText)
{
    return double(integerOrZero(daysText) - HorologDayOffset) + double(integerOrZero(secondsText)) / 86400.0;
}

TDateTime HorologTextToDateTime(const QByteArray &text)
{
    const qsizetype comma = text.indexOf(',');
    if (comma < 0)
        return HorologToDateTime(text, QByteArray());
    return HorologToDateTime(text.left(comma), text.mid(comma + 1));
}

QByteArray DateTimeToHorolog(TDateTime value)
{
    // Such values are written as day zero of TDateTime, at midnight.
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        value = 0;
    // For -0.5 this gives day -1 and leaves half a day, 43200 seconds.
    const double dayFloor = std::floor(value);
    qint64 days = qint64(dayFloor) + HorologDayOffset;
    // Halves round to even, the default floating-point rounding mode.
    qint64 seconds = qint64(std::nearbyint((value - dayFloor) * 86400.0));
    // Keeps the seconds within 0 to 86399 after rounding up.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    return QByteArray::number(days) + ',' + QByteArray::number(seconds);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        return {};
    const double dayFloor = std::floor(value);
    qint64 days = qint64(dayFloor);
    qint64 ms = qint64(std::llround((value - dayFloor) * double(msPerDay)));
    // Without this carry QTime would be invalid for a value just short of midnight.
    if (ms >= msPerDay) {
        ms -= msPerDay;
        ++days;
    }
    return QDateTime(dateTimeEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    return double(value.date().toJulianDay() - dateTimeEpoch.toJulianDay())
        + double(value.time().msecsSinceStartOfDay()) / double(msPerDay);
}
