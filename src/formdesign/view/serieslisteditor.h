#pragma once

#include "platform/forms/formobject.h"

#include <QDialog>

class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;
class TDesignerHost;

// "Series List Editor": the series of one chart of the designed form, listed by class and name.
// "Add series" drops down a menu of the eleven series kinds; a new series is named after its class
// (LineSeries1, LineSeries2, PieSeries1 ...) and the chart shows it with sample values. "Delete"
// removes the selected series, "Up" and "Down" move it one place in the chart's list. Each change
// is one undoable step of the design; a read-only design is only shown.
class TSeriesListEditor : public QDialog
{
    Q_OBJECT
public:
    TSeriesListEditor(TDesignerHost &host, const QByteArray &chart, QWidget *parent = nullptr);

    QTreeWidget *ListView() const { return FList; }
    QToolButton *AddButton() const { return FAdd; }
    QMenu *AddMenu() const { return FMenu; }
    QPushButton *DeleteButton() const { return FDelete; }
    QPushButton *UpButton() const { return FUp; }
    QPushButton *DownButton() const { return FDown; }
    QPushButton *CloseButton() const { return FClose; }

private:
    void Add(int classIndex);
    void Delete();
    void Move(int delta);
    // Lists the chart's series again, selecting the row given (none for -1).
    void Fill(int select = -1);
    int SelectedRow() const;
    void Change(const QString &text, const QList<TFormObject> &children, int select);

    TDesignerHost &FHost;
    QByteArray FChart;
    QTreeWidget *FList = nullptr;
    QToolButton *FAdd = nullptr;
    QMenu *FMenu = nullptr;
    QPushButton *FDelete = nullptr;
    QPushButton *FUp = nullptr;
    QPushButton *FDown = nullptr;
    QPushButton *FClose = nullptr;
};
