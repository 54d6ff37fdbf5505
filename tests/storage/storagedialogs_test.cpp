// The storage dialogs' rules without a window: the working copy's life in the class's storage
// list, data node pages and their global reference, new nodes, map members with free names,
// numbered conditions, page write-back and the OK step of both dialogs.
#include "editors/storage/sqlstoragerules.h"
#include "editors/storage/storagenodes.h"
#include "editors/storage/storageworkingcopy.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

// Builds a list of two storages and returns the second, "Default", which has a list node with
// three values and one index. The list holds the storage, so the pointer is good only while the
// caller's list lives. "First" stands before it, so the tests that use the sample work on a
// storage that is not at the front.
TStorageDefinition *SampleStorage(TStorageDefinitions &storages)
{
    storages.Add()->Name = "First";
    TStorageDefinition *s = storages.Add();
    s->Name = "Default";
    s->Type = "%Library.CacheStorage";
    s->DataLocation = "^G(1)";
    TStorageDataDefinition *d = s->Data.Add();
    d->Name = "Data";
    d->Structure = "listnode";
    for (const char *v : {"%%CLASSNAME", "Name", "Age"}) {
        auto *value = d->Values.Add();
        // Count is read after the Add, so the values are named "1" to "3". SaveDataNode numbers
        // them the same way, and the test that saves an unchanged page depends on it.
        value->Name = QByteArray::number(d->Values.Count());
        value->Value = v;
    }
    s->Indices.Add()->Name = "Item1";
    return s;
}

TEST(WorkingCopy, LeavesTheCollectionOnEveryPathAndCommitsOnlyWhenAsked)
{
    TStorageDefinitions storages;
    TStorageDefinition *target = SampleStorage(storages);
    // A second list filled entry by entry, so the later comparisons cover the other storage and
    // the order as well as the target.
    TStorageDefinitions before;
    for (const TStorageDefinition &s : storages)
        before.Add()->Assign(s);

    {
        // The copy sits in the same list as its target while it lives, hence 3 for two storages.
        // It leaves when the object is destroyed, so the comparison with the earlier state has to
        // come after the closing brace.
        TStorageWorkingCopy work(*target);
        EXPECT_EQ(storages.Count(), 3);
        EXPECT_TRUE(work.Copy() == *target);
        AddDataNode(work.Copy());
        work.Copy().Indices.Clear();
    }
    EXPECT_TRUE(storages == before) << "cancel leaves the storages as they were";

    try {
        // Unwinding destroys the working copy before the catch block is entered, so no explicit
        // cancel is needed when something throws.
        TStorageWorkingCopy work(*target);
        work.Copy().Description = "lost";
        throw std::runtime_error("fails while the dialog is open");
    } catch (const std::runtime_error &) {}
    EXPECT_TRUE(storages == before) << "an exception removes the copy too";

    {
        TStorageWorkingCopy work(*target);
        // The header is read from the copy, so the fields the test does not touch go back with the
        // values they had.
        TStorageHeader header = StorageHeaderOf(work.Copy());
        header.Description = "changed";
        header.IdLocation = "^C";
        work.Copy().Indices.Clear();
        // The commit brings over both halves of the edit: the header fields passed in and the
        // cleared indices, which were changed only in the copy. The result is read through the old
        // target pointer, so the target is updated in place and not replaced.
        CommitStorageForm(work, header);
    }
    EXPECT_EQ(storages.Count(), 2);
    EXPECT_EQ(target->Description, "changed");
    EXPECT_EQ(target->IdLocation, "^C");
    EXPECT_TRUE(target->Indices.IsEmpty());
    EXPECT_EQ(target->Data.Count(), 1);
}

TEST(DataNodePage, AListNodeBringsItsValuesToTheTopInStoredOrder)
{
    TStorageDefinitions storages;
    TStorageDefinition *s = SampleStorage(storages);
    TStorageDataDefinition &node = *s->Data[0];
    // Stored values come first and checked, in stored order, so Name stays ahead of Age although
    // the offered list has Age first. "%%CLASSNAME" is not offered but appears because it is
    // stored; City is offered but not stored, so it ends up last and unchecked.
    const TDataNodePage page = ShowDataNode(node, {"Age", "City", "Name"});
    EXPECT_EQ(page.Contents, TDataNodeContents::SeveralProperties);
    const QList<TSeveralEntry> expected = {{"%%CLASSNAME", true}, {"Name", true}, {"Age", true}, {"City", false}};
    EXPECT_EQ(page.Several, expected);

    // The node is saved in place, so its earlier state has to be taken before SaveDataNode runs.
    TStorageDataDefinition saved(&s->Data);
    saved.Assign(node);
    SaveDataNode(node, page);
    EXPECT_TRUE(node == saved) << "OK without changes writes the same values numbered 1 to 3";

    TDataNodePage changed = page;
    // Dropping "%%CLASSNAME" and adding City leaves Name, Age, City. The numbers are given out
    // afresh, so City gets the "3" that Age had before.
    changed.Several[0].Checked = false;
    changed.Several[3].Checked = true;
    SaveDataNode(node, changed);
    ASSERT_EQ(node.Values.Count(), 3);
    EXPECT_EQ(node.Values[0]->Value, "Name");
    EXPECT_EQ(node.Values[2]->Name, "3");
    EXPECT_EQ(node.Values[2]->Value, "City");
}

