/*
 * Packs rows into large byte blocks and reads single values back out of them. append writes the
 * count of values, then each value after its length, and notes where the row begins; value finds
 * that start and skips forward to the column.
 */
#include "devserver/library/queryrun.h"

#include "devserver/store/steps.h"

#include <algorithm>

namespace devserver {

namespace {

// Writes seven bits per byte, lowest first, with the top bit set while more follow: 300 becomes
// 0xAC 0x02.
void putLength(QByteArray &to, qsizetype length)
{
    auto n = quint64(length);
    while (n >= 0x80) {
        to.append(char((n & 0x7F) | 0x80));
        n >>= 7;
    }
    to.append(char(n));
}

qsizetype getLength(const char *&at)
{
    quint64 n = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(*at++);
        n |= quint64(byte & 0x7F) << shift;
        if (!(byte & 0x80))
            return qsizetype(n);
    }
}

} // namespace

void PackedRows::append(const QueryRow &row)
{
    // Ten bytes is the most a 64-bit length can take at seven bits each.
    qsizetype bytes = 10; // the count of values
    for (const QByteArray &v : row)
        bytes += 10 + v.size();
    // A row never spans two blocks; one larger than BlockSize gets a block of its own size.
    if (FBlocks.empty() || FBlocks.back().capacity() - FBlocks.back().size() < bytes) {
        FBlocks.emplace_back();
        FBlocks.back().reserve(std::max(BlockSize, bytes));
    }
    QByteArray &block = FBlocks.back();
    if (FStarts.empty() || qsizetype(FStarts.back().size()) == ChunkRows) {
        FStarts.emplace_back();
        FStarts.back().reserve(size_t(ChunkRows));
    }
    FStarts.back().push_back({std::uint32_t(FBlocks.size() - 1), std::uint32_t(block.size())});
    putLength(block, row.size());
    for (const QByteArray &v : row) {
        putLength(block, v.size());
        block.append(v);
    }
    ++FCount;
}

void PackedRows::takeInSteps(QList<QueryRow> &rows)
{
    for (const QueryRow &row : std::as_const(rows)) {
        steps::step();
        append(row);
    }
    steps::releaseInSteps(rows);
}

QByteArray PackedRows::value(qsizetype row, qsizetype column) const
{
    if (row < 0 || row >= FCount || column < 0)
        return {};
    // Chunks are filled completely before the next begins, so row 5000 is entry 904 of chunk 1.
    const Start start = FStarts[size_t(row / ChunkRows)][size_t(row % ChunkRows)];
    const char *at = FBlocks[start.block].constData() + start.offset;
    const qsizetype count = getLength(at);
    if (column >= count)
        return {};
    // getLength first moves at past the length, then the addition skips the value.
    for (qsizetype c = 0; c < column; ++c)
        at += getLength(at);
    const qsizetype length = getLength(at);
    return QByteArray(at, length);
}

void PackedRows::clear()
{
    FBlocks.clear();
    FStarts.clear();
    FCount = 0;
}

} // namespace devserver
