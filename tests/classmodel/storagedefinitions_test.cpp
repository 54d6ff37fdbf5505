/*
 * Checks that storage definitions form a tree of owned collections that can be copied, compared
 * and climbed. A storage holds SQL definitions, these hold maps, and maps hold subscripts, data
 * and row id items. The copy tests fill a source with sample values, Assign it and then look for
 * equality, for independence and for links to the new owners. Collections create their items in
 * Add and keep them, so the pointers used here are borrowed and must not be used after the item is
 * deleted.
 */
#include "classmodel/storagedefinitions.h"
#include "modelsamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Both positions count from zero, while the sample texts count from one: map 1 holds the values
// named "src-map2-...". The pointer belongs to the storage.
TSQLMapSubscriptDefinition *FirstSubscript(TStorageDefinition &s, int map)
{
    return s.GetSQLDefinition()->Maps.GetItem(map)->Subscripts.GetItem(0);
}

TEST(StorageDefinitions, AssignMakesAnEqualCopy)
{
    TStorageDefinitions storages;
    TStorageDefinition *source = storages.Add();
    samples::FillStorage(*source, "src");
    TStorageDefinition *copy = storages.Add();

    copy->Assign(*source);

    // Equality alone could miss a field that both Assign and the comparison leave out, so some
    // fields are also compared one by one.
    EXPECT_TRUE(*copy == *source);
    // Fields that are easy to forget because no editor shows them.
    for (int m = 0; m < 2; ++m) {
        const TSQLMapDefinition *sm = source->GetSQLDefinition()->Maps.GetItem(m);
        const TSQLMapDefinition *cm = copy->GetSQLDefinition()->Maps.GetItem(m);
        EXPECT_EQ(cm->ConditionFields, sm->ConditionFields);
        EXPECT_EQ(cm->RowReference, sm->RowReference);
        // Two empty values would be equal as well; this makes sure that the sample really filled
        // the field.
        EXPECT_FALSE(cm->ConditionFields.isEmpty());
    }
}

TEST(StorageDefinitions, CopyIsIndependentOfItsSource)
{
    TStorageDefinitions storages;
    TStorageDefinition *source = storages.Add();
    samples::FillStorage(*source, "src");
    TStorageDefinition *copy = storages.Add();
    copy->Assign(*source);

    // Changing the copy deep down leaves the source alone, and the other way round.
    FirstSubscript(*copy, 1)->InvalidConditions.GetItem(0)->Expression = "changed";
    // Clearing one list and deleting from another show that the copy has its own collections at
    // each depth, not only its own text values.
    copy->GetSQLDefinition()->Maps.GetItem(0)->Subscripts.GetItem(0)->Accessvars.Clear();
    copy->Data.GetItem(1)->Values.Delete(0);
    EXPECT_EQ(FirstSubscript(*source, 1)->InvalidConditions.GetItem(0)->Expression, "src-map2-IcExpression");
    EXPECT_EQ(FirstSubscript(*source, 0)->Accessvars.Count(), 1);
    EXPECT_EQ(source->Data.GetItem(1)->Values.Count(), 2);

    source->GetSQLDefinition()->Maps.GetItem(0)->Name = "renamed";
    EXPECT_EQ(copy->GetSQLDefinition()->Maps.GetItem(0)->Name, "src-map1-Name");

    // Freeing the source leaves a whole copy behind (the sanitizer run checks the memory).
    TStorageDefinition expected(&storages);
    // The expected state is copied before the delete, because the source cannot be read
    // afterwards. This extra storage is given the collection but does not count as one of its
    // items, which is why one item remains below.
    expected.Assign(*copy);
    // Delete takes a position, so the source is asked for its own. The copy then moves up to
    // position 0.
    storages.Delete(source->Index());
    ASSERT_EQ(storages.Count(), 1);
    EXPECT_TRUE(*storages.GetItem(0) == expected);
}

// Assign must copy the values but not the links to the owner. The names are changed only after the
// copy, so an item that kept a name, or still pointed into the source's tree, would give the old
// answer.
TEST(StorageDefinitions, CopiedItemsKnowTheirNewOwners)
{
    TStorageDefinitions storages;
    TStorageDefinition *source = storages.Add();
    samples::FillStorage(*source, "src");
    TStorageDefinition *copy = storages.Add();
    copy->Assign(*source);
    copy->Name = "CopyStorage";
    copy->Type = "CopyType";
    copy->GetSQLDefinition()->Maps.GetItem(1)->Name = "CopyMap";

    TSQLMapDefinition *map = copy->GetSQLDefinition()->Maps.GetItem(1);
    EXPECT_EQ(map->Collection()->Owner(), copy->GetSQLDefinition());
    EXPECT_EQ(map->Subscripts.GetItem(0)->GetStorageName(), "CopyStorage");
    EXPECT_EQ(map->Subscripts.GetItem(0)->GetMapName(), "CopyMap");
    EXPECT_EQ(map->Data.GetItem(0)->GetStorageName(), "CopyStorage");
    EXPECT_EQ(map->RowIdSpecs.GetItem(0)->GetMapName(), "CopyMap");
    EXPECT_EQ(copy->GetSQLDefinition()->GetStorageType(), "CopyType");
    // The source's own tree still answers with its own names.
    EXPECT_EQ(FirstSubscript(*source, 1)->GetStorageName(), "src-Storage");
    EXPECT_EQ(FirstSubscript(*source, 1)->GetMapName(), "src-map2-Name");
}