TEST(DataNodePage, ContentsChoicesAndWhatTheyWrite)
{
    TStorageDefinitions storages;
    TStorageDataDefinition &node = *storages.Add()->Data.Add();
    node.Structure = "subnode";
    node.Attribute = "Phones";
    TDataNodePage page = ShowDataNode(node, {});
    EXPECT_EQ(page.Contents, TDataNodeContents::ArrayProperty);
    EXPECT_EQ(page.Array, "Phones");
    EXPECT_TRUE(page.One.isEmpty());

    // With None the page writes neither structure nor attribute, even though One now holds a name.
    // A node that matches none of the choices therefore survives OK.
    page.Contents = TDataNodeContents::None;
    page.One = "Name";
    SaveDataNode(node, page);
    EXPECT_EQ(node.Structure, "subnode");
    EXPECT_EQ(node.Attribute, "Phones");

    // One still holds "Name" from the step above; it counts only now that the choice is
    // OneProperty, which also turns the structure from "subnode" into "node".
    page.Contents = TDataNodeContents::OneProperty;
    page.Subscript = "2";
    SaveDataNode(node, page);
    EXPECT_EQ(node.Structure, "node");
    EXPECT_EQ(node.Attribute, "Name");
    EXPECT_EQ(node.Subscript, "2");
}

TEST(DataNodePage, PropertiesAreOfferedByTheirCollection)
{
    // Streams differ: a character stream is offered like a plain property, a binary stream in none
    // of the three lists. A list property counts as a single value, and an array goes only to
    // Array.
    const TDataNodeChoices c = SplitPropertyChoices(
        {{"Name", ""}, {"Photo", "binarystream"}, {"Notes", "characterstream"}, {"Phones", "array"}, {"Tags", "list"}});
    EXPECT_EQ(c.One, (QByteArrayList{"Name", "Notes", "Tags"}));
    EXPECT_EQ(c.Several, c.One);
    EXPECT_EQ(c.Array, QByteArrayList{"Phones"});
}

TEST(GlobalReferenceText, SubscriptsJoinAndTheValueFollowsTheStructure)
{
    TStorageDefinitions storages;
    TStorageDefinition &s = *storages.Add();
    TStorageDataDefinition &node = *s.Data.Add();
    node.Structure = "node";
    node.Attribute = "Name";
    node.Subscript = "2";
    EXPECT_EQ(GlobalReference(s, node), "") << "no data location";
    s.DataLocation = "^G(1)";
    // The location already has a subscript, so ID and the node's subscript join inside its
    // parentheses: "^G(1)" becomes "^G(1,ID,2)". A bare "^G" gets parentheses of its own, as in
    // "^G(ID)" below.
    EXPECT_EQ(GlobalReference(s, node), "^G(1,ID,2)=Name");
    s.DataLocation = "^G";
    node.Subscript.clear();
    // Attribute is still "Name" here, but a list node takes its text from Values alone.
    node.Structure = "listnode";
    node.Values.Add()->Value = "A";
    node.Values.Add()->Value = "B";
    EXPECT_EQ(GlobalReference(s, node), "^G(ID)=$lb(A,B)");
    // This text spells the list function in capitals and GlobalReference in small letters, so the
    // two cannot be compared as they stand.
    EXPECT_EQ(DataNodeValueText(node), "$LB(A,B)");
    // A structure outside the known ones still gives the location and the equals sign, with
    // nothing after it.
    node.Structure = "other";
    EXPECT_EQ(GlobalReference(s, node), "^G(ID)=");
}

TEST(NewNodes, NamesAreUnique)
{
    TStorageDefinitions storages;
    TStorageDefinition &s = *storages.Add();
    EXPECT_EQ(AddDataNode(s)->Name, "Item1");
    EXPECT_EQ(AddDataNode(s)->Name, "Item2");
    EXPECT_EQ(s.Data[1]->Structure, "node");
    // The name in capitals blocks "Item1", so case does not count. Data nodes and indices are
    // numbered apart: "Item2" is already a data node and is still free for the index.
    s.Indices.Add()->Name = "ITEM1";
    EXPECT_EQ(AddIndexNode(s)->Name, "Item2");
}

TEST(SQLStorageItems, NewItemsTakeTheFirstFreeNameOfTheirSiblings)
{
    TStorageDefinitions storages;
    TSQLDefinition &binding = *storages.Add()->GetSQLDefinition();
    binding.Maps.Add()->Name = "Map1";
    binding.Maps.Add()->Name = "map2";
    // "map2" takes the number 2 despite its small letter, so the new map becomes "Map3".
    TSQLMapDefinition *map = AddMap(binding);
    EXPECT_EQ(map->Name, "Map3");
    EXPECT_EQ(AddMapData(*map)->Name, "DataItem1");
    EXPECT_EQ(AddMapData(*map)->Name, "DataItem2");
    // With only "2" taken, the first new subscript fills the gap at "1" and the next one skips to
    // "3". Row ids look only at their own list and start at "1" again.
    map->Subscripts.Add()->Name = "2";
    EXPECT_EQ(AddSubscript(*map)->Name, "1");
    EXPECT_EQ(AddSubscript(*map)->Name, "3");
    EXPECT_EQ(AddRowId(*map)->Name, "1");
    EXPECT_EQ(AddRowId(*map)->Name, "2");
}

