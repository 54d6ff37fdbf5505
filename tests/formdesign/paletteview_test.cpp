// The palette's widgets: categories menu, class buttons, arrow.
#include "formdesign/view/componentpaletteview.h"
#include "formdesign/view/paletteglyphs.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QTest>
#include <QToolButton>

// Drives the palette view through its menu actions and mouse clicks, then checks what the user
// would see and which class the palette model holds as pending. FillAndShowFirst replaces the
// short starting menu with the full categories and makes the class buttons of the first one, so
// the tests that click buttons call it first. A click on a class button sets the pending class in
// the palette; the arrow button, or ComponentInserted on the palette, releases the button again.
TEST(PaletteView, CategoriesMenuBeforeAndAfterTheFirstFill)
{
    TComponentPalette palette;
    TComponentPaletteView view(palette);
    QStringList items;
    for (QAction *a : view.CategoriesMenu()->actions())
        items << a->text();
    EXPECT_EQ(items, QStringList({"Standard", "Additional", "Win32"}));
    // Before the fill, choosing a category changes only the caption on the categories button; no
    // class buttons appear.
    view.CategoriesMenu()->actions().at(1)->trigger();
    EXPECT_EQ(view.CategoriesButton()->text(), "Additional");
    EXPECT_TRUE(view.PaletteButtons().isEmpty());

    view.FillAndShowFirst();
    EXPECT_EQ(view.CategoriesMenu()->actions().size(), 6);
    EXPECT_EQ(view.CategoriesButton()->text(), "Standard");
    EXPECT_EQ(view.PaletteButtons().size(), 18);

    view.CategoriesMenu()->actions().at(4)->trigger();
    EXPECT_EQ(view.CategoriesButton()->text(), "Data Controls");
    EXPECT_EQ(view.PaletteButtons().size(), 13);
    // The panel is as wide as its buttons: 13 buttons of 27 pixels make 351.
    EXPECT_EQ(view.ControlsPanel()->width(), 351);
}

TEST(PaletteView, ClassButtonsMakeTheirClassPendingAndTheArrowCancels)
{
    TComponentPalette palette;
    TComponentPaletteView view(palette);
    view.FillAndShowFirst();
    view.show();
    QToolButton *edit = view.PaletteButtons().at(3);
    EXPECT_EQ(edit->toolTip(), "%TMEdit");
    EXPECT_EQ(edit->accessibleName(), "CEdit");
    EXPECT_FALSE(edit->icon().isNull());
    // Buttons stand side by side from the left edge, so index 3 starts at 3 * 27 = 81.
    EXPECT_EQ(edit->geometry(), QRect(81, 0, 27, 27));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(palette.PendingClass(), "CEdit");
    EXPECT_TRUE(edit->isChecked());
    EXPECT_FALSE(view.ArrowButton()->isChecked());

    QToolButton *button = view.PaletteButtons().at(5);
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(edit->isChecked());
    EXPECT_TRUE(button->isChecked());
    EXPECT_EQ(palette.PendingClass(), "CButton");

    QTest::mouseClick(view.ArrowButton(), Qt::LeftButton);
    EXPECT_TRUE(palette.PendingClass().isEmpty());
    EXPECT_TRUE(view.ArrowButton()->isChecked());
    for (QToolButton *b : view.PaletteButtons())
        EXPECT_FALSE(b->isChecked()) << b->accessibleName().toStdString();

    // After an insertion the surface tells the palette: every button goes up again.
    QTest::mouseClick(edit, Qt::LeftButton);
    palette.ComponentInserted();
    EXPECT_FALSE(edit->isChecked());
    EXPECT_TRUE(view.ArrowButton()->isChecked());
}

TEST(PaletteView, GlyphsAreDrawnForPaletteImagesOnly)
{
    EXPECT_EQ(PaletteGlyphText("CEdit"), "Ed");
    // The class prefix C is dropped in both cases, but the data-aware edit keeps its capitals DBE,
    // which tells it from the plain edit.
    EXPECT_EQ(PaletteGlyphText("CDBEdit"), "DBE");
    EXPECT_EQ(PaletteGlyph(15).size(), QSize(24, 24));
    EXPECT_TRUE(PaletteGlyph(12).isNull());
}
