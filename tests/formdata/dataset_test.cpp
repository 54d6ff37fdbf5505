/*
 * Drives data sets through opening, moving, editing and bookmarks with rows supplied by lambdas or
 * by an in-memory client data set, and compares what a data link hears with literal event lists.
 * TDataFixture ties a set, a source and a link together, and Take() empties the record between
 * steps, so an expectation covers the events since the previous Take(). The master and detail
 * tests count openings instead, because a detail follows its master by reopening. The last test
 * lets one client data set jump to a bookmark and another walk to it, and requires the same
 * position, field text and events from both.
 */
#include "formdesign/components/clientdataset.h"
#include "formdesign/components/fdataset.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

struct TEvent
{
    // Events are compared by number and in order, so a test fails when the right events come in
    // the wrong sequence.
    int Event;
    // For event 3 this is a signed distance: 1 after Next, -799 after a long jump back. The 1 and
    // 6 events in these tests carry 0.
    qintptr Info;
    bool operator==(const TEvent &) const = default;
};

void PrintTo(const TEvent &e, std::ostream *os) { *os << "(" << e.Event << "," << e.Info << ")"; }

// A data set on a data source with a recording link.
struct TDataFixture
{
    // The set is held by its base type, so a test that passes a derived set casts *DataSet back to
    // reach the extra methods.
    explicit TDataFixture(std::unique_ptr<TFDataSet> set = std::make_unique<TRDataSet>()) : DataSet(std::move(set))
    {
        Source.SetDataSet(DataSet.get());
        // Set before the link joins the source, so whatever joining sends is recorded too. The
        // lambda keeps this, which ties it to the fixture's address.
        Link.OnDataEvent = [this](TFDataLink *, int event, qintptr info) { Events.push_back({event, info}); };
        Link.SetDataSource(&Source);
    }
    // A bare Take() is used to throw away the events of a preparing step.
    std::vector<TEvent> Take() { return std::exchange(Events, {}); }

    // Declared first and therefore destroyed last: the link and the source go while the set still
    // exists.
    std::unique_ptr<TFDataSet> DataSet;
    TFDataSource Source;
    TFDataLink Link;
    std::vector<TEvent> Events;
};

QByteArray Row(const QList<TListValue> &values) { return TCacheList::Build(values); }

} // namespace

TEST(FieldDefs, NewDefinitionTakesTheNextNumberAndTypesPickTheirFieldClass)
{
    TRDataSet dataSet;
    TFFieldDefs &defs = dataSet.FieldDefs();
    EXPECT_EQ(defs.Add()->FieldName, "Field1");
    defs.Items(0)->FieldName = "Field7";
    defs.Add()->FieldName = "FieldX";
    // The new number is one more than the largest found after "Field", not the count plus one:
    // Field7 gives 7, FieldX gives none, so the third definition is Field8.
    TFFieldDef *added = defs.Add();
    EXPECT_EQ(added->FieldName, "Field8");
    EXPECT_EQ(added->FieldType, ftString);
    EXPECT_EQ(added->Size, 50);

    // The class does not follow from the type's name: ftAutoInc and ftOraBlob give a string field,
    // while ftLargeint gives an integer field.
    const struct { TFieldType Type; const char *Class; } cases[] = {
        {ftAutoInc, "TFStringField"}, {ftMemo, "TFStreamField"}, {ftBlob, "TFBlobField"},
        {ftLargeint, "TFIntegerField"}, {ftCurrency, "TFCurrencyField"}, {ftOraBlob, "TFStringField"},
        {ftDataSet, "TFStreamField"}, {ftFMTBcd, "TFStringField"}, {ftTime, "TFTimeField"}};
    for (const auto &c : cases)
        EXPECT_EQ(dataSet.GetFieldClass(c.Type), c.Class) << c.Type;

    // Fields follow their definitions; deleting a definition frees the fields until Init.
    dataSet.Init();
    ASSERT_EQ(dataSet.FieldCount(), 3);
    // FindField ignores case and answers null for an unknown name, where FieldIndex wants the
    // exact case and throws.
    EXPECT_EQ(dataSet.FindField("fieldx"), dataSet.Field(1));
    // One deletion empties the whole field list although two definitions remain, so a field
    // pointer taken earlier must not be used afterwards.
    defs.Delete(0);
    EXPECT_EQ(dataSet.FieldCount(), 0);
    EXPECT_EQ(dataSet.FindField("FieldX"), nullptr);
}

