/*
 * Supplies the end-to-end tests with a full sample class, a way to compare two models and a
 * running server. FillFixtureClass builds the model in memory; after a save and a load,
 * ExpectSameClass flattens both models with Describe and compares them path by path.
 * DevServerSession owns the server process and the connection, and its Start must have succeeded
 * before NewClass is used, because the models it makes fetch methods over that connection. A field
 * that Describe leaves out is not compared at all.
 */
#pragma once

// The class used by the end-to-end tests of loading and saving: one member of every kind with
// every field the dictionary keeps set away from its default, multi-line and Cyrillic texts,
// double quotes inside values, a method of about 44 KB with a line longer than one request, and
// an SQL storage with a map next to a default storage. Plus the field-by-field comparison of two
// models and a development server session.

#include "serverops_dump_fields.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "platform/codepage.h"
#include "support/devserver.h"
#include "support/sampleclass.h"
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
    // The number of quotes must stay even: inside the literal two stand for one, so 12000 mean
    // 6000 quote characters and the literal still closes after the z's. This line alone has 24007
    // bytes.
    code.append(" s y=\"" + QByteArray(12000, '"') + QByteArray(12000, 'z') + "\"");
    code.append(" q x");
    return code;
}

// The name is also written into the ClassName field of several members, so it has to be the name
// under which the class is saved. Sequence numbers run from 1 to 14 across the member kinds, with
// none for the query and the XData block.
inline void FillFixtureClass(TCacheClass &c, const QByteArray &name)
{
    using namespace testsupport;
    TSampleClass b(c, name,
                   {With(&Cls::FullName, name), With(&Cls::Super, "%Persistent"),
                    With(&Cls::Description, S("Класс для проверки загрузки\r\nи сохранения: \"кавычки\" и строки")),
                    With(&Cls::ClassType, "persistent"), With(&Cls::FinalKeyword, "Not Final"),
                    With(&Cls::ProcedureBlockKeyword, "ProcedureBlock"), With(&Cls::ProcedureBlock),
                    With(&Cls::NoContextKeyword, "Not NoContext"), With(&Cls::CompileAfter, "Demo.Address"),
                    With(&Cls::IncludeCode, "%occInclude"), With(&Cls::IncludeGenerator, "%occGen"),
                    With(&Cls::Language, "cache"), With(&Cls::Import, "Demo"), With(&Cls::SqlRoutinePrefix, "Fix"),
                    With(&Cls::ModificationAuxiliary, "aux")});
    b.Header({With(&Cls::Dynamic), With(&Cls::StorageStrategy, "SQLStorage"), With(&Cls::SqlCategory, "STRING"),
              With(&Cls::SqlRowIdName, "RowId"), With(&Cls::SqlRowIdPrivate), With(&Cls::SqlTableName, "FixtureTable"),
              With(&Cls::DdlAllowed), With(&Cls::Owner, "_SYSTEM"), With(&Cls::Hidden), With(&Cls::OdbcType, "VARCHAR"),
              With(&Cls::ClientDataType, "VARCHAR"), With(&Cls::PropertyClass, "Demo.Address"),
              With(&Cls::SoapBindingStyle, "document"), With(&Cls::SoapBodyUse, "literal")});
    c.UpdateClassTypeFlags();

    Prop &n =
        b.Property("Name",
                   {With(&Prop::Type, "%String"), With(&Prop::TypeKind, stString),
                    With(&Prop::Description, S("Имя\r\nвторая строка")), With(&Prop::InitialExpression, S("\"Иван\"")),
                    With(&Prop::Required), With(&Prop::SqlFieldName, "FullName"), With(&Prop::SqlColumnNumber, "2"),
                    With(&Prop::SqlCollation, "SQLUPPER"), With(&Prop::Parameters, {"MAXLEN=50", "TRUNCATE=1"}),
                    With(&Prop::SequenceNumber, 1), With(&Prop::ClientName, "name"), With(&Prop::Internal),
                    With(&Prop::ReadOnly), With(&Prop::NotInheritable)});
    // The text belongs to the property and not to the class, so it is added to the list of the
    // record that Property returned.
    Add(n.UDLTexts,
        {With(&Udl::Name, "NameNote"), With(&Udl::Lines, {S("// заметка"), "second line"}),
         With(&Udl::SequenceNumber, 1), With(&Udl::TextType, 1), With(&Udl::ClassName, name)});

    Prop &rel = b.Property("Company",
                           {With(&Prop::Type, "Demo.Company"), With(&Prop::TypeKind, stOther),
                            With(&Prop::Relationship), With(&Prop::Cardinality, "one"),
                            With(&Prop::Inverse, "Employees"), With(&Prop::SequenceNumber, 2)});
    Add(rel.UDLTexts,
        {With(&Udl::Name, "CompanyRel"), With(&Udl::Lines, {"rel"}), With(&Udl::TextType, 2),
         With(&Udl::ClassName, name)});
    rel.HasRelationshipInfo = true;

    // Tags carries keywords that Name and Company leave unset, among them the collection kind, the
    // computed-field group, Private and Final.
    b.Property("Tags",
               {With(&Prop::Type, "%String"), With(&Prop::TypeKind, stString), With(&Prop::Collection, pcList),
                With(&Prop::MultiDimensional), With(&Prop::Transient), With(&Prop::Calculated),
                With(&Prop::SqlComputed), With(&Prop::SqlComputeCode, " s {Tags}=\"\""),
                With(&Prop::SqlComputeOnChange, "Name"), With(&Prop::SqlListType, "DELIMITED"),
                With(&Prop::SqlListDelimiter, ","), With(&Prop::Private), With(&Prop::Final),
                With(&Prop::SequenceNumber, 3)});

    // The fields come in two lists, the second applied by Set to the method that the first one
    // created. The code has doubled quotes and an empty middle line, both of which must come back
    // as they were.
    Set(b.Method("Run",
                 {With(&Meth::ClassMethod), With(&Meth::FormalSpec, "x:%String=\"a\""),
                  With(&Meth::ReturnType, "%Integer"), With(&Meth::HasReturnType),
                  With(&Meth::ReturnTypeKind, stInteger), With(&Meth::Description, S("Запуск")),
                  With(&Meth::Code, {" s a=\"text \"\"quoted\"\"\"", "", " q 1"}),
                  With(&Meth::ProcedureBlock, "Not ProcedureBlock"), With(&Meth::SequenceNumber, 4),
                  With(&Meth::PublicList, "a,b"), With(&Meth::WebMethod), With(&Meth::SoapBindingStyle, "rpc")}),
        {With(&Meth::SoapBodyUse, "encoded"), With(&Meth::SoapNameSpace, "http://tempuri.org"),
         With(&Meth::GenerateAfter, "Big"), With(&Meth::PlaceAfter, "Big"), With(&Meth::Language, "cache"),
         With(&Meth::ClientName, "run"), With(&Meth::NotInheritable), With(&Meth::SqlName, "RunProc"),
         With(&Meth::SqlProc), With(&Meth::SqlProcListed), With(&Meth::Final), With(&Meth::Internal)});

    // Run has "Not ProcedureBlock", Big has "ProcedureBlock" and Sum leaves the keyword unset, so
    // the three states it can have are all covered.
    b.Method("Big",
             {With(&Meth::Code, BigMethodCode()), With(&Meth::Private), With(&Meth::Abstract),
              With(&Meth::NotForProperty), With(&Meth::ProcedureBlock, "ProcedureBlock"),
              With(&Meth::SequenceNumber, 5)});

    // An expression method has a bare expression as its code, with no leading blank and no quit
    // command.
    b.Method("Sum",
             {With(&Meth::CodeMode, "expression"), With(&Meth::FormalSpec, "a,b"), With(&Meth::Code, {"a+b"}),
              With(&Meth::SequenceNumber, 6)});

    b.Query("ByName",
            {With(&Qry::Type, "%SQLQuery"), With(&Qry::FormalSpec, "n:%String"),
             With(&Qry::SqlQuery, "SELECT Name FROM FixtureTable WHERE Name = :n"), With(&Qry::SqlProc),
             With(&Qry::SqlView), With(&Qry::SqlViewName, "ByNameView"), With(&Qry::SqlName, "ByNameProc"),
             With(&Qry::Description, S("Поиск по имени")),
             With(&Qry::Parameters, {"CONTAINID=1", "ROWSPEC=Name:%String"}), With(&Qry::Private), With(&Qry::Final),
             With(&Qry::NotInheritable), With(&Qry::WebMethod)});

    b.Parameter("VERSION",
                {With(&Parm::Default, "1.0"), With(&Parm::Description, S("Версия")), With(&Parm::Final),
                 With(&Parm::Type, "%String"), With(&Parm::Flags, "ENUM"), With(&Parm::Constraint, "1.0,2.0"),
                 With(&Parm::SequenceNumber, 7)});

    b.Index("NameIdx",
            {With(&Idx::Properties, "Name"), With(&Idx::Unique), With(&Idx::SqlName, "NameIndex"),
             With(&Idx::Type, "index"), With(&Idx::Data, "Tags"), With(&Idx::Condition, "Name'=\"\""),
             With(&Idx::Description, S("Индекс")), With(&Idx::SequenceNumber, 8),
             With(&Idx::Parameters, {"COLLATION=SQLUPPER"})});

    b.ForeignKey("CompanyFK",
                 {With(&FKey::Properties, "Company"), With(&FKey::ReferencedClass, "Demo.Company"),
                  With(&FKey::ReferencedKey, "IDKEY"), With(&FKey::OnDelete, "cascade"),
                  With(&FKey::OnUpdate, "noaction"), With(&FKey::SqlName, "CompanyFKSql"),
                  With(&FKey::Description, "key"), With(&FKey::SequenceNumber, 9)});

    // Trigger code is a single text with line breaks inside, unlike method code, which is a list
    // of lines.
    b.Trigger("BeforeInsert",
              {With(&Trig::Code, S(" s x=1\r\n s y=\"ы\"")), With(&Trig::Event, "INSERT"), With(&Trig::Order, "1"),
               With(&Trig::Time, "BEFORE"), With(&Trig::Final), With(&Trig::SqlName, "BeforeInsertSql"),
               With(&Trig::Description, "trigger"), With(&Trig::SequenceNumber, 10)});

    // Internal and Deprecated are given as the text "1" here, where the other member kinds set
    // such keywords as flags. The data holds quotes and line breaks, so both pass through the
    // transfer.
    b.XData("Layout",
            {With(&XDat::ClassName, name), With(&XDat::Description, S("Разметка")), With(&XDat::MimeType, "text/xml"),
             With(&XDat::XMLNamespace, "http://example.org/layout"), With(&XDat::Internal, "1"),
             With(&XDat::Deprecated, "1"),
             With(&XDat::Data, "<layout title=\"Window\">\r\n  <field name=\"x\"/>\r\n</layout>")});

    // The parameter value contains one backslash, written twice only for the C++ literal.
    b.Projection("JavaClient",
                 {With(&Proj::ClassName, name), With(&Proj::Type, "%Projection.Java"),
                  With(&Proj::Description, "projection"), With(&Proj::SequenceNumber, 11),
                  With(&Proj::Parameters, {"ROOTDIR=c:\\java"})});

    // The empty second line has to survive as a line of its own; if it were dropped, the count and
    // the position of "third" would both change.
    b.UDLText("Comment1",
              {With(&Udl::Lines, {S("// комментарий класса"), "", "third"}), With(&Udl::SequenceNumber, 12),
               With(&Udl::TextType, 1), With(&Udl::ClassName, name)});

    // This is the storage that the class header names in StorageStrategy, so its name has to match
    // the one given there.
    Stor &sql = b.Storage(
        "SQLStorage",
        {With(&Stor::ClassName, name), With(&Stor::Type, "%CacheSQLStorage"), With(&Stor::DataLocation, "^FixtureD"),
         With(&Stor::IdLocation, "^FixtureD"), With(&Stor::IndexLocation, "^FixtureI"),
         With(&Stor::StreamLocation, "^FixtureS"), With(&Stor::Description, S("Хранение SQL")),
         With(&Stor::SqlRowIdName, "RowId"), With(&Stor::SqlIdExpression, "$i(^FixtureD)"),
         With(&Stor::SqlChildSub, "sub"), With(&Stor::SqlRowIdProperty, "ID"), With(&Stor::SqlTableNumber, "12"),
         With(&Stor::IdExpression, "$i(^FixtureD)"), With(&Stor::Final), With(&Stor::SequenceNumber, 13)});
    // The four lists fill the map, one data entry, one row id entry and one subscript, in that
    // order. The subscript is handed back so that its own child records can be added next.
    Sub &sub = AddMap(
        SqlOf(sql),
        {With(&Map::Name, "Master"), With(&Map::Global, "^FixtureD"), With(&Map::Type, "data"),
         With(&Map::Structure, "delimited"), With(&Map::PopulationType, "standard"), With(&Map::PopulationPct, "50"),
         With(&Map::RowReference, "$lb({ID})"), With(&Map::Condition, "{Name}'=\"\""),
         With(&Map::ConditionFields, "Name"), With(&Map::ConditionalWithHostVars)},
        {With(&MapData::Name, "Name"), With(&MapData::Delimiter, "^"), With(&MapData::Node, "0"),
         With(&MapData::Piece, "1"), With(&MapData::RetrievalCode, " s {Name}=$p(^FixtureD({L1}),\"^\",1)")},
        {With(&RowId::Name, "1"), With(&RowId::Field, "ID"), With(&RowId::Expression, "{L1}")},
        {With(&Sub::Name, "1"), With(&Sub::AccessType, "sub"), With(&Sub::Expression, "{ID}"),
         With(&Sub::Delimiter, "^"), With(&Sub::NextCode, " s {L1}=$o(^FixtureD({L1}))"), With(&Sub::StartValue, "0"),
         With(&Sub::StopExpression, "{L1}=\"\""), With(&Sub::StopValue, "\"\""), With(&Sub::DataAccess, "^FixtureD"),
         With(&Sub::LoopInitValue, "\"\""), With(&Sub::NullMarker, "-")});
    Add(sub.InvalidConditions, {With(&Invalid::Name, "1"), With(&Invalid::Expression, "{L1}<0")});
    Add(sub.Accessvars,
        {With(&Accessvar::Name, "1"), With(&Accessvar::Code, " s {1D}=1"), With(&Accessvar::Variable, "{1D}")});

    // The second storage describes its data through value slots instead of SQL maps, so both
    // shapes of storage go through one save.
    Stor &def = b.Storage("Default",
                          {With(&Stor::ClassName, name), With(&Stor::Type, "%Library.CacheStorage"),
                           With(&Stor::DataLocation, "^FixtureDefD"), With(&Stor::DefaultData, "FixtureDefaultData"),
                           With(&Stor::IdLocation, "^FixtureDefD"), With(&Stor::IndexLocation, "^FixtureDefI"),
                           With(&Stor::StreamLocation, "^FixtureDefS"), With(&Stor::State, "FixtureState"),
                           With(&Stor::SequenceNumber, 14)});
    // The entry has the name that DefaultData gives above. Each pair is a slot and what it holds:
    // slot 2 of the list node holds Name, slot 3 Company.
    Values(Add(def.Data,
               {With(&SData::Name, "FixtureDefaultData"), With(&SData::Structure, "listnode"),
                With(&SData::Subscript, "\"x\""), With(&SData::Attribute, "Tags")}),
           {{"1", "%%CLASSNAME"}, {"2", "Name"}, {"3", "Company"}});
    Add(def.Indices, {With(&SIndex::Name, "NameIdx"), With(&SIndex::Location, "^FixtureDefI(\"NameIdx\")")});
}

