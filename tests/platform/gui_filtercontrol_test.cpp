/*
 * Drives a filter box with a toggle button through its widgets and checks the filter text, the
 * active state and the ApplyFilter signals that result. The fixture records each signal in Events,
 * so a test can compare whole sequences and also notices a missing or surplus signal. The last
 * test builds its own objects because it has to destroy the parent panel before the filter.
 */
#include "platform/gui/filtercontrol.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

struct Applied
{
    QString Filter;
    bool Active;
    bool operator==(const Applied &) const = default;
};

class FilterControlTest : public ::testing::Test
{
protected:
    FilterControlTest() : Filter(&Panel, &Panel, 150)
    {
        Panel.resize(200, 30);
        QObject::connect(&Filter, &TFilterControl::ApplyFilter, &Panel, [this](const QString &f, bool a) {
            Events.push_back({f, a});
        });
    }

    void PressEnter()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(Filter.ComboBox(), &press);
    }

    // Declaration order matters: Filter is built on Panel and so must come after it, and as
    // members go in reverse order, Filter is destroyed while its panel still exists.
    QWidget Panel;
    TFilterControl Filter;
    std::vector<Applied> Events;
};

} // namespace

TEST_F(FilterControlTest, FilterFiresOnlyWhileActive)
{
    EXPECT_EQ(Filter.Filter(), QString());
    EXPECT_FALSE(Filter.Active());

    Filter.SetFilter(QStringLiteral("*.CSP"));
    EXPECT_TRUE(Events.empty());
    EXPECT_EQ(Filter.ComboBox()->currentText(), QStringLiteral("*.CSP"));

    Filter.SetActive(true);
    Filter.SetActive(true); // no change, no event
    Filter.SetFilter(QStringLiteral("*.CSR"));
    Filter.SetFilter(QStringLiteral("*.CSR"));
    Filter.SetActive(false);
    // Six calls give three events: the filter set while inactive is reported only on activation,
    // the repeated calls are silent, and switching off sends the kept filter with false.
    const std::vector<Applied> expected{{"*.CSP", true}, {"*.CSR", true}, {"*.CSR", false}};
    EXPECT_EQ(Events, expected);
    EXPECT_FALSE(Filter.Button()->isChecked());
}

TEST_F(FilterControlTest, EnterAppliesTheTypedFilterAndButtonToggles)
{
    Filter.ComboBox()->setEditText(QStringLiteral("*.CSP;*.CSR"));
    PressEnter();
    EXPECT_EQ(Filter.Filter(), QStringLiteral("*.CSP;*.CSR"));
    EXPECT_TRUE(Filter.Active());
    EXPECT_TRUE(Filter.Button()->isChecked());
    // Enter changes both the filter and the active state, yet must send one signal that carries
    // both.
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0], (Applied{"*.CSP;*.CSR", true}));

    Filter.Button()->click();
    EXPECT_FALSE(Filter.Active());
    Filter.Button()->click();
    EXPECT_TRUE(Filter.Active());
    const std::vector<Applied> expected{{"*.CSP;*.CSR", true}, {"*.CSP;*.CSR", false}, {"*.CSP;*.CSR", true}};
    EXPECT_EQ(Events, expected);
}

TEST_F(FilterControlTest, HistoryIgnoresCaseAndStaysSorted)
{
    Filter.SetFilter(QStringLiteral("*"));
    for (const char *entry : {"*", "*.CSP", "*.CSR", "*.CSP;*.CSR", "*.csp", "*"})
        Filter.AddToHistory(QString::fromLatin1(entry));
    // Six entries leave four: "*.csp" and the second "*" match earlier ones ignoring case, and the
    // first spelling stays.
    EXPECT_EQ(Filter.History(), (QStringList{"*", "*.CSP", "*.CSP;*.CSR", "*.CSR"}));
    EXPECT_EQ(Filter.ComboBox()->currentText(), QStringLiteral("*"));

    Filter.ClearHistory();
    EXPECT_TRUE(Filter.History().isEmpty());
    EXPECT_EQ(Filter.ComboBox()->currentText(), QStringLiteral("*"));
    EXPECT_EQ(Filter.Filter(), QStringLiteral("*"));
}

TEST_F(FilterControlTest, ChoosingAnItemSetsTheFilter)
{
    Filter.AddToHistory(QStringLiteral("*.CSR"));
    Filter.SetActive(true);
    Events.clear();
    Filter.ComboBox()->setCurrentIndex(0);
    // Qt emits activated only for a choice made by the user, so setCurrentIndex alone would not
    // reach the filter.
    emit Filter.ComboBox()->activated(0);
    EXPECT_EQ(Filter.Filter(), QStringLiteral("*.CSR"));
    ASSERT_EQ(Events.size(), 1u);
    EXPECT_EQ(Events[0], (Applied{"*.CSR", true}));
}

TEST(FilterControl, FollowsTheParentsWidthAndSurvivesIt)
{
    auto *panel = new QWidget;
    panel->resize(200, 30);
    panel->show();
    // The filter's owner is not the panel, so deleting the panel leaves the filter alive.
    QObject owner;
    auto *filter = new TFilterControl(&owner, panel, 150);
    EXPECT_EQ(filter->ComboBox()->geometry().left(), 0);
    EXPECT_EQ(filter->ComboBox()->width(), 150);
    // The button stands 2 pixels right of the box, 150 + 2, and when the panel grows by 100 both
    // the box's width and the button's place grow by 100.
    EXPECT_EQ(filter->Button()->x(), 152);
    EXPECT_EQ(filter->Button()->width(), 23);

    panel->resize(300, 30);
    EXPECT_EQ(filter->ComboBox()->width(), 250);
    EXPECT_EQ(filter->Button()->x(), 252);

    // The panel goes first and takes the controls; the filter must not free them again.
    delete panel;
    EXPECT_EQ(filter->ComboBox(), nullptr);
    delete filter;
}
