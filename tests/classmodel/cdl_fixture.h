/*
 * Builds a Sample.Person class model in memory and supplies fixed version numbers for writing it.
 * The builder function fills a class on the heap member by member and hands it to the caller, so
 * each call gives a separate model that a test may alter. Its values keep to forms that survive
 * writing and reading: lines of text end in CR LF, and keywords that belong together agree. The
 * version source is passed to the writer and tallies the two kinds of question apart.
 */
#pragma once

// A class that uses every member kind and both storage forms, shared by the CDL writer and
// parser tests.

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "support/sampleclass.h"

#include <memory>

// Versions given by the test; counts how often the writer asks.
class TFakeCDLVersions : public TCDLVersionSource
{
public:
    TFakeCDLVersions(TServerVersion version, int major) : Version(version), Major(major) {}
    // The class argument is ignored, so one object answers alike for whatever classes are written
    // with it.
    TServerVersion GetVersion(TCacheClass &) override
    {
        ++VersionCalls;
        return Version;
    }
    int GetCacheVersion(TCacheClass &) override
    {
        ++MajorCalls;
        return Major;
    }
    // Both answers are public and can be changed between two writes without building a new writer.
    TServerVersion Version;
    int Major;
    int VersionCalls = 0;
    int MajorCalls = 0;
};

