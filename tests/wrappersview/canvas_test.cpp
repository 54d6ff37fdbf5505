// The canvas wrapper on a QImage: every drawing call by name, checked by pixels or results.
#include "formdesign/components/wrappers/canvaswrapper.h"
#include "support/wrapperdriver.h"

#include <gtest/gtest.h>

#include <functional>

using namespace testsupport;

namespace {

// Draws on small images through a canvas wrapper, calling its methods by name and then looking at
// pixels, returned texts, the pen position or the recorded events. The fixture gives every test a
// white image, a black pen and a red brush. The large table runs its entries in order on one
// canvas: the image is whitened before each entry, but the pen position and the lock count carry
// over, so entries cannot be moved freely. The other tests take up flood fills, text in a
// rectangle, events, sub-wrappers and a canvas without pixels.
constexpr int White = 0xFFFFFF;
constexpr int Red = 0x0000FF;  // 0x00BBGGRR
constexpr int Blue = 0xFF0000;
constexpr int Black = 0;

QByteArray L(const QList<TListValue> &values)
{
    return TCacheList::Build(values);
}

// Builds a list of lists: each point is a two-element list that becomes one element of the outer
// list.
QByteArray Points(const QList<QPoint> &points)
{
    QList<TListValue> items;
    for (const QPoint &p : points)
        items << TListValue(PointToList(p.x(), p.y()));
    return TCacheList::Build(items);
}

// Members are destroyed from the last to the first, so the canvases go before the images they draw
// on, and the driver goes last. Keep that order when adding members.
class CanvasWrapper : public ::testing::Test
{
protected:
    void SetUp() override
    {
        image = QImage(40, 40, QImage::Format_RGB32);
        image.fill(Qt::white);
        // Called before the first use of Canvas(), Pen() and Brush() below.
        canvas.AfterConstruction();
        // The canvas draws into the fixture's own image, which is why Pixel sees the result
        // without any copying back.
        canvas.Canvas()->SetImage(&image);
        // Pen black, brush red: what each shape fills with is told apart from its outline.
        canvas.Pen()->SetColor(Black);
        canvas.Brush()->SetColor(Red);
        other.AfterConstruction();
        otherImage = QImage(10, 10, QImage::Format_RGB32);
        otherImage.fill(QColor(0, 0, 255)); // blue
        other.Canvas()->SetImage(&otherImage);
    }
    // QImage keeps red in the high byte and the constants keep it in the low one, so a red pixel
    // 0xFF0000 is turned into 0x0000FF before it is compared.
    int Pixel(int x, int y) const { return TCanvasObject::FromRgb(image.pixel(x, y)); }

