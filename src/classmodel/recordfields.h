#pragma once

// The fields of the class header and of the member records, each record kind described once: the
// member a field maps to, how a CDL statement carries it, the dictionary property that holds it on
// the server, where the loader's record carries it and how the saver sets it. The CDL parser and
// writer, the loader and the saver walk these tables instead of naming the fields again.
//
// Each user keeps the order the server and the CDL text have always seen: the CDL statements go by
// CdlRank, the loader's record by Place, the saver's sets by SaveRank (or OldSaveRank for the
// older dialect); a field with rank 0 is left out of that use.

#include "cachemembers.h"
#include "classrequests.h"
#include "storagedefinitions.h"

#include <algorithm>
#include <array>
#include <span>
#include <type_traits>
#include <variant>

// How a CDL statement carries a field, and so how the parser reads it back.
enum class TCdlForm : quint8 {
    None, // not in CDL text
    Value, // "K = V;", V bare when it reads back as itself, else quoted; only when not empty
    Raw, // "K = V;" verbatim up to the ";"; only when not empty
    Text, // a description: a string or a text block; only when not empty
    Code, // a block of ":" code lines; only when not empty
    Zero, // a flag: "K;" or "K = 0;"
    Not, // a flag: "K;" or "not K;"
    Quoted, // "K = "V";", always quoted; only when not empty
    Tight, // "K= V;", V bare when it reads back as itself, else quoted; only when not empty
    Type, // "type = T;" or "type = T(name="value",...);" with the record's parameter lines
    Visibility, // "private;" or "public;"
    One, // a flag: "K = 1;" when set
    Flag, // a flag: "K;" when set
    LooseFlag, // a flag: "K;" when set; a value that is no number reads as 0
    Present, // a flag: "K;" when set; the keyword sets it whatever its value
};

// How the saver sets a dictionary property.
enum class TSetForm : quint8 {
    None,
    Text, // P="text"
    Number, // P=1
    Quoted, // P="1"
    Owner, // P="owning class", from the class being saved rather than the record
    Collection, // P="name" of a property's collection index
    TextIfSet, // P="text", only when the text is not empty
    TextOrRemove, // P="text"; when the text is empty the field's node is removed instead
    NumberIfSet, // P=1 or P=0 for a three-valued keyword; nothing when it is inherited
    QuotedIfSet, // P="1" or P="0" for a three-valued keyword; nothing when it is inherited
};

// The member kinds of a class and the record kinds of a storage, for the counts the loaders'
// records carry.
enum class TMemberKind : quint8 {
    None,
    Property,
    Method,
    Query,
    Parameter,
    Index,
    Storage,
    Trigger,
    ForeignKey,
    XData,
    Projection,
    UDLText,
    // The records of a storage.
    StorageData,
    StorageDataValue,
    StorageIndex,
    SQLMap,
    SQLMapData,
    SQLMapRowIdSpec,
    SQLMapSubscript,
    SQLMapInvalidCondition,
    SQLMapAccessvar,
    StorageProperty, // the statistics of one property (current servers)
    Kinds, // the number of kinds
};
using TMemberCounts = std::array<int, size_t(TMemberKind::Kinds)>;

// A three-valued keyword of the class, held as text: the keyword's name when the class sets it,
// "Not " and the name when the class clears it, empty when it inherits it. As field text it is
// "1", "0" or "" (another text stands as it is); the name is the field's dictionary property.
template <class R>
struct TThreeValued
{
    QByteArray R::*Text;
    bool operator==(const TThreeValued &) const = default;
};

// A row without a member is a slot of the loader's record that holds no field (a count).
template <class R>
using TFieldMember = std::variant<std::monostate, QByteArray R::*, bool R::*, int R::*, TThreeValued<R>>;