TEST(FDataSet, NavigationEventsBookmarksAndEnd)
{
    TDataFixture f;
    TFDataSet &ds = *f.DataSet;
    ds.FieldDefs().Add();

    // Without OnCheckEOF the first row is already the end.
    ds.Open();
    EXPECT_EQ(f.Take(), (std::vector<TEvent>{{6, 0}, {1, 0}}));
    EXPECT_TRUE(ds.Eof());
    ds.Last();
    EXPECT_TRUE(f.Take().empty());
    ds.Close();
    f.Take();

    int asked = 0;
    bool answer = false;
    // Set while the set is closed, so the reopened set puts its first question about the end to
    // this handler.
    ds.OnCheckEOF = [&](TFDataSet *, bool &eof) { ++asked; eof = answer; };
    ds.Open();
    f.Take();
    EXPECT_FALSE(ds.Eof());
    EXPECT_FALSE(ds.Eof());
    EXPECT_EQ(asked, 1) << "asked once per position";

    // Prior at the first row sends nothing.
    ds.Prior();
    EXPECT_TRUE(f.Take().empty());

    // The bookmark text counts the steps from the first row, and the first row itself is "" rather
    // than "0". A step forward is sent as {3, 1}, while Prior and First send {1, 0} with no
    // distance.
    struct { const char *Step; QString Bookmark; std::vector<TEvent> Sent; } steps[] = {
        {"Next", "1", {{3, 1}}}, {"Next", "2", {{3, 1}}}, {"Prior", "1", {{1, 0}}}, {"First", "", {{1, 0}}}};
    for (const auto &s : steps) {
        const QByteArray step = s.Step;
        if (step == "Next")
            ds.Next();
        else if (step == "Prior")
            ds.Prior();
        else
            ds.First();
        EXPECT_EQ(ds.BookmarkText(), s.Bookmark) << s.Step;
        EXPECT_EQ(f.Take(), s.Sent) << s.Step;
    }

    ds.MoveBy(0);
    EXPECT_TRUE(f.Take().empty());

    // The end comes after one step: MoveBy(3) moves one and reports it once.
    int nexts = 0;
    ds.OnNext = [&](TFDataSet *) { ++nexts; };
    // The end depends on the steps made: the first step runs OnNext, nexts becomes 1, and 1 >= 1
    // stops the move. The distance sent is the 1 row moved, not the 3 asked for, and {1, 0}
    // follows it.
    ds.OnCheckEOF = [&](TFDataSet *, bool &eof) { eof = nexts >= 1; };
    ds.MoveBy(3);
    EXPECT_EQ(f.Take(), (std::vector<TEvent>{{3, 1}, {1, 0}}));
    EXPECT_EQ(nexts, 1);

    // Going to the row one is already on still sends an event, with distance 0, unlike MoveBy(0),
    // which is silent.
    ds.GotoBookmark(ds.GetBookmark());
    EXPECT_EQ(f.Take(), (std::vector<TEvent>{{3, 0}}));

    // The base comparison answers 0 for two different bookmarks, so 0 from it does not prove that
    // they name the same row.
    EXPECT_EQ(ds.CompareBookmarks("1", "2"), 0);
}

