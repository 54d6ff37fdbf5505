// Charts, notebooks and ports on the design form: a stored chart with its series drawn by the
// chart view, the Series List Editor reached from the inspector's "…" button, the ActivePage
// drop-down turning a notebook's page, and the port component's settings on the serial port.
#include "formdesign/components/view/chartview.h"
#include "formdesign/components/view/comport.h"
#include "formdesign/components/view/notebookview.h"
#include "formdesign/designdocument.h"
#include "formdesign/formdesigner.h"
#include "formdesign/view/designform.h"
#include "formdesign/view/designsurface.h"
#include "formdesign/view/objectinspectorview.h"
#include "formdesign/view/serieslisteditor.h"
#include "platform/forms/formclassregistry.h"

#include "formdesign/rowclicks.h"

#include <QApplication>
#include <QComboBox>
#include <QLineSeries>
#include <QMenu>
#include <QPieSeries>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>
#include <QUndoStack>

#include <gtest/gtest.h>

namespace {

// Loads form text into a live designer and form, acts on it with clicks and keys, and compares the
// widgets, the document text and the undo stack with what is expected. The struct here joins one
// designer to one form; the tests that draw a form start from it, and the port test works on a
// port object alone. Text passes from the document to the widgets, and edits made through the
// inspector or the series editor come back to the same document. The modal editor needs its work
// queued before the click that opens it.
struct Designed
{
    explicit Designed(const QByteArray &text)
    {
        Form.SetDesigner(&Designer);
        Designer.Document()->Load(text);
        Form.show();
    }
    // Gives null both when the form has no widget of that name and when the widget is not a chart,
    // so a test asserts on the result before reading from it.
    TChartView *Chart(const char *name) const { return qobject_cast<TChartView *>(Form.ComponentWidget(name)); }
    // Declared before Form, so it is built first and destroyed last: the form holds a pointer to
    // this designer and must not outlive it.
    TFormDesigner Designer{TFormClassRegistry::Instance(), nullptr};
    TDesignForm Form;
};

// Compared byte for byte with the text the document writes back, so the line ends, the indents and
// the property order all count. With the legend off, no legend marker adds to the pixels counted.
const QByteArray ChartForm = "object DesignForm: TDesignForm\r\n"
                             "  Left = 0\r\n"
                             "  ClientHeight = 320\r\n"
                             "  ClientWidth = 420\r\n"
                             "  object Chart1: CChart\r\n"
                             "    Left = 8\r\n"
                             "    Top = 8\r\n"
                             "    Width = 400\r\n"
                             "    Height = 300\r\n"
                             "    Legend.Visible = False\r\n"
                             "    object Series1: TPieSeries\r\n"
                             "    end\r\n"
                             "  end\r\n"
                             "end\r\n";

// Joins the first two columns of each top-level row in list order, class then name, as in
// "TPieSeries PieSeries1", so a whole list can be compared at once.
QStringList Rows(const QTreeWidget *list)
{
    QStringList rows;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        rows << list->topLevelItem(i)->text(0) + QLatin1Char(' ') + list->topLevelItem(i)->text(1);
    return rows;
}

// Counts exact colour matches, each adding 1. Pixels blended at a smoothed edge do not match, so
// the callers ask for a minimum and not for an exact number.
int PixelsOf(const QImage &image, QColor color)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixelColor(x, y) == color;
    return n;
}

// Opens the Series List Editor of the chart as the user does (the SeriesList row, its "…"
// button) and runs work in it; false when it did not open.
bool WithSeriesListEditor(TObjectInspectorView &inspector, const std::function<void(TSeriesListEditor &)> &work)
{
    QTreeView *tree = inspector.Tree();
    // Column 0 is the row's name cell. An invalid index means the inspector shows no SeriesList
    // row, for instance because no chart is selected.
    const QModelIndex row = inspector.Model().IndexOfPath("SeriesList", 0);
    if (!row.isValid())
        return false;
    QToolButton *dots = ChooseRowForItsDialog(tree, row);
    if (!dots)
        return false;
    bool seen = false;
    // Queued before the click because the click does not return while the modal editor is open.
    // The zero timer fires inside the editor's own event loop, and by then the editor is the
    // active modal widget.
    QTimer::singleShot(0, [&] {
        // With no modal widget, or one of another class, the cast gives null, work is not run and
        // seen stays false, which the caller gets as its result.
        if (auto *editor = qobject_cast<TSeriesListEditor *>(QApplication::activeModalWidget())) {
            seen = true;
            work(*editor);
            // Closing the editor ends its event loop. Without this the click that opened it would
            // not return and the test would hang.
            editor->CloseButton()->click();
        }
    });
    dots->click();
    return seen;
}

} // namespace

