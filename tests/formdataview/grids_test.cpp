/*
 * Drives the grids with clicks and keys and reads back the cells, the selected row and the current
 * record. TListGrid wraps a button grid that holds its own cells, for sorting, widths, painting,
 * accessibility and the locator. TGridFixture puts a data grid over a client data set or over one
 * driven by events; both offer the same rows, so the same expectations run against both. In the
 * button grid, columns count from 0 and rows include the header, while the fields of a cell row
 * count from 1.
 */
#include "formdesign/components/clientdataset.h"
#include "formdesign/components/view/buttongrid.h"
#include "formdesign/components/view/dbgrid.h"
#include "formdesign/components/view/locator.h"
#include "listcodec/cachelist.h"

#include <QAccessible>
#include <QComboBox>
#include <QLineEdit>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A button grid of an integer and a string column holding the given rows, 100 pixels a column.
struct TListGrid
{
    explicit TListGrid(const QList<std::pair<int, const char *>> &rows)
    {
        TGridColumn *number = Grid.Columns().Add();
        number->SetCaption("No");
        number->SetColumnType(ctInteger);
        number->SetWidth(100);
        TGridColumn *name = Grid.Columns().Add();
        name->SetCaption("Name");
        name->SetWidth(100);
        for (const auto &[n, text] : rows) {
            Grid.AppendRow();
            // AppendRow has just made the last row, so it is the one filled. The number becomes
            // field 1 and the text field 2, which are the grid's columns 0 and 1.
            Grid.Cells().Row(Grid.Cells().Count() - 1)->SetData(TCacheList::Build({n, text}));
        }
        Grid.resize(240, 200);
        // The tests click on cells and grab their pixels, so the grid is shown from the start.
        Grid.show();
    }
    void ClickHeader(int col)
    {
        QTest::mouseClick(Grid.viewport(), Qt::LeftButton, {}, Grid.CellRect(col, 0).center());
    }
    // Reads the stored rows in their present order, so it shows the effect of a sort without
    // relying on painting.
    QByteArrayList Names() const
    {
        QByteArrayList names;
        for (int i = 0; i < Grid.Cells().Count(); ++i)
            names << Grid.Cells().GetCell(2, i);
        return names;
    }
    // Row counts the header, and GetCellText takes the same numbering, so no offset is needed.
    QByteArray Selected() const { return Grid.GetCellText(2, Grid.Row()); }

    TButtonGrid Grid;
};

// The leftmost column of the cell whose pixels differ from the cell's top-left pixel, -1 when
// the cell is plain.
int FirstInkColumn(QWidget *viewport, const QRect &cell)
{
    const QImage image = viewport->grab().toImage();
    // Trimmed on all sides to keep the grid lines out, since a line would count as ink. The
    // top-left pixel of what remains must be background, because the others are compared with it.
    const QRect inner = cell.adjusted(1, 1, -2, -2);
    const QRgb plain = image.pixel(inner.topLeft());
    // Columns form the outer loop, so the first differing pixel found is also the leftmost.
    for (int x = inner.left(); x <= inner.right(); ++x)
        for (int y = inner.top(); y <= inner.bottom(); ++y)
            if (image.pixel(x, y) != plain)
                return x;
    return -1;
}

} // namespace

TEST(ButtonGrid, AppendRowFillsThePlaceholderWithAndWithoutHeader)
{
    for (const bool header : {true, false}) {
        TButtonGrid grid;
        grid.SetShowHeader(header);
        // The index of the first data row: 1 below a header, 0 without one.
        const int h = header ? 1 : 0;
        EXPECT_TRUE(grid.Empty());
        // The base class counts the header as well, while the button grid's own RowCount used
        // below counts data rows. An empty grid thus has 2 or 1 rows here.
        EXPECT_EQ(grid.TRxDrawGrid::RowCount(), 1 + h);
        grid.AppendRow();
        EXPECT_FALSE(grid.Empty());
        EXPECT_EQ(grid.RowCount(), 1) << "the placeholder row is filled";
        EXPECT_EQ(grid.Cells().Count(), 1);
        EXPECT_EQ(grid.Row(), h);
        // No placeholder is left to fill, so this time a row is really added and becomes the
        // current one.
        grid.AppendRow();
        EXPECT_EQ(grid.RowCount(), 2);
        EXPECT_EQ(grid.Row(), 1 + h);
        EXPECT_EQ(grid.GetCellText(1, 1 + h), "") << "a placeholder's cells read empty";
        grid.SetRowCount(0);
        EXPECT_EQ(grid.RowCount(), 2) << "RowCount := 0 is ignored";
        // The second row moves up into the place of the first, so the same index deletes both.
        grid.DeleteRow(h);
        grid.DeleteRow(h);
        EXPECT_TRUE(grid.Empty());
        EXPECT_EQ(grid.RowCount(), 1) << "one placeholder row stays";
    }
}

