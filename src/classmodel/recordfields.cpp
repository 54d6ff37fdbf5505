/*
 * Holds one constant table per kind of class record; its rows tie the fields of the model to their
 * CDL keywords, their places in the loader's records and the saver's set commands, for current and
 * older servers. The storage kinds build their rows through At, Slot, Count and SetAgain, which
 * add the places of both dialects, stand for places without a field, or repeat a field.
 * RECORD_TABLES pairs each kind with its table and is expanded twice: into the tuple of table
 * views and into the explicit instances of FieldsOf. A caller reaches a table by asking FieldsOf
 * for the record type.
 */
#include "recordfields.h"

#include <tuple>

namespace {

using F = TCdlForm;
using S = TSetForm;

// The class's own keywords. The loader's first record (every server) mixes the member counts in
// among the keywords; servers of version 5 on send three more: keywords, the three-valued keywords
// with ClassType each followed by whether its node is stored, and the rest. The saver sends one
// command per hundred of the save rank, the keywords of versions 5 on only to those servers. The
// writer gives include's code and generator a block of their own, writes ClassType and the
// storage strategy from the class-type flags and the view query when it holds more than blanks; the
// parser reads classtype, persistent, serial and datatype itself. The three-valued keywords are
// read from the CDL keyword of their flag.
using H = TCacheClassHeader;
// The places of record 1 run from 1 to 28 without a gap, the member counts included, so a keyword
// put in between moves every later number. In record 3 the stored rows take the odd places 1 to
// 11, because each is followed by its stored mark: ProcedureBlockKeyword is at 1, its mark at 2,
// SystemKeyword at 3. Save ranks 5 * Command + 1 to 5 * Command + 8 are eight settings of one
// command, while 12 * Command holds Super alone. Hidden has two rows: the first carries the
// keyword and the save rank, the Again row carries place 27.
const TRecordField<H> Header[] = {
    {.Name = "Persistent", .Member = &H::Persistent, .Property = "", .Place = 1},
    {.Name = "Serial", .Member = &H::Serial, .Property = "", .Place = 2},
    {.Name = "Super",
     .Member = &H::Super,
     .Keyword = "super",
     .Cdl = F::Value,
     .CdlRank = 1,
     .Place = 3,
     .Set = S::TextIfSet,
     .SaveRank = 12 * Command,
     .Node = 60,
     .RemoveRank = 7},
    {.Name = "DataType",
     .Member = &H::DataType,
     .Keyword = "datatype",
     .Cdl = F::Zero,
     .CdlRank = 13,
     .Property = "",
     .Place = 6},
    {.Name = "Final", .Member = &H::Final, .Keyword = "final", .Cdl = F::Not, .CdlRank = 8, .Place = 5},
    {.Name = "Abstract", .Member = &H::Abstract, .Keyword = "abstract", .Cdl = F::Zero, .CdlRank = 4, .Place = 7},
    {.Name = "System", .Member = &H::System, .Keyword = "system", .Cdl = F::Zero, .CdlRank = 5, .Place = 8},
    {.Name = "ProcedureBlockKeyword",
     .Member = TThreeValued<H>{&H::ProcedureBlockKeyword},
     .Keyword = "procedureblock",
     .Cdl = F::Present,
     .Property = "ProcedureBlock",
     .Place = 1,
     .Set = S::QuotedIfSet,
     .SaveRank = 13 * Command,
     .Record = 3,
     .Node = 46,
     .RemoveRank = 1,
     .Stored = true},
    {.Name = "SystemKeyword",
     .Member = TThreeValued<H>{&H::SystemKeyword},
     .Keyword = "system",
     .Cdl = F::Zero,
     .Property = "System",
     .Place = 3,
     .Set = S::QuotedIfSet,
     .SaveRank = 14 * Command,
     .Record = 3,
     .Node = 61,
     .RemoveRank = 2,
     .Stored = true},
    {.Name = "FinalKeyword",
     .Member = TThreeValued<H>{&H::FinalKeyword},
     .Keyword = "final",
     .Cdl = F::Not,
     .Property = "Final",
     .Place = 5,
     .Set = S::NumberIfSet,
     .SaveRank = 15 * Command,
     .Record = 3,
     .Node = 7,
     .RemoveRank = 3,
     .Stored = true},
    {.Name = "ClassType",
     .Member = &H::ClassType,
     .Place = 7,
     .Set = S::TextIfSet,
     .SaveRank = 18 * Command,
     .Record = 3,
     .Node = 23,
     .RemoveRank = 4,
     .Stored = true},
    {.Name = "AbstractKeyword",
     .Member = TThreeValued<H>{&H::AbstractKeyword},
     .Keyword = "abstract",
     .Cdl = F::Zero,
     .Property = "Abstract",
     .Place = 9,
     .Set = S::QuotedIfSet,
     .SaveRank = 16 * Command,
     .Record = 3,
     .Node = 21,
     .RemoveRank = 5,
     .Stored = true},
    {.Name = "NoContextKeyword",
     .Member = TThreeValued<H>{&H::NoContextKeyword},
     .Property = "NoContext",
     .Place = 11,
     .Set = S::QuotedIfSet,
     .SaveRank = 17 * Command,
     .Record = 3,
     .Node = 42,
     .RemoveRank = 6,
     .Stored = true},
    {.Name = "Description",
     .Member = &H::Description,
     .Keyword = "description",
     .Cdl = F::Text,
     .CdlRank = 12,
     .Place = 4,
     .Set = S::TextIfSet,
     .SaveRank = 11 * Command,
     .Node = 4,
     .RemoveRank = 8},
    {.Name = "CompileAfter",
     .Member = &H::CompileAfter,
     .Keyword = "compileafter",
     .Cdl = F::Value,
     .Place = 11,
     .Set = S::TextOrRemove,
     .SaveRank = 7 * Command,
     .Node = 28},
    {.Name = "IncludeCode",
     .Member = &H::IncludeCode,
     .Keyword = "code",
     .Cdl = F::Value,
     .CdlRank = 2,
     .Place = 9,
     .Set = S::Text,
     .SaveRank = 1},
    {.Name = "IncludeGenerator",
     .Member = &H::IncludeGenerator,
     .Keyword = "generator",
     .Cdl = F::Value,
     .CdlRank = 3,
     .Place = 10,
     .Set = S::TextOrRemove,
     .SaveRank = 9 * Command,
     .Node = 37},
    {.Name = "StorageStrategy",
     .Member = &H::StorageStrategy,
     .Place = 12,
     .Set = S::Text,
     .SaveRank = 5 * Command + 1},
    {.Name = "SqlRowIdName",
     .Member = &H::SqlRowIdName,
     .Keyword = "sqlrowidname",
     .Cdl = F::Value,
     .CdlRank = 10,
     .Place = 14,
     .Set = S::Text,
     .SaveRank = 5 * Command + 3},
    {.Name = "SqlRowIdPrivate",
     .Member = &H::SqlRowIdPrivate,
     .Keyword = "sqlrowidprivate",
     .Cdl = F::Zero,
     .CdlRank = 7,
     .Place = 15,
     .Set = S::Number,
     .SaveRank = 5 * Command + 4},
    {.Name = "SqlCategory",
     .Member = &H::SqlCategory,
     .Keyword = "sqlcategory",
     .Cdl = F::Value,
     .Place = 13,
     .Set = S::Text,
     .SaveRank = 5 * Command + 2},
    {.Name = "SqlTableName",
     .Member = &H::SqlTableName,
     .Keyword = "sqltablename",
     .Cdl = F::Value,
     .CdlRank = 11,
     .Place = 16,
     .Set = S::Text,
     .SaveRank = 5 * Command + 5},
    {.Name = "DdlAllowed",
     .Member = &H::DdlAllowed,
     .Keyword = "ddlallowed",
     .Cdl = F::Zero,
     .CdlRank = 6,
     .Place = 17,
     .Set = S::Number,
     .SaveRank = 5 * Command + 6},
    {.Name = "Loaded", .Member = &H::Loaded},
    {.Name = "Compiled", .Member = &H::Compiled},
    {.Name = "ExistsOnServer", .Member = &H::ExistsOnServer},
    {.Name = "Owner",
     .Member = &H::Owner,
     .Keyword = "owner",
     .Cdl = F::Value,
     .CdlRank = 9,
     .Place = 25,
     .Set = S::Text,
     .SaveRank = 5 * Command + 7},
    {.Name = "Hidden",
     .Member = &H::Hidden,
     .Keyword = "hidden",
     .Cdl = F::Present,
     .Set = S::Number,
     .SaveRank = 5 * Command + 8},
    {.Name = "ProcedureBlock",
     .Member = &H::ProcedureBlock,
     .Keyword = "procedureblock",
     .Cdl = F::Present,
     .CdlRank = 18,
     .Place = 7,
     .Record = 2},
    {.Name = "OdbcType",
     .Member = &H::OdbcType,
     .Keyword = "odbctype",
     .Cdl = F::Value,
     .CdlRank = 16,
     .Place = 4,
     .Set = S::Text,
     .SaveRank = 6 * Command + 1,
     .SaveSince = 5,
     .Record = 2},
    {.Name = "SqlRoutinePrefix",
     .Member = &H::SqlRoutinePrefix,
     .Keyword = "sqlroutineprefix",
     .Cdl = F::Value,
     .CdlRank = 17,
     .Place = 5,
     .Set = S::Text,
     .SaveRank = Command,
     .Record = 2},
    {.Name = "ViewQuery",
     .Member = &H::ViewQuery,
     .Keyword = "viewquery",
     .Cdl = F::Code,
     .Place = 6,
     .Set = S::Text,
     .SaveRank = 6 * Command + 3,
     .SaveSince = 5,
     .Record = 2},
    {.Name = "ClientDataType",
     .Member = &H::ClientDataType,
     .Keyword = "clientdatatype",
     .Cdl = F::Value,
     .CdlRank = 15,
     .Place = 3,
     .Set = S::Text,
     .SaveRank = 6 * Command + 2,
     .SaveSince = 5,
     .Record = 2},
    {.Name = "Language",
     .Member = &H::Language,
     .Keyword = "language",
     .Cdl = F::Value,
     .CdlRank = 14,
     .Place = 2,
     .Set = S::TextOrRemove,
     .SaveRank = 8 * Command,
     .Record = 2,
     .Node = 39},
    {.Name = "View", .Member = &H::View},
    {.Name = "Dynamic", .Member = &H::Dynamic, .Place = 11, .Set = S::Quoted, .SaveRank = 4 * Command, .Record = 4},
    {.Name = "ClassDefinitionError",
     .Member = &H::ClassDefinitionError,
     .Place = 1,
     .Set = S::Quoted,
     .SaveRank = 2 * Command,
     .Record = 4},
    {.Name = "Import",
     .Member = &H::Import,
     .Place = 2,
     .Set = S::TextIfSet,
     .SaveRank = 10 * Command,
     .Record = 4,
     .Node = 33,
     .RemoveRank = 9},
    {.Name = "ModificationAuxiliary",
     .Member = &H::ModificationAuxiliary,
     .Place = 3,
     .Set = S::Text,
     .SaveRank = 3 * Command,
     .Record = 4},
    {.Name = "FullName", .Member = &H::FullName, .Property = "Name", .Place = 4, .Record = 4},
    {.Name = "NoContext", .Member = &H::NoContext, .Place = 5, .Record = 4},
    {.Name = "PropertyClass",
     .Member = &H::PropertyClass,
     .Place = 6,
     .Set = S::Text,
     .SaveRank = 6 * Command + 4,
     .SaveSince = 5,
     .Record = 4},
    {.Name = "TimeChanged", .Member = &H::TimeChanged, .Place = 7, .Record = 4},
    {.Name = "TimeCreated", .Member = &H::TimeCreated, .Place = 8, .Record = 4},
    {.Name = "SoapBodyUse",
     .Member = &H::SoapBodyUse,
     .Keyword = "soapbodyuse",
     .Cdl = F::Value,
     .Place = 13,
     .Set = S::Text,
     .SaveRank = 6 * Command + 6,
     .SaveSince = 5,
     .Record = 4},
    {.Name = "SoapBindingStyle",
     .Member = &H::SoapBindingStyle,
     .Keyword = "soapbindingstyle",
     .Cdl = F::Value,
     .Place = 12,
     .Set = S::Text,
     .SaveRank = 6 * Command + 5,
     .SaveSince = 5,
     .Record = 4},
    // The record has always carried a blank after Hidden and after the last place.
    {.Name = "Hidden", .Member = &H::Hidden, .Property = "%s.Hidden ", .Place = 27, .Again = true},
    // ClassType once more, as the dictionary gives it, for the class-type flags.
    {.Name = "ClassType", .Member = &H::ClassType, .Place = 1, .Record = 2, .Again = true},
    // The member counts.
    {.Name = "Properties.Count()", .Place = 18, .Counted = TMemberKind::Property},
    {.Name = "Methods.Count()", .Place = 19, .Counted = TMemberKind::Method},
    {.Name = "Queries.Count()", .Place = 20, .Counted = TMemberKind::Query},
    {.Name = "Parameters.Count()", .Place = 21, .Counted = TMemberKind::Parameter},
    {.Name = "Indices.Count()", .Place = 22, .Counted = TMemberKind::Index},
    {.Name = "Storages.Count()", .Place = 23, .Counted = TMemberKind::Storage},
    {.Name = "Triggers.Count()", .Place = 24, .Counted = TMemberKind::Trigger},
    {.Name = "ForeignKeys.Count()", .Place = 26, .Counted = TMemberKind::ForeignKey},
    {.Name = "XDatas.Count()", .Property = "%s.XDatas.Count() ", .Place = 28, .Counted = TMemberKind::XData},
    {.Name = "Projections.Count()", .Place = 9, .Record = 4, .Counted = TMemberKind::Projection},
    {.Name = "UDLTexts.Count()", .Place = 10, .Record = 4, .Counted = TMemberKind::UDLText},
};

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
    {"Final", &TCacheTrigger::Final, nullptr, F::None, 0, nullptr, nullptr, 8, 4, 0, S::Number, Command, S::Number,
     Command, 4},
    {"SqlName", &TCacheTrigger::SqlName, nullptr, F::None, 0, nullptr, nullptr, 9, 4, 0, S::Text, Command + 1, S::Text,
     Command + 1, 4},
    {"SequenceNumber", &TCacheTrigger::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 10, 5, 4, S::Quoted, 6},
    {"Foreach", &TCacheTrigger::Foreach, nullptr, F::None, 0, nullptr, nullptr, 11, 5, 5, S::Text, 7, S::None, 0, 5},
    {"Language", &TCacheTrigger::Language, nullptr, F::None, 0, nullptr, nullptr, 12, 5, 5, S::Text, 8, S::None, 0, 5},
};

