#include "recordfields.h"

namespace {

using F = TCdlForm;
using S = TSetForm;

// Rows not written by name give the columns in the order of TRecordField: name, member, CDL
// keyword, form and rank, property and older property, place, load and list versions, set form
// and rank, older set form and rank, save version, list record.

// An SQL trigger. Final and SqlName, which servers of version 4 on read back, go in a second command.
const TRecordField<TCacheTrigger> Trigger[] = {
    {.Name = "ClassName", .Member = &TCacheTrigger::ClassName, .Place = 1, .LoadSince = NeverLoaded},
    {"Code", &TCacheTrigger::Code, "code", F::Code, 5, nullptr, nullptr, 2, 0, 0, S::Text, 1, S::Text, 1},
    {"Description", &TCacheTrigger::Description, "description", F::Text, 1, nullptr, nullptr, 3, 0, 0, S::Text, 2,
     S::Text, 2},
    {"Event", &TCacheTrigger::Event, "event", F::Value, 3, nullptr, nullptr, 4, 0, 0, S::Text, 3, S::Text, 3},
    {.Name = "Name", .Member = &TCacheTrigger::Name, .Place = 5},
    {"Order", &TCacheTrigger::Order, "order", F::Value, 4, nullptr, nullptr, 6, 0, 0, S::Text, 4, S::Text, 4},
    {"Time", &TCacheTrigger::Time, "time", F::Value, 2, nullptr, nullptr, 7, 0, 0, S::Text, 5, S::Text, 5},
    {"Final", &TCacheTrigger::Final, nullptr, F::None, 0, nullptr, nullptr, 8, 4, 0, S::Number, SecondCommand,
     S::Number, SecondCommand, 4},
    {"SqlName", &TCacheTrigger::SqlName, nullptr, F::None, 0, nullptr, nullptr, 9, 4, 0, S::Text, SecondCommand + 1,
     S::Text, SecondCommand + 1, 4},
    {"SequenceNumber", &TCacheTrigger::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 10, 5, 4, S::Quoted, 6},
};

const TRecordField<TCacheIndex> Index[] = {
    {.Name = "Name", .Member = &TCacheIndex::Name, .Place = 1},
    {"Description", &TCacheIndex::Description, "description", F::Text, 1, nullptr, nullptr, 2, 0, 0, S::Text, 1,
     S::Text, 4},
    {.Name = "ClassName",
     .Member = &TCacheIndex::ClassName,
     .Place = 3,
     .LoadSince = NeverLoaded,
     .OldSet = S::Owner,
     .OldSaveRank = 2},
    {"Properties", &TCacheIndex::Properties, "attributes", F::Value, 2, nullptr, "Attributes", 4, 0, 0, S::Text, 2,
     S::Text, 1},
    {"Condition", &TCacheIndex::Condition, "condition", F::Value, 4, nullptr, nullptr, 5, 0, 0, S::Text, 3, S::Text, 3},
    {"Data", &TCacheIndex::Data, "data", F::Value, 3, nullptr, nullptr, 6, 0, 0, S::Text, 4, S::Text, 5},
    {"Extent", &TCacheIndex::Extent, "extent", F::Zero, 7, nullptr, nullptr, 7, 0, 0, S::Quoted, 5, S::Number, 6},
    {"IdKey", &TCacheIndex::IdKey, "idkey", F::Zero, 8, nullptr, nullptr, 8, 0, 0, S::Quoted, 6, S::Number, 7},
    {"PrimaryKey", &TCacheIndex::PrimaryKey, "primarykey", F::Zero, 9, nullptr, nullptr, 9, 0, 0, S::Quoted, 7,
     S::Number, 8},
    {"Unique", &TCacheIndex::Unique, "unique", F::Zero, 10, nullptr, nullptr, 10, 0, 0, S::Quoted, 8, S::Number, 9},
    {"SqlName", &TCacheIndex::SqlName, "sqlname", F::Raw, 6, nullptr, nullptr, 11, 5, 5, S::Text, 9},
    {"Type", &TCacheIndex::Type, "type", F::Raw, 5, nullptr, nullptr, 12, 5, 5, S::Text, 10},
    {"SequenceNumber", &TCacheIndex::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 13, 5, 5, S::Quoted, 11},
};

// A class parameter. The loader reads Default as a record of its own, between the two lists.
const TRecordField<TCacheParameter> Parameter[] = {
    {.Name = "Name", .Member = &TCacheParameter::Name, .Place = 1},
    {"Description", &TCacheParameter::Description, "description", F::Text, 1, nullptr, nullptr, 2, 0, 0, S::Text, 2,
     S::Text, 2},
    {.Name = "ClassName", .Member = &TCacheParameter::ClassName, .Place = 3, .LoadSince = NeverLoaded},
    {"Final", &TCacheParameter::Final, "final", F::Not, 3, nullptr, nullptr, 4, 0, 0, S::Number, 1, S::Number, 1},
    {"Default", &TCacheParameter::Default, "default", F::Raw, 2, nullptr, nullptr, 0, 0, 0, S::Text, 3, S::Text, 3},
    {"Type", &TCacheParameter::Type, "type", F::Value, 4, nullptr, nullptr, 1, 5, 5, S::Text, SecondCommand, S::None, 0,
     0, 2},
    {"Flags", &TCacheParameter::Flags, "flags", F::Tight, 5, nullptr, nullptr, 2, 5, 5, S::Text, SecondCommand + 1,
     S::None, 0, 0, 2},
    {"Constraint", &TCacheParameter::Constraint, "constraint", F::Quoted, 6, nullptr, nullptr, 3, 5, 5, S::Text,
     SecondCommand + 2, S::None, 0, 0, 2},
    {"SequenceNumber", &TCacheParameter::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 4, 5, 5, S::Quoted,
     SecondCommand + 3, S::None, 0, 0, 2},
};

// A query. FormalSpec is written in the block's header; the type's parameters with the type.
const TRecordField<TCacheQuery> Query[] = {
    {"Description", &TCacheQuery::Description, "description", F::Text, 1, nullptr, nullptr, 2, 0, 0, S::Text, 1,
     S::Text, 1},
    {.Name = "ContainId", .Member = &TCacheQuery::ContainId},
    {.Name = "Name", .Member = &TCacheQuery::Name, .Place = 1},
    {.Name = "RowSpec", .Member = &TCacheQuery::RowSpec},
    {.Name = "ClassName",
     .Member = &TCacheQuery::ClassName,
     .Property = "",
     .OldProperty = "ClassName",
     .Place = 3,
     .Unread = true},
    {"Type", &TCacheQuery::Type, "type", F::Type, 2, nullptr, nullptr, 4, 0, 0, S::Text, 7, S::Text, 7},
    {"FormalSpec", &TCacheQuery::FormalSpec, "queryparameters", F::Value, 0, nullptr, nullptr, 5, 0, 0, S::Text, 2,
     S::Text, 2},
    {"SqlProc", &TCacheQuery::SqlProc, "sqlproc", F::Zero, 4, nullptr, "SQLProc", 6, 0, 0, S::Number, 3, S::Number, 3},
    {"SqlQuery", &TCacheQuery::SqlQuery, "sqlquery", F::Code, 3, nullptr, "SQLQuery", 7, 0, 0, S::Text, 4, S::Text, 4},
    {"SqlView", &TCacheQuery::SqlView, "sqlview", F::Zero, 5, nullptr, "SQLView", 8, 0, 0, S::Number, 5, S::Number, 5},
    {"SqlViewName", &TCacheQuery::SqlViewName, "sqlviewname", F::Value, 6, nullptr, "SQLViewName", 9, 0, 0, S::Text, 6,
     S::Text, 6},
    {"SqlName", &TCacheQuery::SqlName, "sqlname", F::Value, 7, nullptr, nullptr, 10, 5, 5, S::Text, SecondCommand},
    {"Private", &TCacheQuery::Private, nullptr, F::None, 0, nullptr, nullptr, 11, 5, 5, S::Quoted, SecondCommand + 1},
    {"Final", &TCacheQuery::Final, nullptr, F::None, 0, nullptr, nullptr, 12, 5, 5, S::Quoted, SecondCommand + 2},
    {"NotInheritable", &TCacheQuery::NotInheritable, nullptr, F::None, 0, nullptr, nullptr, 13, 5, 5, S::Quoted,
     SecondCommand + 3},
    {"WebMethod", &TCacheQuery::WebMethod, nullptr, F::None, 0, nullptr, nullptr, 14, 5, 5, S::Quoted,
     SecondCommand + 4},
};

// A foreign key. The referenced class and key share the one "key = C[K];" statement, and the
// description is written only when it holds more than blanks; the writer does both itself. The
// older dialect is that of servers of major version 4 and older.
const TRecordField<TForeignKey> ForeignKey[] = {
    {"ClassName", &TForeignKey::ClassName, nullptr, F::None, 0, nullptr, nullptr, 1, NeverLoaded, 0, S::None, 0,
     S::Text, 1},
    {"Description", &TForeignKey::Description, "description", F::Text, 0, nullptr, nullptr, 2, 0, 0, S::Text, 2,
     S::Text, 2},
    {"Name", &TForeignKey::Name, nullptr, F::None, 0, nullptr, nullptr, 3, 0, 0, S::Text, 9, S::Text, 3},
    {"OnDelete", &TForeignKey::OnDelete, "ondelete", F::Value, 2, nullptr, nullptr, 4, 0, 0, S::Text, 3, S::Text, 4},
    {"OnUpdate", &TForeignKey::OnUpdate, "onupdate", F::Value, 3, nullptr, nullptr, 5, 0, 0, S::Text, 4, S::Text, 5},
    {"Properties", &TForeignKey::Properties, "attributes", F::Value, 1, nullptr, "Attributes", 6, 0, 0, S::Text, 5,
     S::Text, 6},
    {"ReferencedClass", &TForeignKey::ReferencedClass, nullptr, F::None, 0, nullptr, "FClass", 7, 4, 0, S::Text, 6,
     S::Text, 7, 4},
    {"ReferencedKey", &TForeignKey::ReferencedKey, nullptr, F::None, 0, nullptr, "Key", 8, 0, 0, S::Text, 7, S::Text,
     8},
    {"SqlName", &TForeignKey::SqlName, "sqlname", F::Value, 4, nullptr, "SQLName", 9, 0, 0, S::Text, 8, S::Text, 9},
    {"SequenceNumber", &TForeignKey::SequenceNumber, nullptr, F::None, 0, nullptr, "0", 10, 0, 0, S::Quoted, 1},
};

} // namespace

template <>
TRecordFields<TCacheParameter> FieldsOf<TCacheParameter>()
{
    return Parameter;
}

template <>
TRecordFields<TCacheQuery> FieldsOf<TCacheQuery>()
{
    return Query;
}

template <>
TRecordFields<TForeignKey> FieldsOf<TForeignKey>()
{
    return ForeignKey;
}

template <>
TRecordFields<TCacheTrigger> FieldsOf<TCacheTrigger>()
{
    return Trigger;
}

template <>
TRecordFields<TCacheIndex> FieldsOf<TCacheIndex>()
{
    return Index;
}
