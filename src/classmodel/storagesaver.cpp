/*
 * Writes the storages of a class model into the class definition object on the server, by sending
 * one command after another. Save empties the server's collection and then writes each storage
 * with the old or the %Dictionary classes; both ways hand SQL maps to SaveSQL, which chooses its
 * dialect by the major version alone. Each kind of object has one fixed server variable, so an
 * object must be filled, linked to its parent and closed before the next of its kind is created.
 * Parents stay open in their variables while their children are written.
 */
#include "storagesaver.h"

#include "cacheclass.h"
#include "classrequests.h"
#include "connection/servernames.h"
#include "recordfields.h"

#include "connection/classnames.h"

namespace {

// Server variables, one for each level of nesting. A value node can be linked to its data node,
// and that to its storage, only because the three names differ.
const QByteArray StorageVar = "CClassStorage";
const QByteArray StorageDataVar = "CClassStorageData";
const QByteArray StorageDataValueVar = "CClassStorageDataValue";
const QByteArray StorageIndexVar = "CClassStorageIndex";
const QByteArray StoragePropertyVar = "CClassStorageProperty";
const QByteArray SQLStorage = "CClassSQLStorage";
const QByteArray MapVar = "CClassStorageSqlMap";
const QByteArray MapDataVar = "CClassStorageSqlMapData";
const QByteArray MapRow = "CClassStorageSqlMapRow";
const QByteArray MapSub = "CClassStorageSqlMapSub";
const QByteArray MapInvCond = "CClassStorageSqlMapInvCondSub";
const QByteArray MapAccVar = "CClassStorageSqlMapAccVarsSub";

} // namespace

bool TStorageSaver::IsSQLStorage(const QByteArray &type, int major)
{
    // Both names are expanded the same way before they are compared, so a short and a qualified
    // spelling of the class match.
    return FullClassName(type, major) == FullClassName("%CacheSQLStorage", major);
}

// The checks hand back nothing that is used here, so a refusal has to leave as an exception, and
// the first bad name ends the walk. Save does not call this itself.
void TStorageSaver::CheckNames(const TCacheClass &cls)
{
    for (const TStorageDefinition &s : cls.Storages) {
        CheckMemberName("storage", s.Name);
        for (const TStorageDataDefinition &d : s.Data) {
            CheckStorageItemName("storage data", d.Name);
            for (const TStorageDataValueDefinition &v : d.Values)
                CheckStorageItemName("storage value", v.Name);
        }
        for (const TStorageIndexDefinition &x : s.Indices)
            CheckStorageItemName("storage index", x.Name);
        // Statistics are kept per property, and for the server's own slots named with "%%"
        // ("%%CLASSNAME", "%%ID").
        for (const TStoragePropertyFields &p : s.Properties)
            if (!(p.Name.startsWith("%%") && IsValidMemberName(p.Name.mid(1))))
                CheckMemberName("storage property", p.Name);
        // SQL maps are checked whatever the type of the storage, since SaveNew can write them for
        // a storage that is not an SQL storage.
        for (const TSQLDefinition &q : s.SQLMaps)
            for (const TSQLMapDefinition &m : q.Maps) {
                CheckStorageItemName("SQL map", m.Name);
                for (const TSQLMapDataDefinition &d : m.Data)
                    CheckStorageItemName("SQL map data", d.Name);
                for (const TSQLMapRowIdSpecDefinition &r : m.RowIdSpecs)
                    CheckStorageItemName("SQL map row id", r.Name);
                for (const TSQLMapSubscriptDefinition &b : m.Subscripts) {
                    CheckStorageItemName("SQL map subscript", b.Name);
                    for (const TSQLMapInvalidCondition &c : b.InvalidConditions)
                        CheckStorageItemName("SQL map invalid condition", c.Name);
                    for (const TSQLMapSubAccessvar &a : b.Accessvars)
                        CheckStorageItemName("SQL map access variable", a.Name);
                }
            }
    }
}

QByteArray TStorageSaver::Id(const QList<QByteArray> &names) const
{
    // The names go from the outermost to the innermost, for example class, storage, data node,
    // value. The order must be kept, as the id tells the server which parent the object belongs
    // to.
    return JoinNames(QList<QByteArray>{C.Name} + names, FMajor);
}

