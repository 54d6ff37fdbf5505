#pragma once

// The storage definitions of a class: a tree of owned collections. A storage has data nodes with
// numbered values, index locations and SQL storage settings; the SQL settings hold maps, each
// with data entries, row-id specs and subscripts, and a subscript holds invalid conditions and
// access variables. Every collection knows the item that owns it, so that an item deep in the
// tree can name its map and storage (the save builds dictionary ids from them).
//
// Items are created only by their collection's Add and never copied as C++ objects (that would
// break the owner links); Assign makes a deep copy into an existing item.

#include "ownedlist.h"

#include <QByteArray>
#include <QList>

#include <memory>
#include <vector>

// Owner type of the top collection, which has no owner item.
struct TNoStorageOwner;

template <class TItem, class TOwner>
class TStorageCollection
{
public:
    using ItemType = TItem;
    using OwnerType = TOwner;

    explicit TStorageCollection(TOwner *owner = nullptr) : FOwner(owner) {}
    TStorageCollection(const TStorageCollection &) = delete;
    TStorageCollection &operator=(const TStorageCollection &) = delete;

    // The item that owns this collection; null only for the top collection.
    TOwner *Owner() const { return FOwner; }

    TItem *Add()
    {
        FItems.push_back(std::unique_ptr<TItem>(new TItem(this)));
        return FItems.back().get();
    }
    int Count() const { return int(FItems.size()); }
    bool IsEmpty() const { return FItems.empty(); }
    // Raises std::out_of_range for an index outside 0..Count-1.
    TItem *GetItem(int index) const
    {
        if (index < 0 || index >= Count())
            RaiseListIndexError(index);
        return FItems[size_t(index)].get();
    }
    TItem *operator[](int index) const { return GetItem(index); }
    int IndexOf(const TItem *item) const
    {
        for (size_t i = 0; i < FItems.size(); ++i)
            if (FItems[i].get() == item)
                return int(i);
        return -1;
    }
    // Deleting an item frees the whole subtree below it.
    void Delete(int index)
    {
        GetItem(index);
        FItems.erase(FItems.begin() + index);
    }
    // Deletes the item when it belongs to this collection; false otherwise.
    bool Remove(const TItem *item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        Delete(index);
        return true;
    }
    void Clear() { FItems.clear(); }

    // Empties this collection and appends a deep copy of every source item in order.
    void Assign(const TStorageCollection &source)
    {
        if (&source == this)
            return;
        std::vector<std::unique_ptr<TItem>> copies;
        copies.reserve(source.FItems.size());
        for (const auto &item : source.FItems) {
            copies.push_back(std::unique_ptr<TItem>(new TItem(this)));
            copies.back()->Assign(*item);
        }
        FItems.swap(copies);
    }

    // Same items (fields and subtrees) in the same order; owners are not compared.
    bool operator==(const TStorageCollection &other) const
    {
        if (FItems.size() != other.FItems.size())
            return false;
        for (size_t i = 0; i < FItems.size(); ++i)
            if (!(*FItems[i] == *other.FItems[i]))
                return false;
        return true;
    }

    // Range-for visits the items themselves.
    auto begin() const { return Iterator(FItems.cbegin()); }
    auto end() const { return Iterator(FItems.cend()); }

private:
    using Items = std::vector<std::unique_ptr<TItem>>;
    using Iterator = TPointeeIterator<typename Items::const_iterator, TItem &>;
    TOwner *FOwner;
    Items FItems;
};

// Base of every item: the plain fields (a struct, so that Assign copies all of them) and the link
// to the collection that holds the item.
template <class TCollection, class TFields>
class TStorageItem : public TFields
{
public:
    explicit TStorageItem(TCollection *collection) : FCollection(collection) {}
    TStorageItem(const TStorageItem &) = delete;
    TStorageItem &operator=(const TStorageItem &) = delete;

    TCollection *Collection() const { return FCollection; }
    int Index() const
    {
        using Item = typename TCollection::ItemType;
        return FCollection->IndexOf(static_cast<const Item *>(this));
    }
    const TFields &Fields() const { return *this; }

protected:
    void AssignFields(const TStorageItem &source) { static_cast<TFields &>(*this) = source.Fields(); }

private:
    TCollection *FCollection;
};

// An item without collections of its own.
template <class TCollection, class TFields>
class TStorageLeafItem : public TStorageItem<TCollection, TFields>
{
public:
    using TStorageItem<TCollection, TFields>::TStorageItem;
    void Assign(const TStorageLeafItem &source) { this->AssignFields(source); }
    bool operator==(const TStorageLeafItem &other) const { return this->Fields() == other.Fields(); }
};

class TStorageDefinition;
class TStorageDataDefinition;
class TStorageDataValueDefinition;
class TStorageIndexDefinition;
class TSQLDefinition;
class TSQLMapDefinition;
class TSQLMapDataDefinition;
class TSQLMapRowIdSpecDefinition;
class TSQLMapSubscriptDefinition;
class TSQLMapInvalidCondition;
class TSQLMapSubAccessvar;

