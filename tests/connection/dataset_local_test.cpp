// Data set behaviour that needs no server: rows put in directly, the function text built for
// each query kind, search, field conversions and the delimiter.
#include "connection/mcachedataset.h"
#include "support/recordingnotifier.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// A data set whose rows the test supplies.
class RowsDataSet : public TMCacheDataSet
{
public:
    // The rows are only kept here and join the data set when it opens, so a test can set fields,
    // filter and queries in between.
    explicit RowsDataSet(const QList<QByteArray> &rows, QObject *parent = nullptr) : TMCacheDataSet(parent)
    {
        setObjectName("CLQ");
        FPending = rows;
    }

protected:
    void InternalOpen() override
    {
        // The base class opens first, then the rows go in one by one through AddRow, as text still
        // to be split at the delimiter.
        TMCacheDataSet::InternalOpen();
        for (const QByteArray &r : FPending)
            AddRow(r);
    }

private:
    QList<QByteArray> FPending;
};

// Walks from the first row to the end, so a filter applies and the cursor is left on the last row
// it reached.
QList<QByteArray> texts(TMCacheDataSet &ds, const QByteArray &field)
{
    QList<QByteArray> out;
    for (ds.First(); !ds.Eof(); ds.Next())
        out.append(ds.FieldByName(field).AsString());
    return out;
}

} // namespace

TEST(DataSetLocal, RowsSplitOnTheDelimiterAndNavigate)
{
    // The first row has an empty piece in the middle and the second only one piece. Without field
    // definitions there are ten fields, F0 to F9, and those with no piece read as empty text.
    RowsDataSet ds({"a~b~~d", "x"});
    ds.Open();
    EXPECT_EQ(ds.RecordCount(), 2);
    ASSERT_EQ(ds.Fields().size(), 10u);
    EXPECT_EQ(ds.FieldByName("F0").AsString(), QByteArray("a"));
    EXPECT_EQ(ds.FieldByName("F1").AsString(), QByteArray("b"));
    EXPECT_EQ(ds.FieldByName("F2").AsString(), QByteArray(""));
    EXPECT_EQ(ds.FieldByName("F3").AsString(), QByteArray("d"));
    EXPECT_EQ(ds.FieldByName("F9").AsString(), QByteArray(""));
    ds.Next();
    EXPECT_EQ(ds.RecNo(), 2);
    // A step past the last row sets Eof but stays on that row, so its fields can still be read.
    // Prior behaves alike at the top.
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.FieldByName("F0").AsString(), QByteArray("x"));
    ds.Prior();
    ds.Prior();
    EXPECT_TRUE(ds.Bof());
    EXPECT_EQ(ds.FieldByName("F0").AsString(), QByteArray("a"));
    // MoveBy returns the rows it really moved: from row 1 of 2 a move by 5 gets 1 further, and a
    // move by -3 from row 2 gets -1.
    EXPECT_EQ(ds.MoveBy(5), 1);
    EXPECT_TRUE(ds.Eof());
    EXPECT_EQ(ds.MoveBy(-3), -1);
    EXPECT_EQ(ds.RecNo(), 1);

    RowsDataSet empty({});
    empty.Open();
    EXPECT_EQ(empty.RecordCount(), 0);
    EXPECT_TRUE(empty.Eof());
    // With no current row a field is null and can still be asked for.
    EXPECT_TRUE(empty.FieldByName("F0").IsNull());
}

TEST(DataSetLocal, FilterStepsOverRefusedRows)
{
    RowsDataSet ds({"1~keep", "2~drop", "3~keep", "4~drop"});
    // The filter is handed the data set standing on the row in question, so it can read that row's
    // fields by name. After row 3 the walk meets the refused row 4 and ends.
    ds.OnFilterRecord = [](TMCacheDataSet &d, bool &accept) { accept = d.FieldByName("F1").AsString() == "keep"; };
    ds.Open();
    EXPECT_EQ(texts(ds, "F0"), (QList<QByteArray>{"1", "3"}));
    EXPECT_EQ(ds.RecordCount(), 4) << "the count is that of the row list";
}