// Each dialect has its own save order, so the two rank columns must be edited separately. The
// current one sets Description, Properties, Condition and Data at ranks 1 to 4; the older one sets
// Properties first, then the owner through ClassName, then Condition, Description and Data. The
// flags Extent to Unique are set quoted in the current dialect and as numbers in the older one.
// ClassName is never loaded but still holds place 3, so Properties stays at 4 and the places run
// on to 14. The CDL ranks follow a third order, with data (3) before condition (4).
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
    {"TypeClass", &TCacheIndex::TypeClass, nullptr, F::None, 0, nullptr, nullptr, 14, 5, 5, S::Text, 12, S::None, 0, 5},
};

// A class parameter. The loader reads Default as a record of its own, between the two lists.
const TRecordField<TCacheParameter> Parameter[] = {
    {.Name = "Name", .Member = &TCacheParameter::Name, .Place = 1},
    {"Description", &TCacheParameter::Description, "description", F::Text, 1, nullptr, nullptr, 2, 0, 0, S::Text, 2,
     S::Text, 2},
    {.Name = "ClassName", .Member = &TCacheParameter::ClassName, .Place = 3, .LoadSince = NeverLoaded},
    {"Final", &TCacheParameter::Final, "final", F::Not, 3, nullptr, nullptr, 4, 0, 0, S::Number, 1, S::Number, 1},
    {"Default", &TCacheParameter::Default, "default", F::Raw, 2, nullptr, nullptr, 0, 0, 0, S::Text, 3, S::Text, 3},
    {"Type", &TCacheParameter::Type, "type", F::Value, 4, nullptr, nullptr, 1, 5, 5, S::Text, Command, S::None, 0, 0,
     2},
    {"Flags", &TCacheParameter::Flags, "flags", F::Tight, 5, nullptr, nullptr, 2, 5, 5, S::Text, Command + 1, S::None,
     0, 0, 2},
    {"Constraint", &TCacheParameter::Constraint, "constraint", F::Quoted, 6, nullptr, nullptr, 3, 5, 5, S::Text,
     Command + 2, S::None, 0, 0, 2},
    {"SequenceNumber", &TCacheParameter::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 4, 5, 5, S::Quoted,
     Command + 3, S::None, 0, 0, 2},
    {"Internal", &TCacheParameter::Internal, nullptr, F::None, 0, nullptr, nullptr, 5, 5, 5, S::Number, Command + 4,
     S::None, 0, 5, 2},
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
    {"SqlName", &TCacheQuery::SqlName, "sqlname", F::Value, 7, nullptr, nullptr, 10, 5, 5, S::Text, Command},
    {"Private", &TCacheQuery::Private, nullptr, F::None, 0, nullptr, nullptr, 11, 5, 5, S::Quoted, Command + 1},
    {"Final", &TCacheQuery::Final, nullptr, F::None, 0, nullptr, nullptr, 12, 5, 5, S::Quoted, Command + 2},
    {"NotInheritable", &TCacheQuery::NotInheritable, nullptr, F::None, 0, nullptr, nullptr, 13, 5, 5, S::Quoted,
     Command + 3},
    {"WebMethod", &TCacheQuery::WebMethod, nullptr, F::None, 0, nullptr, nullptr, 14, 5, 5, S::Quoted, Command + 4},
    {"SequenceNumber", &TCacheQuery::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 15, 5, 5, S::Quoted,
     Command + 5},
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

// A property. Its type (with the parameter lines), and a relationship's cardinality and inverse,
// are written by the writer itself after the block's header; the collection is read from the
// header's keywords and loaded as the collection's name. The loader's second list holds
// SequenceNumber and the count of UDL texts, the third the relationship.
const TRecordField<TCacheProperty> Property[] = {
    {"Collection", &TCacheProperty::Collection, nullptr, F::None, 0, nullptr, nullptr, 4, 0, 0, S::Collection, 2,
     S::Collection, 2, 0, 1, true},
    {.Name = "Name", .Member = &TCacheProperty::Name, .Place = 1},
    {.Name = "TypeKind", .Member = &TCacheProperty::TypeKind},
    {"Cardinality", &TCacheProperty::Cardinality, "cardinality", F::Value, 0, nullptr, nullptr, 2, 0, 0, S::Text,
     3 * Command + 2, S::Text, 3 * Command + 2, 4, 3},
    {"Type", &TCacheProperty::Type, "type", F::Type, 0, nullptr, nullptr, 5, 0, 0, S::Text, 1, S::Text, 1},
    {.Name = "ClassName", .Member = &TCacheProperty::ClassName, .Place = 3, .LoadSince = NeverLoaded},
    {"InitialExpression", &TCacheProperty::InitialExpression, "initialexpression", F::Raw, 15, nullptr, nullptr, 6, 0,
     0, S::TextIfSet, Command, S::TextIfSet, Command},
    {"Inverse", &TCacheProperty::Inverse, "inverse", F::Value, 0, nullptr, nullptr, 3, 0, 0, S::Text, 3 * Command + 3,
     S::Text, 3 * Command + 3, 4, 3},
    {"Private", &TCacheProperty::Private, "private", F::Visibility, 6, nullptr, nullptr, 7, 0, 0, S::Number, 4,
     S::Number, 4},
    {"Calculated", &TCacheProperty::Calculated, "calculated", F::Zero, 3, nullptr, nullptr, 8, 0, 0, S::Number, 5,
     S::Number, 5},
    {"Required", &TCacheProperty::Required, "required", F::Not, 7, nullptr, nullptr, 9, 0, 0, S::Number, 6, S::Number,
     6},
    {"Final", &TCacheProperty::Final, "final", F::Not, 4, nullptr, nullptr, 10, 0, 0, S::Number, 7, S::Number, 7},
    {"MultiDimensional", &TCacheProperty::MultiDimensional, "multidimensional", F::Zero, 5, nullptr, nullptr, 11, 0, 0,
     S::Number, 8, S::Number, 8},
    {"Transient", &TCacheProperty::Transient, "transient", F::Zero, 14, nullptr, nullptr, 12, 0, 0, S::Number, 9,
     S::Number, 9},
    {.Name = "HasRelationshipInfo", .Member = &TCacheProperty::HasRelationshipInfo},
    {.Name = "Internal", .Member = &TCacheProperty::Internal},
    {"Description", &TCacheProperty::Description, "description", F::Text, 2, nullptr, nullptr, 2, 0, 0, S::Text, 3,
     S::Text, 3},
    {"Relationship", &TCacheProperty::Relationship, nullptr, F::None, 0, nullptr, nullptr, 1, 0, 0, S::Number,
     3 * Command + 1, S::Number, 3 * Command + 1, 4, 3},
    {.Name = "RelationshipCardinalityText", .Member = &TCacheProperty::RelationshipCardinalityText},
    {.Name = "RelationshipInverseText", .Member = &TCacheProperty::RelationshipInverseText},
    {.Name = "RelationshipPropertyText", .Member = &TCacheProperty::RelationshipPropertyText},
    {"SqlCollation", &TCacheProperty::SqlCollation, "sqlcollation", F::Value, 18, nullptr, nullptr, 13, 0, 0, S::Text,
     2 * Command + 1, S::Text, 2 * Command + 1},
    {"SqlColumnNumber", &TCacheProperty::SqlColumnNumber, "sqlcolumnnumber", F::Value, 9, nullptr, nullptr, 14, 0, 0,
     S::Text, 2 * Command + 2, S::Text, 2 * Command + 2},
    {"SqlComputeCode", &TCacheProperty::SqlComputeCode, "sqlcomputecode", F::Code, 16, nullptr, nullptr, 15, 0, 0,
     S::Text, 2 * Command + 3, S::Text, 2 * Command + 3},
    {"SqlComputeOnChange", &TCacheProperty::SqlComputeOnChange, "sqlcomputeonchange", F::Value, 17, nullptr, nullptr,
     16, 0, 0, S::Text, 2 * Command + 4, S::Text, 2 * Command + 4},
    {"SqlComputed", &TCacheProperty::SqlComputed, "sqlcomputed", F::Zero, 8, nullptr, nullptr, 17, 0, 0, S::Number,
     2 * Command + 5, S::Number, 2 * Command + 5},
    {"SqlFieldName", &TCacheProperty::SqlFieldName, "sqlfieldname", F::Value, 10, nullptr, nullptr, 18, 0, 0, S::Text,
     2 * Command + 6, S::Text, 2 * Command + 6},
    {"SqlListDelimiter", &TCacheProperty::SqlListDelimiter, "sqllistdelimiter", F::Value, 12, nullptr, nullptr, 19, 0,
     0, S::Text, 2 * Command + 7, S::Text, 2 * Command + 7},
    {"SqlListType", &TCacheProperty::SqlListType, "sqllisttype", F::Value, 11, nullptr, nullptr, 20, 0, 0, S::Text,
     2 * Command + 8, S::Text, 2 * Command + 8},
    {"NotInheritable", &TCacheProperty::NotInheritable, nullptr, F::None, 0, nullptr, nullptr, 22, 0, 0, S::Quoted,
     4 * Command + 2},
    {"ClientName", &TCacheProperty::ClientName, nullptr, F::None, 0, nullptr, nullptr, 21, 0, 0, S::Text,
     4 * Command + 1},
    {.Name = "SequenceNumber",
     .Member = &TCacheProperty::SequenceNumber,
     .Set = S::Quoted,
     .SaveRank = 4 * Command + 3},
    {"ReadOnly", &TCacheProperty::ReadOnly, "readonly", F::One, 19, nullptr, nullptr, 23, 0, 0, S::Quoted,
     4 * Command + 4},
    {"OnDelete", &TCacheProperty::OnDelete, nullptr, F::None, 0, nullptr, nullptr, 24, 5, 5, S::Text, 4 * Command + 5,
     S::None, 0, 5},
};

// A method. FormalSpec is written in the block's header, the code and the procedure block with
// the code; ranks from 7 on are written only for servers of 4.2 and later. The loader's second
// list (servers of version 5 on) holds the keywords; ProcedureBlock there is asked for but kept
// as the loader sets it, SqlProc there is read as SqlProcListed. The saver's second
// command sets SqlProc again, quoted.
const TRecordField<TCacheMethod> Method[] = {
    {.Name = "Name", .Member = &TCacheMethod::Name, .Place = 1},
    {.Name = "HasReturnType", .Member = &TCacheMethod::HasReturnType},
    {"Description", &TCacheMethod::Description, "description", F::Text, 3, nullptr, nullptr, 2, 0, 0, S::Text, 4,
     S::Text, 4},
    {.Name = "ReturnTypeKind", .Member = &TCacheMethod::ReturnTypeKind},
    {"ReturnType", &TCacheMethod::ReturnType, "returntype", F::Value, 1, nullptr, nullptr, 8, 0, 0, S::Text, 3, S::Text,
     3},
    {.Name = "ClassName", .Member = &TCacheMethod::ClassName},
    {"FormalSpec", &TCacheMethod::FormalSpec, "methodparameters", F::Value, 0, nullptr, nullptr, 9, 0, 0, S::Text, 2,
     S::Text, 2},
    {.Name = "ProcedureBlock", .Member = &TCacheMethod::ProcedureBlock, .Place = 2, .Record = 2, .Unread = true},
    {"CodeMode", &TCacheMethod::CodeMode, nullptr, F::None, 0, nullptr, nullptr, 10, 0, 0, S::Text, 1, S::Text, 1},
    {"Private", &TCacheMethod::Private, "private", F::Visibility, 5, nullptr, nullptr, 5, 0, 0, S::Number, 5, S::Number,
     5},
    {"Final", &TCacheMethod::Final, "final", F::Not, 4, nullptr, nullptr, 6, 0, 0, S::Number, 6, S::Number, 6},
    {"ClassMethod", &TCacheMethod::ClassMethod, "classmethod", F::Zero, 2, nullptr, nullptr, 4, 0, 0, S::Number, 7,
     S::Number, 7},
    {"ClientMethod", &TCacheMethod::ClientMethod, nullptr, F::None, 0, nullptr, nullptr, 11, 0, 0, S::Number, 9,
     S::Number, 9},
    {"SqlProc", &TCacheMethod::SqlProc, "sqlproc", F::Zero, 6, nullptr, "SQLProc", 7, 0, 0, S::Number, 8, S::Number, 8},
    {"GenerateAfter", &TCacheMethod::GenerateAfter, "generateafter", F::Value, 7, nullptr, nullptr, 9, 0, 0, S::Text,
     Command + 1, S::None, 0, 0, 2},
    {"NotForProperty", &TCacheMethod::NotForProperty, "notforproperty", F::Flag, 8, nullptr, nullptr, 10, 0, 0,
     S::Quoted, Command + 2, S::None, 0, 0, 2},
    {"NotInheritable", &TCacheMethod::NotInheritable, "notinheritable", F::Flag, 9, nullptr, nullptr, 11, 0, 0,
     S::Quoted, Command + 3, S::None, 0, 0, 2},
    {"SqlName", &TCacheMethod::SqlName, "sqlname", F::Value, 10, nullptr, nullptr, 12, 0, 0, S::Text, Command + 4,
     S::None, 0, 0, 2},
    {"PlaceAfter", &TCacheMethod::PlaceAfter, "placeafter", F::Value, 11, nullptr, nullptr, 13, 0, 0, S::Text,
     Command + 5, S::None, 0, 0, 2},
    {"Language", &TCacheMethod::Language, "language", F::Value, 18, nullptr, nullptr, 14, 0, 0, S::Text, Command + 6,
     S::None, 0, 0, 2},
    {"ClientName", &TCacheMethod::ClientName, "clientname", F::Value, 19, nullptr, nullptr, 15, 0, 0, S::Text,
     Command + 7, S::None, 0, 0, 2},
    {"WebMethod", &TCacheMethod::WebMethod, "webmethod", F::LooseFlag, 16, nullptr, nullptr, 16, 0, 0, S::Quoted,
     Command + 8, S::None, 0, 0, 2},
    {"PublicList", &TCacheMethod::PublicList, "publiclist", F::Value, 17, nullptr, nullptr, 17, 0, 0, S::Text,
     Command + 9, S::None, 0, 0, 2},
    {.Name = "SqlProcListed", .Member = &TCacheMethod::SqlProcListed, .Property = "SqlProc", .Place = 7, .Record = 2},
    {"Abstract", &TCacheMethod::Abstract, "abstract", F::LooseFlag, 12, nullptr, nullptr, 1, 0, 0, S::Quoted,
     Command + 10, S::None, 0, 0, 2},
    {"SequenceNumber", &TCacheMethod::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 3, 0, 0, S::Quoted,
     Command + 11, S::None, 0, 0, 2},
    {.Name = "ServerOnly",
     .Member = &TCacheMethod::ServerOnly,
     .Keyword = "serveronly",
     .Cdl = F::LooseFlag,
     .Place = 4,
     .Set = S::Quoted,
     .SaveRank = Command + 16,
     .SaveSince = 5,
     .Record = 2},
    {.Name = "Internal",
     .Member = &TCacheMethod::Internal,
     .Place = 18,
     .LoadSince = 5,
     .ListedSince = 5,
     .Set = S::Quoted,
     .SaveRank = Command + 17,
     .SaveSince = 5,
     .Record = 2},
    {"SoapBindingStyle", &TCacheMethod::SoapBindingStyle, "soapbindingstyle", F::Value, 13, nullptr, nullptr, 5, 0, 0,
     S::Text, Command + 12, S::None, 0, 0, 2},
    {"SoapBodyUse", &TCacheMethod::SoapBodyUse, "soapbodyuse", F::Value, 14, nullptr, nullptr, 6, 0, 0, S::Text,
     Command + 13, S::None, 0, 0, 2},
    {.Name = "SqlProc", .Member = &TCacheMethod::SqlProc, .Set = S::Quoted, .SaveRank = Command + 14, .Again = true},
    {"SoapNameSpace", &TCacheMethod::SoapNameSpace, "soapnamespace", F::Value, 15, nullptr, nullptr, 8, 0, 0, S::Text,
     Command + 15, S::None, 0, 0, 2},
};

// A projection (servers of version 5 on); the saver sets its fields in one command.
const TRecordField<TCacheProjection> Projection[] = {
    {"Description", &TCacheProjection::Description, nullptr, F::None, 0, nullptr, nullptr, 1, 0, 0, S::Text, 1},
    {"Name", &TCacheProjection::Name, nullptr, F::None, 0, nullptr, nullptr, 2, 0, 0, S::Text, 2},
    {"SequenceNumber", &TCacheProjection::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 3, 0, 0, S::Number, 3},
    {"Type", &TCacheProjection::Type, nullptr, F::None, 0, nullptr, nullptr, 4, 0, 0, S::Text, 4},
    {.Name = "ClassName", .Member = &TCacheProjection::ClassName},
};

// A UDL text of the class or of a property; its lines are a stream of their own.
const TRecordField<TCacheUDLTextDefinition> UDLText[] = {
    {"Name", &TCacheUDLTextDefinition::Name, nullptr, F::None, 0, nullptr, nullptr, 1, 0, 0, S::Text, 1},
    {"SequenceNumber", &TCacheUDLTextDefinition::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 2, 0, 0,
     S::Quoted, 2},
    {"TextType", &TCacheUDLTextDefinition::TextType, nullptr, F::None, 0, nullptr, nullptr, 3, 0, 0, S::Number, 3},
    {"Category", &TCacheUDLTextDefinition::Category, nullptr, F::None, 0, nullptr, nullptr, 4, 5, 5, S::Text, 4,
     S::None, 0, 5},
    {.Name = "ClassName", .Member = &TCacheUDLTextDefinition::ClassName},
};

// An XData block. The loader reads each field as a record of its own, the saver sets each in a
// command of its own. Internal and Deprecated, which the dictionary may not hold at all, and the
// data stream are read and written by the loader and the saver themselves.
const TRecordField<TCacheXData> XData[] = {
    {"Name", &TCacheXData::Name, nullptr, F::None, 0, nullptr, nullptr, 1, 0, 0, S::Text, 1},
    {.Name = "ClassName", .Member = &TCacheXData::ClassName},
    {"Description", &TCacheXData::Description, nullptr, F::None, 0, nullptr, nullptr, 2, 0, 0, S::Text, Command + 1},
    {"MimeType", &TCacheXData::MimeType, nullptr, F::None, 0, nullptr, nullptr, 3, 0, 0, S::Text, 2 * Command + 1},
    {"XMLNamespace", &TCacheXData::XMLNamespace, nullptr, F::None, 0, nullptr, nullptr, 4, 0, 0, S::Text,
     3 * Command + 1},
    {"SchemaSpec", &TCacheXData::SchemaSpec, nullptr, F::None, 0, nullptr, nullptr, 5, 0, 0, S::Text, 4 * Command + 1},
    {"SequenceNumber", &TCacheXData::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 6, 0, 0, S::Quoted,
     5 * Command + 1},
    {.Name = "Internal", .Member = &TCacheXData::Internal},
    {.Name = "Deprecated", .Member = &TCacheXData::Deprecated},
    {.Name = "Data", .Member = &TCacheXData::Data},
};

// The storage records. The saver's older dialect is that of servers before 4.2 for the storage,
// its data nodes and index locations, and that of servers of major version 4 and older for the SQL
// settings and maps; there a storage's second command sets the first one's fields again, and the
// SQL settings' storage type is set by the saver itself. The storage loader's records are laid out
// differently in the two dialects (servers of version 5 on and older ones): a row has a place in
// each (Place, OldPlace), the current dialect spreads a storage and a map over two records, and
// the records carry the counts of the records that follow them. The parser reads a storage's type
// and a subscript's next code, the writer a data node's structure, value and numbered values,
// itself.
// A field the older dialect's second storage command sets again.
TRecordField<TStorageDefinitionFields> SetAgain(const char *name, QByteArray TStorageDefinitionFields::*member,
                                                int rank)
{
    // The row carries only an older set form and rank; keyword, places and the current set form
    // keep their defaults, so the repeat shows up in the older dialect's saving alone. Again marks
    // it as a second row for a field that already has one. For example, Type is set at older rank
    // 7 in the first command by its own row, and at Command + 7 in the second by the row made
    // here. The ranks passed in are 1 to 5 and 7 past Command, because State's own row holds
    // Command + 6. Only QByteArray members fit the parameter.
    return {.Name = name, .Member = member, .OldSet = S::Text, .OldSaveRank = rank, .Again = true};
}

// A row with its places in the storage loader's records, in the current dialect's and in the
// older one's (0: not in it); the current dialect spreads some kinds over two records.
template <class R>
TRecordField<R> At(TRecordField<R> f, int place, int oldPlace, int record = 1)
{
    // The row arrives by value, so this changes a copy made for the table being built. The
    // positional rows handed to At give 0 in their own place column, and whatever stands there is
    // overwritten here; the place that counts is the argument after the row. A place of 0 keeps
    // the field out of the current dialect's records, as for Location of a storage data node,
    // which has place 0 here and older place 2. When a field moves, change the At argument and not
    // the column inside the braces.
    f.Place = place;
    // OldPlace lies behind the columns that the positional rows fill, which is why it comes in as
    // an argument and not as one more value in the braces. The two places are independent: a map's
    // PopulationPct is sixth in the current record and fifth in the older one, and a storage's
    // Final is first in the current dialect's second record and has 0 here, so older servers are
    // not asked for it. Inserting a field into one dialect therefore leaves the numbers of the
    // other as they are.
    f.OldPlace = oldPlace;
    // The record number belongs to the current dialect's place; the older places form one sequence
    // per table. Places start again at 1 in each record, so a storage's IndexLocation at place 8
    // of record 1 and its SequenceNumber at place 8 of record 2 do not collide. The argument
    // defaults to 1 and is assigned in every case, so a record number written inside the row's
    // braces would be lost: a field of the second record needs the trailing 2 in the At call, as
    // Final has.
    f.Record = record;
    // All other columns go through unchanged: name, member, keyword, CDL form and rank, older
    // property, and both set forms with their ranks. That keeps loading and saving apart. A field
    // can have a place and no set form, as a storage index's Name has, or differ between its place
    // and its rank, as a storage's DataLocation does with place 3 and save rank 1. Changing a
    // place here never reorders what the saver sends, and changing a rank never moves a field in
    // the loader's record.
    return f;
}

// A place of the storage loader's record that holds no field of the model: "" in the current
// dialect, the property of that name in the older one.
template <class R>
TRecordField<R> Slot(const char *name, int place, int oldPlace)
{
    // No Member is given, so the row takes up a place without tying it to the model. In the older
    // records such rows fill the numbers between the fields: a data value has ClassName at 1,
    // DataName at 2 and StorageName at 4 around its Name at 3 and Value at 5. Without the row for
    // place 2 nothing in the table would account for that number. In the current dialect most
    // slots pass 0; StorageName of an index, of map data and of a row id spec keeps a real place
    // there, the last one of its record.
    return {.Name = name, .Property = "", .OldProperty = name, .Place = place, .OldPlace = oldPlace};
}

// A place of the storage loader's record that holds the number of records of a kind.
template <class R>
TRecordField<R> Count(const char *property, const char *oldProperty, TMemberKind kind, int place, int oldPlace,
                      int record = 1)
{
    // Name takes the current dialect's text and OldProperty the older one's, or null where no
    // separate text is given. Counted says which kind of record the number is for, and there is no
    // Member, as the number belongs to no field of the model. For a storage's data nodes the texts
    // are Data.Count() and DataDefinitions.Count(), both at place 2. For its maps the older text
    // is a $S expression that gives 0 when SQLBinding holds no object, so the count is not asked
    // of a binding that does not exist.
    return {.Name = property,
            .OldProperty = oldProperty,
            .Place = place,
            .Record = record,
            .Counted = kind,
            .OldPlace = oldPlace};
}

using SD = TStorageDefinitionFields;
using K = TMemberKind;

// The older record and the current first record share their numbers: both have the data count at
// 2, DataLocation at 3, the index count at 7, Type at 11 and the map count at 12, and only the
// older one has a row for place 1, ClassName. What the older dialect does not know sits in the
// second record, from Final at 1 to the property count at 11. State is in the second command in
// both dialects but at different ranks, Command + 1 now and Command + 6 in the older one, where
// the SetAgain rows take the ranks around it.
const TRecordField<TStorageDefinitionFields> Storage[] = {
    At<SD>({"Final", &TStorageDefinitionFields::Final, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Quoted,
            Command + 2},
           1, 0, 2),
    At<SD>({"SequenceNumber", &TStorageDefinitionFields::SequenceNumber, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Quoted, Command + 9},
           8, 0, 2),
    At<SD>({"SqlChildSub", &TStorageDefinitionFields::SqlChildSub, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Text, Command + 4},
           3, 0, 2),
    At<SD>({"IndexLocation", &TStorageDefinitionFields::IndexLocation, "indexlocation", F::Raw, 3, nullptr, nullptr, 0,
            0, 0, S::Text, 5, S::Text, 5},
           8, 8),
    At<SD>({"IdLocation", &TStorageDefinitionFields::IdLocation, "idlocation", F::Raw, 4, nullptr, nullptr, 0, 0, 0,
            S::Text, 4, S::Text, 4},
           6, 6),
    At<SD>({"StreamLocation", &TStorageDefinitionFields::StreamLocation, "streamlocation", F::Raw, 0, nullptr, nullptr,
            0, 0, 0, S::Text, 8},
           9, 0, 2),
    At<SD>({"DefaultData", &TStorageDefinitionFields::DefaultData, "defaultdata", F::Raw, 5, nullptr, nullptr, 0, 0, 0,
            S::Text, 2, S::Text, 2},
           4, 4),
    At<SD>({"Description", &TStorageDefinitionFields::Description, "description", F::Text, 6, nullptr, nullptr, 0, 0, 0,
            S::Text, 3, S::Text, 3},
           5, 5),
    At<SD>({"SqlRowIdProperty", &TStorageDefinitionFields::SqlRowIdProperty, nullptr, F::None, 0, nullptr, nullptr, 0,
            0, 0, S::Text, Command + 7},
           6, 0, 2),
    At<SD>({"SqlRowIdName", &TStorageDefinitionFields::SqlRowIdName, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Text, Command + 6},
           5, 0, 2),
    At<SD>({"SqlIdExpression", &TStorageDefinitionFields::SqlIdExpression, nullptr, F::None, 0, nullptr, nullptr, 0, 0,
            0, S::Text, Command + 5},
           4, 0, 2),
    At<SD>({"DataLocation", &TStorageDefinitionFields::DataLocation, "datalocation", F::Raw, 2, nullptr, nullptr, 0, 0,
            0, S::Text, 1, S::Text, 1},
           3, 3),
    At<SD>({"State", &TStorageDefinitionFields::State, "state", F::Raw, 7, nullptr, "StateSerial", 0, 0, 0, S::Text,
            Command + 1, S::Text, Command + 6},
           10, 10),
    At<SD>({"SqlTableNumber", &TStorageDefinitionFields::SqlTableNumber, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Text, Command + 8},
           7, 0, 2),
    At<SD>({"Name", &TStorageDefinitionFields::Name, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 6,
            S::Text, 6},
           9, 9),
    At<SD>({"IdExpression", &TStorageDefinitionFields::IdExpression, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Text, Command + 3},
           2, 0, 2),
    At<SD>({"ExtentSize", &TStorageDefinitionFields::ExtentSize, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
            S::Text, Command + 10, S::None, 0, 5},
           10, 0, 2),
    At<SD>(
        {"Type", &TStorageDefinitionFields::Type, "type", F::Raw, 1, nullptr, nullptr, 0, 0, 0, S::Text, 7, S::Text, 7},
        11, 11),
    {.Name = "ClassName", .Member = &SD::ClassName, .Unread = true, .OldPlace = 1},
    SetAgain("DataLocation", &TStorageDefinitionFields::DataLocation, Command + 1),
    SetAgain("DefaultData", &TStorageDefinitionFields::DefaultData, Command + 2),
    SetAgain("Description", &TStorageDefinitionFields::Description, Command + 3),
    SetAgain("IdLocation", &TStorageDefinitionFields::IdLocation, Command + 4),
    SetAgain("IndexLocation", &TStorageDefinitionFields::IndexLocation, Command + 5),
    SetAgain("Type", &TStorageDefinitionFields::Type, Command + 7),
    Count<SD>("Data.Count()", "DataDefinitions.Count()", K::StorageData, 2, 2),
    Count<SD>("Indices.Count()", "IndexDefinitions.Count()", K::StorageIndex, 7, 7),
    Count<SD>("SQLMaps.Count()", "$S(+%s.SQLBinding:%s.SQLBinding.Maps.Count(),1:0)", K::SQLMap, 12, 12),
    Count<SD>("Properties.Count()", nullptr, K::StorageProperty, 11, 0, 2),
};

// These settings form a record of their own in the older dialect only: each row has 0 as its
// current place, and no row has a current set form. For current servers the storage table has its
// own rows SqlIdExpression, SqlRowIdName and SqlTableNumber. The older places run from 1 to 9
// without a gap once the slots for ClassName (1) and StorageName (7) and the map count (4) are
// included. StorageType is loaded at 8 but has no set form here, because the saver sets it itself.
// In CDL the order differs again: idexpression comes first and global last.
const TRecordField<TSQLDefinitionFields> SQL[] = {
    At<TSQLDefinitionFields>({"Global", &TSQLDefinitionFields::Global, "global", F::Raw, 4, nullptr, nullptr, 0, 0, 0,
                              S::None, 0, S::Text, 1},
                             0, 2),
    At<TSQLDefinitionFields>({"IdExpression", &TSQLDefinitionFields::IdExpression, "idexpression", F::Raw, 1, nullptr,
                              nullptr, 0, 0, 0, S::None, 0, S::Text, 2},
                             0, 3),
    At<TSQLDefinitionFields>({"NodeStructure", &TSQLDefinitionFields::NodeStructure, nullptr, F::None, 0, nullptr,
                              nullptr, 0, 0, 0, S::None, 0, S::Text, 3},
                             0, 5),
    At<TSQLDefinitionFields>({"RowIdName", &TSQLDefinitionFields::RowIdName, "rowidname", F::Raw, 2, nullptr, nullptr,
                              0, 0, 0, S::None, 0, S::Text, 4},
                             0, 6),
    At<TSQLDefinitionFields>({"TableNumber", &TSQLDefinitionFields::TableNumber, "tablenumber", F::Raw, 3, nullptr,
                              nullptr, 0, 0, 0, S::None, 0, S::Text, 5},
                             0, 9),
    At<TSQLDefinitionFields>({.Name = "StorageType", .Member = &TSQLDefinitionFields::StorageType}, 0, 8),
    Slot<TSQLDefinitionFields>("ClassName", 0, 1),
    Slot<TSQLDefinitionFields>("StorageName", 0, 7),
    Count<TSQLDefinitionFields>("Maps.Count()", nullptr, K::SQLMap, 0, 4),
};

// The CDL keyword value belongs to Attribute, not to the field called Value, which has no keyword
// and exists for older servers only. Attribute is the current dialect's counterpart in the table:
// place 10, save rank 3 and no older place. The keywords value and structure have CDL rank 0
// because the writer puts them out itself; subscript and location are ranked 1 and 2. Current
// servers get Structure, Subscript and Attribute in that order, older ones Location, Structure,
// Subscript, Type and Value. The current places 1, 2, 4, 7 and 8 have no row, so the numbers there
// are not consecutive.
const TRecordField<TStorageDataFields> StorageData[] = {
    At<TStorageDataFields>(
        {"Attribute", &TStorageDataFields::Attribute, "value", F::Raw, 0, nullptr, nullptr, 0, 0, 0, S::Text, 3}, 10,
        0),
    At<TStorageDataFields>({"Subscript", &TStorageDataFields::Subscript, "subscript", F::Raw, 1, nullptr, nullptr, 0, 0,
                            0, S::Text, 2, S::Text, 3},
                           6, 6),
    At<TStorageDataFields>(
        {"Value", &TStorageDataFields::Value, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::None, 0, S::Text, 5},
        0, 8),
    At<TStorageDataFields>({"Structure", &TStorageDataFields::Structure, "structure", F::Raw, 0, nullptr, nullptr, 0, 0,
                            0, S::Text, 1, S::Text, 2},
                           5, 5),
    At<TStorageDataFields>(
        {"Type", &TStorageDataFields::Type, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::None, 0, S::Text, 4}, 0,
        7),
    At<TStorageDataFields>({"Location", &TStorageDataFields::Location, "location", F::Raw, 2, nullptr, nullptr, 0, 0, 0,
                            S::None, 0, S::Text, 1},
                           0, 2),
    At<TStorageDataFields>({.Name = "Name", .Member = &TStorageDataFields::Name}, 3, 3),
    Slot<TStorageDataFields>("ClassName", 0, 1),
    Slot<TStorageDataFields>("StorageName", 0, 4),
    Count<TStorageDataFields>("Values.Count()", "ValueList.Count()", K::StorageDataValue, 9, 9),
};

// Value is set first, at rank 1 in both dialects; Name follows at rank 2 for current servers and
// has no older set form, so the older command built from this table carries the value alone. Both
// fields have the same place in the two dialects, 3 and 5, which lets one pair of numbers serve
// both. The slots account for 1, 2 and 4 in the older record only. There are no CDL keywords here,
// since the numbered values are put out by the writer itself.
const TRecordField<TStorageDataValueFields> StorageDataValue[] = {
    At<TStorageDataValueFields>(
        {"Name", &TStorageDataValueFields::Name, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 2}, 3, 3),
    At<TStorageDataValueFields>({"Value", &TStorageDataValueFields::Value, nullptr, F::None, 0, nullptr, nullptr, 0, 0,
                                 0, S::Text, 1, S::Text, 1},
                                5, 5),
    Slot<TStorageDataValueFields>("ClassName", 0, 1),
    Slot<TStorageDataValueFields>("DataName", 0, 2),
    Slot<TStorageDataValueFields>("StorageName", 0, 4),
};

// Location is the one field that is saved and written to CDL from this table, and its property is
// called IndexLocation on older servers, so a rename has to consider both names. Name is loaded at
// place 3 but has no set form in either dialect. The record has four places: ClassName at 1 has a
// row for the older dialect only, Location is at 2, Name at 3, and StorageName closes the record
// at 4 in both. The number of these records comes from the storage row that counts
// K::StorageIndex.
const TRecordField<TStorageIndexFields> StorageIndex[] = {
    At<TStorageIndexFields>({"Location", &TStorageIndexFields::Location, "location", F::Raw, 1, nullptr,
                             "IndexLocation", 0, 0, 0, S::Text, 1, S::Text, 1},
                            2, 2),
    At<TStorageIndexFields>({.Name = "Name", .Member = &TStorageIndexFields::Name}, 3, 3),
    Slot<TStorageIndexFields>("ClassName", 0, 1),
    Slot<TStorageIndexFields>("StorageName", 4, 4),
};

// The statistics a storage keeps for a property: current servers only; the name is the id's.
const TRecordField<TStoragePropertyFields> StorageProperty[] = {
    At<TStoragePropertyFields>({.Name = "Name", .Member = &TStoragePropertyFields::Name}, 1, 0),
    At<TStoragePropertyFields>({"Selectivity", &TStoragePropertyFields::Selectivity, nullptr, F::None, 0, nullptr,
                                nullptr, 0, 0, 0, S::Text, 1},
                               2, 0),
    At<TStoragePropertyFields>({"AverageFieldSize", &TStoragePropertyFields::AverageFieldSize, nullptr, F::None, 0,
                                nullptr, nullptr, 0, 0, 0, S::Text, 2},
                               3, 0),
    At<TStoragePropertyFields>({"OutlierSelectivity", &TStoragePropertyFields::OutlierSelectivity, nullptr, F::None, 0,
                                nullptr, nullptr, 0, 0, 0, S::Text, 3},
                               4, 0),
};

// Each of the three counts has two rows, one per dialect, with 0 as the place in the other. The
// current ones make up the second record at places 1 to 3, while the older ones stand among the
// fields at 2, 7 and 10; two of the texts also differ, as RowIdSpecs.Count() and
// RowIdSpec.Count(). Name is set at rank 10 for current servers and not set by the older command.
// Equal numbers do not mean equal fields: place 11 is BlockCount in the current record and Type in
// the older one.
const TRecordField<TSQLMapFields> Map[] = {
    At<TSQLMapFields>(
        {"Global", &TSQLMapFields::Global, "global", F::Raw, 2, nullptr, nullptr, 0, 0, 0, S::Text, 4, S::Text, 1}, 4,
        3),
    At<TSQLMapFields>(
        {"Condition", &TSQLMapFields::Condition, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 1}, 1, 0),
    At<TSQLMapFields>({"ConditionFields", &TSQLMapFields::ConditionFields, nullptr, F::None, 0, nullptr, nullptr, 0, 0,
                       0, S::Text, 2},
                      2, 0),
    At<TSQLMapFields>({"Name", &TSQLMapFields::Name, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 10}, 5,
                      4),
    At<TSQLMapFields>({"PopulationPct", &TSQLMapFields::PopulationPct, "populationpct", F::Raw, 4, nullptr, nullptr, 0,
                       0, 0, S::Text, 5, S::Text, 2},
                      6, 5),
    At<TSQLMapFields>({"PopulationType", &TSQLMapFields::PopulationType, "populationtype", F::Raw, 5, nullptr, nullptr,
                       0, 0, 0, S::Text, 6, S::Text, 3},
                      7, 6),
    At<TSQLMapFields>(
        {"RowReference", &TSQLMapFields::RowReference, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 7}, 8,
        0),
    At<TSQLMapFields>({"Structure", &TSQLMapFields::Structure, "structure", F::Raw, 3, nullptr, nullptr, 0, 0, 0,
                       S::Text, 8, S::Text, 4},
                      9, 9),
    At<TSQLMapFields>(
        {"Type", &TSQLMapFields::Type, "type", F::Raw, 1, nullptr, nullptr, 0, 0, 0, S::Text, 9, S::Text, 5}, 10, 11),
    At<TSQLMapFields>({"ConditionalWithHostVars", &TSQLMapFields::ConditionalWithHostVars, nullptr, F::None, 0, nullptr,
                       nullptr, 0, 0, 0, S::Quoted, 3},
                      3, 0),
    At<TSQLMapFields>({"BlockCount", &TSQLMapFields::BlockCount, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0,
                       S::Text, 11, S::None, 0, 5},
                      11, 0),
    Slot<TSQLMapFields>("ClassName", 0, 1),
    Slot<TSQLMapFields>("StorageName", 0, 8),
    Count<TSQLMapFields>("Data.Count()", nullptr, K::SQLMapData, 1, 0, 2),
    Count<TSQLMapFields>("RowIdSpecs.Count()", nullptr, K::SQLMapRowIdSpec, 2, 0, 2),
    Count<TSQLMapFields>("Subscripts.Count()", nullptr, K::SQLMapSubscript, 3, 0, 2),
    Count<TSQLMapFields>("Data.Count()", nullptr, K::SQLMapData, 0, 2),
    Count<TSQLMapFields>("RowIdSpec.Count()", nullptr, K::SQLMapRowIdSpec, 0, 7),
    Count<TSQLMapFields>("Subscript.Count()", nullptr, K::SQLMapSubscript, 0, 10),
};

// Here the two dialects agree on everything that is saved: Delimiter, Node, Piece and
// RetrievalCode have ranks 1 to 4 in both set columns, and the same order as CDL ranks. The fields
// also keep one place in both records, 2 and 4 to 7. The older record is complete with ClassName
// at 1, MapName at 3 and StorageName at 8, while the current one has no rows for 1 and 3 but does
// have one for 8. RetrievalCode is written with the Code form, the other three keywords with Raw.
const TRecordField<TSQLMapDataFields> MapData[] = {
    At<TSQLMapDataFields>({"Delimiter", &TSQLMapDataFields::Delimiter, "delimiter", F::Raw, 1, nullptr, nullptr, 0, 0,
                           0, S::Text, 1, S::Text, 1},
                          2, 2),
    At<TSQLMapDataFields>({.Name = "Name", .Member = &TSQLMapDataFields::Name}, 4, 4),
    At<TSQLMapDataFields>(
        {"Node", &TSQLMapDataFields::Node, "node", F::Raw, 2, nullptr, nullptr, 0, 0, 0, S::Text, 2, S::Text, 2}, 5, 5),
    At<TSQLMapDataFields>(
        {"Piece", &TSQLMapDataFields::Piece, "piece", F::Raw, 3, nullptr, nullptr, 0, 0, 0, S::Text, 3, S::Text, 3}, 6,
        6),
    At<TSQLMapDataFields>({"RetrievalCode", &TSQLMapDataFields::RetrievalCode, "retrievalcode", F::Code, 4, nullptr,
                           nullptr, 0, 0, 0, S::Text, 4, S::Text, 4},
                          7, 7),
    Slot<TSQLMapDataFields>("ClassName", 0, 1),
    Slot<TSQLMapDataFields>("MapName", 0, 3),
    Slot<TSQLMapDataFields>("StorageName", 8, 8),
};

// Expression comes before Field in both dialects and in CDL, with ranks 1 and 2 throughout, so a
// change of order has to be made in three columns of each row. Name is loaded at place 5 but not
// set from this table. The places agree as well: Expression 2, Field 3, Name 5 and StorageName 6
// in both records, with ClassName at 1 and MapName at 4 given for the older one only. The map
// table announces these records under K::SQLMapRowIdSpec, so the older and the current count lead
// to the same kind.
const TRecordField<TSQLMapRowIdSpecFields> RowIdSpec[] = {
    At<TSQLMapRowIdSpecFields>({"Expression", &TSQLMapRowIdSpecFields::Expression, "expression", F::Raw, 1, nullptr,
                                nullptr, 0, 0, 0, S::Text, 1, S::Text, 1},
                               2, 2),
    At<TSQLMapRowIdSpecFields>({"Field", &TSQLMapRowIdSpecFields::Field, "field", F::Raw, 2, nullptr, nullptr, 0, 0, 0,
                                S::Text, 2, S::Text, 2},
                               3, 3),
    At<TSQLMapRowIdSpecFields>({.Name = "Name", .Member = &TSQLMapRowIdSpecFields::Name}, 5, 5),
    Slot<TSQLMapRowIdSpecFields>("ClassName", 0, 1),
    Slot<TSQLMapRowIdSpecFields>("MapName", 0, 4),
    Slot<TSQLMapRowIdSpecFields>("StorageName", 6, 6),
};

// DataAccess, LoopInitValue and NullMarker exist for current servers only and go in a second
// command, at Command + 1 to Command + 3, so the first command has the same seven fields and ranks
// in both dialects. Their places 2, 5 and 8 lie between the shared fields, which is why Name is at
// 6 in the current record and at 7 in the older one. NextCode shows how the orders differ: it is
// set fourth, after Expression, but has the last CDL rank, 7. The count of invalid conditions ends
// the field places at 12 now and stands at 5 in the older record.
const TRecordField<TSQLMapSubscriptFields> Subscript[] = {
    At<TSQLMapSubscriptFields>({"AccessType", &TSQLMapSubscriptFields::AccessType, "accesstype", F::Raw, 1, nullptr,
                                nullptr, 0, 0, 0, S::Text, 1, S::Text, 1},
                               1, 1),
    At<TSQLMapSubscriptFields>({"Delimiter", &TSQLMapSubscriptFields::Delimiter, "delimiter", F::Raw, 3, nullptr,
                                nullptr, 0, 0, 0, S::Text, 2, S::Text, 2},
                               3, 3),
    At<TSQLMapSubscriptFields>({"Expression", &TSQLMapSubscriptFields::Expression, "expression", F::Raw, 2, nullptr,
                                nullptr, 0, 0, 0, S::Text, 3, S::Text, 3},
                               4, 4),
    At<TSQLMapSubscriptFields>({.Name = "Name", .Member = &TSQLMapSubscriptFields::Name}, 6, 7),
    At<TSQLMapSubscriptFields>({"NextCode", &TSQLMapSubscriptFields::NextCode, "nextcode", F::Code, 7, nullptr, nullptr,
                                0, 0, 0, S::Text, 4, S::Text, 4},
                               7, 8),
    At<TSQLMapSubscriptFields>({"StartValue", &TSQLMapSubscriptFields::StartValue, "startvalue", F::Raw, 4, nullptr,
                                nullptr, 0, 0, 0, S::Text, 5, S::Text, 5},
                               9, 9),
    At<TSQLMapSubscriptFields>({"StopExpression", &TSQLMapSubscriptFields::StopExpression, "stopexpression", F::Raw, 5,
                                nullptr, nullptr, 0, 0, 0, S::Text, 6, S::Text, 6},
                               10, 10),
    At<TSQLMapSubscriptFields>({"StopValue", &TSQLMapSubscriptFields::StopValue, "stopvalue", F::Raw, 6, nullptr,
                                nullptr, 0, 0, 0, S::Text, 7, S::Text, 7},
                               11, 11),
    At<TSQLMapSubscriptFields>({"DataAccess", &TSQLMapSubscriptFields::DataAccess, nullptr, F::None, 0, nullptr,
                                nullptr, 0, 0, 0, S::Text, Command + 1},
                               2, 0),
    At<TSQLMapSubscriptFields>({"LoopInitValue", &TSQLMapSubscriptFields::LoopInitValue, nullptr, F::None, 0, nullptr,
                                nullptr, 0, 0, 0, S::Text, Command + 2},
                               5, 0),
    At<TSQLMapSubscriptFields>({"NullMarker", &TSQLMapSubscriptFields::NullMarker, nullptr, F::None, 0, nullptr,
                                nullptr, 0, 0, 0, S::Text, Command + 3},
                               8, 0),
    Slot<TSQLMapSubscriptFields>("ClassName", 0, 2),
    Slot<TSQLMapSubscriptFields>("MapName", 0, 6),
    Slot<TSQLMapSubscriptFields>("StorageName", 0, 12),
    Count<TSQLMapSubscriptFields>("Invalidconditions.Count()", "InvalidCondition.Count()", K::SQLMapInvalidCondition,
                                  12, 5),
    Count<TSQLMapSubscriptFields>("Accessvars.Count()", nullptr, K::SQLMapAccessvar, 13, 0),
};

// Expression is saved at rank 1 in both dialects; Name is added at rank 2 for current servers only
// and has no CDL keyword. Their places, 2 and 4, are the same in both records. The other numbers
// of the older record belong to the names of what encloses the condition: ClassName at 1, MapName
// at 3, StorageName at 5 and SubscriptName at 6. SubscriptName occurs in this table alone, because
// a condition lies one level deeper than the map's other parts, below a subscript.
const TRecordField<TSQLMapInvalidConditionFields> InvalidCondition[] = {
    At<TSQLMapInvalidConditionFields>({"Expression", &TSQLMapInvalidConditionFields::Expression, "expression", F::Raw,
                                       1, nullptr, nullptr, 0, 0, 0, S::Text, 1, S::Text, 1},
                                      2, 2),
    At<TSQLMapInvalidConditionFields>(
        {"Name", &TSQLMapInvalidConditionFields::Name, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 2}, 4,
        4),
    Slot<TSQLMapInvalidConditionFields>("ClassName", 0, 1),
    Slot<TSQLMapInvalidConditionFields>("MapName", 0, 3),
    Slot<TSQLMapInvalidConditionFields>("StorageName", 0, 5),
    Slot<TSQLMapInvalidConditionFields>("SubscriptName", 0, 6),
};

// A kind for current servers only: each row has 0 as its older place and no older set form, and
// the count in the subscript table likewise has older place 0, so older servers are asked neither
// for the number nor for the records. If one of these were given an older place, the other would
// need one too. Places and save ranks coincide here, 1 to 3 for Code, Name and Variable. No row
// has a CDL keyword, so nothing of this kind is described for the text form.
const TRecordField<TSQLMapSubAccessvarFields> Accessvar[] = {
    At<TSQLMapSubAccessvarFields>(
        {"Code", &TSQLMapSubAccessvarFields::Code, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 1}, 1, 0),
    At<TSQLMapSubAccessvarFields>(
        {"Name", &TSQLMapSubAccessvarFields::Name, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 2}, 2, 0),
    At<TSQLMapSubAccessvarFields>(
        {"Variable", &TSQLMapSubAccessvarFields::Variable, nullptr, F::None, 0, nullptr, nullptr, 0, 0, 0, S::Text, 3},
        3, 0),
};

// Every record kind with a table: the kind and its table.
// clang-format off
#define RECORD_TABLES(X) \
    X(TCacheClassHeader, Header) X(TCacheTrigger, Trigger) X(TCacheIndex, Index) X(TCacheParameter, Parameter) X(TCacheQuery, Query) \
    X(TForeignKey, ForeignKey) X(TCacheProperty, Property) X(TCacheMethod, Method) \
    X(TCacheProjection, Projection) X(TCacheUDLTextDefinition, UDLText) X(TCacheXData, XData) \
    X(TStorageDefinitionFields, Storage) X(TSQLDefinitionFields, SQL) X(TStorageDataFields, StorageData) \
    X(TStorageDataValueFields, StorageDataValue) X(TStorageIndexFields, StorageIndex) X(TSQLMapFields, Map) \
    X(TSQLMapDataFields, MapData) X(TSQLMapRowIdSpecFields, RowIdSpec) X(TSQLMapSubscriptFields, Subscript) \
    X(TSQLMapInvalidConditionFields, InvalidCondition) X(TSQLMapSubAccessvarFields, Accessvar) \
    X(TStoragePropertyFields, StorageProperty)
// clang-format on

template <class... Tables>
constexpr std::tuple<Tables...> TupleOf(int, Tables... tables)
{
    // The int parameter is there only to take the leading 0 of the call and is not used. The types
    // of the views are deduced from the arguments, so the tuple's type need not be spelled out,
    // and its order is that of RECORD_TABLES. With two entries the call would read TupleOf(0,
    // TRecordFields<TCacheClassHeader>(Header), TRecordFields<TCacheTrigger>(Trigger)) and give a
    // tuple of those two views. The function has to stay constexpr, as its result initialises a
    // constexpr variable.
    return {tables...};
}
// The comma stands in front because the entries of RECORD_TABLES follow one another with nothing
// between them, so the macro applied to them has to bring its own separator. Put after the entry
// instead, it would leave a comma behind the last argument, which a function call does not allow.
// Kind becomes the template argument that FieldsOf later searches for, and Table the array the
// view is made from; a pair whose record types do not match is thus brought together here, at
// compile time.
#define TABLE(Kind, Table) , TRecordFields<Kind>(Table)
// The arrays must be defined above this line, as the expansion names each of them. Being
// constexpr, the tuple cannot read row values out of arrays that are merely const, such as those
// built with At, which is not constexpr; the views refer to the arrays instead of holding copies
// of the rows. That works because the arrays are at namespace scope and live as long as the
// program. An edit to a row therefore needs no change here, while a new table is reached only once
// RECORD_TABLES lists it.
constexpr auto Tables = TupleOf(0 RECORD_TABLES(TABLE));

} // namespace

