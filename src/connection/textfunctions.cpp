/*
 * Cuts, replaces, groups and trims text, both as bytes from the server and as QString for the
 * user. Where both types are served, a template in the unnamed namespace holds the logic and the
 * public overloads only forward to it, so a change reaches both. GetFileName, FileExtension and
 * NameWithoutExt share one idea of where the file name starts, fileNameStart. NameBufferToString
 * reads back what NewNameBuffer writes.
 */
#include "connection/textfunctions.h"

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

template <typename S>
S stripExtension(const S &name)
{
    // Takes the last '.' wherever it stands, even in a directory: "a.b\file" becomes "a".
    // nameWithoutExt is the variant that looks at the path.
    const qsizetype pos = name.lastIndexOf('.');
    return pos < 0 ? name : name.left(pos);
}

// Start of the file-name part of a path in the server's form: after the last '\' or ':'.
template <typename S>
qsizetype fileNameStart(const S &path)
{
    // A missing separator counts as -1, so a bare name starts at 0.
    return std::max(path.lastIndexOf('\\'), path.lastIndexOf(':')) + 1;
}

// Position of the extension's '.', or -1: the last '.' within the file-name part.
template <typename S>
qsizetype extensionDot(const S &name)
{
    const qsizetype dot = name.lastIndexOf('.');
    // In "a.b\file" the dot is at 1 but the name starts at 4, so there is no extension.
    return dot >= fileNameStart(name) ? dot : -1;
}

template <typename S>
S nameWithoutExt(const S &name)
{
    // "file" gives an empty result, "dir\file.txt" gives "dir\file", and "a.b\file", whose only
    // dot is in the directory, comes back whole.
    if (!name.contains('.'))
        return S();
    const qsizetype dot = extensionDot(name);
    return dot < 0 ? name : name.left(dot);
}

template <typename L, typename S>
bool anyItemStartsWith(const L &list, const S &prefix)
{
    // Every text starts with an empty prefix, so without this check any non-empty list would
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

QString InsertThousandSeparators(const QString &numberText, bool use, const QString &thousandSeparator,
                                 const QString &decimalSeparator)
{
    if (!use)
        return numberText;
    QString sign, body = numberText;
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
    const qsizetype exponent = body.indexOf('E', 0, Qt::CaseInsensitive);
    if (exponent >= 0 && exponent < end)
        end = exponent;

    QString grouped;
    int digits = 0;
    // Counts digits from the right. "-1234567.89" has end = 7 once the sign is off; separators go
    // before 567 and 234, giving "-1,234,567.89". The test i > 0 keeps "123456" from beginning
    // with a separator.
    for (qsizetype i = end - 1; i >= 0; --i) {
        grouped.prepend(body[i]);
        if (++digits % 3 == 0 && i > 0)
            grouped.prepend(thousandSeparator);
    }
    return sign + grouped + body.mid(end);
}

// ---- Name buffers

QByteArray NewNameBuffer(const QByteArray &name)
{
    QByteArray buffer(NameBufferSize, '\0');
    // A name of 64 bytes or more fills the buffer and leaves no closing zero, so a reader must
    // respect the size, as NameBufferToString does.
    const qsizetype n = std::min<qsizetype>(name.size(), NameBufferSize);
    std::copy(name.constBegin(), name.constBegin() + n, buffer.begin());
    return buffer;
}

QByteArray TrimBlanks(const QByteArray &text)
{
    qsizetype begin = 0, end = text.size();
    // Without the cast, bytes from 0x80 up would be negative where char is signed, and accented or
    // Cyrillic letters would be trimmed as blanks.
    while (begin < end && uchar(text[begin]) <= ' ')
        ++begin;
    while (end > begin && uchar(text[end - 1]) <= ' ')
        --end;
    return text.mid(begin, end - begin);
}

QByteArray NameBufferToString(const QByteArray &buffer)
{
    const qsizetype zero = buffer.indexOf('\0');
    return TrimBlanks(zero < 0 ? buffer : buffer.left(zero));
}
