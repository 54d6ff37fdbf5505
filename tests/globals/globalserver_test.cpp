// The globals list loader and the viewer's requests against the development server: the request
// order of the list, the job's namespace after a failed listing, paging of 41 and 42 children,
// the renderings of values the server stored, Set and Kill, and a copy of a subtree.

#include "connection/blob_devserver_fixture.h"
#include "connection/cacheobjecterror.h"
#include "editors/globals/globalvalues.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class GlobalServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        server = GlobalServerOf(conn);
    }
    // The server's requests, each recorded as its kind and text; a walk of $O over lvn is
    // recorded once.
    TGlobalServer Recorded()
    {
        TGlobalServer r = server;
        r.Evaluate = [this](const QByteArray &e) {
            if (!(e.startsWith("$O(lvn(") && requests.value(requests.size() - 1) == "walk lvn"))
                requests << (e.startsWith("$O(lvn(") ? QByteArray("walk lvn") : "r " + e);
            return server.Evaluate(e);
        };
        r.Execute = [this](const QByteArray &c) {
            requests << "x " + c;
            server.Execute(c);
        };
        r.Kill = [this](const QByteArray &n) {
            requests << "k " + n;
            server.Kill(n);
        };
        return r;
    }
    TGlobalServer server;
    QList<QByteArray> requests;
};

} // namespace

TEST_F(GlobalServer, ListLoadsInTheRequestOrderAndFilters)
{
    conn.Execute("k ^GLa,^GLb s ^GLa=1,^GLb(1)=2,^%GLsys=3");
    const QList<QByteArray> names = LoadGlobalNames(Recorded(), "", "USER");
    EXPECT_EQ(requests, (QList<QByteArray>{"k lvn", "x D GetDirNSP^%SYS.GD($ZU(5),\"lvn\")", "walk lvn", "k lvn",
                                           "x D GetDir^%GD(\"%SYS\",\"lvn\")", "walk lvn", "k lvn", "x zn \"USER\""}));
    EXPECT_TRUE(names.contains("^GLa"));
    EXPECT_TRUE(names.contains("^GLb"));
    EXPECT_FALSE(names.contains("^%GLsys")) << "no '%' names without a filter";
    EXPECT_EQ(conn.GetValue("$D(lvn)"), "0");

    // A filter keeps the names holding it, case ignored; a global that %SYS also lists (its '%'
    // globals, the dictionary's globals) comes once.
    EXPECT_EQ(LoadGlobalNames(server, "%glsys", "USER"), (QList<QByteArray>{"^%GLsys"}));
    const QList<QByteArray> odd = LoadGlobalNames(server, "odd", "USER");
    for (const char *name : {"^oddDEF", "^oddCOM"})
        EXPECT_EQ(odd.count(name), 1) << name;
    EXPECT_EQ(LoadGlobalNames(server, "gla", "USER"), QList<QByteArray>{"^GLa"});
}

TEST_F(GlobalServer, FailedListingOfAnotherNamespaceSwitchesTheJobBack)
{
    // The listing of %SYS fails after the job went there.
    TGlobalServer failing = server;
    failing.Execute = [this](const QByteArray &c) {
        if (c.contains("GetDir^%GD")) {
            server.Execute("zn \"%SYS\"");
            server.Execute("s x=1/0");
        }
        server.Execute(c);
    };
    EXPECT_THROW(LoadGlobalNames(failing, "", "USER"), ECacheObjectError);
    EXPECT_EQ(conn.GetValue("$ZU(5)"), "USER");
    EXPECT_EQ(conn.GetValue("$D(lvn)"), "0");
}

TEST_F(GlobalServer, PagesOf41And42Children)
{
    for (const int count : {41, 42}) {
        conn.Execute("k ^GP f i=1:1:" + QByteArray::number(count) + " s ^GP(i)=i");
        QByteArray stem;
        ASSERT_EQ(CheckViewerReference("^GP", &stem), TReferenceCheck::Valid);
        const TGlobalPage first = FetchGlobalPage(stem, "", 40, server.Evaluate);
        EXPECT_EQ(first.Children.size(), 41) << count;
        EXPECT_EQ(first.More, count == 42) << count;
        // Numeric subscripts come back as numbers.
        EXPECT_EQ(GlobalNodeText(first.Children.last(), 100), "^GP(41)=41");
        const TGlobalPage next = FetchGlobalPage(stem, first.Children.last().Subscript, 40, server.Evaluate);
        EXPECT_EQ(next.Children.size(), count - 41) << count;
        EXPECT_FALSE(next.More);
    }
}

TEST_F(GlobalServer, ValuesRenderAsStoredAndSetKeepsAList)
{
    conn.Execute("k ^GR s ^GR(\"tab\")=\"a\"_$C(9)_\"b\",^GR(\"lf\")=$C(10),^GR(\"list\")=$lb(1,\"a\")");
    TGlobalNode node;
    ASSERT_TRUE(ReadGlobalNode("^GR(\"tab\"", server.Evaluate, node));
    EXPECT_EQ(FormatStringValue(node.Value), "\"a\"_$C(9)_\"b\"");
    ASSERT_TRUE(ReadGlobalNode("^GR(\"lf\"", server.Evaluate, node));
    EXPECT_EQ(FormatStringValue(node.Value), "$C(10)");
    ASSERT_TRUE(ReadGlobalNode("^GR(\"list\"", server.Evaluate, node));
    EXPECT_EQ(FormatListValue(node.Value), "$LB(1,\"a\")");

    // The edited list text keeps 1 a number, and the server stores a list, not the text.
    SetGlobalNode(server, "^GR(\"set\")", KeepListNumbers(node.Value, "$LB(\"1\",\"b\")"));
    EXPECT_EQ(conn.GetValue("$LI(^GR(\"set\"),2)"), "b");
    EXPECT_EQ(conn.GetValue("$LB(1,\"b\")=^GR(\"set\")"), "1");

    server.Kill("^GR(\"tab\")");
    EXPECT_FALSE(ReadGlobalNode("^GR(\"tab\"", server.Evaluate, node));
}

TEST_F(GlobalServer, CopyOfASubtreeAndDelete)
{
    conn.Execute("k ^GS,^GT s ^GS(1)=\"one\",^GS(1,\"a\")=2,^GS(2)=3");
    QByteArray error;
    EXPECT_EQ(CopyGlobal("^GS(1)", "^GT", false, false, server, error), TGlobalCopyResult::Copied) << error.constData();
    EXPECT_EQ(conn.GetValue("^GT"), "one");
    EXPECT_EQ(conn.GetValue("^GT(\"a\")"), "2");
    EXPECT_EQ(conn.GetValue("$D(^GT(2))"), "0");
    EXPECT_EQ(conn.GetValue("$D(^GS(1))"), "11") << "the source stays";

    EXPECT_TRUE(DeleteGlobal(server, "^GT"));
    EXPECT_EQ(conn.GetValue("$D(^GT)"), "0");
    EXPECT_TRUE(DeleteGlobal(server, "^GT")) << "a missing global is nothing to do";
    EXPECT_FALSE(DeleteGlobal(server, "^GS(1)"));
    EXPECT_FALSE(DeleteGlobal(server, "^GS,^GT"));
    EXPECT_EQ(conn.GetValue("$D(^GS)"), "10");
}