using TStorageDefinitions = TStorageCollection<TStorageDefinition, TNoStorageOwner>;
using TStorageDataDefinitions = TStorageCollection<TStorageDataDefinition, TStorageDefinition>;
using TStorageDataValueDefinitions = TStorageCollection<TStorageDataValueDefinition, TStorageDataDefinition>;
using TStorageIndexDefinitions = TStorageCollection<TStorageIndexDefinition, TStorageDefinition>;
using TStorageSQLMaps = TStorageCollection<TSQLDefinition, TStorageDefinition>;
using TSQLMapDefinitions = TStorageCollection<TSQLMapDefinition, TSQLDefinition>;
using TSQLMapDataDefinitions = TStorageCollection<TSQLMapDataDefinition, TSQLMapDefinition>;
using TSQLMapRowIdSpecDefinitions = TStorageCollection<TSQLMapRowIdSpecDefinition, TSQLMapDefinition>;
using TSQLMapSubscriptDefinitions = TStorageCollection<TSQLMapSubscriptDefinition, TSQLMapDefinition>;
using TSQLMapInvalidConditions = TStorageCollection<TSQLMapInvalidCondition, TSQLMapSubscriptDefinition>;
using TSQLMapSubAccessvars = TStorageCollection<TSQLMapSubAccessvar, TSQLMapSubscriptDefinition>;

// ---- fields ---------------------------------------------------------------------------------

struct TStorageDataValueFields
{
    QByteArray Name; // the value's position: "1", "2" ...
    QByteArray Value; // a property name or "%%CLASSNAME"
    bool operator==(const TStorageDataValueFields &) const = default;
};

struct TStorageIndexFields
{
    QByteArray Location;
    QByteArray Name;
    bool operator==(const TStorageIndexFields &) const = default;
};

struct TSQLMapInvalidConditionFields
{
    QByteArray Expression;
    QByteArray Name;
    bool operator==(const TSQLMapInvalidConditionFields &) const = default;
};

struct TSQLMapSubAccessvarFields
{
    QByteArray Code;
    QByteArray Name;
    QByteArray Variable;
    bool operator==(const TSQLMapSubAccessvarFields &) const = default;
};

struct TSQLMapDataFields
{
    QByteArray Delimiter;
    QByteArray Name;
    QByteArray Node;
    QByteArray Piece;
    QByteArray RetrievalCode;
    bool operator==(const TSQLMapDataFields &) const = default;
};

struct TSQLMapRowIdSpecFields
{
    QByteArray Expression;
    QByteArray Field;
    QByteArray Name;
    bool operator==(const TSQLMapRowIdSpecFields &) const = default;
};

struct TSQLMapSubscriptFields
{
    QByteArray AccessType; // "piece", "global" or "sub"
    QByteArray Delimiter;
    QByteArray Expression;
    QByteArray Name;
    QByteArray NextCode;
    QByteArray StartValue;
    QByteArray StopExpression;
    QByteArray StopValue;
    QByteArray DataAccess; // servers of major version 5 and later
    QByteArray LoopInitValue; // 5 and later
    QByteArray NullMarker; // 5 and later
    bool operator==(const TSQLMapSubscriptFields &) const = default;
};

struct TSQLMapFields
{
    QByteArray Global;
    QByteArray Condition;
    QByteArray ConditionFields;
    QByteArray Name;
    QByteArray PopulationPct;
    QByteArray PopulationType;
    QByteArray RowReference;
    QByteArray Structure; // "delimited" or "list"
    QByteArray Type; // "data" or "index"
    bool ConditionalWithHostVars = false;
    QByteArray BlockCount; // statistics: the map's block count (negative when estimated)
    bool operator==(const TSQLMapFields &) const = default;
};

// SQL storage settings of servers of major version 4 and below; later servers keep them in the
// storage's own Sql* fields.
struct TSQLDefinitionFields
{
    QByteArray Global;
    QByteArray IdExpression;
    QByteArray NodeStructure; // "$List" or "$Piece"
    QByteArray RowIdName;
    QByteArray TableNumber;
    QByteArray StorageType; // "Custom" or "Default"; empty: the storage's own type is written
    bool operator==(const TSQLDefinitionFields &) const = default;
};

struct TStorageDataFields
{
    QByteArray Attribute; // 4.2 and later
    QByteArray Subscript;
    QByteArray Value; // before 4.2
    QByteArray Structure; // e.g. "listnode"
    QByteArray Type; // before 4.2
    QByteArray Location; // before 4.2
    QByteArray Name;
    bool operator==(const TStorageDataFields &) const = default;
};

// The statistics a storage keeps for one property (the tuning figures of the class's table).
struct TStoragePropertyFields
{
    QByteArray Name;
    QByteArray Selectivity;
    QByteArray AverageFieldSize;
    QByteArray OutlierSelectivity;

    bool operator==(const TStoragePropertyFields &) const = default;
};

