// Menu wrappers: item trees by name, change and click events, popups.
#include "formdesign/components/wrappers/widgets/menuwrappers.h"
#include "formdesign/components/wrappers/widgets/registration.h"
#include "support/wrapperdriver.h"

#include <QMenu>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Drives menu items, main menus and popup menus through their wrappers, mostly by method name, and
// checks the results and events as text. The fixture supplies a driver that records events and a
// form that is the parent of the items. An item is passed to a call as its handle but comes back
// as its Oref, cut before the @. Events pile up during a test, so steps that count them often
// clear the list first.
class MenuWrappers : public ::testing::Test
{
protected:
    // The driver is attached before the caption is set, so the item can already report events at
    // that point. The form owns the item, and tests keep a plain pointer to it.
    TMMenuItem *NewItem(const QByteArray &oref, const QString &caption)
    {
        auto *item = new TMMenuItem(&form);
        item->AfterConstruction();
        driver.Drive(item, oref);
        item->SetCaption(caption);
        return item;
    }
    // Declared before the driver and therefore destroyed after it, along with the items and menus
    // that have it as parent.
    QObject form;
    TWrapperDriver driver;
};

TEST_F(MenuWrappers, ItemCallsByName)
{
    TMMenuItem *file = NewItem("10@M", "File");
    TMMenuItem *open = NewItem("11@M", "Open");
    TMMenuItem *save = NewItem("12@M", "Save");
    const QByteArray hOpen = TWrapperDriver::Handle(open), hSave = TWrapperDriver::Handle(save);
    struct Step
    {
        const char *name;
        QList<TListValue> args;
        QByteArray want;
    };
    // The steps share one item and depend on their order. Adding gives Open, Save; Remove leaves
    // Save; Insert at 1 gives Save, Open, so GetItem 1 is "11"; Delete 0 then drops Save and
    // leaves one. A handle that matches no item makes IndexOf return the empty text, not an error.
    const Step steps[] = {
        {"Count", {}, "0"},
        {"Add", {hOpen}, ""},
        {"Add", {hSave}, ""},
        {"IndexOf", {hSave}, "1"},
        {"GetItem", {0}, "11"},
        {"Count", {}, "2"},
        {"HasParent", {}, "False"},
        {"Remove", {hOpen}, ""},
        {"Insert", {1, hOpen}, ""},
        {"GetItem", {1}, "11"},
        {"IndexOf", {"987654"}, ""},
        {"Delete", {0}, ""},
        {"Count", {}, "1"},
        {"InitiateAction", {}, ""},
    };
    for (const Step &s : steps)
        EXPECT_EQ(driver.Call(file, s.name, s.args), s.want) << s.name;
    // Open is the item left in File after the steps, so it has a parent, and ParentMenu gives the
    // number of File's Oref. File itself is in no menu and gives 0.
    EXPECT_EQ(driver.Call(open, "HasParent"), "True");
    EXPECT_EQ(open->ParentMenu(), 10);
    EXPECT_EQ(file->ParentMenu(), 0);
    EXPECT_NE(driver.Call(open, "Command"), driver.Call(file, "Command"));
    // Checked before the failing call below, so the single exception counted there must come from
    // that call.
    EXPECT_TRUE(driver.Named("OnException").isEmpty());

    // An index past the last sub-item: the index error is reported, the result empty.
    EXPECT_EQ(driver.Call(file, "GetItem", {5}), "");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    EXPECT_EQ(driver.Named("OnException")[0].Args[3], "List index out of bounds (5)");

    // Click forwards OnClick with the Oref alone.
    driver.Events.clear();
    driver.Call(open, "Click");
    ASSERT_EQ(driver.Events.size(), 1);
    EXPECT_EQ(driver.Events[0].Name, "OnClick");
    EXPECT_EQ(driver.Events[0].Args, QList<QByteArray>{"11"});
}

TEST_F(MenuWrappers, MainMenuChangesAndItems)
{
    auto *menu = new TMMainMenu(&form);
    menu->AfterConstruction();
    driver.Drive(menu, "20@M");
    TMMenuItem *file = NewItem("21@M", "File");
    // Drops whatever building the menu and the item recorded, so the check below sees just the
    // effect of Add.
    driver.Events.clear();

    // Adding to the root changes the root itself: no Source, so the main menu sends nothing.
    driver.Call(menu->Items(), "Add", {TWrapperDriver::Handle(file)});
    EXPECT_TRUE(driver.Named("OnChange").isEmpty());
    EXPECT_EQ(driver.Call(menu, "GetItems", {0}), "21");

    // Now a sub-item changes, so there is a Source: the event carries the menu's 20 and then the
    // item's 21.
    file->SetCaption(QStringLiteral("&File"));
    ASSERT_EQ(driver.Named("OnChange").size(), 1);
    EXPECT_EQ(driver.Named("OnChange")[0].Args, (QList<QByteArray>{"20", "21", "True"}));

    // An item without a wrapper gives the empty text.
    menu->Menu()->Items()->Add(new TMenuItemObject(&form));
    EXPECT_EQ(driver.Call(menu, "GetItems", {1}), "");
    EXPECT_EQ(driver.Call(menu, "Popup", {1, 1}), "") << "not a name of the main menu";
}

