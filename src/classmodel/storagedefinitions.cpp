/*
 * Implements deep copy, deep comparison and owner lookup for the storage tree's items. Copying and
 * comparing handle an item's plain fields first and then its child collections, which repeat the
 * operation on their own items, so one call covers the whole subtree. Lookups run the other way,
 * from an item through its collection to the owner above, and rely on every collection below the
 * top one having an owner.
 */
#include "storagedefinitions.h"

template <class TCollection, class TFields>
QByteArray TSQLMapMemberItem<TCollection, TFields>::GetMapName() const
{
    // The this-> is required: Collection() comes from a base that depends on the template
    // parameters.
    return this->Collection()->Owner()->Name;
}

template <class TCollection, class TFields>
QByteArray TSQLMapMemberItem<TCollection, TFields>::GetStorageName() const
{
    // Climbs in steps: the map asks its SQL definition, which reads the storage's Name.
    return this->Collection()->Owner()->GetStorageName();
}

// The getter bodies are visible only here, so a further kind of map member needs its own line or
// its callers fail to link.
template class TSQLMapMemberItem<TSQLMapDataDefinitions, TSQLMapDataFields>;
template class TSQLMapMemberItem<TSQLMapRowIdSpecDefinitions, TSQLMapRowIdSpecFields>;
template class TSQLMapMemberItem<TSQLMapSubscriptDefinitions, TSQLMapSubscriptFields>;

// ---- subscript ------------------------------------------------------------------------------

TSQLMapSubscriptDefinition::TSQLMapSubscriptDefinition(TSQLMapSubscriptDefinitions *collection)
    : TSQLMapMemberItem(collection), InvalidConditions(this), Accessvars(this)
{}

void TSQLMapSubscriptDefinition::Assign(const TSQLMapSubscriptDefinition &source)
{
    // Leaves the link to the holding collection alone, so the copy reports the map and storage it
    // sits in, not the source's.
    AssignFields(source);
    InvalidConditions.Assign(source.InvalidConditions);
    Accessvars.Assign(source.Accessvars);
}

bool TSQLMapSubscriptDefinition::operator==(const TSQLMapSubscriptDefinition &other) const
{
    return Fields() == other.Fields() && InvalidConditions == other.InvalidConditions && Accessvars == other.Accessvars;
}

// ---- map ------------------------------------------------------------------------------------

TSQLMapDefinition::TSQLMapDefinition(TSQLMapDefinitions *collection)
    : TStorageItem(collection), Data(this), RowIdSpecs(this), Subscripts(this)
{}

void TSQLMapDefinition::Assign(const TSQLMapDefinition &source)
{
    AssignFields(source);
    // Replaces the existing children, so pointers to the old ones dangle afterwards.
    Data.Assign(source.Data);
    RowIdSpecs.Assign(source.RowIdSpecs);
    Subscripts.Assign(source.Subscripts);
}

bool TSQLMapDefinition::operator==(const TSQLMapDefinition &other) const
{
    return Fields() == other.Fields() && Data == other.Data && RowIdSpecs == other.RowIdSpecs
        && Subscripts == other.Subscripts;
}

QByteArray TSQLMapDefinition::GetStorageName() const { return Collection()->Owner()->GetStorageName(); }

// ---- SQL definition -------------------------------------------------------------------------

TSQLDefinition::TSQLDefinition(TStorageSQLMaps *collection) : TStorageItem(collection), Maps(this) {}

void TSQLDefinition::Assign(const TSQLDefinition &source)
{
    AssignFields(source);
    Maps.Assign(source.Maps);
}

bool TSQLDefinition::operator==(const TSQLDefinition &other) const
{
    return Fields() == other.Fields() && Maps == other.Maps;
}

QByteArray TSQLDefinition::GetStorageName() const { return Collection()->Owner()->Name; }

// Reads the storage's Type, not this item's own StorageType field, which may be empty.
QByteArray TSQLDefinition::GetStorageType() const { return Collection()->Owner()->Type; }

// ---- data node ------------------------------------------------------------------------------

TStorageDataDefinition::TStorageDataDefinition(TStorageDataDefinitions *collection)
    : TStorageItem(collection), Values(this)
{}

void TStorageDataDefinition::Assign(const TStorageDataDefinition &source)
{
    AssignFields(source);
    Values.Assign(source.Values);
}

bool TStorageDataDefinition::operator==(const TStorageDataDefinition &other) const
{
    return Fields() == other.Fields() && Values == other.Values;
}

// ---- storage --------------------------------------------------------------------------------

TStorageDefinition::TStorageDefinition(TStorageDefinitions *collection)
    : TStorageItem(collection), Data(this), Indices(this), SQLMaps(this)
{}

void TStorageDefinition::Assign(const TStorageDefinition &source)
{
    // Name and ClassName are plain fields too, so the target takes both from the source.
    AssignFields(source);
    Data.Assign(source.Data);
    Indices.Assign(source.Indices);
    SQLMaps.Assign(source.SQLMaps);
}

bool TStorageDefinition::operator==(const TStorageDefinition &other) const
{
    return Fields() == other.Fields() && Data == other.Data && Indices == other.Indices && SQLMaps == other.SQLMaps;
}

TSQLDefinition *TStorageDefinition::GetSQLDefinition()
{
    // May change the tree: a storage with no SQL settings goes from 0 to 1 items and then no
    // longer equals an untouched twin.
    return SQLMaps.IsEmpty() ? SQLMaps.Add() : SQLMaps.GetItem(0);
}
