#pragma once

// Free helpers shared by the whole studio: quoting of text for ObjectScript, class-name
// qualification, $HOROLOG conversion, wildcard and regular-expression matching, routine kinds,
// hexadecimal lines for streams, version strings, console commands and small text helpers.
// Server text is QByteArray; file names and text for the user are QString.

#include "connection/objectkind.h"
#include "connection/regexpresultlist.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

class QIODevice;

// ---- Quoting for ObjectScript string literals

// Every '"' doubled, for text placed inside an ObjectScript string literal.
QByteArray DoubleQuotes(const QByteArray &text);
// Two adjacent '"' become one; a '"' not followed by another is dropped.
QByteArray UndoubleQuotes(const QByteArray &text);
// A complete ObjectScript string literal for text: quotes doubled, and CR and LF taken out of
// the literal as $c(13,10), $c(13) or $c(10) joined with '_', since a line break cannot travel
// inside a literal on one command line.
QByteArray ObjectScriptString(const QByteArray &text);

// ---- Small text helpers

// Every occurrence of find replaced, left to right, without rescanning; an empty find changes
// nothing.
QByteArray ReplaceAll(const QByteArray &text, const QByteArray &find, const QByteArray &replacement);
QByteArray ReplaceChar(const QByteArray &text, char fromCh, char toCh);
// ch repeated count times; empty for count <= 0.
QByteArray RepeatChar(char ch, int count);
// The text after the last ch; the whole text when ch does not occur.
QByteArray TextAfterLast(const QByteArray &text, char ch);
QString TextAfterLast(const QString &text, QChar ch);
// The text before the last '.'; the whole text without a '.'.
QByteArray StripExtension(const QByteArray &name);
QString StripExtension(const QString &name);
// When name holds a '.', name less its file extension (the last '.' after the last '\' or ':');
// otherwise empty.
QByteArray NameWithoutExt(const QByteArray &name);
QString NameWithoutExt(const QString &name);
// The file-name part of a path (after the last '\' or ':', the server's path form).
QByteArray GetFileName(const QByteArray &path);
QString GetFileName(const QString &path);
// The file extension with its dot (the last '.' after the last '\' or ':'), or empty.
QByteArray FileExtension(const QByteArray &name);
// Cuts text at its first ',' (in place).
void TruncateAtComma(QByteArray &text);
// True when some item begins with prefix (case-sensitive); false for an empty prefix.
bool AnyItemStartsWith(const QList<QByteArray> &list, const QByteArray &prefix);
bool AnyItemStartsWith(const QStringList &list, const QString &prefix);
// Groups the integer digits of a number's text with thousandSeparator when use is set; the
// sign, the fraction from the first decimalSeparator and an exponent from the first 'E' or 'e'
// are kept as they are. The separators default to the user's locale.
QString InsertThousandSeparators(const QString &numberText, bool use,
                                 const QString &thousandSeparator = QLocale().groupSeparator(),
                                 const QString &decimalSeparator = QLocale().decimalPoint());

// ---- Class and member names by server version

// Member ids: parts joined by '.' below version 4 and by ':' from 4 on; a separator goes before
// every part once the result is non-empty.
QByteArray JoinNames(const QList<QByteArray> &parts, int serverVersion);
// Below version 4 the short name ('%Library.String' -> '%String', 'User.Person' -> 'Person');
// from 4 on the package-qualified name ('%String' -> '%Library.String', 'Person' -> 'User.Person').
QByteArray FullClassName(const QByteArray &name, int serverVersion);
// As FullClassName from version 4 on, but a name without package goes into package when given.
QByteArray QualifyClassName(const QByteArray &name, int serverVersion, const QByteArray &package);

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

// ---- Matching

// Whole-text wildcard match: anyChars stands for any run of characters (also none), oneChar for
// exactly one. Without caseSensitive ASCII letters compare upper-cased. A single trailing
// anyChars matches the end of the text, two or more do not ('' against '**' is false).
bool MatchMask(const QByteArray &text, const QByteArray &mask, bool caseSensitive, char anyChars = '*',
               char oneChar = '?');

