// Control wrappers: events from Qt events and from a dock site, calls by name, the font, brush
// and constraint writers and assignment.
#include "formdesign/components/wrappers/widgets/controlwrappers.h"
#include "support/wrapperdriver.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QMimeData>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// The smallest windowed control wrapper: a bare control of ours.
class TBareControl : public TMWinControl
{
public:
    // The members are set after the base is constructed, so the control exists by the time the
    // body hands it to SetWrappedObject. The wrapper gets a bare pointer; the unique_ptr keeps
    // ownership.
    explicit TBareControl(QObject *owner = nullptr) : TMWinControl(owner), FWidget(new TControlObject)
    {
        SetWrappedObject(FWidget.get());
        FWidget->setGeometry(0, 0, 100, 50);
    }

private:
    // As a member of this class it is destroyed before the TMWinControl part of the wrapper.
    std::unique_ptr<TControlObject> FWidget;
};

// Most tests work on control; other supplies a second wrapper as dock target or as the source of
// copies.
class ControlWrappers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        control.AfterConstruction();
        control.Control()->show(); // drops reach shown controls only
        other.AfterConstruction();
    }
    // A drag entering the control: Qt delivers the moves that follow only to a control that
    // accepted it.
    bool DragEnter()
    {
        // The event only points to the data. Both live on the stack, which is enough because
        // sendEvent returns after delivery.
        QMimeData data;
        QDragEnterEvent e(QPoint(5, 6), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(control.Control(), &e);
        // The answer is read from the event itself, since the value sendEvent returns is not the
        // acceptance of the drag.
        return e.isAccepted();
    }
    TWrapperDriver driver;
    TBareControl control, other;
};

// The same drag is sent three times: without a sink, with a sink that answers nothing, and with
// one that sets the last argument.
TEST_F(ControlWrappers, DragOverAcceptance)
{
    EXPECT_TRUE(DragEnter()) << "no sink: the control's own proposal stands";
    driver.Drive(&control, "7@F");
    EXPECT_FALSE(DragEnter()) << "a sink that leaves Args alone refuses";
    ASSERT_EQ(driver.Named("OnDragOver").size(), 1);
    // The second element, the drag source, is empty; 5 and 6 are the position given to the event.
    // The proposal sent is "False", so a sink that changes nothing refuses the drag.
    EXPECT_EQ(driver.Named("OnDragOver")[0].Args, (QList<QByteArray>{"7", "", "5", "6", "dsDragEnter", "False"}));
    driver.Answer = [](const TRecordedEvent &e, QByteArray &args) {
        if (e.Name == "OnDragOver") {
            TCacheList l(args);
            // List elements count from 1, so 6 is the acceptance, found at Args[5] in the recorded
            // event.
            l.SetItem(6, "True");
            // The list works on its own data, so the change reaches the control only when it is
            // written back to args.
            args = l.Data();
        }
    };
    EXPECT_TRUE(DragEnter());
}