TEST(FDataSet, RowHooksFillFieldsAndMalformedRowsEmptyThem)
{
    TDataFixture f;
    TFDataSet &ds = *f.DataSet;
    ds.FieldDefs().Add();
    ds.FieldDefs().Add()->FieldType = ftInteger;
    QList<QByteArray> rows = {Row({"a", 1}), QByteArray("\x20x"), Row({"c"})};
    int at = 0;
    ds.OnGetRowMode = [](TFDataSet *) { return 1; };
    ds.OnNextRow = [&](TFDataSet *, bool &eof, QByteArray &row) {
        // value() gives an empty row past the end of the list, so the extra call at the end is
        // harmless here. at is raised before the test below: the third row leaves 3 > 3 false, and
        // the fourth call makes it 4 > 3. The end is thus told one call after the last row, not
        // together with it.
        row = rows.value(at++);
        eof = at > rows.size();
    };
    ds.Open();
    // Open takes no row from OnNextRow: "a" arrives with the first Next, whose bookmark is
    // therefore "1".
    ds.Next();
    EXPECT_EQ(ds.Field(0)->Value, "a");
    EXPECT_EQ(ds.Field(1)->GetAsString(), "1");
    EXPECT_EQ(ds.BookmarkText(), "1");
    ds.Next();
    // The unreadable second row clears both fields instead of leaving "a" and 1 from the row
    // before, and the walk goes on to the third row.
    EXPECT_EQ(ds.Field(0)->Value, "");
    EXPECT_EQ(ds.Field(1)->Value, "");
    ds.Next();
    EXPECT_EQ(ds.Field(0)->Value, "c");
    EXPECT_EQ(ds.Field(1)->Value, "") << "a short row leaves the rest empty";
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    // The fourth Next finds the end and is not counted, so the bookmark stays at the third row.
    EXPECT_EQ(ds.BookmarkText(), "3");
}

TEST(FDataSet, PostAndCancelOutsideEditStateChangeNothing)
{
    TRDataSet ds;
    bool posted = false;
    // Assigns both flags, so posted tells later whether the handler was called at all.
    ds.OnPost = [&](TFDataSet *, bool &complete) { posted = complete = true; };
    ds.OnCancel = [&](TFDataSet *, bool &complete) { complete = true; };
    EXPECT_FALSE(ds.Post());
    EXPECT_FALSE(ds.Cancel());
    EXPECT_FALSE(ds.IsEditing());
    EXPECT_FALSE(posted);

    // A field setter stores nothing without OnEdit; with it the edit guard posts before a move.
    ds.FieldDefs().Add();
    ds.Open();
    // With no OnEdit to answer complete, the set does not enter the edit state and the text is
    // dropped without an exception.
    ds.Field(0)->SetAsString("x");
    EXPECT_EQ(ds.Field(0)->Value, "");
    ds.OnEdit = [](TFDataSet *, bool &complete) { complete = true; };
    ds.Field(0)->SetAsString("x");
    EXPECT_EQ(ds.Field(0)->Value, "x");
    EXPECT_TRUE(ds.IsEditing());
    // The OnPost handler from the top of the test answers here. It was not called by the Post()
    // outside the edit state, so posted turns true through this move.
    ds.Next();
    EXPECT_TRUE(posted);
    EXPECT_FALSE(ds.IsEditing());
}

TEST(FDataSet, FieldIndexNamesTheMissingField)
{
    TRDataSet ds;
    ds.FieldDefs().Add()->FieldName = "Total";
    EXPECT_EQ(ds.FieldIndex("Total"), 0);
    // A try block instead of EXPECT_THROW, because the message must name the missing field as
    // well.
    try {
        ds.FieldIndex("Amount");
        FAIL() << "no exception";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), "Field \"Amount\" not found");
    }
    EXPECT_THROW(ds.FieldIndex("total"), ETolvanUserError) << "exact case";
}