TEST(DataSetLocal, LocateAndLookupCompareAsAsked)
{
    RowsDataSet ds({"Sample.Person~P", "Sample.Company~C", "User.Thing~P"});
    ds.Open();
    struct Case
    {
        const char *name;
        QByteArray fields;
        QVariant values;
        TLocateOptions options;
        // Row numbers start at 1, which leaves 0 free to mean no match.
        int row; // 0 when not found
    };
    // The values are a list with one entry for each name in the fields, which are split at ";". A
    // bare value is no list and finds nothing. "sample.p" matches row 1 only when both options are
    // set, since it differs from "Sample.Person" in case and in length.
    const QList<Case> cases = {
        {"exact", "F0", QVariantList{"Sample.Company"}, 0, 2},
        {"case differs, exact", "F0", QVariantList{"sample.company"}, 0, 0},
        {"case-insensitive", "F0", QVariantList{"sample.company"}, loCaseInsensitive, 2},
        {"partial and case-insensitive", "F0", QVariantList{"sample.p"}, loPartialKey | loCaseInsensitive, 1},
        {"partial alone keeps case", "F0", QVariantList{"sample.p"}, loPartialKey, 0},
        {"partial", "F0", QVariantList{"User."}, loPartialKey, 3},
        {"not an array", "F0", QVariant(QByteArray("Sample.Company")), 0, 0},
        {"two keys, both must match", "F0;F1", QVariantList{"Sample.Company", "P"}, 0, 0},
        {"two keys", "F0;F1", QVariantList{"User.Thing", "P"}, 0, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from row 1, so a search that fails must leave RecNo at 1.
        ds.First();
        EXPECT_EQ(ds.Locate(c.fields, c.values, c.options), c.row != 0);
        EXPECT_EQ(ds.RecNo(), c.row != 0 ? c.row : 1) << "a failed search does not move";
    }
    ds.First();
    // The result is a list even for one field, in the order the names were asked for, and false
    // when no row matches. Unlike Locate it leaves the cursor where it was.
    EXPECT_EQ(ds.Lookup("F0", QVariantList{"User.Thing"}, "F1"), QVariant(QVariantList{QByteArray("P")}));
    EXPECT_EQ(ds.Lookup("F0", QVariantList{"User.Thing"}, "F1;F0"),
              QVariant(QVariantList{QByteArray("P"), QByteArray("User.Thing")}));
    EXPECT_EQ(ds.Lookup("F0", QVariantList{"user.thing"}, "F1"), QVariant(false));
    EXPECT_EQ(ds.RecNo(), 1);
}

TEST(DataSetLocal, QueryTextSetsFieldsAndMastersAsLiterals)
{
    RowsDataSet master({"M1~master \"one\""});
    master.setObjectName("Master");
    master.Open();
    // The row covers each kind of escape: a quote in F1, LF and CR LF in F2, and in F3 a CR at the
    // very end, which leaves an empty literal after $c(13).
    RowsDataSet ds({"v0~a\"b~line1\nline2\r\nline3~cr\r"});
    ds.FieldDefs().clear();
    ds.FieldDefs().append({"F0", 1, TFieldType::ftString, 40, 0, false});
    ds.FieldDefs().append({"F1", 2, TFieldType::ftString, 40, 0, false});
    ds.FieldDefs().append({"F2", 3, TFieldType::ftString, 40, 0, false});
    ds.FieldDefs().append({"F3", 4, TFieldType::ftString, 40, 0, false});
    TMasterField &m = ds.AddMasterField();
    m.SetDataSource(&master);
    m.FieldName = "F1";
    m.ParamName = "P";
    ds.CacheQueries().UpdateQuery = " s ^X(F0)=F1\r\n q \"\"";
    ds.CacheQueries().SelectQuery = " q $$Rows(P)";
    ds.Open();

    // Each field is first made new, so that no variable of the same name in the job is touched,
    // and then set; the master's parameter follows, then the query with its CR LF turned into LF.
    EXPECT_EQ(ds.BuildQueryText(TMQueryKind::qkUpdate),
              QByteArray(" n F0\n s F0=\"v0\"\n"
                         " n F1\n s F1=\"a\"\"b\"\n"
                         " n F2\n s F2=\"line1\"_$c(10)_\"line2\"_$c(13,10)_\"line3\"\n"
                         " n F3\n s F3=\"cr\"_$c(13)_\"\"\n"
                         " n P\n s P=\"master \"\"one\"\"\"\n"
                         " s ^X(F0)=F1\n q \"\""));
    // A select has no current row to pass, so it gets the master parameters but none of the
    // fields.
    EXPECT_EQ(ds.BuildQueryText(TMQueryKind::qkSelect), QByteArray(" n P\n s P=\"master \"\"one\"\"\"\n q $$Rows(P)"));

    // A name that would not stand as a variable in server code is refused.
    m.ParamName = "P=1 k ^X";
    // Values are quoted, but names go into the text bare. This one would turn the set into " s P=1
    // k ^X=..." and add a command of its own.
    EXPECT_THROW(ds.BuildQueryText(TMQueryKind::qkSelect), ETolvanUserError);
}

TEST(DataSetLocal, TypedFieldsReadAndSendTheirText)
{
    // $HOROLOG text is a day and the seconds since midnight, so 3600 is one o'clock. The same text
    // is read as date with time, as date and as time, and "abc" stands in an integer field.
    RowsDataSet ds({"58074,3600~58074,3600~58074,3600~42~1.5~abc~1"});
    ds.FieldDefs().clear();
    const QList<TFieldType> types = {TFieldType::ftDateTime, TFieldType::ftDate,  TFieldType::ftTime,
                                     TFieldType::ftInteger,  TFieldType::ftFloat, TFieldType::ftInteger,
                                     TFieldType::ftBoolean};
    for (int i = 0; i < types.size(); ++i)
        ds.FieldDefs().append({"F" + QByteArray::number(i), i + 1, types[i], 0, 0, false});
    ds.Open();
    // Day 58074 of $HOROLOG is day 730120 of the time-stamp calendar.
    EXPECT_DOUBLE_EQ(ds.FieldByName("F0").AsDateTime(), 730120 - 693594 + 3600.0 / 86400);
    // The value goes back by the reverse way: 730120 - 58074 = 672046 is the distance between the
    // two day counts, and taking it off gives 58074 again.
    EXPECT_EQ(ds.FieldValueText(ds.FieldByName("F0")), QByteArray("58074,3600"));
    // A date field drops the seconds. A time field drops the day instead, which leaves day 0 of
    // the time-stamp calendar, and 0 - 672046 is sent as its day.
    EXPECT_EQ(ds.FieldValueText(ds.FieldByName("F1")), QByteArray("58074,0"));
    EXPECT_EQ(ds.FieldValueText(ds.FieldByName("F2")), QByteArray("-672046,3600"));
    EXPECT_EQ(ds.FieldByName("F3").AsInteger(), 42);
    EXPECT_EQ(ds.FieldValueText(ds.FieldByName("F4")), QByteArray("1.5"));
    // Text that is no number raises when it is read as an integer and does not turn into 0.
    // Opening the data set did not mind it.
    EXPECT_THROW(ds.FieldByName("F5").AsInteger(), ETolvanUserError);
    EXPECT_EQ(ds.FieldValueText(ds.FieldByName("F6")), QByteArray("1"));
}

TEST(DataSetLocal, DelimiterTakesTheFirstCharacterOnly)
{
    TMListQuery q;
    EXPECT_EQ(q.Delimiter(), QByteArray("~"));
    // Of ",;" only the comma is taken. An empty string changes nothing, so there is always a
    // delimiter to split rows with.
    q.SetDelimiter(",;");
    EXPECT_EQ(q.Delimiter(), QByteArray(","));
    q.SetDelimiter("");
    EXPECT_EQ(q.Delimiter(), QByteArray(","));
    // A failed open must leave the query closed, so that it can be given a connection and opened
    // again.
    EXPECT_THROW(q.Open(), EMListQueryError) << "no connection";
    EXPECT_FALSE(q.Active());
}