template <class R>
struct TRecordField
{
    const char *Name; // the member's name
    TFieldMember<R> Member = {};
    // CDL: the keyword, its form and its rank among the record's statements (a keyword of rank 0
    // is read but written by the writer in a form of its own, or in the block's header).
    const char *Keyword = nullptr;
    TCdlForm Cdl = TCdlForm::None;
    int CdlRank = 0;
    // Dictionary: the property on current servers, and on servers of major version 4 and older
    // when it is named otherwise there. An empty property leaves "" in the loader's record; a
    // number is put there as it stands, a text with "%s" with the object in its place.
    const char *Property = nullptr;
    const char *OldProperty = nullptr;
    // The loader's record: the place (0: not in it); servers below LoadSince get "" in its place,
    // servers below ListedSince do not have the place at all (the record ends before it).
    int Place = 0;
    int LoadSince = 0;
    int ListedSince = 0;
    // The saver, in the current and in the older dialect.
    TSetForm Set = TSetForm::None;
    int SaveRank = 0;
    TSetForm OldSet = TSetForm::None;
    int OldSaveRank = 0;
    // The lowest major version whose dictionary takes the set.
    int SaveSince = 0;
    // Which of the kind's list records carries the field, and whether the loader, though it asks
    // for it, keeps its own value (the owner's name).
    int Record = 1;
    bool Unread = false;
    // A second row of a field named before, for one use only: the saver sets it once more (rank
    // and form of its own), or the loader reads it from a second record.
    bool Again = false;
    // The field's node in the stored class definition. The saver removes the node of an empty
    // field in RemoveRank order once the keywords are saved (or in place of the set, TextOrRemove),
    // and the loader, for a Stored field, asks in the next place whether the node is stored at all
    // and leaves the field empty when it is not.
    int Node = 0;
    int RemoveRank = 0;
    bool Stored = false;
    // A slot of the loader's record that holds the number of members of a kind, not a field.
    TMemberKind Counted = TMemberKind::None;
    // The place in the older dialect's record, for a loader whose dialects lay their records out
    // differently (the storage loader; 0: not in it).
    int OldPlace = 0;
};

template <class R>
using TRecordFields = std::span<const TRecordField<R>>;

// The hundreds of a save rank say which of the saver's set commands of a record takes the field:
// ranks below Command go in the first, from Command on in the second, from 2 * Command on in the
// third, and so on. The saver of a record kind says when it sends each.
constexpr int Command = 100;

// A load that never reads a field: the record carries "" in its place.
constexpr int NeverLoaded = 1000;

// The table of a record kind (recordfields.cpp has one for each kind of RECORD_TABLES).
template <class R>
TRecordFields<R> FieldsOf();

// The fields with a nonzero rank, in rank order (ties keep the table's order).
template <class R>
QList<const TRecordField<R> *> FieldsBy(TRecordFields<R> fields, int TRecordField<R>::*rank)
{
    QList<const TRecordField<R> *> out;
    for (const TRecordField<R> &f : fields) {
        if (f.*rank > 0)
            out.append(&f);
    }
    std::stable_sort(out.begin(), out.end(), [rank](auto *a, auto *b) { return a->*rank < b->*rank; });
    return out;
}

// The fields of R in the order of one use, worked out once.
template <class R, int TRecordField<R>::*Rank>
const QList<const TRecordField<R> *> &Ordered()
{
    static const QList<const TRecordField<R> *> order = FieldsBy(FieldsOf<R>(), Rank);
    return order;
}

// The dictionary property of a field, in the older dialect or the current one.
template <class R>
const char *PropertyOf(const TRecordField<R> &field, bool old)
{
    if (old && field.OldProperty)
        return field.OldProperty;
    return field.Property ? field.Property : field.Name;
}

template <class R>
bool HasMember(const TRecordField<R> &field)
{
    return !std::holds_alternative<std::monostate>(field.Member);
}

// Copies one field from a record to another; a slot without a field copies nothing.
template <class R>
void CopyField(R &to, const R &from, const TFieldMember<R> &member)
{
    std::visit(
        [&](auto m) {
            using M = decltype(m);
            if constexpr (std::is_same_v<M, TThreeValued<R>>)
                to.*m.Text = from.*m.Text;
            else if constexpr (!std::is_same_v<M, std::monostate>)
                to.*m = from.*m;
        },
        member);
}

// A field's value as text: the text itself, a number for a flag or an integer, "1" or "0" for a
// three-valued keyword that is set; "" for a slot without a field.
template <class R>
QByteArray FieldText(const R &record, const TRecordField<R> &field)
{
    return std::visit(
        [&](auto member) -> QByteArray {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>) {
                return {};
            } else if constexpr (std::is_same_v<M, TThreeValued<R>>) {
                const QByteArray &text = record.*member.Text;
                const QByteArray name = PropertyOf(field, false);
                return text == name ? "1" : text == "Not " + name ? "0" : text;
            } else {
                using T = std::decay_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, QByteArray>)
                    return record.*member;
                else
                    return QByteArray::number(int(record.*member));
            }
        },
        field.Member);
}

// Sets a field from text: a flag is set by a nonzero number, an integer by its number, a
// three-valued keyword by "1" or "0" (another text is kept as it is).
template <class R>
void SetFieldText(R &record, const TRecordField<R> &field, const QByteArray &text, int number)
{
    std::visit(
        [&](auto member) {
            using M = decltype(member);
            if constexpr (std::is_same_v<M, std::monostate>) {
            } else if constexpr (std::is_same_v<M, TThreeValued<R>>) {
                const QByteArray name = PropertyOf(field, false);
                record.*member.Text = text == "1" ? name : text == "0" ? "Not " + name : text;
            } else {
                using T = std::decay_t<decltype(record.*member)>;
                if constexpr (std::is_same_v<T, QByteArray>)
                    record.*member = text;
                else if constexpr (std::is_same_v<T, bool>)
                    record.*member = number != 0;
                else
                    record.*member = number;
            }
        },
        field.Member);
}

