#pragma once

// Small text helpers on server text and file names, and the 64-byte name buffers kept as
// the tag of list and editor items.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>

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

// Text trimmed of blanks and control characters (every byte up to the blank) at both ends.
QByteArray TrimBlanks(const QByteArray &text);

// ---- Name buffers: fixed 64-byte copies of a name, kept as the tag of list and editor items

constexpr int NameBufferSize = 64;
// A zero-filled 64-byte buffer holding the first 64 bytes of name.
QByteArray NewNameBuffer(const QByteArray &name);
// The buffer's bytes up to the first zero, trimmed of blanks and control characters.
QByteArray NameBufferToString(const QByteArray &buffer);
