/*
 * Reads the class dictionary over the connection in two ways. The free function sends ObjectScript
 * commands that use temporary server variables and unpacks one list per parameter. TMemberQueries
 * runs class queries through one holder and one query object, copies the rows out and answers from
 * those copies: the class rows serve both class lists and the subclass search, and keys are kept
 * per class. Nothing refreshes the copies during the object's life, so it does not see later
 * changes on the server.
 */
#include "editors/memberedit/memberserver.h"

#include "connection/classnames.h"
#include "connection/mcachedataset.h"
#include "connection/mconnect.h"
#include "connection/mobjectholder.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"

#include <algorithm>

QList<TCacheParameter> LoadParameterDefinitions(TMConnect &Connection, const QByteArray &ClassName)
{
    static const QByteArray Def = "TMPPROJECTIONOREF";
    static const QByteArray Member = "TMPMOREF";
    QList<TCacheParameter> out;
    Connection.Execute("s " + Def + "=##class(%Dictionary.ClassDefinition).%OpenId(\"" + DoubleQuotes(ClassName)
                       + "\")");
    // A probe: a class the server does not define opens no object, and has no parameters.
    bool ok = false;
    // A missing value and a text that is not a number both leave ok false, and the loop below then
    // never starts.
    const int count = Connection.ProbeValue(Def + ".Parameters.Count()").value_or(QByteArray()).trimmed().toInt(&ok);
    for (int i = 1; ok && i <= count; ++i) {
        Connection.Execute("s " + Member + "=" + Def + ".Parameters.GetAt(" + QByteArray::number(i) + ")");
        // Seven fields travel in one packed list, which saves a round trip per field. The Item
        // numbers below must follow the order of this $lb.
        const TCacheList list(Connection.GetValue("$lb(" + Member + ".Name," + Member + ".Description," + Member
                                                  + ".Default," + Member + ".Final," + Member + ".Type," + Member
                                                  + ".Flags," + Member + ".Constraint)"));
        TCacheParameter p;
        p.Name = list.Item(1);
        p.Description = list.Item(2);
        p.Default = list.Item(3);
        p.Final = list.ItemAsInteger(4) != 0;
        p.Type = list.Item(5);
        p.Flags = list.Item(6);
        p.Constraint = list.Item(7);
        p.ClassName = ClassName;
        // The position on the server, unnamed parameters included: if the second of three has no
        // name, the result holds the numbers 1 and 3.
        p.SequenceNumber = i;
        if (!p.Name.isEmpty())
            out.append(p);
    }
    // Both references go: the member object would otherwise stay open in the job.
    Connection.KillVar(Member);
    Connection.KillVar(Def);
    return out;
}

TMemberQueries::TMemberQueries(TMConnect &Connection, int ServerMajorVersion)
    : FConnection(Connection), FVersion(ServerMajorVersion), FQuery(std::make_unique<TMListQuery>()),
      FHolder(std::make_unique<TMObjectHolder>())
{
    // The name is that of the server function the rows come through.
    FQuery->setObjectName(QStringLiteral("MemberQuery"));
    FQuery->SetCacheConnect(&FConnection);
    FHolder->SetCacheConnect(&FConnection);
    FHolder->SetCacheListQuery(FQuery.get());
}

// Defaulted here and not in the header, where the classes behind the unique_ptr members are merely
// forward declared.
TMemberQueries::~TMemberQueries() = default;

QList<QList<QByteArray>> TMemberQueries::Rows(const QByteArray &ClassName, const QByteArray &Query,
                                              const QByteArray &Arg)
{
    // A null Arg, the default, runs the query without arguments; an empty but non-null one would
    // be passed as an argument.
    FHolder->RunClassQuery(FullClassName(ClassName, FVersion), Query,
                           Arg.isNull() ? QVariantList{} : QVariantList{QVariant(Arg)});
    // The query object is shared by every call, so the rows are copied out and it is closed before
    // the next query can run.
    QList<QList<QByteArray>> rows;
    for (FQuery->First(); !FQuery->Eof(); FQuery->Next()) {
        QList<QByteArray> row;
        for (const auto &field : FQuery->Fields())
            row.append(field->AsString());
        rows.append(row);
    }
    FQuery->Close();
    return rows;
}

const QList<QList<QByteArray>> &TMemberQueries::ClassRows()
{
    // The flag, not the emptiness of the rows, tells that they were read, so an empty answer is
    // not asked for again. It is set after the read and stays false if that throws.
    if (!FClassRowsRead) {
        FClassRows = Rows("%ClassDefinition", "ClassInfo");
        FClassRowsRead = true;
    }
    return FClassRows;
}

QList<QByteArray> TMemberQueries::ReferenceClasses() { return ClassNames(false); }

QList<QByteArray> TMemberQueries::DataTypeClasses() { return ClassNames(true); }

QList<QByteArray> TMemberQueries::ClassNames(bool DataTypesOnly)
{
    QList<QByteArray> names;
    for (const QList<QByteArray> &row : ClassRows()) {
        const QByteArray name = row.value(0).trimmed();
        // value() gives an empty text for a missing column, so a short row counts as not hidden
        // and not a data type.
        if (!name.isEmpty() && row.value(2) != "1" && (!DataTypesOnly || row.value(3) == "1"))
            names.append(name);
    }
    // std::unique drops adjacent duplicates only, hence the sort first. The order is by bytes: '%'
    // before letters, upper case before lower.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

QList<QByteArray> TMemberQueries::KeysOf(const QByteArray &ClassName)
{
    const QByteArray cls = ClassName.trimmed();
    if (cls.isEmpty())
        return {};
    auto it = FKeys.constFind(cls);
    // A class without keys is cached as well; its empty list is a hit here.
    if (it != FKeys.constEnd())
        return *it;
    QList<QByteArray> keys;
    for (const QList<QByteArray> &row : Rows("%CompiledClass", "IndexInfo", cls)) {
        const QByteArray key = row.value(0).trimmed();
        if (!key.isEmpty() && row.value(2) != "idkey")
            keys.append(key);
    }
    FKeys.insert(cls, keys);
    return keys;
}

QList<QByteArray> TMemberQueries::Subclasses(const QByteArray &ClassName)
{
    ClassRows();
    // The class asked for, the row names and the superclass names all go through this, so that
    // they compare in one spelling.
    const auto full = [this](const QByteArray &n) { return FullClassName(n.trimmed(), FVersion); };
    QList<QByteArray> found{full(ClassName)};
    // Repeated passes reach subclasses listed before their superclass.
    for (bool added = true; added;) {
        added = false;
        for (const QList<QByteArray> &row : FClassRows) {
            const QByteArray name = full(row.value(0));
            if (name.isEmpty() || found.contains(name))
                continue;
            for (const QByteArray &super : row.value(1).split(','))
                if (!super.trimmed().isEmpty() && found.contains(full(super))) {
                    found.append(name);
                    added = true;
                    break;
                }
        }
    }
    // The first entry is the class asked for, which was there to start the search.
    found.removeFirst();
    return found;
}