TEST(ButtonGrid, HeaderClicksSortAndTheSelectedRowStaysSelected)
{
    // As text, 10 and 100 would both sort before 9; the ctInteger column has to give 9, 10, 100.
    TListGrid g({{10, "Banana"}, {9, "cherry"}, {100, "apple"}});
    g.Grid.SetRow(1); // "Banana": no row has a key
    g.ClickHeader(0);
    EXPECT_EQ(g.Names(), (QByteArrayList{"cherry", "Banana", "apple"})) << "9 before 10";
    EXPECT_EQ(g.Selected(), "Banana");
    // A second click on the same header reverses the order and a third restores it. Banana is in
    // the middle both ways.
    g.ClickHeader(0);
    EXPECT_EQ(g.Names(), (QByteArrayList{"apple", "Banana", "cherry"}));
    g.ClickHeader(0);
    EXPECT_EQ(g.Names(), (QByteArrayList{"cherry", "Banana", "apple"}));
    EXPECT_EQ(g.Grid.SortColumn(), 0);
    // Row 3 is now "apple". Another column starts in ascending order, so the selection must follow
    // it to row 1.
    g.Grid.SetRow(3);
    g.ClickHeader(1);
    // Case is ignored: by character code the capital B would come before the small a.
    EXPECT_EQ(g.Names(), (QByteArrayList{"apple", "Banana", "cherry"})) << "apple before Banana";
    EXPECT_EQ(g.Selected(), "apple");
    // A key that is not found gives 0, which is the header's row and therefore never a data row.
    EXPECT_EQ(g.Grid.FindRowByKey("none"), 0);
}

TEST(ButtonGrid, HiddenColumnShrinksAndGetsItsWidthBack)
{
    TListGrid g({});
    TGridColumn *name = g.Grid.Columns().Items(1);
    // Differs from the 100 that the fixture sets, so the width that comes back must be the one in
    // force when the column was hidden.
    name->SetWidth(80);
    EXPECT_EQ(g.Grid.ColWidths(1), 80);
    name->SetVisible(false);
    EXPECT_EQ(g.Grid.ColWidths(1), 0);
    name->SetVisible(true);
    EXPECT_EQ(g.Grid.ColWidths(1), 80);
    // A hidden column has width 0 but still counts, so column indexes do not shift.
    EXPECT_EQ(g.Grid.ColCount(), 2);
}

TEST(ButtonGrid, CaptionsWiderThanTheColumnStartTwoPixelsInOthersAreCentred)
{
    TListGrid g({{1, "a"}});
    g.Grid.Columns().Items(0)->SetCaption("I");
    g.Grid.Columns().Items(1)->SetCaption("A caption far wider than a column of one hundred pixels");
    // Lets pending events run after the captions change, before the pixels are read.
    QTest::qWait(0);
    const QRect narrow = g.Grid.CellRect(0, 0), wide = g.Grid.CellRect(1, 0);
    const int narrowInk = FirstInkColumn(g.Grid.viewport(), narrow);
    const int textWidth = g.Grid.fontMetrics().horizontalAdvance("I");
    // The column is 100 wide, so a centred text starts at 50 less half its width. The tolerance
    // allows for the blank edge of the glyph and for rounding.
    EXPECT_NEAR(narrowInk, narrow.left() + 50 - textWidth / 2, 3);
    const int wideInk = FirstInkColumn(g.Grid.viewport(), wide);
    // The text begins two pixels in; up to two more are allowed for the blank edge of the first
    // letter.
    EXPECT_GE(wideInk, wide.left() + 2);
    EXPECT_LE(wideInk, wide.left() + 4);
}

