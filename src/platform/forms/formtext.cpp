#include "platform/forms/formtext.h"

#include "platform/codepage.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <locale.h>
#include <string>

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Whether text[from, to) holds hex digits, an even number of them, and blanks and line breaks
// only: megabytes of picture data pass here when a form is relaid. The characters are checked in
// blocks of 32 of fixed length without a branch, which the compiler turns into vector
// instructions at -O2 (a loop to the end of the value it leaves a character at a time).
bool IsWholeHex(const QByteArray &text, qsizetype from, qsizetype to)
{
    const auto *p = reinterpret_cast<const uchar *>(text.constData());
    const auto check = [](uchar c, int &digits, int &other) {
        const int digit = (uchar(c - '0') < 10) | (uchar((c | 0x20) - 'a') < 6);
        digits += digit;
        other |= (c > ' ') & !digit;
    };
    qsizetype digits = 0;
    int other = 0;
    qsizetype i = from;
    for (; i + 32 <= to; i += 32) {
        int blockDigits = 0;
        for (int k = 0; k < 32; ++k)
            check(p[i + k], blockDigits, other);
        digits += blockDigits;
    }
    int tailDigits = 0;
    for (; i < to; ++i)
        check(p[i], tailDigits, other);
    return !other && (digits + tailDigits) % 2 == 0;
}

class TTextReader
{
public:
    // Read to be written back at once (Relaying): a binary value's digits are checked but its
    // bytes not kept, and the values' sources are not copied but point into the text, which
    // outlives the object read.
    explicit TTextReader(const QByteArray &text, bool Relaying = false) : S(text), FRelaying(Relaying) {}

    TFormObject ReadRoot()
    {
        SkipBlanks();
        TFormObject object = ReadObject(0);
        SkipBlanks();
        if (P < S.size())
            Fail("end of text expected");
        return object;
    }

private:
    [[noreturn]] void Fail(const QString &what) const
    {
        int line = 1;
        for (qsizetype i = 0; i < P && i < S.size(); ++i)
            if (S[i] == '\n')
                ++line;
        throw EFormError(QStringLiteral("Error reading form text, line %1: %2").arg(line).arg(what));
    }

    void SkipBlanks()
    {
        while (P < S.size() && quint8(S[P]) <= ' ')
            ++P;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return P >= S.size();
    }
    char Peek()
    {
        SkipBlanks();
        return P < S.size() ? S[P] : '\0';
    }
    void Expect(char c)
    {
        if (Peek() != c)
            Fail(QStringLiteral("'%1' expected").arg(QLatin1Char(c)));
        ++P;
    }
    QByteArray Ident()
    {
        SkipBlanks();
        if (P >= S.size() || !IsFormNameStart(S[P]))
            Fail(QStringLiteral("identifier expected"));
        const qsizetype start = P;
        while (P < S.size() && IsFormNameChar(S[P]))
            ++P;
        return S.mid(start, P - start);
    }
    // The next identifier without consuming it; empty when none follows.
    QByteArrayView PeekIdent()
    {
        SkipBlanks();
        qsizetype q = P;
        if (q >= S.size() || !IsFormNameStart(S[q]))
            return {};
        while (q < S.size() && IsFormNameChar(S[q]))
            ++q;
        return QByteArrayView(S.constData() + P, q - P);
    }
    static bool IsWord(QByteArrayView w, const char *word) { return w.compare(word, Qt::CaseInsensitive) == 0; }
    static bool IsObjectWord(QByteArrayView w)
    {
        return w.compare("object", Qt::CaseInsensitive) == 0 || w.compare("inherited", Qt::CaseInsensitive) == 0
            || w.compare("inline", Qt::CaseInsensitive) == 0;
    }
    void Enter(int depth)
    {
        if (depth >= FormMaxDepth)
            Fail(QStringLiteral("the form is nested too deeply"));
    }

    qint64 Integer()
    {
        SkipBlanks();
        const TFormValue v = Number();
        if (v.Type != TFormValueType::fvInteger && v.Type != TFormValueType::fvInt64)
            Fail(QStringLiteral("integer expected"));
        return v.Int;
    }

