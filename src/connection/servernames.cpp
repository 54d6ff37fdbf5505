/*
 * Decides whether a name or global reference fits the grammar allowed in server code, and raises a
 * user error when a checked name does not. Most name rules come down to one identifier test,
 * applied to the whole name or to each dotted part, with switches for a leading '%', a leading
 * digit and code page letters. Global references have a scanner of their own for subscripts.
 * Refused names pass through the printable form before they enter a message.
 */
#include "connection/servernames.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QList>


namespace {

// Which letters a name may hold: ASCII only (class, global and routine names) or also the code
// page's (the names of members, storage items and server locals).
enum class TLetters { Ascii, CodePage };

bool IsLetter(char c, TLetters letters)
{
    // The cast to uchar matters: where char is signed, bytes from 0x80 up would be negative and
    // fail the comparison.
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')
        || (letters == TLetters::CodePage && uchar(c) >= 0x80 && IsCodePageLetter(uchar(c)));
}
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

bool IsIdentifier(const QByteArray &text, bool percentFirst, bool digitFirst, TLetters letters = TLetters::Ascii)
{
    qsizetype start = 0;
    if (percentFirst && text.startsWith('%'))
        start = 1;
    // Refuses empty text and also a lone '%', since at least one character must follow the prefix.
    if (start >= text.size())
        return false;
    // The first character after any '%' has the stricter rule: "1" passes only with digitFirst,
    // while "A1" passes either way.
    const char first = text[start];
    if (!IsLetter(first, letters) && !(digitFirst && IsDigit(first)))
        return false;
    for (qsizetype i = start + 1; i < text.size(); ++i)
        if (!IsLetter(text[i], letters) && !IsDigit(text[i]))
            return false;
    return true;
}

} // namespace

QString PrintableServerName(const QByteArray &name)
{
    QString out;
    // Works byte by byte on at most 80 bytes; a line feed, for example, comes out as \x0a.
    for (const char c : name.left(80)) {
        const uchar u = uchar(c);
        // Only bytes from 0x80 up need the code page. Those that do not decode to exactly one
        // printable character fall through to the hex form.
        const QString decoded = u >= 0x80 ? ToUnicode(QByteArray(1, c)) : QString();
        if (u >= 0x20 && u < 0x7F)
            out += QChar(u);
        else if (decoded.size() == 1 && decoded.at(0).isPrint() && decoded.at(0) != QChar::ReplacementCharacter)
            out += decoded;
        else
            out += QStringLiteral("\\x%1").arg(u, 2, 16, QChar('0'));
    }
    if (name.size() > 80)
        out += QStringLiteral("...");
    return out;
}

namespace {

[[noreturn]] void Refuse(const char *what, const QByteArray &name)
{
    throw ETolvanUserError(QStringLiteral("Invalid %1 name '%2': only letters and digits are allowed "
                                          "(and '%' as the first character); it was not sent to the "
                                          "server.")
                               .arg(QString::fromLatin1(what), PrintableServerName(name)));
}

} // namespace

bool IsValidClassName(const QByteArray &name)
{
    if (name.isEmpty() || name.size() > 220)
        return false;
    // split keeps empty parts, so "A..B", ".A" and "A." each contain an empty part, which
    // IsIdentifier refuses. Only part 0 may start with '%'.
    const QList<QByteArray> parts = name.split('.');
    for (int i = 0; i < parts.size(); ++i)
        if (!IsIdentifier(parts[i], i == 0, false))
            return false;
    return true;
}

bool IsValidMemberName(const QByteArray &name)
{
    return name.size() <= 180 && IsIdentifier(name, true, false, TLetters::CodePage);
}

bool IsValidStorageItemName(const QByteArray &name)
{
    // Unlike a member name, an item may start with a digit, so "1" passes here and fails in
    // IsValidMemberName.
    return name.size() <= 180 && IsIdentifier(name, true, true, TLetters::CodePage);
}

