#pragma once

// What a class query's implementation is given and gives back: the run (the store, the
// namespace, the class asked and the arguments) and its rows. The queries themselves are in
// classqueries.h; the implementations are registered there.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

namespace devserver {

class Store;

using QueryRow = QList<QByteArray>;

struct QueryRun
{
    Store &store;
    QByteArray nameSpace;
    QByteArray className; // the class the query was asked of (a subclass of the defining one)
    QList<QByteArray> args;
    QString fileRoot; // where the server's files are (queries over server pages)
};

// The rows of an answer held while a result set is read: each row's values one after another,
// each after its length, in blocks of 64 KB, and where each row begins in chunks of 4096. A large
// answer costs little more than its bytes, and it is freed with one free per block or chunk, not
// one per value, so dropping a result set (a SET over the variable holding it) does not hold the
// server for a time that grows with its rows.
class PackedRows
{
public:
    void append(const QueryRow &row);
    // Takes every row of `rows` in, with a step between rows, and frees them a piece at a time.
    void takeInSteps(QList<QueryRow> &rows);
    qsizetype size() const { return FCount; }
    // The value in `column` (from 0) of `row`; empty past the row's values.
    QByteArray value(qsizetype row, qsizetype column) const;
    void clear();

private:
    struct Start
    {
        std::uint32_t block;
        std::uint32_t offset;
    };
    static constexpr qsizetype BlockSize = 64 * 1024;
    static constexpr qsizetype ChunkRows = 4096;

    std::vector<QByteArray> FBlocks;
    std::vector<std::vector<Start>> FStarts;
    qsizetype FCount = 0;
};

} // namespace devserver