void TStorageSaver::New(const QByteArray &var, const char *oldClass, const char *newClass, bool useNew,
                        const QByteArray &id)
{
    // Only the chosen class name is read, so callers that support a single dialect pass nullptr
    // for the other. The doubled percent sign yields one: the command ends in .%New("...").
    R.Execute(Cmd("s %s=##class(", var) + (useNew ? newClass : oldClass) + Cmd(").%%New(\"%s\")", Lit(id)));
}

// Sends the fields of one group as a single command, or nothing when SetFields reports that there
// is nothing to set. Group 0 is bounded by 0 and Command, group 1 by Command and twice Command, so
// a record with a second group needs a second call.
template <class Record>
void TStorageSaver::Set(const QByteArray &var, const Record &fields, bool old, int group)
{
    TSetCommand set(var);
    if (SetFields(set, fields, old, FMajor, C.Name, group * Command, (group + 1) * Command))
        R.Execute(set.Command());
}

// Clears the collection even when the model has no storages, which leaves the class with none. The
// model itself is changed on the way: both writers may empty State, and SaveNew fills in defaults
// of data nodes.
void TStorageSaver::Save()
{
    R.Exec("d %s.Storages.Clear()", V);
    int position = 0;
    for (TStorageDefinition &s : C.Storages) {
        R.SetSubject(QStringLiteral("The storage '%1'").arg(QString::fromLatin1(s.Name)));
        // Only the old dialect inserts by position. The counter is raised before use, so the first
        // storage goes to position 1.
        if (FOld)
            SaveOld(s, ++position);
        else
            SaveNew(s);
    }
}

// Here every object is saved by itself, unlike in SaveNew, where saving the storage at the end
// covers its data nodes, indices and properties.
void TStorageSaver::SaveOld(TStorageDefinition &s, int position)
{
    New(StorageVar, "%StorageDefinition", nullptr, false, Id({s.Name}));
    Set(StorageVar, s.Fields(), true);
    // Without data nodes there is nothing for State to name. It is emptied between the two groups,
    // so only the second Set sees the change; SaveNew does the same.
    if (s.Data.IsEmpty())
        s.State.clear();
    Set(StorageVar, s.Fields(), true, 1);
    // The storage is saved before its SQL definition and its children are created and linked to
    // it.
    R.Exec("d %s.%%Save()", StorageVar);
    if (IsSQLStorage(s.Type, FMajor))
        SaveSQL(StorageVar, s, *s.GetSQLDefinition());
    int dataPosition = 0;
    for (TStorageDataDefinition &d : s.Data) {
        New(StorageDataVar, "%StorageDataDefinition", nullptr, false, Id({s.Name, d.Name}));
        Set(StorageDataVar, d.Fields(), true);
        for (const TStorageDataValueDefinition &v : d.Values) {
            // Such a value is left out on old servers but stays in the model; SaveNew writes it
            // like the others.
            if (v.Value == "%%CLASSNAME")
                continue;
            New(StorageDataValueVar, "%StorageDataValueDefinition", nullptr, false, Id({s.Name, d.Name, v.Name}));
            Set(StorageDataValueVar, v.Fields(), true);
            R.Exec("s %s=%s.ValueList.Insert(%s)", MemberObjectVar, StorageDataVar, StorageDataValueVar);
            R.Exec("d %s.%%Save()", StorageDataValueVar);
            R.Exec("d %s.%%Close()", StorageDataValueVar);
        }
        // Positions count from 1 in the order of the model's list, so the server keeps that order.
        R.Exec("d %s.DataDefinitions.InsertAt(%s,%d)", StorageVar, StorageDataVar, ++dataPosition);
        R.Exec("d %s.%%Save()", StorageDataVar);
        R.Exec("d %s.%%Close()", StorageDataVar);
    }
    int indexPosition = 0;
    for (const TStorageIndexDefinition &x : s.Indices) {
        New(StorageIndexVar, "%StorageIndexDefinition", nullptr, false, Id({s.Name, x.Name}));
        Set(StorageIndexVar, x.Fields(), true);
        R.Exec("d %s.IndexDefinitions.InsertAt(%s,%d)", StorageVar, StorageIndexVar, ++indexPosition);
        R.Exec("d %s.%%Save()", StorageIndexVar);
        R.Exec("d %s.%%Close()", StorageIndexVar);
    }
    R.Exec("d %s.Storages.InsertAt(%s,%d)", V, StorageVar, position);
    R.Exec("d %s.%%Close()", StorageVar);
}

