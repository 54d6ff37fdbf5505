/*
 * Saves where a main window's named toolbars and docks stand and puts them back. Saving turns each
 * visible bar's pixel offset into a row number and writes one settings group per object name.
 * Restoring gathers stored or default places and hands them to Arrange, which adds the bars again
 * area by area. FKnown joins the two directions by keeping the last place saved or arranged for a
 * name. Object names must be unique among the toolbars and among the docks, since they serve as
 * keys.
 */
#include "platform/gui/toolbarlayout.h"

#include <QDockWidget>
#include <QLayout>
#include <QMainWindow>
#include <QSettings>
#include <QToolBar>

#include <algorithm>
#include <map>
#include <set>

namespace {

bool Horizontal(Qt::ToolBarArea area) { return area == Qt::TopToolBarArea || area == Qt::BottomToolBarArea; }

// Settings can hold any number, so only a single known area passes; 0 or a combination such as
// left plus right (1 + 2 = 3) becomes the top area.
Qt::ToolBarArea ValidArea(int area)
{
    switch (area) {
    case Qt::LeftToolBarArea:
    case Qt::RightToolBarArea:
    case Qt::TopToolBarArea:
    case Qt::BottomToolBarArea:
        return Qt::ToolBarArea(area);
    default:
        return Qt::TopToolBarArea;
    }
}

// An absent Area reads as 0 and so lands in the bottom area.
Qt::DockWidgetArea ValidDockArea(int area)
{
    switch (area) {
    case Qt::LeftDockWidgetArea:
    case Qt::RightDockWidgetArea:
    case Qt::TopDockWidgetArea:
    case Qt::BottomDockWidgetArea:
        return Qt::DockWidgetArea(area);
    default:
        return Qt::BottomDockWidgetArea;
    }
}

} // namespace

TToolbarLayout::TToolbarLayout(QMainWindow *window, QSettings &settings, const QString &toolbarGroup,
                               const QString &dockGroup)
    : FWindow(window), FSettings(settings), FToolbarGroup(toolbarGroup), FDockGroup(dockGroup)
{}

QList<QToolBar *> TToolbarLayout::Toolbars() const
{
    QList<QToolBar *> bars;
    for (QToolBar *bar : FWindow->findChildren<QToolBar *>()) {
        // findChildren also searches nested widgets; bars that are not in the main window's own
        // toolbar layout report NoToolBarArea and are left out.
        if (!bar->objectName().isEmpty() && FWindow->toolBarArea(bar) != Qt::NoToolBarArea)
            bars << bar;
    }
    return bars;
}

bool TToolbarLayout::HasStored(const QString &name) const
{
    // Groups nest in the shared settings object, so each beginGroup needs its endGroup before
    // returning, or later keys would land under the wrong path.
    FSettings.beginGroup(FToolbarGroup);
    const bool stored = FSettings.childGroups().contains(name);
    FSettings.endGroup();
    return stored;
}

TToolbarPlace TToolbarLayout::Stored(const QString &name) const
{
    TToolbarPlace place;
    FSettings.beginGroup(FToolbarGroup + QLatin1Char('/') + name);
    place.Area = ValidArea(FSettings.value(QStringLiteral("Area"), place.Area).toInt());
    // A missing key keeps the default of TToolbarPlace, and a negative number is raised to 0.
    place.Row = qMax(0, FSettings.value(QStringLiteral("Row"), place.Row).toInt());
    place.Position = qMax(0, FSettings.value(QStringLiteral("Position"), place.Position).toInt());
    place.Visible = FSettings.value(QStringLiteral("Visible"), place.Visible).toBool();
    FSettings.endGroup();
    return place;
}

TToolbarPlace TToolbarLayout::Current(QToolBar *toolbar) const
{
    TToolbarPlace place = FKnown.value(toolbar->objectName());
    const Qt::ToolBarArea area = FWindow->toolBarArea(toolbar);
    place.Area = area;
    // isHidden() is about the bar itself, while isVisible() is also false when the window is not
    // shown. A bar in an unshown window is thus recorded as visible, but its row and position come
    // from FKnown.
    place.Visible = !toolbar->isHidden();
    if (!toolbar->isVisible())
        return place; // a hidden bar has no geometry to read; keep the last known row
    // Rows are the distinct offsets across the area of the visible bars in it.
    const bool horizontal = Horizontal(area);
    // The set sorts the offsets and drops duplicates. Top bars at y 0, 0 and 26 give {0, 26}, so
    // the bar at 26 is row 1; in the bottom area the same bar becomes 2 - 1 - 1 = row 0.
    std::set<int> lines;
    for (QToolBar *bar : Toolbars()) {
        if (bar->isVisible() && FWindow->toolBarArea(bar) == area)
            lines.insert(horizontal ? bar->y() : bar->x());
    }
    const int line = horizontal ? toolbar->y() : toolbar->x();
    place.Row = int(std::distance(lines.begin(), lines.find(line)));
    // Rows count from the window's edge inwards, as Qt lays them out.
    if (area == Qt::BottomToolBarArea || area == Qt::RightToolBarArea)
        place.Row = int(lines.size()) - 1 - place.Row;
    // Position is a pixel offset along the row, and Arrange uses it only to order the bars.
    place.Position = horizontal ? toolbar->x() : toolbar->y();
    return place;
}

void TToolbarLayout::Save(QToolBar *toolbar)
{
    const QString name = toolbar->objectName();
    if (name.isEmpty())
        return;
    // Current reads the old FKnown entry, so it has to run before the insert replaces it.
    const TToolbarPlace place = Current(toolbar);
    FKnown.insert(name, place);
    FSettings.beginGroup(FToolbarGroup + QLatin1Char('/') + name);
    FSettings.setValue(QStringLiteral("Area"), place.Area);
    FSettings.setValue(QStringLiteral("Row"), place.Row);
    FSettings.setValue(QStringLiteral("Position"), place.Position);
    FSettings.setValue(QStringLiteral("Visible"), place.Visible);
    FSettings.endGroup();
}

