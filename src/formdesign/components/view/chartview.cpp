/*
 * Turns a stored chart object into a Qt Charts chart and paints the series kinds that Qt Charts
 * lacks. Show clears the previous chart, sets background, title and legend, adds the series in
 * list order and then builds the axes, which take their ranges from the series present. AddSeries
 * generates the values, picks the Qt series for the class and records it in FShown. Painted
 * figures are kept in value coordinates and mapped to pixels at each paint through a transparent
 * anchor series, so they follow the axes. FPainted and FShown hold plain pointers into the chart,
 * so both are emptied before the series are removed.
 */
#include "formdesign/components/view/chartview.h"

#include "formdesign/components/view/storedlines.h"

#include "platform/codepage.h"
#include "platform/forms/chartseriesclasses.h"
#include "platform/forms/formclassregistry.h"

#include <QAreaSeries>
#include <QBarSet>
#include <QGraphicsItem>
#include <QHorizontalBarSeries>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QPainter>
#include <QPieSeries>
#include <QPieSlice>
#include <QScatterSeries>
#include <QBarSeries>
#include <QValueAxis>

#include <algorithm>
#include <cmath>

namespace {

// The colours series take when they store none, in the order new series get them.
const QColor SeriesPalette[] = {Qt::red,  Qt::green,   Qt::yellow, Qt::blue,       Qt::white, Qt::gray,
                                Qt::magenta, QColor(0, 128, 128), QColor(0, 0, 128), QColor(128, 0, 0),
                                QColor(0, 255, 0), QColor(128, 128, 0), QColor(128, 0, 128), QColor(192, 192, 192),
                                Qt::cyan, Qt::black};
// Colours are taken modulo this size, so after the last entry the palette starts again with red.
constexpr int PaletteSize = int(std::size(SeriesPalette));

// A property that is missing, or holds something other than true or false, gives the fallback.
bool Flag(const TFormObject &o, const char *path, bool fallback)
{
    const TFormProperty *p = o.Property(path);
    if (!p)
        return fallback;
    return p->Value.Type == TFormValueType::fvTrue ? true : p->Value.Type == TFormValueType::fvFalse ? false : fallback;
}

// Accepts whole numbers as well as floating ones, since a coordinate may be stored as either; any
// other type gives the fallback.
double Float(const TFormObject &o, const char *path, double fallback)
{
    const TFormProperty *p = o.Property(path);
    if (!p)
        return fallback;
    switch (p->Value.Type) {
    case TFormValueType::fvInteger:
    case TFormValueType::fvInt64:
        return double(p->Value.Int);
    case TFormValueType::fvExtended:
    case TFormValueType::fvSingle:
    case TFormValueType::fvDouble:
        return double(p->Value.Float);
    default:
        return fallback;
    }
}

QColor StoredColor(const TFormObject &o, const char *path)
{
    const TFormProperty *p = o.Property(path);
    return p ? TChartView::ColorOf(p->Value) : QColor();
}

} // namespace

// A series Qt Charts has no kind for, painted over the plot area in the value space of a hidden
// scatter series that spans its values (so the axes take them in).
class TPaintedSeries : public QGraphicsItem
{
public:
    enum TKind { Shape, Arrow, Gantt, Bubble };
    // One figure: a rectangle (shape, Gantt bar, bubble centre and radius) or an arrow's two ends.
    struct TFigure
    {
        // Both are in axis values, not pixels. For a bubble To is no point: its y is the radius
        // and its x is 0. A Gantt bar is drawn at From's y and takes just the x of To.
        QPointF From, To;
    };

    // The chart becomes the parent item and so owns this one. The anchor is merely pointed to, so
    // this item has to be deleted before its anchor series is.
    TPaintedSeries(QChart *chart, QAbstractSeries *anchor, TKind kind, QList<TFigure> figures, QColor color,
                   QByteArray shapeStyle)
        : QGraphicsItem(chart), FChart(chart), FAnchor(anchor), FKind(kind), FFigures(std::move(figures)),
          FColor(color), FShapeStyle(std::move(shapeStyle))
    {
        setZValue(10);
    }