// Adds the fields of a record's table whose save rank lies in [from, to), in the older dialect or
// the current one, as far as the server's major version takes them; owner is the class being
// saved. A TextOrRemove field that is empty goes to removed instead. Returns how many it added.
template <class R>
int SetFields(TSetCommand &set, const R &record, bool old, int major, const QByteArray &owner, int from = 1,
              int to = Command, QList<const TRecordField<R> *> *removed = nullptr)
{
    const auto &order = old ? Ordered<R, &TRecordField<R>::OldSaveRank>() : Ordered<R, &TRecordField<R>::SaveRank>();
    int added = 0;
    for (const TRecordField<R> *f : order) {
        const int rank = old ? f->OldSaveRank : f->SaveRank;
        if (rank < from || rank >= to || major < f->SaveSince)
            continue;
        const char *property = PropertyOf(*f, old);
        ++added;
        switch (old ? f->OldSet : f->Set) {
        case TSetForm::Text:
            set.Text(property, FieldText(record, *f));
            break;
        case TSetForm::Number:
            set.Number(property, FieldText(record, *f).toInt());
            break;
        case TSetForm::Quoted:
            set.QuotedNumber(property, FieldText(record, *f).toInt());
            break;
        case TSetForm::Owner:
            set.Text(property, owner);
            break;
        case TSetForm::Collection:
            set.Text(property, CollectionName(FieldText(record, *f).toInt()));
            break;
        case TSetForm::TextIfSet:
        case TSetForm::TextOrRemove:
            if (!FieldText(record, *f).isEmpty()) {
                set.Text(property, FieldText(record, *f));
                break;
            }
            --added;
            if (removed && (old ? f->OldSet : f->Set) == TSetForm::TextOrRemove)
                removed->append(f);
            break;
        case TSetForm::NumberIfSet:
        case TSetForm::QuotedIfSet: {
            const QByteArray value = FieldText(record, *f);
            if (value != "1" && value != "0")
                --added;
            else if ((old ? f->OldSet : f->Set) == TSetForm::NumberIfSet)
                set.Number(property, value.toInt());
            else
                set.QuotedNumber(property, value.toInt());
            break;
        }
        case TSetForm::None:
            --added;
            break;
        }
    }
    return added;
}

// ---- the loaders' list records

// A list record of a record kind's table: every place the server of that major version has (by
// Place, or by OldPlace for a loader whose older dialect lays the record out otherwise), each field
// from its dictionary property or "" where that server does not keep it; a Stored field is
// followed by whether its node is stored. Read back by ReadFields.
template <class R>
QByteArray FieldsRecord(int major, const QByteArray &object, int record = 1,
                        int TRecordField<R>::*place = &TRecordField<R>::Place)
{
    const bool byOldPlace = place == &TRecordField<R>::OldPlace;
    QList<QByteArray> places;
    for (const TRecordField<R> *f :
         byOldPlace ? Ordered<R, &TRecordField<R>::OldPlace>() : Ordered<R, &TRecordField<R>::Place>()) {
        if (f->Record != record)
            continue;
        if (major < f->ListedSince)
            break;
        while (places.size() < f->*place - 1)
            places << "\"\"";
        QByteArray property = PropertyOf(*f, major <= 4);
        if (major < f->LoadSince || property.isEmpty())
            places << "\"\"";
        else if (property.contains("%s"))
            places << property.replace("%s", object);
        else if (property[0] >= '0' && property[0] <= '9')
            places << property;
        else
            places << object + '.' + property;
        if (f->Stored)
            places << "$d(^oddDEF(" + object + ".Name," + QByteArray::number(f->Node) + "))";
    }
    return "s MLX=$lb(" + places.join(',') + ") x MAPP ";
}

// Reads back what FieldsRecord asked for; the counts it carries go to counts.
template <class R>
void ReadFields(const TCacheList &l, R &record, int major, int which = 1, TMemberCounts *counts = nullptr,
                int TRecordField<R>::*place = &TRecordField<R>::Place)
{
    for (const TRecordField<R> &f : FieldsOf<R>()) {
        const int at = f.*place;
        if (at <= 0 || f.Record != which || f.Unread || major < f.LoadSince)
            continue;
        if (f.Counted != TMemberKind::None) {
            if (counts)
                (*counts)[size_t(f.Counted)] = ListNumber(l, at);
            continue;
        }
        SetFieldText(record, f, ListText(l, at), ListNumber(l, at));
        if (f.Stored && ListText(l, at + 1) == "0")
            SetFieldText(record, f, {}, 0);
    }
}