// Finds a table by record type, so callers depend neither on the names of the arrays nor on their
// order in RECORD_TABLES. FieldsOf<TCacheIndex>() gives the view of Index,
// FieldsOf<TSQLMapFields>() that of Map. The view is returned by value and refers to rows that
// stay in place, so a caller may keep it. The body needs Tables, which has internal linkage, so
// the template can be defined only in this unit; other units use the instances made below. There
// is no run-time failure for an unknown kind: it is refused when building.
template <class R>
TRecordFields<R> FieldsOf()
{
    // std::get by type compiles only when the type occurs exactly once in the tuple. A record kind
    // may therefore be listed once in RECORD_TABLES and no more: a second table for TCacheMethod,
    // say, would make this line ambiguous for that kind and stop the build. This is why a field
    // that needs two rows gets them inside its one table, marked Again, and why both server
    // dialects share a table with separate columns. The choice is made at compile time, so there
    // is no search when the function runs.
    return std::get<TRecordFields<R>>(Tables);
}

// Each expansion is an explicit instantiation and ends with its own semicolon, so the entries can
// stand side by side without a separator, unlike those of TABLE. Only Kind is used; Table is
// accepted because RECORD_TABLES passes two arguments to whatever macro it is given. For
// TCacheQuery the line becomes template TRecordFields<TCacheQuery> FieldsOf<TCacheQuery>(); and
// puts that function into this unit's object code, where callers in other units find it when
// linking.
#define INSTANCE(Kind, Table) template TRecordFields<Kind> FieldsOf<Kind>();
// Using the same list as the tuple keeps the two in step: a kind cannot have an instance without a
// table, nor a table in the tuple without an instance. To add a kind, define its array in the
// unnamed namespace above the list and add one X entry; both expansions then pick it up. Were an
// entry left out, a call from another unit for that kind would compile against a mere declaration
// and fail at link time. The instantiation has to follow the definition of FieldsOf, and it stands
// outside the unnamed namespace, as the template does.
RECORD_TABLES(INSTANCE)