// Every field of a class model, but for what the server sets by itself (time stamps) and the
// studio's own state flags.
inline QByteArrayList Describe(const TCacheClass &c)
{
    QByteArrayList out;
    // A copy of the header part, so that the fields cleared below change neither the caller's
    // model nor the member lists.
    TCacheClassHeader header = c;
    header.TimeChanged.clear();
    header.TimeCreated.clear();
    // A model built by hand and one read from the server differ in these flags by nature, so they
    // are made equal before the dump.
    header.Loaded = header.Compiled = header.ExistsOnServer = false;
    QByteArrayList headerLines;
    Dump(headerLines, "Class", header);
    out += headerLines;
    Field(out, "Class.Name", c.Name);
    Field(out, "Class.DesignStream", c.DesignStream);
    Field(out, "Class.HoldsForm", c.HoldsForm);
    // One generic lambda serves all member lists, the item type choosing the Dump overload. Paths
    // use the member name, as in Method[Run].Code[0], so members are matched by name and not by
    // place in the list.
    auto list = [&out](const char *kind, const auto &items) {
        // The count catches what the paths cannot: two members of the same name give the same
        // paths, and the map in ExpectSameClass keeps just the later one.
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
    // Storages are walked by hand because their records nest several levels deep; each level puts
    // its name into the path of the levels below.
    for (const TStorageDefinition &s : c.Storages) {
        const QByteArray sp = "Storage[" + s.Name + ']';
        Dump(out, sp, s.Fields());
        // The nested lists write no count of their own. An entry that is missing or extra is
        // noticed through the paths of its fields.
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
                // Subscripts are the deepest level, with invalid conditions and access variables
                // below them, so their paths name the storage, the map, the subscript and the
                // entry.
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
            // The line is split at its first equals sign, since values often contain more.
            // Method[Run].Code[0]= s a="text..." gives the path up to the bracket and the whole
            // statement as its value; a path must therefore have no equals sign.
            const qsizetype eq = line.indexOf('=');
            map.insert(line.left(eq), line.mid(eq + 1));
        }
        return map;
    };
    // Long values are cut to their first 120 bytes with the full size added, so the 24007-byte
    // line of Big does not flood the log. The comparison itself uses the full values.
    auto shown = [](const QByteArray &value) {
        return (value.size() > 120 ? value.left(120) + "... (" + QByteArray::number(value.size()) + " bytes)" : value)
            .toStdString();
    };
    const QMap<QByteArray, QByteArray> a = fields(expected), b = fields(actual);
    // The limit of 40 is shared by both loops. A failure reported with ADD_FAILURE does not stop
    // the test, so a badly damaged class would otherwise print thousands of entries.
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
    // Paths found in both models were compared by the first loop, so this one looks only for those
    // the expected model lacks.
    for (auto it = b.begin(); it != b.end() && reported < 40; ++it)
        if (!a.contains(it.key())) {
            ADD_FAILURE() << it.key().toStdString() << " not expected; actual " << shown(it.value());
            ++reported;
        }
}