bool IsValidGlobalReference(const QByteArray &reference)
{
    if (reference.size() < 2 || reference.size() > 500 || reference.at(0) != '^')
        return false;
    const qsizetype open = reference.indexOf('(');
    // For ^A(1) the parenthesis is at index 2, so one character, "A", is taken. Without a
    // parenthesis, the length -1 takes the rest.
    const QByteArray name = reference.mid(1, open < 0 ? -1 : open - 1);
    const auto nameChar = [](char c, bool first) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (first && c == '%')
            || (!first && (c >= '0' && c <= '9')) || (!first && c == '.');
    };
    if (name.isEmpty())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i)
        if (!nameChar(name.at(i), i == 0))
            return false;
    if (open < 0)
        return true;
    if (!reference.endsWith(')'))
        return false;
    // Subscripts: numbers or string literals, separated by commas.
    qsizetype i = open + 1;
    // Index of the closing parenthesis, which the scan treats as its limit. A ')' inside a string
    // literal is therefore plain text.
    const qsizetype end = reference.size() - 1;
    for (;;) {
        // Something must stand here at the start of each subscript, so "()" and a trailing comma
        // as in ^A(1,) are refused.
        if (i >= end)
            return false;
        if (reference.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= end)
                    return false;
                if (reference.at(i) == '"') {
                    // A doubled quote is one quote within the literal, so both characters are
                    // skipped and the scan stays inside. A single quote ends the literal.
                    if (i + 1 < end && reference.at(i + 1) == '"') {
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                ++i;
            }
        } else {
            const qsizetype start = i;
            if (reference.at(i) == '-')
                ++i;
            // Requires at least one digit, so "-" and "." alone are refused. Any other character,
            // such as a letter, stops the loop and is refused here or at the comma test.
            bool digits = false;
            while (i < end && ((reference.at(i) >= '0' && reference.at(i) <= '9') || reference.at(i) == '.')) {
                digits = digits || reference.at(i) != '.';
                ++i;
            }
            if (!digits || i == start)
                return false;
        }
        // Success is possible only right after a complete subscript; otherwise a comma must follow
        // and lead to another one.
        if (i == end)
            return true;
        if (reference.at(i) != ',')
            return false;
        ++i;
    }
}

bool IsValidLocalName(const QByteArray &name)
{
    return name.size() <= 31 && IsIdentifier(name, true, false, TLetters::CodePage);
}

void CheckClassName(const QByteArray &name)
{
    if (!IsValidClassName(name))
        Refuse("class", name);
}

void CheckMemberName(const char *what, const QByteArray &name)
{
    if (!IsValidMemberName(name))
        Refuse(what, name);
}

void CheckStorageItemName(const char *what, const QByteArray &name)
{
    if (!IsValidStorageItemName(name))
        Refuse(what, name);
}

void CheckLocalName(const char *what, const QByteArray &name)
{
    if (!IsValidLocalName(name))
        throw ETolvanUserError(QStringLiteral("The %1 \"%2\" is not a valid server variable name; nothing was sent.")
                                   .arg(QString::fromLatin1(what), PrintableServerName(name)));
}

namespace {

// Parts joined by '.': the first '%' optional and then a letter, the others letters and digits.
bool IsDottedName(const QByteArray &name, qsizetype maxLength)
{
    if (name.isEmpty() || name.size() > maxLength)
        return false;
    const QList<QByteArray> parts = name.split('.');
    // Parts after the first may begin with a digit: "A.1" passes here but not as a class name.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (!IsIdentifier(parts[i], i == 0, i > 0))
            return false;
    return true;
}

} // namespace

// The '^' is removed before the length is checked, so the 63 characters do not include it.
bool IsValidGlobalName(const QByteArray &name) { return IsDottedName(name.startsWith('^') ? name.mid(1) : name, 63); }

bool IsValidRoutineName(const QByteArray &name) { return IsDottedName(name, 255); }
