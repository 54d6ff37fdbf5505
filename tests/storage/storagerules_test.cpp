// The storage list's rules without a window: default globals by server version, names of new
// storages, renaming, type changes, the storage types a class may use and the properties the
// dialogs offer.
#include "editors/storage/storagerules.h"

#include "classmodel/cacheclass.h"
#include "listcodec/tolvanerror.h"
#include "workspace/loadedclasses.h"
#include "support/sampleclass.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Checks the default globals for one class name against four server versions, where two limits
// matter: the "oo" prefix is used at 4.1 but no longer at 4.2, and a stream global is first given
// at 5.0.
TEST(StorageDefaults, GlobalsFollowTheServerVersion)
{
    struct Case
    {
        TServerVersion version;
        const char *data, *index, *stream;
    };
    const Case cases[] = {{{5, 0}, "^User.PersonD", "^User.PersonI", "^User.PersonS"},
                          {{4, 2}, "^User.PersonD", "^User.PersonI", ""},
                          // Minor versions count as numbers: 4.10 is above 4.2, not a 5.
                          {{4, 10}, "^User.PersonD", "^User.PersonI", ""},
                          {{4, 1}, "^ooUser.PersonD", "^ooUser.PersonI", ""}};
    for (const Case &c : cases) {
        // Names the failing row by one number: 4.10 gives 410 and 4.2 gives 402, so the two stay
        // apart.
        SCOPED_TRACE(c.version.Major * 100 + c.version.Minor);
        EXPECT_EQ(DefaultDataLocation("User.Person", c.version), c.data);
        // The id location shares the data global, so it is compared with the same column.
        EXPECT_EQ(DefaultIdLocation("User.Person", c.version), c.data);
        EXPECT_EQ(DefaultIndexLocation("User.Person", c.version), c.index);
        EXPECT_EQ(DefaultStreamLocation("User.Person", c.version), c.stream);
    }
}

TEST(StorageNames, FirstIsDefaultThenTheFirstFreeNumberInAnyCase)
{
    TStorageDefinitions storages;
    TStorageDefinition *first = AddNewStorage(storages, "Demo.Person", 5, {5, 0});
    EXPECT_EQ(first->Name, "Default");
    EXPECT_EQ(first->Type, "%Library.CacheStorage");
    EXPECT_EQ(first->DataLocation, "^Demo.PersonD");
    // Both names count as taken whatever their case. The next storage fills the gap at 2, and the
    // one after it finds 1 to 3 used and becomes "NewStorage4".
    storages.Add()->Name = "newstorage1";
    storages.Add()->Name = "NewStorage3";
    EXPECT_EQ(AddNewStorage(storages, "Demo.Person", 5, {5, 0})->Name, "NewStorage2");
    EXPECT_EQ(AddNewStorage(storages, "Demo.Person", 5, {5, 0})->Name, "NewStorage4");

    QByteArrayList all;
    // "X1" to "X1000" block the small-letter pattern too, so the search has to go on past 1000 to
    // find a free number.
    for (int i = 1; i <= 1000; ++i)
        all.append("X" + QByteArray::number(i));
    EXPECT_EQ(FreeName("x%1", all), "x1001");
    EXPECT_EQ(FreeName("%1", {"1", "2", "4"}), "3");
}

TEST(StorageRename, ADuplicateInAnyCaseIsRefusedAndChangesNothing)
{
    TStorageDefinitions storages;
    storages.Add()->Name = "Default";
    TStorageDefinition *other = storages.Add();
    other->Name = "Other";
    // The check comes before the write, so a refused rename leaves the old name in place.
    EXPECT_THROW(RenameStorage(*other, "DEFAULT"), ETolvanUserError);
    EXPECT_EQ(other->Name, "Other");
    // The result tells whether the name changed: the same name gives false. A storage is not a
    // duplicate of itself, so a change of case alone is allowed and gives true.
    EXPECT_FALSE(RenameStorage(*other, "Other"));
    EXPECT_TRUE(RenameStorage(*other, "other"));
    EXPECT_EQ(other->Name, "other");
}

