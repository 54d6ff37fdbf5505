// The pick lists' server walks against the development server: stored projects with their
// descriptions, MAC and INT routines, and the namespace's globals.

#include "project_fixture.h"

#include "projects/picklists.h"

using namespace projecttest;

namespace {

class PickLists : public PickListServerTest
{
protected:
    static QList<QByteArray> Ours(const QList<QByteArray> &names)
    {
        QList<QByteArray> out;
        for (const QByteArray &n : names)
            if (n.contains("PL"))
                out.append(n);
        return out;
    }
};

TEST_F(PickLists, RoutinesComeFromMacAndRoutineGlobalsOncePerKind)
{
    TPickListSource source(Conn());
    EXPECT_EQ(Ours(source.RoutineNames()),
              (QList<QByteArray>{"%PLSys.MAC", "PLBoth.MAC", "PLBoth.INT", "PLIntOnly.INT"}));
    EXPECT_EQ(Ours(source.RoutineNames(QString())), (QList<QByteArray>{"PLBoth.MAC", "PLBoth.INT", "PLIntOnly.INT"}));
    EXPECT_EQ(Ours(source.RoutineNames(QStringLiteral("intonly"))), (QList<QByteArray>{"PLIntOnly.INT"}));
    // The filter applies to the name, not to the extension.
    EXPECT_TRUE(Ours(source.RoutineNames(QStringLiteral("mac"))).isEmpty());
}

TEST_F(PickLists, ProjectsAreFoundByNameOrDescription)
{
    TPickListSource source(Conn());
    const QList<QByteArray> all = source.ProjectNames();
    EXPECT_TRUE(all.contains("PLShop"));
    EXPECT_TRUE(all.contains("%PLHidden"));
    EXPECT_EQ(source.ProjectDescription("PLShop"), "Orders and Invoices");
    EXPECT_EQ(source.ProjectDescription("PLNone"), "");
    EXPECT_EQ(Ours(source.FilteredProjectNames(QString())), (QList<QByteArray>{"PLShop"}));
    EXPECT_EQ(Ours(source.FilteredProjectNames(QStringLiteral("invoices"))), (QList<QByteArray>{"PLShop"}));
    EXPECT_EQ(Ours(source.FilteredProjectNames(QStringLiteral("hidden"))), (QList<QByteArray>{"%PLHidden"}));
    EXPECT_TRUE(Ours(source.FilteredProjectNames(QStringLiteral("payroll"))).isEmpty());
}

TEST_F(PickLists, GlobalsOfTheNamespaceCarryACaretAndTheDirectoryLocalIsGone)
{
    // Each of the server's own globals exists in the namespace: the suite stored routines and
    // projects, the seed classes and blobs.
    Conn().Execute("s ^oddCOM(\"PL\")=1,^%SYS(\"PL\")=1,^mtempPL(1)=1,^import(\"PL\")=1");
    TPickListSource source(Conn());
    const QList<QByteArray> globals = source.GlobalNames();
    EXPECT_TRUE(globals.contains("^PLGlobal"));
    for (const char *own : {"^oddDEF", "^oddCOM", "^rMAC", "^ROUTINE", "^TLProject", "^%SYS", "^BLOB", "^mtempPL",
                            "^import"}) {
        EXPECT_FALSE(globals.contains(own)) << own << " is the server's own";
        EXPECT_EQ(Conn().GetValue("$d(" + QByteArray(own) + ")>0"), "1") << own << " exists, so hiding it is tested";
    }
    for (const QByteArray &g : globals)
        EXPECT_TRUE(g.startsWith('^') && g.size() > 1) << g.constData();
    EXPECT_EQ(Conn().GetValue("$d(lvn)"), "0");
}

} // namespace