    TFormObject ReadObject(int depth)
    {
        Enter(depth);
        TFormObject object;
        const QByteArray word = Ident();
        if (!IsObjectWord(word))
            Fail(QStringLiteral("'object' expected"));
        if (word.compare("inherited", Qt::CaseInsensitive) == 0)
            object.Flags |= TFormObject::ffInherited;
        else if (word.compare("inline", Qt::CaseInsensitive) == 0)
            object.Flags |= TFormObject::ffInline;
        const QByteArray first = Ident();
        if (Peek() == ':') {
            ++P;
            object.Name = first;
            object.ClassName = Ident();
        } else {
            object.ClassName = first;
        }
        if (Peek() == '[') {
            ++P;
            object.Flags |= TFormObject::ffChildPos;
            object.ChildPos = Integer();
            Expect(']');
        }
        for (;;) {
            if (AtEnd())
                Fail(QStringLiteral("'end' expected"));
            const QByteArrayView next = PeekIdent();
            if (next.isEmpty())
                Fail(QStringLiteral("property name expected"));
            if (IsWord(next, "end")) {
                P += next.size();
                return object;
            }
            if (IsObjectWord(next)) {
                object.Children.append(ReadObject(depth + 1));
                continue;
            }
            if (!object.Children.isEmpty())
                Fail(QStringLiteral("'end' expected"));
            object.Properties.append(ReadProperty(depth));
        }
    }

    TFormProperty ReadProperty(int depth)
    {
        TFormProperty property;
        property.Name = Ident();
        Expect('=');
        // The value's source starts after "= " on the property line and ends with its last
        // character. A value that starts on the next line (a long string) keeps the blanks its
        // property line ends with: files write "Hint = " as well as "Hint =".
        const qsizetype blanks = P;
        while (P < S.size() && (S[P] == ' ' || S[P] == '\t'))
            ++P;
        const qsizetype start = P < S.size() && (S[P] == '\r' || S[P] == '\n') ? blanks : P;
        property.Value = Value(depth + 1);
        qsizetype end = P;
        while (end > start && quint8(S[end - 1]) <= ' ')
            --end;
        if (property.Value.Type != TFormValueType::fvCollection)
            property.Source =
                FRelaying ? QByteArray::fromRawData(S.constData() + start, end - start) : S.mid(start, end - start);
        return property;
    }

    TFormValue Value(int depth)
    {
        Enter(depth);
        const char c = Peek();
        switch (c) {
        case '[':
            return Set();
        case '(':
            return List(depth);
        case '<':
            return Collection(depth);
        case '{':
            return BinaryData();
        case '\'':
        case '#':
            return String();
        default:
            break;
        }
        if (IsDigit(c) || c == '-' || c == '+' || c == '$')
            return Number();
        if (IsFormNameStart(c)) {
            const QByteArray id = Ident();
            if (id.compare("True", Qt::CaseInsensitive) == 0)
                return TFormValue::Boolean(true);
            if (id.compare("False", Qt::CaseInsensitive) == 0)
                return TFormValue::Boolean(false);
            if (id.compare("nil", Qt::CaseInsensitive) == 0) {
                TFormValue v;
                v.Type = TFormValueType::fvNil;
                return v;
            }
            return TFormValue::Ident(id);
        }
        Fail(QStringLiteral("value expected"));
    }