// Builds the whole storage in memory on the server: children are filled, inserted in their parent
// and closed, and the %Save near the end stores them with it. A child inserted after that %Save
// would miss it.
void TStorageSaver::SaveNew(TStorageDefinition &s)
{
    New(StorageVar, nullptr, "%Dictionary.StorageDefinition", true, Id({s.Name}));
    Set(StorageVar, s.Fields(), false);
    if (s.Data.IsEmpty())
        s.State.clear();
    Set(StorageVar, s.Fields(), false, 1);
    // Current dictionaries keep SQL maps on any storage: a default storage's maps carry the
    // statistics of its indices.
    const bool hasMaps = !s.SQLMaps.IsEmpty() && !s.SQLMaps[0]->Maps.IsEmpty();
    if (IsSQLStorage(s.Type, FMajor) || hasMaps)
        SaveSQL(StorageVar, s, *s.GetSQLDefinition());
    for (TStorageDataDefinition &d : s.Data) {
        // Defaults are put into the model before Set sends the node. A node with Value "A" and no
        // Attribute goes out with Attribute "A"; one that has an Attribute keeps it.
        if (d.Attribute.isEmpty() && !d.Value.isEmpty())
            d.Attribute = d.Value;
        if (d.Structure.isEmpty())
            d.Structure = "listnode";
        New(StorageDataVar, nullptr, "%Dictionary.StorageDataDefinition", true, Id({s.Name, d.Name}));
        Set(StorageDataVar, d.Fields(), false);
        for (const TStorageDataValueDefinition &v : d.Values) {
            New(StorageDataValueVar, nullptr, "%Dictionary.StorageDataValueDefinition", true,
                Id({s.Name, d.Name, v.Name}));
            Set(StorageDataValueVar, v.Fields(), false);
            R.Exec("d %s.Values.Insert(%s)", StorageDataVar, StorageDataValueVar);
            R.Exec("d %s.%%Close()", StorageDataValueVar);
        }
        R.Exec("d %s.Data.Insert(%s)", StorageVar, StorageDataVar);
        R.Exec("d %s.%%Close()", StorageDataVar);
    }
    for (const TStorageIndexDefinition &x : s.Indices) {
        New(StorageIndexVar, nullptr, "%Dictionary.StorageIndexDefinition", true, Id({s.Name, x.Name}));
        Set(StorageIndexVar, x.Fields(), false);
        R.Exec("d %s.Indices.Insert(%s)", StorageVar, StorageIndexVar);
        R.Exec("d %s.%%Close()", StorageIndexVar);
    }
    for (const TStoragePropertyFields &p : s.Properties) {
        New(StoragePropertyVar, nullptr, "%Dictionary.StoragePropertyDefinition", true, Id({s.Name, p.Name}));
        Set(StoragePropertyVar, p, false);
        R.Exec("d %s.Properties.Insert(%s)", StorageVar, StoragePropertyVar);
        R.Exec("d %s.%%Close()", StoragePropertyVar);
    }
    // Comes after all inserts and before the storage is handed to the class and closed.
    R.Exec("d %s.%%Save()", StorageVar);
    R.Exec("d %s.Storages.Insert(%s)", V, StorageVar);
    R.Exec("d %s.%%Close()", StorageVar);
}

