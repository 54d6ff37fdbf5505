#pragma once

// The source lines of a routine as the routine globals hold them: ^G(name,0,0) is the line
// count and ^G(name,0,n) line n. Only the lines that are stored are read, so a count that
// claims far more lines than exist costs no more than the lines themselves.

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace devserver {

class Store;

struct NumberedLine
{
    qint64 number = 0; // 1-based
    QByteArray text;
};

struct RoutineSource
{
    qint64 count = 0; // the stored line count; lines past it do not belong
    std::vector<NumberedLine> lines; // stored lines within 1..count, in order

    // Lines 1..n of a plain list.
    static RoutineSource fromLines(const QList<QByteArray> &lines);
};

// nullopt when the routine has no line count in `global` (it does not exist).
std::optional<RoutineSource> readRoutineSource(const Store &store, const QByteArray &ns, const QByteArray &global,
                                               const QByteArray &name);

} // namespace devserver
