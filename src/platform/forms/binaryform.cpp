/*
 * Reads and writes form objects as a tagged byte stream, and adds or strips the resource header
 * that may stand before it. An object is optional flags, a class name, a name, its properties up
 * to a zero byte and its children up to another; each property value begins with a tag that fixes
 * the layout of what follows. TBinaryReader checks the bounds before it takes bytes and throws
 * EFormError on malformed data, so a caller gets a whole tree or none. TBinaryWriter produces the
 * same layout, guided by the widths and string tags the reader stored.
 */
#include "platform/forms/binaryform.h"

#include "platform/codepage.h"
#include "platform/forms/formtext.h"

#include <QtEndian>

#include <cmath>
#include <cstring>

namespace {

// Value tags of the binary form.
enum TTag : quint8 {
    // These numbers are the bytes in the stream and cannot be reordered. Zero does double duty: it
    // is also the end mark of lists and collections.
    tgNull = 0,
    tgList = 1,
    tgInt8 = 2,
    tgInt16 = 3,
    tgInt32 = 4,
    tgExtended = 5,
    tgString = 6,
    tgIdent = 7,
    tgFalse = 8,
    tgTrue = 9,
    tgBinary = 10,
    tgSet = 11,
    tgLString = 12,
    tgNil = 13,
    tgCollection = 14,
    tgSingle = 15,
    tgCurrency = 16,
    tgDate = 17,
    tgWString = 18,
    tgInt64 = 19,
    tgUTF8String = 20,
    tgDouble = 21,
};

const QByteArray Signature("TPF0", 4);

[[noreturn]] void InvalidFormat() { throw EFormError(QStringLiteral("Invalid stream format")); }

// The 80-bit extended float: 64-bit mantissa with explicit integer bit, 15-bit exponent, sign.
long double ExtendedFromBytes(const char *p)
{
    // The mantissa is a whole number with 63 bits after the binary point, hence the extra -63. For
    // 1.0 it is 2^63 with exponent 16383, which gives 2^63 * 2^-63 = 1. An exponent field of 0 is
    // scaled like 1, and the all-ones field, infinity or NaN, is refused.
    const quint64 mantissa = qFromLittleEndian<quint64>(p);
    const quint16 se = qFromLittleEndian<quint16>(p + 8);
    const bool negative = se & 0x8000;
    const int exponent = se & 0x7FFF;
    if (exponent == 0x7FFF)
        InvalidFormat();
    long double v = std::ldexp(static_cast<long double>(mantissa), (exponent == 0 ? 1 : exponent) - 16383 - 63);
    return negative ? -v : v;
}

// The reverse of ExtendedFromBytes. frexp gives 0.5 and 1 for 1.0, so the field is 1 - 1 + 16383 =
// 16383 and the mantissa 0.5 * 2^64 = 2^63. Zero skips the scaling, and signbit still keeps the
// sign of -0.0.
void ExtendedToBytes(long double v, char *p)
{
    quint64 mantissa = 0;
    int exponentField = 0;
    const bool negative = std::signbit(v);
    long double a = std::fabs(v);
    if (a != 0) {
        int e = 0;
        const long double m = std::frexp(a, &e); // a = m * 2^e, 0.5 <= m < 1
        exponentField = e - 1 + 16383;
        if (exponentField <= 0) { // subnormal
            // Undoes the reader's scale for field 0, which is 1 - 16383 - 63 = -16445.
            mantissa = quint64(std::ldexp(a, 16382 + 63));
            exponentField = 0;
        } else {
            mantissa = quint64(std::ldexp(m, 64));
        }
    }
    qToLittleEndian<quint64>(mantissa, p);
    qToLittleEndian<quint16>(quint16(exponentField | (negative ? 0x8000 : 0)), p + 8);
}

// Moves one cursor, P, through the data, and Need keeps it from passing the end. D is a reference,
// so the byte array must outlive the reader.
class TBinaryReader
{
public:
    explicit TBinaryReader(const QByteArray &data) : D(data) {}

