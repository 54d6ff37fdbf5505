#pragma once

#include "platform/forms/formobject.h"

#include <QChartView>

class QAbstractSeries;
class TFormClassRegistry;
class TPaintedSeries;

// The chart of a designed form: the stored chart and its series drawn with Qt Charts. Line and
// fast line series become line series, area series area series, point series scatter series, bar
// and horizontal bar series bar series, pie series pie series; shape, arrow, Gantt and bubble
// series, which Qt Charts has no kind for, are painted by the view itself over the plot area.
// Properties without a counterpart (walls, the 3D options, the footer) stay in the form as
// stored; the title, legend, axes, colours and the background gradient are drawn. A series keeps
// no values in the form: as in the designer, each shows SampleCount sample values of its own.
class TChartView : public QChartView
{
    Q_OBJECT
public:
    explicit TChartView(QWidget *parent = nullptr);
    ~TChartView() override;

    static constexpr int SampleCount = 12;

    // Draws the chart as the form object stores it, with its series in list order.
    void Show(const TFormClassRegistry &registry, const TFormObject &chart);

    // One series as drawn: its component name and class, the Qt series that shows it (for a
    // painted series the hidden series that spans its values) and the values it shows.
    struct TShownSeries
    {
        QByteArray Name;
        QByteArray ClassName;
        QAbstractSeries *Series = nullptr;
        int ValueCount = 0;
    };
    const QList<TShownSeries> &Shown() const { return FShown; }

    // The sample values of a series, the same for the same seed: a walk between 0 and 1000.
    static QList<double> SampleValues(const QByteArray &seed, int count = SampleCount);
    // A stored colour (a colour name such as clRed, or a number in the 0x00BBGGRR form); invalid
    // when it names none.
    static QColor ColorOf(const TFormValue &value);

private:
    void AddSeries(const TFormClassRegistry &registry, const TFormObject &series, int index);

    QList<TShownSeries> FShown;
    // Items of the chart's scene: they go with the chart, or before their series at Show.
    QList<TPaintedSeries *> FPainted;
};
