// The list of objects held read-only.
#include "workspace/lockitemslist.h"
#include "connection/serverversion.h"

#include <QList>

#include <gtest/gtest.h>

// Checks two small types without a server: a list of locked objects addressed by position, and a
// version number read from the server's answer text. Adding to the list gives the new entry's
// position, or -1 when kind, name and lock type all match an entry already there.
TEST(LockItemsList, EntriesAreKeptPerKindNameAndLockType)
{
    TLockItemsList list;
    EXPECT_EQ(list.Add(TObjectKind::Class, "Demo.Person", 1, {}), 0);
    EXPECT_EQ(list.Add(TObjectKind::Class, "Demo.Person", 1, {}), -1);
    EXPECT_EQ(list.Add(TObjectKind::Class, "Demo.Person", 2, "vc"), 1);
    EXPECT_EQ(list.Add(TObjectKind::Mac, "Demo.Person", 1, {}), 2);
    EXPECT_EQ(list.IndexOf(TObjectKind::Class, "demo.person"), -1) << "names compare case-sensitively";
    EXPECT_EQ(list.IndexOfId(TObjectKind::Class, "Demo.Person", 2), 1);

    // Removal takes no lock type, so both Class entries (types 1 and 2) go. The Mac entry of the
    // same name stays and moves from position 2 to 0.
    list.Remove(TObjectKind::Class, "Demo.Person");
    EXPECT_EQ(list.Count(), 1);
    EXPECT_EQ(list.IndexOf(TObjectKind::Class, "Demo.Person"), -1);
    EXPECT_EQ(list.IndexOf(TObjectKind::Mac, "Demo.Person"), 0);
}

TEST(ServerVersion, VersionsCompareAsNumbers)
{
    struct Case
    {
        const char *answer;
        int major, minor;
    };
    const QList<Case> cases = {
        {"Cache Objects Version 5.0.12 (Build 4)", 5, 0},
        {"Cache Objects Version 4.10", 4, 10},
        {"Cache Objects Version 4.2.1", 4, 2},
        {"Cache Objects Version x.y", 0, 0},
        {"too short", 0, 0},
    };
    for (const Case &c : cases) {
        const TServerVersion v = TServerVersion::FromAnswer(c.answer);
        EXPECT_EQ(v.Major, c.major) << c.answer;
        EXPECT_EQ(v.Minor, c.minor) << c.answer;
    }
    const TServerVersion v410{4, 10};
    EXPECT_TRUE(v410.AtLeast(4, 2));
    EXPECT_FALSE(v410.AtLeast(5, 0));
    EXPECT_TRUE((TServerVersion{5, 0}).AtLeast(5, 0));
    // As text "4.10" would sort before "4.9"; as numbers minor 10 is the later one.
    EXPECT_LT((TServerVersion{4, 9}), v410);
}