TEST(ButtonGrid, AccessibilityToolsReadRowsAndCells)
{
    // Keeps the default locale, which applies to the whole process, so that it can be put back at
    // the end. The expected date text needs the British day-first form.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    TListGrid g({{7, "x"}});
    g.Grid.Columns().Items(1)->SetColumnType(ctDate);
    // Field 2 is grid column 1. The value is a day count and the seconds of that day: 59000 is 15
    // July 2002 and 3600 is one hour after midnight.
    g.Grid.Cells().Row(0)->SetItem(2, "59000,3600");
    QAccessibleInterface *table = QAccessible::queryAccessibleInterface(&g.Grid);
    ASSERT_NE(table, nullptr);
    ASSERT_NE(table->tableInterface(), nullptr);
    // One data row and the header, which assistive tools see as row 0.
    EXPECT_EQ(table->tableInterface()->rowCount(), 2);
    EXPECT_EQ(table->tableInterface()->columnDescription(1), "Name");
    QAccessibleInterface *cell = table->tableInterface()->cellAt(1, 1);
    ASSERT_NE(cell, nullptr);
    // The cell's name is the formatted text the user sees, not the stored "59000,3600".
    EXPECT_EQ(cell->text(QAccessible::Name), "15/07/2002 01:00");
    EXPECT_EQ(cell->role(), QAccessible::Cell);
    EXPECT_EQ(table->tableInterface()->cellAt(0, 0)->text(QAccessible::Name), "No");
    EXPECT_TRUE(table->tableInterface()->isRowSelected(1));
    QLocale::setDefault(saved);
}

TEST(Locator, ListsColumnsFollowsHeaderClicksAndLocatesTypedText)
{
    // Declared before the grid that becomes its child. The grid is a member of g and must be
    // destroyed first, so that it leaves the form before the form deletes its children.
    QWidget form;
    form.resize(400, 300);
    TListGrid g({{1, "Paris"}, {2, ".*x"}, {3, "london"}, {4, "London"}});
    g.Grid.setParent(&form);
    // The second column becomes a date, which the locator does not offer for searching. The texts
    // are copied to a third column that it does offer.
    g.Grid.Columns().Items(1)->SetColumnType(ctDate);
    g.Grid.Columns().Items(1)->SetCaption("Born");
    TGridColumn *city = g.Grid.Columns().Add();
    city->SetCaption("City");
    for (int i = 0; i < g.Grid.Cells().Count(); ++i)
        g.Grid.Cells().Row(i)->SetItem(3, g.Grid.Cells().GetCell(2, i));
    g.Grid.setGeometry(10, 10, 300, 100);
    auto *edit = new QLineEdit(&form);
    auto *combo = new QComboBox(&form);
    TLocator locator;
    locator.SetGrid(&g.Grid);
    locator.SetEdit(edit);
    locator.SetComboBox(combo);
    form.show();

    ASSERT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(0), "No");
    EXPECT_EQ(combo->itemText(1), "City");
    // The grid spans 10 to 310 across and ends at 110. The edit and the combo are placed right
    // below it, each taking half of the 300 pixels.
    EXPECT_EQ(edit->geometry().topLeft(), QPoint(10, 110));
    EXPECT_EQ(edit->width(), 150);
    EXPECT_EQ(combo->geometry().topLeft(), QPoint(160, 110));
    EXPECT_EQ(combo->width(), 150);

    int clicks = 0;
    // The locator listens to the grid's header clicks itself, so it has to pass them on through
    // its own event.
    locator.OnFixedCellClick = [&](QObject *, int col, int) { clicks += col == 2; };
    g.ClickHeader(2);
    // City is entry 1 in the combo because the date column is left out, grid column 2, and field 3
    // of a row. The three numberings must not be mixed.
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_EQ(locator.SearchColumn(), 3);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(locator.FollowCombo());

    QTest::keyClicks(edit, "LON");
    // Lower-cased because "london" and "London" match equally well, and either may come first
    // after the sort by City.
    EXPECT_EQ(g.Grid.GetCellText(3, g.Grid.Row()).toLower(), "london");
    edit->clear();
    // As a pattern this would match any row; as plain text it fits only the one that begins with
    // it.
    QTest::keyClicks(edit, ".*");
    EXPECT_EQ(g.Grid.GetCellText(3, g.Grid.Row()), ".*x") << "the text is compared, never a pattern";
    const int before = g.Grid.Row();
    edit->setText("zzz");
    EXPECT_EQ(g.Grid.Row(), before) << "no match moves nothing";

    // The grid goes first: the locator forgets it.
    locator.SetGrid(nullptr);
    // Letting go of the grid must also remove the handler that the locator put on it.
    EXPECT_FALSE(g.Grid.OnHeaderClick);
}