    TWrapperDriver driver;
    QImage image, otherImage;
    TMCanvas canvas, other;
};

TEST_F(CanvasWrapper, EveryCallByName)
{
    struct Case
    {
        const char *name;
        QList<TListValue> args;
        // Gets the text the call returned; entries that check pixels or canvas state ignore it.
        std::function<void(const QByteArray &result)> check;
    };
    const QByteArray handleOfOther = TWrapperDriver::Handle(&other);
    const Case cases[] = {
        {"FillRect", {L({2, 2, 6, 6})}, [&](const QByteArray &) {
             // The rectangle 2, 2, 6, 6 covers the pixels 2 to 5 both ways, so (5, 5) is the last
             // one filled.
             EXPECT_EQ(Pixel(2, 2), Red);
             EXPECT_EQ(Pixel(5, 5), Red);
             EXPECT_EQ(Pixel(6, 6), White) << "right and bottom are outside";
         }},
        {"FrameRect", {L({10, 10, 16, 16})}, [&](const QByteArray &) {
             // The frame is drawn with the brush, not the pen, hence red. With a right side of 16
             // its last column is 15, and the inside stays white.
             EXPECT_EQ(Pixel(10, 10), Red);
             EXPECT_EQ(Pixel(15, 12), Red);
             EXPECT_EQ(Pixel(12, 12), White);
         }},
        {"Rectangle", {20, 20, 30, 30}, [&](const QByteArray &) {
             // The outline is black pen on columns 20 and 29, the inside is red brush, and column
             // 30 is already outside.
             EXPECT_EQ(Pixel(20, 25), Black);
             EXPECT_EQ(Pixel(29, 25), Black);
             EXPECT_EQ(Pixel(25, 25), Red);
             EXPECT_EQ(Pixel(30, 25), White);
         }},
        {"Ellipse", {0, 0, 20, 20}, [&](const QByteArray &) {
             // The centre is about (10, 10) with a radius of 10; (1, 1) is some 12.7 away and so
             // outside.
             EXPECT_EQ(Pixel(10, 10), Red);
             EXPECT_EQ(Pixel(1, 1), White) << "corners stay outside";
         }},
        {"RoundRect", {0, 0, 20, 20, 10, 10}, [&](const QByteArray &) {
             // The rounding leaves the corner pixel white, while the middle of the top edge still
             // carries the black outline.
             EXPECT_EQ(Pixel(10, 10), Red);
             EXPECT_EQ(Pixel(0, 0), White);
             EXPECT_EQ(Pixel(10, 0), Black);
         }},
        {"Pie", {0, 0, 20, 20, 20, 10, 10, 0}, [&](const QByteArray &) {
             // The quarter from east to north, counter-clockwise: up and right of the centre.
             EXPECT_EQ(Pixel(14, 6), Red);
             EXPECT_EQ(Pixel(6, 14), White);
         }},
        {"Chord", {0, 0, 20, 20, 20, 10, 0, 10}, [&](const QByteArray &) {
             // The arc runs counter-clockwise from the right end (20, 10) over the top to the left
             // end (0, 10), so the chord closes the upper half: y 4 is filled and y 15 is not.
             EXPECT_EQ(Pixel(10, 4), Red);
             EXPECT_EQ(Pixel(10, 15), White);
         }},
        {"Arc", {0, 0, 20, 20, 20, 10, 0, 10}, [&](const QByteArray &) {
             // Same points as the chord, but only the curve is drawn: black at the top, nothing at
             // the bottom.
             EXPECT_EQ(Pixel(10, 0), Black);
             EXPECT_EQ(Pixel(10, 5), White) << "an arc fills nothing";
             EXPECT_EQ(Pixel(10, 19), White);
         }},
        {"MoveTo", {0, 5}, [&](const QByteArray &) { EXPECT_EQ(canvas.Canvas()->PenPos, QPoint(0, 5)); }},
        {"LineTo", {30, 5}, [&](const QByteArray &) {
             // The line starts at (0, 5), where the MoveTo entry before it left the pen, and then
             // leaves the pen at its own end.
             EXPECT_EQ(Pixel(15, 5), Black);
             EXPECT_EQ(canvas.Canvas()->PenPos, QPoint(30, 5));
         }},
        {"SetPixel", {3, 30, Blue}, [&](const QByteArray &) { EXPECT_EQ(Pixel(3, 30), Blue); }},
        {"GetPixel", {3, 30}, [&](const QByteArray &r) { EXPECT_EQ(r, QByteArray::number(Blue)); }},
        {"GetPixel", {400, 30}, [&](const QByteArray &r) { EXPECT_EQ(r, "-1"); }},
        {"Polygon", {Points({{0, 0}, {20, 0}, {0, 20}})}, [&](const QByteArray &) {
             // The slanted side is x + y = 20: the sum 8 lies inside and 32 outside.
             EXPECT_EQ(Pixel(4, 4), Red);
             EXPECT_EQ(Pixel(16, 16), White);
         }},
        {"Polyline", {Points({{0, 35}, {20, 35}, {20, 39}})}, [&](const QByteArray &) {
             // One pixel from each of the two segments, so that the second is known to be drawn as
             // well.
             EXPECT_EQ(Pixel(10, 35), Black);
             EXPECT_EQ(Pixel(20, 37), Black);
         }},
        {"Polygon", {QByteArray()}, [&](const QByteArray &) { EXPECT_EQ(Pixel(10, 10), White) << "no points"; }},
        {"PolyBezier", {Points({{0, 30}, {10, 30}, {20, 30}, {30, 30}})}, [&](const QByteArray &) {
             // All four points lie on y 30, so the curve is a straight line and its middle is easy
             // to check.
             EXPECT_EQ(Pixel(15, 30), Black);
         }},
        {"MoveTo", {0, 25}, [&](const QByteArray &) { EXPECT_EQ(canvas.Canvas()->PenPos, QPoint(0, 25)); }},
        {"PolyBezierTo", {Points({{5, 25}, {10, 25}, {35, 25}})}, [&](const QByteArray &) {
             // Three points are enough because the curve starts at the pen, put at (0, 25) by the
             // entry before. The pen ends on the last point.
             EXPECT_EQ(canvas.Canvas()->PenPos, QPoint(35, 25));
             EXPECT_EQ(Pixel(20, 25), Black);
         }},
        {"CopyRect", {L({30, 30, 35, 35}), handleOfOther, L({0, 0, 5, 5})}, [&](const QByteArray &) {
             // The second image is all blue, so blue here can only have come from the other
             // canvas, found by its handle.
             EXPECT_EQ(Pixel(32, 32), Blue);
         }},
        {"CopyRect", {L({0, 0, 5, 5}), "999999", L({0, 0, 5, 5})}, [&](const QByteArray &) {
             EXPECT_EQ(Pixel(2, 2), White) << "a dead handle copies nothing";
         }},
        {"DrawFocusRect", {L({10, 10, 20, 20})}, [&](const QByteArray &) {
             // Dots of white XOR white along the edge, gaps left white; the inside untouched.
             int dots = 0;
             // The top edge has ten pixels, x 10 to 19. Finding more than one and fewer than ten
             // black ones shows a dotted line without fixing the pattern.
             for (int x = 10; x < 20; ++x)
                 dots += Pixel(x, 10) == Black;
             EXPECT_GT(dots, 1);
             EXPECT_LT(dots, 10);
             EXPECT_EQ(Pixel(15, 15), White);
         }},
        {"FloodFill", {25, 25, White, "fsSurface"}, [&](const QByteArray &) {
             EXPECT_EQ(Pixel(25, 25), Red);
             EXPECT_EQ(Pixel(0, 0), Red) << "the surface of white reaches the corner";
         }},
        {"GetClipRect", {}, [&](const QByteArray &r) { EXPECT_EQ(r, L({0, 0, 40, 40})); }},
        {"TextWidth", {"Hello"}, [&](const QByteArray &r) { EXPECT_GT(r.toInt(), 10); }},
        {"TextHeight", {"Hello"}, [&](const QByteArray &r) { EXPECT_GE(r.toInt(), 11); }},
        {"TextExtent", {"Hello"}, [&](const QByteArray &r) {
             // The answer is a list of two numbers, and the first one is the width.
             const TCacheList l(r);
             EXPECT_EQ(l.Count(), 2);
             EXPECT_GT(l.ItemAsInteger(1), 10);
         }},
        {"TextOut", {0, 0, "WWW"}, [&](const QByteArray &) {
             // Writing text moves the pen to the right, past the text.
             EXPECT_GT(canvas.Canvas()->PenPos.x(), 10);
             EXPECT_EQ(Pixel(1, 1), Red) << "an opaque brush is the text's background";
         }},
        {"TextRect", {L({0, 20, 10, 30}), 0, 20, "WWWWWW"}, [&](const QByteArray &) {
             // The rectangle ends at x 10, so the long text must be cut before column 11. Row 29
             // is its last row and must have the brush colour.
             EXPECT_EQ(Pixel(11, 22), White) << "nothing outside the rectangle";
             EXPECT_EQ(Pixel(0, 29), Red);
         }},
        {"Lock", {}, [&](const QByteArray &) { EXPECT_EQ(canvas.LockCount(), 1); }},
        {"TryLock", {}, [&](const QByteArray &r) { EXPECT_EQ(r, "False"); }},
        {"Unlock", {}, [&](const QByteArray &) { EXPECT_EQ(canvas.LockCount(), 1) << "not a name"; }},
        {"UnLock", {}, [&](const QByteArray &) { EXPECT_EQ(canvas.LockCount(), 0); }},
        {"TryLock", {}, [&](const QByteArray &r) { EXPECT_EQ(r, "True"); }},
        {"Refresh", {}, [&](const QByteArray &r) { EXPECT_EQ(r, ""); }},
    };
    // One canvas serves the whole table, so the order counts: "TryLock" answers False only because
    // "Lock" came before it, and True only after "UnLock" has brought the count back to 0.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each entry starts on white, so its checks cannot be met by what an earlier entry drew.
        image.fill(Qt::white);
        // The whitening also wipes the blue pixel that "SetPixel" made, so it is put back for the
        // "GetPixel" entry at x 3. "GetClipRect" has no arguments, and the size test keeps it from
        // reading an element that is not there.
        if (QByteArray(c.name).startsWith("Get") && c.args.size() == 2 && c.args[0].toInteger() == 3)
            image.setPixel(3, 30, TCanvasObject::ToQColor(Blue).rgb());
        const QByteArray result = driver.Call(&canvas, c.name, c.args);
        c.check(result);
    }
    // No sink is set here, so an exception in any entry would have left a message.
    EXPECT_TRUE(driver.Messages.isEmpty()) << driver.Messages.join('\n').toStdString();
}

