/*
 * Adds, renumbers and deletes the members of an SQL storage definition and copies edited page
 * fields back into it. New items are named either from a free-name pattern or by their position,
 * and deleting from a position-named list renames what is left. The save functions write straight
 * into the definition they are given. The closing step writes the header into the working copy and
 * then commits that copy.
 */
#include "editors/storage/sqlstoragerules.h"

#include "editors/storage/storagerules.h"
#include "editors/storage/storageworkingcopy.h"

namespace {

template <class TCollection>
auto *AddNamed(TCollection &Items, const QByteArray &Pattern)
{
    // Chosen before Add, so only the existing siblings count as taken: with Map1 and Map3 present
    // the new item becomes Map2.
    const QByteArray name = FreeName(Pattern, NamesOf(Items));
    auto *item = Items.Add();
    item->Name = name;
    return item;
}

template <class TCollection>
auto *AddNumbered(TCollection &Items)
{
    auto *item = Items.Add();
    // Count already includes the new item, so the third one is named "3". This stays unique only
    // while names follow positions, which DeleteNumbered restores.
    item->Name = QByteArray::number(Items.Count());
    return item;
}

template <class TCollection>
void DeleteNumbered(TCollection &Items, int Index)
{
    if (Index < 0 || Index >= Items.Count())
        return;
    Items.Delete(Index);
    // Deleting index 1 of 1, 2, 3 leaves 1, 2, so the next AddNumbered gives "3" and not a second
    // "3" beside an old one.
    int position = 0;
    for (auto &item : Items)
        item.Name = QByteArray::number(++position);
}

} // namespace

TSQLMapDefinition *AddMap(TSQLDefinition &Binding) { return AddNamed(Binding.Maps, "Map%1"); }
TSQLMapDataDefinition *AddMapData(TSQLMapDefinition &Map) { return AddNamed(Map.Data, "DataItem%1"); }
TSQLMapSubscriptDefinition *AddSubscript(TSQLMapDefinition &Map) { return AddNamed(Map.Subscripts, "%1"); }
TSQLMapRowIdSpecDefinition *AddRowId(TSQLMapDefinition &Map) { return AddNamed(Map.RowIdSpecs, "%1"); }

TSQLMapInvalidCondition *AddInvalidCondition(TSQLMapSubscriptDefinition &Subscript)
{
    return AddNumbered(Subscript.InvalidConditions);
}

TSQLMapSubAccessvar *AddAccessvar(TSQLMapSubscriptDefinition &Subscript) { return AddNumbered(Subscript.Accessvars); }

void DeleteInvalidCondition(TSQLMapSubscriptDefinition &Subscript, int Index)
{
    DeleteNumbered(Subscript.InvalidConditions, Index);
}

void DeleteAccessvar(TSQLMapSubscriptDefinition &Subscript, int Index) { DeleteNumbered(Subscript.Accessvars, Index); }

int PieceOrder(const QByteArray &Piece)
{
    bool ok = false;
    // " 3 " reads as 3; empty text, "2.5" or a number too large for an int gives 0 and sorts
    // before piece 1.
    const int n = Piece.trimmed().toInt(&ok);
    return ok ? n : 0;
}

void SaveSQLBindingPage(TSQLDefinition &Binding, const TSQLDefinitionFields &Page)
{
    // The cast limits the assignment to the base part, so members that TSQLDefinition declares
    // itself are not touched.
    static_cast<TSQLDefinitionFields &>(Binding) = Page;
}

void SaveMapPage(TSQLMapDefinition &Map, const TSQLMapFields &Page)
{
    // Copied one by one because assigning the whole struct would also overwrite the condition
    // fields with whatever Page holds for them.
    Map.Name = Page.Name;
    Map.Global = Page.Global;
    Map.Type = Page.Type;
    Map.Structure = Page.Structure;
    Map.PopulationPct = Page.PopulationPct;
    Map.PopulationType = Page.PopulationType;
}

void SaveSubscriptPage(TSQLMapSubscriptDefinition &Subscript, const TSQLMapSubscriptFields &Page, bool Newer)
{
    TSQLMapSubscriptFields fields = Page;
    if (!Newer) {
        // The stored values go into the local copy first, so the whole-struct assignment below
        // writes them back unchanged.
        fields.DataAccess = Subscript.DataAccess;
        fields.LoopInitValue = Subscript.LoopInitValue;
        fields.NullMarker = Subscript.NullMarker;
    }
    static_cast<TSQLMapSubscriptFields &>(Subscript) = fields;
}

TSQLStorageHeader SQLStorageHeaderOf(const TStorageDefinition &s)
{
    // Filled by position: the order must match the members of TSQLStorageHeader, and two swapped
    // byte arrays would still compile.
    return {s.Description,    s.DataLocation,     s.DefaultData,    s.IndexLocation, s.IdExpression,
            s.StreamLocation, s.IdLocation,       s.Final,          s.SqlChildSub,   s.SqlIdExpression,
            s.SqlRowIdName,   s.SqlRowIdProperty, s.SqlTableNumber, s.State};
}

void CommitSQLStorageForm(TStorageWorkingCopy &Work, const TSQLStorageHeader &h, bool Newer)
{
    TStorageDefinition &copy = Work.Copy();
    copy.Description = h.Description;
    if (Newer) {
        copy.DataLocation = h.DataLocation;
        copy.DefaultData = h.DefaultData;
        copy.IndexLocation = h.IndexLocation;
        copy.IdExpression = h.IdExpression;
        copy.StreamLocation = h.StreamLocation;
        copy.IdLocation = h.IdLocation;
        copy.Final = h.Final;
        copy.SqlChildSub = h.SqlChildSub;
        copy.SqlIdExpression = h.SqlIdExpression;
        copy.SqlRowIdName = h.SqlRowIdName;
        copy.SqlRowIdProperty = h.SqlRowIdProperty;
        copy.SqlTableNumber = h.SqlTableNumber;
        copy.State = h.State;
    }
    // Must stay last, after the header fields are in the copy.
    Work.Commit();
}