    TFormObject ReadRoot()
    {
        if (!D.startsWith(Signature))
            InvalidFormat();
        // Steps over the signature. Bytes after the root object's closing zero are left unread.
        P = 4;
        TFormObject o = Object(0);
        return o;
    }

private:
    void Need(qint64 n)
    {
        // Comparing n with what remains, rather than P + n with the size, leaves no sum that could
        // overflow.
        if (n < 0 || n > D.size() - P)
            InvalidFormat();
    }
    quint8 Byte()
    {
        Need(1);
        return quint8(D[P++]);
    }
    quint8 PeekByte()
    {
        Need(1);
        return quint8(D[P]);
    }
    template <typename T> T Fixed()
    {
        Need(sizeof(T));
        const T v = qFromLittleEndian<T>(D.constData() + P);
        P += sizeof(T);
        return v;
    }
    QByteArray Bytes(qint64 n)
    {
        Need(n);
        const QByteArray r = D.mid(P, n);
        P += n;
        return r;
    }
    QByteArray ShortString() { return Bytes(Byte()); }
    // A name or identifier: letters, digits, '_' and '.', not starting with a digit. Anything
    // else could not be written as form text.
    QByteArray Identifier(bool mayBeEmpty = false)
    {
        // Only an object's name and the end mark of a set may be empty; the other callers rely on
        // the refusal.
        const QByteArray s = ShortString();
        if (s.isEmpty() && !mayBeEmpty)
            InvalidFormat();
        for (qsizetype i = 0; i < s.size(); ++i)
            if (!(i == 0 ? IsFormNameStart(s[i]) : IsFormNameChar(s[i])))
                InvalidFormat();
        return s;
    }
    void Enter(int depth)
    {
        // Object and Value both pass through here with a depth that grows as they nest, so deep
        // nesting fails cleanly before the recursion can use up the stack.
        if (depth >= FormMaxDepth)
            InvalidFormat();
    }

    // A first byte with the high half 0xF holds flags: 0xF2 gives Flags 2. Any other first byte is
    // left in place as the length of the class name. Class and property names cannot be empty
    // here, so a zero byte can only mean the end of the properties or children.
    TFormObject Object(int depth)
    {
        Enter(depth);
        TFormObject o;
        if ((PeekByte() & 0xF0) == 0xF0) {
            o.Flags = Byte() & 0x0F;
            if (o.Flags & TFormObject::ffChildPos) {
                const TFormValue pos = Value(depth + 1);
                // A position stored as a 64-bit integer has another type and is refused too.
                if (pos.Type != TFormValueType::fvInteger)
                    InvalidFormat();
                o.ChildPos = pos.Int;
                // Kept so that the writer can store the position at the same width.
                o.ChildPosWidth = pos.IntWidth;
            }
        }
        o.ClassName = Identifier();
        o.Name = Identifier(true);
        while (PeekByte() != 0)
            o.Properties.append(Property(depth));
        ++P;
        while (PeekByte() != 0)
            o.Children.append(Object(depth + 1));
        ++P;
        return o;
    }

    TFormProperty Property(int depth)
    {
        TFormProperty p;
        p.Name = Identifier();
        p.Value = Value(depth + 1);
        return p;
    }

