#pragma once

#include "platform/forms/formobject.h"

#include <QByteArrayList>

class TFormClassRegistry;

// The series of a chart as the series list editor changes them. A chart keeps its series as its
// child objects in list order (the form text stores them inside the chart's block); every
// operation answers the chart's children after the change, which the design takes as one step.
class TSeriesList
{
public:
    // What the inspector shows for a chart's SeriesList.
    static constexpr const char *DisplayText = "(TMChartSeriesList)";
    static constexpr int SampleCount = 12;

    TSeriesList(const TFormClassRegistry &registry, const TFormObject &chart);

    // The series in list order.
    QList<const TFormObject *> Series() const;
    int Count() const { return int(FPositions.size()); }

    // The chart's children with a new series of the class at the end, named with the class name
    // less its first letter and the smallest number from 1 that no name in `taken` has (without
    // regard to case); `name` receives it.
    QList<TFormObject> Added(const QByteArray &className, const QByteArrayList &taken, QByteArray &name) const;
    // The children with the series at `index` one place earlier (delta -1) or later (+1); the
    // same children when it is the first or the last, or the index names no series.
    QList<TFormObject> Moved(int index, int delta) const;
    // The children without the series at `index` (the same for no series).
    QList<TFormObject> Removed(int index) const;

    static QByteArray NewName(const QByteArray &className, const QByteArrayList &taken);

private:
    const TFormClassRegistry &FRegistry;
    const TFormObject &FChart;
    QList<int> FPositions; // child positions of the series
};
