/*
 * Keeps string keys in 128 buckets, where each record points to a slot in the item array owned by
 * the descendant. A lookup hashes the key, scans that one bucket and compares the full key.
 * Setting a value obtains a slot through IndexForSet and then writes it. Delete and Rename put
 * slots on a shared free list and may end in Compact, which renumbers items, so an index obtained
 * earlier must not be kept across them.
 */
#include "platform/hash.h"

#include "platform/codepage.h"

#include <numeric>

// FMessage is declared before FWhat, so it is already filled when the UTF-8 copy is made. That
// copy backs the pointer what() returns for as long as the exception lives.
EHashError::EHashError(QString message) : FMessage(std::move(message)), FWhat(FMessage.toUtf8()) {}

EHashFindError::EHashFindError(const QString &key) : EHashError(QStringLiteral("Key \"%1\" not found").arg(key)) {}

namespace {

// For the key "A" the start value shifts to 0x23456700, adding 0x41 gives 0x23456741, and the top
// nibble 2 is folded in as 0x20, giving 0x23456761: bucket 97. "a" ends at the same value, so only
// the key comparison tells them apart.
uint32_t HashStep(uint32_t h, uint8_t c)
{
    h = (h << 4) + c;
    const uint32_t g = h & 0xF0000000u;
    if (g != 0)
        h = h | (g >> 24) | g;
    return h;
}

} // namespace

THash::THash() : FBuckets(1 << HashBits) {}

THash::~THash() = default;

uint32_t THash::HashOf(const QString &key)
{
    uint32_t h = 0x12345670u;
    // Class names are ASCII nearly always; only other text needs the code page.
    bool ascii = true;
    for (QChar ch : key) {
        if (ch.unicode() >= 0x80) {
            ascii = false;
            break;
        }
    }
    if (ascii) {
        for (QChar ch : key)
            h = HashStep(h, uint8_t(ch.unicode()));
        return h;
    }
    const QByteArray bytes = FromUnicode(key);
    for (char c : bytes)
        h = HashStep(h, uint8_t(c));
    return h;
}

const THashRecord *THash::Find(const QString &key) const
{
    for (const THashRecord &r : FBuckets[BucketOf(key)]) {
        if (r.Key == key)
            return &r;
    }
    return nullptr;
}

THashRecord *THash::Find(const QString &key) { return const_cast<THashRecord *>(std::as_const(*this).Find(key)); }

bool THash::Exists(const QString &key) const { return Find(key) != nullptr; }

int THash::ItemIndex(const QString &key) const
{
    const THashRecord *r = Find(key);
    return r ? r->ItemIndex : -1;
}

int THash::Count() const
{
    int n = 0;
    // Records are counted, not array slots, because the array also contains freed slots.
    for (const auto &bucket : FBuckets)
        n += bucket.size();
    return n;
}

QStringList THash::Keys() const
{
    QStringList keys;
    for (const auto &bucket : FBuckets)
        for (const THashRecord &r : bucket)
            keys << r.Key;
    return keys;
}

int THash::NewItemIndex()
{
    // The slot freed last is reused first. Otherwise the result lies one past the array's end, and
    // the caller has to grow the array before using it.
    if (!FFreeSlots.isEmpty())
        return FFreeSlots.takeLast();
    return HighItemIndex() + 1;
}

int THash::IndexForSet(const QString &key)
{
    if (const THashRecord *r = Find(key))
        return r->ItemIndex;
    const int index = NewItemIndex();
    if (index > HighItemIndex())
        SetItemCount(index + 1);
    const uint32_t h = HashOf(key);
    FBuckets[int(h & HashMask)].append(THashRecord{h, index, key});
    return index;
}

int THash::RemoveRecord(const QString &key)
{
    auto &bucket = FBuckets[BucketOf(key)];
    for (int i = 0; i < bucket.size(); ++i) {
        if (bucket[i].Key == key) {
            const int index = bucket[i].ItemIndex;
            // Order within a bucket carries no meaning, so the last record fills the gap. The test
            // avoids moving a record onto itself.
            if (i != bucket.size() - 1)
                bucket[i] = std::move(bucket.last());
            bucket.removeLast();
            return index;
        }
    }
    throw EHashFindError(key);
}

void THash::FreeItem(int index)
{
    ClearItem(index);
    FFreeSlots.append(index);
}

void THash::Delete(const QString &key)
{
    FreeItem(RemoveRecord(key));
    Compact();
}

void THash::Rename(const QString &oldKey, const QString &newKey)
{
    // A missing old key throws here, before anything has changed. If the new key exists, its own
    // value is dropped and it takes over the old key's item.
    const int item = RemoveRecord(oldKey);
    if (THashRecord *target = Find(newKey)) {
        FreeItem(target->ItemIndex);
        target->ItemIndex = item;
    } else {
        const uint32_t h = HashOf(newKey);
        FBuckets[int(h & HashMask)].append(THashRecord{h, item, newKey});
    }
    Compact();
}

void THash::Clear()
{
    ClearAllItems();
    // Free indexes refer to the array just emptied; a leftover one would be handed out without the
    // array growing.
    FFreeSlots.clear();
    for (auto &bucket : FBuckets)
        bucket.clear();
}

void THash::Compact()
{
    const int freeCount = FFreeSlots.size();
    if (!FCompaction || freeCount < CompactionThreshold || freeCount >= 2 * HighItemIndex())
        return;
    const int n = HighItemIndex() + 1;
    std::vector<bool> used(static_cast<size_t>(n), true);
    for (int f : FFreeSlots) {
        if (f >= 0 && f < n)
            used[size_t(f)] = false;
    }
    // Maps old index to new, starting as identity so that unmoved items keep theirs. The loop
    // fills the lowest hole from the highest used slot: with slots 1 and 2 of five free, 4 goes to
    // 1, 3 goes to 2, and three slots remain.
    std::vector<int> remap(static_cast<size_t>(n));
    std::iota(remap.begin(), remap.end(), 0);
    int j = 0;
    int i = n - 1;
    for (;;) {
        while (j < n && used[size_t(j)])
            ++j;
        while (i >= 0 && !used[size_t(i)])
            --i;
        if (j >= i)
            break;
        MoveItem(i, j);
        used[size_t(j)] = true;
        used[size_t(i)] = false;
        remap[size_t(i)] = j;
    }
    int last = n - 1;
    while (last >= 0 && !used[size_t(last)])
        --last;
    SetItemCount(last + 1);
    FFreeSlots.clear();
    for (auto &bucket : FBuckets)
        for (THashRecord &r : bucket)
            r.ItemIndex = remap[size_t(r.ItemIndex)];
}

int TIntegerHash::GetItem(const QString &key) const
{
    const THashRecord *r = Find(key);
    if (!r)
        throw EHashFindError(key);
    return FItems[r->ItemIndex];
}

void TIntegerHash::SetItem(const QString &key, int value)
{
    // The index is fetched first because IndexForSet may resize FItems.
    const int index = IndexForSet(key);
    FItems[index] = value;
}

void TIntegerHash::ClearItem(int index) { FItems[index] = 0; }

void TIntegerHash::MoveItem(int from, int to)
{
    FItems[to] = FItems[from];
    FItems[from] = 0;
}

void TIntegerHash::SetItemCount(int count) { FItems.resize(count); }

void TIntegerHash::ClearAllItems() { FItems.clear(); }

int TIntegerHash::HighItemIndex() const { return int(FItems.size()) - 1; }
