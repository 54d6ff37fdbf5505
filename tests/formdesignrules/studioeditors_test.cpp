// The studio's own property editors over a design held as data: a chart's series list as the
// series list editor changes it, the Port drop-down of port components and the ActivePage
// drop-down of a notebook.
#include "formdesign/propertymodel.h"
#include "formdesign/serieslist.h"

#include "support/designtesthost.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Short name for the shared class registry, returned by reference so that each use works with the
// same instance.
const TFormClassRegistry &R() { return TFormClassRegistry::Instance(); }

// Gives the model a fixed set of ports, so the result does not depend on the machine running the
// test. The names are out of order on purpose for the sorting check.
class FixedPorts : public TComPortList
{
public:
    QStringList PortNames() const override { return {"ttyUSB1", "COM3", "ttyS0", "COM10"}; }
};

// ComPort1 stores no Port while ComPort2 stores COM3, so selecting both gives differing values.
// The notebook's pages have captions but no names, and no page index is stored. The chart starts
// without series.
const QByteArray PortsAndNotebook = "object DesignForm: TDesignForm\r\n"
                                    "  Left = 0\r\n"
                                    "  object ComPort1: CComPort\r\n"
                                    "  end\r\n"
                                    "  object ComPort2: CComPort\r\n"
                                    "    Port = 'COM3'\r\n"
                                    "  end\r\n"
                                    "  object Notebook1: CNotebook\r\n"
                                    "    Left = 8\r\n"
                                    "    Top = 8\r\n"
                                    "    Width = 200\r\n"
                                    "    Height = 100\r\n"
                                    "    object TPage\r\n"
                                    "      Caption = 'Default'\r\n"
                                    "    end\r\n"
                                    "    object TPage\r\n"
                                    "      Caption = 'Details'\r\n"
                                    "    end\r\n"
                                    "  end\r\n"
                                    "  object Chart1: CChart\r\n"
                                    "    Left = 8\r\n"
                                    "    Top = 120\r\n"
                                    "  end\r\n"
                                    "end\r\n";

// Reads the names through TSeriesList instead of the chart's children, so the tests compare the
// order that the series list itself reports.
QByteArrayList SeriesNames(const TFormObject &chart)
{
    QByteArrayList names;
    for (const TFormObject *s : TSeriesList(R(), chart).Series())
        names << s->Name;
    return names;
}

} // namespace

TEST(SeriesList, NewSeriesAreNamedByClassWithTheFirstFreeNumber)
{
    TFormObject chart = R().Create("CChart", "Chart1");
    QByteArrayList taken{"DesignForm", "Chart1"};
    // The number counts separately for each class, and the leading T is dropped: two TLineSeries
    // give LineSeries1 and LineSeries2, while the first TPieSeries starts at 1 again.
    const struct
    {
        const char *cls, *name;
    } steps[] = {{"TLineSeries", "LineSeries1"}, {"TLineSeries", "LineSeries2"}, {"TPieSeries", "PieSeries1"},
                 {"TChartShape", "ChartShape1"}};
    for (const auto &step : steps) {
        QByteArray name;
        // Added returns the whole new child list and hands back the chosen name through its last
        // argument. The chart changes only by this assignment, so the next round builds its list
        // on the updated chart.
        chart.Children = TSeriesList(R(), chart).Added(step.cls, taken, name);
        EXPECT_EQ(name, step.name);
        // Without this the next series of the same class would be given the same name again.
        taken << name;
        EXPECT_EQ(chart.Children.last().ClassName, step.cls);
    }
    // A name taken elsewhere on the form (in any case) is passed over; a freed number is used again.
    EXPECT_EQ(TSeriesList::NewName("TLineSeries", {"lineseries1", "LineSeries3"}), "LineSeries2");
    // Each new series takes a colour no other series of the chart has.
    EXPECT_NE(chart.Children[0].Property("SeriesColor")->Value.Scalar(),
              chart.Children[1].Property("SeriesColor")->Value.Scalar());
}

TEST(SeriesList, UpOnTheFirstAndDownOnTheLastChangeNothing)
{
    TFormObject chart = R().Create("CChart", "Chart1");
    for (const char *n : {"A1", "B1", "C1"})
        chart.Children << R().Create("TLineSeries", n);
    // The list is const and its operations return new child lists, so chart.Children stays the
    // unchanged order to compare with.
    const TSeriesList list(R(), chart);
    EXPECT_EQ(list.Moved(0, -1), chart.Children);
    EXPECT_EQ(list.Moved(2, 1), chart.Children);
    EXPECT_EQ(list.Removed(-1), chart.Children) << "nothing selected";
    // Works on a copy, so the chart behind the list above keeps its original order.
    TFormObject moved = chart;
    moved.Children = list.Moved(0, 1);
    EXPECT_EQ(SeriesNames(moved), (QByteArrayList{"B1", "A1", "C1"}));
    // A new list is needed for each step because the first one still describes the original chart.
    // From B1, A1, C1 the last series moves up to give B1, C1, A1, and removing position 1 then
    // leaves B1, A1.
    moved.Children = TSeriesList(R(), moved).Moved(2, -1);
    EXPECT_EQ(SeriesNames(moved), (QByteArrayList{"B1", "C1", "A1"}));
    moved.Children = TSeriesList(R(), moved).Removed(1);
    EXPECT_EQ(SeriesNames(moved), (QByteArrayList{"B1", "A1"}));
}

