// The date editor wrapper: $HOROLOG dates, the accept-date event, calls, glyph and hints; an
// icon of a window's wrapper as the window's icon.
#include "connection/horolog.h"
#include "formdesign/components/wrappers/picturewrappers.h"
#include "formdesign/components/wrappers/widgets/dateedit.h"
#include "support/devserver.h"
#include "support/wrapperdriver.h"

#include <QIcon>
#include <QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Checks the conversion between date numbers and $HOROLOG text, then the date editor's wrapper
// that exchanges dates in that form, and last an icon owned by such a wrapper. The wrapper tests
// create a TMDateEdit, call AfterConstruction and then attach it to a TWrapperDriver with Drive;
// the driver records the events and can change their arguments through Answer. The two picture
// tests also need a development server and a logon before Drive.
TEST(Horolog, Conversions)
{
    struct Case
    {
        const char *what;
        double date;
        QByteArray horolog;
    };
    // The two day counts differ by 21548, so 36452.5 is day 58000 and its half day is 43200 of
    // 86400 seconds. Seconds are rounded: 86399.9 becomes 86400, which has to read as second 0 of
    // day 21649, while 86399.4 goes down to 86399.
    const Case cases[] = {
        {"day 0 of $HOROLOG", -21548, "0,0"},
        {"noon of a day", 36452.5, "58000,43200"},
        {"23:59:59.9 carries into the next day", 100 + 86399.9 / 86400, "21649,0"},
        {"23:59:59.4 stays", 100 + 86399.4 / 86400, "21648,86399"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DateTimeToHorolog(c.date), c.horolog) << c.what;
    EXPECT_DOUBLE_EQ(DateOfHorolog("58000,43200"), 36452.5);
    EXPECT_DOUBLE_EQ(DateOfHorolog("x,y"), -21548) << "parts that are not numbers are 0";
    EXPECT_DOUBLE_EQ(DateOfHorolog("58000,43200,9"), 36452.5) << "cut at the second comma";
}

TEST(DateEditWrapper, DatePropertyAndAcceptDate)
{
    TWrapperDriver driver;
    TMDateEdit edit;
    edit.AfterConstruction();
    edit.SetDate("58000,43200");
    EXPECT_EQ(edit.Date(), "58000,43200");
    // Day 21548 is date number 0, which the wrapper reads back as the empty text and not as
    // "21548,0".
    edit.SetDate("21548,0");
    EXPECT_EQ(edit.Date(), "");
    EXPECT_EQ(edit.Editor()->Date(), 0);

    // No sink: the picked date is taken as it is.
    edit.Editor()->AcceptDate(36452.5);
    EXPECT_EQ(edit.Date(), "58000,43200");

    driver.Drive(&edit, "3@F");
    // Answer edits the argument list while the event is being sent. SetItem counts from 1, so item
    // 2 is the date, and the wrapper takes 58001 in place of the picked day 58000.
    driver.Answer = [](const TRecordedEvent &e, QByteArray &args) {
        if (e.Name != "OnAcceptDate")
            return;
        TCacheList l(args);
        l.SetItem(2, "58001,0");
        args = l.Data();
    };
    edit.Editor()->AcceptDate(36452.5);
    ASSERT_EQ(driver.Named("OnAcceptDate").size(), 1);
    // The record keeps the arguments as they were sent, before Answer replaced the date.
    EXPECT_EQ(driver.Named("OnAcceptDate")[0].Args, (QList<QByteArray>{"3", "58000,43200", "True"}));
    EXPECT_EQ(edit.Date(), "58001,0");

    // An emptied element 2 clears the date; "False" in element 3 refuses the pick.
    driver.Answer = [](const TRecordedEvent &, QByteArray &args) {
        TCacheList l(args);
        l.SetItem(2, "");
        args = l.Data();
    };
    edit.Editor()->AcceptDate(36452.5);
    EXPECT_EQ(edit.Date(), "");
    driver.Answer = [](const TRecordedEvent &, QByteArray &args) {
        TCacheList l(args);
        l.SetItem(3, "False");
        args = l.Data();
    };
    // Date number 1000 would read as "22548,0", so an empty text shows that the refused pick left
    // the earlier value.
    edit.Editor()->AcceptDate(1000);
    EXPECT_EQ(edit.Date(), "");
}

TEST(DateEditWrapper, EventsCallsAndHints)
{
    TWrapperDriver driver;
    TMDateEdit edit;
    edit.AfterConstruction();
    driver.Drive(&edit, "3");
    QTest::mouseClick(edit.Editor()->Button(), Qt::LeftButton);
    EXPECT_EQ(driver.Named("OnButtonClick").size(), 1);
    edit.SetDate("58000,0");
    // Setting the date from code raises OnChange too; the check is a minimum, so it does not fix
    // how many changes one SetDate causes.
    EXPECT_GE(driver.Named("OnChange").size(), 1);

    EXPECT_EQ(driver.Call(&edit, "GetDateMask"), "!99/99/9999;1; ");
    EXPECT_EQ(driver.Call(&edit, "CheckValidDate"), "");
    EXPECT_TRUE(driver.Named("OnException").isEmpty()) << driver.Named("OnException").value(0).Args.value(3).constData();
    // Writing to the inner edit bypasses SetDate, so CheckValidDate meets a day that does not
    // exist. The failure arrives as an event whose argument 3, counted from 0, is the message.
    edit.Editor()->Edit()->setText(QStringLiteral("31/02/2020"));
    driver.Call(&edit, "CheckValidDate");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    EXPECT_EQ(driver.Named("OnException")[0].Args[3], "'31/02/2020' is not a valid date");

    TMStringList hints;
    hints.SetText("Today");
    edit.SetCalendarHints(&hints);
    EXPECT_EQ(edit.Editor()->CalendarHints()->Text(), "Today\r\n");
    EXPECT_EQ(edit.NumGlyphs(), 2);
    // 0x182 is 0x180 plus 2, and masking with 0x7F leaves the 2.
    edit.Editor()->NumGlyphs = 0x182;
    EXPECT_EQ(edit.NumGlyphs(), 2) << "the low 7 bits";
}

TEST(DateEditWrapper, GlyphLoadsAProjectPictureThroughTheDateWrapper)
{
    KESTRIN_REQUIRE_DEVSERVER();
    DevServer server;
    ASSERT_TRUE(server.start());
    TWrapperDriver driver;
    ASSERT_TRUE(driver.LogOn(server.port()));
    TMDateEdit edit;
    edit.AfterConstruction();
    // The project is given before SetData, which here receives a picture's name and not its bytes.
    driver.Drive(&edit, "3", QStringLiteral("Demo"));
    edit.Glyph()->SetData("logo.bmp");
    EXPECT_EQ(edit.Editor()->Glyph()->Image.size(), QSize(2, 2));
}

} // namespace