TEST(ChartView, AStoredPieSeriesReadsBackInPlaceAndDrawsAPie)
{
    Designed d(ChartForm);
    TChartView *chart = d.Chart("Chart1");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Shown().size(), 1);
    const TChartView::TShownSeries &shown = chart->Shown().first();
    EXPECT_EQ(shown.Name, "Series1");
    auto *pie = qobject_cast<QPieSeries *>(shown.Series);
    ASSERT_NE(pie, nullptr);
    EXPECT_EQ(pie->count(), TChartView::SampleCount);
    // The first slice is red, and red is what the chart draws.
    const QImage image = chart->grab().toImage();
    // The chart is 400 by 300, or 120000 pixels, so 500 is under half a percent: the check proves
    // that the slice is painted, not how large it is.
    EXPECT_GT(PixelsOf(image, Qt::red), 500);
    // The series is no designer object and the form text keeps it inside the chart.
    EXPECT_EQ(d.Form.ComponentWidget("Series1"), nullptr);
    // Equality with the loaded text also shows that the sample values drawn in the pie are not
    // written into the form.
    EXPECT_EQ(d.Designer.Document()->Text(), ChartForm);
    EXPECT_EQ(d.Designer.Document()->ParentOf("Series1"), "Chart1");
    // Chosen in the component list, the series is not moved or deleted by the surface's keys.
    d.Designer.Select({"Series1"});
    d.Form.Surface()->setFocus();
    QTest::keyClick(d.Form.Surface(), Qt::Key_Right);
    QTest::keyClick(d.Form.Surface(), Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(d.Form.Surface(), Qt::Key_Delete);
    // One comparison after the three keys is enough, since a move, a resize or a deletion would
    // each change the text.
    EXPECT_EQ(d.Designer.Document()->Text(), ChartForm);
}

TEST(ChartView, EachSeriesKindHasItsDrawingAndStoredColoursAreRead)
{
    // Leaves both the chart and the form open. The loop adds the series inside the chart, and the
    // two "end" lines after it close them.
    QByteArray text = "object DesignForm: TDesignForm\r\n  Left = 0\r\n  object Chart1: CChart\r\n"
                      "    Left = 0\r\n    Top = 0\r\n    Width = 300\r\n    Height = 200\r\n";
    const char *const classes[] = {"TLineSeries",     "TAreaSeries",  "TPointSeries", "TBarSeries",
                                   "THorizBarSeries", "TPieSeries",   "TChartShape",  "TFastLineSeries",
                                   "TArrowSeries",    "TGanttSeries", "TBubbleSeries"};
    int n = 0;
    // The counter goes up before use, so the names run from S1 to S11 in the order of classes, and
    // index i of the shown series belongs to classes[i].
    for (const char *cls : classes)
        text += "    object S" + QByteArray::number(++n) + ": " + cls + "\r\n    end\r\n";
    text += "  end\r\nend\r\n";
    Designed d(text);
    TChartView *chart = d.Chart("Chart1");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Shown().size(), 11);
    // Runs parallel to classes, so a new kind needs an entry at the same index in both. Chart
    // shapes, arrows, Gantt bars and bubbles are carried by scatter series just as points are, and
    // the fast line shares the line type.
    const QAbstractSeries::SeriesType expected[] = {
        QAbstractSeries::SeriesTypeLine,          QAbstractSeries::SeriesTypeArea,
        QAbstractSeries::SeriesTypeScatter,       QAbstractSeries::SeriesTypeBar,
        QAbstractSeries::SeriesTypeHorizontalBar, QAbstractSeries::SeriesTypePie,
        QAbstractSeries::SeriesTypeScatter,       QAbstractSeries::SeriesTypeLine,
        QAbstractSeries::SeriesTypeScatter,       QAbstractSeries::SeriesTypeScatter,
        QAbstractSeries::SeriesTypeScatter};
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(chart->Shown()[i].Series->type(), expected[i]) << classes[i];
        // Wrapping the name in QByteArray compares the characters; two plain char pointers would
        // compare addresses. The chart shape holds a single value, the other kinds 12.
        EXPECT_EQ(chart->Shown()[i].ValueCount, classes[i] == QByteArray("TChartShape") ? 1 : 12) << classes[i];
    }
    // A stored number keeps red in its lowest byte and blue in its third: 0x0000FF reads as (255,
    // 0, 0) and 0xFF0000 as (0, 0, 255). A number with the top bit set and an unknown name both
    // give an invalid QColor.
    const struct
    {
        TFormValue value;
        QColor color;
    } colours[] = {{TFormValue::Ident("clRed"), Qt::red},
                   {TFormValue::Ident("clNavy"), QColor(0, 0, 128)},
                   {TFormValue::Integer(0x0000FF), QColor(255, 0, 0)},
                   {TFormValue::Integer(0xFF0000), QColor(0, 0, 255)},
                   {TFormValue::Integer(int(0x8000000F)), QColor()},
                   {TFormValue::Ident("clNoSuchColour"), QColor()}};
    for (const auto &c : colours)
        EXPECT_EQ(TChartView::ColorOf(c.value), c.color) << c.value.Scalar().constData();
    // A painted kind draws in its colour over the plot area.
    Designed bubbles("object DesignForm: TDesignForm\r\n  Left = 0\r\n  object Chart1: CChart\r\n"
                     "    Left = 0\r\n    Top = 0\r\n    Width = 300\r\n    Height = 200\r\n"
                     "    Legend.Visible = False\r\n    object Bubbles: TBubbleSeries\r\n"
                     "      SeriesColor = clBlue\r\n    end\r\n  end\r\nend\r\n");
    EXPECT_GT(PixelsOf(bubbles.Chart("Chart1")->grab().toImage(), Qt::blue), 200);
    // The sample values depend on the series name: the same name gives the same values again, so a
    // redraw does not change the picture, while these two names give different ones.
    EXPECT_EQ(TChartView::SampleValues("LineSeries1"), TChartView::SampleValues("LineSeries1"));
    EXPECT_NE(TChartView::SampleValues("LineSeries1"), TChartView::SampleValues("LineSeries2"));
}

