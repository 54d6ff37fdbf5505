// The editors' documents in the window: the order the closing questions ask them in, and the
// check for changes made on the server when the studio becomes active again or a page or a
// document tab comes to the front.
#include "mainwindow/mainform.h"

#include "editors/classpages/view/classpagesarea.h"
#include "editors/classpages/view/classpagesdocuments.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "projects/view/projectdocuments.h"

#include "connection/mconnect.h"
#include "platform/gui/statusbarpanels.h"
#include "workspace/documents.h"
#include "workspace/objectlocks.h"

void TMainForm::SetStatusText(const QString &text) { FStatusBar->SetPanelText(0, text); }

void TMainForm::InstallDocuments()
{
    FProjectDocuments = std::make_unique<TProjectDocuments>(*FProjects, *FCommands);
    FDocuments->AddSource(*FClassDocuments);
    FDocuments->AddSource(FRoutines->Tabs());
    FDocuments->AddSource(FCSP->Tabs());
    FDocuments->AddSource(*FProjectDocuments);
}

void TMainForm::CheckServerChanges()
{
    // Never inside a running request (the activation can arrive while one waits).
    if (!FConnection.Active() || FConnection.IsBusy())
        return;
    // An object another user held may be free by now.
    FLocks->RefreshLockState();
    FDocuments->CheckActive();
}