TEST_F(CanvasWrapper, FloodFillStyles)
{
    // A red square frame on white: a border fill stops at red; a surface fill of white fills the
    // whole white area but not the frame.
    driver.Call(&canvas, "FrameRect", {L({5, 5, 15, 15})});
    // Changed only after the frame is drawn, because the frame takes its colour from the same
    // brush.
    canvas.Brush()->SetColor(Blue);
    // With fsBorder the given colour is the one to stop at: the fill spreads from (10, 10) over
    // everything that is not red.
    driver.Call(&canvas, "FloodFill", {10, 10, Red, "fsBorder"});
    EXPECT_EQ(Pixel(10, 10), Blue);
    EXPECT_EQ(Pixel(5, 5), Red);
    EXPECT_EQ(Pixel(20, 20), White) << "outside the border";

    // The same frame is drawn afresh, since the first fill left its inside blue.
    image.fill(Qt::white);
    canvas.Brush()->SetColor(Red);
    driver.Call(&canvas, "FrameRect", {L({5, 5, 15, 15})});
    canvas.Brush()->SetColor(Blue);
    driver.Call(&canvas, "FloodFill", {10, 10, White, "FSBORDER"}); // any other name: surface
    EXPECT_EQ(Pixel(10, 10), Blue);
    EXPECT_EQ(Pixel(20, 20), White) << "the frame bounds the white surface";
    EXPECT_EQ(Pixel(5, 5), Red);
}

