#pragma once

#include <QObject>

class QWidget;

// The form designer that edits the designed form in the "Design" page. The main window creates it
// (active, snapping to the grid, Ctrl+F12 to start and stop) and hands it the design form; the
// form design work gives it selection, insertion and undo.
class TFormDesigner : public QObject
{
    Q_OBJECT
public:
    explicit TFormDesigner(QObject *parent = nullptr);

    void SetDesignedForm(QWidget *form) { FForm = form; }
    QWidget *DesignedForm() const { return FForm; }
    bool Active() const { return FActive; }
    void SetActive(bool active) { FActive = active; }
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }
    bool SnapToGrid = true;
    bool ShowCaptions = true;

private:
    QWidget *FForm = nullptr;
    bool FActive = false;
    bool FModified = false;
};
