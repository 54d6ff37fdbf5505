#pragma once

// The class used by the end-to-end tests of loading and saving: one member of every kind with
// every field the dictionary keeps set away from its default, multi-line and Cyrillic texts,
// double quotes inside values, a method of about 44 KB with a line longer than one request, and
// an SQL storage with a map next to a default storage. Plus the field-by-field comparison of two
// models and a development server session.

#include "serverops_dump_fields.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "platform/codepage.h"
#include "support/devserver.h"
#include "support/wireclient.h"

#include <QByteArrayList>
#include <QMap>

#include <gtest/gtest.h>

#include <memory>

namespace serverops {

// Server text (the 8-bit code page) of a UTF-8 literal.
inline QByteArray S(const char *utf8) { return FromUnicode(QString::fromUtf8(utf8)); }

// The long method: ordinary lines, then one line whose literal is longer than one request.
inline TByteLines BigMethodCode()
{
    TByteLines code;
    for (int i = 0; i < 200; ++i)
        code.append(" s x(" + QByteArray::number(i) + ")=\"" + QByteArray(90, char('a' + i % 26)) + "\"");
    code.append(" s y=\"" + QByteArray(12000, '"') + QByteArray(12000, 'z') + "\"");
    code.append(" q x");
    return code;
}

inline void FillFixtureClass(TCacheClass &c, const QByteArray &name)
{
    c.SetName(name);
    c.FullName = name;
    c.Super = "%Persistent";
    c.Description = S("Класс для проверки загрузки\r\nи сохранения: \"кавычки\" и строки");
    c.ClassType = "persistent";
    c.UpdateClassTypeFlags();
    c.FinalKeyword = "Not Final";
    c.ProcedureBlockKeyword = "ProcedureBlock";
    c.ProcedureBlock = true;
    c.NoContextKeyword = "Not NoContext";
    c.CompileAfter = "Demo.Address";
    c.IncludeCode = "%occInclude";
    c.IncludeGenerator = "%occGen";
    c.Language = "cache";
    c.Import = "Demo";
    c.SqlRoutinePrefix = "Fix";
    c.ModificationAuxiliary = "aux";
    c.Dynamic = true;
    c.StorageStrategy = "SQLStorage";
    c.SqlCategory = "STRING";
    c.SqlRowIdName = "RowId";
    c.SqlRowIdPrivate = true;
    c.SqlTableName = "FixtureTable";
    c.DdlAllowed = true;
    c.Owner = "_SYSTEM";
    c.Hidden = true;
    c.OdbcType = "VARCHAR";
    c.ClientDataType = "VARCHAR";
    c.PropertyClass = "Demo.Address";
    c.SoapBindingStyle = "document";
    c.SoapBodyUse = "literal";

    TCacheProperty *p = c.AddProperty("Name");
    p->Type = "%String";
    p->TypeKind = stString;
    p->Description = S("Имя\r\nвторая строка");
    p->InitialExpression = S("\"Иван\"");
    p->Required = true;
    p->SqlFieldName = "FullName";
    p->SqlColumnNumber = "2";
    p->SqlCollation = "SQLUPPER";
    p->Parameters = {"MAXLEN=50", "TRUNCATE=1"};
    p->SequenceNumber = 1;
    p->ClientName = "name";
    p->Internal = true;
    p->ReadOnly = true;
    p->NotInheritable = true;
    auto *nameText = p->UDLTexts.Add();
    nameText->Name = "NameNote";
    nameText->Lines = {S("// заметка"), "second line"};
    nameText->SequenceNumber = 1;
    nameText->TextType = 1;
    nameText->ClassName = name;

    p = c.AddProperty("Company");
    p->Type = "Demo.Company";
    p->TypeKind = stOther;
    p->Relationship = true;
    p->Cardinality = "one";
    p->Inverse = "Employees";
    p->SequenceNumber = 2;
    auto *relText = p->UDLTexts.Add();
    relText->Name = "CompanyRel";
    relText->Lines = {"rel"};
    relText->TextType = 2;
    relText->ClassName = name;
    p->HasRelationshipInfo = true;

    p = c.AddProperty("Tags");
    p->Type = "%String";
    p->TypeKind = stString;
    p->Collection = pcList;
    p->MultiDimensional = true;
    p->Transient = true;
    p->Calculated = true;
    p->SqlComputed = true;
    p->SqlComputeCode = " s {Tags}=\"\"";
    p->SqlComputeOnChange = "Name";
    p->SqlListType = "DELIMITED";
    p->SqlListDelimiter = ",";
    p->Private = true;
    p->Final = true;
    p->SequenceNumber = 3;

    TCacheMethod *m = c.AddMethod("Run");
    m->ClassMethod = true;
    m->FormalSpec = "x:%String=\"a\"";
    m->ReturnType = "%Integer";
    m->HasReturnType = true;
    m->ReturnTypeKind = stInteger;
    m->Description = S("Запуск");
    m->Code = {" s a=\"text \"\"quoted\"\"\"", "", " q 1"};
    m->ProcedureBlock = "Not ProcedureBlock";
    m->SequenceNumber = 4;
    m->PublicList = "a,b";
    m->WebMethod = true;
    m->SoapBindingStyle = "rpc";
    m->SoapBodyUse = "encoded";
    m->SoapNameSpace = "http://tempuri.org";
    m->GenerateAfter = "Big";
    m->PlaceAfter = "Big";
    m->Language = "cache";
    m->ClientName = "run";
    m->NotInheritable = true;
    m->SqlName = "RunProc";
    m->SqlProc = true;
    m->SqlProcListed = true;
    m->Final = true;
    m->Internal = true;

    m = c.AddMethod("Big");
    m->Code = BigMethodCode();
    m->Private = true;
    m->Abstract = true;
    m->NotForProperty = true;
    m->ProcedureBlock = "ProcedureBlock";
    m->SequenceNumber = 5;

    m = c.AddMethod("Sum");
    m->CodeMode = "expression";
    m->FormalSpec = "a,b";
    m->Code = {"a+b"};
    m->SequenceNumber = 6;

    TCacheQuery *q = c.AddQuery("ByName");
    q->Type = "%SQLQuery";
    q->FormalSpec = "n:%String";
    q->SqlQuery = "SELECT Name FROM FixtureTable WHERE Name = :n";
    q->SqlProc = true;
    q->SqlView = true;
    q->SqlViewName = "ByNameView";
    q->SqlName = "ByNameProc";
    q->Description = S("Поиск по имени");
    q->Parameters = {"CONTAINID=1", "ROWSPEC=Name:%String"};
    q->Private = true;
    q->Final = true;
    q->NotInheritable = true;
    q->WebMethod = true;

    TCacheParameter *a = c.AddParameter("VERSION");
    a->Default = "1.0";
    a->Description = S("Версия");
    a->Final = true;
    a->Type = "%String";
    a->Flags = "ENUM";
    a->Constraint = "1.0,2.0";
    a->SequenceNumber = 7;

    TCacheIndex *x = c.AddIndex("NameIdx");
    x->Properties = "Name";
    x->Unique = true;
    x->SqlName = "NameIndex";
    x->Type = "index";
    x->Data = "Tags";
    x->Condition = "Name'=\"\"";
    x->Description = S("Индекс");
    x->SequenceNumber = 8;
    x->Parameters = {"COLLATION=SQLUPPER"};

    TForeignKey *k = c.AddForeignKey("CompanyFK");
    k->Properties = "Company";
    k->ReferencedClass = "Demo.Company";
    k->ReferencedKey = "IDKEY";
    k->OnDelete = "cascade";
    k->OnUpdate = "noaction";
    k->SqlName = "CompanyFKSql";
    k->Description = "key";
    k->SequenceNumber = 9;

    TCacheTrigger *t = c.AddTrigger("BeforeInsert");
    t->Code = S(" s x=1\r\n s y=\"ы\"");
    t->Event = "INSERT";
    t->Order = "1";
    t->Time = "BEFORE";
    t->Final = true;
    t->SqlName = "BeforeInsertSql";
    t->Description = "trigger";
    t->SequenceNumber = 10;

    TCacheXData *d = c.AddXData("Layout");
    d->ClassName = name;
    d->Description = S("Разметка");
    d->MimeType = "text/xml";
    d->XMLNamespace = "http://example.org/layout";
    d->Internal = "1";
    d->Deprecated = "1";
    d->Data = "<layout title=\"Window\">\r\n  <field name=\"x\"/>\r\n</layout>";

    TCacheProjection *j = c.AddProjection("JavaClient");
    j->ClassName = name;
    j->Type = "%Projection.Java";
    j->Description = "projection";
    j->SequenceNumber = 11;
    j->Parameters = {"ROOTDIR=c:\\java"};

    auto text = TCacheClass::NewUDLText("Comment1");
    text->Lines = {S("// комментарий класса"), "", "third"};
    text->SequenceNumber = 12;
    text->TextType = 1;
    text->ClassName = name;
    c.UDLTexts.Add(std::move(text));

    TStorageDefinition *s = c.AddStorage("SQLStorage");
    s->ClassName = name;
    s->Type = "%CacheSQLStorage";
    s->DataLocation = "^FixtureD";
    s->IdLocation = "^FixtureD";
    s->IndexLocation = "^FixtureI";
    s->StreamLocation = "^FixtureS";
    s->Description = S("Хранение SQL");
    s->SqlRowIdName = "RowId";
    s->SqlIdExpression = "$i(^FixtureD)";
    s->SqlChildSub = "sub";
    s->SqlRowIdProperty = "ID";
    s->SqlTableNumber = "12";
    s->IdExpression = "$i(^FixtureD)";
    s->Final = true;
    s->SequenceNumber = 13;
    TSQLMapDefinition *map = s->GetSQLDefinition()->Maps.Add();
    map->Name = "Master";
    map->Global = "^FixtureD";
    map->Type = "data";
    map->Structure = "delimited";
    map->PopulationType = "standard";
    map->PopulationPct = "50";
    map->RowReference = "$lb({ID})";
    map->Condition = "{Name}'=\"\"";
    map->ConditionFields = "Name";
    map->ConditionalWithHostVars = true;
    TSQLMapDataDefinition *md = map->Data.Add();
    md->Name = "Name";
    md->Delimiter = "^";
    md->Node = "0";
    md->Piece = "1";
    md->RetrievalCode = " s {Name}=$p(^FixtureD({L1}),\"^\",1)";
    TSQLMapRowIdSpecDefinition *row = map->RowIdSpecs.Add();
    row->Name = "1";
    row->Field = "ID";
    row->Expression = "{L1}";
    TSQLMapSubscriptDefinition *sub = map->Subscripts.Add();
    sub->Name = "1";
    sub->AccessType = "sub";
    sub->Expression = "{ID}";
    sub->Delimiter = "^";
    sub->NextCode = " s {L1}=$o(^FixtureD({L1}))";
    sub->StartValue = "0";
    sub->StopExpression = "{L1}=\"\"";
    sub->StopValue = "\"\"";
    sub->DataAccess = "^FixtureD";
    sub->LoopInitValue = "\"\"";
    sub->NullMarker = "-";
    TSQLMapInvalidCondition *ic = sub->InvalidConditions.Add();
    ic->Name = "1";
    ic->Expression = "{L1}<0";
    TSQLMapSubAccessvar *av = sub->Accessvars.Add();
    av->Name = "1";
    av->Code = " s {1D}=1";
    av->Variable = "{1D}";

    s = c.AddStorage("Default");
    s->ClassName = name;
    s->Type = "%Library.CacheStorage";
    s->DataLocation = "^FixtureDefD";
    s->DefaultData = "FixtureDefaultData";
    s->IdLocation = "^FixtureDefD";
    s->IndexLocation = "^FixtureDefI";
    s->StreamLocation = "^FixtureDefS";
    s->State = "FixtureState";
    s->SequenceNumber = 14;
    TStorageDataDefinition *data = s->Data.Add();
    data->Name = "FixtureDefaultData";
    data->Structure = "listnode";
    data->Subscript = "\"x\"";
    data->Attribute = "Tags";
    TStorageDataValueDefinition *value = data->Values.Add();
    value->Name = "1";
    value->Value = "%%CLASSNAME";
    value = data->Values.Add();
    value->Name = "2";
    value->Value = "Name";
    value = data->Values.Add();
    value->Name = "3";
    value->Value = "Company";
    TStorageIndexDefinition *location = s->Indices.Add();
    location->Name = "NameIdx";
    location->Location = "^FixtureDefI(\"NameIdx\")";
}

// Every field of a class model, but for what the server sets by itself (time stamps) and the
// studio's own state flags.
inline QByteArrayList Describe(const TCacheClass &c)
{
    QByteArrayList out;
    TCacheClassHeader header = c;
    header.TimeChanged.clear();
    header.TimeCreated.clear();
    header.Loaded = header.Modified = header.Compiled = header.ExistsOnServer = false;
    QByteArrayList headerLines;
    Dump(headerLines, "Class", header);
    out += headerLines;
    Field(out, "Class.Name", c.Name);
    Field(out, "Class.DesignStream", c.DesignStream);
    Field(out, "Class.HoldsForm", c.HoldsForm);
    auto list = [&out](const char *kind, const auto &items) {
        out.append(QByteArray(kind) + ".count=" + QByteArray::number(items.Count()));
        for (int i = 0; i < items.Count(); ++i)
            Dump(out, QByteArray(kind) + '[' + items[i].Name + ']', items[i]);
    };
    list("Property", c.Properties);
    list("Method", c.Methods);
    list("Query", c.Queries);
    list("Parameter", c.Parameters);
    list("Index", c.Indices);
    list("ForeignKey", c.ForeignKeys);
    list("Trigger", c.Triggers);
    list("XData", c.XDatas);
    list("Projection", c.Projections);
    list("UDLText", c.UDLTexts);
    out.append("Storage.count=" + QByteArray::number(c.Storages.Count()));
    for (const TStorageDefinition &s : c.Storages) {
        const QByteArray sp = "Storage[" + s.Name + ']';
        Dump(out, sp, s.Fields());
        for (const TStorageDataDefinition &d : s.Data) {
            Dump(out, sp + ".Data[" + d.Name + ']', d.Fields());
            for (const TStorageDataValueDefinition &v : d.Values)
                Dump(out, sp + ".Data[" + d.Name + "].Value[" + v.Name + ']', v.Fields());
        }
        for (const TStorageIndexDefinition &x : s.Indices)
            Dump(out, sp + ".Index[" + x.Name + ']', x.Fields());
        for (const TSQLDefinition &q : s.SQLMaps) {
            Dump(out, sp + ".SQL", q.Fields());
            for (const TSQLMapDefinition &m : q.Maps) {
                const QByteArray mp = sp + ".Map[" + m.Name + ']';
                Dump(out, mp, m.Fields());
                for (const TSQLMapDataDefinition &d : m.Data)
                    Dump(out, mp + ".Data[" + d.Name + ']', d.Fields());
                for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                    Dump(out, mp + ".RowId[" + r.Name + ']', r.Fields());
                for (const TSQLMapSubscriptDefinition &b : m.Subscripts) {
                    Dump(out, mp + ".Sub[" + b.Name + ']', b.Fields());
                    for (const TSQLMapInvalidCondition &ic : b.InvalidConditions)
                        Dump(out, mp + ".Sub[" + b.Name + "].Invalid[" + ic.Name + ']', ic.Fields());
                    for (const TSQLMapSubAccessvar &av : b.Accessvars)
                        Dump(out, mp + ".Sub[" + b.Name + "].Accessvar[" + av.Name + ']', av.Fields());
                }
            }
        }
    }
    return out;
}

// Reports every field that differs, is missing or is extra (long values shortened).
inline void ExpectSameClass(const TCacheClass &expected, const TCacheClass &actual, const char *what)
{
    SCOPED_TRACE(what);
    auto fields = [](const TCacheClass &c) {
        QMap<QByteArray, QByteArray> map;
        for (const QByteArray &line : Describe(c)) {
            const qsizetype eq = line.indexOf('=');
            map.insert(line.left(eq), line.mid(eq + 1));
        }
        return map;
    };
    auto shown = [](const QByteArray &value) {
        return (value.size() > 120 ? value.left(120) + "... (" + QByteArray::number(value.size()) + " bytes)" : value)
            .toStdString();
    };
    const QMap<QByteArray, QByteArray> a = fields(expected), b = fields(actual);
    int reported = 0;
    for (auto it = a.begin(); it != a.end() && reported < 40; ++it) {
        if (!b.contains(it.key())) {
            ADD_FAILURE() << it.key().toStdString() << " missing; expected " << shown(it.value());
            ++reported;
        } else if (b.value(it.key()) != it.value()) {
            ADD_FAILURE() << it.key().toStdString() << "\n  expected: " << shown(it.value())
                          << "\n    actual: " << shown(b.value(it.key()));
            ++reported;
        }
    }
    for (auto it = b.begin(); it != b.end() && reported < 40; ++it)
        if (!a.contains(it.key())) {
            ADD_FAILURE() << it.key().toStdString() << " not expected; actual " << shown(it.value());
            ++reported;
        }
}

// A development server on port 0 in a temporary folder, and a connection logged on to USER.
class DevServerSession
{
public:
    bool Start(QString &error)
    {
        if (!testsupport::DevServer::available()) {
            error = "kestrin-devserver is not built at " + testsupport::DevServer::binaryPath();
            return false;
        }
        if (!FServer.start()) {
            error = FServer.error();
            return false;
        }
        Connection = std::make_unique<TMConnect>();
        testsupport::PointAt(*Connection, FServer.port());
        Connection->SetTimeOutMilliseconds(60000);
        Connection->SetActive(true);
        return Connection->Active();
    }
    void Stop()
    {
        if (Connection && Connection->Active())
            Connection->SetActive(false);
        Connection.reset();
        FServer.stop();
    }
    // A class model on this connection.
    std::unique_ptr<TCacheClass> NewClass(const QByteArray &name)
    {
        auto c = std::make_unique<TCacheClass>();
        c->Connection = Connection.get();
        c->SetName(name);
        return c;
    }
    std::unique_ptr<TMConnect> Connection;

private:
    testsupport::DevServer FServer;
};

} // namespace serverops