TEST(SeriesListEditor, NamesSeriesByClassKeepsThemOffTheSurfaceAndMovesThem)
{
    Designed d("object DesignForm: TDesignForm\r\n  Left = 0\r\n  ClientHeight = 320\r\n  ClientWidth = 420\r\n"
               "  object Chart1: CChart\r\n    Left = 8\r\n    Top = 8\r\n    Width = 400\r\n    Height = 300\r\n"
               "  end\r\nend\r\n");
    TObjectInspectorView inspector(d.Designer, nullptr, nullptr);
    inspector.resize(320, 700);
    inspector.show();
    d.Designer.Select({"Chart1"});

    // Filled while the editor is open and compared after it has closed, because the editor and its
    // list are only reached inside the callback.
    QStringList afterAdds, afterNoOps, afterMoves;
    QString title;
    ASSERT_TRUE(WithSeriesListEditor(inspector, [&](TSeriesListEditor &editor) {
        title = editor.windowTitle();
        const QList<QAction *> entries = editor.AddMenu()->actions();
        EXPECT_EQ(entries.size(), 11);
        EXPECT_EQ(entries[5]->text(), "Pie Series");
        // Numbers are counted for each class: two line entries give LineSeries1 and LineSeries2,
        // and the pie entry then starts at PieSeries1.
        entries[0]->trigger();
        entries[0]->trigger();
        entries[5]->trigger();
        afterAdds = Rows(editor.ListView());
        // Without a selection Delete, Up and Down do nothing; Up on the first and Down on the
        // last neither.
        editor.DeleteButton()->click();
        editor.UpButton()->click();
        QTreeWidget *list = editor.ListView();
        list->setCurrentItem(list->topLevelItem(0));
        editor.UpButton()->click();
        list->setCurrentItem(list->topLevelItem(2));
        editor.DownButton()->click();
        afterNoOps = Rows(list);
        // Up on the pie series moves it before LineSeries2 and keeps it selected.
        editor.UpButton()->click();
        // The last row was still current after the Down that did nothing, so this Up takes
        // PieSeries1 from index 2 to index 1.
        afterMoves = Rows(list);
        EXPECT_EQ(list->currentItem()->text(1), "PieSeries1");
    }));
    EXPECT_EQ(title, "Series List Editor");
    EXPECT_EQ(afterAdds, (QStringList{"TLineSeries LineSeries1", "TLineSeries LineSeries2", "TPieSeries PieSeries1"}));
    EXPECT_EQ(afterNoOps, afterAdds);
    EXPECT_EQ(afterMoves, (QStringList{"TLineSeries LineSeries1", "TPieSeries PieSeries1", "TLineSeries LineSeries2"}));

    // The chart on the form draws them, 12 values each; none is a designer object.
    TChartView *chart = d.Chart("Chart1");
    ASSERT_NE(chart, nullptr);
    ASSERT_EQ(chart->Shown().size(), 3);
    int lines = 0;
    for (const TChartView::TShownSeries &s : chart->Shown()) {
        EXPECT_EQ(s.ValueCount, 12) << s.Name.constData();
        if (auto *line = qobject_cast<QLineSeries *>(s.Series)) {
            ++lines;
            EXPECT_EQ(line->count(), 12);
        }
        EXPECT_EQ(d.Form.ComponentWidget(s.Name), nullptr);
    }
    EXPECT_EQ(lines, 2);
    d.Form.Surface()->setFocus();
    QByteArrayList visited;
    // The chart is the only stop for Tab, so the second press comes round to it again. A series
    // taking part would show up as the second name. value(0) gives an empty name if nothing is
    // selected, where at(0) would assert.
    for (int i = 0; i < 2; ++i) {
        QTest::keyClick(d.Form.Surface(), Qt::Key_Tab);
        visited << d.Designer.Selection().value(0);
    }
    EXPECT_EQ(visited, (QByteArrayList{"Chart1", "Chart1"}));
    // The form text keeps them inside the chart, in list order; each change was one step.
    const QByteArray text = d.Designer.Document()->Text();
    EXPECT_LT(text.indexOf("object LineSeries1: TLineSeries"), text.indexOf("object PieSeries1: TPieSeries"));
    EXPECT_LT(text.indexOf("object PieSeries1: TPieSeries"), text.indexOf("object LineSeries2: TLineSeries"));
    // Three additions and one move make 4. The clicks that had nothing to do must not push a step,
    // or this count would be higher.
    EXPECT_EQ(d.Designer.Document()->UndoStack()->count(), 4);
    // The first Undo takes back the move, so there are still three series; the second takes back
    // the adding of PieSeries1 and leaves two.
    d.Designer.Document()->Undo();
    EXPECT_EQ(d.Chart("Chart1")->Shown().size(), 3);
    d.Designer.Document()->Undo();
    EXPECT_EQ(d.Chart("Chart1")->Shown().size(), 2);

    // Delete on a chosen series takes it away.
    ASSERT_TRUE(WithSeriesListEditor(inspector, [&](TSeriesListEditor &editor) {
        editor.ListView()->setCurrentItem(editor.ListView()->topLevelItem(0));
        editor.DeleteButton()->click();
        EXPECT_EQ(Rows(editor.ListView()), QStringList{"TLineSeries LineSeries2"});
    }));
    // The series must be gone from the document too, not just from the editor's list.
    EXPECT_EQ(d.Designer.Document()->Find("LineSeries1"), nullptr);
}

