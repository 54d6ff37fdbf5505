#pragma once

// The routine editor tabs: opening a routine or include file from the server into a tab, saving
// it (with the save dialog for an untitled one), Save As, new untitled routines, the MAC/INT
// switch, the jump to a line, and keeping the tabs in step when a routine is renamed or removed.

#include "editors/routines/view/serverdocumenttabs.h"

#include "connection/objectkind.h"

#include <functional>

class TObjectLocks;
class TRoutineStore;

class TRoutineTabs : public TServerDocumentTabs
{
    Q_OBJECT
public:
    TRoutineTabs(QTabWidget *tabs, TRoutineStore &store, TObjectLocks &locks, TNotifier &notifier,
                 QObject *parent = nullptr);

    TRoutineStore &Store() const { return FStore; }

    // Opens the routine in a tab, or brings its tab forward and reloads it (asking first when
    // it holds changes). load false makes an empty, modified tab for a new routine.
    void OpenRoutine(const QByteArray &name, bool load);
    // Saves the active routine, with its unsaved edits, under a name chosen in the save dialog
    // and opens that copy.
    bool SaveActiveAs();
    // A new untitled routine: the next free "Noname" caption.
    void NewRoutine();
    // From a macro routine to its intermediate code and back.
    void ViewOther();
    // Opens the routine and puts the caret on that line, a third of the view below the top.
    bool JumpTo(const QByteArray &name, int line);

    // The server copy was renamed or removed: an open tab of the new name goes, an open tab of
    // the old name takes the new one.
    void RoutineRenamed(const QByteArray &oldName, const QByteArray &newName);
    void RoutineRemoved(const QByteArray &name);

    // The save dialog: caption, filter, filter index and the name it starts with; false when
    // cancelled, else name holds the chosen name (possibly empty).
    std::function<bool(const QString &caption, const QString &filter, int filterIndex, QByteArray &name)>
        ChooseSaveName;
    // A routine was written: the routine list is reloaded.
    std::function<void()> RoutineListChanged;

    static TObjectKind KindOf(const QByteArray &name);

protected:
    QString SaveQuestion(const QByteArray &name) const override;
    bool SaveTab(TServerDocumentTab *tab) override;
    bool LoadInto(TServerDocumentTab *tab) override;
    TObjectKind DocumentKind(const QByteArray &name) const override { return KindOf(name); }
    TDocumentKind DocumentModelKind(const QByteArray &name) const override;
    QString KindWord() const override { return QStringLiteral("Routine"); }
    QByteArray ServerTimeStamp(const QByteArray &name) override;
    void ConfigureEditor(TServerDocumentTab *tab) override;
    // Ctrl+Enter on an "#include" line opens the include routine the caret names.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void SetHighlighter(TServerDocumentTab *tab);

    TRoutineStore &FStore;
};