    QRectF boundingRect() const override { return FChart->plotArea(); }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *) override
    {
        painter->save();
        painter->setClipRect(FChart->plotArea());
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(QPen(FColor.darker(150), 1));
        painter->setBrush(FColor);
        for (const TFigure &f : FFigures) {
            // Mapped anew at each paint, so a resize or a changed axis range needs no update of
            // the stored figures.
            const QPointF a = FChart->mapToPosition(f.From, FAnchor);
            const QPointF b = FChart->mapToPosition(f.To, FAnchor);
            switch (FKind) {
            case Shape:
                // Larger values lie higher up, at smaller pixel y, so a rectangle from a low to a
                // high value comes out with negative height until it is normalized.
                PaintShape(painter, QRectF(a, b).normalized());
                break;
            case Gantt:
                // The bar is 10 pixels high whatever the scale of the axis, centred on its row.
                painter->drawRect(QRectF(QPointF(a.x(), a.y() - 5), QPointF(b.x(), a.y() + 5)).normalized());
                break;
            case Bubble: {
                // The radius is measured along the value axis alone, which keeps the bubble round
                // when the two axes have different scales. If 1000 units take 400 pixels, a radius
                // of 50 becomes 20 pixels; abs is needed because pixel y runs downwards.
                const double radius = std::abs(FChart->mapToPosition(QPointF(f.From.x(), f.From.y() + f.To.y()), FAnchor).y() - a.y());
                painter->drawEllipse(a, radius, radius);
                break;
            }
            case Arrow: {
                painter->drawLine(a, b);
                // Runs from the tip back to the start, so the two head corners fall behind the
                // tip. For an arrow pointing right they lie about 6.9 pixels back and 4 pixels
                // above and below the shaft.
                const QLineF line(b, a);
                const double angle = std::atan2(-line.dy(), line.dx());
                const double size = 8;
                const QPointF p1 = b + QPointF(std::sin(angle + M_PI / 3) * size, std::cos(angle + M_PI / 3) * size);
                const QPointF p2 = b + QPointF(std::sin(angle + M_PI - M_PI / 3) * size,
                                               std::cos(angle + M_PI - M_PI / 3) * size);
                painter->drawPolygon(QPolygonF{b, p1, p2});
                break;
            }
            }
        }
        painter->restore();
    }

    // Called when the plot area changes: boundingRect is that area, and the scene has to be told
    // that an item's bounds are no longer the ones it noted.
    void Relayout() { prepareGeometryChange(); }
    QAbstractSeries *Anchor() const { return FAnchor; }

private:
    // The rectangle arrives normalized, so chasLine runs from top left to bottom right whichever
    // way the stored corners lay. An unlisted or missing style is painted as an ellipse.
    void PaintShape(QPainter *painter, const QRectF &r) const
    {
        if (FShapeStyle == "chasRectangle")
            painter->drawRect(r);
        else if (FShapeStyle == "chasTriangle")
            painter->drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), r.bottomLeft(), r.bottomRight()});
        else if (FShapeStyle == "chasInvertTriangle")
            painter->drawPolygon(QPolygonF{r.topLeft(), r.topRight(), QPointF(r.center().x(), r.bottom())});
        else if (FShapeStyle == "chasDiamond")
            painter->drawPolygon(QPolygonF{QPointF(r.center().x(), r.top()), QPointF(r.right(), r.center().y()),
                                           QPointF(r.center().x(), r.bottom()), QPointF(r.left(), r.center().y())});
        else if (FShapeStyle == "chasVertLine")
            painter->drawLine(QPointF(r.center().x(), r.top()), QPointF(r.center().x(), r.bottom()));
        else if (FShapeStyle == "chasHorizLine")
            painter->drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
        else if (FShapeStyle == "chasLine")
            painter->drawLine(r.topLeft(), r.bottomRight());
        else
            painter->drawEllipse(r);
    }

    QChart *FChart;
    QAbstractSeries *FAnchor;
    TKind FKind;
    QList<TFigure> FFigures;
    QColor FColor;
    QByteArray FShapeStyle;
};

TChartView::TChartView(QWidget *parent) : QChartView(parent)
{
    setRenderHint(QPainter::Antialiasing);
    chart()->setAnimationOptions(QChart::NoAnimation);
    chart()->setMargins(QMargins(2, 2, 2, 2));
    connect(chart(), &QChart::plotAreaChanged, this, [this] {
        for (TPaintedSeries *painted : std::as_const(FPainted))
            painted->Relayout();
    });
}

TChartView::~TChartView() = default;

