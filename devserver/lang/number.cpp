/*
 * Does decimal arithmetic on a sign, a mantissa and a power of ten, using 128-bit integers so that
 * intermediate results have room beyond the 19 digits that are stored. Text enters through parse
 * and leaves through toText. The operators scale, multiply or divide mantissas and hand the raw
 * result to make, which rounds it, strips trailing zeros and checks the range. Equality and
 * compare rely on that normal form, in which a value has a single representation. Overflow, zero
 * divisors and powers without a real result are thrown as NumberError.
 */
#include "devserver/lang/number.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace devserver {

namespace {

using i128 = __int128;
using u128 = unsigned __int128;

constexpr int MaxExponent = 400; // below its negative a result underflows to zero
constexpr int MaxScale = 127; // the largest decimal exponent of a 19-digit mantissa
// n must not exceed 38, because 10^39 no longer fits 128 bits; zero or a negative n gives 1.
constexpr u128 Pow10(int n)
{
    u128 v = 1;
    while (n-- > 0)
        v *= 10;
    return v;
}

int digitCount(u128 v)
{
    int n = 1;
    while (v >= 10) {
        v /= 10;
        ++n;
    }
    return n;
}

} // namespace

// The order of the steps matters: cut to 19 digits, strip zeros, and judge the exponent last, once
// it is final. For example m = 1500 with e = -2 ends as 15 with e = 0.
Number Number::make(i128 m, int e)
{
    const bool negative = m < 0;
    u128 u = negative ? u128(-m) : u128(m);
    if (u == 0)
        return Number();
    // At most 19 digits; halves round away from zero.
    constexpr u128 limit = Pow10(19) - 1;
    while (u > limit) {
        const int dropped = int(u % 10);
        u /= 10;
        if (dropped >= 5)
            ++u;
        ++e;
    }
    // Ends because u is not zero here. Without this, 10E0 and 1E1 would be the same value in two
    // forms, and operator== would tell them apart.
    while (u % 10 == 0) {
        u /= 10;
        ++e;
    }
    // The largest number is 9223372036854775807E127, as the server's.
    constexpr u128 largest = u128(std::numeric_limits<qint64>::max());
    // Below e = 127 a 19-digit mantissa cannot pass the limit. From there on the limit is scaled
    // down rather than u scaled up: at e = 145 it is 9223372036854775807 / 10^18 = 9, so 9E145 is
    // accepted and 1E146 throws.
    if (e >= MaxScale && (e - MaxScale > 18 || u > largest / Pow10(e - MaxScale)))
        throw NumberError{NumberError::MaxNumber};
    if (e < -MaxExponent)
        return Number(); // underflows to zero
    Number n;
    n.FMagnitude = quint64(u);
    n.FNegative = negative;
    n.FExponent = e;
    return n;
}

// Gathers up to 36 significant digits in m and the power of ten in shift, then leaves the rest to
// make. "-12.50x" gives m = 1250, shift = -2 and consumed = 6, which make turns into -125E-1.
Number Number::parse(const char *s, int len, int *consumed)
{
    int i = 0;
    bool negative = false;
    while (i < len && (s[i] == '+' || s[i] == '-')) {
        if (s[i] == '-')
            negative = !negative;
        ++i;
    }
    u128 m = 0;
    int digits = 0; // significant digits kept in m
    int shift = 0; // exponent correction for digits dropped or after the point
    int roundDigit = -1;
    bool any = false;
    auto take = [&](int d, bool fraction) {
        any = true;
        // Leading zeros take no room in m, but after the point they still move the value: ".05"
        // ends with m = 5 and shift = -2.
        if (digits == 0 && d == 0) {
            if (fraction)
                --shift;
            return;
        }
        if (digits < 36) {
            m = m * 10 + u128(d);
            ++digits;
            if (fraction)
                --shift;
        } else {
            if (roundDigit < 0)
                roundDigit = d;
            // An integer digit that no longer fits m still multiplies the value by ten; a fraction
            // digit dropped here does not.
            if (!fraction)
                ++shift;
        }
    };
    while (i < len && isDigit(s[i]))
        take(s[i++] - '0', false);
    int end = i;
    // A point belongs to the number only if a digit follows, so "12." consumes two bytes.
    if (i < len && s[i] == '.' && i + 1 < len && isDigit(s[i + 1])) {
        ++i;
        while (i < len && isDigit(s[i]))
            take(s[i++] - '0', true);
        end = i;
    }
    if (any && i < len && (s[i] == 'E' || s[i] == 'e')) {
        // j runs ahead while end stays behind until a digit is seen, so "1E+" consumes one byte
        // and leaves the rest to the caller.
        int j = i + 1;
        bool expNegative = false;
        if (j < len && (s[j] == '+' || s[j] == '-')) {
            expNegative = s[j] == '-';
            ++j;
        }
        if (j < len && isDigit(s[j])) {
            long exp = 0;
            while (j < len && isDigit(s[j])) {
                // Stops exp from growing past 999999, so a long run of digits cannot overflow it.
                if (exp < 100000)
                    exp = exp * 10 + (s[j] - '0');
                ++j;
            }
            shift += int(expNegative ? -exp : exp);
            end = j;
        }
    }
    if (consumed)
        *consumed = any ? end : 0;
    // Comes before the range checks, so "0E999" is zero and not an error.
    if (!any || m == 0)
        return Number();
    if (roundDigit >= 5)
        ++m;
    if (shift > MaxExponent + 40)
        throw NumberError{NumberError::MaxNumber};
    // m has at most 37 digits here, so make would underflow such a value to zero anyway.
    if (shift < -MaxExponent - 40)
        return Number();
    return make(negative ? -i128(m) : i128(m), shift);
}

