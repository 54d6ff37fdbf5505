/*
 * Builds status bars from panel definitions and checks what the panels report and how they react
 * to text, progress, hints and double clicks. Panels are addressed by index in the order of the
 * AddPanel calls; hints go to panel 0, and the progress calls work on the gauge panel if there is
 * one. ShortHint and LongHint split a hint at its first bar character, and ApplyHint sets the
 * parts as tool tip and status tip. The bar shows a window's status tips once it tracks that
 * window.
 */
#include "platform/gui/hinttext.h"
#include "platform/gui/statusbarpanels.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPushButton>
#include <QStatusTipEvent>
#include <gtest/gtest.h>

namespace {

// The main window's panels: width, style, bevel, text.
std::vector<TStatusPanelDef> MainWindowPanels()
{
    auto text = [](int width, bool bevel, const QString &t = {}) {
        TStatusPanelDef d;
        d.Width = width;
        d.Bevel = bevel;
        d.Text = t;
        return d;
    };
    TStatusPanelDef gauge;
    gauge.Width = 150;
    gauge.Style = TStatusPanelStyle::Gauge;
    // Starts disabled so that the progress test can see ProgressBegin enable it and ProgressEnd
    // disable it again.
    gauge.Enabled = false;
    // The tests rely on this order: the gauge is panel 1, " RO " is 5, and the panels of width 60
    // and 50 are 7 and 8.
    return {text(350, false),       gauge,           text(5, false), text(38, true, " CAPS "), text(34, true, " NUM "),
            text(25, true, " RO "), text(10, false), text(60, true), text(50, false)};
}

} // namespace

TEST(StatusBarPanels, PanelsByIndex)
{
    TStatusBarPanels bar;
    const auto defs = MainWindowPanels();
    for (const auto &d : defs)
        bar.AddPanel(d);
    // The panel widths add up to 722, so 800 pixels leave room for each panel to keep its defined
    // width.
    bar.resize(800, 22);
    bar.show();
    QApplication::processEvents();

    ASSERT_EQ(bar.PanelCount(), int(defs.size()));
    // Starts below 0 so that a first panel standing at x = 0 passes the comparison.
    int left = -1;
    for (int i = 0; i < bar.PanelCount(); ++i) {
        EXPECT_EQ(bar.PanelWidth(i), defs[i].Width) << i;
        EXPECT_EQ(bar.PanelWidget(i)->width(), defs[i].Width) << i;
        EXPECT_EQ(bar.PanelBevel(i), defs[i].Bevel) << i;
        EXPECT_EQ(bar.PanelText(i), defs[i].Text) << i;
        // Panels stand in their order from the left.
        EXPECT_GT(bar.PanelWidget(i)->x(), left) << i;
        left = bar.PanelWidget(i)->x();
    }
    EXPECT_EQ(bar.GaugePanel(), 1);
    // -1 marks a panel that is not a gauge, which keeps it apart from a gauge standing at 0.
    EXPECT_EQ(bar.GaugePosition(0), -1);

    bar.SetPanelText(7, QStringLiteral("12: 5"));
    bar.SetPanelWidth(8, 70);
    EXPECT_EQ(bar.PanelText(7), QStringLiteral("12: 5"));
    EXPECT_EQ(bar.PanelWidth(8), 70);

    // Indexes outside the bar are ignored.
    bar.SetPanelText(99, QStringLiteral("x"));
    bar.SetPanelEnabled(-1, true);
    // Reading outside the bar gives neutral values, an empty text or a width of 0, and the writes
    // above must not have added a panel.
    EXPECT_EQ(bar.PanelText(99), QString());
    EXPECT_EQ(bar.PanelWidth(-1), 0);
    EXPECT_EQ(bar.PanelCount(), int(defs.size()));
}