TEST(ActivePage, ChoosingAPageShowsItAndMarksTheDesignModified)
{
    // The pages are stored without a name, so a page is known by its caption, and ActivePage shows
    // that caption.
    Designed d("object DesignForm: TDesignForm\r\n  Left = 0\r\n"
               "  object Notebook1: CNotebook\r\n    Left = 8\r\n    Top = 8\r\n    Width = 200\r\n    Height = 100\r\n"
               "    object TPage\r\n      Caption = 'Default'\r\n    end\r\n"
               "    object TPage\r\n      Caption = 'Details'\r\n"
               "      object Edit1: CEdit\r\n        Left = 8\r\n        Top = 8\r\n        Width = 80\r\n"
               "        Height = 21\r\n      end\r\n    end\r\n  end\r\nend\r\n");
    auto *notebook = qobject_cast<TNotebookView *>(d.Form.ComponentWidget("Notebook1"));
    ASSERT_NE(notebook, nullptr);
    EXPECT_EQ(notebook->count(), 2);
    EXPECT_EQ(notebook->ShownPage(), "Default");
    // The edit lives on the second page: not shown, and a click there reaches the notebook.
    QWidget *edit = d.Form.ComponentWidget("Edit1");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->parentWidget(), notebook->widget(1));
    // isVisibleTo() looks at the hidden state between the edit and the form, so the answer follows
    // the page and does not depend on the form's window being on screen.
    EXPECT_FALSE(edit->isVisibleTo(&d.Form));
    // The point (20, 20) is asked for again after the page is turned: first the notebook answers,
    // then the edit that lies over it.
    EXPECT_EQ(d.Form.ComponentAt(QPoint(20, 20)), "Notebook1");
    TObjectInspectorView inspector(d.Designer, nullptr, nullptr);
    inspector.resize(320, 600);
    inspector.show();
    d.Designer.Select({"Notebook1"});
    QTreeView *tree = inspector.Tree();
    const QModelIndex value = inspector.Model().IndexOfPath("ActivePage", 1);
    ASSERT_TRUE(value.isValid());
    tree->setFocus();
    tree->setCurrentIndex(value);
    // F2 opens the in-place editor on the value cell, column 1. The combo box exists only from
    // then on, so it is looked up after the key.
    QTest::keyClick(tree, Qt::Key_F2);
    auto *combo = tree->findChild<QComboBox *>("PropertyEditor");
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->itemText(1), "Details");
    combo->setCurrentIndex(1);
    // Setting the index from code does not send the combo's activated() signal, so Return hands
    // the choice over. Events still waiting are then processed before the page is checked.
    QTest::keyClick(combo, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_EQ(notebook->ShownPage(), "Details");
    EXPECT_TRUE(edit->isVisibleTo(&d.Form));
    EXPECT_EQ(d.Form.ComponentAt(QPoint(20, 20)), "Edit1");
    // The choice is an edit of the design.
    EXPECT_TRUE(d.Designer.Document()->UndoStack()->canUndo());
    EXPECT_EQ(inspector.Model().IndexOfPath("ActivePage", 1).data().toString(), "Details");

    // A button dropped from the palette on the notebook goes to the page shown, and shows there.
    struct : TPaletteSource
    {
        // Offers one component: the class name is cleared once the insertion is reported, so a
        // further click would find nothing to drop.
        QByteArray Pending = "CButton";
        QByteArray PendingClass() const override { return Pending; }
        void ComponentInserted() override { Pending.clear(); }
        int GlyphIndex(const QByteArray &) const override { return -1; }
    } palette;
    d.Designer.Palette = &palette;
    // The notebook covers x from 8 to 207 and y from 8 to 107 on the form, so this point falls
    // inside it.
    QTest::mouseClick(d.Form.Surface(), Qt::LeftButton, {}, QPoint(100, 40));
    const QByteArray dropped = "Button1";
    const TFormObject *book = d.Designer.Document()->Find("Notebook1");
    ASSERT_NE(book, nullptr);
    // The document's children stand in the same order as the notebook's pages, so index 1 is the
    // "Details" page in both.
    ASSERT_EQ(book->Children.size(), 2);
    EXPECT_NE(book->Children[1].Find(dropped), nullptr) << d.Designer.Document()->Text().constData();
    EXPECT_EQ(book->Children[0].Find(dropped), nullptr);
    ASSERT_NE(d.Form.ComponentWidget(dropped), nullptr);
    EXPECT_EQ(d.Form.ComponentWidget(dropped)->parentWidget(), notebook->widget(1));
}