TEST(SQLStorageItems, ConditionsAndAccessVariablesAreNumberedByPosition)
{
    TStorageDefinitions storages;
    TSQLMapSubscriptDefinition &sub = *AddSubscript(*AddMap(*storages.Add()->GetSQLDefinition()));
    EXPECT_EQ(AddInvalidCondition(sub)->Name, "1");
    TSQLMapInvalidCondition *second = AddInvalidCondition(sub);
    second->Expression = "x=\"\"";
    EXPECT_EQ(second->Name, "2");
    // The index counts from 0 and the names from 1. Removing index 0 takes away "1", and the
    // remaining condition is renamed from "2" to "1" but keeps its expression.
    DeleteInvalidCondition(sub, 0);
    ASSERT_EQ(sub.InvalidConditions.Count(), 1);
    EXPECT_EQ(sub.InvalidConditions[0]->Name, "1");
    EXPECT_EQ(sub.InvalidConditions[0]->Expression, "x=\"\"");
    // An index past the end changes nothing.
    DeleteInvalidCondition(sub, 5);
    EXPECT_EQ(sub.InvalidConditions.Count(), 1);

    for (int i = 0; i < 3; ++i)
        AddAccessvar(sub)->Code = QByteArray::number(i);
    // The codes are 0, 1 and 2; without the middle one, code "2" stands second and its name drops
    // from "3" to "2".
    DeleteAccessvar(sub, 1);
    ASSERT_EQ(sub.Accessvars.Count(), 2);
    EXPECT_EQ(sub.Accessvars[1]->Name, "2");
    EXPECT_EQ(sub.Accessvars[1]->Code, "2");
}

TEST(SQLStoragePages, WriteBackKeepsWhatThePageDoesNotShow)
{
    TStorageDefinitions storages;
    TSQLMapDefinition &map = *AddMap(*storages.Add()->GetSQLDefinition());
    map.Condition = "cond";
    TSQLMapFields page;
    page.Name = "Master";
    page.Type = "Data";
    // Condition is set on the map but not on the page, and the save leaves it alone.
    SaveMapPage(map, page);
    EXPECT_EQ(map.Name, "Master");
    EXPECT_EQ(map.Type, "Data");
    EXPECT_EQ(map.Condition, "cond");

    TSQLMapSubscriptDefinition &sub = *AddSubscript(map);
    sub.NullMarker = "old";
    TSQLMapSubscriptFields s;
    s.Name = "1";
    s.Expression = "{ID}";
    s.NullMarker = "new";
    // The last argument decides whether the null marker is written: with false the map keeps "old"
    // although the page holds "new".
    SaveSubscriptPage(sub, s, false);
    EXPECT_EQ(sub.Expression, "{ID}");
    EXPECT_EQ(sub.NullMarker, "old");
    SaveSubscriptPage(sub, s, true);
    EXPECT_EQ(sub.NullMarker, "new");

    EXPECT_EQ(PieceOrder("12"), 12);
    // Text that is not a number gives 0 and does not throw.
    EXPECT_EQ(PieceOrder("x"), 0);
}

TEST(SQLStorageCommit, OldServersTakeOnlyTheDescriptionFromTheHeader)
{
    for (bool newer : {false, true}) {
        SCOPED_TRACE(newer);
        TStorageDefinitions storages;
        TStorageDefinition &target = *storages.Add();
        target.Name = "SQLStorage";
        target.Type = "%CacheSQLStorage";
        target.DataLocation = "^Old";
        {
            TStorageWorkingCopy work(target);
            // The map is added to the copy's SQL definition, not to the header, and reaches the
            // target whatever the server's age.
            AddMap(*work.Copy().GetSQLDefinition())->Global = "^M";
            TSQLStorageHeader h = SQLStorageHeaderOf(work.Copy());
            h.Description = "desc";
            h.DataLocation = "^New";
            h.Final = true;
            // When newer is false, only Description is taken from the header: "^Old" stays and
            // Final remains false. When it is true, all three changes arrive.
            CommitSQLStorageForm(work, h, newer);
        }
        EXPECT_EQ(storages.Count(), 1);
        EXPECT_EQ(target.Description, "desc");
        EXPECT_EQ(target.DataLocation, newer ? "^New" : "^Old");
        EXPECT_EQ(target.Final, newer);
        EXPECT_EQ(target.Type, "%CacheSQLStorage");
        ASSERT_EQ(target.GetSQLDefinition()->Maps.Count(), 1);
        EXPECT_EQ(target.GetSQLDefinition()->Maps[0]->Global, "^M");
    }
}

} // namespace
