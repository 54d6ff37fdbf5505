#pragma once

// The nodes a request set or killed one by one, in key order, compactly: a long request (an
// import) holds a million of them, so each costs one small entry in a sorted leaf array and its
// bytes in a shared arena, rather than a tree node and two heap strings of its own. Bytes a later
// write replaced are reclaimed once they outweigh the live ones.
//
// The leaves form a flat B+-tree: a vector of sorted arrays of up to LeafCapacity entries each,
// a leaf found by binary search on the first keys. A full leaf passes entries to a neighbour with
// room or else splits in two (at the very end it is followed by a new one, so that writes in key
// order fill their leaves); an empty one is dropped.
// Any set or erase invalidates every iterator: callers that write while they walk resume by key.

#include <QByteArray>
#include <QByteArrayView>

#include <cstddef>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

namespace devserver {

class HeldNodes
{
public:
    struct Entry
    {
        const char *bytes; // the key, then the value
        quint32 keyLength;
        qint32 valueLength; // -1: killed

        QByteArrayView key() const { return {bytes, qsizetype(keyLength)}; }
        bool hasValue() const { return valueLength >= 0; }
        QByteArrayView value() const { return {bytes + keyLength, qsizetype(hasValue() ? valueLength : 0)}; }
        std::optional<QByteArray> valueBytes() const
        {
            return hasValue() ? std::optional<QByteArray>(value().toByteArray()) : std::nullopt;
        }
    };

    class const_iterator
    {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = Entry;
        using difference_type = std::ptrdiff_t;
        using pointer = const Entry *;
        using reference = const Entry &;

        const_iterator() = default;
        reference operator*() const { return FNodes->FLeaves[FLeaf][FIndex]; }
        pointer operator->() const { return &**this; }
        const_iterator &operator++()
        {
            if (++FIndex == FNodes->FLeaves[FLeaf].size()) {
                ++FLeaf;
                FIndex = 0;
            }
            return *this;
        }
        const_iterator &operator--()
        {
            if (FIndex == 0)
                FIndex = FNodes->FLeaves[--FLeaf].size();
            --FIndex;
            return *this;
        }
        const_iterator operator++(int)
        {
            const_iterator was = *this;
            ++*this;
            return was;
        }
        const_iterator operator--(int)
        {
            const_iterator was = *this;
            --*this;
            return was;
        }
        friend bool operator==(const const_iterator &a, const const_iterator &b)
        {
            return a.FLeaf == b.FLeaf && a.FIndex == b.FIndex;
        }

    private:
        friend class HeldNodes;
        // A position past a leaf's last entry is always the next leaf's first (no leaf is empty),
        // so one position has one form and end() is (leaf count, 0).
        const_iterator(const HeldNodes *nodes, size_t leaf, size_t index) : FNodes(nodes), FLeaf(leaf), FIndex(index) {}

        const HeldNodes *FNodes = nullptr;
        size_t FLeaf = 0, FIndex = 0;
    };

    // Byte-wise order of keys, shorter first where one is a prefix of the other.
    static bool less(QByteArrayView a, QByteArrayView b);

    const_iterator begin() const { return {this, 0, 0}; }
    const_iterator end() const { return {this, FLeaves.size(), 0}; }
    const_iterator find(QByteArrayView key) const;
    const_iterator lower_bound(QByteArrayView key) const { return bound(key, false); }
    const_iterator upper_bound(QByteArrayView key) const { return bound(key, true); }
    bool contains(QByteArrayView key) const { return find(key) != end(); }
    // The number of entries (counted leaf by leaf).
    size_t size() const;
    // The memory held: the arena's chunks and the leaves at their whole size.
    qint64 memoryBytes() const
    {
        return qint64(FChunks.size()) * ChunkBytes + qint64(FLeaves.size()) * qint64(LeafCapacity * sizeof(Entry));
    }

    // Inserts or replaces the node of key; value nullopt: the node is killed.
    void set(QByteArrayView key, const std::optional<QByteArray> &value);
    // Forgets the entries from start up to end (excluded).
    void erase(QByteArrayView start, QByteArrayView end);

private:
    // 4 KB of entries a leaf: a leaf's insert moves about half of that, and a million nodes take
    // some 5,000 leaves.
    static constexpr size_t LeafCapacity = 256;
    static constexpr qsizetype ChunkBytes = 1 << 20;
    using Leaf = std::vector<Entry>;

    // The leaf that holds key or would take it: the last whose first key is not above key.
    size_t leafFor(QByteArrayView key) const;
    // The first entry not below key (past: above key).
    const_iterator bound(QByteArrayView key, bool past) const;
    void insert(size_t leaf, size_t index, const Entry &entry);
    static void makeRoom(Leaf &leaf, size_t n);
    // Joins the leaf at index with a neighbour when either is under a quarter full and both fit
    // in one.
    void joinSmall(size_t leaf);
    static void copyBytes(char *to, const char *from, qsizetype n);
    static qsizetype bytesOf(const Entry &e);
    static bool entryBelow(const Entry &e, QByteArrayView key);
    static bool keyBelow(QByteArrayView key, const Entry &e);
    char *allocate(qsizetype n);
    void forget(const Entry &e);
    void compactIfWasteful();

    std::vector<Leaf> FLeaves;
    std::vector<std::unique_ptr<char[]>> FChunks;
    qsizetype FChunkSize = 0, FUsed = 0;
    qsizetype FLive = 0, FGarbage = 0;
};

} // namespace devserver