TEST_F(CanvasWrapper, DrawTextCalculatesOrDrawsAndWritesTheRectangleBack)
{
    QList<QByteArray> args;
    // The last parameter receives the arguments as they stand after the call, which is how the
    // changed rectangle gets back.
    const QByteArray height =
        driver.Call(&canvas, "DrawText", {"Hi", L({2, 3, 4, 5}), int(TCanvasObject::dtCalcRect)}, &args);
    EXPECT_GT(height.toInt(), 5);
    ASSERT_EQ(args.size(), 3);
    // This list counts from 0, so the rectangle, the second argument, is at 1.
    const TWrapRect calc = RectFromList(args[1]);
    // Left keeps its 2; the right side grows past 4 to fit the text, and the height equals the
    // returned number.
    EXPECT_EQ(calc.Left, 2);
    EXPECT_EQ(calc.Bottom - calc.Top, height.toInt());
    EXPECT_GT(calc.Right, 4);
    EXPECT_EQ(image.pixel(5, 5), QColor(Qt::white).rgb()) << "calculating draws nothing";

    canvas.Font()->SetColor(Black);
    // Centred both ways in 40 by 40, the text must cross row 20, so only the columns 10 to 29 of
    // that row are searched.
    driver.Call(&canvas, "DrawText", {"WWWW", L({0, 0, 40, 40}), int(TCanvasObject::dtCenter | TCanvasObject::dtVCenter | TCanvasObject::dtSingleLine)}, &args);
    bool inked = false;
    for (int x = 10; x < 30; ++x)
        inked |= Pixel(x, 20) != White; // glyphs are smoothed: any ink counts
    EXPECT_TRUE(inked);
    // The corner stays white: the text lies in the middle and the rest of the rectangle is not
    // painted.
    EXPECT_EQ(Pixel(0, 0), White);
}

