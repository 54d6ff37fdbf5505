/*
 * Checks that the places of toolbars and docks are stored in an ini file and come back in a new
 * main window. A restart is played by destroying one Window and building another over the same
 * Settings: SaveAll of the first layout object writes, then Restore and RestoreDock of the second
 * read. A place consists of an area, a row, a position and a visible flag, and is stored under the
 * toolbar's object name. Qt applies layout changes late, so tests call Settle before they read
 * rows or coordinates.
 */
#include "platform/gui/toolbarlayout.h"

#include <QApplication>
#include <QDockWidget>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QSettings>
#include <QTemporaryDir>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// A main window with the studio's three toolbars and an output dock.
struct Window
{
    Window()
    {
        window.setCentralWidget(new QLabel(QStringLiteral("editor")));
        for (const char *name : {"tlbMain", "tlbPallete", "tlbNavigation"}) {
            auto *bar = new QToolBar(QString::fromLatin1(name), &window);
            // The object name is what findChild looks for and what the settings keys contain, as
            // in "Toolbars/tlbMain/Area", so it must be unique and the same in each new window.
            bar->setObjectName(QString::fromLatin1(name));
            bar->addAction(QString::fromLatin1(name));
            window.addToolBar(Qt::TopToolBarArea, bar);
        }
        dock = new QDockWidget(QStringLiteral("Output"), &window);
        dock->setObjectName(QStringLiteral("BottomDockPanel"));
        dock->setWidget(new QLabel(QStringLiteral("messages")));
        window.addDockWidget(Qt::BottomDockWidgetArea, dock);
        window.resize(900, 600);
        window.show();
        QApplication::processEvents();
    }
    // Gives null when no toolbar has the name.
    QToolBar *Bar(const char *name) const { return window.findChild<QToolBar *>(QString::fromLatin1(name)); }
    void Settle()
    {
        // activate carries out a pending layout at once, and processEvents then delivers the
        // events that follow from it.
        window.layout()->activate();
        QApplication::processEvents();
    }
    QMainWindow window;
    QDockWidget *dock;
};

class ToolbarLayoutTest : public ::testing::Test
{
protected:
    ToolbarLayoutTest() : Settings(Dir.filePath(QStringLiteral("Kestrin.ini")), QSettings::IniFormat) {}
    // Dir must stand before Settings, whose path is made from it. On destruction Settings goes
    // first and can still write its file while the folder exists.
    QTemporaryDir Dir;
    QSettings Settings;
};

// The area is the number of a Qt::ToolBarArea value: 1 is left, 2 right, 4 top and 8 bottom.
TToolbarPlace Place(int area, int row, int position, bool visible = true)
{
    return TToolbarPlace{area, row, position, visible};
}

} // namespace

TEST_F(ToolbarLayoutTest, FirstStartTakesTheDefaults)
{
    Window w;
    TToolbarLayout layout(&w.window, Settings);
    EXPECT_FALSE(layout.HasStored(QStringLiteral("tlbMain")));

    const QStringList missing =
        layout.Restore({{QStringLiteral("tlbMain"), Place(4, 0, 0)}, {QStringLiteral("tlbPallete"), Place(4, 1, 0)}});
    w.Settle();
    // Nothing was stored, so all three bars are reported, including the two that were given a
    // default place.
    EXPECT_EQ(missing.size(), 3);
    const TToolbarPlace main = layout.Current(w.Bar("tlbMain"));
    const TToolbarPlace palette = layout.Current(w.Bar("tlbPallete"));
    EXPECT_EQ(main.Row, 0);
    EXPECT_EQ(main.Position, 0);
    EXPECT_EQ(palette.Row, 1);
    EXPECT_EQ(palette.Position, 0);
    // The real coordinates confirm the row numbers that Current reports.
    EXPECT_GT(w.Bar("tlbPallete")->y(), w.Bar("tlbMain")->y());
}