QList<double> TChartView::SampleValues(const QByteArray &seed, int count)
{
    // A small linear congruential generator: the same series shows the same values every time.
    quint32 state = 2166136261u;
    // Each byte is mixed in by XOR and then a multiplication, so the order of the characters
    // counts too. Unsigned overflow simply wraps, which keeps the result the same on every
    // platform.
    for (const char c : seed)
        state = (state ^ quint8(c)) * 16777619u;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        // The low 8 bits are dropped because they repeat after short periods in a generator of
        // this kind. The result is 0 to 999.
        return (state >> 8) % 1000;
    };
    QList<double> values;
    // The walk starts between 100 and 899.
    double value = 100 + next() % 800;
    for (int i = 0; i < count; ++i) {
        values << value;
        // Each step moves by -100 to 100 and is held within 0 to 1000: from 950, a draw of 180
        // means +80, and 1030 is cut to 1000.
        value = std::clamp(value + double(next() % 201) - 100, 0.0, 1000.0);
    }
    return values;
}

// Callers rely on the invalid colour for anything unknown: it makes them use their own default.
QColor TChartView::ColorOf(const TFormValue &value)
{
    static const QHash<QByteArray, QColor> named = {
        {"clblack", Qt::black},           {"clmaroon", QColor(128, 0, 0)},   {"clgreen", QColor(0, 128, 0)},
        {"clolive", QColor(128, 128, 0)}, {"clnavy", QColor(0, 0, 128)},     {"clpurple", QColor(128, 0, 128)},
        {"clteal", QColor(0, 128, 128)},  {"clgray", QColor(128, 128, 128)}, {"clsilver", QColor(192, 192, 192)},
        {"clred", Qt::red},               {"cllime", QColor(0, 255, 0)},     {"clyellow", Qt::yellow},
        {"clblue", Qt::blue},             {"clfuchsia", Qt::magenta},        {"claqua", Qt::cyan},
        {"clwhite", Qt::white},           {"clltgray", QColor(192, 192, 192)}, {"cldkgray", QColor(128, 128, 128)},
        {"clbtnface", QColor(240, 240, 240)}, {"clwindow", Qt::white},     {"clinfobk", QColor(255, 255, 225)},
    };
    // The keys are lower case, so names match in any case; a name not listed yields an invalid
    // QColor.
    if (value.Type == TFormValueType::fvIdent)
        return named.value(value.Text.toLower());
    if (value.Type == TFormValueType::fvInteger || value.Type == TFormValueType::fvInt64) {
        // System colours (the high byte set) have no fixed value here.
        if (value.Int < 0 || value.Int > 0xFFFFFF)
            return {};
        // Red is the low byte: 0x0000FF gives red and 0xFF0000 gives blue.
        return QColor(int(value.Int & 0xFF), int((value.Int >> 8) & 0xFF), int((value.Int >> 16) & 0xFF));
    }
    return {};
}

