#pragma once

// ObjectScript's numbers: decimal floating point with a sign, an unsigned 64-bit mantissa (at
// most 19 significant digits, so every 19-digit integer such as 2**63 is exact) and a decimal
// exponent, so that arithmetic and its printed form match
// the server: 1/3 is .3333333333333333333, halves print as .5, integers without a point.

#include <QByteArray>

#include <cstdint>

namespace devserver {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }

class Number
{
public:
    Number() = default;
    static Number fromInt(qint64 v) { return make(v, 0); }
    static Number fromLongDouble(long double v);

    // Numeric interpretation of the longest numeric prefix of text ("12abc" is 12, "abc" 0,
    // "--3" 3, "1E3" 1000). `consumed` receives how many bytes took part.
    static Number parse(const char *text, int length, int *consumed = nullptr);
    static Number parse(const QByteArray &text) { return parse(text.constData(), int(text.size())); }

    // True when text is a number in its canonical form ("10", "-1.5", ".5"; not "010",
    // "1.0", "+1", "1E3", "-0").
    static bool isCanonical(const char *text, int length);
    static bool isCanonical(const QByteArray &text) { return isCanonical(text.constData(), int(text.size())); }
    // Canonical text of the number.
    QByteArray toText() const;
    static QByteArray canonical(const QByteArray &text) { return parse(text).toText(); }

    // The mantissa's magnitude (at most 9999999999999999999); the sign is isNegative().
    quint64 magnitude() const { return FMagnitude; }
    int exponent() const { return FExponent; }
    bool isZero() const { return FMagnitude == 0; }
    bool isNegative() const { return FNegative; }
    bool isInteger() const { return FExponent >= 0; }
    // Truncated toward zero, saturated to the 64-bit range.
    qint64 toInt64() const;
    long double toLongDouble() const;

    Number operator-() const { return make(-signedMantissa(), FExponent); }
    Number operator+(const Number &o) const;
    Number operator-(const Number &o) const { return *this + (-o); }
    Number operator*(const Number &o) const;
    // These throw NumberError on a zero divisor.
    Number operator/(const Number &o) const;
    Number intDiv(const Number &o) const; // '\': truncated toward zero
    Number modulo(const Number &o) const; // '#': the sign of the divisor
    Number power(const Number &o) const; // '**'
    Number truncated() const;

    int compare(const Number &o) const;
    bool operator<(const Number &o) const { return compare(o) < 0; }
    bool operator>(const Number &o) const { return compare(o) > 0; }
    bool operator==(const Number &o) const
    {
        return FMagnitude == o.FMagnitude && FNegative == o.FNegative && FExponent == o.FExponent;
    }

    // Rounds m * 10^e to a 19-digit mantissa (halves away from zero) and normalises.
    static Number make(__int128 m, int e);

private:
    __int128 signedMantissa() const { return FNegative ? -static_cast<__int128>(FMagnitude) : FMagnitude; }

    quint64 FMagnitude = 0;
    bool FNegative = false; // never set for zero
    int FExponent = 0; // value = ±magnitude * 10^exponent; magnitude has no trailing zeros
};

struct NumberError
{
    enum Kind { Divide, MaxNumber, IllegalValue } kind;
};

} // namespace devserver
