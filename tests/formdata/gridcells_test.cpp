/*
 * Checks the parts behind a grid: cell texts formatted and compared by column type, the row store
 * with its stacked sort keys, and the column list that reports its changes. In the store, element
 * 0 of a row is its key and the list values start at element 1, so column 0 is read as element 1.
 * The sort keys use the same numbering, which is why sorting by column 1 leaves a 2 on top.
 */
#include "formdesign/components/cells.h"
#include "listcodec/cachelist.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// A British default locale: dd/MM/yyyy dates, ',' grouping, '.' decimals.
class BritishLocale : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FSaved = QLocale();
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }
    void TearDown() override { QLocale::setDefault(FSaved); }

private:
    QLocale FSaved;
};

QByteArray CellRow(const QList<TListValue> &values) { return TCacheList::Build(values); }

// The first elements of every row, in store order.
QByteArrayList CellsColumn(const TCells &cells, int element)
{
    QByteArrayList texts;
    for (int i = 0; i < cells.Count(); ++i)
        texts << cells.GetCell(element, i);
    return texts;
}

} // namespace

TEST_F(BritishLocale, CellTextsByColumnType)
{
    const struct
    {
        // Halves go to the even neighbour: 9.5 shows 10 and so does 10.5. Unreadable text shows as
        // zero, or as day 0 for a date, while an empty integer stays empty.
        TColumnType Type;
        // A date shows a time when its seconds are not 0. Seconds beyond a day carry over: 90000 -
        // 86400 = 3600, so day 59000 becomes the next day at 01:00. A day number out of range
        // falls back to day 0 but keeps its time part.
        const char *Text, *Shown;
    } cases[] = {
        {ctString, "apple", "apple"},
        {ctString, "", ""},
        {ctInteger, "9.5", "10"},
        {ctInteger, "10.5", "10"},
        {ctInteger, "-3", "-3"},
        {ctInteger, "abc", "0"},
        {ctInteger, "", ""},
        {ctDouble, "1234567.25", "1,234,567.25"},
        {ctDouble, "x1", "0"},
        {ctDate, "0,0", "31/12/1840"},
        {ctDate, "0", "31/12/1840"},
        {ctDate, "59000,3600", "15/07/2002 01:00"},
        {ctDate, "59000,90000", "16/07/2002 01:00"},
        {ctDate, "junk", "31/12/1840"},
        {ctDate, "999999999999,1", "31/12/1840 00:00"},
        {ctCurrency, "1234.56789", "1,234.57"},
        {ctCurrency, "nope", "0.00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatCellText(c.Type, c.Text), QString::fromUtf8(c.Shown)) << c.Type << " " << c.Text;
}

TEST(GridCells, ComparisonByColumnType)
{
    const struct
    {
        TColumnType Type;
        // Compared by value, not as shown: 9.9 and 10.1 would both display 10 yet still differ.
        // Strings ignore case, which puts "apple" before "Banana", and dates compare the day
        // before the seconds.
        const char *Less, *More;
    } cases[] = {
        {ctString, "apple", "Banana"},
        {ctInteger, "9", "10"},
        {ctInteger, "9.9", "10.1"},
        {ctDouble, "9.5", "10.25"},
        {ctCurrency, "-1", "0.001"},
        {ctDate, "59000,60", "59000,3600"},
        {ctDate, "58999,80000", "59000"},
    };
    for (const auto &c : cases) {
        EXPECT_LT(CompareCellTexts(c.Type, c.Less, c.More), 0) << c.Type << " " << c.Less;
        EXPECT_GT(CompareCellTexts(c.Type, c.More, c.Less), 0) << c.Type << " " << c.Less;
    }
    EXPECT_EQ(CompareCellTexts(ctString, "APPLE", "apple"), 0);
    EXPECT_EQ(CompareCellTexts(ctInteger, "x", "0"), 0) << "not a number reads 0";
}

// Clicks on one column sort it ascending, descending, ascending; an earlier column stays the
// next key, and rows no key tells apart keep their order.
TEST(GridCells, SortKeysAlternateAndStack)
{
    TGridColumns columns;
    columns.Add()->SetColumnType(ctInteger);
    columns.Add()->SetColumnType(ctString);
    TCells cells;
    cells.InsertRow(0, CellRow({"10", "b"}));
    cells.InsertRow(1, CellRow({"9", "a"}));
    cells.InsertRow(2, CellRow({"10", "a"}));
    // Marks the row that starts on top, so the end of the test can find where it went.
    cells.Row(0)->Key = "first";

    cells.Sort(0, columns);
    EXPECT_EQ(CellsColumn(cells, 1), (QByteArrayList{"9", "10", "10"}));
    EXPECT_EQ(CellsColumn(cells, 2), (QByteArrayList{"a", "b", "a"})) << "equal rows keep their order";
    cells.Sort(0, columns);
    EXPECT_EQ(CellsColumn(cells, 1), (QByteArrayList{"10", "10", "9"}));
    cells.Sort(0, columns);
    EXPECT_EQ(CellsColumn(cells, 1), (QByteArrayList{"9", "10", "10"}));

    // Column 1 first, column 0 (ascending) behind it.
    cells.Sort(1, columns);
    EXPECT_EQ(CellsColumn(cells, 2), (QByteArrayList{"a", "a", "b"}));
    EXPECT_EQ(CellsColumn(cells, 1), (QByteArrayList{"9", "10", "10"}));
    EXPECT_EQ(cells.SortKeys().Count(), 2);
    EXPECT_EQ(cells.SortKeys().Items(0), 2);
    EXPECT_EQ(cells.SortKeys().Items(1), 1);
    // The sort by column 1 puts both "a" rows first, 9 before 10, and leaves the marked "b" row at
    // index 2.
    EXPECT_EQ(cells.GetCell(0, 2), "first") << "the key travels with its row";
}

TEST(GridCells, StoreReadsPastTheEndAsEmpty)
{
    TCells cells(1);
    EXPECT_EQ(cells.Count(), 1);
    // An index beyond the end appends, so the new row is at 1.
    cells.InsertRow(99, "~~");
    EXPECT_EQ(cells.Count(), 2);
    EXPECT_EQ(cells.GetCell(1, 1), "") << "a placeholder is no list";
    EXPECT_EQ(cells.GetCell(1, 5), "");
    // Setting item 3 of an empty list fills 0 to 2 with clNone.
    cells.Row(1)->CellBackColors.SetItem(3, 0xFF);
    EXPECT_EQ(cells.Row(1)->CellBackColors.Count(), 4);
    EXPECT_EQ(cells.GetCellBackColor(1, 2), clNone);
    EXPECT_EQ(cells.GetCellBackColor(1, 3), 0xFF);
    EXPECT_EQ(cells.GetCellBackColor(1, 4), clNone);
    EXPECT_EQ(cells.GetRowTextColor(7), clNone);
    cells.Delete(0);
    // The colours belong to the row and move up with it.
    EXPECT_EQ(cells.GetCellBackColor(0, 3), 0xFF);

    TIntegerStack stack;
    // Pushing a value already present moves it to the top: 1, 2, 3, 1 leaves 1, 3, 2. Sort keys
    // rely on this to keep each column once.
    for (int v : {1, 2, 3, 1})
        stack.Push(v);
    EXPECT_EQ(stack.Count(), 3);
    EXPECT_EQ(stack.Items(0), 1);
    EXPECT_EQ(stack.Items(2), 2);
}

TEST(GridColumns, HiddenColumnKeepsItsWidthAndChangesAreReported)
{
    TGridColumns columns;
    QList<int> reported;
    // The column can be null, which is recorded as -1.
    columns.OnUpdate = [&](TGridColumn *c) { reported << (c ? c->Index() : -1); };
    TGridColumn *a = columns.Add();
    TGridColumn *b = columns.Add();
    EXPECT_EQ(reported, (QList<int>{0, 1}));
    reported.clear();
    b->SetWidth(80);
    b->SetWidth(80);
    EXPECT_EQ(reported, (QList<int>{1})) << "an unchanged value reports nothing";
    EXPECT_EQ(a->DisplayName(), "TGridColumn");
    a->SetCaption("Name");
    EXPECT_EQ(a->DisplayName(), "Name");

    b->SetVisible(false);
    // Hiding changes the applied width but keeps the 80, and the 0 written back while hidden must
    // not replace it.
    EXPECT_EQ(b->AppliedWidth(), 0);
    b->SetWidth(0); // the grid's width of a hidden column
    b->SetVisible(true);
    EXPECT_EQ(b->AppliedWidth(), 80);

    TGridColumns copy;
    copy.Assign(columns);
    ASSERT_EQ(copy.Count(), 2);
    EXPECT_EQ(copy.Items(0)->Caption(), "Name");
    // Moves the column itself, so pointers to it stay valid.
    b->SetIndex(0);
    EXPECT_EQ(columns.Items(0), b);
}