// Flag bits of RegExMatch and RegExFind; a clear bit switches the modifier off.
enum TRegExFlag : quint8 {
    RegExCaseInsensitive = 0x01, // i
    RegExRussianRanges = 0x02, // r: Unicode classes already cover Cyrillic ranges; no effect
    RegExDotAll = 0x04, // s: '.' also matches line separators
    RegExGreedy = 0x08, // g: off makes every repetition lazy
    RegExMultiLine = 0x10, // m: '^' and '$' at every line
    RegExExtended = 0x20, // x: blanks and # comments in the expression are ignored
};
// Whether expression matches anywhere in text. An invalid expression raises ETolvanUserError.
bool RegExMatch(const QString &text, const QString &expression, quint8 flags);
// Fills results with the first match and its sub-matches that took part (at most 15 in all);
// false without results or without a match. An invalid expression raises ETolvanUserError.
bool RegExFind(const QString &text, const QString &expression, TRegExpResultList *results, quint8 flags);

// ---- Routines and generated code

// The kind of a routine file by its case-sensitive extension (.INC, .INT, .BAS, .MAC), with the
// global that holds its source and its tree images; None, '' and -1 for anything else.
TObjectKind RoutineKindOfFile(const QByteArray &fileName, QByteArray &global, int &imageIndex, int &selectedIndex);
// Index of the line " ;Beginning of user code" (or its old misspelling " ;Begining of user
// code"), compared ignoring case; -1 when there is none.
int FindUserCodeStart(const QList<QByteArray> &lines);
// True when the line " ;End of user code" directly follows the start marker.
bool IsUserCodeEmpty(const QList<QByteArray> &lines);

// ---- Streams as hexadecimal lines

// Appends the stream's bytes (from position 0) as upper-case hex pairs, a new line once a line
// holds lineWidth characters; the last line is always added, even when empty.
void StreamToHexLines(QIODevice &stream, QList<QByteArray> &lines, int lineWidth);
// Writes one byte per pair of characters of each line from stream position 0 (an odd last
// character is ignored, any character but 0-9 and A-F counts 0); the stream is not truncated.
void HexLinesToStream(QIODevice &stream, const QList<QByteArray> &lines);

// ---- Environment

// The ten version lines "Key=value" ("CompanyName", "FileDescription", "FileVersion",
// "InternalName", "LegalCopyright", "LegalTradeMarks", "OriginalFileName", "ProductName",
// "ProductVersion", "Comments"; keys without a value are left out) from the application's name,
// version and organisation. False, with an empty list, while no application version is set.
bool GetVersionInfoStrings(QStringList &list);
// Appends line and a line break to the file, creating it when missing. Raises ETolvanUserError
// when the file cannot be written.
void AppendLineToFile(const QString &fileName, const QByteArray &line);
// Milliseconds of the monotonic clock, wrapping at 32 bits.
quint32 TickCount();
QString TickCountText();
// Runs program with its arguments (never through a shell) in the root folder, with no input,
// and returns standard output and standard error together in output. Waits for the end
// (timeoutMs < 0: without limit; a program still running at the limit is killed). A program that
// cannot be started leaves output empty.
void RunConsoleCommand(const QString &program, const QStringList &arguments, QByteArray &output, int timeoutMs = -1);
// The login name of the user running the studio, from the system's user database; empty when
// the user has no entry there.
QString CurrentLoginName();

// ---- Name buffers: fixed 64-byte copies of a name, kept as the tag of list and editor items

constexpr int NameBufferSize = 64;
// A zero-filled 64-byte buffer holding the first 64 bytes of name.
QByteArray NewNameBuffer(const QByteArray &name);
// The buffer's bytes up to the first zero, trimmed of blanks and control characters.
QByteArray NameBufferToString(const QByteArray &buffer);
