// The requests of the studio's first steps against the development server behind a link that
// delays every byte by 5 ms each way: the logon up to the first class shown, then the open of a
// class chosen on the Classes page. Within each, no request goes twice for the same answer (a
// stream read in chunks asks alike for different answers): every repeat costs a round trip the
// user waits for.
#include "startup_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classpages/view/classpagesarea.h"
#include "mainwindow/mainform.h"
#include "startup/startup.h"
#include "support/delayproxy.h"
#include "support/devserver.h"
#include "support/sentlog.h"
#include "support/wideclass.h"
#include "support/wireclient.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <algorithm>

using namespace startuptest;
using namespace testsupport;

namespace {

// The exchanges (request and answer) that happened more than once, each with its count.
QByteArrayList Repeats(const QByteArrayList &sent)
{
    QHash<QByteArray, int> count;
    for (const QByteArray &line : sent)
        ++count[line];
    QByteArrayList repeats;
    for (auto it = count.cbegin(); it != count.cend(); ++it)
        if (it.value() > 1)
            repeats << QByteArray::number(it.value()) + " x " + it.key();
    return repeats;
}

// How many exchanges carry text.
qsizetype CountOf(const QByteArrayList &sent, const QByteArray &text)
{
    return std::count_if(sent.begin(), sent.end(), [&](const QByteArray &line) { return line.contains(text); });
}

// Runs the event loop until done holds or the time is up.
bool WaitFor(const std::function<bool()> &done, int ms = 20000)
{
    const QDeadlineTimer deadline(ms);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(5);
    }
    return true;
}

QTreeWidgetItem *TopLevelItem(QTreeWidget *tree, const QString &text)
{
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        if (tree->topLevelItem(i)->text(0) == text)
            return tree->topLevelItem(i);
    return nullptr;
}

using StudioRequestsTest = StartupTest;

} // namespace

TEST_F(StudioRequestsTest, TheLogonAndAnOpenSendNoRequestTwice)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);
    DelayProxy proxy(server.port(), 5);
    ASSERT_NE(proxy.port(), 0);

    const struct
    {
        const char *opened;
        bool form;
    } cases[] = {{"Demo.Person", false}, {"Demo.PersonForm", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.opened);
        TStartup startup;
        startup.ShowConnectionDialog = [&](TConForm &form) { return ConnectTyped(form, Loopback(proxy.port())); };
        QByteArrayList logon, open;
        bool opened = false, heldForm = false;
        SentLog log;
        startup.RunMessageLoop = [&](TMainForm &main) {
            TClassExplorer &explorer = main.Explorer();
            // The first run lists the classes and opens the first one.
            const bool firstShown =
                WaitFor([&] { return explorer.Selected() && explorer.Selected()->Data.Class->Loaded; });
            logon = log.TakeExchanges();
            EXPECT_TRUE(firstShown);
            QTreeWidget *tree = main.ClassPages().Panel()->Tree();
            QTreeWidgetItem *item = TopLevelItem(tree, QString::fromLatin1(c.opened));
            TCacheClass *cls = explorer.FindLoadedClass(c.opened);
            if (item && cls && !cls->Loaded) {
                tree->setCurrentItem(item);
                opened = cls->Loaded;
                heldForm = cls->IsForm();
            }
            open = log.TakeExchanges();
            main.close();
            return 0;
        };
        EXPECT_EQ(startup.Run(), 0);
        ASSERT_TRUE(opened) << "the class was listed, not loaded before, and loaded by its selection";
        EXPECT_EQ(heldForm, c.form);
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        EXPECT_TRUE(logon.join('\n').contains("IsTolvanForm")) << "the first class's open is a part of the logon";
        EXPECT_TRUE(open.join('\n').contains(c.opened));
        EXPECT_EQ(Repeats(logon), QByteArrayList()) << logon.join('\n').constData();
        // The server facts are asked once per logon, whoever needs them afterwards: the window,
        // the locks, the class list, the load of either class.
        const QByteArrayList both = logon + open;
        EXPECT_EQ(CountOf(both, "$$GetVersion^%apiOBJ()"), 1) << both.join('\n').constData();
        EXPECT_EQ(CountOf(both, "%ExistsId(\"%Library.TLProject\")"), 1) << both.join('\n').constData();
        EXPECT_EQ(Repeats(open), QByteArrayList()) << open.join('\n').constData();
    }
}

// A click on a class in the Classes page opens it in a fixed number of requests, whatever its
// size: the read hooks, the load with its form questions, and the protection check. A class of
// ten times the members (records in many chunks) costs the click no request more.
TEST_F(StudioRequestsTest, AClickOpensAClassOfAnySizeInTheSameFewRequests)
{
    DevServer server;
    KESTRIN_START_DEVSERVER(server);
    const struct
    {
        const char *name;
        int members;
    } sizes[] = {{"Fix.Wide", 200}, {"Fix.Wider", 2000}};
    {
        TMConnect connection;
        PointAt(connection, server.port());
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
        for (const auto &size : sizes) {
            TCacheClass c;
            FillWideClass(c, size.name, size.members);
            ASSERT_TRUE(TClassStore(connection).Save(c)) << size.name;
        }
    }

    TStartup startup;
    startup.ShowConnectionDialog = [&](TConForm &form) { return ConnectTyped(form, Loopback(server.port())); };
    QList<QByteArrayList> clicks;
    QList<qsizetype> properties;
    SentLog log;
    startup.RunMessageLoop = [&](TMainForm &main) {
        TClassExplorer &explorer = main.Explorer();
        EXPECT_TRUE(WaitFor([&] { return explorer.Selected() && explorer.Selected()->Data.Class->Loaded; }));
        QTreeWidget *tree = main.ClassPages().Panel()->Tree();
        for (const auto &size : sizes) {
            QTreeWidgetItem *item = TopLevelItem(tree, QString::fromLatin1(size.name));
            TCacheClass *cls = explorer.FindLoadedClass(size.name);
            if (!item || !cls || cls->Loaded)
                break;
            log.TakeExchanges();
            // The click: the item becomes the tree's current one, as a mouse press on it makes it.
            tree->setCurrentItem(item);
            clicks.append(log.Take());
            properties.append(cls->Loaded ? cls->Properties.Count() : -1);
        }
        main.close();
        return 0;
    };
    EXPECT_EQ(startup.Run(), 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(clicks.size(), 2) << "both classes were listed and not loaded before their click";
    EXPECT_EQ(properties, (QList<qsizetype>{100, 1000})) << "each click loaded its class whole";
    for (const QByteArrayList &sent : clicks) {
        EXPECT_TRUE(sent.join('\n').contains("%OpenId")) << sent.join('\n').constData();
        EXPECT_LE(sent.size(), 8) << sent.join('\n').constData();
    }
    EXPECT_EQ(clicks[1].size(), clicks[0].size()) << clicks[1].join('\n').constData();
}