TEST_F(MenuWrappers, PopupMenuChangesPopsUpAndRefersToWrappers)
{
    auto *popup = new TMPopupMenu(&form);
    popup->AfterConstruction();
    driver.Drive(popup, "30@M");
    TMMenuItem *cut = NewItem("31@M", "Cut");
    driver.Events.clear();
    driver.Call(popup->Items(), "Add", {TWrapperDriver::Handle(cut)});
    // Unlike the main menu, a popup menu reports a change of its root, with an empty text where
    // the Source would be.
    ASSERT_EQ(driver.Named("OnChange").size(), 1);
    EXPECT_EQ(driver.Named("OnChange")[0].Args, (QList<QByteArray>{"30", "", "True"}));

    // The menu built for the popup stays reachable through Shown after the call returns, which
    // lets the test trigger its action without a real click.
    driver.Call(popup, "Popup", {5, 6});
    ASSERT_EQ(driver.Named("OnPopup").size(), 1);
    ASSERT_NE(popup->Popup()->Shown(), nullptr);
    ASSERT_EQ(popup->Popup()->Shown()->actions().size(), 1);
    EXPECT_EQ(popup->Popup()->Shown()->actions()[0]->text(), "Cut");
    popup->Popup()->Shown()->actions()[0]->trigger();
    EXPECT_EQ(driver.Named("OnClick").size(), 1);

    // PopupComponent and Images read the wrappers of what the menu holds.
    TMMenuItem *other = NewItem("32@M", "x");
    popup->SetPopupComponent(other);
    EXPECT_EQ(popup->PopupComponent(), other);
    popup->SetPopupComponent(nullptr);
    EXPECT_EQ(popup->PopupComponent(), nullptr);
    EXPECT_EQ(popup->Images(), nullptr);
}

TEST_F(MenuWrappers, AutoCheckTurnsCheckedOverAndTheBitmapIsTheActionsIcon)
{
    auto *popup = new TMPopupMenu(&form);
    popup->AfterConstruction();
    driver.Drive(popup, "40@M");
    TMMenuItem *bold = NewItem("41@M", "Bold");
    driver.Call(popup->Items(), "Add", {TWrapperDriver::Handle(bold)});
    ASSERT_TRUE(bold->setProperty("AutoCheck", true));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    bold->Bitmap()->Picture()->Image = red;
    bold->Bitmap()->Picture()->Touch();

    driver.Events.clear();
    // Click turns Checked over before the popup is built, so the action made below has to start
    // out checked.
    driver.Call(bold, "Click");
    EXPECT_TRUE(bold->Checked());
    ASSERT_EQ(driver.Named("OnClick").size(), 1);
    driver.Call(popup, "Popup", {5, 6});
    ASSERT_NE(popup->Popup()->Shown(), nullptr);
    QAction *action = popup->Popup()->Shown()->actions().value(0);
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isCheckable() && action->isChecked());
    // The middle pixel of the 8 by 8 icon is enough, as the whole bitmap was filled with red.
    EXPECT_EQ(action->icon().pixmap(8, 8).toImage().pixelColor(4, 4), QColor(Qt::red));
    // Triggering the action has to reach the item and turn Checked over once more, from true to
    // false.
    action->trigger();
    EXPECT_FALSE(bold->Checked()) << "a second click clears the check";
    // Checked is false here, so with AutoCheck off a further click must leave it false; turning it
    // over would give true.
    bold->SetAutoCheck(false);
    driver.Call(bold, "Click");
    EXPECT_FALSE(bold->Checked());
}

TEST(MenuWrapperRegistry, MenuClassesByName)
{
    // Registration comes before the lookups, since the classes are found by name in the registry
    // it fills.
    RegisterWidgetWrapperClasses();
    for (const char *name : {"TMMenuItem", "TMPopupMenu", "TMMainMenu", "TMCanvas", "TMStringList"})
        EXPECT_TRUE(TWrapperClasses::IsRegistered(QString::fromLatin1(name))) << name;
}

} // namespace