TEST(ComPort, StoredSettingsBecomeTheSerialPortsSettings)
{
    TComPort port;
    // The last column is what SetStored() must return. An unknown value and a path the port does
    // not handle are both refused.
    const struct
    {
        const char *path, *value;
        bool taken;
    } settings[] = {{"Port", "ttyS1", true},
                    {"BaudRate", "br19200", true},
                    {"DataBits", "dbSeven", true},
                    {"StopBits", "sbTwoStopBits", true},
                    {"Parity.Bits", "prEven", true},
                    {"FlowControl.XonXoffIn", "True", true},
                    {"BaudRate", "brSomething", false},
                    {"Buffer.InputSize", "10", false}};
    for (const auto &s : settings)
        EXPECT_EQ(port.SetStored(s.path, s.value), s.taken) << s.path << '=' << s.value;
    EXPECT_EQ(port.Port().portName(), "ttyS1");
    // The refused "brSomething" came after "br19200", so this also shows that a refused value
    // leaves the earlier setting in force.
    EXPECT_EQ(port.Port().baudRate(), 19200);
    EXPECT_EQ(port.Port().dataBits(), QSerialPort::Data7);
    EXPECT_EQ(port.Port().stopBits(), QSerialPort::TwoStop);
    EXPECT_EQ(port.Port().parity(), QSerialPort::EvenParity);
    EXPECT_EQ(port.Port().flowControl(), QSerialPort::SoftwareControl);
    // CTS flow wins over Xon/Xoff; with both off there is none.
    port.SetStored("FlowControl.OutCTSFlow", "True");
    EXPECT_EQ(port.Port().flowControl(), QSerialPort::HardwareControl);
    // Both flags have to be cleared, since Xon/Xoff was stored as True before CTS and is still set
    // when CTS goes off.
    port.SetStored("FlowControl.OutCTSFlow", "False");
    port.SetStored("FlowControl.XonXoffIn", "False");
    EXPECT_EQ(port.Port().flowControl(), QSerialPort::NoFlowControl);
}