    TFormValue Number()
    {
        if (P >= S.size())
            Fail(QStringLiteral("number expected"));
        const qsizetype start = P;
        if (S[P] == '$') {
            ++P;
            const qsizetype digits = P;
            quint64 v = 0;
            while (P < S.size() && HexDigit(S[P]) >= 0 && P - digits < 16)
                v = v * 16 + quint64(HexDigit(S[P++]));
            if (P == digits || (P < S.size() && HexDigit(S[P]) >= 0))
                Fail(QStringLiteral("hexadecimal number expected"));
            // A hex literal of 8 digits or fewer is a 32-bit pattern, as the binary form holds it.
            return TFormValue::Integer(P - digits <= 8 ? qint64(qint32(quint32(v))) : qint64(v));
        }
        if (S[P] == '-' || S[P] == '+')
            ++P;
        bool isFloat = false;
        while (P < S.size() && IsDigit(S[P]))
            ++P;
        if (P < S.size() && S[P] == '.') {
            isFloat = true;
            ++P;
            while (P < S.size() && IsDigit(S[P]))
                ++P;
        }
        if (P < S.size() && (S[P] == 'e' || S[P] == 'E')) {
            isFloat = true;
            ++P;
            if (P < S.size() && (S[P] == '-' || S[P] == '+'))
                ++P;
            while (P < S.size() && IsDigit(S[P]))
                ++P;
        }
        const QByteArray text = S.mid(start, P - start);
        if (text.isEmpty() || text == "-" || text == "+")
            Fail(QStringLiteral("number expected"));
        char suffix = 0;
        if (P < S.size() && (S[P] == 's' || S[P] == 'S' || S[P] == 'c' || S[P] == 'C' || S[P] == 'd' || S[P] == 'D')) {
            suffix = char(S[P] | 0x20);
            ++P;
        }
        if (P < S.size() && IsFormNameChar(S[P]))
            Fail(QStringLiteral("invalid number '%1'").arg(QString::fromLatin1(S.mid(start, P - start + 1))));
        TFormValue v;
        if (!isFloat && !suffix) {
            bool ok = false;
            const qint64 n = text.toLongLong(&ok);
            if (!ok)
                Fail(QStringLiteral("'%1' is not a valid integer value").arg(QString::fromLatin1(text)));
            return TFormValue::Integer(n);
        }
        // Locale-free: the form text always uses '.'. Values too small for the type read as
        // the nearest one it holds.
        static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
        const std::string digits = text.toStdString();
        char *end = nullptr;
        v.Float = strtold_l(digits.c_str(), &end, cLocale);
        if (end != digits.c_str() + digits.size() || !std::isfinite(v.Float))
            Fail(QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
        switch (suffix) {
        case 's':
            v.Type = TFormValueType::fvSingle;
            v.Float = float(v.Float);
            if (!std::isfinite(v.Float))
                Fail(QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
            break;
        case 'c': {
            v.Type = TFormValueType::fvCurrency;
            const long double scaled = std::round(v.Float * 10000.0L);
            if (scaled < -0x1p63L || scaled >= 0x1p63L)
                Fail(QStringLiteral("currency value out of range"));
            v.Int = qint64(scaled);
            v.Float = 0;
            break;
        }
        case 'd':
            v.Type = TFormValueType::fvDate;
            v.Float = double(v.Float);
            if (!std::isfinite(v.Float))
                Fail(QStringLiteral("'%1' is not a valid floating point value").arg(QString::fromLatin1(text)));
            break;
        default:
            v.Type = TFormValueType::fvExtended;
        }
        return v;
    }

    TFormValue Set()
    {
        ++P;
        TFormValue v;
        v.Type = TFormValueType::fvSet;
        if (Peek() == ']') {
            ++P;
            return v;
        }
        for (;;) {
            v.Members.append(Ident());
            const char c = Peek();
            ++P;
            if (c == ']')
                return v;
            if (c != ',')
                Fail(QStringLiteral("',' or ']' expected"));
        }
    }

    TFormValue List(int depth)
    {
        ++P;
        TFormValue v;
        v.Type = TFormValueType::fvList;
        while (Peek() != ')') {
            if (AtEnd())
                Fail(QStringLiteral("')' expected"));
            v.Items.append(Value(depth + 1));
        }
        ++P;
        return v;
    }

    TFormValue Collection(int depth)
    {
        ++P;
        TFormValue v;
        v.Type = TFormValueType::fvCollection;
        while (Peek() != '>') {
            const QByteArray word = Ident();
            if (word.compare("item", Qt::CaseInsensitive) != 0)
                Fail(QStringLiteral("'item' expected"));
            TFormCollectionItem item;
            if (Peek() == '[') {
                ++P;
                item.HasIndex = true;
                SkipBlanks();
                item.Index = Number();
                if (item.Index.Type != TFormValueType::fvInteger)
                    Fail(QStringLiteral("integer expected"));
                Expect(']');
            }
            for (;;) {
                if (AtEnd())
                    Fail(QStringLiteral("'end' expected"));
                const QByteArrayView next = PeekIdent();
                if (IsWord(next, "end")) {
                    P += next.size();
                    break;
                }
                item.Properties.append(ReadProperty(depth));
            }
            v.CollectionItems.append(item);
        }
        ++P;
        return v;
    }

    TFormValue BinaryData()
    {
        ++P;
        TFormValue v;
        v.Type = TFormValueType::fvBinary;
        const qsizetype close = S.indexOf('}', P);
        if (close < 0)
            Fail(QStringLiteral("'}' expected"));
        // Relaid, the digits are only checked; a value that fails is read again below to name
        // the line of its fault.
        if (FRelaying && IsWholeHex(S, P, close)) {
            P = close + 1;
            return v;
        }
        // At most one byte per two characters up to the brace; decoded straight into place.
        if (!FRelaying)
            v.Text.resize((close - P) / 2);
        char *const first = v.Text.data();
        char *to = first;
        int high = -1;
        for (; P < close; ++P) {
            const char c = S[P];
            if (quint8(c) <= ' ')
                continue;
            const int d = HexDigit(c);
            if (d < 0)
                Fail(QStringLiteral("invalid binary value"));
            if (high < 0) {
                high = d;
            } else {
                if (!FRelaying)
                    *to++ = char(high * 16 + d);
                high = -1;
            }
        }
        ++P;
        if (high >= 0)
            Fail(QStringLiteral("invalid binary value"));
        if (!FRelaying)
            v.Text.truncate(to - first);
        return v;
    }

    TFormValue String()
    {
        TFormValue v;
        v.Type = TFormValueType::fvString;
        for (;;) {
            SkipBlanks();
            bool any = false;
            while (P < S.size() && (S[P] == '\'' || S[P] == '#')) {
                any = true;
                if (S[P] == '#') {
                    ++P;
                    const qsizetype start = P;
                    while (P < S.size() && IsDigit(S[P]) && P - start < 6)
                        ++P;
                    bool ok = false;
                    const int code = S.mid(start, P - start).toInt(&ok);
                    if (!ok || code > 0xFFFF)
                        Fail(QStringLiteral("'%1' is not a valid integer value")
                                 .arg(QString::fromLatin1(S.mid(start, P - start))));
                    v.Chars.append({quint16(code), true});
                    continue;
                }
                ++P;
                for (;;) {
                    // The run up to the next quote, checked for line ends, goes in at once.
                    const char *from = S.constData() + P;
                    const char *quote = static_cast<const char *>(std::memchr(from, '\'', size_t(S.size() - P)));
                    const qsizetype runEnd = quote ? quote - S.constData() : S.size();
                    const qsizetype had = v.Chars.size();
                    v.Chars.resize(had + (runEnd - P));
                    TFormChar *to = v.Chars.data() + had;
                    for (; P < runEnd; ++P, ++to) {
                        const char c = S[P];
                        if (c == '\n' || c == '\r')
                            Fail(QStringLiteral("unterminated string"));
                        to->Code = quint8(c);
                    }
                    if (!quote)
                        Fail(QStringLiteral("unterminated string"));
                    ++P;
                    if (P < S.size() && S[P] == '\'') {
                        ++P;
                        v.Chars.append({quint16('\''), false});
                        continue;
                    }
                    break;
                }
            }
            if (!any)
                Fail(QStringLiteral("string expected"));
            if (Peek() != '+')
                return v;
            ++P;
            const char n = Peek();
            if (n != '\'' && n != '#')
                Fail(QStringLiteral("string expected"));
        }
    }

    const QByteArray &S;
    const bool FRelaying;
    qsizetype P = 0;
};

// ---- Writing

// The shortest text that reads back as the same value at the value's own precision; a float
// always shows a point or an exponent, so that it is not read back as an integer.
QByteArray FloatText(long double v, TFormValueType type)
{
    char buf[64];
    const auto written = type == TFormValueType::fvSingle ? std::to_chars(buf, buf + sizeof buf, float(v))
        : type == TFormValueType::fvExtended              ? std::to_chars(buf, buf + sizeof buf, v)
                                                          : std::to_chars(buf, buf + sizeof buf, double(v));
    QByteArray text(buf, written.ptr - buf);
    if (!text.contains('.') && !text.contains('e') && !text.contains("inf") && !text.contains("nan"))
        text += ".0";
    return text.replace("e+", "E").replace("e", "E");
}

bool IsWide(const TFormValue &v)
{
    for (const TFormChar &c : v.Chars)
        if (c.Coded && c.Code > 127)
            return true;
    return v.StringTag == 18 || v.StringTag == 20; // wide or UTF-8 in the binary form
}

// One string as quoted runs and #n codes, cut into pieces of at most 64 characters.
QList<QByteArray> StringPieces(const TFormValue &v)
{
    const bool wide = IsWide(v);
    QList<QByteArray> pieces;
    QByteArray piece;
    bool quoted = false;
    int count = 0;
    for (const TFormChar &c : v.Chars) {
        if (count == 64) {
            if (quoted)
                piece += '\'';
            pieces.append(piece);
            piece.clear();
            quoted = false;
            count = 0;
        }
        const bool coded = c.Coded || c.Code < 32 || c.Code > 255 || (wide && c.Code > 127);
        if (coded) {
            if (quoted)
                piece += '\'';
            quoted = false;
            piece += '#' + QByteArray::number(c.Code);
        } else {
            if (!quoted)
                piece += '\'';
            quoted = true;
            piece += char(c.Code);
            if (c.Code == '\'')
                piece += '\'';
        }
        ++count;
    }
    if (quoted)
        piece += '\'';
    if (!piece.isEmpty() || pieces.isEmpty())
        pieces.append(piece.isEmpty() ? QByteArray("''") : piece);
    return pieces;
}

// Where the writer puts the text: one buffer with CR LF line breaks (TTextOut) or one byte array
// per line (TLinesOut). The writer appends a line's pieces and ends each line with EndLine.
class TTextOut
{
public:
    explicit TTextOut(qsizetype sizeHint) { FText.reserve(sizeHint); }
    void operator+=(QByteArrayView piece) { FText.append(piece); }
    void operator+=(char c) { FText.append(c); }
    void Blanks(qsizetype n) { FText.append(n, ' '); }
    void EndLine() { FText.append("\r\n"); }
    QByteArray Take() { return std::move(FText); }

private:
    QByteArray FText;
};

// Each line is gathered in one buffer that keeps its capacity and then copied out at its size:
// a form's hundreds of thousands of lines cost one allocation each, and no text the size of the
// whole form is ever held.
class TLinesOut
{
public:
    explicit TLinesOut(qsizetype linesHint) { FLines.reserve(linesHint); }
    void operator+=(QByteArrayView piece) { FLine.append(piece.data(), size_t(piece.size())); }
    void operator+=(char c) { FLine.push_back(c); }
    void Blanks(qsizetype n) { FLine.append(size_t(n), ' '); }
    void EndLine()
    {
        FLines.append(QByteArray(FLine.data(), qsizetype(FLine.size())));
        FLine.clear();
    }
    QList<QByteArray> Take() { return std::move(FLines); }

private:
    // A plain buffer: QByteArray's append goes through its general insert, a cost on each of the
    // three or four pieces of every line.
    std::string FLine;
    QList<QByteArray> FLines;
};

template <class Out>
void Indent(Out &out, int level)
{
    out.Blanks(qsizetype(level) * 2);
}

template <class Out>
void WriteProperty(Out &out, const TFormProperty &p, int level);

// A value as read: its first line after "= ", then its further lines with their indentation as
// read relative to the least indented of them, which goes one level deeper than the property
// (the pieces of a long item of a string list stand deeper than its items, after a line of
// blanks at the items' indent). A first line of blanks only keeps them.
template <class Out>
void WriteSource(Out &out, const QByteArray &head, const QByteArray &source, int level)
{
    Indent(out, level);
    out += head;
    qsizetype lineEnd = source.indexOf('\n');
    if (lineEnd < 0) {
        out += " = ";
        out += source;
        out.EndLine();
        return;
    }
    QByteArrayView first(source.constData(), lineEnd);
    if (first.endsWith('\r'))
        first.chop(1);
    if (first.trimmed().isEmpty()) {
        out += " =";
        out += first;
    } else {
        out += " = ";
        out += first.trimmed();
    }
    out.EndLine();
    // The further lines are visited twice, for the least indentation and to write them, and not
    // gathered: a picture's data has thousands. Each is visited with the line after it (null
    // after the last).
    const auto lineFrom = [&source](qsizetype start, qsizetype &end) {
        end = source.indexOf('\n', start);
        QByteArrayView line(source.constData() + start, (end < 0 ? source.size() : end) - start);
        if (line.endsWith('\r'))
            line.chop(1);
        return line;
    };
    const auto forEachLine = [&lineFrom, lineEnd](auto visit) {
        qsizetype end = lineEnd;
        QByteArrayView line = lineFrom(end + 1, end);
        for (bool last = end < 0; !last;) {
            qsizetype nextEnd = 0;
            const QByteArrayView next = lineFrom(end + 1, nextEnd);
            visit(line, next);
            line = next;
            last = nextEnd < 0;
            end = nextEnd;
        }
        visit(line, QByteArrayView());
    };
    const auto indentOf = [](QByteArrayView line) {
        qsizetype n = 0;
        while (n < line.size() && line[n] == ' ')
            ++n;
        return n;
    };
    // A line of blanks counts when it heads a long item of a list: the next line, deeper, is the
    // first piece of a continued string. In a list of long items alone it is the least indented
    // line. Other lines of blanks have no place in the layout and keep what they have.
    const auto headsLongItem = [&indentOf](QByteArrayView line, QByteArrayView next) {
        return indentOf(line) > 0 && !next.isNull() && indentOf(next) > indentOf(line) && next.trimmed().endsWith('+');
    };
    qsizetype least = -1;
    forEachLine([&](QByteArrayView line, QByteArrayView next) {
        if ((!line.trimmed().isEmpty() || headsLongItem(line, next)) && (least < 0 || indentOf(line) < least))
            least = indentOf(line);
    });
    const qsizetype base = qsizetype(level + 1) * 2;
    forEachLine([&](QByteArrayView line, QByteArrayView) {
        const qsizetype indent = indentOf(line);
        const QByteArrayView rest = line.sliced(indent).trimmed();
        if (indent > 0 || !rest.isEmpty())
            out.Blanks(std::max<qsizetype>(0, indent - std::max<qsizetype>(least, 0) + base));
        out += rest;
        out.EndLine();
    });
}

template <class Out>
void WriteValueLines(Out &out, const QByteArray &head, const QList<QByteArray> &lines, int level)
{
    Indent(out, level);
    out += head;
    if (lines.isEmpty() || lines.first().isEmpty()) {
        out += " =";
    } else {
        out += " = ";
        out += lines.first();
    }
    out.EndLine();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        Indent(out, level + 1);
        out += lines[i];
        out.EndLine();
    }
}

template <class Out>
void WriteCollection(Out &out, const TFormProperty &p, int level)
{
    Indent(out, level);
    out += p.Name;
    if (p.Value.CollectionItems.isEmpty()) {
        out += " = <>";
        out.EndLine();
        return;
    }
    out += " = <";
    out.EndLine();
    for (qsizetype i = 0; i < p.Value.CollectionItems.size(); ++i) {
        const TFormCollectionItem &item = p.Value.CollectionItems[i];
        Indent(out, level + 1);
        out += "item";
        if (item.HasIndex)
            out += " [" + QByteArray::number(item.Index.Int) + "]";
        out.EndLine();
        for (const TFormProperty &ip : item.Properties)
            WriteProperty(out, ip, level + 2);
        Indent(out, level + 1);
        out += i + 1 == p.Value.CollectionItems.size() ? "end>" : "end";
        out.EndLine();
    }
}

template <class Out>
void WriteProperty(Out &out, const TFormProperty &p, int level)
{
    if (p.Value.Type == TFormValueType::fvCollection) {
        WriteCollection(out, p, level);
        return;
    }
    if (!p.Source.isEmpty())
        WriteSource(out, p.Name, p.Source, level);
    else
        WriteValueLines(out, p.Name, TFormText::ValueLines(p.Value), level);
}

template <class Out>
void WriteObject(Out &out, const TFormObject &o, int level)
{
    Indent(out, level);
    if (o.Flags & TFormObject::ffInherited)
        out += "inherited ";
    else if (o.Flags & TFormObject::ffInline)
        out += "inline ";
    else
        out += "object ";
    if (!o.Name.isEmpty())
        out += o.Name + ": ";
    out += o.ClassName;
    if (o.Flags & TFormObject::ffChildPos)
        out += " [" + QByteArray::number(o.ChildPos) + "]";
    out.EndLine();
    for (const TFormProperty &p : o.Properties)
        WriteProperty(out, p, level + 1);
    for (const TFormObject &child : o.Children)
        WriteObject(out, child, level + 1);
    Indent(out, level);
    out += "end";
    out.EndLine();
}

} // namespace