TEST(MasterDetail, CyclesAreRefusedAndKeepTheOldMaster)
{
    TRDataSet a, b, c;
    TFDataSource sa, sb, sc;
    sa.SetDataSet(&a);
    sb.SetDataSet(&b);
    sc.SetDataSet(&c);

    a.SetMasterSource(&sc);
    b.SetMasterSource(&sa);
    // The chain is followed through the sources: sb is on b, b has sa as its master source, and sa
    // is on a. Accepting sb would make a its own master two steps away.
    EXPECT_THROW(a.SetMasterSource(&sb), ETolvanUserError);
    EXPECT_EQ(a.MasterSource(), &sc) << "a refused master leaves the old one";
    // The failed attempt neither drops the old link nor adds a second one.
    EXPECT_EQ(sc.LinkCount(), 1);
    try {
        // The shortest circle: sc is on c itself.
        c.SetMasterSource(&sc);
        FAIL() << "own master accepted";
    } catch (const ETolvanUserError &e) {
        EXPECT_EQ(e.message(), "Cyclical dependence does not allowed.");
    }
    EXPECT_EQ(c.MasterSource(), nullptr);

    // Destroying the master data source makes its details forget it.
    {
        TFDataSource gone;
        // Declared after gone and so destroyed before it. When the source goes it has already lost
        // its data set, and c must still be released.
        TRDataSet m;
        gone.SetDataSet(&m);
        c.SetMasterSource(&gone);
        EXPECT_EQ(c.MasterSource(), &gone);
    }
    EXPECT_EQ(c.MasterSource(), nullptr);
}

TEST(MasterDetail, DetailsReopenWhenTheMasterMovesAndCirclesEnd)
{
    TRDataSet master, detail;
    TFDataSource masterSource, detailSource;
    masterSource.SetDataSet(&master);
    detailSource.SetDataSet(&detail);
    int opened = 0;
    detail.OnOpen = [&](TFDataSet *) { ++opened; };
    detail.SetMasterSource(&masterSource);

    master.Open();
    master.Next();
    EXPECT_EQ(opened, 0) << "a closed detail stays closed";
    EXPECT_FALSE(detail.Active());

    detail.Open();
    // The detail's own Open was counted too, so the count starts again before the master moves.
    opened = 0;
    master.Next();
    EXPECT_EQ(opened, 1);
    EXPECT_TRUE(detail.Active());

    // A circle closed afterwards through DataSet: master's master is detail's source.
    TRDataSet other;
    TFDataSource otherSource;
    otherSource.SetDataSet(&other);
    // The order matters: otherSource is still on an unrelated set here, so no circle exists when
    // the master is given. The next line closes it by changing the source's set, and that call is
    // accepted.
    master.SetMasterSource(&otherSource);
    otherSource.SetDataSet(&detail);
    int masterOpened = 0;
    master.OnOpen = [&](TFDataSet *) { ++masterOpened; };
    opened = 0;
    master.Next();
    EXPECT_EQ(opened, 1);
    // Whether the circle leads back to the set that moved is left open; what counts is that the
    // chain of reopenings stops after at most one round.
    EXPECT_LE(masterOpened, 1);
    opened = masterOpened = 0;
    detail.Next();
    EXPECT_EQ(masterOpened, 1);
    EXPECT_LE(opened, 1);
}

TEST(DataSource, DestroyedSourcesAndSetsLeaveNoDanglingNames)
{
    auto source = std::make_unique<TFDataSource>();
    auto dataSet = std::make_unique<TRDataSet>();
    source->SetDataSet(dataSet.get());
    EXPECT_EQ(dataSet->DataSource(), source.get());
    dataSet.reset();
    EXPECT_EQ(source->DataSet(), nullptr);

    TRDataSet kept;
    source->SetDataSet(&kept);
    bool told = false;
    auto link = std::make_unique<TFDataLink>();
    // told is set before the throw, so the test can see that the handler ran. The exception has to
    // be caught during the source's destruction, since one escaping a destructor would normally
    // end the program.
    link->OnDestroy = [&](TFDataLink *) { told = true; throw ETolvanUserError("swallowed"); };
    link->SetDataSource(source.get());
    source.reset();
    EXPECT_TRUE(told);
    EXPECT_EQ(link->DataSource(), nullptr);
    EXPECT_EQ(kept.DataSource(), nullptr);
}