// Can be called again and again: whatever the previous call put into the chart is removed first.
void TChartView::Show(const TFormClassRegistry &registry, const TFormObject &chart)
{
    QChart *c = this->chart();
    // These go before removeAllSeries, which deletes the anchor series they point to.
    for (TPaintedSeries *painted : std::as_const(FPainted))
        delete painted;
    FPainted.clear();
    FShown.clear();
    c->removeAllSeries();
    // removeAllSeries leaves the axes in place, and removeAxis hands ownership to the caller, so
    // each axis has to be deleted here.
    for (QAbstractAxis *axis : c->axes()) {
        c->removeAxis(axis);
        delete axis;
    }

    // The panel: its colour or the gradient; the plot area: the back colour.
    const QColor panel = StoredColor(chart, "Color");
    if (Flag(chart, "Gradient.Visible", false)) {
        const QColor from = StoredColor(chart, "Gradient.StartColor").isValid() ? StoredColor(chart, "Gradient.StartColor")
                                                                                 : QColor(Qt::white);
        const QColor to = StoredColor(chart, "Gradient.EndColor").isValid() ? StoredColor(chart, "Gradient.EndColor")
                                                                             : QColor(Qt::yellow);
        const QByteArray direction = chart.Property("Gradient.Direction") ? chart.Property("Gradient.Direction")->Value.Text
                                                                           : QByteArray("gdTopBottom");
        QLinearGradient gradient;
        // Coordinates from 0 to 1 stretch over the whole panel, so the gradient needs no change
        // when the view is resized.
        gradient.setCoordinateMode(QGradient::ObjectBoundingMode);
        const bool vertical = direction == "gdTopBottom" || direction == "gdBottomTop";
        const bool reverse = direction == "gdBottomTop" || direction == "gdRightLeft";
        gradient.setStart(0, 0);
        gradient.setFinalStop(vertical ? QPointF(0, 1) : QPointF(1, 0));
        // A reversed direction swaps the colour stops and keeps the end points: for gdBottomTop
        // the start colour sits at 1, the bottom. An unknown direction runs from left to right.
        gradient.setColorAt(reverse ? 1 : 0, from);
        gradient.setColorAt(reverse ? 0 : 1, to);
        c->setBackgroundBrush(gradient);
    } else {
        c->setBackgroundBrush(panel.isValid() ? panel : QColor(240, 240, 240));
    }
    const QColor back = StoredColor(chart, "BackColor");
    // Without a stored back colour the plot area is left unpainted and the panel shows through.
    c->setPlotAreaBackgroundVisible(back.isValid());
    if (back.isValid())
        c->setPlotAreaBackgroundBrush(back);

    c->setTitle(Flag(chart, "Title.Visible", true) ? StoredLines(chart, "Title.Text.Strings").join(QLatin1Char('\n')) : QString());
    c->legend()->setVisible(Flag(chart, "Legend.Visible", true));
    const QByteArray alignment = chart.Property("Legend.Alignment") ? chart.Property("Legend.Alignment")->Value.Text
                                                                     : QByteArray("laRight");
    c->legend()->setAlignment(alignment == "laLeft" ? Qt::AlignLeft
                              : alignment == "laTop" ? Qt::AlignTop
                              : alignment == "laBottom" ? Qt::AlignBottom
                                                        : Qt::AlignRight);

    // Counts chart series alone, so children of other classes do not shift the palette colours.
    int index = 0;
    for (const TFormObject &series : chart.Children)
        if (IsChartSeries(registry, series.ClassName))
            AddSeries(registry, series, index++);

    // Has to follow the loop: the default axes are made from the series already in the chart, the
    // anchors of painted ones included.
    c->createDefaultAxes();
    const bool axes = Flag(chart, "AxisVisible", true);
    for (QAbstractAxis *axis : c->axes(Qt::Horizontal))
        axis->setVisible(axes && Flag(chart, "BottomAxis.Visible", true));
    for (QAbstractAxis *axis : c->axes(Qt::Vertical))
        axis->setVisible(axes && Flag(chart, "LeftAxis.Visible", true));
}

