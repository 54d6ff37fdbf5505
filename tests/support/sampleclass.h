#pragma once

// Sample classes for tests. A record is built from a list of its fields and the values they take,
// With(&TCacheProperty::Type, "%String"), so that a test states only the values it relies on and
// every test builds its class, members and storages the same way:
//
//     TSampleClass s(c, "Demo.Person", {With(&Cls::Super, "%Persistent")});
//     s.Property("Name", {With(&Prop::Type, "%String"), With(&Prop::Required)});
//     Stor &st = s.Storage("Default", {With(&Stor::Type, "%Library.CacheStorage")});
//     Values(Add(st.Data, {With(&SData::Name, "Data")}), {{"1", "%%CLASSNAME"}});
//
// A flag named without a value is set. Fields are set in the order the list names them. clang-format
// lays out a list of twenty or more one field a line: split a longer one (Header, or Set on the
// record the builder returns).

#include "classmodel/cacheclass.h"

#include <QByteArray>

#include <functional>
#include <initializer_list>
#include <memory>
#include <type_traits>
#include <utility>

namespace testsupport {

// Short names of the record types, for the field lists.
using Cls = TCacheClass;
using Head = TCacheClassHeader;
using Prop = TCacheProperty;
using Meth = TCacheMethod;
using Qry = TCacheQuery;
using Parm = TCacheParameter;
using Idx = TCacheIndex;
using FKey = TForeignKey;
using Trig = TCacheTrigger;
using XDat = TCacheXData;
using Proj = TCacheProjection;
using Udl = TCacheUDLTextDefinition;
using Stor = TStorageDefinition;
using SData = TStorageDataDefinition;
using SValue = TStorageDataValueDefinition;
using SIndex = TStorageIndexDefinition;
using Sql = TSQLDefinition;
using Map = TSQLMapDefinition;
using MapData = TSQLMapDataDefinition;
using RowId = TSQLMapRowIdSpecDefinition;
using Sub = TSQLMapSubscriptDefinition;
using Invalid = TSQLMapInvalidCondition;
using Accessvar = TSQLMapSubAccessvar;

// B is a base of R other than R itself.
template <class B, class R>
concept TBaseRecord = std::is_base_of_v<B, R> && !std::is_same_v<B, R>;

// A field that holds a number or an enumeration (a flag has a With of its own).
template <class N>
concept TInteger = std::is_integral_v<N> && !std::is_same_v<N, bool>;
template <class N>
concept TNumber = std::is_enum_v<N> || TInteger<N>;

// One field of a record of type R and the value it takes; made by With.
template <class R>
class TField
{
public:
    explicit TField(std::function<void(R &)> set) : FSet(std::move(set)) {}
    // A field of a base of R (a class header's field, for a class).
    template <TBaseRecord<R> B>
    TField(const TField<B> &field) : FSet([field](R &r) { field(r); })
    {}

