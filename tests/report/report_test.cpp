// The report pack: its stream and what the reader refuses, field expressions, the engine's walk
// over a client data set with every data-set call recorded, pictures from blob fields, and the
// pages painted, printed and written as PDF.
#include "platform/report/frdataset.h"
#include "platform/report/report.h"
#include "platform/report/reportengine.h"
#include "platform/report/reportpainter.h"

#include "formdesign/components/clientdataset.h"
#include "formdesign/components/fielddefs.h"
#include "listcodec/cachelist.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPrinter>
#include <QTemporaryDir>
#include <QtEndian>

#include <gtest/gtest.h>

namespace {

// A data set that records every call the report pack makes and passes it on.
class RecordingDataSet : public TfrDataset
{
public:
    // Keeps a reference, so the wrapped data set has to outlive the recorder.
    explicit RecordingDataSet(TfrDataset &inner) : FInner(inner) {}
    // The log in order of the calls. IsActive and GetFieldNames are passed on without an entry, so
    // an expected sequence must not list them.
    QStringList Calls;

    void Init() override { Calls << "Init"; FInner.Init(); }
    void Finish() override { Calls << "Finish"; FInner.Finish(); }
    void First() override { Calls << "First"; FInner.First(); }
    void Next() override { Calls << "Next"; FInner.Next(); }
    void Prior() override { Calls << "Prior"; FInner.Prior(); }
    bool Eof() override
    {
        // The inner data set is asked before the entry is written, because the entry carries the
        // answer. This lets a test see at which row the walk ended.
        const bool eof = FInner.Eof();
        Calls << (eof ? "Eof=1" : "Eof=0");
        return eof;
    }
    bool IsActive() const override { return FInner.IsActive(); }
    void Open() override { Calls << "Open"; FInner.Open(); }
    TfrField *FindReportField(const QString &name) const override
    {
        // The interface declares this method const, yet the call has to be logged, so the
        // constness of Calls is cast away. That is allowed as long as the recorder itself is not a
        // const object.
        const_cast<QStringList &>(Calls) << "FindField " + name;
        TfrField *field = FInner.FindReportField(name);
        // An unknown field stays null for the caller, with no wrapper around it, so the engine's
        // handling of missing fields is tested too.
        if (!field)
            return nullptr;
        // Each successful lookup replaces the wrapper of the one before, so a field pointer is
        // valid only until the next field is found. The caller has to read the value first.
        FField = std::make_unique<Field>(*field, const_cast<QStringList &>(Calls));
        return FField.get();
    }
    void GetFieldNames(QStringList &list) const override { FInner.GetFieldNames(list); }
    QString GetBookmark() const override
    {
        const_cast<QStringList &>(Calls) << "GetBookmark";
        return FInner.GetBookmark();
    }
    void GotoBookmark(const QString &b) override { Calls << "GotoBookmark"; FInner.GotoBookmark(b); }
    void FreeBookmark(const QString &b) override { Calls << "FreeBookmark"; FInner.FreeBookmark(b); }
    int CompareBookmarks(const QString &a, const QString &b) override
    {
        Calls << "CompareBookmarks";
        return FInner.CompareBookmarks(a, b);
    }

private:
    // Passes a field's calls on and logs the two that read its value, as text or as a stream.
    // Name, width, type and validity are not logged. Both references have to outlive the wrapper.
    struct Field : TfrField
    {
        Field(TfrField &f, QStringList &calls) : F(f), Calls(calls) {}
        TfrField &F;
        QStringList &Calls;
        void GetFieldName(QString &name) const override { F.GetFieldName(name); }
        int GetWidth() const override { return F.GetWidth(); }
        int GetFieldTypeOrdinal() const override { return F.GetFieldTypeOrdinal(); }
        QString GetAsString() const override
        {
            Calls << "GetAsString";
            return F.GetAsString();
        }
        void SaveToStream(QByteArray &s) const override
        {
            Calls << "SaveToStream";
            F.SaveToStream(s);
        }
        bool IsValid() const override { return F.IsValid(); }
    };
    TfrDataset &FInner;
    mutable std::unique_ptr<Field> FField;
};

// The order of these calls fixes the order of the values in a row's list.
void AddField(TFDataSet &dataSet, const QString &name, TFieldType type)
{
    TFFieldDef *def = dataSet.FieldDefs().Add();
    def->FieldName = name;
    def->FieldType = type;
}

TfrView Memo(const QString &name, const QRect &bounds, const QString &text)
{
    return {TfrViewKind::vkMemo, name, bounds, text};
}

// Title, a master-data band over People and a page footer.
TfrReport PeopleReport()
{
    // The new report's single page keeps its default size and margins. The expected positions in
    // the engine tests count on them: a height of 1123 and a margin of 38.
    TfrReport report;
    TfrPage &page = report.Pages.first();
    page.Bands = {
        {TfrBandType::btReportTitle, 30, {}, {Memo("Memo1", QRect(0, 0, 300, 20), "People")}},
        {TfrBandType::btMasterData, 24, "People",
         {Memo("Memo2", QRect(0, 0, 300, 20), "Name: [People.\"Name\"]"), {TfrViewKind::vkLine, "Line1", QRect(0, 22, 300, 0), {}}}},
        {TfrBandType::btPageFooter, 20, {}, {Memo("Memo3", QRect(0, 0, 200, 20), "End of list")}},
    };
    return report;
}

// Lines and pictures are skipped, so the result is the text in the order it was laid out. Indices
// into Objects itself still count the skipped ones.
QStringList MemoTexts(const TfrPreparedPage &page)
{
    QStringList texts;
    for (const TfrPreparedObject &o : page.Objects)
        if (o.Kind == TfrViewKind::vkMemo)
            texts << o.Text;
    return texts;
}

// Frames a list as the stream does: its length in four bytes, lowest byte first, then the list.
// The tests build streams by hand with it that the report itself would not write.
QByteArray Record(const QList<TListValue> &values)
{
    const QByteArray list = TCacheList::Build(values);
    char length[4];
    qToLittleEndian<quint32>(quint32(list.size()), length);
    return QByteArray(length, 4) + list;
}

// The mark "KRPT" and the version in two bytes, lowest byte first. The default is the version the
// reader accepts.
QByteArray Header(quint16 version = 1)
{
    char v[2];
    qToLittleEndian<quint16>(version, v);
    return QByteArray("KRPT") + QByteArray(v, 2);
}

// A whole image file in memory, as a blob field would deliver it. One plain colour lets the
// painted result be checked at a single pixel.
QByteArray RedBmp()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return buffer.data();
}