struct TStorageDefinitionFields
{
    bool Final = false;
    int SequenceNumber = 0;
    QByteArray SqlChildSub;
    QByteArray IndexLocation;
    QByteArray IdLocation;
    QByteArray StreamLocation;
    QByteArray DefaultData;
    QByteArray Description;
    QByteArray SqlRowIdProperty;
    QByteArray SqlRowIdName;
    QByteArray SqlIdExpression;
    QByteArray DataLocation;
    QByteArray State; // StateSerial before 4.2
    QByteArray SqlTableNumber;
    QByteArray Name;
    QByteArray IdExpression;
    QByteArray Type; // the storage class
    QByteArray ClassName; // the class that owns the storage
    QByteArray ExtentSize; // statistics: the table's row count
    QList<TStoragePropertyFields> Properties; // statistics per property, in their order
    bool operator==(const TStorageDefinitionFields &) const = default;
};

// ---- items ----------------------------------------------------------------------------------

class TStorageDataValueDefinition : public TStorageLeafItem<TStorageDataValueDefinitions, TStorageDataValueFields>
{
public:
    using TStorageLeafItem::TStorageLeafItem;
};

class TStorageIndexDefinition : public TStorageLeafItem<TStorageIndexDefinitions, TStorageIndexFields>
{
public:
    using TStorageLeafItem::TStorageLeafItem;
};

class TSQLMapInvalidCondition : public TStorageLeafItem<TSQLMapInvalidConditions, TSQLMapInvalidConditionFields>
{
public:
    using TStorageLeafItem::TStorageLeafItem;
};

class TSQLMapSubAccessvar : public TStorageLeafItem<TSQLMapSubAccessvars, TSQLMapSubAccessvarFields>
{
public:
    using TStorageLeafItem::TStorageLeafItem;
};

// The owner-chain getters shared by the three kinds of map member.
template <class TCollection, class TFields>
class TSQLMapMemberItem : public TStorageItem<TCollection, TFields>
{
public:
    using TStorageItem<TCollection, TFields>::TStorageItem;
    QByteArray GetMapName() const; // Name of the owning map
    QByteArray GetStorageName() const; // Name of the storage above the map
};

class TSQLMapDataDefinition : public TSQLMapMemberItem<TSQLMapDataDefinitions, TSQLMapDataFields>
{
public:
    using TSQLMapMemberItem::TSQLMapMemberItem;
    void Assign(const TSQLMapDataDefinition &source) { AssignFields(source); }
    bool operator==(const TSQLMapDataDefinition &other) const { return Fields() == other.Fields(); }
};

class TSQLMapRowIdSpecDefinition : public TSQLMapMemberItem<TSQLMapRowIdSpecDefinitions, TSQLMapRowIdSpecFields>
{
public:
    using TSQLMapMemberItem::TSQLMapMemberItem;
    void Assign(const TSQLMapRowIdSpecDefinition &source) { AssignFields(source); }
    bool operator==(const TSQLMapRowIdSpecDefinition &other) const { return Fields() == other.Fields(); }
};

class TSQLMapSubscriptDefinition : public TSQLMapMemberItem<TSQLMapSubscriptDefinitions, TSQLMapSubscriptFields>
{
public:
    explicit TSQLMapSubscriptDefinition(TSQLMapSubscriptDefinitions *collection);
    void Assign(const TSQLMapSubscriptDefinition &source);
    bool operator==(const TSQLMapSubscriptDefinition &other) const;

    TSQLMapInvalidConditions InvalidConditions;
    TSQLMapSubAccessvars Accessvars;
};

class TSQLMapDefinition : public TStorageItem<TSQLMapDefinitions, TSQLMapFields>
{
public:
    explicit TSQLMapDefinition(TSQLMapDefinitions *collection);
    void Assign(const TSQLMapDefinition &source);
    bool operator==(const TSQLMapDefinition &other) const;
    QByteArray GetStorageName() const;

    TSQLMapDataDefinitions Data;
    TSQLMapRowIdSpecDefinitions RowIdSpecs;
    TSQLMapSubscriptDefinitions Subscripts;
};

class TSQLDefinition : public TStorageItem<TStorageSQLMaps, TSQLDefinitionFields>
{
public:
    explicit TSQLDefinition(TStorageSQLMaps *collection);
    void Assign(const TSQLDefinition &source);
    bool operator==(const TSQLDefinition &other) const;
    QByteArray GetStorageName() const;
    QByteArray GetStorageType() const;

    TSQLMapDefinitions Maps;
};

class TStorageDataDefinition : public TStorageItem<TStorageDataDefinitions, TStorageDataFields>
{
public:
    explicit TStorageDataDefinition(TStorageDataDefinitions *collection);
    void Assign(const TStorageDataDefinition &source);
    bool operator==(const TStorageDataDefinition &other) const;

    TStorageDataValueDefinitions Values;
};

class TStorageDefinition : public TStorageItem<TStorageDefinitions, TStorageDefinitionFields>
{
public:
    explicit TStorageDefinition(TStorageDefinitions *collection);
    void Assign(const TStorageDefinition &source);
    bool operator==(const TStorageDefinition &other) const;

    // The SQL storage settings: the first item of SQLMaps, appended when there is none, so that
    // every caller gets a definition.
    TSQLDefinition *GetSQLDefinition();

    TStorageDataDefinitions Data;
    TStorageIndexDefinitions Indices;
    TStorageSQLMaps SQLMaps;
};
