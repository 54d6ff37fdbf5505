#pragma once

// A class that uses every member kind and both storage forms, shared by the CDL writer and
// parser tests.

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"

#include <memory>

// Versions given by the test; counts how often the writer asks.
class TFakeCDLVersions : public TCDLVersionSource
{
public:
    TFakeCDLVersions(double version, int major) : Version(version), Major(major) {}
    double GetVersion(TCacheClass &) override
    {
        ++VersionCalls;
        return Version;
    }
    int GetCacheVersion(TCacheClass &) override
    {
        ++MajorCalls;
        return Major;
    }
    double Version;
    int Major;
    int VersionCalls = 0;
    int MajorCalls = 0;
};

inline std::unique_ptr<TCacheClass> MakeCDLFixtureClass()
{
    auto c = std::make_unique<TCacheClass>();
    c->SetName("Sample.Person");
    c->Super = "%Persistent,%Populate";
    c->IncludeCode = "SampleInc";
    c->IncludeGenerator = "SampleGen";
    c->System = true;
    c->SystemKeyword = "System";
    c->AbstractKeyword = "Not Abstract";
    c->FinalKeyword = "Not Final";
    c->DdlAllowed = true;
    c->Owner = "_SYSTEM";
    c->SqlRowIdName = "PersonID";
    c->SqlTableName = "Person_Table";
    c->Description = "A person.\r\nSays \"hello\" {twice}.\r\n";
    c->Persistent = true;
    c->ClassType = "persistent";
    c->StorageStrategy = "Default";
    c->Language = "cache";
    c->SqlRoutinePrefix = "SP";
    c->ViewQuery = "SELECT Name\r\n  FROM Sample.Person\r\n";
    c->ProcedureBlockKeyword = "ProcedureBlock";

    TForeignKey *fk = c->AddForeignKey("CompanyFK");
    fk->Properties = "Company";
    fk->ReferencedClass = "Sample.Company";
    fk->ReferencedKey = "IDKEY";
    fk->Description = "The employer.\r\n";
    fk->OnDelete = "cascade";
    fk->OnUpdate = "noaction";
    fk->SqlName = "FK_Company";

    TCacheIndex *ix = c->AddIndex("NameIdx");
    ix->Description = "By name.\r\n";
    ix->Properties = "Name:SQLUPPER";
    ix->Data = "Age";
    ix->Condition = "{Age} > 18";
    ix->Type = "bitmap";
    ix->SqlName = "Name_Idx";
    ix->Unique = true;
    c->AddIndex("IdIdx")->IdKey = true;

    TCacheTrigger *tr = c->AddTrigger("LogInsert");
    tr->Description = "Logs inserts.\r\n";
    tr->Time = "AFTER";
    tr->Event = "INSERT";
    tr->Order = "1";
    tr->Code = " set ^Log($i(^Log))={ID}\r\n if 1 { quit }\r\n";

    TCacheParameter *pa = c->AddParameter("PAGESIZE");
    pa->Description = "Rows per page.\r\n";
    pa->Default = "20";
    pa->Final = true;
    pa->Type = "INTEGER";
    pa->Flags = "ENUM";
    pa->Constraint = "10,20,50";

    TCacheProperty *name = c->AddProperty("Name");
    name->Type = "%Library.String";
    name->Parameters = {"MAXLEN=50", "PATTERN=1\"A\".AN"};
    name->Description = "Family name first.\r\n";
    name->Required = true;
    name->SqlFieldName = "PName";
    name->SqlColumnNumber = "2";
    name->InitialExpression = "\"Bob; Jr\"";
    name->SqlCollation = "SQLUPPER";
    name->SqlComputeOnChange = "Age";

    TCacheProperty *friends = c->AddProperty("Friends");
    friends->Collection = pcList;
    friends->Type = "%Library.String";
    friends->SqlListType = "delimited";
    friends->SqlListDelimiter = ";";

    TCacheProperty *company = c->AddProperty("Company");
    company->Relationship = true;
    company->Type = "Sample.Company";
    company->Cardinality = "one";
    company->Inverse = "Employees";

    c->AddProperty("Photo")->Collection = pcBinaryStream;

    TCacheProperty *age = c->AddProperty("Age");
    age->Type = "%Library.Integer";
    age->Calculated = true;
    age->SqlComputed = true;
    age->SqlComputeCode = " set {Age}=$h-{DOB}\r\n";
    age->Transient = true;
    age->MultiDimensional = true;
    age->Private = true;
    age->Final = true;
    age->ReadOnly = true;

    TCacheMethod *greet = c->AddMethod("Greet");
    greet->FormalSpec = "name:%String=\"you\"";
    greet->ReturnType = "%Library.String";
    greet->ClassMethod = true;
    greet->Description = "Says hello.\r\nTo anyone.\r\n";
    greet->SqlProc = true;
    greet->GenerateAfter = "Other";
    greet->NotForProperty = true;
    greet->NotInheritable = true;
    greet->SqlName = "Greet_Proc";
    greet->PlaceAfter = "Other";
    greet->SoapBindingStyle = "document";
    greet->SoapBodyUse = "literal";
    greet->SoapNameSpace = "http://tempuri.org";
    greet->WebMethod = true;
    greet->PublicList = "x,y";
    greet->Language = "cache";
    greet->ClientName = "GreetClient";
    greet->ProcedureBlock = "ProcedureBlock";
    greet->Code = {" set x={\"a\":1} // not a comment of the text", "", "\tquit \"Hello \"_name", " }"};

    TCacheMethod *code = c->AddMethod("code");
    code->CodeMode = "expression";
    code->Private = true;
    code->Final = true;
    code->Code = {" 1+1"};
    c->AddMethod("Empty");

    TCacheQuery *q = c->AddQuery("ByName");
    q->FormalSpec = "name:%String";
    q->Description = "Finds people.\r\n";
    q->Type = "%Library.SQLQuery";
    q->Parameters = {"ROWSPEC=ID:%Integer,Name:%String"};
    q->SqlQuery = " SELECT ID, Name FROM Sample.Person\r\n WHERE Name %STARTSWITH :name\r\n";
    q->SqlProc = true;
    q->SqlViewName = "PersonView";
    q->SqlName = "ByName_Q";

    TStorageDefinition *st = c->AddStorage("Default");
    st->Type = "%Library.CacheStorage";
    st->DataLocation = "^Sample.PersonD";
    st->IndexLocation = "^Sample.PersonI";
    st->IdLocation = "^Sample.PersonD";
    st->DefaultData = "PersonDefaultData";
    st->Description = "Default storage.\r\n";
    st->State = "PersonState";
    TStorageDataDefinition *data = st->Data.Add();
    data->Name = "PersonDefaultData";
    data->Structure = "listnode";
    data->Attribute = "Props";
    data->Subscript = "\"P\"";
    TStorageDataValueDefinition *v1 = data->Values.Add();
    v1->Name = "1";
    v1->Value = "%%CLASSNAME";
    TStorageDataValueDefinition *v2 = data->Values.Add();
    v2->Name = "2";
    v2->Value = "Name";
    TStorageIndexDefinition *si = st->Indices.Add();
    si->Name = "NameIdx";
    si->Location = "^Sample.PersonI(\"N\")";

    TStorageDefinition *sq = c->AddStorage("SQLStorage");
    sq->Type = "%Library.CacheSQLStorage";
    TSQLDefinition *sql = sq->GetSQLDefinition();
    sql->IdExpression = "$i(^PersonX)";
    sql->RowIdName = "ID";
    sql->TableNumber = "12";
    sql->Global = "^PersonX";
    TSQLMapDefinition *map = sql->Maps.Add();
    map->Name = "Master";
    map->Type = "data";
    map->Global = "^PersonX";
    map->Structure = "delimited";
    map->PopulationPct = "100";
    map->PopulationType = "full";
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Name = "Name";
    md->Delimiter = "\"^\"";
    md->Node = "1";
    md->Piece = "1";
    md->RetrievalCode = " s {*}=$p(^PersonX({L1}),\";\",1)\r\n";
    TSQLMapRowIdSpecDefinition *rid = map->RowIdSpecs.Add();
    rid->Name = "1";
    rid->Expression = "{L1}";
    rid->Field = "ID";
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->Name = "1";
    sub->AccessType = "sub";
    sub->Expression = "{ID}";
    sub->StartValue = "0";
    sub->StopExpression = "'{L1}";
    sub->NextCode = "s {L1}=$o(^PersonX({L1}))\r\n";
    TSQLMapInvalidCondition *ic = sub->InvalidConditions.Add();
    ic->Name = "1";
    ic->Expression = "{L1}=\"\"";
    // A condition without an expression is not written.
    sub->InvalidConditions.Add()->Name = "2";

    // A storage class the text has no form for.
    c->AddStorage("Custom")->Type = "%Library.CustomStorage";

    c->HoldsForm = true;
    c->DesignStream = "object PersonForm: TForm\r\nCaption = 'Person'\r\nend\r\n";

    // As a loaded class: the storages belong to the class by name.
    c->SetName(c->Name);
    return c;
}