TFormObject TFormText::Read(const QByteArray &text)
{
    TTextReader reader(text);
    return reader.ReadRoot();
}

namespace {

// About the size of the written text, so that the output grows once.
qsizetype SizeHint(const TFormObject &o, int level)
{
    qsizetype n = o.ClassName.size() + o.Name.size() + 4 * level + 24;
    for (const TFormProperty &p : o.Properties)
        n += p.Name.size() + (p.Source.isEmpty() ? 32 : p.Source.size()) + 2 * level + 8;
    for (const TFormObject &child : o.Children)
        n += SizeHint(child, level + 1);
    return n;
}

} // namespace

QByteArray TFormText::Write(const TFormObject &object)
{
    TTextOut out(SizeHint(object, 0));
    WriteObject(out, object, 0);
    return out.Take();
}

namespace {

// The line breaks counted by memchr, which takes many bytes a step: counted a character at a
// time, they cost a sixteenth of generating a form of pictures.
qsizetype LineCount(const QByteArray &text)
{
    qsizetype lines = 1;
    const char *end = text.constData() + text.size();
    for (const char *at = text.constData(); (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at))));
         ++at)
        ++lines;
    return lines;
}

} // namespace

QList<QByteArray> TFormText::RelaidLines(const QByteArray &text)
{
    TTextReader reader(text, true);
    // Values are written as they were read, so the text has about as many lines as it will be
    // written with: the list of lines grows once.
    TLinesOut out(LineCount(text));
    WriteObject(out, reader.ReadRoot(), 0);
    return out.Take();
}