// In SetUp: starts session, failing the test when it does not come up (and, for a missing
// server, as KESTRIN_REQUIRE_DEVSERVER does).
#define KESTRIN_START_SESSION(session)                                                                                 \
    do {                                                                                                               \
        KESTRIN_REQUIRE_DEVSERVER();                                                                                   \
        QString startError_;                                                                                           \
        ASSERT_TRUE((session).Start(startError_)) << "development server did not start: " << startError_.toStdString(); \
    } while (false)

// A development server on port 0 in a temporary folder, and a connection logged on to USER.
class DevServerSession
{
public:
    // The steps build on each other: the binary must exist, the server must run before its port
    // can be asked for, and only then can the connection be pointed at it and opened.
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
        // One minute, set before the connection is opened.
        Connection->SetTimeOutMilliseconds(60000);
        Connection->SetActive(true);
        return Connection->Active();
    }
    // The connection is logged off and destroyed while the server still runs, and the server goes
    // last. A connection that was never made is passed over. Models from NewClass must not fetch
    // anything after this.
    void Stop()
    {
        if (Connection && Connection->Active())
            Connection->SetActive(false);
        Connection.reset();
        FServer.stop();
    }
    // A class model on this connection, listed as the workspace lists one: a method it lacks is
    // read from the server when first asked for.
    std::unique_ptr<TCacheClass> NewClass(const QByteArray &name)
    {
        auto c = std::make_unique<TCacheClass>();
        // Connection is dereferenced without a check, so Start has to come first. The store is a
        // temporary, so the loader it returns has to go on working after the store is gone.
        c->MethodLoader = TClassStore(*Connection).MethodLoader();
        c->SetName(name);
        return c;
    }
    std::unique_ptr<TMConnect> Connection;

private:
    // Members are destroyed in reverse order, so without Stop the server would go before the
    // connection; calling Stop first gives the order logoff, connection, server.
    testsupport::DevServer FServer;
};

} // namespace serverops