TEST(StorageTypeChange, TheClassTypeDecidesAndDefinitionsAreAskedFor)
{
    TStorageDefinitions storages;
    TStorageDefinition *s = storages.Add();
    s->Type = "%Library.CacheStorage";
    const QByteArrayList persistent = {"%Library.CacheStorage", "%Library.CacheSQLStorage"};
    const QByteArrayList serial = {"%Library.CacheSerialState"};
    using C = TStorageTypeChange;
    // The third argument selects the list that applies: 2 uses the persistent types and 1 the
    // serial ones, so the same serial type is refused for 2 and accepted for 1. With 3 the lists
    // do not matter, and a type found in neither is accepted.
    EXPECT_EQ(CheckStorageTypeChange(*s, "%Library.CacheSQLStorage", 2, persistent, serial), C::Immediate);
    EXPECT_EQ(CheckStorageTypeChange(*s, "%Library.CacheSerialState", 2, persistent, serial), C::Refused);
    EXPECT_EQ(CheckStorageTypeChange(*s, "%Library.CacheSerialState", 1, persistent, serial), C::Immediate);
    // The type is in the list, but the storage already has it, so there is nothing to change.
    EXPECT_EQ(CheckStorageTypeChange(*s, "%Library.CacheStorage", 2, persistent, serial), C::Refused);
    EXPECT_EQ(CheckStorageTypeChange(*s, "Any.Thing", 3, {}, {}), C::Immediate);
    EXPECT_EQ(CheckStorageTypeChange(*s, "Any.Thing", 2, {}, {}), C::Refused);

    // One index is enough to turn the same change from Immediate into AskFirst, because setting
    // the type throws the definitions away.
    s->Indices.Add()->Name = "IdxNode";
    s->DataLocation = "^D";
    s->Description = "kept";
    EXPECT_EQ(CheckStorageTypeChange(*s, "%Library.CacheSQLStorage", 2, persistent, serial), C::AskFirst);
    // SetStorageType does not ask: it clears the indices at once and keeps only such things as the
    // location and the description. The caller has to run the check first and get the user's
    // answer.
    SetStorageType(*s, "%Library.CacheSQLStorage");
    EXPECT_EQ(s->Type, "%Library.CacheSQLStorage");
    EXPECT_TRUE(s->Indices.IsEmpty());
    EXPECT_EQ(s->DataLocation, "^D");
    EXPECT_EQ(s->Description, "kept");
}

TEST(StorageTypes, ServerTypesFirstThenLoadedDescendantsDepthFirst)
{
    TLoadedClasses classes;
    // The superclass argument is a comma-separated list, as in the entry with two superclasses
    // below.
    auto add = [&](const char *name, const char *super) {
        classes.RegisterLoadedClass(NewClass(name, {With(&Cls::Super, super)}));
    };
    add("%Library.Storage", "");
    add("Demo.MyStorage", "%Storage");
    add("Demo.Other", "%Persistent");
    add("Demo.Deeper", "Demo.MyStorage");
    add("%Library.CacheSQLStorage", "%Library.Storage");
    add("Demo.MySerial", "%Library.SerialState,%RegisteredObject");

    QByteArrayList subclasses;
    // "%Storage" also finds the class that names "%Library.Storage" as its superclass. Each
    // descendant is followed by its own before the next sibling, so "Demo.Deeper" comes before
    // "%Library.CacheSQLStorage" though it is one level further down.
    AddStorageSubclasses(classes, subclasses, "%Storage", 5);
    EXPECT_EQ(subclasses, (QByteArrayList{"Demo.MyStorage", "Demo.Deeper", "%Library.CacheSQLStorage"}));
    // "%Library.CacheSQLStorage" is both a server type and a loaded descendant, yet it is listed
    // once, in its place among the server types.
    EXPECT_EQ(StorageTypeChoices(classes, true, 5),
              (QByteArrayList{"%Library.CacheStorage", "%Library.CacheSQLStorage", "Demo.MyStorage", "Demo.Deeper"}));
    EXPECT_EQ(StorageTypeChoices(classes, false, 5), (QByteArrayList{"%Library.CacheSerialState", "Demo.MySerial"}));
    // The short and the long name match in this direction too, and the blank after the comma does
    // not matter.
    EXPECT_TRUE(SuperListHas("A.B, %SerialState", "%Library.SerialState", 5));
    EXPECT_FALSE(SuperListHas("A.B", "%SerialState", 5));
}