// Items below a storage answer with the names of their owners. A subscript gets its map name one
// level up, and the storage name by way of the map and the SQL definition.
TEST(StorageDefinitions, OwnerChainGetters)
{
    TStorageDefinitions storages;
    TStorageDefinition *storage = storages.Add();
    storage->Name = "Default";
    storage->Type = "%Library.CacheSQLStorage";
    TSQLDefinition *sql = storage->GetSQLDefinition();
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = "Master";
    TSQLMapDataDefinition *data = map->Data.Add();
    TSQLMapRowIdSpecDefinition *rowId = map->RowIdSpecs.Add();
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();

    struct Case
    {
        const char *what;
        QByteArray got;
        QByteArray expected;
    };
    const Case cases[] = {
        {"sql storage name", sql->GetStorageName(), "Default"},
        {"sql storage type", sql->GetStorageType(), "%Library.CacheSQLStorage"},
        {"map storage name", map->GetStorageName(), "Default"},
        {"data map name", data->GetMapName(), "Master"},
        {"data storage name", data->GetStorageName(), "Default"},
        {"row id map name", rowId->GetMapName(), "Master"},
        {"row id storage name", rowId->GetStorageName(), "Default"},
        {"subscript map name", sub->GetMapName(), "Master"},
        {"subscript storage name", sub->GetStorageName(), "Default"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(StorageDefinitions, GetSQLDefinitionAlwaysAnswersTheFirst)
{
    TStorageDefinitions storages;
    TStorageDefinition *storage = storages.Add();
    ASSERT_EQ(storage->SQLMaps.Count(), 0);

    // The first call creates the missing SQL definition, empty, and adds it to SQLMaps. Later
    // calls must return that same object, or settings made through an earlier pointer would be
    // lost.
    TSQLDefinition *first = storage->GetSQLDefinition();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(storage->SQLMaps.Count(), 1);
    EXPECT_TRUE(first->Global.isEmpty() && first->Maps.IsEmpty());
    EXPECT_EQ(storage->GetSQLDefinition(), first);
    EXPECT_EQ(storage->SQLMaps.Count(), 1);

    storage->SQLMaps.Add();
    // The first pointer also stays valid when the list grows.
    EXPECT_EQ(storage->GetSQLDefinition(), first);
}

TEST(StorageDefinitions, AssignFromStorageWithoutSqlSettingsEmptiesThem)
{
    TStorageDefinitions storages;
    TStorageDefinition *target = storages.Add();
    samples::FillStorage(*target, "old");
    TStorageDefinition *plain = storages.Add();
    plain->Name = "Plain";

    target->Assign(*plain);

    // Zero, not one empty definition: copying must not go through GetSQLDefinition here, since
    // that call would create one.
    EXPECT_EQ(target->SQLMaps.Count(), 0);
    EXPECT_EQ(target->Data.Count(), 0);
    EXPECT_EQ(target->Indices.Count(), 0);
    EXPECT_EQ(target->Name, "Plain");
    EXPECT_TRUE(*target == *plain);
}

TEST(StorageDefinitions, CollectionAssignReplacesAndSelfAssignKeeps)
{
    TStorageDefinitions source;
    samples::FillStorage(*source.Add(), "a");
    samples::FillStorage(*source.Add(), "b");
    TStorageDefinitions target;
    samples::FillStorage(*target.Add(), "old");

    // The old item is replaced, so the count is two and not three, and the copies belong to
    // target.
    target.Assign(source);
    ASSERT_EQ(target.Count(), 2);
    EXPECT_TRUE(target == source);
    EXPECT_EQ(target.GetItem(1)->Name, "b-Storage");
    EXPECT_EQ(target.GetItem(1)->Collection(), &target);
    EXPECT_EQ(target.GetItem(1)->Index(), 1);

    // A plain clear and copy would empty the collection before reading it, so assigning to itself
    // needs its own handling.
    target.Assign(target);
    EXPECT_EQ(target.Count(), 2);
    EXPECT_TRUE(target == source);
}

TEST(StorageDefinitions, IndexOutsideTheCollectionRaises)
{
    TStorageDefinitions storages;
    storages.Add();
    // With one item only position 0 is valid. The values cover below the start, just past the end
    // and far past it.
    for (int index : {-1, 1, 5}) {
        EXPECT_THROW(storages.GetItem(index), std::out_of_range) << index;
        EXPECT_THROW(storages.Delete(index), std::out_of_range) << index;
    }
    EXPECT_NO_THROW(storages.GetItem(0));
}

TEST(StorageDefinitions, RemoveTakesOnlyItsOwnItems)
{
    TStorageDefinitions one;
    TStorageDefinitions other;
    TStorageDefinition *mine = one.Add();
    TStorageDefinition *foreign = other.Add();

    // Remove answers whether it took the item. One from another collection is refused and stays
    // where it is.
    EXPECT_FALSE(one.Remove(foreign));
    EXPECT_EQ(other.Count(), 1);
    EXPECT_TRUE(one.Remove(mine));
    EXPECT_EQ(one.Count(), 0);
}

} // namespace
