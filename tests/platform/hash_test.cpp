/*
 * Checks a hash from strings to integers against fixed hash values and against a std::map that
 * goes through the same operations. A key leads to a bucket through its hash and owns an item
 * slot, reported by ItemIndex, that holds its value. Deleting frees the slot, a new key takes a
 * free slot again, and compaction closes the gaps once 100 have gathered. Several tests mirror
 * their changes in a map and let ExpectHolds compare the whole content.
 */
#include "platform/hash.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <set>

namespace {

// Keys that fall into the same bucket as First, found by trying short names.
QStringList SameBucketKeys(const QString &first, int count)
{
    // The first key counts towards the wanted number. It must not itself be "K" plus a number, or
    // the search could add it a second time.
    QStringList keys{first};
    const int bucket = THash::BucketOf(first);
    // The upper limit ends the search even when too few keys turn up. The list is then shorter
    // than asked for, so callers have to check its size.
    for (int i = 0; keys.size() < count && i < 100000; ++i) {
        const QString key = QStringLiteral("K%1").arg(i);
        if (THash::BucketOf(key) == bucket)
            keys << key;
    }
    return keys;
}

void ExpectHolds(const TIntegerHash &hash, const std::map<QString, int> &model)
{
    // Equal counts, together with finding each key of the model below, prove that the hash has no
    // surplus keys.
    ASSERT_EQ(hash.Count(), int(model.size()));
    std::set<int> indexes;
    for (const auto &[key, value] : model) {
        // Has to stop here for an absent key, because GetItem would raise an error for it.
        ASSERT_TRUE(hash.Exists(key)) << key.toStdString();
        EXPECT_EQ(hash.GetItem(key), value) << key.toStdString();
        indexes.insert(hash.ItemIndex(key));
    }
    // Every key owns an item slot of its own.
    EXPECT_EQ(indexes.size(), model.size());
}

} // namespace

TEST(Hash, HashValuesAndBuckets)
{
    struct Case
    {
        QString Key;
        uint32_t Hash;
        int Bucket;
    };
    // In each row the bucket is the hash modulo 128: 0x234567FF ends in 0xFF, which is 255, and
    // 255 - 128 = 127 = 0x7F. The empty string is a valid key too.
    const Case cases[] = {
        {QString(), 305419888u, 112},
        {QStringLiteral("A"), 591751009u, 97},
        {QStringLiteral("AB"), 878081650u, 114},
        // One byte of the 8-bit code page (0xDF), not its UTF-8 form.
        {QString(QChar(0x042F)), 0x234567FFu, 0x7F},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(THash::HashOf(c.Key), c.Hash) << c.Key.toStdString();
        EXPECT_EQ(THash::BucketOf(c.Key), c.Bucket) << c.Key.toStdString();
    }
}

TEST(Hash, SetGetAndExactKeys)
{
    TIntegerHash hash;
    hash.SetItem(QStringLiteral("User.Person"), 1);
    hash.SetItem(QStringLiteral("user.person"), 2);
    hash.SetItem(QStringLiteral("%Library.String"), 3);
    hash.SetItem(QStringLiteral("User.Person"), 10); // overwrites, adds no key

    // Four calls make three keys: the spellings that differ in case are separate, and the last
    // call only replaces a value.
    EXPECT_EQ(hash.Count(), 3);
    EXPECT_EQ(hash.GetItem(QStringLiteral("User.Person")), 10);
    EXPECT_EQ(hash.GetItem(QStringLiteral("user.person")), 2);
    EXPECT_EQ(hash.GetItem(QStringLiteral("%Library.String")), 3);
    EXPECT_FALSE(hash.Exists(QStringLiteral("USER.PERSON")));
}

TEST(Hash, AbsentKeysRaiseAndChangeNothing)
{
    TIntegerHash hash;
    hash.SetItem(QStringLiteral("Present"), 5);
    const std::map<QString, int> model{{QStringLiteral("Present"), 5}};

    // The operations share one hash, so a change left behind by a failed one would show in the
    // checks after it.
    const std::function<void()> operations[] = {
        [&] { hash.GetItem(QStringLiteral("Missing")); },
        [&] { hash.Delete(QStringLiteral("Missing")); },
        [&] { hash.Rename(QStringLiteral("Missing"), QStringLiteral("Present")); },
    };
    for (const auto &op : operations) {
        try {
            op();
            ADD_FAILURE() << "no error for an absent key";
        } catch (const EHashFindError &e) {
            // For Rename the message must name the absent source, not the target, which exists.
            EXPECT_EQ(e.message(), QStringLiteral("Key \"Missing\" not found"));
        }
        ExpectHolds(hash, model);
        // A Rename that released the target's item before looking for the source would leave a
        // free slot here.
        EXPECT_EQ(hash.FreeSlotCount(), 0);
    }
}

TEST(Hash, DeletedSlotIsReused)
{
    TIntegerHash hash;
    hash.SetItem(QStringLiteral("Only"), 7);
    ASSERT_EQ(hash.ItemIndex(QStringLiteral("Only")), 0);
    hash.Delete(QStringLiteral("Only"));
    EXPECT_FALSE(hash.Exists(QStringLiteral("Only")));
    EXPECT_EQ(hash.FreeSlotCount(), 1);

    hash.SetItem(QStringLiteral("Other"), 8);
    // A newly added slot would have index 1, so 0 shows that the freed one was taken.
    EXPECT_EQ(hash.ItemIndex(QStringLiteral("Other")), 0);
    EXPECT_EQ(hash.FreeSlotCount(), 0);
    EXPECT_EQ(hash.GetItem(QStringLiteral("Other")), 8);
}

