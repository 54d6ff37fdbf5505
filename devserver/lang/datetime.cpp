/*
 * Turns day and second counts into date and time text and back. Days are measured from Epoch in
 * both directions: by daysOf when a date becomes a number, and by addDays in formatDate when a
 * number becomes a date. Only horolog and timestamp read the clock; the rest compute from their
 * arguments, and nothing is kept between calls. The format numbers of formatDate and parseDate
 * mean the same layouts, but parseDate reads just -1, 1, 3, 4 and 8. Input that does not fit gives
 * an empty optional, not an exception.
 */
#include "devserver/lang/datetime.h"

#include <QDateTime>
#include <QList>
#include <QTimeZone>

#include <cmath>

namespace devserver::datetime {

namespace {

const QDate Epoch(1840, 12, 31);
const char *const Months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char *const MonthNames[] = {"January", "February", "March",     "April",   "May",      "June",
                                  "July",    "August",   "September", "October", "November", "December"};
const char *const Days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char *const DayNames[] = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

QByteArray two(int v) { return QByteArray::number(v).rightJustified(2, '0'); }

// Day 0 is Epoch itself, so 1 January 1841 is day 1; earlier dates come out negative.
qint64 daysOf(const QDate &d) { return Epoch.daysTo(d); }

} // namespace

QByteArray horolog() { return horologOf(QDateTime::currentDateTime()); }

QByteArray horologOf(const QDateTime &local)
{
    // Integer division drops the milliseconds, so 13:30:00.900 still gives 48600.
    return QByteArray::number(daysOf(local.date())) + ',' + QByteArray::number(local.time().msecsSinceStartOfDay() / 1000);
}

QByteArray timestamp()
{
    // The clock is read once, so the day and the seconds cannot come from two sides of midnight.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const int ms = now.time().msecsSinceStartOfDay();
    return QByteArray::number(daysOf(now.date())) + ',' + QByteArray::number(ms / 1000) + '.'
        + QByteArray::number(ms % 1000).rightJustified(3, '0');
}

std::optional<QByteArray> formatDate(qint64 days, int format)
{
    // The upper limit is 31 December 9999, which keeps the year at four digits.
    if (days < 0 || days > 2980013)
        return std::nullopt;
    const QDate d = Epoch.addDays(days);
    const int y = d.year(), m = d.month(), day = d.day();
    const QByteArray year = QByteArray::number(y).rightJustified(4, '0');
    const int wd = d.dayOfWeek() % 7; // Sunday = 0
    switch (format) {
    case -1:
    case 1:
        return two(m) + '/' + two(day) + '/' + year;
    case 2:
        return two(day) + ' ' + Months[m - 1] + ' ' + year;
    case 3:
        return year + '-' + two(m) + '-' + two(day);
    case 4:
        return two(day) + '/' + two(m) + '/' + year;
    case 5:
        return QByteArray(Months[m - 1]) + ' ' + QByteArray::number(day) + ", " + year;
    case 6:
        return QByteArray(Months[m - 1]) + ' ' + QByteArray::number(day) + ' ' + year;
    case 7:
        return QByteArray(Months[m - 1]) + ' ' + two(day) + ' ' + year;
    case 8:
        return year + two(m) + two(day);
    case 9:
        return QByteArray(MonthNames[m - 1]) + ' ' + QByteArray::number(day) + ", " + year;
    case 10:
        return QByteArray::number(wd);
    case 11:
        return QByteArray(Days[wd]);
    case 12:
        return QByteArray(DayNames[wd]);
    default:
        return std::nullopt;
    }
}

std::optional<QByteArray> formatTime(double seconds, int format, int precision)
{
    if (seconds < 0 || seconds >= 86400)
        return std::nullopt;
    const int whole = int(seconds);
    const int h = whole / 3600, m = (whole / 60) % 60, s = whole % 60;
    QByteArray fraction;
    if (precision > 0) {
        const double f = seconds - whole;
        QByteArray digits = QByteArray::number(qint64(std::floor(f * std::pow(10.0, precision) + 0.5)));
        // The digits are a plain integer and need their leading zeros back: 5.0625 with precision
        // 4 gives 625 and then .0625.
        fraction = '.' + digits.rightJustified(precision, '0').left(precision);
    }
    switch (format) {
    case -1:
    case 1:
        return two(h) + ':' + two(m) + ':' + two(s) + fraction;
    case 2:
        return two(h) + ':' + two(m);
    case 3:
    case 4: {
        // Hours 0 and 12 both show as 12, and 13 shows as 1; midnight is 12:00AM and noon is
        // 12:00PM.
        const int h12 = h % 12 == 0 ? 12 : h % 12;
        QByteArray out = two(h12) + ':' + two(m);
        if (format == 3)
            out += ':' + two(s) + fraction;
        return out + (h < 12 ? "AM" : "PM");
    }
    default:
        return std::nullopt;
    }
}

std::optional<qint64> parseDate(const QByteArray &text, int format)
{
    QDate d;
    const QByteArray t = text.trimmed();
    auto num = [](const QByteArray &s, bool &ok) { return s.toInt(&ok); };
    bool ok1 = false, ok2 = false, ok3 = false;
    switch (format) {
    case -1:
    case 1:
    case 4: {
        const QList<QByteArray> p = t.split('/');
        if (p.size() != 3)
            return std::nullopt;
        int a = num(p[0], ok1), b = num(p[1], ok2), y = num(p[2], ok3);
        if (format == 4)
            std::swap(a, b);
        // The length of the text decides, not the value: 59 becomes 2059 and 60 becomes 1960,
        // while 0059 stays year 59 and fails the Epoch test below.
        if (p[2].size() <= 2)
            y += y < 60 ? 2000 : 1900;
        d = QDate(y, a, b);
        break;
    }
    case 3: {
        const QList<QByteArray> p = t.split('-');
        if (p.size() != 3)
            return std::nullopt;
        d = QDate(num(p[0], ok1), num(p[1], ok2), num(p[2], ok3));
        break;
    }
    case 8:
        if (t.size() != 8)
            return std::nullopt;
        d = QDate(num(t.left(4), ok1), num(t.mid(4, 2), ok2), num(t.mid(6, 2), ok3));
        break;
    default:
        return std::nullopt;
    }
    // The flags start out false and are set by toInt, so an unreadable field is caught here even
    // though QDate was already built from its zero.
    if (!ok1 || !ok2 || !ok3 || !d.isValid() || d < Epoch)
        return std::nullopt;
    return daysOf(d);
}

std::optional<double> parseTime(const QByteArray &text)
{
    QByteArray t = text.trimmed().toUpper();
    int add = 0;
    bool twelve = false;
    if (t.endsWith("AM") || t.endsWith("PM")) {
        twelve = true;
        add = t.endsWith("PM") ? 12 : 0;
        t.chop(2);
        t = t.trimmed();
    }
    const QList<QByteArray> p = t.split(':');
    if (p.size() < 2 || p.size() > 3)
        return std::nullopt;
    // ok3 starts true because the seconds may be left out.
    bool ok1, ok2, ok3 = true;
    int h = p[0].toInt(&ok1);
    const int m = p[1].toInt(&ok2);
    const double s = p.size() == 3 ? p[2].toDouble(&ok3) : 0;
    if (!ok1 || !ok2 || !ok3 || h < 0 || h > 23 || m < 0 || m > 59 || s < 0 || s >= 60)
        return std::nullopt;
    if (twelve) {
        if (h < 1 || h > 12)
            return std::nullopt;
        // The remainder turns 12 into 0 before add is applied, so 12 AM is hour 0 and 12 PM is
        // hour 12. 1:30 PM becomes 13 * 3600 + 30 * 60 = 48600.
        h = h % 12 + add;
    }
    return h * 3600 + m * 60 + s;
}

} // namespace devserver::datetime
