// Font, brush, pen and size-constraint wrappers: change forwarding, the attach rule, assignment.
#include "formdesign/components/wrappers/propertywrappers.h"
#include "support/wrapperdriver.h"

#include <gtest/gtest.h>

#include <memory>

using namespace testsupport;

namespace {

// Checks how the property wrappers relate to the objects they wrap. A wrapper starts with an
// object of its own, whose changes it passes on as OnChange; attaching another object frees that
// first one, while an attached object is only borrowed and outlives the wrapper. Assignment copies
// values between wrappers, by a handle in a call by name or by a direct pointer.
TEST(PropertyWrappers, ChangesForwardedWithTheirArgs)
{
    TWrapperDriver driver;
    TMFont font;
    TMBrush brush;
    TMPen pen;
    TMSizeConstraints constraints;
    for (TMComponent *w : std::initializer_list<TMComponent *>{&font, &brush, &pen, &constraints}) {
        w->AfterConstruction();
        // The number before the "@" is what comes back as the argument of OnChange below.
        driver.Drive(w, "5@X");
    }
    font.SetSize(12);
    brush.SetColor(0xFF);
    pen.SetWidth(3);
    constraints.SetMaxWidth(200);
    ASSERT_EQ(driver.Events.size(), 4);
    // The events are expected in the order of the four changes above, so position i belongs to
    // sender i.
    const int senders[] = {font.HandleOf(), brush.HandleOf(), pen.HandleOf(), constraints.HandleOf()};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(driver.Events[i].Name, "OnChange");
        EXPECT_EQ(driver.Events[i].Sender, senders[i]);
        // The font's change carries no Oref element; the others carry it alone.
        EXPECT_EQ(driver.Events[i].Args, i == 0 ? QList<QByteArray>{} : QList<QByteArray>{"5"}) << i;
    }
    EXPECT_EQ(font.Size(), 12);
    // Size is in points and height in pixels, negative for the character height: -(12 * 96 / 72) =
    // -16 at 96 dots per inch.
    EXPECT_EQ(font.Height(), -16);
}

TEST(PropertyWrappers, AttachedFontForwardsNothingAndIsNotFreed)
{
    TWrapperDriver driver;
    auto controlFont = std::make_unique<TFontObject>();
    int controlSaw = 0;
    QObject::connect(controlFont.get(), &TFontObject::Changed, [&] { ++controlSaw; });
    {
        TMFont font;
        font.AfterConstruction();
        driver.Drive(&font, "1");
        // A QPointer turns null when its object is deleted, which is how the freeing of the first
        // font is seen.
        QPointer<TFontObject> own = font.Font();
        font.AttachFont(controlFont.get());
        EXPECT_TRUE(own.isNull()) << "the wrapper's first font goes when it takes another";
        EXPECT_TRUE(font.Attached());
        font.SetName(QStringLiteral("Arial"));
        EXPECT_EQ(controlFont->Name(), "Arial");
        // The change reaches the listeners of the control's font once; the wrapper itself raises
        // no event while the font is attached.
        EXPECT_EQ(controlSaw, 1);
        EXPECT_TRUE(driver.Events.isEmpty());
    }
    // Destroying the wrapper left the control's font alive.
    EXPECT_EQ(controlFont->Name(), "Arial");
}

TEST(PropertyWrappers, AttachRule)
{
    TPenObject canvasPen, other;
    int canvasSaw = 0;
    QObject::connect(&canvasPen, &TPenObject::Changed, [&] { ++canvasSaw; });
    TMPen pen;
    pen.AfterConstruction();
    // Watches the pen the wrapper made for itself, to see when it is deleted.
    QPointer<TPenObject> own = pen.Pen();

    pen.AttachObject(nullptr); // owning, nil given: keeps its own
    EXPECT_EQ(pen.Pen(), own.data());
    EXPECT_FALSE(pen.Attached());

    pen.AttachObject(&canvasPen);
    EXPECT_TRUE(own.isNull());
    pen.SetWidth(4);
    EXPECT_EQ(canvasPen.Width(), 4);
    EXPECT_EQ(canvasSaw, 1);

    pen.AttachObject(&other); // attached: replaced, the first one untouched
    EXPECT_EQ(pen.Pen(), &other);
    // Given nil while attached, the wrapper lets go of the pen and does not make a new one, so it
    // holds no object from here on. Its getters then answer 0.
    pen.AttachObject(nullptr);
    EXPECT_EQ(pen.Pen(), nullptr);
    pen.SetWidth(9); // no object: nothing happens
    EXPECT_EQ(pen.Width(), 0);
    EXPECT_EQ(canvasPen.Width(), 4);
}

TEST(PropertyWrappers, AssignByNameAndDirectly)
{
    TWrapperDriver driver;
    TMPen a, b;
    TMBrush brush;
    b.SetWidth(7);
    b.SetColor(0x123456);
    // The pens have no connection or event target here; the call finds the source pen by its
    // handle alone.
    EXPECT_EQ(driver.Call(&a, "Assign", {TWrapperDriver::Handle(&b)}), "");
    EXPECT_EQ(a.Width(), 7);
    EXPECT_EQ(a.Color(), 0x123456);

    // A brush from a pen changes nothing.
    brush.SetColor(0x0000FF);
    brush.Assign(&a);
    EXPECT_EQ(brush.Color(), 0x0000FF);
    // By name the mismatch is ignored just as in the direct call.
    driver.Call(&brush, "Assign", {TWrapperDriver::Handle(&a)});
    EXPECT_EQ(brush.Color(), 0x0000FF);

    TMFont f1, f2;
    f2.SetName(QStringLiteral("Courier"));
    f1.Assign(&f2);
    EXPECT_EQ(f1.Name(), "Courier");
}

TEST(PropertyWrappers, SizeConstraintsAssignTheirFourLimits)
{
    TWrapperDriver driver;
    TMSizeConstraints from, to;
    from.SetMaxHeight(1);
    from.SetMaxWidth(2);
    from.SetMinHeight(3);
    from.SetMinWidth(4);
    driver.Drive(&to, "9");
    EXPECT_EQ(driver.Call(&to, "Assign", {TWrapperDriver::Handle(&from)}), "");
    EXPECT_EQ((QList<int>{to.MaxHeight(), to.MaxWidth(), to.MinHeight(), to.MinWidth()}), (QList<int>{1, 2, 3, 4}));
    // Four limits are copied but one change is told.
    EXPECT_EQ(driver.Named("OnChange").size(), 1);

    TSizeConstraintsObject object;
    object.SetConstraint(TSizeConstraintsObject::MinWidthIndex, 40);
    to.Assign(&object);
    EXPECT_EQ(to.MinWidth(), 40);
    // Assigning copies all four limits, so the 1 set before is overwritten by the unset 0 of the
    // object.
    EXPECT_EQ(to.MaxHeight(), 0);

    // The constraints it takes over forward their changes too.
    TSizeConstraintsObject controls;
    to.AttachConstraints(&controls);
    controls.SetConstraint(TSizeConstraintsObject::MaxHeightIndex, 5);
    // One from the assignment by name, one from the direct one and one from this change; attaching
    // raised none. A font or pen wrapper, in contrast, stays silent for an attached object.
    EXPECT_EQ(driver.Named("OnChange").size(), 3);
    TMPen pen;
    // A pen given to a brush is ignored, but constraints refuse a foreign class with an exception.
    EXPECT_THROW(to.Assign(&pen), EWrapperError);
}

} // namespace