TEST_F(ControlWrappers, KeysMouseAndFocusFromQtEvents)
{
    driver.Drive(&control, "7");
    // Replaces the key of each key down by a text that is not a number. The key then counts as 0,
    // and no key press may follow.
    driver.Answer = [](const TRecordedEvent &e, QByteArray &args) {
        TCacheList l(args);
        if (e.Name == "OnKeyPress")
            l.SetItem(2, "");
        if (e.Name == "OnKeyDown")
            l.SetItem(2, "x1");
        args = l.Data();
    };
    QTest::keyClick(control.Control(), Qt::Key_A, Qt::ShiftModifier);
    // The Shift key goes down first, then A with Shift held.
    ASSERT_EQ(driver.Named("OnKeyDown").size(), 2);
    // 16 is the code sent for the Shift key, which goes down before the letter.
    EXPECT_EQ(driver.Named("OnKeyDown")[0].Args[1], "16");
    EXPECT_EQ(driver.Named("OnKeyDown")[1].Args, (QList<QByteArray>{"7", "65", TCacheList::Build({"ssShift"})}));
    EXPECT_EQ(control.Control()->LastKeyDown, 0) << "a key that is not a number is 0";
    ASSERT_EQ(driver.Named("OnKeyPress").size(), 0) << "a key down of 0 has no key press";

    // A new answer that leaves key downs alone, so this time the key press does come and can be
    // emptied.
    driver.Answer = [](const TRecordedEvent &e, QByteArray &args) {
        if (e.Name == "OnKeyPress") {
            TCacheList l(args);
            l.SetItem(2, "");
            args = l.Data();
        }
    };
    QTest::keyClick(control.Control(), Qt::Key_B);
    ASSERT_EQ(driver.Named("OnKeyPress").size(), 1);
    // Without Shift the key press carries the lower-case letter.
    EXPECT_EQ(driver.Named("OnKeyPress")[0].Args[1], "b");
    EXPECT_EQ(control.Control()->LastKeyPress, QChar(0)) << "an emptied key is swallowed";
    // Three releases in all: A and Shift from the first click and B from the second. Swallowing a
    // key down or a key press does not hold back the key up.
    EXPECT_EQ(driver.Named("OnKeyUp").size(), 3);

    QTest::mousePress(control.Control(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, 4));
    QTest::mouseRelease(control.Control(), Qt::LeftButton, Qt::ControlModifier, QPoint(3, 4));
    ASSERT_EQ(driver.Named("OnMouseDown").size(), 1);
    // The button appears twice, as the second element and again as ssLeft in the shift list, next
    // to ssCtrl for the held key.
    EXPECT_EQ(driver.Named("OnMouseDown")[0].Args,
              (QList<QByteArray>{"7", "mbLeft", TCacheList::Build({"ssCtrl", "ssLeft"}), "3", "4"}));
    EXPECT_EQ(driver.Named("OnClick").size(), 1);
    EXPECT_EQ(driver.Named("OnMouseUp")[0].Args[1], "mbLeft");
}