// Counts page objects in the plain text of the file. "/Type /Page" is 11 characters long, so the
// character at + 11 tells a page from the "/Type /Pages" node that groups them, which is not
// counted.
int PdfPageCount(const QByteArray &pdf)
{
    int pages = 0;
    for (qsizetype at = pdf.indexOf("/Type /Page"); at >= 0; at = pdf.indexOf("/Type /Page", at + 1))
        if (pdf.mid(at + 11, 1) != "s")
            ++pages;
    return pages;
}

} // namespace

TEST(ReportStream, AReportReadsBackEqualAndItsNameStaysOutOfTheStream)
{
    TfrReport report = PeopleReport();
    // A name other than the default, so that finding the default after reading shows that the
    // stream does not carry it.
    report.Name = "Sales";
    // A second page with its own size and margin and no bands, so that the reader has to keep
    // pages apart and accept an empty one.
    report.Pages.append(TfrPage{600, 800, 20, {}});
    const QByteArray stream = report.SaveToStream();
    EXPECT_TRUE(stream.startsWith("KRPT"));

    TfrReport read;
    read.LoadFromStream(stream);
    EXPECT_EQ(read, report);
    EXPECT_EQ(read.Name, TfrReport::DefaultName());
    // Saving what was read gives the same bytes, which would also catch a written value that the
    // comparison of reports overlooks.
    EXPECT_EQ(read.SaveToStream(), stream);
}