void TToolbarLayout::SaveAll()
{
    for (QToolBar *bar : Toolbars())
        Save(bar);
    for (QDockWidget *dock : FWindow->findChildren<QDockWidget *>()) {
        if (!dock->objectName().isEmpty())
            SaveDock(dock);
    }
}

QStringList TToolbarLayout::Restore(const QHash<QString, TToolbarPlace> &defaults)
{
    QStringList missing;
    QHash<QToolBar *, TToolbarPlace> places;
    for (QToolBar *bar : Toolbars()) {
        const QString name = bar->objectName();
        if (HasStored(name)) {
            places.insert(bar, Stored(name));
        } else {
            // A bar without stored settings is reported even when a default places it; with
            // neither, it stays out of places and Arrange uses its current place.
            missing << name;
            if (defaults.contains(name))
                places.insert(bar, defaults.value(name));
        }
    }
    Arrange(places);
    return missing;
}

void TToolbarLayout::Arrange(const QHash<QToolBar *, TToolbarPlace> &places)
{
    struct TEntry
    {
        QToolBar *Bar;
        TToolbarPlace Place;
    };
    // Every bar is placed again so that the order within each area is ours alone.
    std::map<int, std::vector<TEntry>> byArea;
    // Every place is read before any bar is added again, because moving bars would change the
    // offsets that Current measures.
    for (QToolBar *bar : Toolbars()) {
        TToolbarPlace place = places.contains(bar) ? places.value(bar) : Current(bar);
        if (!places.contains(bar))
            place.Visible = !bar->isHidden();
        byArea[ValidArea(place.Area)].push_back({bar, place});
        // Old breaks are removed here, otherwise they would add to the ones set below and split
        // rows.
        if (FWindow->toolBarBreak(bar))
            FWindow->removeToolBarBreak(bar);
    }
    for (auto &[area, entries] : byArea) {
        // Sorts by row, then position: (1, 0), (0, 200), (0, 0) becomes (0, 0), (0, 200), (1, 0).
        // Ties keep the order of Toolbars().
        std::stable_sort(entries.begin(), entries.end(), [](const TEntry &a, const TEntry &b) {
            return a.Place.Row != b.Place.Row ? a.Place.Row < b.Place.Row : a.Place.Position < b.Place.Position;
        });
        int row = -1;
        for (const TEntry &e : entries) {
            // The break must come before the bar that starts the new row. Only a change of row
            // counts, so rows 0, 2, 2 produce one break and no empty line.
            if (row >= 0 && e.Place.Row != row)
                FWindow->addToolBarBreak(Qt::ToolBarArea(area));
            row = e.Place.Row;
            FWindow->addToolBar(Qt::ToolBarArea(area), e.Bar);
            e.Bar->setVisible(e.Place.Visible);
            // Remembering the place gives a bar restored as hidden a row to write back at the next
            // save.
            FKnown.insert(e.Bar->objectName(), e.Place);
        }
    }
    // Lays the window out at once, so that geometry read right afterwards reflects the new places.
    if (QLayout *layout = FWindow->layout())
        layout->activate();
}

bool TToolbarLayout::HasStoredDock(const QString &name) const
{
    FSettings.beginGroup(FDockGroup);
    const bool stored = FSettings.childGroups().contains(name);
    FSettings.endGroup();
    return stored;
}

void TToolbarLayout::SaveDock(QDockWidget *dock)
{
    if (dock->objectName().isEmpty())
        return;
    FSettings.beginGroup(FDockGroup + QLatin1Char('/') + dock->objectName());
    FSettings.setValue(QStringLiteral("Area"), int(FWindow->dockWidgetArea(dock)));
    FSettings.setValue(QStringLiteral("Floating"), dock->isFloating());
    FSettings.setValue(QStringLiteral("Visible"), !dock->isHidden());
    FSettings.setValue(QStringLiteral("Geometry"), dock->geometry());
    FSettings.endGroup();
}

bool TToolbarLayout::RestoreDock(QDockWidget *dock)
{
    // False tells the caller that nothing was stored and the dock was left untouched.
    if (dock->objectName().isEmpty() || !HasStoredDock(dock->objectName()))
        return false;
    FSettings.beginGroup(FDockGroup + QLatin1Char('/') + dock->objectName());
    const Qt::DockWidgetArea area = ValidDockArea(FSettings.value(QStringLiteral("Area")).toInt());
    const bool floating = FSettings.value(QStringLiteral("Floating"), false).toBool();
    const bool visible = FSettings.value(QStringLiteral("Visible"), true).toBool();
    const QRect geometry = FSettings.value(QStringLiteral("Geometry")).toRect();
    FSettings.endGroup();

    // Adding a dock again to the area it is already in could change its place among the docks
    // there.
    if (FWindow->dockWidgetArea(dock) != area)
        FWindow->addDockWidget(area, dock);
    // Floating is set before the geometry, since the main window's layout controls the rectangle
    // of a docked widget.
    dock->setFloating(floating);
    if (floating && geometry.isValid()) {
        dock->setGeometry(geometry);
    } else if (geometry.isValid()) {
        // A docked widget gets back only its size across the area: a bottom dock stored as 800 by
        // 150 is resized to height 150, and its width is left to the layout.
        const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
        FWindow->resizeDocks({dock}, {horizontal ? geometry.height() : geometry.width()},
                             horizontal ? Qt::Vertical : Qt::Horizontal);
    }
    dock->setVisible(visible);
    return true;
}