    void operator()(R &record) const { FSet(record); }

private:
    std::function<void(R &)> FSet;
};

template <class B>
TField<B> With(QByteArray B::*member, QByteArray value)
{
    return TField<B>([member, v = std::move(value)](B &r) { r.*member = v; });
}
template <class B>
TField<B> With(TByteLines B::*member, TByteLines lines)
{
    return TField<B>([member, v = std::move(lines)](B &r) { r.*member = v; });
}
template <class B>
TField<B> With(bool B::*member, bool value = true)
{
    return TField<B>([member, value](B &r) { r.*member = value; });
}
// A number or an enumeration: the value is of the field's own type.
template <class B, TNumber N>
TField<B> With(N B::*member, std::type_identity_t<N> value)
{
    return TField<B>([member, value](B &r) { r.*member = value; });
}

// A list of fields of R; never deduces R (a field of a base of R makes a TField of that base).
template <class R>
using TFields = std::type_identity_t<std::initializer_list<TField<R>>>;

// Sets the fields on record and returns it.
template <class R>
R &Set(R &record, TFields<R> fields)
{
    for (const TField<R> &f : fields)
        f(record);
    return record;
}

// A record of that value made from the fields.
template <class R>
R Make(TFields<R> fields)
{
    R record;
    Set(record, fields);
    return record;
}

// Appends a record made from the fields to a list (a storage's data nodes, a map's subscripts...).
template <class L, class R = std::remove_pointer_t<decltype(std::declval<L &>().Add())>>
R &Add(L &list, TFields<R> fields)
{
    return Set(*list.Add(), fields);
}

// A storage data node's values, each a name (the slot) and the property it holds.
inline SData &Values(SData &data, std::initializer_list<std::pair<QByteArray, QByteArray>> values)
{
    for (const auto &[name, value] : values) {
        SValue *v = data.Values.Add();
        v->Name = name;
        v->Value = value;
    }
    return data;
}

// A class being built: named, its header fields set, then its members and storages added one by
// one, each in the order the test names them.
class TSampleClass
{
public:
    TSampleClass(TCacheClass &c, const QByteArray &name, TFields<TCacheClass> header = {}) : Class(c)
    {
        Class.SetName(name);
        Set(Class, header);
    }
    // A class that has its name already (one made on a connection, say).
    explicit TSampleClass(TCacheClass &c, TFields<TCacheClass> header = {}) : Class(c) { Set(Class, header); }

    TSampleClass &Header(TFields<TCacheClass> fields)
    {
        Set(Class, fields);
        return *this;
    }
    Prop &Property(const QByteArray &name, TFields<Prop> fields = {}) { return Set(*Class.AddProperty(name), fields); }
    Meth &Method(const QByteArray &name, TFields<Meth> fields = {}) { return Set(*Class.AddMethod(name), fields); }
    Qry &Query(const QByteArray &name, TFields<Qry> fields = {}) { return Set(*Class.AddQuery(name), fields); }
    Parm &Parameter(const QByteArray &name, TFields<Parm> fields = {})
    {
        return Set(*Class.AddParameter(name), fields);
    }
    Idx &Index(const QByteArray &name, TFields<Idx> fields = {}) { return Set(*Class.AddIndex(name), fields); }
    FKey &ForeignKey(const QByteArray &name, TFields<FKey> fields = {})
    {
        return Set(*Class.AddForeignKey(name), fields);
    }
    Trig &Trigger(const QByteArray &name, TFields<Trig> fields = {}) { return Set(*Class.AddTrigger(name), fields); }
    XDat &XData(const QByteArray &name, TFields<XDat> fields = {}) { return Set(*Class.AddXData(name), fields); }
    Proj &Projection(const QByteArray &name, TFields<Proj> fields = {})
    {
        return Set(*Class.AddProjection(name), fields);
    }
    // A text of the class itself.
    Udl &UDLText(const QByteArray &name, TFields<Udl> fields = {})
    {
        return Set(*Class.UDLTexts.Add(TCacheClass::NewUDLText(name)), fields);
    }
    Stor &Storage(const QByteArray &name, TFields<Stor> fields = {}) { return Set(*Class.AddStorage(name), fields); }

    TCacheClass &Class;
};

// A new class of that name, its header fields set.
inline std::unique_ptr<TCacheClass> NewClass(const QByteArray &name, TFields<TCacheClass> header = {})
{
    auto c = std::make_unique<TCacheClass>();
    c->SetName(name);
    Set(*c, header);
    return c;
}

// A storage's SQL settings (made on first use), their fields set.
inline Sql &SqlOf(Stor &storage, TFields<Sql> fields = {}) { return Set(*storage.GetSQLDefinition(), fields); }

// A map of the SQL settings with one data entry, one row-id spec and one subscript, as the samples'
// maps have; returns the subscript, for its invalid conditions and access variables.
inline Sub &AddMap(Sql &sql, TFields<Map> map, TFields<MapData> data, TFields<RowId> rowId, TFields<Sub> subscript)
{
    Map &m = Add(sql.Maps, map);
    Add(m.Data, data);
    Add(m.RowIdSpecs, rowId);
    return Add(m.Subscripts, subscript);
}

} // namespace testsupport
