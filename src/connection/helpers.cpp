/*
 * Gathers small functions for quoting ObjectScript text, splitting paths and class names,
 * converting $HOROLOG dates, matching masks and regular expressions, writing hex lines and asking
 * the system for process, version and user data. None of them keeps state between calls, so they
 * need no order among themselves. The byte array and QString overloads of the path functions share
 * one template, so a rule changed there changes for both. An invalid regular expression or a file
 * that cannot be written raises ETolvanUserError, while several other functions answer unusable
 * input with an empty, zero or None result.
 */
#include "connection/helpers.h"

#include "connection/tolvanerror.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>
#include <QRegularExpression>
#include <QVersionNumber>

#include <cmath>
#include <pwd.h>
#include <unistd.h>
#include <vector>

// ---- Quoting

QByteArray DoubleQuotes(const QByteArray &text)
{
    QByteArray out = text;
    out.replace("\"", "\"\"");
    return out;
}

// Turns each pair of quotes into one and drops a quote that stands alone, so a""b"c becomes a"bc.
QByteArray UndoubleQuotes(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != '"') {
            out.append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == '"') {
            out.append('"');
            ++i;
        }
    }
    return out;
}

// Line breaks cannot stand inside the literal, so each one closes it, joins a $c() call and opens
// it again: a, CR, LF, b becomes "a"_$c(13,10)_"b".
QByteArray ObjectScriptString(const QByteArray &text)
{
    QByteArray out = "\"";
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        // Tested before the lone CR, so that a CR LF pair becomes one $c(13,10) and its LF is not
        // written twice.
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            out += "\"_$c(13,10)_\"";
            ++i;
        } else if (c == '\r') {
            out += "\"_$c(13)_\"";
        } else if (c == '\n') {
            out += "\"_$c(10)_\"";
        } else if (c == '"') {
            out += "\"\"";
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

// ---- Small text helpers

QByteArray ReplaceAll(const QByteArray &text, const QByteArray &find, const QByteArray &replacement)
{
    if (find.isEmpty())
        return text;
    QByteArray out = text;
    out.replace(find, replacement);
    return out;
}

QByteArray ReplaceChar(const QByteArray &text, char fromCh, char toCh)
{
    QByteArray out = text;
    out.replace(fromCh, toCh);
    return out;
}

QByteArray RepeatChar(char ch, int count) { return count > 0 ? QByteArray(count, ch) : QByteArray(); }

namespace {

template <typename S, typename C>
S textAfterLast(const S &text, C ch)
{
    const qsizetype pos = text.lastIndexOf(ch);
    return pos < 0 ? text : text.mid(pos + 1);
}

// Cuts at the last '.' anywhere, even in a directory: "a.b\c" becomes "a". nameWithoutExt looks
// only at the file-name part.
template <typename S>
S stripExtension(const S &name)
{
    const qsizetype pos = name.lastIndexOf('.');
    return pos < 0 ? name : name.left(pos);
}

// Start of the file-name part of a path in the server's form: after the last '\' or ':'.
template <typename S>
qsizetype fileNameStart(const S &path)
{
    // lastIndexOf gives -1 when a separator is missing, so a path with neither starts at 0. For
    // "C:\dir\x.mac" the result is 7. A '/' does not separate.
    return std::max(path.lastIndexOf('\\'), path.lastIndexOf(':')) + 1;
}

// Position of the extension's '.', or -1: the last '.' within the file-name part.
template <typename S>
qsizetype extensionDot(const S &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // Without any '.' dot is -1, which is below every possible start, so that case ends in -1 too.
    return dot >= fileNameStart(name) ? dot : -1;
}

// A name with no '.' at all gives an empty result, but one whose only '.' is in the directory
// comes back whole: "MAIN" gives "", "a.b\MAIN" stays, and "a.b\MAIN.INT" gives "a.b\MAIN".
template <typename S>
S nameWithoutExt(const S &name)
{
    if (!name.contains('.'))
        return S();
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

template <typename L, typename S>
bool anyItemStartsWith(const L &list, const S &prefix)
{
    // Every text starts with the empty prefix, so without this test any non-empty list would
    // match.
    if (prefix.isEmpty())
        return false;
    for (const S &item : list)
        if (item.startsWith(prefix))
            return true;
    return false;
}

} // namespace

QByteArray TextAfterLast(const QByteArray &text, char ch) { return textAfterLast(text, ch); }
QString TextAfterLast(const QString &text, QChar ch) { return textAfterLast(text, ch); }
QByteArray StripExtension(const QByteArray &name) { return stripExtension(name); }
QString StripExtension(const QString &name) { return stripExtension(name); }
QByteArray NameWithoutExt(const QByteArray &name) { return nameWithoutExt(name); }
QString NameWithoutExt(const QString &name) { return nameWithoutExt(name); }
QByteArray GetFileName(const QByteArray &path) { return path.mid(fileNameStart(path)); }
QString GetFileName(const QString &path) { return path.mid(fileNameStart(path)); }

// The result keeps its '.', as in ".MAC"; the table in RoutineKindOfFile is written in that form.
QByteArray FileExtension(const QByteArray &name)
{
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? QByteArray() : name.mid(dot);
}

void TruncateAtComma(QByteArray &text)
{
    const qsizetype pos = text.indexOf(',');
    if (pos >= 0)
        text.truncate(pos);
}

bool AnyItemStartsWith(const QList<QByteArray> &list, const QByteArray &prefix)
{
    return anyItemStartsWith(list, prefix);
}

bool AnyItemStartsWith(const QStringList &list, const QString &prefix) { return anyItemStartsWith(list, prefix); }

// Groups only the integer digits: with ',' and '.' as separators "-1234567.89" becomes
// "-1,234,567.89".
QString InsertThousandSeparators(const QString &numberText, bool use, const QString &thousandSeparator,
                                 const QString &decimalSeparator)
{
    if (!use)
        return numberText;
    QString sign, body = numberText;
    // The sign is taken off first, so that it is not counted as a digit; "-123456" would otherwise
    // get a separator right after the minus.
    if (body.startsWith('+') || body.startsWith('-')) {
        sign = body.left(1);
        body.remove(0, 1);
    }
    qsizetype end = body.size();
    if (!decimalSeparator.isEmpty()) {
        const qsizetype pos = body.indexOf(decimalSeparator);
        if (pos >= 0)
            end = pos;
    }
    // An exponent ends the integer part as well, so the digits of "1E+20" after the E are not
    // grouped.
    const qsizetype exponent = body.indexOf('E', 0, Qt::CaseInsensitive);
    if (exponent >= 0 && exponent < end)
        end = exponent;

    QString grouped;
    int digits = 0;
    for (qsizetype i = end - 1; i >= 0; --i) {
        grouped.prepend(body[i]);
        // The test i > 0 keeps a separator from being put before the first digit when the count is
        // a multiple of three.
        if (++digits % 3 == 0 && i > 0)
            grouped.prepend(thousandSeparator);
    }
    return sign + grouped + body.mid(end);
}

// ---- Class and member names

QByteArray JoinNames(const QList<QByteArray> &parts, int serverVersion)
{
    const char separator = serverVersion < 4 ? '.' : ':';
    QByteArray out;
    for (const QByteArray &part : parts) {
        // Empty parts at the front leave no separator, later ones do: "", "A", "", "B" gives
        // "A::B" from version 4 on.
        if (!out.isEmpty())
            out += separator;
        out += part;
    }
    return out;
}

// Below version 4 the package is removed and a leading '%' kept: "%Library.String" becomes
// "%String" and "User.Person" becomes "Person". From version 4 on a missing package is added
// instead: "%String" becomes "%Library.String" and "Person" becomes "User.Person".
QByteArray FullClassName(const QByteArray &name, int serverVersion)
{
    if (name.isEmpty())
        return {};
    if (serverVersion < 4) {
        const qsizetype dot = name.lastIndexOf('.');
        if (dot < 0)
            return name;
        const QByteArray last = name.mid(dot + 1);
        return name.startsWith('%') ? '%' + last : last;
    }
    if (name.contains('.'))
        return name;
    if (name.startsWith('%'))
        return "%Library." + name.mid(1);
    return "User." + name;
}

// Unlike FullClassName it leaves names below version 4 as they are, and it puts a short name into
// the given package before falling back to "User". A '%' name goes to "%Library" whatever the
// package is.
QByteArray QualifyClassName(const QByteArray &name, int serverVersion, const QByteArray &package)
{
    if (name.isEmpty())
        return {};
    if (serverVersion < 4 || name.contains('.'))
        return name;
    if (name.startsWith('%'))
        return "%Library." + name.mid(1);
    if (!package.isEmpty())
        return package + '.' + name;
    return "User." + name;
}

// ---- $HOROLOG

namespace {

// Empty or non-numeric text counts as 0, so the conversions below do not report bad input.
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
    // The seconds become a fraction of the day: 43200 adds 0.5.
    return double(integerOrZero(daysText) - HorologDayOffset) + double(integerOrZero(secondsText)) / 86400.0;
}

TDateTime HorologTextToDateTime(const QByteArray &text)
{
    const qsizetype comma = text.indexOf(',');
    // Text without a comma is taken as days alone, which means midnight.
    if (comma < 0)
        return HorologToDateTime(text, QByteArray());
    return HorologToDateTime(text.left(comma), text.mid(comma + 1));
}

QByteArray DateTimeToHorolog(TDateTime value)
{
    // Replaced before the cast, because converting a NaN or an out-of-range double to qint64 is
    // undefined.
    if (!std::isfinite(value) || std::fabs(value) > 1e12)
        value = 0;
    // floor, not truncation, keeps the time of day from being negative: -0.25 splits into day -1
    // and 64800 seconds.
    const double dayFloor = std::floor(value);
    qint64 days = qint64(dayFloor) + HorologDayOffset;
    // Halves round to even, the default floating-point rounding mode.
    qint64 seconds = qint64(std::nearbyint((value - dayFloor) * 86400.0));
    // Rounding can reach a full day: 1.999999 gives 86399.91 seconds, rounded to 86400, which must
    // become second 0 of the next day.
    if (seconds >= 86400) {
        seconds -= 86400;
        ++days;
    }
    return QByteArray::number(days) + ',' + QByteArray::number(seconds);
}

QDateTime DateTimeToQDateTime(TDateTime value)
{
    // Beyond this range, or for a NaN, the result is an invalid QDateTime, where DateTimeToHorolog
    // falls back to value 0.
    if (!std::isfinite(value) || std::fabs(value) > 1e7)
        return {};
    const double dayFloor = std::floor(value);
    qint64 days = qint64(dayFloor);
    qint64 ms = qint64(std::llround((value - dayFloor) * double(msPerDay)));
    // QTime accepts only milliseconds below a full day, so a time rounded up to 24:00 moves to the
    // next date.
    if (ms >= msPerDay) {
        ms -= msPerDay;
        ++days;
    }
    return QDateTime(dateTimeEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

// Counts whole days from 1899-12-30 and adds the time as a fraction: 1900-01-01 06:00 gives 2.25.
TDateTime QDateTimeToDateTime(const QDateTime &value)
{
    return double(value.date().toJulianDay() - dateTimeEpoch.toJulianDay())
        + double(value.time().msecsSinceStartOfDay()) / double(msPerDay);
}

// ---- Wildcard masks

// A mask element AnyChars tries the remaining text from each position in turn, first match
// wins; since every try is a pure function of (text position, mask position), the same answer
// comes from a table over those positions in O(text x mask) instead of the exponential search
// that several '*' in a user's filter would otherwise cost.
bool MatchMask(const QByteArray &text, const QByteArray &mask, bool caseSensitive, char anyChars, char oneChar)
{
    QByteArray t = text, m = mask;
    if (!caseSensitive) {
        t = t.toUpper();
        m = m.toUpper();
        // The mask is upper-cased, so a wildcard that is a letter must be too, or it would no
        // longer be found in the mask.
        auto upper = [](char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; };
        anyChars = upper(anyChars);
        oneChar = upper(oneChar);
    }
    const qsizetype n = t.size(), k = m.size();
    // row[i] = match of t[i..] against m[j..] for the current j, built from j = k down to 0.
    std::vector<char> next(size_t(n + 1)), row(size_t(n + 1));
    // j == k: only the empty text matches the empty mask.
    for (qsizetype i = 0; i <= n; ++i)
        next[size_t(i)] = i == n;
    for (qsizetype j = k - 1; j >= 0; --j) {
        // Later elements are already in next, so each pass needs only that one row. The test for
        // oneChar comes first and wins if both wildcards are the same character.
        const char c = m[j];
        // With the text used up the mask must be exactly one AnyChars.
        row[size_t(n)] = j == k - 1 && c == anyChars;
        if (c == oneChar) {
            for (qsizetype i = 0; i < n; ++i)
                row[size_t(i)] = next[size_t(i + 1)];
        } else if (c == anyChars) {
            // AnyChars may take nothing or any number of characters, so row[i] is true when next
            // is true at i or at any later position. Going backwards gathers this in one pass.
            // Since the used-up text accepts only a single AnyChars at the mask's end, "a" matches
            // "a*" but not "a**".
            bool any = next[size_t(n)];
            for (qsizetype i = n - 1; i >= 0; --i) {
                any = any || next[size_t(i)];
                row[size_t(i)] = any;
            }
        } else {
            for (qsizetype i = 0; i < n; ++i)
                row[size_t(i)] = t[i] == c && next[size_t(i + 1)];
        }
        // The finished row becomes next for the element before it; the old one is overwritten
        // completely. After the last swap, and also for an empty mask, the answer is in next[0].
        std::swap(row, next);
    }
    return next[0];
}

// ---- Regular expressions

namespace {

QRegularExpression compiledExpression(const QString &expression, quint8 flags)
{
    QRegularExpression::PatternOptions options = QRegularExpression::UseUnicodePropertiesOption;
    if (flags & RegExCaseInsensitive)
        options |= QRegularExpression::CaseInsensitiveOption;
    if (flags & RegExDotAll)
        options |= QRegularExpression::DotMatchesEverythingOption;
    // Without RegExGreedy the quantifiers are inverted, so a plain "a+" takes as little as it can
    // and "a+?" as much as it can.
    if (!(flags & RegExGreedy))
        options |= QRegularExpression::InvertedGreedinessOption;
    if (flags & RegExMultiLine)
        options |= QRegularExpression::MultilineOption;
    if (flags & RegExExtended)
        options |= QRegularExpression::ExtendedPatternSyntaxOption;
    QRegularExpression re(expression, options);
    // Raised here because matching with an invalid expression would merely look like no match.
    if (!re.isValid())
        throw ETolvanUserError(QStringLiteral("Invalid regular expression at offset %1: %2")
                                   .arg(re.patternErrorOffset())
                                   .arg(re.errorString()));
    return re;
}

} // namespace

// The expression may match anywhere in the text; a caller that wants the whole text matched has to
// anchor it.
bool RegExMatch(const QString &text, const QString &expression, quint8 flags)
{
    return compiledExpression(expression, flags).match(text).hasMatch();
}

bool RegExFind(const QString &text, const QString &expression, TRegExpResultList *results, quint8 flags)
{
    if (!results)
        return false;
    // Compiled before Clear, so an invalid expression raises its error with the old results
    // untouched. A valid expression without a match leaves them empty.
    const QRegularExpression re = compiledExpression(expression, flags);
    results->Clear();
    const QRegularExpressionMatch match = re.match(text);
    if (!match.hasMatch())
        return false;
    constexpr int maxGroups = 15; // the whole match and 14 sub-expressions
    const int last = std::min(match.lastCapturedIndex(), maxGroups - 1);
    for (int g = 0; g <= last; ++g) {
        const qsizetype start = match.capturedStart(g);
        // A group that took no part is skipped, so the place in results is not always the group
        // number: "(a)|(b)" on "b" adds the whole match and then group 2.
        if (start < 0)
            continue;
        // Positions are handed out counting from 1, while Qt counts from 0.
        results->Add(int(start) + 1, int(match.capturedLength(g)), match.captured(g));
    }
    return true;
}

// ---- Routines and user code

TObjectKind RoutineKindOfFile(const QByteArray &fileName, QByteArray &global, int &imageIndex, int &selectedIndex)
{
    struct Kind
    {
        const char *extension;
        TObjectKind kind;
        const char *global;
        int image;
    };
    // Each image number is the first of a pair; the selected image is the one after it.
    static const Kind kinds[] = {
        {".INC", TObjectKind::Include, "rINC", 0},
        {".INT", TObjectKind::Int, "ROUTINE", 2},
        {".BAS", TObjectKind::Bas, "ROUTINE", 4},
        {".MAC", TObjectKind::Mac, "rMAC", 6},
    };
    const QByteArray extension = FileExtension(fileName);
    for (const Kind &k : kinds) {
        // The comparison respects case, so "X.MAC" is found, while "X.mac" ends below with None,
        // an empty global and -1 for both images.
        if (extension == k.extension) {
            global = k.global;
            imageIndex = k.image;
            selectedIndex = k.image + 1;
            return k.kind;
        }
    }
    global.clear();
    imageIndex = selectedIndex = -1;
    return TObjectKind::None;
}

namespace {

// The whole line must equal the marker, leading blank included; the first such line counts.
int indexOfLineIgnoringCase(const QList<QByteArray> &lines, const char *marker)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].compare(marker, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

int FindUserCodeStart(const QList<QByteArray> &lines)
{
    const int start = indexOfLineIgnoringCase(lines, " ;Beginning of user code");
    // The second spelling is searched for only when the first occurs nowhere in the lines.
    return start >= 0 ? start : indexOfLineIgnoringCase(lines, " ;Begining of user code");
}

bool IsUserCodeEmpty(const QList<QByteArray> &lines)
{
    // Without a start marker there is no user code block to call empty.
    const int start = FindUserCodeStart(lines);
    // Empty means that the first end marker stands directly below the start marker; even a blank
    // line between them counts as user code.
    return start >= 0 && indexOfLineIgnoringCase(lines, " ;End of user code") == start + 1;
}

// ---- Hexadecimal lines

void StreamToHexLines(QIODevice &stream, QList<QByteArray> &lines, int lineWidth)
{
    static const char digits[] = "0123456789ABCDEF";
    stream.seek(0);
    const QByteArray bytes = stream.readAll();
    QByteArray line;
    for (const char b : bytes) {
        line += digits[uchar(b) >> 4];
        line += digits[uchar(b) & 0x0F];
        // Checked after a whole pair, so a pair is never split: a width of 5 gives lines of 6
        // characters.
        if (line.size() >= lineWidth) {
            lines.append(line);
            line.clear();
        }
    }
    lines.append(line);
}

void HexLinesToStream(QIODevice &stream, const QList<QByteArray> &lines)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        // Lower-case letters end here as well, so "ff" is read as byte 0.
        return 0;
    };
    stream.seek(0);
    for (const QByteArray &line : lines) {
        QByteArray bytes;
        bytes.reserve(line.size() / 2);
        // Stops before an unpaired last character. Pairs do not continue across lines.
        for (qsizetype i = 0; i + 1 < line.size(); i += 2)
            bytes.append(char(value(line[i]) << 4 | value(line[i + 1])));
        stream.write(bytes);
    }
}

// ---- Environment

bool GetVersionInfoStrings(QStringList &list)
{
    list.clear();
    if (!QCoreApplication::instance() || QCoreApplication::applicationVersion().isEmpty())
        return false;
    const QString name = QCoreApplication::applicationName();
    const QString version = QCoreApplication::applicationVersion();
    const QString organization = QCoreApplication::organizationName();
    const QVersionNumber number = QVersionNumber::fromString(version);
    // Shortens the version to its first two numbers: "3.10.2" gives "3.10", while "7" stays as it
    // is.
    const QString productVersion = number.segmentCount() >= 2
        ? QStringLiteral("%1.%2").arg(number.majorVersion()).arg(number.minorVersion())
        : version;
    const QString copyright =
        organization.isEmpty() ? QString() : QStringLiteral("Copyright \u00A9 %1").arg(organization);
    const std::pair<const char *, QString> entries[] = {
        {"CompanyName", organization},
        {"FileDescription", name},
        {"FileVersion", version},
        {"InternalName", name},
        {"LegalCopyright", copyright},
        {"LegalTradeMarks", QString()},
        {"OriginalFileName", QFileInfo(QCoreApplication::applicationFilePath()).fileName()},
        {"ProductName", name},
        {"ProductVersion", productVersion},
        {"Comments", QString()},
    };
    for (const auto &[key, value] : entries)
        if (!value.isEmpty())
            list.append(QString::fromLatin1(key) + '=' + value);
    return true;
}

void AppendLineToFile(const QString &fileName, const QByteArray &line)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        throw ETolvanUserError(QStringLiteral("Cannot open file %1: %2").arg(fileName, file.errorString()));
    // The flush belongs to the check, since write may only fill a buffer and a full disk would
    // show up later, when the destructor could no longer report it.
    if (file.write(line + '\n') != line.size() + 1 || !file.flush())
        throw ETolvanUserError(QStringLiteral("Cannot write file %1: %2").arg(fileName, file.errorString()));
}

quint32 TickCount()
{
    QElapsedTimer timer;
    timer.start();
    // The cast keeps the low 32 bits, so the count starts again from 0 after about 49.7 days;
    // subtract two counts as quint32 to get a right interval across that point.
    return quint32(timer.msecsSinceReference());
}

QString TickCountText() { return QString::number(TickCount()); }

void RunConsoleCommand(const QString &program, const QStringList &arguments, QByteArray &output, int timeoutMs)
{
    output.clear();
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(QDir::rootPath());
    process.start(program, arguments, QIODevice::ReadWrite);
    if (!process.waitForStarted())
        return;
    // No input: a program that reads would otherwise wait for ever.
    process.closeWriteChannel();
    if (!process.waitForFinished(timeoutMs < 0 ? -1 : timeoutMs)) {
        // waitForFinished also returns false for a process that has already ended, so only one
        // still running is killed. The second wait lets it end before its output is read.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(-1);
        }
    }
    // For a killed program this is what it had written up to then.
    output = process.readAll();
}

QString CurrentLoginName()
{
    // sysconf returns -1 when the system names no size, hence the fallback.
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size_t(size > 0 ? size : 16384));
    passwd entry{};
    passwd *found = nullptr;
    // The call can succeed and still find no entry, which shows only in found. The name points
    // into buffer, so it must be converted before buffer goes away.
    if (getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found)
        return {};
    return QString::fromLocal8Bit(found->pw_name);
}

// ---- Name buffers

QByteArray NewNameBuffer(const QByteArray &name)
{
    QByteArray buffer(NameBufferSize, '\0');
    // A name of NameBufferSize bytes or more fills the buffer without a closing NUL;
    // NameBufferToString then takes the whole buffer.
    const qsizetype n = std::min<qsizetype>(name.size(), NameBufferSize);
    std::copy(name.constBegin(), name.constBegin() + n, buffer.begin());
    return buffer;
}

QByteArray NameBufferToString(const QByteArray &buffer)
{
    const qsizetype zero = buffer.indexOf('\0');
    QByteArray text = zero < 0 ? buffer : buffer.left(zero);
    qsizetype begin = 0, end = text.size();
    // Trims blanks and control characters. Without uchar, bytes from 0x80 up could count as
    // negative and be trimmed too.
    while (begin < end && uchar(text[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}
