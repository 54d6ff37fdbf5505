// The include list of an editor text and the "$$$" macro list built from it and the server.
#include "connection/mconnect.h"
#include "editors/insight/defineinfo.h"
#include "support/fakelistener.h"
#include "support/wireclient.h"
#include "support/wirescript.h"

#include <gtest/gtest.h>

using namespace testsupport;

TEST(DefineInfo, CollectIncludes)
{
    // The directive counts in any letter case and after a leading blank, and one word behind it is
    // taken: " #INCLUDE  Other trailing" gives Other. A directive without a name adds no empty
    // entry, and "#includeX Tab" still gives Tab.
    EXPECT_EQ(CollectIncludes({"#Include MyInc", " #INCLUDE  Other trailing", "#include", "#include ", "s x=1",
                               "#includeX Tab"}),
              "MyInc,Other,Tab");
    EXPECT_EQ(CollectIncludes({}), "");
}

TEST(DefineInfo, ScanOwnAndIncludeLines)
{
    TCacheDefineInfo info;
    // An empty include name marks the editor's own text, whose items end in blanks instead of
    // "(MyInc)". Both calls add to the same lists, so the order of scanning is the order of the
    // items.
    info.ScanLines({"#define DEBUG", " #DEFINE\tABC(%x,%y) %x+%y", "s x=1"}, QString());
    info.ScanLines({"#define Max 10"}, "MyInc");
    EXPECT_EQ(info.Items, (QStringList{"$$$DEBUG=define     ", "$$$ABC(%x,%y)=define     ", "$$$Max=define    (MyInc)"}));
    EXPECT_EQ(info.Names, (QStringList{"DEBUG", "ABC", "Max"}));

    // The name is given without its parameters and still finds "$$$ABC(%x,%y)". A macro without
    // parameters and an unknown one both give an empty text.
    EXPECT_EQ(info.MacroFormalList("$$$ABC"), "%x,%y");
    EXPECT_EQ(info.MacroFormalList("$$$DEBUG"), "");
    EXPECT_EQ(info.MacroFormalList("$$$Max"), "");  // "(MyInc)" lies after the "="
    EXPECT_EQ(info.MacroFormalList("$$$None"), "");
}

TEST(DefineInfo, FillReadsOnlyNamedIncludeRoutines)
{
    const QList<Step> script = LogonScript()
        + QList<Step>{expect(WireRequest("r", {"$G(^rINC(\"MyInc\",0,0),0)"})), send(GoOn("2") + B("<OK>\0")),
                      expect(WireRequest("r", {"$G(^rINC(\"MyInc\",0,1),\"\")"})),
                      send(GoOn("#define Fmt(%a)\t$zd(%a)") + B("<OK>\0")),
                      expect(WireRequest("r", {"$G(^rINC(\"MyInc\",0,2),\"\")"})), send(GoOn(" q") + B("<OK>\0")),
                      expect(WireRequest("r", {"$G(^rINC(\"None\",0,0),0)"})), send(GoOn("") + B("<OK>\0"))};
    FakeListener listener({script + QuitScript()});
    TMConnect connection;
    PointAt(connection, listener.port());
    connection.SetActive(true);
    TCacheDefineInfo info;
    // Fill has to clear both lists first, or these entries would stand before the new ones.
    info.Items << "stale";
    info.Names << "stale";
    // The empty names between the commas cause no request, as the script has no step for them. The
    // editor's own macros come before those of the includes.
    info.Fill(connection, ",MyInc,,None", {"#define DEBUG"});
    EXPECT_EQ(info.Items, (QStringList{"$$$DEBUG=define     ", "$$$Fmt(%a)=define    (MyInc)"}));
    EXPECT_EQ(info.Names, (QStringList{"DEBUG", "Fmt"}));
    // Closing the connection plays the quit part of the script, which the listener needs to finish
    // before wait() can succeed.
    connection.SetActive(false);
    ASSERT_TRUE(listener.wait());
    EXPECT_TRUE(listener.errors().isEmpty()) << listener.errors().join('\n').toStdString();
}
