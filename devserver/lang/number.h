#pragma once

// ObjectScript's numbers: decimal floating point with a 64-bit mantissa (at most 19
// significant digits) and a decimal exponent, so that arithmetic and its printed form match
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

    qint64 mantissa() const { return FMantissa; }
    int exponent() const { return FExponent; }
    bool isZero() const { return FMantissa == 0; }
    bool isNegative() const { return FMantissa < 0; }
    bool isInteger() const { return FExponent >= 0; }
    // Truncated toward zero, saturated to the 64-bit range.
    qint64 toInt64() const;
    long double toLongDouble() const;

    Number operator-() const { return make(-static_cast<__int128>(FMantissa), FExponent); }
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
    bool operator==(const Number &o) const { return FMantissa == o.FMantissa && FExponent == o.FExponent; }

    // Rounds m * 10^e to a 64-bit mantissa (halves away from zero) and normalises.
    static Number make(__int128 m, int e);

private:
    qint64 FMantissa = 0;
    int FExponent = 0; // value = mantissa * 10^exponent; mantissa has no trailing zeros
};

struct NumberError
{
    enum Kind { Divide, MaxNumber, IllegalValue } kind;
};

} // namespace devserver