TEST(StorageTypes, ALoopInTheSuperclassesEnds)
{
    TLoadedClasses classes;
    for (auto [name, super] : {std::pair{"A.One", "A.Two"}, std::pair{"A.Two", "A.One"}})
        classes.RegisterLoadedClass(NewClass(name, {With(&Cls::Super, super)}));
    QByteArrayList list;
    // A.Two descends from A.One and A.One from A.Two. The start class is not in the list at first,
    // so it is added once; the walk ends when it meets A.Two again.
    AddStorageSubclasses(classes, list, "A.One", 5);
    EXPECT_EQ(list, (QByteArrayList{"A.Two", "A.One"}));
}

// Holds the loaded classes and a record of which ones had to be opened. Tests register classes
// with Add, then pass Lookup to the code under test, which reaches both members through its
// callbacks.
class CollectProperties : public ::testing::Test
{
protected:
    // With loaded set to false the class is registered but still has to be opened. The class is
    // moved into classes, so the returned pointer must not be used after the fixture is gone.
    TCacheClass *Add(const char *name, const char *super, std::initializer_list<std::pair<const char *, int>> props,
                     bool loaded = true)
    {
        auto c = NewClass(name, {With(&Cls::Super, super), With(&Cls::Loaded, loaded)});
        TSampleClass b(*c);
        for (auto [n, collection] : props)
            b.Property(n, {With(&Prop::Collection, collection)});
        return classes.RegisterLoadedClass(std::move(c));
    }
    TStorageClassLookup Lookup()
    {
        // Both callbacks capture the fixture, so the lookup must not outlive the test.
        TStorageClassLookup l;
        l.Major = 5;
        l.FindLoadedClass = [this](const QByteArray &n) { return classes.FindLoadedClass(n, 5); };
        // The properties were already put in by Add, so opening only records the name and sets
        // Loaded.
        l.OpenClass = [this](TCacheClass &c) {
            opened.append(c.Name);
            c.Loaded = true;
        };
        return l;
    }
    TLoadedClasses classes;
    QByteArrayList opened;
};

TEST_F(CollectProperties, AncestorsFirstPackageResolvedPercentNamesLeftOut)
{
    Add("%Library.Persistent", "", {{"%Concurrency", pcNone}});
    Add("Demo.Base", "%Persistent", {{"Code", pcNone}, {"Photo", pcBinaryStream}}, false);
    // "Base" has no package and is looked up in that of "Demo.Person", which gives "Demo.Base".
    // Its Code and Photo come before the class's own properties, while "%Concurrency" from further
    // up is dropped for its percent sign.
    TCacheClass *person = Add("Demo.Person", "Base", {{"Name", pcNone}, {"Phones", pcArray}, {"Notes", pcList}});
    const QList<TStoragePropertyChoice> expected = {
        {"Code", ""}, {"Photo", "binarystream"}, {"Name", ""}, {"Phones", "array"}, {"Notes", "list"}};
    EXPECT_EQ(CollectStorageProperties(*person, Lookup()), expected);
    // Only "Demo.Base" was registered as not loaded, so it is the only class opened, and just
    // once.
    EXPECT_EQ(opened, QByteArrayList{"Demo.Base"});
}

TEST_F(CollectProperties, ASuperclassLoopIsNotFollowedAgain)
{
    Add("A.One", "A.Two", {{"P1", pcNone}});
    TCacheClass *two = Add("A.Two", "A.One", {{"P2", pcNone}});
    const QList<TStoragePropertyChoice> expected = {{"P1", ""}, {"P2", ""}};
    // The walk goes from A.Two up to A.One and stops there, because A.One's superclass is the
    // class it started from. P1 comes first as the ancestor's property, and neither is listed
    // twice.
    EXPECT_EQ(CollectStorageProperties(*two, Lookup()), expected);
}

} // namespace
