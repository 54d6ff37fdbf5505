// The palette's tables, its names between palette and server classes, glyphs and buttons.
#include "formdesign/palette.h"
#include "platform/forms/formclassregistry.h"

#include <gtest/gtest.h>

#include <QSet>

// Both sets are declared outside the page loop, so a class or image repeated on another page fails
// just as one repeated within a page does.
TEST(Palette, CategoriesHoldEveryPaletteClassOnceAndEachIsRegistered)
{
    const QList<TPalettePage> &pages = StandardPalette();
    QStringList captions;
    QSet<QByteArray> classes;
    QSet<int> images;
    for (const TPalettePage &page : pages) {
        captions << page.Caption;
        for (const TPaletteItem &item : page.Items) {
            EXPECT_FALSE(classes.contains(item.ClassName)) << item.ClassName.constData();
            EXPECT_FALSE(images.contains(item.ImageIndex)) << item.ImageIndex;
            classes.insert(item.ClassName);
            images.insert(item.ImageIndex);
            EXPECT_NE(TFormClassRegistry::Instance().Find(item.ClassName), nullptr) << item.ClassName.constData();
        }
    }
    EXPECT_EQ(captions, QStringList({"Standard", "Additional", "Win32", "Report", "Data Controls", "Dialogs"}));
    // Duplicates are reported above without stopping the test, and the set then counts distinct
    // classes. Adding or removing a palette class means changing this number.
    EXPECT_EQ(classes.size(), 71);
    for (const char *absent : {"CGL", "CGLPanel", "CMenuItem", "CTabSheet"})
        EXPECT_FALSE(classes.contains(absent)) << absent;
    EXPECT_EQ(InitialPaletteCategories(), QStringList({"Standard", "Additional", "Win32"}));
}

TEST(Palette, ServerClassNamesAndGlyphs)
{
    const struct
    {
        // The server name swaps the leading C for %TM, as in CEdit to %TMEdit. Each pair is
        // checked in both directions, so the two functions must stay inverses.
        const char *palette, *server;
    } names[] = {{"CEdit", "%TMEdit"}, {"CDBLookupComboBox", "%TMDBLookupComboBox"}, {"CForm", "%TMForm"}};
    for (const auto &n : names) {
        EXPECT_EQ(ServerControlClassName(n.palette), n.server);
        EXPECT_EQ(ControlClassFromServerClass(n.server), n.palette);
    }
    const struct
    {
        // The prefix letter does not matter to the lookup: TTimer and CTimer both give 15, and
        // XDBEdit gives 58. A class without a button, such as TForm, and an empty name give -1.
        const char *component;
        int image;
    } glyphs[] = {{"TTimer", 15}, {"CTimer", 15}, {"TEdit", 3}, {"XDBEdit", 58}, {"TForm", -1}, {"", -1}};
    for (const auto &g : glyphs)
        EXPECT_EQ(PaletteGlyphIndex(g.component), g.image) << g.component;
    EXPECT_EQ(PaletteClassOfImage(72), "CFDesigner");
    // Image numbers have gaps, so an index without a class gives an empty name.
    EXPECT_TRUE(PaletteClassOfImage(12).isEmpty());
}

TEST(Palette, OneClassButtonDownAtATimeAndTheArrowLiftsThem)
{
    TComponentPalette palette;
    int changes = 0;
    palette.OnChanged = [&] { ++changes; };
    palette.ShowPage(4); // Data Controls
    EXPECT_EQ(palette.Page().Items.size(), 13);
    // The expected width comes to 27 for each of the 13 items.
    EXPECT_EQ(palette.PanelWidth(), 351);
    EXPECT_TRUE(palette.ArrowDown());

    palette.ShowPage(0);
    palette.ClassButtonClicked(3);
    EXPECT_EQ(palette.PendingClass(), "CEdit");
    EXPECT_FALSE(palette.ArrowDown());
    // Button 3 is still down here, so this click has to lift it as well as press button 5.
    palette.ClassButtonClicked(5);
    EXPECT_EQ(palette.DownButton(), 5);
    EXPECT_EQ(palette.PendingClass(), "CButton");

    palette.ArrowClicked();
    EXPECT_TRUE(palette.ArrowDown());
    EXPECT_TRUE(palette.PendingClass().isEmpty());

    palette.ClassButtonClicked(2);
    // Inserting the component ends the pending choice, leaving the same state as a click on the
    // arrow.
    palette.ComponentInserted();
    EXPECT_TRUE(palette.ArrowDown());
    EXPECT_TRUE(palette.PendingClass().isEmpty());

    // Another category lifts what was pending; out-of-range pages and buttons change nothing.
    palette.ClassButtonClicked(1);
    palette.ShowPage(2);
    EXPECT_TRUE(palette.PendingClass().isEmpty());
    // Taken after the valid page switch, so the comparison below covers only the two refused
    // calls. Page 6 is one past the last of the six pages.
    const int before = changes;
    palette.ShowPage(6);
    palette.ClassButtonClicked(99);
    EXPECT_EQ(palette.PageIndex(), 2);
    EXPECT_EQ(changes, before);
    EXPECT_EQ(palette.GlyphIndex("TTimer"), 15);
}