TEST_F(ControlWrappers, AnAutomaticDragStartsWhenTheLeftButtonGoesDown)
{
    driver.Drive(&control, "5@C");
    QTest::mousePress(control.Control(), Qt::LeftButton, {}, QPoint(3, 4));
    // Released so that the next press is a new one and not part of the same click.
    QTest::mouseRelease(control.Control(), Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_TRUE(driver.Named("OnStartDrag").isEmpty()) << "dmManual";
    // setProperty returns true only for a declared property that took the value; a misspelt name
    // would make a dynamic one and return false.
    ASSERT_TRUE(control.setProperty("DragMode", 1)); // dmAutomatic
    QTest::mousePress(control.Control(), Qt::RightButton, {}, QPoint(3, 4));
    EXPECT_TRUE(driver.Named("OnStartDrag").isEmpty()) << "the right button";
    QTest::mousePress(control.Control(), Qt::LeftButton, {}, QPoint(3, 4));
    EXPECT_EQ(driver.Named("OnStartDrag").size(), 1);
    // The button has not been released, so the drag is still going on.
    EXPECT_TRUE(control.Control()->Dragging());
}

TEST_F(ControlWrappers, DockEventsComeFromTheDockSite)
{
    driver.Drive(&control, "7");
    // Set before the docking calls, which are made directly on the control here instead of through
    // Qt events.
    control.SetDockSite(true);
    // The proposal sent is "True", the opposite of a drag over, so a sink that leaves the
    // arguments alone accepts.
    EXPECT_TRUE(control.Control()->DockOver(1, 2, TDragState::dsDragEnter)) << "Args unchanged: accepted as proposed";
    ASSERT_EQ(driver.Named("OnDockOver").size(), 1);
    EXPECT_EQ(driver.Named("OnDockOver")[0].Args, (QList<QByteArray>{"7", "1", "2", "dsDragEnter", "True"}));
    control.Control()->DockDrop(8, 9);
    EXPECT_EQ(driver.Named("OnDockDrop")[0].Args, (QList<QByteArray>{"7", "8", "9"}));
    // The target is passed as a control and reported by the Oref of its wrapper. None was set on
    // other, so the element is empty.
    control.Control()->EndDock(other.Control(), 1, 1);
    EXPECT_EQ(driver.Named("OnEndDock")[0].Args[1], "") << "the target's wrapper has no Oref";
}

TEST_F(ControlWrappers, CallsByName)
{
    driver.Drive(&control, "7");
    const QByteArray screen = driver.Call(&control, "ClientToScreen", {PointToList(10, 20)});
    const TCacheList p(screen);
    ASSERT_EQ(p.Count(), 2);
    EXPECT_TRUE(p.ItemIsNumber(1) && p.ItemIsNumber(2));
    // The place of the window on the screen is not known beforehand, so the expected point comes
    // from Qt's own mapping.
    const QPoint global = control.Control()->mapToGlobal(QPoint(10, 20));
    EXPECT_EQ(screen, PointToList(global.x(), global.y()));
    const QPoint origin = control.Control()->mapToGlobal(QPoint(0, 0));
    // Without an argument the point is taken as 0, 0.
    EXPECT_EQ(driver.Call(&control, "ClientToScreen"), PointToList(origin.x(), origin.y()));
    // Feeding the first answer back must give 10, 20 again, wherever the window stands.
    EXPECT_EQ(driver.Call(&control, "ScreenToClient", {screen}), PointToList(10, 20));
    EXPECT_EQ(driver.Call(&control, "ManualDock"), "");
    // The arguments are left, top, width and height, not two corners.
    driver.Call(&control, "SetBounds", {4, 5, 60, 30});
    EXPECT_EQ(control.Control()->geometry(), QRect(4, 5, 60, 30));
    // A hidden control cannot take the focus: "CanFocus" says so, while "SetFocus" raises and its
    // error goes to the sink.
    control.Control()->hide();
    EXPECT_EQ(driver.Call(&control, "CanFocus"), "False") << "not shown";
    EXPECT_EQ(driver.Call(&control, "SetFocus"), "");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    EXPECT_EQ(driver.Named("OnException")[0].Args[3], "Cannot focus a disabled or invisible window");
    control.Control()->show();
    EXPECT_EQ(driver.Call(&control, "CanFocus"), "True");
    driver.Call(&control, "BeginDrag", {"True"});
    EXPECT_EQ(driver.Named("OnStartDrag").size(), 1);
    // The end of the drag is reported even though the argument is "False".
    driver.Call(&control, "EndDrag", {"False"});
    EXPECT_EQ(driver.Named("OnEndDrag").size(), 1);
}

TEST_F(ControlWrappers, WritersAndAssignment)
{
    // ClientHeight on a hidden control keeps it hidden.
    control.Control()->hide();
    // A client height needs no shown window; the last check makes sure that setting it does not
    // show the control.
    control.SetClientHeight(40);
    EXPECT_EQ(control.ClientHeight(), 40);
    EXPECT_FALSE(control.Visible());

    // Font and Brush writers copy; Constraints copies its four limits.
    other.Font()->SetName(QStringLiteral("Courier"));
    // Set on the second wrapper and looked for on the first control below, so the values can only
    // arrive through the three writers.
    other.Brush()->SetColor(0x123456);
    other.Constraints()->SetMaxWidth(300);
    other.Constraints()->SetMinHeight(10);
    control.SetFont(other.Font());
    control.SetBrush(other.Brush());
    control.SetConstraints(other.Constraints());
    EXPECT_EQ(control.Control()->Font()->Name(), "Courier");
    // The brush colour is the control's own colour, so copying the brush changes Color too.
    EXPECT_EQ(control.Control()->Color(), 0x123456);
    // The limits must reach the widget itself and not just the constraints wrapper.
    EXPECT_EQ(control.Control()->maximumWidth(), 300);
    EXPECT_EQ(control.Control()->minimumHeight(), 10);

    // "Assign" copies the font and the brush and ends there.
    TBareControl third;
    third.AfterConstruction();
    driver.Drive(&third, "9");
    // The source is named by its handle. Its font and brush came from other above, so the values
    // checked next have been copied twice.
    EXPECT_EQ(driver.Call(&third, "Assign", {TWrapperDriver::Handle(&control)}), "");
    EXPECT_EQ(third.Font()->Name(), "Courier");
    EXPECT_EQ(third.Brush()->Color(), 0x123456);
    EXPECT_TRUE(driver.Messages.isEmpty());

    // A popup menu without a wrapper reads as nil.
    TPopupMenuObject bare;
    // Set on the control directly, past the wrapper's writer, so there is no wrapper the reader
    // could return.
    control.Control()->PopupMenu = &bare;
    EXPECT_EQ(control.PopupMenu(), nullptr);
    TMPopupMenu wrapped;
    wrapped.AfterConstruction();
    control.SetPopupMenu(&wrapped);
    // Now the menu has a wrapper, and the reader must give back that same object.
    EXPECT_EQ(control.PopupMenu(), &wrapped);
}

} // namespace