namespace {

// A grid showing ten rows over a client data set of Count rows "Row1".."RowN" with an integer
// field, or over an event-mode data set of the same rows.
struct TGridFixture
{
    explicit TGridFixture(int count, bool events = false) : Count(count)
    {
        for (const char *name : {"Name", "Number"}) {
            // Only the data set in use gets fields; DataSet() tells the two modes apart by that.
            TFFieldDef *def = (events ? Hosted.FieldDefs() : Client.FieldDefs()).Add();
            def->FieldName = name;
            def->FieldType = QByteArray(name) == "Number" ? ftInteger : ftString;
        }
        if (events) {
            Hosted.OnFirst = [this](TFDataSet *) { Step(0, false); };
            Hosted.OnNext = [this](TFDataSet *) { Step(At + 1, false); };
            Hosted.OnPrior = [this](TFDataSet *) { Step(At - 1, true); };
            // The end depends on the direction. With five rows, moving forward reports it at
            // position 5, past the last row, while moving back reports it at 0, on the first row.
            Hosted.OnCheckEOF = [this](TFDataSet *, bool &end) { end = Back ? At <= 0 : At >= Count; };
            Source.SetDataSet(&Hosted);
            Hosted.Open();
        } else {
            Source.SetDataSet(&Client);
            for (int i = 1; i <= count; ++i)
                Client.AddRow(TCacheList::Build({QByteArray("Row" + QByteArray::number(i)), i}));
        }
        // A horizontal scroll bar would take height from the rows, and the tests count on ten of
        // them. The frame is added below because resize covers it too.
        Grid.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        Grid.resize(300, 10 * Grid.DefaultRowHeight() + 2 * Grid.frameWidth());
        // An entry is a field name and a caption. Ghost names no field, to check that its column
        // appears with a title but empty cells.
        Grid.SetColumns({"Name=Name", "Number=No", "Ghost=Nothing"});
        Grid.show();
        Grid.SetDataSource(&Source);
    }
    void Step(int at, bool back)
    {
        At = at;
        Back = back;
        // Outside the rows the fields keep their last values, so stepping past the end still
        // leaves the last row readable.
        if (at >= 0 && at < Count) {
            Hosted.Field(0)->Value = "Row" + QString::number(at + 1);
            Hosted.Field(1)->Value = QString::number(at + 1);
        }
    }
    TFDataSet &DataSet() { return Hosted.FieldDefs().Count() ? static_cast<TFDataSet &>(Hosted) : Client; }
    QString Current() { return DataSet().Field(0)->GetAsString(); }
    // Starts at 1 because grid row 0 holds the titles.
    QStringList Shown() const
    {
        QStringList names;
        for (int i = 1; i <= int(Grid.Rows().size()); ++i)
            names << Grid.CellText(0, i);
        return names;
    }
    QString SelectedName() const { return Grid.CellText(0, Grid.Row()); }
    void Key(Qt::Key key) { QTest::keyClick(&Grid, key); }

    int Count;
    int At = 0;
    bool Back = false;
    TClientDataSet Client;
    TRDataSet Hosted;
    // The source and the grid come after the data sets, so they are destroyed before what they
    // refer to.
    TFDataSource Source;
    TDBGrid Grid;
};

// Both ends are included, so Names(21, 30) gives ten rows.
QStringList Names(int from, int to)
{
    QStringList names;
    for (int i = from; i <= to; ++i)
        names << "Row" + QString::number(i);
    return names;
}

} // namespace