TEST(ReportStream, TheReaderRefusesWhatIsNotAWholeReportOfThisVersionAndKeepsTheReport)
{
    // Width, height and margin. The records here are valid pieces, and the cases below cut,
    // reorder or replace them.
    const QByteArray page = Record({"P", 794, 1123, 38});
    const QByteArray band = Record({"B", 1, 40, "People"});
    const QByteArray end = Record({"E"});
    QByteArray manyPages = Header();
    // The <= adds one page more than the limit, so the stream is refused for the smallest number
    // that is too many. The loop over the objects does the same.
    for (int i = 0; i <= TfrReport::MaxPages; ++i)
        manyPages += page;
    QByteArray manyObjects = Header() + page + band;
    for (int i = 0; i <= TfrReport::MaxViews; ++i)
        manyObjects += Record({"L", "Line", 0, 0, 10, 0, ""});
    struct Case
    {
        const char *what;
        QByteArray data;
    };
    // Data with zero bytes is given its length, since a literal would otherwise end at the first
    // zero. The record longer than the data claims 0xFFFF = 65535 bytes with one page record
    // behind it. The page smaller than its margins is 50 wide where they take 2 * 38 = 76.
    const Case cases[] = {
        {"empty", {}},
        {"another pack's report", QByteArray("\x00\x01TfrReport data", 16)},
        {"another version", Header(2) + page + end},
        {"no end", Header() + page + band},
        {"a record longer than the data", Header() + QByteArray("\xff\xff\x00\x00", 4) + page},
        {"a record cut inside its length", Header() + page + QByteArray("\x05\x00", 2)},
        {"a band before any page", Header() + band + end},
        {"an object before any band", Header() + page + Record({"M", "Memo1", 0, 0, 10, 10, "x"}) + end},
        {"an unknown record", Header() + page + Record({"X", 1}) + end},
        {"a band of no known type", Header() + page + Record({"B", 7, 40, ""}) + end},
        {"a negative size", Header() + page + band + Record({"M", "Memo1", -5, 0, 10, 10, "x"}) + end},
        {"a size past the limit", Header() + Record({"P", 99999, 1123, 38}) + end},
        {"a page smaller than its margins", Header() + Record({"P", 50, 1123, 38}) + end},
        {"a damaged list", Header() + QByteArray("\x03\x00\x00\x00\x09\x01\x41", 7) + end},
        {"data after the end", Header() + page + end + page},
        {"no page", Header() + end},
        {"too many pages", manyPages + end},
        {"too many objects", manyObjects + end},
    };
    for (const Case &c : cases) {
        // A report with content, not an empty one, so that a reader which clears or fills the
        // report before it has accepted the whole stream is caught by the comparison below.
        TfrReport report = PeopleReport();
        EXPECT_THROW(report.LoadFromStream(c.data), EReportError) << c.what;
        EXPECT_EQ(report, PeopleReport()) << c.what;
    }
}

