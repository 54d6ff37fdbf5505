#pragma once

#include <QByteArray>

#include <iterator>

// The kinds of server objects the studio edits. The numeric values are stored and compared
// as numbers elsewhere, so they must not change.
enum class TObjectKind : int {
    None = 0,
    Class = 1, // CLS
    Include = 2, // INC
    Int = 3, // INT routine
    Mac = 4, // MAC routine
    Bas = 5, // Basic routine
    Csp = 6, // CSP page
    Csr = 7, // CSR page
    Project = 8, // PRJ
};

// The three-letter extension of a kind ("CLS", "INC", ...); empty for None.
inline QByteArray ObjectKindExtension(TObjectKind kind)
{
    static const char *const names[] = {"", "CLS", "INC", "INT", "MAC", "BAS", "CSP", "CSR", "PRJ"};
    const int i = int(kind);
    return i >= 0 && i < int(std::size(names)) ? QByteArray(names[i]) : QByteArray();
}
