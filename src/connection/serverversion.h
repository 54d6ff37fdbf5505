#pragma once

#include <QByteArray>

#include <compare>

// The server's version as major and minor numbers, compared as numbers: 4.10 is above 4.2 and
// below 5.0. Read from the answer of $$GetVersion^%apiOBJ(), whose fourth blank-separated word
// is "major.minor[.build]"; a part that is not a number counts 0.
struct TServerVersion
{
    int Major = 0;
    int Minor = 0;

    static TServerVersion FromAnswer(const QByteArray &answer);
    bool Known() const { return Major != 0 || Minor != 0; }
    bool AtLeast(int major, int minor) const { return *this >= TServerVersion{major, minor}; }
    auto operator<=>(const TServerVersion &) const = default;
};