bool Number::isCanonical(const char *s, int len)
{
    if (len <= 0)
        return false;
    // Fast path: a plain integer without a leading zero.
    int i = s[0] == '-' ? 1 : 0;
    if (i < len && len - i <= 18) {
        bool plain = true;
        for (int k = i; k < len; ++k)
            if (!isDigit(s[k])) {
                plain = false;
                break;
            }
        // "0" passes, while "-0" and "007" fail on their leading zero.
        if (plain)
            return len > i && (s[i] != '0' || (len == 1));
    }
    // Other text has to survive a round trip: "1.50" parses to 15E-1, prints as "1.5" and so is
    // not canonical.
    int consumed = 0;
    Number n;
    try {
        n = parse(s, len, &consumed);
    } catch (const NumberError &) {
        return false;
    }
    if (consumed != len)
        return false;
    const QByteArray t = n.toText();
    return t.size() == len && memcmp(t.constData(), s, size_t(len)) == 0;
}

QByteArray Number::toText() const
{
    if (FMagnitude == 0)
        return QByteArray("0", 1);
    char buf[32];
    const bool negative = FNegative;
    const int n = std::snprintf(buf, sizeof buf, "%llu", static_cast<unsigned long long>(FMagnitude));
    QByteArray out;
    out.reserve(n + (FExponent > 0 ? FExponent : -FExponent) + 3);
    if (negative)
        out += '-';
    if (FExponent >= 0) {
        out.append(buf, n);
        out.append(FExponent, '0');
    } else {
        // Counts the digits that stand before the point: 15E-1 has 2 - 1 = 1 and prints "1.5",
        // while 5E-3 has 1 - 3 = -2 and prints ".005" with two zeros filled in.
        const int point = n + FExponent;
        if (point > 0) {
            out.append(buf, point);
            out += '.';
            out.append(buf + point, n - point);
        } else {
            out += '.';
            out.append(-point, '0');
            out.append(buf, n);
        }
    }
    return out;
}

qint64 Number::toInt64() const
{
    if (FExponent >= 0) {
        // Zero is stored with exponent 0, so a value that gets here is at least 10^19 in size and
        // lies outside the 64-bit range.
        if (FExponent > 18)
            return FNegative ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
        const i128 v = signedMantissa() * i128(Pow10(FExponent));
        if (v > std::numeric_limits<qint64>::max())
            return std::numeric_limits<qint64>::max();
        if (v < std::numeric_limits<qint64>::min())
            return std::numeric_limits<qint64>::min();
        return qint64(v);
    }
    // The magnitude is below 10^19, so such a value is a fraction smaller than one.
    if (FExponent < -19)
        return 0;
    return qint64(signedMantissa() / i128(Pow10(-FExponent)));
}

long double Number::toLongDouble() const
{
    const long double m = static_cast<long double>(FMagnitude);
    return (FNegative ? -m : m) * std::pow(10.0L, static_cast<long double>(FExponent));
}

Number Number::fromLongDouble(long double v)
{
    if (!std::isfinite(v))
        throw NumberError{NumberError::MaxNumber};
    char buf[64];
    // Prints 18 significant digits, one fewer than the mantissa could hold.
    std::snprintf(buf, sizeof buf, "%.17Le", v);
    return parse(buf, int(strlen(buf)));
}

Number Number::operator+(const Number &o) const
{
    if (o.FMagnitude == 0)
        return *this;
    if (FMagnitude == 0)
        return o;
    // Brings both operands to the lower exponent: for 1.5 + .25, hi is 15E-1 and diff is 1, so the
    // sum is 150 + 25 = 175 at exponent -2.
    const Number *hi = this, *lo = &o;
    if (hi->FExponent < lo->FExponent)
        std::swap(hi, lo);
    int diff = hi->FExponent - lo->FExponent;
    i128 lm = lo->signedMantissa();
    int le = lo->FExponent;
    const u128 hm = hi->FMagnitude;
    // Keep the scaled larger mantissa within 37 digits; the smaller operand's lowest digits
    // then lie below the result's precision.
    while (diff > 0 && digitCount(hm) + diff > 37) {
        const int dropped = int((lm < 0 ? -lm : lm) % 10);
        lm /= 10;
        // Once lm has shrunk to 0 it no longer shows a sign, so the sign comes from lo: -7 becomes
        // 0 and then -1.
        if (dropped >= 5)
            lm += lm < 0 || (lm == 0 && lo->FNegative) ? -1 : 1;
        ++le;
        --diff;
    }
    const i128 sum = hi->signedMantissa() * i128(Pow10(diff)) + lm;
    return make(sum, le);
}

