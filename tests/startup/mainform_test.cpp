// The main window's caption, and the placement it takes from the settings when shown and writes
// back when closed.
#include "startup_fixture.h"

#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "mainwindow/mainform.h"
#include "support/fakelistener.h"
#include "support/wireclient.h"

using namespace startuptest;
using namespace testsupport;

namespace {

using MainFormTest = StartupTest;

QRect StoredRect(const TVRegistry &vr)
{
    const auto read = [&vr](const char *name) { return vr.ReadValue(name, "MainWindow").toInt(); };
    return QRect(read("Left"), read("Top"), read("Width"), read("Height"));
}

} // namespace

TEST(MainFormCaption, NamesServerNamespaceAndProduct)
{
    // The address wins over the host, the host stands in when the address is empty, and with
    // neither the part before the comma stays empty. The last row guards against placeholder
    // mix-ups: filling "[%1,%2]" by chained QString::arg calls with "%1" and then "%2" would give
    // "[%2,%2]".
    const struct
    {
        QString address, host;
        QByteArray nameSpace;
        QString caption;
    } cases[] = {
        {"10.0.0.5", "db.local", "USER", "[10.0.0.5,USER] Tolvan Developer"},
        {"", "db.local", "%SYS", "[db.local,%SYS] Tolvan Developer"},
        {"", "", "SAMPLES", "[,SAMPLES] Tolvan Developer"},
        {"%1", "", "%2", "[%1,%2] Tolvan Developer"},
    };
    TVRegistry vr;
    for (const auto &c : cases) {
        TMConnect connection;
        connection.SetServerAddress(c.address);
        connection.SetHost(c.host);
        connection.SetNameSpace(c.nameSpace);
        // The connection is never activated and the form never shown, so the caption has to come
        // from the connection's fields alone.
        TMainForm form(connection, vr);
        EXPECT_EQ(form.GetTitleText(), c.caption);
    }
}

TEST_F(MainFormTest, ShowingTakesThePlacementAndClosingWritesItBack)
{
    enum Action { Nothing, MoveAndResize, Maximise };
    // State codes are 0 for normal, 1 for minimised and 2 for maximised. A stored 1 is expected
    // back as 0, so the window never reopens minimised.
    const struct
    {
        const char *name;
        bool connected;
        int storedState;
        Action action;
        int expectedState;
        QRect expectedPlacement;
    } cases[] = {
        {"moved and resized", true, 0, MoveAndResize, 0, QRect(150, 160, 700, 500)},
        {"maximised keeps the last normal placement", true, 0, Maximise, 2, QRect(100, 120, 640, 480)},
        {"stored maximised comes back maximised", true, 2, Nothing, 2, QRect(100, 120, 640, 480)},
        {"stored minimised comes back normal", true, 1, MoveAndResize, 0, QRect(150, 160, 700, 500)},
        {"without a connection nothing is written", false, 0, MoveAndResize, 0, QRect(100, 120, 640, 480)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A connected case plays one session in fixed order: the logon, the questions the main
        // window asks while it is created, then the quit. The unconnected case has no session to
        // play.
        FakeListener listener(c.connected ? QList<QList<Step>>{LogonScript() + MainWindowScript() + QuitScript()}
                                          : QList<QList<Step>>{});
        TMConnect connection;
        if (c.connected) {
            PointAt(connection, listener.port());
            connection.SetActive(true);
            ASSERT_TRUE(connection.Active());
        }
        TVRegistry vr;
        vr.Load();
        // The cases share the fixture's settings folder, so each one overwrites all five values.
        // Otherwise the 150, 160, 700, 500 left by the first case would leak into the next.
        vr.WriteValue("Left", 100, "MainWindow");
        vr.WriteValue("Top", 120, "MainWindow");
        vr.WriteValue("Width", 640, "MainWindow");
        vr.WriteValue("Height", 480, "MainWindow");
        vr.WriteValue("WindowState", c.storedState, "MainWindow");

        TMainForm form(connection, vr);
        int closed = 0;
        QObject::connect(&form, &TMainForm::Closed, [&closed] { ++closed; });
        form.show();
        // This holds for the maximised case too: the stored placement is the normal rectangle, not
        // the area the window covers.
        EXPECT_EQ(form.StoredPlacement(), QRect(100, 120, 640, 480));
        EXPECT_EQ(TMainForm::StateCode(form.windowState()), c.storedState == 2 ? 2 : 0);
        // A maximised window does not sit at its normal rectangle, so position and size are
        // compared only in the other cases.
        if (c.storedState != 2) {
            EXPECT_TRUE(SpinUntil([&] { return form.pos() == QPoint(100, 120) && form.size() == QSize(640, 480); }));
        }

        if (c.action == MoveAndResize) {
            form.move(150, 160);
            form.resize(700, 500);
            // The window system may apply a move or resize late. Closing before it has settled
            // could store the old rectangle.
            EXPECT_TRUE(SpinUntil([&] { return form.pos() == QPoint(150, 160) && form.size() == QSize(700, 500); }));
        } else if (c.action == Maximise) {
            form.showMaximized();
        }
        EXPECT_TRUE(form.close());
        EXPECT_EQ(closed, 1);

        // What the next start reads from the file.
        TVRegistry next;
        // A fresh registry has to load the values itself, so the checks do not depend on what `vr`
        // holds in memory. For the unconnected case they must still be 100, 120, 640, 480 although
        // the window was moved.
        next.Load();
        EXPECT_EQ(next.ReadValue("WindowState", "MainWindow").toInt(), c.expectedState);
        EXPECT_EQ(StoredRect(next), c.expectedPlacement);
        // Deactivating comes before the script check because the quit exchange is the script's
        // last part.
        connection.SetActive(false);
        ExpectScriptKept(listener);
    }
}
