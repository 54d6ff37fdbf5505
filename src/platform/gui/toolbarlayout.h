#pragma once

#include <QHash>
#include <QList>
#include <QRect>
#include <QString>

class QDockWidget;
class QMainWindow;
class QSettings;
class QToolBar;

// Where a toolbar sits: its dock area, its row in that area (0 is the row at the window's
// edge), its pixel offset along the row, and whether it is shown.
struct TToolbarPlace
{
    int Area = 4; // Qt::ToolBarArea; 4 is the top
    int Row = 0;
    int Position = 0;
    bool Visible = true;

    bool operator==(const TToolbarPlace &other) const = default;
};

// Keeps the layout of a main window's toolbars and docks in the settings file, one group per
// named toolbar ("<toolbar group>/<objectName>") and per named dock ("<dock group>/<name>"),
// so that each bar can tell whether it was stored before and take a default when not.
// Floating toolbars are stored and restored docked: Qt offers no way to float one by code.
class TToolbarLayout
{
public:
    TToolbarLayout(QMainWindow *window, QSettings &settings, const QString &toolbarGroup = QStringLiteral("Toolbars"),
                   const QString &dockGroup = QStringLiteral("Docks"));

    // True when the settings hold a place for the toolbar of that name.
    bool HasStored(const QString &name) const;
    TToolbarPlace Stored(const QString &name) const;
    // The toolbar's place as the window shows it now.
    TToolbarPlace Current(QToolBar *toolbar) const;

    void Save(QToolBar *toolbar);
    // Saves every named toolbar and dock of the window.
    void SaveAll();

    // Lays the window's toolbars out: a stored place first, else the default given for the
    // name, else where the toolbar is now. Within a row toolbars keep the order of their
    // positions. Returns the names that had no stored place.
    QStringList Restore(const QHash<QString, TToolbarPlace> &defaults = {});
    // Puts the toolbars at the given places; toolbars not named keep theirs.
    void Arrange(const QHash<QToolBar *, TToolbarPlace> &places);

    bool HasStoredDock(const QString &name) const;
    void SaveDock(QDockWidget *dock);
    // Puts the dock back where it was stored; false (and nothing changed) when it was not.
    bool RestoreDock(QDockWidget *dock);

private:
    QList<QToolBar *> Toolbars() const;

    QMainWindow *FWindow;
    QSettings &FSettings;
    QString FToolbarGroup;
    QString FDockGroup;
    // The last place known for each toolbar, for bars hidden when the layout is read.
    QHash<QString, TToolbarPlace> FKnown;
};
