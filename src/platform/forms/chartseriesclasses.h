#pragma once

#include "platform/forms/formclassregistry.h"

#include <iterator>

// The series classes a chart offers, in the order of the series list editor's "Add series"
// menu, with the menu's captions. The chart's view and the editor read the same table.
struct TChartSeriesClass
{
    const char *ClassName;
    const char *Caption;
};

inline constexpr TChartSeriesClass ChartSeriesClasses[] = {
    {"TLineSeries", "Line Series"},
    {"TAreaSeries", "Area Series"},
    {"TPointSeries", "Point Series"},
    {"TBarSeries", "Bar Series"},
    {"THorizBarSeries", "Horizontal Bar Series"},
    {"TPieSeries", "Pie Series"},
    {"TChartShape", "Shape Series"},
    {"TFastLineSeries", "Fast Line Series"},
    {"TArrowSeries", "Arrow Series"},
    {"TGanttSeries", "Gantt Series"},
    {"TBubbleSeries", "Bubble Series"},
};
inline constexpr int ChartSeriesClassCount = int(std::size(ChartSeriesClasses));

// Whether an object inside a chart is one of its series.
inline bool IsChartSeries(const TFormClassRegistry &registry, const QByteArray &className)
{
    return registry.InheritsFrom(className, "TChartSeries");
}

// The position in the table of the last class the class is or descends from (an arrow series is
// a point series too, and counts as an arrow series); 0 when it is none of them.
inline int ChartSeriesClassIndex(const TFormClassRegistry &registry, const QByteArray &className)
{
    int found = 0;
    for (int i = 0; i < ChartSeriesClassCount; ++i)
        if (registry.InheritsFrom(className, ChartSeriesClasses[i].ClassName))
            found = i;
    return found;
}