TEST_F(ToolbarLayoutTest, LayoutSurvivesARestart)
{
    struct Case
    {
        const char *Name;
        TToolbarPlace Place;
    };
    // The first layout puts two bars on one row, the second hides a bar in another area, and the
    // third uses the left side and two rows at the bottom.
    const std::vector<std::vector<Case>> layouts = {
        {{"tlbMain", Place(4, 0, 0)}, {"tlbNavigation", Place(4, 0, 300)}, {"tlbPallete", Place(4, 1, 0)}},
        {{"tlbMain", Place(4, 1, 0)}, {"tlbNavigation", Place(4, 0, 0)}, {"tlbPallete", Place(8, 0, 0, false)}},
        {{"tlbMain", Place(1, 0, 0)}, {"tlbNavigation", Place(8, 0, 0)}, {"tlbPallete", Place(8, 1, 0)}},
    };
    for (const auto &cases : layouts) {
        // Without this, places stored for the previous layout could hide one that SaveAll failed
        // to write.
        Settings.clear();
        std::map<QString, TToolbarPlace> saved;
        {
            // The enclosing block ends this window and its layout object before the second pair is
            // built, so what comes back can come only from Settings.
            Window w;
            TToolbarLayout layout(&w.window, Settings);
            QHash<QToolBar *, TToolbarPlace> places;
            for (const Case &c : cases)
                places.insert(w.Bar(c.Name), c.Place);
            layout.Arrange(places);
            w.Settle();
            for (const Case &c : cases) {
                const TToolbarPlace now = layout.Current(w.Bar(c.Name));
                EXPECT_EQ(now.Area, c.Place.Area) << c.Name;
                EXPECT_EQ(now.Row, c.Place.Row) << c.Name << " area " << c.Place.Area;
                EXPECT_EQ(now.Visible, c.Place.Visible) << c.Name;
                // The measured place is kept, not the requested one: the position may settle on
                // another offset, so it is not compared with the request but only with what was
                // stored.
                saved[QString::fromLatin1(c.Name)] = now;
            }
            layout.SaveAll();
        }
        Settings.sync();

        Window again;
        TToolbarLayout layout(&again.window, Settings);
        // An empty list means that each toolbar had a stored place.
        EXPECT_TRUE(layout.Restore().isEmpty());
        again.Settle();
        for (const Case &c : cases) {
            const QString name = QString::fromLatin1(c.Name);
            EXPECT_TRUE(layout.HasStored(name));
            EXPECT_EQ(layout.Stored(name), saved[name]) << c.Name;
            const TToolbarPlace now = layout.Current(again.Bar(c.Name));
            EXPECT_EQ(now.Area, c.Place.Area) << c.Name;
            EXPECT_EQ(now.Row, c.Place.Row) << c.Name << " area " << c.Place.Area;
            EXPECT_EQ(now.Visible, c.Place.Visible) << c.Name;
            EXPECT_EQ(again.Bar(c.Name)->isHidden(), !c.Place.Visible) << c.Name;
        }
        // Two bars on one row keep their order.
        QToolBar *nav = again.Bar("tlbNavigation");
        QToolBar *main = again.Bar("tlbMain");
        // Holds only for the first layout, where both bars are in row 0 of area 4 and were asked
        // for at 0 and 300. The second puts them in different rows, the third in different areas.
        if (layout.Current(nav).Row == layout.Current(main).Row
            && layout.Current(nav).Area == layout.Current(main).Area) {
            EXPECT_GT(nav->x(), main->x());
        }
    }
}

TEST_F(ToolbarLayoutTest, StoredGarbageFallsBackToSanePlaces)
{
    Settings.setValue(QStringLiteral("Toolbars/tlbMain/Area"), 77);
    Settings.setValue(QStringLiteral("Toolbars/tlbMain/Row"), -3);
    Settings.setValue(QStringLiteral("Toolbars/tlbMain/Position"), QStringLiteral("left"));
    Window w;
    TToolbarLayout layout(&w.window, Settings);
    // Each bad value falls back on its own: 77 is no toolbar area and becomes 4 (top), -3 becomes
    // row 0, "left" is no number and becomes 0, and the absent visible flag counts as true.
    EXPECT_EQ(layout.Stored(QStringLiteral("tlbMain")), Place(4, 0, 0));
    layout.Restore();
    w.Settle();
    EXPECT_EQ(w.window.toolBarArea(w.Bar("tlbMain")), Qt::TopToolBarArea);
}

TEST_F(ToolbarLayoutTest, DockSurvivesARestart)
{
    {
        Window w;
        TToolbarLayout layout(&w.window, Settings);
        EXPECT_FALSE(layout.RestoreDock(w.dock));
        // A new Window has the dock visible at the bottom, so moving it left and hiding it makes
        // both restored values differ from the start state.
        w.window.addDockWidget(Qt::LeftDockWidgetArea, w.dock);
        w.dock->hide();
        w.Settle();
        layout.SaveAll();
    }
    Window again;
    TToolbarLayout layout(&again.window, Settings);
    EXPECT_TRUE(layout.HasStoredDock(QStringLiteral("BottomDockPanel")));
    EXPECT_TRUE(layout.RestoreDock(again.dock));
    EXPECT_EQ(again.window.dockWidgetArea(again.dock), Qt::LeftDockWidgetArea);
    EXPECT_TRUE(again.dock->isHidden());
    EXPECT_FALSE(again.dock->isFloating());
}