    // Reads the tag and then the payload it calls for. IntWidth and StringTag record which of
    // several layouts was used, which the value alone would not tell the writer.
    TFormValue Value(int depth)
    {
        Enter(depth);
        TFormValue v;
        const quint8 tag = Byte();
        switch (tag) {
        case tgNull:
            v.Type = TFormValueType::fvNull;
            break;
        case tgInt8:
            v.Type = TFormValueType::fvInteger;
            // The cast restores the sign: byte 0xFF is -1, not 255.
            v.Int = qint8(Byte());
            v.IntWidth = 1;
            break;
        case tgInt16:
            v.Type = TFormValueType::fvInteger;
            v.Int = Fixed<qint16>();
            v.IntWidth = 2;
            break;
        case tgInt32:
            v.Type = TFormValueType::fvInteger;
            v.Int = Fixed<qint32>();
            v.IntWidth = 4;
            break;
        case tgInt64:
            v.Type = TFormValueType::fvInt64;
            v.Int = Fixed<qint64>();
            v.IntWidth = 8;
            break;
        case tgExtended:
            Need(10);
            v.Type = TFormValueType::fvExtended;
            v.Float = ExtendedFromBytes(D.constData() + P);
            P += 10;
            break;
        case tgSingle: {
            // The bits are read as an integer first, which settles the byte order, and then copied
            // into the float. Infinity and NaN are refused, as for the extended type.
            const quint32 bits = Fixed<quint32>();
            float f;
            std::memcpy(&f, &bits, 4);
            if (!std::isfinite(f))
                InvalidFormat();
            v.Type = TFormValueType::fvSingle;
            v.Float = f;
            break;
        }
        case tgDouble:
        case tgDate: {
            const quint64 bits = Fixed<quint64>();
            double d;
            std::memcpy(&d, &bits, 8);
            if (!std::isfinite(d))
                InvalidFormat();
            v.Type = tag == tgDate ? TFormValueType::fvDate : TFormValueType::fvDouble;
            v.Float = d;
            break;
        }
        case tgCurrency:
            v.Type = TFormValueType::fvCurrency;
            // Kept as the raw 64-bit integer, so no rounding can creep in.
            v.Int = Fixed<qint64>();
            break;
        case tgString:
        case tgLString:
        case tgUTF8String: {
            // tgString has a one-byte length, up to 255; the other two have a four-byte length
            // counted in bytes.
            const QByteArray bytes = tag == tgString ? ShortString() : Bytes(Fixed<quint32>());
            if (tag == tgUTF8String) {
                const QString text = QString::fromUtf8(bytes);
                v.Type = TFormValueType::fvString;
                // Codes above 127 must be marked Coded, because the writer takes an unmarked one
                // for a byte of the code page and would convert it again.
                for (QChar c : text)
                    v.Chars.append({c.unicode(), c.unicode() < 32 || c.unicode() > 127});
            } else {
                v = TFormValue::String(bytes);
            }
            // Set after the branches because TFormValue::String replaces the whole value.
            v.StringTag = tag;
            break;
        }
        case tgWString: {
            const quint32 count = Fixed<quint32>();
            // count is in 16-bit units. Checking the bytes before reserve makes a false count fail
            // here instead of asking for a huge block.
            Need(qint64(count) * 2);
            v.Type = TFormValueType::fvString;
            v.StringTag = tag;
            v.Chars.reserve(count);
            for (quint32 i = 0; i < count; ++i) {
                const quint16 c = Fixed<quint16>();
                v.Chars.append({c, c < 32 || c > 127});
            }
            break;
        }
        case tgIdent:
            v.Type = TFormValueType::fvIdent;
            v.Text = Identifier();
            break;
        case tgFalse:
            v.Type = TFormValueType::fvFalse;
            break;
        case tgTrue:
            v.Type = TFormValueType::fvTrue;
            break;
        case tgNil:
            v.Type = TFormValueType::fvNil;
            break;
        case tgBinary:
            v.Type = TFormValueType::fvBinary;
            v.Text = Bytes(Fixed<quint32>());
            break;
        case tgSet:
            v.Type = TFormValueType::fvSet;
            for (;;) {
                // The set ends with an empty name, that is a single zero length byte.
                const QByteArray member = Identifier(true);
                if (member.isEmpty())
                    break;
                v.Members.append(member);
            }
            break;
        case tgList:
            v.Type = TFormValueType::fvList;
            // A zero tag closes the list, so a null value cannot be one of its items.
            while (PeekByte() != tgNull)
                v.Items.append(Value(depth + 1));
            ++P;
            break;
        case tgCollection:
            v.Type = TFormValueType::fvCollection;
            while (PeekByte() != tgNull) {
                TFormCollectionItem item;
                const quint8 next = PeekByte();
                // An item may begin with an integer index, then needs a tgList byte and its
                // properties up to a zero. The bytes 14, 1, 0, 0 are a collection with one item
                // that has neither index nor properties.
                if (next == tgInt8 || next == tgInt16 || next == tgInt32) {
                    item.HasIndex = true;
                    item.Index = Value(depth + 1);
                }
                if (Byte() != tgList)
                    InvalidFormat();
                while (PeekByte() != 0)
                    item.Properties.append(Property(depth + 1));
                ++P;
                v.CollectionItems.append(item);
            }
            ++P;
            break;
        default:
            InvalidFormat();
        }
        return v;
    }