TEST(ReportExpressions, OnlyADataSetNameAndAQuotedFieldMakeAnExpression)
{
    // Two expressions may stand side by side with no empty text part between them, so the split
    // gives text, field, text, field, text.
    const QList<TfrTextPart> parts = SplitMemoText("Total [Orders.\"Sum\"] of [Orders.\"Count\"][x] [A.B] [1.\"x\"]");
    ASSERT_EQ(parts.size(), 5);
    EXPECT_EQ(parts[0].Text, "Total ");
    EXPECT_EQ(parts[1].Ref.DataSet, "Orders");
    EXPECT_EQ(parts[1].Ref.Field, "Sum");
    EXPECT_EQ(parts[2].Text, " of ");
    EXPECT_EQ(parts[3].Ref.Field, "Count");
    // A bracket without a data set, a field without quotes and a data set name that starts with a
    // digit are no expressions. They stay as typed and join the text around them in one part.
    EXPECT_EQ(parts[4].Text, "[x] [A.B] [1.\"x\"]");
    EXPECT_FALSE(parts[4].Ref.IsValid());

    // Spaces around the brackets are ignored, while the one inside the quotes belongs to the
    // field's name.
    EXPECT_EQ(ParseFieldExpression(" [People.\"First name\"] ").Field, "First name");
    // Anything after the closing bracket makes the whole text invalid; there is no arithmetic.
    EXPECT_FALSE(ParseFieldExpression("[People.\"Name\"] + 1").IsValid());
    EXPECT_FALSE(ParseFieldExpression("[People.\"\"]").IsValid());
    // What FieldExpression builds has to be readable by the parser, since the two are used as a
    // pair.
    EXPECT_EQ(ParseFieldExpression(FieldExpression("P", "F")).DataSet, "P");
}

TEST(ReportEngine, ThreeRowsPreviewOnOnePageInOrderWithTheDataSetCallsOfARun)
{
    TClientDataSet people;
    people.setObjectName("People");
    AddField(people, "Name", ftString);
    for (const char *name : {"Ann", "Bob", "Cid"})
        people.AddRow(TCacheList::Build({name}));
    RecordingDataSet recorded(people);
    // The engine knows data sets by name only and gets them through this function, which answers
    // null for a name it does not know.
    TfrEngine engine(PeopleReport(), [&](const QString &name) -> TfrDataset * {
        return name == "People" ? &recorded : nullptr;
    });
    const QList<TfrPreparedPage> pages = engine.Prepare();
    ASSERT_EQ(pages.size(), 1);
    EXPECT_EQ(MemoTexts(pages[0]), (QStringList{"People", "Name: Ann", "Name: Bob", "Name: Cid", "End of list"}));
    // Rows below the title, one band height apart; the footer at the page's bottom margin.
    const TfrPreparedPage &page = pages[0];
    // Objects[1] is the first row's memo, at 38 + 30 = 68 from the top. Objects[2] is that row's
    // line, so the second row's memo is Objects[3], at 68 + 24 = 92.
    EXPECT_EQ(page.Objects[1].Bounds.topLeft(), QPoint(38, 38 + 30));
    EXPECT_EQ(page.Objects[3].Bounds.top(), 38 + 30 + 24);
    // The footer hangs from the bottom margin whatever the number of rows: 1123 - 38 - 20 = 1065.
    EXPECT_EQ(page.Objects.last().Bounds.top(), 1123 - 38 - 20);
    // Eof is asked before each row, the first included, so an empty data set would print no row.
    // The field is looked up anew for each row, and a run that stays on one page takes no
    // bookmark.
    EXPECT_EQ(recorded.Calls,
              (QStringList{"Init", "First", "Eof=0", "FindField Name", "GetAsString", "Next", "Eof=0",
                           "FindField Name", "GetAsString", "Next", "Eof=0", "FindField Name", "GetAsString",
                           "Next", "Eof=1", "Finish"}));
}

