// The main window's part of the routine area: the Routines pages, the routine commands in the
// menus, the messages list's jump to a compiler message, the lock hooks for routine tabs and the
// closing question.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/csp/view/csparea.h"
#include "workspace/objectlocks.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "mainwindow/outputwindow.h"

#include "connection/mconnect.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/statusbarpanels.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QTreeWidget>

// Builds the routine area on widgets found by object name in the navigator and the editor pages,
// then joins it to the output window, status bar, locks, menus and closing question. The area has
// to exist first, since the later hooks reach it through FRoutines. The two lock hooks wrap
// whatever was installed before them and pass on what does not concern routines, so the class
// hooks must already be set when this runs. The routine list itself is read later, on a page
// change.
void TMainForm::InstallRoutines()
{
    auto *list = FNavigator->findChild<QTreeWidget *>(QStringLiteral("RoutinesListView"));
    auto *filterPanel = FNavigator->findChild<QWidget *>(QStringLiteral("pnlRoutinesFilter"));
    auto *tabs = FEditorPages->findChild<QTabWidget *>(QStringLiteral("RoutinesControl"));
    FRoutines = new TRoutinesArea(FConnection, *FLocks, list, filterPanel, tabs, this);
    TRoutinesArea &area = *FRoutines;
    area.Store().ObjectTimeStamp = [this](const QByteArray &name) { return FExplorer->GetObjectTimeStamp(name); };

    area.ShowRoutinesPage = [this] {
        // Changing the navigator page emits currentChanged, so this can set off the first reading
        // of the list through the handler below.
        FNavigator->setCurrentWidget(FNavigator->findChild<QWidget *>(QStringLiteral("tsRoutinesList")));
        ShowPagesByTag(300);
        FEditorPages->setCurrentWidget(EditorPage(QStringLiteral("tsRoutinesView")));
    };
    area.ClearMessages = [this] { FOutput->ClearMessages(FOutput->Messages()); };
    area.AddMessage = [this](const QString &line) {
        // Flushed before and after: messages still waiting come out ahead of this line, and the
        // line itself does not wait for a later flush.
        FOutput->FlushMessages();
        FOutput->AddMessages({line});
        FOutput->FlushMessages();
    };
    area.ShowOutput = [this] {
        ShowOutputWindow(true);
        FOutput->Pages()->setCurrentIndex(0);
    };
    area.ShowStatus = [this](const QString &text) { FStatusBar->SetPanelText(0, text); };

    // The routine tab is the current object while the Routines page shows; the classes keep
    // theirs otherwise.
    auto classObject = FLocks->CurrentObject;
    FLocks->CurrentObject = [this, classObject](QByteArray &name, TObjectKind &kind) {
        if (FNavigator->currentWidget()
            && FNavigator->currentWidget()->objectName() == QLatin1String("tsRoutinesList")) {
            // Without an open tab the name is empty, yet the answer is still true, so the class
            // hook is not asked while the Routines page shows.
            TServerDocumentTab *tab = FRoutines->Tabs().ActiveTab();
            name = tab ? tab->Name() : QByteArray();
            kind = TRoutineTabs::KindOf(name);
            return true;
        }
        return classObject && classObject(name, kind);
    };
    auto classReadOnly = FLocks->ApplyObjectReadOnly;
    FLocks->ApplyObjectReadOnly = [this, classReadOnly](const QByteArray &name, TObjectKind kind, bool readOnly) {
        // Relies on the order of TObjectKind: everything from Include to Bas is taken as a routine
        // kind, so a new value placed between them would be sent to the routine tabs too.
        if (kind >= TObjectKind::Include && kind <= TObjectKind::Bas)
            FRoutines->Tabs().ApplyReadOnly(name, readOnly);
        else if (classReadOnly)
            classReadOnly(name, kind, readOnly);
    };
    // Another tab means another current object, so the lock state has to be worked out again.
    connect(&area.Tabs(), &TServerDocumentTabs::ActiveTabChanged, this, [this] { FLocks->RefreshLockState(); });

    // The list is read when the Routines page is first shown in the shown window.
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] {
        QWidget *page = FNavigator->currentWidget();
        // While the window is hidden or the connection is down the flag stays false, and the next
        // change to this page tries again.
        if (FRoutinesLoaded || !isVisible() || !page || page->objectName() != QLatin1String("tsRoutinesList")
            || !FConnection.Active())
            return;
        // Set before the reading starts, so a reading that fails is not repeated at each page
        // change.
        FRoutinesLoaded = true;
        FCommands->Run([this] { FRoutines->LoadRoutinesList(); });
    });

    InstallAreaMenu(QStringLiteral("&Routines"), QStringLiteral("mnRoutines"), area.Actions(), TNavigatorPage::Routines,
                    {QStringLiteral("miCloseRoutine")});

    // A compiler message leads to its routine line: the list's menu item and a double click.
    auto jump = [this] {
        // The CSP area gets the first try with the current line alone. The routine jump receives
        // all lines plus the row, so it can look at the lines around it; the row is -1 when
        // nothing is selected.
        QListWidget *messages = FOutput->Messages();
        QStringList lines;
        for (int i = 0; i < messages->count(); ++i)
            lines.append(messages->item(i)->text());
        if (messages->currentItem() && FCSP && FCSP->JumpToMessageSource(messages->currentItem()->text()))
            return;
        FRoutines->JumpToMessageSource(lines, messages->currentRow());
    };
    if (auto *viewSource = FOutput->findChild<QAction *>(QStringLiteral("miViewSource"))) {
        viewSource->setEnabled(true);
        connect(viewSource, &QAction::triggered, this, jump);
    }
    connect(FOutput->Messages(), &QListWidget::itemDoubleClicked, this, jump);

    // Saved is answered only when SaveModified succeeds; otherwise the answer is Cancel.
    AddCloseQuery({QStringLiteral("routines"), [this] { return FRoutines->Tabs().AnyModified(); },
                   [this] { return FRoutines->Tabs().SaveModified() ? TCloseAnswer::Saved : TCloseAnswer::Cancel; }});
}