Number Number::operator*(const Number &o) const
{
    // Two 19-digit magnitudes multiply to below 10^38, within the signed 128-bit range.
    return make(signedMantissa() * o.signedMantissa(), FExponent + o.FExponent);
}

Number Number::operator/(const Number &o) const
{
    if (o.FMagnitude == 0)
        throw NumberError{NumberError::Divide};
    if (FMagnitude == 0)
        return Number();
    const bool negative = FNegative != o.FNegative;
    const u128 d = o.FMagnitude;
    u128 r = FMagnitude;
    u128 q = r / d;
    r %= d;
    int e = FExponent - o.FExponent;
    // Long division until 20 significant digits: one more than the mantissa keeps, to round.
    constexpr u128 enough = Pow10(19);
    // For 1 / 3, q starts at 0 and collects twenty 3s while e falls to -20; make then cuts it to
    // nineteen. An exact quotient stops early: 2 / 4 is 5 at e = -1.
    while (q < enough && r != 0) {
        r *= 10;
        q = q * 10 + r / d;
        r %= d;
        --e;
    }
    const i128 sq = i128(q);
    return make(negative ? -sq : sq, e);
}

Number Number::truncated() const
{
    if (FExponent >= 0)
        return *this;
    if (FExponent < -19)
        return Number();
    return make(signedMantissa() / i128(Pow10(-FExponent)), 0);
}

Number Number::intDiv(const Number &o) const
{
    if (o.FMagnitude == 0)
        throw NumberError{NumberError::Divide};
    // On a common exponent both mantissas stay below 10^38, and the truncated quotient is
    // exact; the quotient rounded to 19 digits could step up to the next integer.
    const int low = std::min(FExponent, o.FExponent);
    if (FExponent - low <= 18 && o.FExponent - low <= 18)
        return make(signedMantissa() * i128(Pow10(FExponent - low))
                        / (o.signedMantissa() * i128(Pow10(o.FExponent - low))),
                    0);
    return (*this / o).truncated();
}

Number Number::modulo(const Number &o) const
{
    if (o.FMagnitude == 0)
        throw NumberError{NumberError::Divide};
    // Only operands without trailing zeros have exponent 0; 10 is stored as 1E1 and takes the
    // general path below.
    if (FExponent == 0 && o.FExponent == 0) {
        const i128 a = signedMantissa(), b = o.signedMantissa();
        i128 r = a % b;
        // C++ gives the remainder the sign of the dividend, so it is moved over: -7 # 3 is -1 and
        // then 2.
        if (r != 0 && ((r < 0) != (b < 0)))
            r += b;
        return make(r, 0);
    }
    Number q = (*this / o).truncated();
    Number r = *this - q * o;
    if (!r.isZero() && (r.isNegative() != o.isNegative()))
        r = r + o;
    return r;
}

Number Number::power(const Number &o) const
{
    // Tested before the zero base, so 0 ** 0 is 1.
    if (o.isZero())
        return fromInt(1);
    if (isZero()) {
        if (o.isNegative())
            throw NumberError{NumberError::Divide};
        return Number();
    }
    // Squares the base once per bit of n and multiplies in the bits that are set: 2 ** 10 is 4 *
    // 256. toInt64 saturates, so a huge exponent fails this test instead of wrapping into it.
    if (o.isInteger() && o.toInt64() > -100000 && o.toInt64() < 100000) {
        qint64 n = o.toInt64();
        const bool invert = n < 0;
        if (invert)
            n = -n;
        Number result = fromInt(1), base = *this;
        while (n) {
            if (n & 1)
                result = result * base;
            n >>= 1;
            // Squaring after the last bit could throw for a result that fits: 1E40 ** 2 would go
            // on to compute 1E160.
            if (n)
                base = base * base;
        }
        return invert ? fromInt(1) / result : result;
    }
    // Reached with a fractional exponent or an integer one outside the loop's range; a negative
    // base is refused for both.
    if (isNegative())
        throw NumberError{NumberError::IllegalValue};
    return fromLongDouble(std::pow(toLongDouble(), o.toLongDouble()));
}

int Number::compare(const Number &o) const
{
    if (*this == o)
        return 0;
    const Number d = *this - o;
    return d.FNegative ? -1 : (d.FMagnitude > 0 ? 1 : 0);
}

} // namespace devserver