TEST_F(CanvasWrapper, EventsSubWrappersAndFailures)
{
    driver.Drive(&canvas, "4@Form");
    driver.Call(&canvas, "SetPixel", {1, 1, Red});
    // One drawing call gives a pair of events, first the one before the change and then the one
    // after it.
    ASSERT_EQ(driver.Events.size(), 2);
    EXPECT_EQ(driver.Events[0].Name, "OnChanging");
    EXPECT_EQ(driver.Events[1].Name, "OnChange");
    EXPECT_EQ(driver.Events[1].Args, QList<QByteArray>{"4"});

    // Setting Brush to another brush wrapper changes what Brush reads, not what is drawn with.
    TMBrush stray;
    stray.SetColor(Blue);
    // Kept so that the canvas's own brush wrapper can be put back below.
    TMBrush *own = canvas.Brush();
    canvas.SetBrush(&stray);
    EXPECT_EQ(canvas.Brush(), &stray);
    // Still red, although Brush() now returns the blue one: drawing uses the canvas object's own
    // brush.
    driver.Call(&canvas, "FillRect", {L({0, 0, 2, 2})});
    EXPECT_EQ(Pixel(0, 0), Red);
    // Needed for the last part, which sets a colour through Brush() and expects the attached
    // canvas to get it.
    canvas.SetBrush(own);

    // The pen wrapper works on the canvas's own pen.
    canvas.Pen()->SetWidth(3);
    EXPECT_EQ(canvas.Canvas()->Pen()->Width(), 3);

    // A canvas without pixels refuses drawing: reported to the sink, empty result.
    canvas.Canvas()->SetImage(nullptr);
    // Drops the earlier events, so the list holds only what the refused call sends.
    driver.Events.clear();
    EXPECT_EQ(driver.Call(&canvas, "GetPixel", {1, 1}), "");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    // The message is the fourth element, after the Oref number, the method name and the exception
    // class.
    EXPECT_EQ(driver.Named("OnException")[0].Args[3], "Canvas does not allow drawing");

    // Attaching another canvas makes the sub-wrappers and the events follow it.
    TCanvasObject taken;
    // Given the same image, so that Pixel goes on showing what is drawn.
    taken.SetImage(&image);
    canvas.AttachObject(&taken);
    canvas.Brush()->SetColor(Blue);
    EXPECT_EQ(taken.Brush()->Color(), Blue);
    // Cleared so that the single OnChange counted below can only come from the attached canvas.
    driver.Events.clear();
    driver.Call(&canvas, "FillRect", {L({0, 0, 2, 2})});
    EXPECT_EQ(Pixel(0, 0), Blue);
    EXPECT_EQ(driver.Named("OnChange").size(), 1);
}

} // namespace