// Relies on Show having tested the class with IsChartSeries, since kind is used as an array index
// as it comes. The branches below compare the table's class name, while FShown records the series'
// own.
void TChartView::AddSeries(const TFormClassRegistry &registry, const TFormObject &series, int index)
{
    QChart *c = chart();
    const int kind = ChartSeriesClassIndex(registry, series.ClassName);
    const QByteArray className = ChartSeriesClasses[kind].ClassName;
    QColor color = StoredColor(series, "SeriesColor");
    if (!color.isValid())
        color = SeriesPalette[index % PaletteSize];
    const QString title = series.Property("Title") ? ToUnicode(series.Property("Title")->Value.StringBytes())
                                                   : QString::fromLatin1(series.Name);
    // Seeded with the component name, so renaming a series changes its sample values.
    const QList<double> values = SampleValues(series.Name);

    QAbstractSeries *shown = nullptr;
    int count = int(values.size());
    // The x of a point is its index, so the values lie at 0, 1, 2 and so on.
    const auto linePoints = [&](QXYSeries *xy) {
        for (int i = 0; i < values.size(); ++i)
            xy->append(i, values[i]);
        xy->setColor(color);
    };
    if (className == "TLineSeries" || className == "TFastLineSeries") {
        auto *line = new QLineSeries;
        linePoints(line);
        line->setPen(QPen(color, 2));
        shown = line;
    } else if (className == "TAreaSeries") {
        auto *upper = new QLineSeries;
        linePoints(upper);
        auto *area = new QAreaSeries(upper);
        // Makes the area series own its upper line, so the two are deleted together.
        upper->setParent(area);
        area->setColor(color);
        area->setBorderColor(color.darker(150));
        shown = area;
    } else if (className == "TPointSeries") {
        auto *points = new QScatterSeries;
        linePoints(points);
        points->setMarkerShape(QScatterSeries::MarkerShapeRectangle);
        points->setMarkerSize(8);
        shown = points;
    } else if (className == "TBarSeries" || className == "THorizBarSeries") {
        // The title is given to the set as well, because the legend of a bar series shows its
        // sets' labels.
        auto *set = new QBarSet(title);
        for (double v : values)
            *set << v;
        set->setColor(color);
        QAbstractBarSeries *bars = className == "TBarSeries" ? static_cast<QAbstractBarSeries *>(new QBarSeries)
                                                             : new QHorizontalBarSeries;
        bars->append(set);
        shown = bars;
    } else if (className == "TPieSeries") {
        auto *pie = new QPieSeries;
        for (int i = 0; i < values.size(); ++i) {
            QPieSlice *slice = pie->append(QString::number(values[i]), values[i]);
            // Slices take palette colours by position; the series' own colour is not used for a
            // pie.
            slice->setColor(SeriesPalette[i % PaletteSize]);
            slice->setBorderColor(Qt::black);
        }
        shown = pie;
    } else {
        // Shape, arrow, Gantt and bubble: figures painted over a hidden series spanning them.
        const QList<double> more = SampleValues(series.Name + "#2");
        QList<TPaintedSeries::TFigure> figures;
        // Bubble is also what remains for a class that none of the comparisons names.
        TPaintedSeries::TKind paintedKind = TPaintedSeries::Bubble;
        if (className == "TChartShape") {
            paintedKind = TPaintedSeries::Shape;
            double x0 = Float(series, "X0", 0), y0 = Float(series, "Y0", 0);
            double x1 = Float(series, "X1", 0), y1 = Float(series, "Y1", 0);
            // With all four coordinates 0 the shape would have no extent, so a sample one is made.
            // First values of 300 and 250 give y from 250 to 400; the added 100 keeps some height
            // even when they are equal.
            if (x0 == 0 && y0 == 0 && x1 == 0 && y1 == 0) {
                x0 = 2, x1 = 8;
                y0 = std::min(values[0], more[0]), y1 = std::max(values[0], more[0]) + 100;
            }
            figures << TPaintedSeries::TFigure{{x0, y0}, {x1, y1}};
        } else {
            for (int i = 0; i < values.size(); ++i) {
                if (className == "TArrowSeries") {
                    paintedKind = TPaintedSeries::Arrow;
                    // Ending at i + 0.8 keeps each arrow short of the x where the next one starts.
                    figures << TPaintedSeries::TFigure{{double(i), values[i]}, {i + 0.8, more[i]}};
                } else if (className == "TGanttSeries") {
                    paintedKind = TPaintedSeries::Gantt;
                    // Bars go round six rows and are 1 to 3 units long. Bar 8 starts at 6 in row 2
                    // and, with a second value of 500, ends at 8. Bars sharing a row start at
                    // least 4.5 apart, so they do not overlap.
                    const double start = i * 0.75;
                    figures << TPaintedSeries::TFigure{{start, double(i % 6)}, {start + 1 + more[i] / 500, double(i % 6)}};
                } else {
                    // The radius lies between 20 and 120 in axis units.
                    figures << TPaintedSeries::TFigure{{double(i), values[i]}, {0, 20 + more[i] / 10}};
                }
            }
        }
        auto *anchor = new QScatterSeries;
        for (const TPaintedSeries::TFigure &f : std::as_const(figures)) {
            anchor->append(f.From);
            // A bubble's To is a radius, so its top and bottom are added as points instead;
            // otherwise the value axis could cut the circle off.
            if (paintedKind == TPaintedSeries::Bubble) {
                anchor->append(f.From.x(), f.From.y() + f.To.y());
                anchor->append(f.From.x(), f.From.y() - f.To.y());
            } else {
                anchor->append(f.To);
            }
        }
        anchor->setColor(Qt::transparent);
        anchor->setBorderColor(Qt::transparent);
        anchor->setMarkerSize(1);
        shown = anchor;
        count = paintedKind == TPaintedSeries::Shape ? 1 : int(figures.size());
        // Made before the anchor joins the chart, which works because the anchor is not used for
        // mapping until the item is painted.
        auto *painted = new TPaintedSeries(c, anchor, paintedKind, figures, color,
                                           series.Property("Style") ? series.Property("Style")->Value.Text : QByteArray());
        FPainted << painted;
    }
    shown->setName(title);
    shown->setVisible(Flag(series, "Active", true));
    c->addSeries(shown);
    // Comes after addSeries because the legend has no markers for a series outside the chart. A
    // pie has a marker for each slice, hence the loop.
    for (QLegendMarker *marker : c->legend()->markers(shown)) {
        marker->setVisible(Flag(series, "ShowInLegend", true));
        // A painted series' hidden series draws nothing: its marker takes the series' colour.
        if (!FPainted.isEmpty() && FPainted.last()->Anchor() == shown)
            marker->setBrush(color);
    }
    FShown << TShownSeries{series.Name, series.ClassName, shown, count};
}
