/*
 * Keeps key-value entries sorted by key bytes in a list of bounded leaves, while the bytes
 * themselves lie in chunks that are filled from front to back. Lookups pick a leaf by its first
 * key and then search inside it; set and erase find their place the same way and afterwards
 * rebalance leaves or compact the chunks. FLive and FGarbage count the bytes in use and given up,
 * and decide when compaction runs. Compaction moves the bytes, so a key or value view taken
 * earlier does not survive a set or erase that triggers it.
 */
#include "devserver/store/heldnodes.h"

#include <algorithm>
#include <cstring>

namespace devserver {

// memcpy and memcmp take no null pointer even for no bytes, and an empty key or value may have
// none.
void HeldNodes::copyBytes(char *to, const char *from, qsizetype n)
{
    if (n > 0)
        std::memcpy(to, from, size_t(n));
}

// A null value has length -1 and takes no bytes, just like an empty one, hence the clamp to 0.
qsizetype HeldNodes::bytesOf(const Entry &e) { return qsizetype(e.keyLength) + std::max(e.valueLength, 0); }

bool HeldNodes::entryBelow(const Entry &e, QByteArrayView key) { return less(e.key(), key); }

bool HeldNodes::keyBelow(QByteArrayView key, const Entry &e) { return less(key, e.key()); }

// memcmp compares bytes as unsigned, and on a tie the shorter key comes first, so a key sorts
// directly before the keys it is a prefix of.
bool HeldNodes::less(QByteArrayView a, QByteArrayView b)
{
    const qsizetype n = std::min(a.size(), b.size());
    const int c = n > 0 ? std::memcmp(a.data(), b.data(), size_t(n)) : 0;
    return c < 0 || (c == 0 && a.size() < b.size());
}

// Finds the last leaf whose first key is not above key. With first keys b, f and m, the key h
// gives leaf 1; a key below b gives leaf 0, where it would be inserted. front() needs every leaf
// to be non-empty, which insert and erase maintain.
size_t HeldNodes::leafFor(QByteArrayView key) const
{
    const auto after = std::upper_bound(FLeaves.begin(), FLeaves.end(), key,
                                        [](QByteArrayView k, const Leaf &leaf) { return less(k, leaf.front().key()); });
    return after == FLeaves.begin() ? 0 : size_t(after - FLeaves.begin()) - 1;
}

// With past set, an entry equal to key is skipped; otherwise it is the result.
HeldNodes::const_iterator HeldNodes::bound(QByteArrayView key, bool past) const
{
    if (FLeaves.empty())
        return end();
    const size_t leaf = leafFor(key);
    const Leaf &entries = FLeaves[leaf];
    const auto pos = past ? std::upper_bound(entries.begin(), entries.end(), key, keyBelow)
                          : std::lower_bound(entries.begin(), entries.end(), key, entryBelow);
    // Past the leaf's last entry is the next leaf's first.
    if (pos == entries.end())
        return {this, leaf + 1, 0};
    return {this, leaf, size_t(pos - entries.begin())};
}

HeldNodes::const_iterator HeldNodes::find(QByteArrayView key) const
{
    // The entry found is not below key, so it is a match exactly when key is not below it either.
    const const_iterator it = lower_bound(key);
    return it != end() && !less(key, it->key()) ? it : end();
}

size_t HeldNodes::size() const
{
    size_t n = 0;
    for (const Leaf &leaf : FLeaves)
        n += leaf.size();
    return n;
}

// Stores a value under key, replacing an existing one. No value at all is kept as length -1,
// distinct from an empty value with length 0.
void HeldNodes::set(QByteArrayView key, const std::optional<QByteArray> &value)
{
    const qsizetype valueLength = value ? value->size() : 0;
    const qint32 storedLength = value ? qint32(valueLength) : -1;
    // Key and value are stored back to back, so one pointer and two lengths describe an entry.
    const auto newBytes = [&] {
        char *bytes = allocate(key.size() + valueLength);
        copyBytes(bytes, key.data(), key.size());
        if (value)
            copyBytes(bytes + key.size(), value->constData(), valueLength);
        FLive += key.size() + valueLength;
        return bytes;
    };
    size_t leaf = 0, index = 0;
    if (!FLeaves.empty()) {
        leaf = leafFor(key);
        Leaf &entries = FLeaves[leaf];
        const auto pos = std::lower_bound(entries.begin(), entries.end(), key, entryBelow);
        index = size_t(pos - entries.begin());
        if (pos != entries.end() && !less(key, pos->key())) {
            // The key orders the entries; the value changes in place where it fits.
            Entry &e = *pos;
            const qsizetype old = std::max(e.valueLength, 0);
            // A shorter value leaves a gap that counts as garbage: going from 10 bytes to 4 moves
            // 6 from FLive to FGarbage. A later, longer value does not reuse the gap, since only
            // the current length is remembered.
            if (valueLength <= old) {
                if (value)
                    copyBytes(const_cast<char *>(e.bytes) + e.keyLength, value->constData(), valueLength);
                FGarbage += old - valueLength;
                FLive -= old - valueLength;
            } else {
                // Must come before valueLength changes, because forget takes the old size from the
                // entry.
                forget(e);
                e.bytes = newBytes();
            }
            e.valueLength = storedLength;
            compactIfWasteful();
            return;
        }
    }
    // Compaction has to wait until the entry is in its leaf: it copies only what the leaves refer
    // to, and would drop the new bytes.
    insert(leaf, index, Entry{newBytes(), quint32(key.size()), storedLength});
    compactIfWasteful();
}

// Puts entry at index of leaf, which the caller has chosen to keep the order. If the leaf is full,
// room is made first and both positions are adjusted to follow the entry's place.
void HeldNodes::insert(size_t leaf, size_t index, const Entry &entry)
{
    if (FLeaves.empty())
        FLeaves.emplace_back();
    if (FLeaves[leaf].size() == LeafCapacity) {
        // A full leaf hands entries to a neighbour with room to spare before it splits, so that
        // runs of keys written into the middle (P10 to P19 between P1 and P2) leave full leaves
        // behind rather than half-full ones.
        const size_t spare = LeafCapacity / 8;
        if (leaf + 1 == FLeaves.size() && index == LeafCapacity) {
            // Past the last key (writes in key order): the full leaf stays full.
            FLeaves.emplace_back();
            ++leaf;
            index = 0;
        } else if (leaf > 0 && FLeaves[leaf - 1].size() + spare <= LeafCapacity) {
            Leaf &before = FLeaves[leaf - 1], &full = FLeaves[leaf];
            // Half of the neighbour's free room is filled, so it can still take the new entry.
            // With a capacity of 64, say, a neighbour of 40 receives 12.
            const size_t moved = (LeafCapacity - before.size()) / 2;
            const size_t at = before.size();
            makeRoom(before, moved);
            before.insert(before.end(), full.begin(), full.begin() + qsizetype(moved));
            full.erase(full.begin(), full.begin() + qsizetype(moved));
            // Places before moved went along to the end of the previous leaf, behind the at
            // entries it already had.
            if (index < moved) {
                --leaf;
                index += at;
            } else {
                index -= moved;
            }
        } else if (leaf + 1 < FLeaves.size() && FLeaves[leaf + 1].size() + spare <= LeafCapacity) {
            Leaf &full = FLeaves[leaf], &after = FLeaves[leaf + 1];
            const size_t moved = (LeafCapacity - after.size()) / 2, kept = LeafCapacity - moved;
            makeRoom(after, moved);
            after.insert(after.begin(), full.begin() + qsizetype(kept), full.end());
            full.resize(kept);
            // An index equal to kept stays here and the entry becomes the last of this leaf.
            if (index > kept) {
                ++leaf;
                index -= kept;
            }
        } else {
            const size_t half = LeafCapacity / 2;
            Leaf &full = FLeaves[leaf];
            Leaf upper(full.begin() + qsizetype(half), full.end());
            full.resize(half);
            // Inserting can relocate the leaves, so full must not be used after this; the target
            // leaf is looked up afresh below.
            FLeaves.insert(FLeaves.begin() + qsizetype(leaf) + 1, std::move(upper));
            if (index > half) {
                ++leaf;
                index -= half;
            }
        }
    }
    Leaf &entries = FLeaves[leaf];
    makeRoom(entries, 1);
    entries.insert(entries.begin() + qsizetype(index), entry);
}

// Callers make sure that size plus n fits in LeafCapacity. Growing invalidates iterators into the
// leaf.
void HeldNodes::makeRoom(Leaf &leaf, size_t n)
{
    // Grown by doubling up to a whole leaf, never past it.
    if (leaf.size() + n > leaf.capacity())
        leaf.reserve(std::min(LeafCapacity, std::max({leaf.size() + n, leaf.size() * 2, size_t(4)})));
}

// Removes the keys from start up to but not including end; an empty or reversed range does
// nothing.
void HeldNodes::erase(QByteArrayView start, QByteArrayView end)
{
    if (!less(start, end))
        return;
    const const_iterator from = lower_bound(start), to = lower_bound(end);
    if (from == to)
        return;
    // to may stand one past the last leaf when nothing follows the range.
    const size_t lastLeaf = std::min(to.FLeaf, FLeaves.size() - 1);
    for (size_t leaf = from.FLeaf; leaf <= lastLeaf; ++leaf) {
        Leaf &entries = FLeaves[leaf];
        const size_t first = leaf == from.FLeaf ? from.FIndex : 0;
        // From leaf 1 index 5 to leaf 3 index 2, leaf 1 loses its entries from 5 on, leaf 2 all of
        // them and leaf 3 its first two.
        const size_t last = leaf == to.FLeaf ? to.FIndex : entries.size();
        for (size_t i = first; i < last; ++i)
            forget(entries[i]);
        entries.erase(entries.begin() + qsizetype(first), entries.begin() + qsizetype(last));
    }
    const auto kept = FLeaves.begin() + qsizetype(lastLeaf) + 1;
    // Emptied leaves must go before anything searches again, as leafFor reads each leaf's first
    // key.
    FLeaves.erase(
        std::remove_if(FLeaves.begin() + qsizetype(from.FLeaf), kept, [](const Leaf &l) { return l.empty(); }), kept);
    if (FLeaves.empty()) {
        FChunks.clear();
        FChunkSize = FUsed = FLive = FGarbage = 0;
        return;
    }
    joinSmall(from.FLeaf);
    compactIfWasteful();
}

// Tries the pair ending at leaf, then the pair starting there, and merges at most one: the two
// must fit in one leaf and one of them must be less than a quarter full.
void HeldNodes::joinSmall(size_t leaf)
{
    // What is left of the range's first and last leaves stands at leaf and the one after it.
    for (size_t a = leaf == 0 ? 0 : leaf - 1; a <= leaf && a + 1 < FLeaves.size(); ++a) {
        Leaf &left = FLeaves[a];
        const Leaf &right = FLeaves[a + 1];
        const size_t n = left.size() + right.size();
        if (n > LeafCapacity || (left.size() >= LeafCapacity / 4 && right.size() >= LeafCapacity / 4))
            continue;
        makeRoom(left, right.size());
        left.insert(left.end(), right.begin(), right.end());
        FLeaves.erase(FLeaves.begin() + qsizetype(a) + 1);
        return;
    }
}

// Hands out n uninitialised bytes from the last chunk. If they do not fit, a new chunk is started,
// as large as n if need be, and the rest of the previous one stays unused without counting as
// garbage. Earlier pointers remain valid.
char *HeldNodes::allocate(qsizetype n)
{
    if (FChunks.empty() || FUsed + n > FChunkSize) {
        FChunkSize = std::max(ChunkBytes, n);
        FChunks.push_back(std::make_unique_for_overwrite<char[]>(size_t(FChunkSize)));
        FUsed = 0;
    }
    char *p = FChunks.back().get() + FUsed;
    FUsed += n;
    return p;
}

void HeldNodes::forget(const Entry &e)
{
    FGarbage += bytesOf(e);
    FLive -= bytesOf(e);
}

void HeldNodes::compactIfWasteful()
{
    // Waiting until garbage is at least a chunk and at least the live bytes means a compaction
    // never copies more than it frees of counted garbage.
    if (FGarbage < ChunkBytes || FGarbage < FLive)
        return;
    // Copies the live bytes into a new arena; the old one goes when this ends.
    const std::vector<std::unique_ptr<char[]>> old = std::move(FChunks);
    FChunks.clear();
    FUsed = FChunkSize = 0;
    for (Leaf &entries : FLeaves)
        for (Entry &e : entries) {
            // FLive stays as it is, since allocate does not touch it and the same bytes remain
            // live. Gaps behind shortened values are left out of the copy.
            char *bytes = allocate(bytesOf(e));
            copyBytes(bytes, e.bytes, bytesOf(e));
            e.bytes = bytes;
        }
    FGarbage = 0;
}

} // namespace devserver
