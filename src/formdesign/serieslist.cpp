/*
 * Works out a chart's child list as it would be after a series is added, moved or removed, always
 * on a copy, so the chart itself stays as it is. The constructor notes which children are series,
 * and the other methods turn a series index into a child position through these notes. They and
 * the chart reference are a snapshot: once the chart's children change, a new list must be built.
 */
#include "formdesign/serieslist.h"

#include "platform/forms/chartseriesclasses.h"

#include <QSet>

namespace {

// The colours a new series takes, the first one no other series of the chart has.
const char *const SeriesColors[] = {"clRed",  "clGreen", "clYellow", "clBlue",   "clWhite", "clGray",
                                    "clFuchsia", "clTeal", "clNavy", "clMaroon", "clLime",  "clOlive",
                                    "clPurple", "clSilver", "clAqua", "clBlack"};

} // namespace

TSeriesList::TSeriesList(const TFormClassRegistry &registry, const TFormObject &chart)
    : FRegistry(registry), FChart(chart)
{
    // Series and other children may be mixed, so an index in FPositions is a series index and its
    // value a child position.
    for (int i = 0; i < chart.Children.size(); ++i)
        if (IsChartSeries(registry, chart.Children[i].ClassName))
            FPositions << i;
}

QList<const TFormObject *> TSeriesList::Series() const
{
    QList<const TFormObject *> series;
    for (int at : FPositions)
        series << &FChart.Children[at];
    return series;
}

QByteArray TSeriesList::NewName(const QByteArray &className, const QByteArrayList &taken)
{
    QSet<QByteArray> used;
    for (const QByteArray &n : taken)
        used.insert(n.toLower());
    // With "CBarSeries" and "barseries1" taken, the stem is "BarSeries" and the loop answers
    // "BarSeries2".
    const QByteArray stem = className.mid(1);
    for (int i = 1;; ++i) {
        const QByteArray name = stem + QByteArray::number(i);
        if (!used.contains(name.toLower()))
            return name;
    }
}

QList<TFormObject> TSeriesList::Added(const QByteArray &className, const QByteArrayList &taken, QByteArray &name) const
{
    name = NewName(className, taken);
    TFormObject series = FRegistry.Create(className, name);
    // When the chart's series already use all the listed colours, the loop ends without a choice
    // and the series keeps what Create gave it.
    if (FRegistry.FindProperty(className, "SeriesColor")) {
        QSet<QByteArray> colors;
        for (const TFormObject *s : Series())
            if (const TFormProperty *p = s->Property("SeriesColor"))
                colors.insert(p->Value.Scalar());
        for (const char *color : SeriesColors)
            if (!colors.contains(color)) {
                series.SetProperty("SeriesColor", TFormValue::Ident(color));
                break;
            }
    }
    QList<TFormObject> children = FChart.Children;
    children.append(series);
    return children;
}

QList<TFormObject> TSeriesList::Moved(int index, int delta) const
{
    QList<TFormObject> children = FChart.Children;
    const int to = index + delta;
    if (index < 0 || index >= Count() || to < 0 || to >= Count())
        return children;
    // With series at child positions 0, 2 and 3, moving index 1 by -1 swaps children 2 and 0;
    // child 1, no series, stays in place.
    children.swapItemsAt(FPositions[index], FPositions[to]);
    return children;
}

QList<TFormObject> TSeriesList::Removed(int index) const
{
    QList<TFormObject> children = FChart.Children;
    if (index >= 0 && index < Count())
        children.removeAt(FPositions[index]);
    return children;
}