TEST(DataGrid, ShowsTheWindowAroundTheCurrentRow)
{
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "event mode" : "client rows");
        TGridFixture f(5, events);
        ASSERT_EQ(f.Grid.WindowRows(), 10);
        EXPECT_EQ(f.Shown(), Names(1, 5)) << "fewer rows than fit: all of them, none twice";
        EXPECT_EQ(f.SelectedName(), "Row1");
        EXPECT_EQ(f.Grid.CellText(1, 0), "No");
        EXPECT_EQ(f.Grid.CellText(2, 0), "Nothing");
        EXPECT_EQ(f.Grid.CellText(2, 1), "") << "a column naming a missing field stays empty";

        // Rebuilt while the third row is current: the first row (where Bof holds) is shown too.
        f.Grid.SetDataSource(nullptr);
        // The grid is detached, so it does not see this move from Row1 to Row3 and has to find the
        // position on its own when bound again.
        f.DataSet().MoveBy(2);
        EXPECT_EQ(f.Current(), "Row3");
        // Without a source there is nothing to read, and the rows held so far are dropped.
        f.Grid.Refill();
        EXPECT_TRUE(f.Grid.Rows().empty());
        f.Grid.SetDataSource(&f.Source);
        f.Source.DataEvent(deStateChange, 0);
        EXPECT_EQ(f.Shown(), Names(1, 5));
        EXPECT_EQ(f.SelectedName(), "Row3");
        // Filling the window means stepping through the data set to read the rows around the
        // current one, so the grid has to step back to Row3 afterwards.
        EXPECT_EQ(f.Current(), "Row3") << "the refill leaves the data set where it was";
    }
}

TEST(DataGrid, KeysClicksAndTheScrollBarMoveTheDataSet)
{
    for (const bool events : {false, true}) {
        SCOPED_TRACE(events ? "event mode" : "client rows");
        TGridFixture f(30, events);
        QScrollBar *bar = f.Grid.verticalScrollBar();
        // The bar does not count rows. It has three positions: 0 at the beginning, 1 anywhere
        // between and 2 at the end.
        EXPECT_EQ(bar->maximum(), 2);
        EXPECT_EQ(bar->value(), 0) << "at Bof";
        f.Key(Qt::Key_PageDown);
        EXPECT_EQ(f.Current(), "Row10") << "ten rows shown: a page is nine";
        EXPECT_EQ(f.SelectedName(), "Row10");
        EXPECT_EQ(bar->value(), 1);
        // Another nine rows lead from 10 to 19, beyond the rows shown, and the new window starts
        // at that row.
        f.Key(Qt::Key_PageDown);
        EXPECT_EQ(f.Current(), "Row19");
        EXPECT_EQ(f.Shown().first(), "Row19");
        f.Key(Qt::Key_Up);
        EXPECT_EQ(f.Current(), "Row18");
        EXPECT_EQ(f.SelectedName(), "Row18");
        f.Key(Qt::Key_End);
        EXPECT_EQ(f.Current(), "Row30") << "End moves to the last row";
        EXPECT_EQ(f.SelectedName(), "Row30");
        // The window is filled backwards from the last row: 30 down to 21.
        EXPECT_EQ(f.Shown(), Names(21, 30));
        f.Key(Qt::Key_Home);
        EXPECT_EQ(f.Current(), "Row1");
        EXPECT_EQ(bar->value(), 0);

        // A click on a shown row goes there; a click below the cached rows moves nothing.
        QTest::mouseClick(f.Grid.viewport(), Qt::LeftButton, {}, f.Grid.CellRect(0, 4).center());
        EXPECT_EQ(f.Current(), "Row4");
        // The bar's actions move relative to the current row: a single step from 4 to 5, a page of
        // nine from 5 to 14, and the minimum back to the first row.
        bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(f.Current(), "Row5");
        bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
        EXPECT_EQ(f.Current(), "Row14");
        bar->triggerAction(QAbstractSlider::SliderToMinimum);
        EXPECT_EQ(f.Current(), "Row1");
        EXPECT_EQ(bar->value(), 0);
    }
    TGridFixture few(3);
    // Row 6 lies below the titles and the three data rows, inside the grid but on no record.
    QTest::mouseClick(few.Grid.viewport(), Qt::LeftButton, {}, QPoint(10, 6 * few.Grid.DefaultRowHeight() + 5));
    EXPECT_EQ(few.Current(), "Row1");
    // Two steps reach Row3 and the third goes past it, which is what sets Eof.
    few.Client.Next();
    few.Client.Next();
    few.Client.Next();
    ASSERT_TRUE(few.Client.Eof());
    few.Source.DataEvent(deScroll, 1);
    EXPECT_EQ(few.Grid.verticalScrollBar()->value(), 2) << "at Eof";
    EXPECT_EQ(few.Shown(), Names(1, 3)) << "past the end the rows before it are shown";
}
