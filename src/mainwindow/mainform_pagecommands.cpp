// The document commands of the shell, given their work per navigator page: Save, Save All,
// Compile, Save As, Delete, New, Close All and the refresh commands act on the area of the page
// shown. Each page's rule says when the command can do its work there, so that no command is
// shown enabled that would do nothing.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/memberedit/view/memberarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"

#include "platform/gui/commandregistry.h"
#include "platform/gui/statusbarpanels.h"

#include <QAction>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

const QStringList kSave{QStringLiteral("miSave"), QStringLiteral("tbSave")};
const QStringList kSaveAll{QStringLiteral("miSaveAll"), QStringLiteral("tbSaveAll")};
const QStringList kCompile{QStringLiteral("miCompile"), QStringLiteral("tbCompile")};
const QStringList kDelete{QStringLiteral("miDelete"), QStringLiteral("tbDelete")};

} // namespace

void TMainForm::InstallPageCommands()
{
    using P = TNavigatorPage;
    TRoutineTabs &routines = FRoutines->Tabs();
    TCSPTabs &csp = FCSP->Tabs();
    TMemberActions *members = &FMemberArea->Actions();

    // ---- Classes
    const auto classShown = [this] { return FExplorer->CurrentClassNode() != nullptr; };
    HookPageCommand(kSave, P::Classes, [this] { tbSaveClick(); }, classShown);
    HookPageCommand(kCompile, P::Classes, [this] { tbCompileClick(); }, classShown);
    HookPageCommand(QStringLiteral("miApplyChanges"), P::Classes, [this] { miApplyChangesClick(); },
                    [this] { return FExplorer->PaneChanged(); });
    HookPageCommand(QStringLiteral("miSaveAs"), P::Classes, [this] { FClassOpsArea->Commands().CopyClassAction()->trigger(); },
                    classShown);
    HookPageCommand(
        kDelete, P::Classes, [members] { members->DeleteAction()->trigger(); },
        [this, members] {
            members->UpdateActions();
            return members->DeleteAction()->isEnabled() && !FClassReadOnly;
        });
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
        QStringLiteral("tbNew"), P::Classes,
        [newAction] {
            if (QAction *action = newAction())
                action->trigger();
        },
        [this, newAction, members] {
            members->UpdateActions();
            QAction *action = newAction();
            return action && action->isEnabled() && (!FClassReadOnly || action == FClassOpsArea->Commands().NewClassAction());
        });
    HookPageCommand(QStringLiteral("miRefreshAll"), P::Classes, [this] { FExplorer->RefreshAll(); });
    HookPageCommand(QStringLiteral("miRefreshClass"), P::Classes, [this] { FExplorer->RefreshClass(); }, classShown);
    // "Reload all classes": the class list again, the class selected before selected again.
    HookCommand(QStringLiteral("N18"), [this] { FExplorer->RefreshAll(); });
    HookCommand(QStringLiteral("miCompileClasses"), [this] { miCompileClassesClick(); });

    // ---- Routines
    const auto routineOpen = [&routines] { return routines.ActiveTab() != nullptr; };
    const auto saveActive = [this](TServerDocumentTabs &tabs, bool (TServerDocumentTabs::*save)()) {
        return [this, &tabs, save] {
            (tabs.*save)();
            FStatusBar->SetPanelText(0, QStringLiteral("Ready"));
        };
    };
    // Apply Changes on a document page is its save.
    HookPageCommand(kSave + QStringList{QStringLiteral("miApplyChanges")}, P::Routines,
                    saveActive(routines, &TServerDocumentTabs::SaveActive), routineOpen);
    HookPageCommand(kCompile, P::Routines, [this] { FRoutines->CompileActive(); }, routineOpen);
    HookPageCommand(QStringLiteral("miSaveAs"), P::Routines, [&routines] { routines.SaveActiveAs(); }, routineOpen);
    HookPageCommand(QStringLiteral("tbNew"), P::Routines, [this] { FRoutines->Action(QStringLiteral("miNewRoutine"))->trigger(); });
    HookPageCommand(kDelete, P::Routines, [this] { FRoutines->DeleteSelected(); },
                    [this] { return !FRoutines->SelectedRoutine().isEmpty(); });
    HookPageCommand(QStringLiteral("mmiCloseAll"), P::Routines, [&routines] { routines.CloseAll(); }, routineOpen);
    HookPageCommand(QStringLiteral("miRefreshAll"), P::Routines, [this, &routines] {
        FRoutines->LoadRoutinesList();
        routines.RefreshAll();
    });
    HookPageCommand(QStringLiteral("miRefreshClass"), P::Routines, [&routines] { routines.RefreshActive(); },
                    routineOpen);

    // ---- CSP
    const auto pageOpen = [&csp] { return csp.ActiveTab() != nullptr; };
    // The page's save loads and compiles it on the server, its output in the messages.
    HookPageCommand(kSave + QStringList{QStringLiteral("miApplyChanges")}, P::CSP,
                    saveActive(csp, &TServerDocumentTabs::SaveActive), pageOpen);
    HookPageCommand(kCompile, P::CSP, [&csp] { csp.CompileActive(); }, pageOpen);
    HookPageCommand(QStringLiteral("miSaveAs"), P::CSP, [this] { FCSP->SaveActiveAs(); }, pageOpen);
    HookPageCommand(QStringLiteral("tbNew"), P::CSP, [&csp] { csp.NewCSP(); });
    HookPageCommand(kDelete, P::CSP, [this] { FCSP->DeleteSelected(); },
                    [this] {
                        FCSP->UpdateActions();
                        return FCSP->Action(QStringLiteral("mmiCSPDelete"))->isEnabled();
                    });
    HookPageCommand(QStringLiteral("mmiCloseAll"), P::CSP, [&csp] { csp.CloseAll(); }, pageOpen);
    HookPageCommand(QStringLiteral("miRefreshAll"), P::CSP, [this, &csp] {
        FCSP->LoadCSPTree();
        csp.RefreshAll();
    });
    HookCommand(QStringLiteral("mmiDeleteCSPFiles"),
                [this] { FCSP->DeleteCSPFiles(CommandContext().Page == P::CSP); });
    HookPageCommand(QStringLiteral("miRefreshClass"), P::CSP, [&csp] { csp.RefreshActive(); }, pageOpen);

    // ---- Save All: every modified class, routine and CSP page, from any of their pages.
    for (const P page : {P::Classes, P::Routines, P::CSP})
        HookPageCommand(kSaveAll, page, [this] { SaveAll(); },
                        [this, &routines, &csp] {
                            return FExplorer->PaneChanged() || FExplorer->Classes().AnyModified()
                                || routines.AnyModified() || csp.AnyModified();
                        });

    // The rules read the selection, the open tabs and the edits: the commands follow them.
    const auto update = [this] { UpdateCommands(); };
    // After the explorer's own handling of the tree, which makes the selected class current.
    if (TClassExplorerPanel *panel = ClassExplorerPanel()) {
        connect(panel->Tree(), &QTreeWidget::itemSelectionChanged, this, update);
        connect(panel->Tree(), &QTreeWidget::currentItemChanged, this, update);
    }
    for (TServerDocumentTabs *tabs : {static_cast<TServerDocumentTabs *>(&routines), static_cast<TServerDocumentTabs *>(&csp)}) {
        connect(tabs, &TServerDocumentTabs::ActiveTabChanged, this, update);
        connect(tabs, &TServerDocumentTabs::TabsChanged, this, update);
    }
    // Entering a routine or CSP tab compares its time stamp with the server's.
    for (TServerDocumentTabs *tabs : {static_cast<TServerDocumentTabs *>(&routines), static_cast<TServerDocumentTabs *>(&csp)})
        connect(tabs, &TServerDocumentTabs::ActiveTabChanged, this, [this] { FCommands->Run([this] { CheckServerChanges(); }); });
    connect(FRoutines->List(), &QTreeWidget::itemSelectionChanged, this, update);
    connect(FCSP->Tree(), &QTreeWidget::itemSelectionChanged, this, update);
    UpdateCommands();
}

void TMainForm::SaveAll()
{
    // A refused apply throws: the edits stay on the pages and nothing is saved.
    if (FExplorer->PaneChanged())
        FExplorer->ApplyNodeChanges(FExplorer->Selected());
    QByteArrayList modified;
    for (int i = 0; i < FExplorer->Classes().Count(); ++i)
        if (const TCacheClass *cls = FExplorer->Classes().At(i); cls->Modified && !cls->System)
            modified << cls->Name;
    for (const QByteArray &name : modified)
        if (!SaveClass(name))
            return;
    FRoutines->Tabs().SaveAllModified();
    FCSP->Tabs().SaveAllModified();
    if (TClassNode *node = FExplorer->Selected())
        FExplorer->ClassTreeChange(node);
    FStatusBar->SetPanelText(0, QStringLiteral("Ready"));
}