// Writes the maps of one storage, which must still be open in sv. A map is saved before its
// children and again after them; a subscript is saved only once its conditions and access
// variables are done.
void TStorageSaver::SaveSQL(const QByteArray &sv, TStorageDefinition &s, TSQLDefinition &q)
{
    // Taken from FMajor and not from FOld, so the two can differ: a server of major version 4 that
    // SaveNew handles still gets its maps through the old classes.
    const bool isNew = FMajor > 4;
    QByteArray reply;
    if (isNew) {
        R.Exec("d %s.SQLMaps.Clear()", sv);
    } else {
        New(SQLStorage, "%StorageSQLDefinition", nullptr, false, Id({s.Name}));
        TSetCommand set(SQLStorage);
        // The result is not needed, because StorageType is added in any case and the command is
        // never empty. An empty StorageType is replaced by the one q works out.
        SetFields(set, q.Fields(), true, FMajor, C.Name);
        R.Execute(set.Text("StorageType", q.StorageType.isEmpty() ? q.GetStorageType() : q.StorageType).Command());
        R.SaveObject(SQLStorage, reply);
        // The binding is set only after the SQL definition has been saved. The loader follows the
        // same reference to find the maps.
        R.Exec("s %s.SQLBinding=%s", sv, SQLStorage);
    }
    for (const TSQLMapDefinition &a : q.Maps) {
        R.SetSubject(QStringLiteral("The SQL map '%1'").arg(QString::fromLatin1(a.Name)));
        if (isNew) {
            New(MapVar, nullptr, "%Dictionary.StorageSQLMapDefinition", true, Id({s.Name}));
            R.Exec("d %s.SQLMaps.Insert(%s)", sv, MapVar);
        } else {
            New(MapVar, "%StorageSQLMapDefinition", nullptr, false, Id({a.GetStorageName(), a.Name}));
        }
        Set(MapVar, a.Fields(), !isNew);
        R.SaveObject(MapVar, reply);
        for (const TSQLMapDataDefinition &d : a.Data) {
            New(MapDataVar, "%StorageSQLMapDataDefinition", "%Dictionary.StorageSQLMapDataDefinition", isNew,
                Id({d.GetStorageName(), d.GetMapName(), d.Name}));
            // New servers link a child by inserting it in its parent's collection. Old ones get no
            // insert: there the names in the id tie the child to its map.
            if (isNew)
                R.Exec("d %s.Data.Insert(%s)", MapVar, MapDataVar);
            Set(MapDataVar, d.Fields(), !isNew);
            R.SaveObject(MapDataVar, reply);
            R.CloseObject(MapDataVar, FMajor, reply);
        }
        for (const TSQLMapRowIdSpecDefinition &r : a.RowIdSpecs) {
            New(MapRow, "%StorageSQLMapRowIdSpecDefinition", "%Dictionary.StorageSQLMapRowIdSpecDefinition", isNew,
                Id({r.GetStorageName(), r.GetMapName(), r.Name}));
            if (isNew)
                R.Exec("d %s.RowIdSpecs.Insert(%s)", MapVar, MapRow);
            Set(MapRow, r.Fields(), !isNew);
            R.SaveObject(MapRow, reply);
            R.CloseObject(MapRow, FMajor, reply);
        }
        for (const TSQLMapSubscriptDefinition &b : a.Subscripts) {
            New(MapSub, "%StorageSQLMapSubscriptDefinition", "%Dictionary.StorageSQLMapSubDefinition", isNew,
                Id({b.GetStorageName(), b.GetMapName(), b.Name}));
            if (isNew)
                R.Exec("d %s.Subscripts.Insert(%s)", MapVar, MapSub);
            Set(MapSub, b.Fields(), !isNew);
            // A subscript has two groups of fields, and both are sent before it is saved.
            Set(MapSub, b.Fields(), !isNew, 1);
            for (const TSQLMapInvalidCondition &c : b.InvalidConditions) {
                New(MapInvCond, "%StorageSQLMapSubInvCondDef", "%Dictionary.StorageSQLMapSubInvalidconditionDefinition",
                    isNew, Id({b.GetStorageName(), b.GetMapName(), b.Name, c.Name}));
                if (isNew)
                    R.Exec("d %s.Invalidconditions.Insert(%s)", MapSub, MapInvCond);
                Set(MapInvCond, c.Fields(), !isNew);
                R.SaveObject(MapInvCond, reply);
                R.CloseObject(MapInvCond, FMajor, reply);
            }
            // Access variables exist only in the %Dictionary classes, so for an old server they
            // are not written, just as the loader does not ask for them.
            if (isNew)
                for (const TSQLMapSubAccessvar &v : b.Accessvars) {
                    New(MapAccVar, nullptr, "%Dictionary.StorageSQLMapSubAccessvarDefinition", true,
                        Id({b.GetStorageName(), b.GetMapName(), b.Name, v.Name}));
                    R.Exec("d %s.Accessvars.Insert(%s)", MapSub, MapAccVar);
                    Set(MapAccVar, v.Fields(), false);
                    R.SaveObject(MapAccVar, reply);
                    R.CloseObject(MapAccVar, FMajor, reply);
                }
            R.SaveObject(MapSub, reply);
            R.CloseObject(MapSub, FMajor, reply);
        }
        R.SaveObject(MapVar, reply);
        R.CloseObject(MapVar, FMajor, reply);
    }
}