    const QByteArray &D;
    qsizetype P = 0;
};

// Appends to Out what TBinaryReader reads, field by field. A name too long for its length byte
// throws and leaves Out incomplete, so it is of use only after Object returns.
class TBinaryWriter
{
public:
    QByteArray Out;

    void Object(const TFormObject &o)
    {
        if (o.Flags) {
            // Only the low four bits of Flags fit beside the 0xF0 mark.
            Out.append(char(0xF0 | (o.Flags & 0x0F)));
            if (o.Flags & TFormObject::ffChildPos)
                Integer(o.ChildPos, o.ChildPosWidth);
        }
        // Without flags, a length byte of 0xF0 or more would read as the flags byte.
        if (!o.Flags && o.ClassName.size() >= 0xF0)
            throw EFormError(QStringLiteral("Class name '%1...' is too long for the binary form")
                                 .arg(QString::fromLatin1(o.ClassName.left(32))));
        ShortString(o.ClassName);
        ShortString(o.Name);
        for (const TFormProperty &p : o.Properties)
            Property(p);
        Out.append('\0');
        for (const TFormObject &child : o.Children)
            Object(child);
        Out.append('\0');
    }

private:
    void ShortString(const QByteArray &s)
    {
        if (s.size() > 255)
            throw EFormError(QStringLiteral("Name '%1...' is too long for the binary form")
                                 .arg(QString::fromLatin1(s.left(32))));
        Out.append(char(s.size()));
        Out.append(s);
    }
    template <typename T> void Fixed(T v)
    {
        char buf[sizeof(T)];
        qToLittleEndian<T>(v, buf);
        Out.append(buf, sizeof(T));
    }
    void Integer(qint64 v, int width)
    {
        // Width 0 means that none was recorded, and the smallest that fits is chosen: 127 takes 1
        // byte, 128 takes 2 and 40000 takes 4. A recorded width is used as it stands, so the value
        // must fit it.
        if (width == 0)
            width = (v >= -128 && v <= 127) ? 1 : (v >= -32768 && v <= 32767) ? 2 : (v >= INT32_MIN && v <= INT32_MAX) ? 4 : 8;
        switch (width) {
        case 1:
            Out.append(char(tgInt8));
            Out.append(char(qint8(v)));
            break;
        case 2:
            Out.append(char(tgInt16));
            Fixed<qint16>(qint16(v));
            break;
        case 4:
            Out.append(char(tgInt32));
            Fixed<qint32>(qint32(v));
            break;
        default:
            Out.append(char(tgInt64));
            Fixed<qint64>(v);
        }
    }
    void Property(const TFormProperty &p)
    {
        ShortString(p.Name);
        Value(p.Value);
    }
    void String(const TFormValue &v)
    {
        // Goes wide if the string was read that way or if a character cannot stand as one code
        // page byte: a code above 255, or a Coded one above 127. An uncoded 0xE9 stays narrow,
        // since it is already a byte of the code page.
        bool wide = v.StringTag == tgWString || v.StringTag == tgUTF8String;
        for (const TFormChar &c : v.Chars)
            if (c.Code > 255 || (c.Coded && c.Code > 127))
                wide = true;
        if (wide) {
            // Bytes that stood in quotes are characters of the code page.
            QString text;
            text.reserve(v.Chars.size());
            for (const TFormChar &c : v.Chars) {
                if (!c.Coded && c.Code > 127)
                    text += ToUnicodeChar(quint8(c.Code));
                else
                    text += QChar(c.Code);
            }
            if (v.StringTag == tgUTF8String) {
                const QByteArray utf8 = text.toUtf8();
                Out.append(char(tgUTF8String));
                Fixed<quint32>(quint32(utf8.size()));
                Out.append(utf8);
                return;
            }
            Out.append(char(tgWString));
            // Counts 16-bit units, as the reader expects, while the UTF-8 branch counts bytes.
            Fixed<quint32>(quint32(text.size()));
            for (QChar c : text)
                Fixed<quint16>(c.unicode());
            return;
        }
        const QByteArray bytes = v.StringBytes();
        // Up to 255 bytes fit the short form. A string read as tgLString keeps the long form even
        // when it is short.
        if (bytes.size() <= 255 && v.StringTag != tgLString) {
            Out.append(char(tgString));
            Out.append(char(bytes.size()));
        } else {
            Out.append(char(tgLString));
            Fixed<quint32>(quint32(bytes.size()));
        }
        Out.append(bytes);
    }
    static QChar ToUnicodeChar(quint8 byte);

public:
    void Value(const TFormValue &v)
    {
        switch (v.Type) {
        case TFormValueType::fvNull:
            Out.append(char(tgNull));
            break;
        case TFormValueType::fvInteger:
        case TFormValueType::fvInt64:
            // fvInt64 is held at 8 bytes; choosing by size would turn a small one into an
            // fvInteger when read back.
            Integer(v.Int, v.Type == TFormValueType::fvInt64 ? 8 : v.IntWidth);
            break;
        case TFormValueType::fvExtended: {
            char buf[10];
            ExtendedToBytes(v.Float, buf);
            Out.append(char(tgExtended));
            Out.append(buf, 10);
            break;
        }
        case TFormValueType::fvSingle: {
            const float f = float(v.Float);
            quint32 bits;
            std::memcpy(&bits, &f, 4);
            Out.append(char(tgSingle));
            Fixed<quint32>(bits);
            break;
        }
        case TFormValueType::fvDouble:
        case TFormValueType::fvDate: {
            const double d = double(v.Float);
            quint64 bits;
            std::memcpy(&bits, &d, 8);
            Out.append(char(v.Type == TFormValueType::fvDate ? tgDate : tgDouble));
            Fixed<quint64>(bits);
            break;
        }
        case TFormValueType::fvCurrency:
            Out.append(char(tgCurrency));
            Fixed<qint64>(v.Int);
            break;
        case TFormValueType::fvString:
            String(v);
            break;
        case TFormValueType::fvIdent:
            Out.append(char(tgIdent));
            ShortString(v.Text);
            break;
        case TFormValueType::fvFalse:
            Out.append(char(tgFalse));
            break;
        case TFormValueType::fvTrue:
            Out.append(char(tgTrue));
            break;
        case TFormValueType::fvNil:
            Out.append(char(tgNil));
            break;
        case TFormValueType::fvBinary:
            Out.append(char(tgBinary));
            Fixed<quint32>(quint32(v.Text.size()));
            Out.append(v.Text);
            break;
        case TFormValueType::fvSet:
            Out.append(char(tgSet));
            for (const QByteArray &m : v.Members)
                ShortString(m);
            // The zero is the empty name at which the reader stops.
            Out.append('\0');
            break;
        case TFormValueType::fvList:
            Out.append(char(tgList));
            for (const TFormValue &item : v.Items)
                Value(item);
            Out.append(char(tgNull));
            break;
        case TFormValueType::fvCollection:
            Out.append(char(tgCollection));
            for (const TFormCollectionItem &item : v.CollectionItems) {
                // The index must come before the tgList byte, where the reader looks for it.
                if (item.HasIndex)
                    Value(item.Index);
                Out.append(char(tgList));
                for (const TFormProperty &p : item.Properties)
                    Property(p);
                Out.append('\0');
            }
            Out.append(char(tgNull));
            break;
        }
    }
};

// If the byte decodes to nothing, its own value serves as the character code, so the string keeps
// its length.
QChar TBinaryWriter::ToUnicodeChar(quint8 byte)
{
    const QString s = ToUnicode(QByteArray(1, char(byte)));
    return s.isEmpty() ? QChar(byte) : s.at(0);
}

// The header's length when data starts with a well-formed resource header; -1 otherwise.
qsizetype HeaderLength(const QByteArray &data, quint32 *size = nullptr)
{
    // The header is three fixed bytes, a name ended by a zero, two more bytes and a four-byte
    // size. With the name "AB" the zero is at 5, the size at 8 and the header is 5 + 7 = 12 long.
    if (data.size() < 3 || quint8(data[0]) != 0xFF || quint8(data[1]) != 10 || data[2] != 0)
        return -1;
    const qsizetype nameEnd = data.indexOf('\0', 3);
    if (nameEnd < 0 || nameEnd + 7 > data.size())
        return -1;
    const qsizetype length = nameEnd + 7;
    if (size)
        *size = qFromLittleEndian<quint32>(data.constData() + nameEnd + 3);
    return length;
}

} // namespace