TEST(ReportEngine, AnInactiveDataSetOpensBeforeItsFieldIsTakenAndUnknownNamesReadEmpty)
{
    // Never opened by the test. The only band is a title, which walks no rows, so the engine meets
    // this data set through the memo's expressions alone.
    TRDataSet plain;
    AddField(plain, "Name", ftString);
    RecordingDataSet recorded(plain);
    TfrReport report;
    report.Pages.first().Bands = {{TfrBandType::btReportTitle, 30, {}, {
        Memo("Memo1", QRect(0, 0, 100, 20), "[Plain.\"Name\"]|[Plain.\"Missing\"]|[Other.\"Name\"]")}}};
    TfrEngine engine(report, [&](const QString &name) -> TfrDataset * { return name == "Plain" ? &recorded : nullptr; });
    const QList<TfrPreparedPage> pages = engine.Prepare();
    ASSERT_EQ(pages.size(), 1);
    // A field with no row to read, a field that does not exist and a data set that does not exist
    // all give empty text. Only the two bars typed between them are left.
    EXPECT_EQ(MemoTexts(pages[0]), QStringList{"||"});
    // Opening has to come first. The later calls are not compared here.
    EXPECT_EQ(recorded.Calls.mid(0, 2), (QStringList{"Open", "FindField Name"}));
    // The run leaves the data set open after it.
    EXPECT_TRUE(plain.IsActive());
}

TEST(ReportEngine, ABandThatDoesNotFitStartsANewPageWithTheFooterOnEach)
{
    TClientDataSet people;
    people.setObjectName("People");
    AddField(people, "Name", ftString);
    for (int i = 0; i < 5; ++i)
        people.AddRow(TCacheList::Build({QByteArray::number(i)}));
    TfrReport report = PeopleReport();
    // The height is 76 + 30 + 20 + 48 = 174. Without margins and footer 78 remain, and the title
    // leaves 48 of them for two rows of 24. The second page has no title, so three rows, 72 high,
    // fit there and the five rows need just two pages.
    report.Pages.first().Height = 38 * 2 + 30 + 20 + 24 * 2; // room for two rows below the title
    RecordingDataSet recorded(people);
    TfrEngine engine(report, [&](const QString &) -> TfrDataset * { return &recorded; });
    const QList<TfrPreparedPage> pages = engine.Prepare();
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(MemoTexts(pages[0]), (QStringList{"People", "Name: 0", "Name: 1", "End of list"}));
    EXPECT_EQ(MemoTexts(pages[1]), (QStringList{"Name: 2", "Name: 3", "Name: 4", "End of list"}));
    // Moving to a new page takes a bookmark in the data set, and it has to be released again.
    EXPECT_TRUE(recorded.Calls.contains("GetBookmark"));
    EXPECT_TRUE(recorded.Calls.contains("FreeBookmark"));
}

TEST(ReportPainting, APictureFromABlobFieldIsPaintedAndPrinted)
{
    TClientDataSet items;
    AddField(items, "Photo", ftBlob);
    const QByteArray red = RedBmp();
    // The picture comes from this event and not from the row, whose stored value is just "1". red
    // is captured by reference and has to live as long as the data set may ask for it.
    items.OnBlobExchange = [&](TFDataSet *, const QString &, QByteArray &stream) { stream = red; };
    items.AddRow(TCacheList::Build({"1"}));
    TfrReport report;
    report.Pages.first().Bands = {{TfrBandType::btMasterData, 60, "Items",
                                   {{TfrViewKind::vkPicture, "Picture1", QRect(10, 5, 40, 40), "[Items.\"Photo\"]"}}}};
    RecordingDataSet recorded(items);
    TfrEngine engine(report, [&](const QString &) -> TfrDataset * { return &recorded; });
    const QList<TfrPreparedPage> pages = engine.Prepare();
    ASSERT_EQ(pages.size(), 1);
    ASSERT_EQ(pages[0].Objects.size(), 1);
    // The prepared page carries the image file's bytes unchanged; decoding is left to the
    // painting.
    EXPECT_EQ(pages[0].Objects[0].Picture, red);
    EXPECT_TRUE(recorded.Calls.contains("SaveToStream"));

    const QImage image = RenderReportPage(pages[0]);
    // The middle of the picture: margin 38, offset 10 or 5 within the band, and half of its 40 by
    // 40 size, which gives (68, 63).
    EXPECT_EQ(image.pixelColor(38 + 10 + 20, 38 + 5 + 20), QColor(Qt::red));
    // x is 108 here, past the picture's right edge at 38 + 10 + 40 = 88, so the blank paper shows.
    EXPECT_EQ(image.pixelColor(38 + 10 + 60, 38 + 5 + 20), QColor(Qt::white));

    // Declared before the printer and the file, so it is destroyed after them and the directory is
    // removed only when both are done with it.
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Printing into a PDF file takes the printer path without needing a real printer.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    ASSERT_TRUE(PrintReportPages(printer, pages));
    QFile printed(dir.filePath("printed.pdf"));
    ASSERT_TRUE(printed.open(QIODevice::ReadOnly));
    const QByteArray pdf = printed.readAll();
    EXPECT_EQ(PdfPageCount(pdf), 1);
    // The page count alone would also be right for a blank page. This shows that the picture
    // reached the file as an image.
    EXPECT_TRUE(pdf.contains("/Subtype /Image"));
}