TEST(StudioPropertyEditors, SeriesListIsADialogRowThatIsNeverTyped)
{
    DesignTestHost host(PortsAndNotebook);
    TPropertyModel model(host);
    host.Select({"Chart1"});
    const QModelIndex series = model.IndexOfPath("SeriesList", 1);
    ASSERT_TRUE(series.isValid());
    // The cell shows a type name in brackets as a fixed text, not the series themselves.
    EXPECT_EQ(series.data().toString(), "(TMChartSeriesList)");
    EXPECT_EQ(series.data(TPropertyModel::EditorRole).toInt(), TPropertyModel::edDialog);
    EXPECT_TRUE(model.flags(series) & Qt::ItemIsEditable) << "the dialog button is offered";
    // Typed text can arrive by property name or through the cell's index, and both ways have to
    // refuse it without counting a change on the host.
    EXPECT_FALSE(model.SetText("SeriesList", "x"));
    EXPECT_FALSE(model.setData(series, "x"));
    EXPECT_EQ(host.Changes, 0);
    // On a read-only design the dialog button is not offered.
    host.SetReadOnly(true);
    EXPECT_FALSE(model.flags(series) & Qt::ItemIsEditable);
}

TEST(StudioPropertyEditors, PortListsTheInjectedPortsSortedForSeveralComponents)
{
    DesignTestHost host(PortsAndNotebook);
    TPropertyModel model(host);
    const FixedPorts ports;
    // The model is given the address of a local object, so it does not own the list, which must
    // exist for as long as the choices are read.
    model.Ports = &ports;
    host.Select({"ComPort1", "ComPort2"});
    const QModelIndex port = model.IndexOfPath("Port", 1);
    ASSERT_TRUE(port.isValid());
    // The names are sorted as text, not by number: COM10 comes before COM3 because 1 sorts before
    // 3.
    EXPECT_EQ(port.data(TPropertyModel::EditorRole).toInt(), TPropertyModel::edChoice);
    EXPECT_EQ(port.data(TPropertyModel::ChoicesRole).toStringList(),
              (QStringList{"COM10", "COM3", "ttyS0", "ttyUSB1"}));
    EXPECT_EQ(port.data().toString(), "") << "the two differ";
    // One write through the shared row has to reach both selected components, which the loop below
    // checks one by one.
    ASSERT_TRUE(model.setData(port, "ttyS0"));
    for (const char *name : {"ComPort1", "ComPort2"})
        EXPECT_EQ(host.Component(name)->Property("Port")->Value.StringBytes(), "ttyS0") << name;
    // Both components now hold the same port, so the row shows it instead of the empty text.
    EXPECT_EQ(model.IndexOfPath("Port", 1).data().toString(), "ttyS0");
    // Without a port list the drop-down is empty.
    model.Ports = nullptr;
    EXPECT_TRUE(model.IndexOfPath("Port", 1).data(TPropertyModel::ChoicesRole).toStringList().isEmpty());
}

TEST(StudioPropertyEditors, ActivePageListsThePagesAndChoosingOneShowsIt)
{
    DesignTestHost host(PortsAndNotebook);
    TPropertyModel model(host);
    QStringList errors;
    model.OnError = [&](const QString &m) { errors << m; };
    host.Select({"Notebook1"});
    const QModelIndex page = model.IndexOfPath("ActivePage", 1);
    ASSERT_TRUE(page.isValid());
    // The choices are the captions of the notebook's pages in the order they stand in the design.
    EXPECT_EQ(page.data(TPropertyModel::ChoicesRole).toStringList(), (QStringList{"Default", "Details"}));
    // The design stores no page index, and the first page then reads as the active one.
    EXPECT_EQ(page.data().toString(), "Default");
    ASSERT_TRUE(model.setData(page, "Details"));
    EXPECT_EQ(host.Changes, 1);
    // The choice is stored as the page's position, counted from 0, so Details becomes PageIndex 1.
    // The row turns that number back into a caption when it is read.
    EXPECT_EQ(host.Component("Notebook1")->Property("PageIndex")->Value.Int, 1);
    EXPECT_EQ(model.IndexOfPath("ActivePage", 1).data().toString(), "Details");
    // A page the notebook lacks is refused and changes nothing.
    EXPECT_FALSE(model.SetText("ActivePage", "Elsewhere"));
    // The list was never cleared, so one entry also shows that the accepted choice above reported
    // no error.
    EXPECT_EQ(errors.size(), 1);
    EXPECT_EQ(host.Changes, 1);
    // Without a notebook there is no page to name, and a fixed text is returned instead.
    EXPECT_EQ(TStudioPropertyEditors::ActivePage(R(), nullptr), "Unknown");
}
