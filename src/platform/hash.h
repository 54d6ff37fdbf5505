#pragma once

#include <QString>
#include <QStringList>
#include <QVector>
#include <cstdint>
#include <exception>

// Errors of the string-keyed tables below.
class EHashError : public std::exception
{
public:
    explicit EHashError(QString message);
    const QString &message() const noexcept { return FMessage; }
    const char *what() const noexcept override { return FWhat.constData(); }

private:
    QString FMessage;
    QByteArray FWhat;
};

// A key that the table does not hold: "Key \"<key>\" not found".
class EHashFindError : public EHashError
{
public:
    explicit EHashFindError(const QString &key);
};

struct THashRecord
{
    uint32_t Hash = 0;
    int32_t ItemIndex = 0;
    QString Key;
};

// A string-keyed table with 128 buckets. The table keeps keys and item indexes; the items
// themselves live in the descendant's array, which it manages through the five hooks below.
// Keys compare exactly (case-sensitive). Freed item slots are reused, and once enough of them
// pile up the item array is compacted.
class THash
{
public:
    static constexpr int HashBits = 7;
    static constexpr uint32_t HashMask = (1u << HashBits) - 1;
    // Compaction waits until this many item slots are free.
    static constexpr int CompactionThreshold = 100;

    THash();
    virtual ~THash();
    THash(const THash &) = delete;
    THash &operator=(const THash &) = delete;

    // The hash of a key over its 8-bit text (the program's code page).
    static uint32_t HashOf(const QString &key);
    static int BucketOf(const QString &key) { return int(HashOf(key) & HashMask); }

    bool Exists(const QString &key) const;
    void Delete(const QString &key);
    void Rename(const QString &oldKey, const QString &newKey);
    void Clear();

    // The item slot that holds the key's value; -1 when the key is absent.
    int ItemIndex(const QString &key) const;
    int Count() const;
    QStringList Keys() const;

    bool Compaction() const { return FCompaction; }
    void SetCompaction(bool on) { FCompaction = on; }
    int FreeSlotCount() const { return int(FFreeSlots.size()); }

protected:
    // Finds the key's record, or nullptr.
    const THashRecord *Find(const QString &key) const;
    THashRecord *Find(const QString &key);
    // The item index for a key, appending a new record (and growing the items) when absent.
    int IndexForSet(const QString &key);

    virtual void ClearItem(int index) = 0;
    virtual void MoveItem(int from, int to) = 0;
    virtual void SetItemCount(int count) = 0;
    virtual void ClearAllItems() = 0;
    virtual int HighItemIndex() const = 0;

private:
    int NewItemIndex();
    // Removes the key's record from its bucket and returns its item index; throws when absent.
    int RemoveRecord(const QString &key);
    void FreeItem(int index);
    void Compact();

    QVector<QVector<THashRecord>> FBuckets;
    QVector<int32_t> FFreeSlots;
    bool FCompaction = true;
};

// The table of integers by key; the main window keeps each loaded class's index in one.
class TIntegerHash : public THash
{
public:
    int GetItem(const QString &key) const;
    void SetItem(const QString &key, int value);

protected:
    void ClearItem(int index) override;
    void MoveItem(int from, int to) override;
    void SetItemCount(int count) override;
    void ClearAllItems() override;
    int HighItemIndex() const override;

private:
    QVector<int32_t> FItems;
};