TEST(Hash, DeleteInsideABucketKeepsTheOthers)
{
    // Sharing one bucket is what matters here: a delete that cuts off its neighbours shows only
    // when the bucket holds several keys.
    const QStringList keys = SameBucketKeys(QStringLiteral("A"), 4);
    ASSERT_EQ(keys.size(), 4);
    // Deleting the first, a middle and the last record of the bucket.
    for (int victim = 0; victim < keys.size(); ++victim) {
        // A new hash for each victim, so that each position is deleted from a full bucket of four.
        TIntegerHash hash;
        std::map<QString, int> model;
        for (int i = 0; i < keys.size(); ++i) {
            hash.SetItem(keys[i], 100 + i);
            model[keys[i]] = 100 + i;
        }
        hash.Delete(keys[victim]);
        model.erase(keys[victim]);
        ExpectHolds(hash, model);
        EXPECT_FALSE(hash.Exists(keys[victim]));
    }
}

TEST(Hash, RenameMovesTheItem)
{
    TIntegerHash hash;
    hash.SetItem(QStringLiteral("Old"), 1);
    hash.SetItem(QStringLiteral("Taken"), 2);
    // Read before the rename, because afterwards "Taken" leads to the item that belonged to "Old".
    const int takenSlot = hash.ItemIndex(QStringLiteral("Taken"));

    // Onto an existing key: one record for it, the old key's item, its own item freed.
    hash.Rename(QStringLiteral("Old"), QStringLiteral("Taken"));
    ExpectHolds(hash, {{QStringLiteral("Taken"), 1}});
    EXPECT_EQ(hash.Keys(), QStringList{QStringLiteral("Taken")});
    EXPECT_EQ(hash.FreeSlotCount(), 1);
    hash.SetItem(QStringLiteral("Fresh"), 3);
    // Landing in the slot noted before proves that the target's old item was the one freed.
    EXPECT_EQ(hash.ItemIndex(QStringLiteral("Fresh")), takenSlot);

    // Onto a new key, and onto itself.
    hash.Rename(QStringLiteral("Fresh"), QStringLiteral("Renamed"));
    // A rename onto itself must not be treated as replacing an existing key, which would free the
    // item it is meant to keep. The check below would then miss "Taken" or its value.
    hash.Rename(QStringLiteral("Taken"), QStringLiteral("Taken"));
    ExpectHolds(hash, {{QStringLiteral("Taken"), 1}, {QStringLiteral("Renamed"), 3}});
}

TEST(Hash, CompactionKeepsEveryKeyAndValue)
{
    for (const bool compaction : {true, false}) {
        TIntegerHash hash;
        hash.SetCompaction(compaction);
        std::map<QString, int> model;
        for (int i = 0; i < 400; ++i) {
            const QString key = QStringLiteral("Class%1").arg(i);
            hash.SetItem(key, i * 3);
            model[key] = i * 3;
        }
        // Free the lower slots so that compaction must move items down.
        for (int i = 0; i < 150; ++i) {
            // Deletes Class0, Class2 and so on up to Class298, which leaves gaps between kept
            // items and 250 of the 400 keys.
            const QString key = QStringLiteral("Class%1").arg(i * 2);
            hash.Delete(key);
            model.erase(key);
        }
        ExpectHolds(hash, model);
        if (compaction) {
            // Compacted at the 100th free slot; the 50 deletions after it are still free.
            EXPECT_EQ(hash.FreeSlotCount(), 50);
            int highest = -1;
            for (const auto &[key, value] : model)
                highest = qMax(highest, hash.ItemIndex(key));
            // The model has 250 keys and 50 slots are free, so the highest index must be below
            // 300. The 400 keys had used slots up to 399, so this fails if the items were not
            // moved down.
            EXPECT_LT(highest, int(model.size()) + hash.FreeSlotCount());
        } else {
            // With compaction off, all 150 freed slots stay free.
            EXPECT_EQ(hash.FreeSlotCount(), 150);
        }
    }
}

TEST(Hash, RandomOperationsMatchAMap)
{
    // The fixed seed gives the same sequence on each run, so a failure can be repeated.
    std::mt19937 random(20240611);
    TIntegerHash hash;
    std::map<QString, int> model;
    for (int step = 0; step < 5000; ++step) {
        // With only 300 names over 5000 steps, keys come back often and meet overwriting, reused
        // slots and existing rename targets.
        const QString key = QStringLiteral("K%1").arg(random() % 300);
        // Values 0 to 4 set, 5 to 7 delete, and 8 and 9 rename.
        const int op = int(random() % 10);
        if (op < 5) {
            // The step number makes each stored value unique, so a stale value cannot pass for the
            // current one.
            hash.SetItem(key, step);
            model[key] = step;
        } else if (op < 8) {
            if (model.count(key)) {
                hash.Delete(key);
                model.erase(key);
            } else {
                EXPECT_THROW(hash.Delete(key), EHashFindError);
            }
        } else {
            const QString target = QStringLiteral("K%1").arg(random() % 300);
            if (model.count(key)) {
                hash.Rename(key, target);
                const int value = model[key];
                // Erasing before the assignment matters when target equals key: the other order
                // would remove the entry just written, while the hash keeps it.
                model.erase(key);
                model[target] = value;
            } else {
                EXPECT_THROW(hash.Rename(key, target), EHashFindError);
            }
        }
        if (step % 250 == 0)
            ExpectHolds(hash, model);
    }
    ExpectHolds(hash, model);

    hash.Clear();
    EXPECT_EQ(hash.Count(), 0);
    EXPECT_EQ(hash.FreeSlotCount(), 0);
    hash.SetItem(QStringLiteral("After"), 1);
    // Clear also forgets the free slots, so numbering starts again at 0.
    EXPECT_EQ(hash.ItemIndex(QStringLiteral("After")), 0);
}