// The order of the storages matters to callers: Default is at index 0, SQLStorage at 1 and Custom
// at 2, and the round trip test deletes and adjusts them by these numbers.
inline std::unique_ptr<TCacheClass> MakeCDLFixtureClass()
{
    using namespace testsupport;
    auto c = std::make_unique<TCacheClass>();
    // The keywords are spelled out, even "Not Abstract" and "Not Final", because reading sets them
    // explicitly. Persistent, ClassType and StorageStrategy must agree, since a single persistent
    // statement sets all three. The second line of ViewQuery starts with two blanks that have to
    // come back.
    TSampleClass s(
        *c, "Sample.Person",
        {With(&Cls::Super, "%Persistent,%Populate"), With(&Cls::IncludeCode, "SampleInc"),
         With(&Cls::IncludeGenerator, "SampleGen"), With(&Cls::System), With(&Cls::SystemKeyword, "System"),
         With(&Cls::AbstractKeyword, "Not Abstract"), With(&Cls::FinalKeyword, "Not Final"), With(&Cls::DdlAllowed),
         With(&Cls::Owner, "_SYSTEM"), With(&Cls::SqlRowIdName, "PersonID"), With(&Cls::SqlTableName, "Person_Table"),
         With(&Cls::Description, "A person.\r\nSays \"hello\" {twice}.\r\n"), With(&Cls::Persistent),
         With(&Cls::ClassType, "persistent"), With(&Cls::StorageStrategy, "Default"), With(&Cls::Language, "cache"),
         With(&Cls::SqlRoutinePrefix, "SP"), With(&Cls::ViewQuery, "SELECT Name\r\n  FROM Sample.Person\r\n"),
         With(&Cls::ProcedureBlockKeyword, "ProcedureBlock")});

    // In the text, class and key share one statement, key = Sample.Company[IDKEY], which the
    // parser splits again.
    s.ForeignKey("CompanyFK",
                 {With(&FKey::Properties, "Company"), With(&FKey::ReferencedClass, "Sample.Company"),
                  With(&FKey::ReferencedKey, "IDKEY"), With(&FKey::Description, "The employer.\r\n"),
                  With(&FKey::OnDelete, "cascade"), With(&FKey::OnUpdate, "noaction"),
                  With(&FKey::SqlName, "FK_Company")});

    // The condition holds braces, which must not be taken for the start or end of a block.
    s.Index("NameIdx",
            {With(&Idx::Description, "By name.\r\n"), With(&Idx::Properties, "Name:SQLUPPER"), With(&Idx::Data, "Age"),
             With(&Idx::Condition, "{Age} > 18"), With(&Idx::Type, "bitmap"), With(&Idx::SqlName, "Name_Idx"),
             With(&Idx::Unique)});
    s.Index("IdIdx", {With(&Idx::IdKey)});

    // Code here is one text with CR LF after each line, unlike a method's code, which is a list of
    // lines without line ends.
    s.Trigger("LogInsert",
              {With(&Trig::Description, "Logs inserts.\r\n"), With(&Trig::Time, "AFTER"), With(&Trig::Event, "INSERT"),
               With(&Trig::Order, "1"), With(&Trig::Code, " set ^Log($i(^Log))={ID}\r\n if 1 { quit }\r\n")});

    s.Parameter("PAGESIZE",
                {With(&Parm::Description, "Rows per page.\r\n"), With(&Parm::Default, "20"), With(&Parm::Final),
                 With(&Parm::Type, "INTEGER"), With(&Parm::Flags, "ENUM"), With(&Parm::Constraint, "10,20,50")});

    // The quotes inside PATTERN have to be doubled in the text, where X="a""b" stands for a"b. The
    // semicolon in InitialExpression lies within quotes and so must not end the statement.
    s.Property("Name",
               {With(&Prop::Type, "%Library.String"), With(&Prop::Parameters, {"MAXLEN=50", "PATTERN=1\"A\".AN"}),
                With(&Prop::Description, "Family name first.\r\n"), With(&Prop::Required),
                With(&Prop::SqlFieldName, "PName"), With(&Prop::SqlColumnNumber, "2"),
                With(&Prop::InitialExpression, "\"Bob; Jr\""), With(&Prop::SqlCollation, "SQLUPPER"),
                With(&Prop::SqlComputeOnChange, "Age")});
    // The delimiter is the very character that ends a statement, so it only reads back if it is
    // written as a string.
    s.Property("Friends",
               {With(&Prop::Collection, pcList), With(&Prop::Type, "%Library.String"),
                With(&Prop::SqlListType, "delimited"), With(&Prop::SqlListDelimiter, ";")});
    s.Property("Company",
               {With(&Prop::Relationship), With(&Prop::Type, "Sample.Company"), With(&Prop::Cardinality, "one"),
                With(&Prop::Inverse, "Employees")});
    // No type is given; the collection kind alone tells what the property is.
    s.Property("Photo", {With(&Prop::Collection, pcBinaryStream)});
    s.Property("Age",
               {With(&Prop::Type, "%Library.Integer"), With(&Prop::Calculated), With(&Prop::SqlComputed),
                With(&Prop::SqlComputeCode, " set {Age}=$h-{DOB}\r\n"), With(&Prop::Transient),
                With(&Prop::MultiDimensional), With(&Prop::Private), With(&Prop::Final), With(&Prop::ReadOnly)});

    // The code lines test the end of the block: braces within a line, a // that is code, an empty
    // line, a leading tab and a last line with nothing but a closing brace. They come back whole
    // because the text marks the start of each with a colon.
    s.Method(
        "Greet",
        {With(&Meth::FormalSpec, "name:%String=\"you\""), With(&Meth::ReturnType, "%Library.String"),
         With(&Meth::ClassMethod), With(&Meth::Description, "Says hello.\r\nTo anyone.\r\n"), With(&Meth::SqlProc),
         With(&Meth::GenerateAfter, "Other"), With(&Meth::NotForProperty), With(&Meth::NotInheritable),
         With(&Meth::SqlName, "Greet_Proc"), With(&Meth::PlaceAfter, "Other"),
         With(&Meth::SoapBindingStyle, "document"), With(&Meth::SoapBodyUse, "literal"),
         With(&Meth::SoapNameSpace, "http://tempuri.org"), With(&Meth::WebMethod), With(&Meth::PublicList, "x,y"),
         With(&Meth::Language, "cache"), With(&Meth::ClientName, "GreetClient"),
         With(&Meth::ProcedureBlock, "ProcedureBlock"),
         With(&Meth::Code, {" set x={\"a\":1} // not a comment of the text", "", "\tquit \"Hello \"_name", " }"})});
    // The name equals the keyword that opens a method body, so the parser has to tell them apart
    // by position. With CodeMode "expression" the body stands under the keyword expression instead
    // of code.
    s.Method(
        "code",
        {With(&Meth::CodeMode, "expression"), With(&Meth::Private), With(&Meth::Final), With(&Meth::Code, {" 1+1"})});
    // With nothing but a name, this covers a method that has neither arguments nor code.
    s.Method("Empty");

    s.Query("ByName",
            {With(&Qry::FormalSpec, "name:%String"), With(&Qry::Description, "Finds people.\r\n"),
             With(&Qry::Type, "%Library.SQLQuery"), With(&Qry::Parameters, {"ROWSPEC=ID:%Integer,Name:%String"}),
             With(&Qry::SqlQuery, " SELECT ID, Name FROM Sample.Person\r\n WHERE Name %STARTSWITH :name\r\n"),
             With(&Qry::SqlProc), With(&Qry::SqlViewName, "PersonView"), With(&Qry::SqlName, "ByName_Q")});

    // DefaultData refers by name to the data node added next, so the two names must stay equal.
    Stor &st = s.Storage("Default",
                         {With(&Stor::Type, "%Library.CacheStorage"), With(&Stor::DataLocation, "^Sample.PersonD"),
                          With(&Stor::IndexLocation, "^Sample.PersonI"), With(&Stor::IdLocation, "^Sample.PersonD"),
                          With(&Stor::DefaultData, "PersonDefaultData"),
                          With(&Stor::Description, "Default storage.\r\n"), With(&Stor::State, "PersonState")});
    // The node uses Attribute, since a node's old Value would come back as Attribute and the
    // models would differ.
    Values(Add(st.Data,
               {With(&SData::Name, "PersonDefaultData"), With(&SData::Structure, "listnode"),
                With(&SData::Attribute, "Props"), With(&SData::Subscript, "\"P\"")}),
           {{"1", "%%CLASSNAME"}, {"2", "Name"}});
    Add(st.Indices, {With(&SIndex::Name, "NameIdx"), With(&SIndex::Location, "^Sample.PersonI(\"N\")")});

    Stor &sq = s.Storage("SQLStorage", {With(&Stor::Type, "%Library.CacheSQLStorage")});
    Sql &sql = SqlOf(sq,
                     {With(&Sql::IdExpression, "$i(^PersonX)"), With(&Sql::RowIdName, "ID"),
                      With(&Sql::TableNumber, "12"), With(&Sql::Global, "^PersonX")});
    // The lists describe the map, one data item, one row id part and one subscript. The subscript
    // is what comes back, ready to take its conditions.
    Sub &sub = AddMap(
        sql,
        {With(&Map::Name, "Master"), With(&Map::Type, "data"), With(&Map::Global, "^PersonX"),
         With(&Map::Structure, "delimited"), With(&Map::PopulationPct, "100"), With(&Map::PopulationType, "full")},
        {With(&MapData::Name, "Name"), With(&MapData::Delimiter, "\"^\""), With(&MapData::Node, "1"),
         With(&MapData::Piece, "1"), With(&MapData::RetrievalCode, " s {*}=$p(^PersonX({L1}),\";\",1)\r\n")},
        {With(&RowId::Name, "1"), With(&RowId::Expression, "{L1}"), With(&RowId::Field, "ID")},
        {With(&Sub::Name, "1"), With(&Sub::AccessType, "sub"), With(&Sub::Expression, "{ID}"),
         With(&Sub::StartValue, "0"), With(&Sub::StopExpression, "'{L1}"),
         With(&Sub::NextCode, "s {L1}=$o(^PersonX({L1}))\r\n")});
    // This condition sits at index 0 and is written; the next, at index 1, is the one the round
    // trip test removes from its expected model.
    Add(sub.InvalidConditions, {With(&Invalid::Name, "1"), With(&Invalid::Expression, "{L1}=\"\"")});
    // A condition without an expression is not written.
    Add(sub.InvalidConditions, {With(&Invalid::Name, "2")});

    // A storage class the text has no form for.
    s.Storage("Custom", {With(&Stor::Type, "%Library.CustomStorage")});

    // The design lines have no indentation because reading trims them: "  Caption = 'x'" comes
    // back as "Caption = 'x'".
    s.Header(
        {With(&Cls::HoldsForm), With(&Cls::DesignStream, "object PersonForm: TForm\r\nCaption = 'Person'\r\nend\r\n")});

    // As a loaded class: the storages belong to the class by name.
    c->SetName(c->Name);
    return c;
}