QByteArray TFormText::FormClassName(const QByteArray &text)
{
    qsizetype end = text.indexOf('\n');
    const QByteArray first = text.left(end < 0 ? text.size() : end).trimmed();
    const qsizetype colon = first.indexOf(": ");
    return colon < 0 ? QByteArray() : first.mid(colon + 2).trimmed();
}

QList<QByteArray> TFormText::ValueLines(const TFormValue &v)
{
    switch (v.Type) {
    case TFormValueType::fvExtended:
    case TFormValueType::fvDouble:
        return {FloatText(v.Float, v.Type)};
    case TFormValueType::fvSingle:
        return {FloatText(v.Float, v.Type) + 's'};
    case TFormValueType::fvDate:
        return {FloatText(v.Float, v.Type) + 'd'};
    case TFormValueType::fvCurrency: {
        QByteArray text = QByteArray::number(v.Int / 10000);
        if (v.Int < 0 && v.Int / 10000 == 0)
            text.prepend('-');
        const qint64 frac = std::llabs(v.Int % 10000);
        if (frac) {
            QByteArray digits = QByteArray::number(frac).rightJustified(4, '0');
            while (digits.endsWith('0'))
                digits.chop(1);
            text += '.' + digits;
        } else {
            text += ".0";
        }
        return {text + 'c'};
    }
    case TFormValueType::fvString: {
        const QList<QByteArray> pieces = StringPieces(v);
        if (pieces.size() == 1)
            return pieces;
        QList<QByteArray> lines{QByteArray()};
        for (qsizetype i = 0; i < pieces.size(); ++i)
            lines.append(i + 1 < pieces.size() ? pieces[i] + " +" : pieces[i]);
        return lines;
    }
    case TFormValueType::fvSet:
        return {'[' + v.Members.join(", ") + ']'};
    case TFormValueType::fvBinary: {
        // Data that fits one line stays on the property line.
        if (v.Text.size() <= 32)
            return {'{' + v.Text.toHex().toUpper() + '}'};
        QList<QByteArray> lines{"{"};
        for (qsizetype i = 0; i < v.Text.size(); i += 32)
            lines.append(v.Text.mid(i, 32).toHex().toUpper());
        lines.last() += '}';
        return lines;
    }
    case TFormValueType::fvList: {
        if (v.Items.isEmpty())
            return {"()"};
        QList<QByteArray> lines{"("};
        // A long string item: a line of blanks at the items' indent in place of its empty head
        // line, then its pieces two deeper. Every other item, a list or binary data over several
        // lines among them, goes in line for line as it is.
        for (const TFormValue &item : v.Items) {
            const QList<QByteArray> itemLines = ValueLines(item);
            const bool longString = item.Type == TFormValueType::fvString && itemLines.size() > 1;
            for (qsizetype i = 0; i < itemLines.size(); ++i)
                lines.append(longString && i > 0 ? "  " + itemLines[i] : itemLines[i]);
        }
        lines.last() += ')';
        return lines;
    }
    case TFormValueType::fvCollection:
        return {"<>"}; // written item by item by the object writer
    case TFormValueType::fvNull:
        return {"Null"};
    default:
        return {v.Scalar()};
    }
}