TEST(ClientDataSet, WalksItsRowsAndBookmarksFindTheirRows)
{
    TDataFixture f(std::make_unique<TClientDataSet>());
    auto &ds = static_cast<TClientDataSet &>(*f.DataSet);
    ds.FieldDefs().Add();
    ds.FieldDefs().Add();

    // Adding a row to a closed set opens it and places it on that row.
    ds.AddRow(Row({"one", "1"}));
    EXPECT_TRUE(ds.Active());
    EXPECT_EQ(ds.RowIndex(), 0);
    EXPECT_EQ(ds.Field(0)->Value, "one");
    ds.AddRow(Row({"two"}));
    f.Take();

    ds.Next();
    ds.Next();
    EXPECT_TRUE(ds.Eof());
    // Two steps from the first of two rows lead past the end. RowIndex is then 3 while the
    // bookmark is "2", so the two numbers are not interchangeable, and the fields keep the text of
    // the last row.
    EXPECT_EQ(ds.RowIndex(), 3);
    EXPECT_EQ(ds.Field(0)->Value, "two");
    EXPECT_EQ(ds.Field(1)->Value, "") << "short row";
    EXPECT_EQ(ds.RowBookmark(), "2");
    ds.Next();
    EXPECT_EQ(ds.RowBookmark(), "2") << "no step past the end";
    // Coming back from past the end changes the bookmark from "2" to "1" but shows the same row,
    // "two".
    ds.Prior();
    EXPECT_EQ(ds.Field(0)->Value, "two");
    EXPECT_EQ(ds.RowBookmark(), "1");

    ds.First();
    f.Take();
    ds.Prior();
    EXPECT_TRUE(f.Take().empty());
    EXPECT_EQ(ds.RowBookmark(), "");

    ds.AddRow(Row({"three"}));
    ds.Last();
    EXPECT_EQ(ds.Field(0)->Value, "three");
    // Bookmark "2" now names a real row, the third. With two rows the same text stood for the
    // place past the end.
    EXPECT_EQ(ds.RowBookmark(), "2");
    ds.GotoBookmark("1");
    EXPECT_EQ(ds.Field(0)->Value, "two");

    ds.AddRow(QByteArray("\x20x"));
    ds.Last();
    EXPECT_EQ(ds.Field(0)->Value, "");

    // Row text is in the server's code page.
    ds.AddRow(Row({QByteArray("\xC0\xE1")}));
    ds.Last();
    EXPECT_EQ(ds.Field(0)->Value, ToUnicode("\xC0\xE1"));
    // One character for each byte, and the check below rules out a plain Latin-1 copy, which would
    // give 0xC0, less than 0x100.
    EXPECT_EQ(ds.Field(0)->Value.size(), 2);
    EXPECT_GE(ds.Field(0)->Value.at(0).unicode(), 0x100);

    ds.ClearRows();
    EXPECT_EQ(f.Take().back(), (TEvent{1, 0}));
    EXPECT_TRUE(ds.Eof());
    ds.AddRow(Row({"x"}));
    // Close discards the rows as well as the active state, so a closed client set has to be filled
    // again.
    ds.Close();
    EXPECT_FALSE(ds.Active());
    EXPECT_TRUE(ds.Rows().isEmpty());
    EXPECT_EQ(ds.Field(0)->Value, "");
}

namespace {

// A client data set that counts its row loads, and one that reaches bookmarks by the walk of
// the data set base, step by step: what a direct jump must agree with.
class TCountingClientDataSet : public TClientDataSet
{
public:
    void LoadRow() override
    {
        ++Loads;
        TClientDataSet::LoadRow();
    }
    int Loads = 0;
};

class TWalkingClientDataSet : public TClientDataSet
{
public:
    // The qualified call skips the override in TClientDataSet and runs the base version.
    void GotoBookmark(const QString &bookmark) override { TFDataSet::GotoBookmark(bookmark); }
};

} // namespace

