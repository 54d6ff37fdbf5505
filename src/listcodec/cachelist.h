#pragma once

#include <QByteArray>
#include <QList>

// One value for TCacheList::Build: an integer, a decimal, 8-bit text, or undefined
// (an omitted argument). There is deliberately no QString constructor: text meets the
// server as bytes, converted at the GUI edge.
class TListValue
{
public:
    enum Kind { Undefined, Integer, Decimal, Text };

    TListValue() = default;
    TListValue(int v) : FKind(Integer), FInt(v) {}
    TListValue(qint64 v) : FKind(Integer), FInt(v) {}
    TListValue(double v) : FKind(Decimal), FDouble(v) {}
    TListValue(const QByteArray &v) : FKind(Text), FText(v) {}
    TListValue(const char *v) : FKind(Text), FText(v) {}

    Kind kind() const { return FKind; }
    qint64 toInteger() const { return FInt; }
    double toDecimal() const { return FDouble; }
    const QByteArray &toText() const { return FText; }

private:
    Kind FKind = Undefined;
    qint64 FInt = 0;
    double FDouble = 0;
    QByteArray FText;
};

// Encoder and decoder of the server's $LISTBUILD format. A list is the plain concatenation of
// its elements; at most 32768 bytes are built here.
class TCacheList
{
public:
    static constexpr int MaxListLength = 32768;
    static constexpr int Scale = 8;

    TCacheList() = default;
    explicit TCacheList(const QByteArray &data) { SetData(data); }
    static TCacheList CreateFromValues(const QList<TListValue> &values);

    void SetData(const QByteArray &data);
    const QByteArray &Data() const { return FData; }

    int Count() const; // 0 for a malformed list
    QByteArray Item(int i) const; // 1-based; empty outside 1..Count
    qint64 ItemAsInteger(int i) const; // 0 when the element is not a decimal integer
    bool ItemIsNumber(int i) const; // the element is stored as an integer or a decimal
    void SetItem(int i, const QByteArray &text);

    // Encodes values into list; raises ETolvanUserError past MaxListLength bytes.
    static void Build(const QList<TListValue> &values, QByteArray &list);
    static QByteArray Build(const QList<TListValue> &values);

    // Body (type byte and data) of one value, and the header that frames a body.
    static QByteArray EncodeValue(const TListValue &value);
    static QByteArray Frame(const QByteArray &body);
    // Text of a decimal M / 10^(256 - e) in the general 15-digit format with '.'.
    static QByteArray DecimalText(double mantissa, int exponentByte);

private:
    // Offset of element i (1-based) and its total size; false when out of range.
    bool Locate(int i, int &offset, int &size) const;

    QByteArray FData;
    mutable bool FCountValid = false;
    mutable int FCount = 0;
};
