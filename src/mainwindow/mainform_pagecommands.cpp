// The document commands of the shell that join areas: Save All over the editors' documents,
// and New on the Classes page, which runs the class operation or the member command
// the selected node calls for (the class pages hook their own Save, Compile, Apply Changes and
// refresh commands, the class operations Save As, the member area Delete). Each page's rule
// says when the command can do its work there, so that no command is shown enabled that would
// do nothing.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/classpages/view/classpagesarea.h"
#include "workspace/documents.h"
#include "editors/memberedit/view/memberarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"

#include "platform/gui/commandregistry.h"
#include "platform/gui/statusbarpanels.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const QList<TCommandId> kSaveAll{CommandId::miSaveAll, CommandId::tbSaveAll};

} // namespace

void TMainForm::InstallPageCommands()
{
    using P = TNavigatorPage;
    TRoutineTabs &routines = FRoutines->Tabs();
    TCSPTabs &csp = FCSP->Tabs();
    TMemberActions *members = &FMemberArea->Actions();

    // ---- Classes
    // New, by the kind of the selected node: a class on the class, a member of the group's kind
    // on a member or a group.
    const auto newAction = [this, members]() -> QAction * {
        TClassNode *node = FExplorer->Selected();
        if (!node)
            return FClassOpsArea->Commands().NewClassAction();
        switch (node->Data.Kind) {
        case ckClass:
            return FClassOpsArea->Commands().NewClassAction();
        case ckProperty:
        case ckInheritedProperties:
        case ckPropertiesGroup:
            return members->NewPropertyAction();
        case ckMethod:
        case ckInheritedMethods:
        case ckMethodsGroup:
            return members->NewMethodAction();
        case ckParameter:
        case ckInheritedParameters:
        case ckParametersGroup:
            return members->NewParameterAction();
        case ckQuery:
        case ckInheritedQueries:
        case ckQueriesGroup:
            return members->NewQueryAction();
        default:
            return nullptr;
        }
    };
    HookPageCommand(
        CommandId::tbNew, P::Classes,
        [newAction] {
            if (QAction *action = newAction())
                action->trigger();
        },
        [this, newAction, members] {
            members->UpdateActions();
            QAction *action = newAction();
            return action && action->isEnabled() && (!FClassPages->ReadOnly() || action == FClassOpsArea->Commands().NewClassAction());
        });

    // ---- Save All: every modified document (class, routine, include file, CSP page, the open
    // project), from the pages of the classes, routines and CSP pages and from the Design page.
    for (const P page : {P::Classes, P::Routines, P::CSP, P::ObjectInspector})
        HookPageCommand(kSaveAll, page, [this] { SaveAll(); }, [this] { return FDocuments->AnyUnsaved(); });

    // Entering a routine or CSP tab compares its time stamp with the server's.
    for (TServerDocumentTabs *tabs : {static_cast<TServerDocumentTabs *>(&routines), static_cast<TServerDocumentTabs *>(&csp)})
        connect(tabs, &TServerDocumentTabs::ActiveTabChanged, this, [this] { FCommands->Run([this] { CheckServerChanges(); }); });
    UpdateCommands();
}

void TMainForm::SaveAll()
{
    // A refused apply of the class pages' edits throws: they stay on the pages and nothing is
    // saved.
    FDocuments->SaveAll();
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
    FStatusBar->SetPanelText(0, QStringLiteral("Ready"));
}