TEST(StatusBarPanels, ProgressGauge)
{
    TStatusBarPanels bar;
    for (const auto &d : MainWindowPanels())
        bar.AddPanel(d);
    ASSERT_FALSE(bar.PanelEnabled(1));

    bar.ProgressBegin();
    EXPECT_TRUE(bar.PanelEnabled(1));
    EXPECT_TRUE(bar.PanelBevel(1));

    struct Step
    {
        int Set;
        int Shown;
    };
    // Positions are held within 0 to 100: 150 shows as 100 and -5 as 0. The last step also shows
    // that the gauge can go down again.
    for (const Step s : {Step{0, 0}, Step{42, 42}, Step{100, 100}, Step{150, 100}, Step{-5, 0}}) {
        bar.ProgressSet(s.Set);
        EXPECT_EQ(bar.GaugePosition(1), s.Shown) << s.Set;
    }

    // A position other than 0 is needed here, or the reset done by ProgressEnd could not be seen.
    bar.ProgressSet(60);
    bar.ProgressEnd();
    EXPECT_EQ(bar.GaugePosition(1), 0);
    EXPECT_FALSE(bar.PanelEnabled(1));
    EXPECT_TRUE(bar.PanelBevel(1)); // the bevel stays

    // A bar without a gauge takes progress calls without harm.
    TStatusBarPanels plain;
    plain.AddPanel({});
    plain.ProgressBegin();
    plain.ProgressSet(10);
    plain.ProgressEnd();
    // With no gauge to work on, the calls must not switch some other panel off instead.
    EXPECT_TRUE(plain.PanelEnabled(0));
}

TEST(StatusBarPanels, HintsGoToPanelZero)
{
    struct Case
    {
        QString Hint;
        QString Short;
        QString Long;
    };
    // Only the first bar character splits, so "a|b|c" gives "a" and "b|c". A hint without one
    // serves as both parts, and one that starts with it has an empty short part.
    const Case cases[] = {
        {"Save|Saves current item", "Save", "Saves current item"},
        {"|Only for the status bar", "", "Only for the status bar"},
        {"Go to", "Go to", "Go to"},
        {"a|b|c", "a", "b|c"},
    };
    TStatusBarPanels bar;
    bar.AddPanel({});
    for (const Case &c : cases) {
        EXPECT_EQ(ShortHint(c.Hint), c.Short);
        EXPECT_EQ(LongHint(c.Hint), c.Long);
        bar.ShowHint(c.Hint);
        EXPECT_EQ(bar.PanelText(0), c.Long);
    }

    // Status tips of the window's controls bubble up to the tracked window.
    QMainWindow window;
    auto *button = new QPushButton(&window);
    window.setCentralWidget(button);
    ApplyHint(button, QStringLiteral("Save|Saves current item"));
    EXPECT_EQ(button->toolTip(), QStringLiteral("Save"));
    // The bar is not part of this window, so without tracking it would not hear of the window's
    // status tips.
    bar.TrackStatusTips(&window);
    // Sent by hand in place of the event Qt sends when the mouse enters a widget that has a status
    // tip.
    QStatusTipEvent tip(button->statusTip());
    QApplication::sendEvent(button, &tip);
    EXPECT_EQ(bar.PanelText(0), QStringLiteral("Saves current item"));

    QAction action(QStringLiteral("New"), &window);
    ApplyHint(&action, QStringLiteral("New Item|Creates new item"));
    EXPECT_EQ(action.toolTip(), QStringLiteral("New Item"));
    EXPECT_EQ(action.statusTip(), QStringLiteral("Creates new item"));
}

TEST(StatusBarPanels, DoubleClickNamesThePanel)
{
    TStatusBarPanels bar;
    for (const auto &d : MainWindowPanels())
        bar.AddPanel(d);
    std::vector<int> clicked;
    QObject::connect(&bar, &TStatusBarPanels::PanelDoubleClicked, &bar, [&](int index) { clicked.push_back(index); });
    // Index 5 comes before 0, so neither a fixed index nor a running count would pass.
    for (int index : {5, 0}) {
        QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                        Qt::NoModifier);
        // The event goes to the panel's own widget with coordinates local to it, so the bar has to
        // find the index from the widget.
        QApplication::sendEvent(bar.PanelWidget(index), &dbl);
    }
    EXPECT_EQ(clicked, (std::vector<int>{5, 0}));
}