namespace {

// An icon owned by the wrapper of a window becomes that window's icon when its project picture
// loads; owned by the wrapper of a control inside a window, it leaves the window alone.
TEST(IconWrapper, AProjectIconOfAWindowsWrapperIsTheWindowsIcon)
{
    KESTRIN_REQUIRE_DEVSERVER();
    DevServer server;
    ASSERT_TRUE(server.start());
    TWrapperDriver driver;
    ASSERT_TRUE(driver.LogOn(server.port()));
    QWidget window;
    for (const bool isWindow : {true, false}) {
        SCOPED_TRACE(isWindow ? "a window" : "a control");
        TMDateEdit edit;
        edit.AfterConstruction();
        driver.Drive(&edit, isWindow ? "3" : "4", QStringLiteral("Demo"));
        // The editor gets its parent before the icon gets its data, because loading is what sets a
        // window's icon. With a parent, the editor is no longer a window itself.
        if (!isWindow)
            edit.Editor()->setParent(&window);
        auto *icon = new TMIcon(&edit);
        icon->SetData("logo.ico");
        EXPECT_EQ(edit.Editor()->windowIcon().availableSizes().isEmpty(), !isWindow);
        EXPECT_TRUE(window.windowIcon().availableSizes().isEmpty());
    }
}

} // namespace