TEST(ReportPainting, ThePdfOfAOnePageReportHasOnePage)
{
    TClientDataSet people;
    AddField(people, "Name", ftString);
    for (const char *name : {"Ann", "Bob", "Cid"})
        people.AddRow(TCacheList::Build({name}));
    // The function answers any name with the same data set, so people needs no object name here.
    TfrEngine engine(PeopleReport(), [&](const QString &) -> TfrDataset * { return &people; });
    QTemporaryDir dir;
    ASSERT_TRUE(SaveReportToPdf(engine.Prepare(), dir.filePath("people.pdf")));
    QFile file(dir.filePath("people.pdf"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(PdfPageCount(file.readAll()), 1);
}

TEST(ReportEngine, ADataSetThatNeverEndsStopsAtThePageOrRowCap)
{
    // Each height runs into a different cap. Bands of height 0 never fill a page, so only the row
    // count can stop them. At 24, a default page is full after 43 rows, as 1123 - 76 = 1047 leaves
    // room for no more, and the pages run out first.
    for (const int height : {0, 24}) {
        TRDataSet endless;
        AddField(endless, "Name", ftString);
        int steps = 0;
        endless.OnNext = [&](TFDataSet *) { ++steps; };
        // Always answers that there are more rows, so nothing but the engine's own caps ends the
        // walk.
        endless.OnCheckEOF = [](TFDataSet *, bool &eof) { eof = false; };
        TfrReport report;
        report.Pages.first().Bands = {{TfrBandType::btMasterData, height, "Endless", {}}};
        TfrEngine engine(report, [&](const QString &) -> TfrDataset * { return &endless; });
        const QList<TfrPreparedPage> pages = engine.Prepare();
        if (height == 0) {
            EXPECT_EQ(pages.size(), 1);
            // One step for each row up to the cap exactly, all on the single page.
            EXPECT_EQ(steps, TfrEngine::MaxBandRows);
        } else {
            EXPECT_EQ(pages.size(), TfrEngine::MaxPreparedPages);
            EXPECT_LT(steps, TfrEngine::MaxBandRows);
        }
    }
}

TEST(ReportStream, AMemoAtTheLengthLimitInWideCharactersReadsBack)
{
    TfrReport report;
    // This character is one QChar but takes three bytes in UTF-8, so a limit counted in bytes
    // would refuse a text that is within it.
    report.Pages.first().Bands = {{TfrBandType::btReportTitle, 30, {}, {
        Memo("Memo1", QRect(0, 0, 100, 20), QString(TfrReport::MaxText, QChar(0x4E2D)))}}};
    TfrReport read;
    read.LoadFromStream(report.SaveToStream());
    EXPECT_EQ(read, report);
    // A single narrow character more is enough: the limit goes by the number of characters and not
    // by their width.
    report.Pages.first().Bands.first().Views.first().Text += u'x';
    EXPECT_THROW(read.LoadFromStream(report.SaveToStream()), EReportError) << "one character past the limit";
}