TFormObject TBinaryForm::Read(const QByteArray &data)
{
    TBinaryReader reader(data);
    return reader.ReadRoot();
}

QByteArray TBinaryForm::Write(const TFormObject &object)
{
    TBinaryWriter writer;
    writer.Out = Signature;
    writer.Object(object);
    return writer.Out;
}

QByteArray TBinaryForm::ResourceData(const QByteArray &data)
{
    quint32 size = 0;
    const qsizetype header = HeaderLength(data, &size);
    // Fewer bytes than the header promises are an error; bytes beyond the promised size are cut
    // off.
    if (header < 0 || qint64(size) > data.size() - header)
        InvalidFormat();
    return data.mid(header, size);
}

TFormObject TBinaryForm::ReadResource(const QByteArray &data) { return Read(ResourceData(data)); }

QByteArray TBinaryForm::WriteResource(const TFormObject &object, const QByteArray &resourceName)
{
    // Written first because its size goes into the header before it.
    const QByteArray body = Write(object);
    QByteArray out;
    out.append(char(0xFF));
    out.append(char(10));
    out.append('\0');
    out.append(resourceName.toUpper());
    out.append('\0');
    // HeaderLength skips this byte and the next without checking them.
    out.append(char(0x30));
    out.append(char(0x10));
    char size[4];
    qToLittleEndian<quint32>(quint32(body.size()), size);
    out.append(size, 4);
    out.append(body);
    return out;
}

// Looks at the signature alone, so Read may still throw on what follows.
bool TBinaryForm::IsBinaryForm(const QByteArray &data) { return data.startsWith(Signature); }

bool TBinaryForm::HasResourceHeader(const QByteArray &data) { return HeaderLength(data) >= 0; }

// Data with neither a signature nor a resource header is taken for text already and returned
// unchanged. Damaged binary data throws EFormError and does not pass through as text.
QByteArray TBinaryForm::DesignToText(const QByteArray &design)
{
    if (IsBinaryForm(design))
        return TFormText::Write(Read(design));
    if (HasResourceHeader(design))
        return TFormText::Write(ReadResource(design));
    return design;
}
