// The check for changes made on the server when the studio becomes active again or a document
// tab comes to the front: the class pages check their class, the window the active routine or
// CSP tab.
#include "mainwindow/mainform.h"

#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"

#include "connection/mconnect.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"
#include "workspace/objectlocks.h"

#include <QTabWidget>

namespace {

QString CurrentPageName(QTabWidget *pages)
{
    return pages && pages->currentWidget() ? pages->currentWidget()->objectName() : QString();
}

} // namespace

void TMainForm::SetStatusText(const QString &text) { FStatusBar->SetPanelText(0, text); }

void TMainForm::CheckServerChanges()
{
    // Never inside a running request (the activation can arrive while one waits).
    if (!FConnection.Active() || FConnection.IsBusy())
        return;
    // An object another user held may be free by now.
    FLocks->RefreshLockState();
    const QString page = CurrentPageName(FNavigator);
    if (page == QLatin1String("tsRoutinesList")) {
        CheckDocumentChanges(FRoutines->Tabs(), QStringLiteral("Routine"));
        return;
    }
    if (page == QLatin1String("tsCSPs")) {
        CheckDocumentChanges(FCSP->Tabs(), QStringLiteral("CSP File"));
        return;
    }
    if (page != QLatin1String("tsClasses"))
        return;
    FClassPages->CheckServerChanges();
}

void TMainForm::CheckDocumentChanges(TServerDocumentTabs &tabs, const QString &kindWord)
{
    // A change of less than this many seconds is the studio's own save.
    constexpr qint64 ChangedAfterSeconds = 9;
    TServerDocumentTab *tab = tabs.ActiveTab();
    if (!tab || tab->TimeStamp.isEmpty() || FCheckingDocument)
        return;
    FCheckingDocument = true;
    const QByteArray name = tab->Name();
    try {
        const QByteArray server = FExplorer->GetObjectTimeStamp(name);
        if (!server.isEmpty() && server != tab->TimeStamp
            && FClassPages->Commands().StampDifference(server, tab->TimeStamp) >= ChangedAfterSeconds) {
            const bool locked = FLocks->IsCurrentObjectLocked();
            if (AskYesNo(QStringLiteral("%1 \"%2\" has changed, would you like to reload it?")
                             .arg(kindWord, ToUnicode(name))))
                tabs.ReloadActive();
            else
                // The edit stays; its save asks before it replaces the server's text.
                tab->ServerChanged = true;
            // The same change is reported once.
            tab->TimeStamp = server;
            if (locked) {
                QByteArray current;
                TObjectKind kind = TObjectKind::None;
                if (FLocks->GetCurrentObject(current, kind) && current == name)
                    FLocks->SetObjectLocked(name, kind, 1);
            }
        }
    } catch (...) {
        FCheckingDocument = false;
        throw;
    }
    FCheckingDocument = false;
}