TEST(ClientDataSet, GotoBookmarkEndsWhereTheWalkEndsAndLoadsOneRow)
{
    enum TStart { AtFirst, AtFourth, PastEnd, BackAtFirst, AddedPastEnd };
    const struct { TStart Start; const char *Name; } starts[] = {
        {AtFirst, "first row"}, {AtFourth, "fifth row"}, {PastEnd, "past the end"},
        {BackAtFirst, "first row after Next, Prior"}, {AddedPastEnd, "a row added past the end"}};
    // With six rows, "5" is the last row, "6" the place just behind it and "9" far beyond. The
    // last four are not plain row numbers. No result is written down for any target: the walk sets
    // the standard.
    const char *targets[] = {"", "0", "1", "3", "5", "6", "9", "x", " 2", "-1", "04"};
    for (const auto &start : starts) {
        for (const char *target : targets) {
            SCOPED_TRACE(std::string(start.Name) + " to \"" + target + "\"");
            TDataFixture jumping(std::make_unique<TCountingClientDataSet>());
            TDataFixture walking(std::make_unique<TWalkingClientDataSet>());
            for (TDataFixture *f : {&jumping, &walking}) {
                auto &ds = static_cast<TClientDataSet &>(*f->DataSet);
                ds.FieldDefs().Add();
                for (int i = 0; i < 6; ++i)
                    ds.AddRow(Row({QByteArray("r") + QByteArray::number(i)}));
                switch (start.Start) {
                case AtFirst: break;
                // Four steps from r0, so the set stands on r4.
                case AtFourth: ds.MoveBy(4); break;
                case PastEnd: ds.MoveBy(10); break;
                case BackAtFirst: ds.Next(); ds.Prior(); break;
                case AddedPastEnd: ds.MoveBy(10); ds.AddRow(Row({"r6"})); break;
                }
                f->Take();
            }
            auto &jump = static_cast<TCountingClientDataSet &>(*jumping.DataSet);
            auto &walk = static_cast<TClientDataSet &>(*walking.DataSet);
            // Filling and positioning load rows too, so only the difference is judged.
            const int loadsBefore = jump.Loads;
            jump.GotoBookmark(target);
            walk.GotoBookmark(target);
            EXPECT_EQ(jump.RowIndex(), walk.RowIndex());
            EXPECT_EQ(jump.RowBookmark(), walk.RowBookmark());
            EXPECT_EQ(jump.Field(0)->Value, walk.Field(0)->Value);
            EXPECT_EQ(jumping.Take(), walking.Take());
            // A row added while standing past the end is left out of the load limit, but its
            // position, text and events must still agree with the walk.
            if (start.Start != AddedPastEnd) {
                EXPECT_LE(jump.Loads - loadsBefore, 1) << "the row reached is the only row loaded";
            }
        }
    }

    // Far back and forth through many rows: one load each way.
    TDataFixture f(std::make_unique<TCountingClientDataSet>());
    auto &ds = static_cast<TCountingClientDataSet &>(*f.DataSet);
    ds.FieldDefs().Add();
    for (int i = 0; i < 1000; ++i)
        ds.AddRow(Row({i}));
    ds.MoveBy(900);
    f.Take();
    ds.Loads = 0;
    ds.GotoBookmark("100");
    EXPECT_EQ(ds.Field(0)->Value, "100");
    // The distance sent is one less than the gap between the rows: 900 to 100 is 800 back, sent as
    // -799, and 100 to 950 is 850 forward, sent as 849. The comparison above holds the jump to the
    // walk's numbers.
    EXPECT_EQ(f.Take(), (std::vector<TEvent>{{3, -799}}));
    ds.GotoBookmark("950");
    EXPECT_EQ(ds.Field(0)->Value, "950");
    EXPECT_EQ(f.Take(), (std::vector<TEvent>{{3, 849}}));
    EXPECT_EQ(ds.Loads, 2);
}
