#pragma once

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

class QAction;

// What the routines area (editors/routines/view, TRoutinesArea) offers the others: the routine
// store on the server, the routine tabs and the routine list.
class TRoutineService
{
public:
    virtual ~TRoutineService() = default;

    // The routine dialog (open, or name a new routine): the name, none when cancelled.
    virtual std::optional<QByteArray> ChooseRoutine(bool createNew) = 0;
    // The routine store: whether a routine exists, its lines, delete it (raises why not).
    virtual bool RoutineExists(const QByteArray &name) = 0;
    virtual QList<QByteArray> RoutineLines(const QByteArray &name) = 0;
    virtual void DeleteRoutine(const QByteArray &name) = 0;
    // Opens a routine's tab on the Routines page (read from the server when load).
    virtual void OpenRoutine(const QByteArray &name, bool load) = 0;
    // A new routine's tab with text in it, saved.
    virtual void WriteNewRoutine(const QByteArray &name, const QByteArray &text) = 0;
    // The routine selected in the list (the current row), the selected rows in list order; an
    // item at the end of the list's pop-up, and a listener told when the selection moves.
    virtual QByteArray SelectedRoutine() const = 0;
    virtual QList<QByteArray> SelectedRoutines() const = 0;
    virtual void AddRoutineListItem(QAction *item, const std::function<void()> &selectionChanged) = 0;
    // Whether a routine tab is open; saves the active one and compiles it when saved.
    virtual bool RoutineTabOpen() const = 0;
    virtual void SaveAndCompileRoutine() = 0;
    // Reads the routine list again.
    virtual void ReloadRoutineList() = 0;
};
