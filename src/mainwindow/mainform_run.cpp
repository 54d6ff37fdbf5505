// The main window's Run command and "GoTo Class...": a designed project or form runs in the
// player program, a CSP page or CSP page class opens in the browser, a routine is saved and
// compiled. The argument list, the addresses and the server's answers are the headless
// projects/playerlaunch.h and projects/runurl.h.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "connection/mconnect.h"
#include "connection/serverinfo.h"
#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/codepage.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/messageboxes.h"
#include "projects/playerlaunch.h"
#include "projects/runurl.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QTabWidget>

namespace {

// The deepest explorer node Run finds its class from: a member's own node below its group.
constexpr int DeepestRunLevel = 3;

// Takes the first default entry that matches CSPRoot, or an empty string when there is none.
// RunCSPRootNow hands it to CSPRootFromServer together with the current setting.
QString DefaultCSPRootSetting()
{
    for (const TRegEntry &entry : TVRegistry::DefaultEntries())
        if (entry.Matches(QStringLiteral("CSPRoot"), {}))
            return entry.DefaultValue;
    return {};
}

} // namespace

void TMainForm::InstallRun()
{
    using P = TNavigatorPage;
    // Registered before the page hook at the end of this method, which refers to the command by
    // this name.
    FCommands->Register(QStringLiteral("tbGotoClass"), QStringLiteral("GoTo Class..."), QKeySequence(), this);
    const auto run = [this] { tbRunClick(); };
    // The same two commands are hooked once per navigator page. The action is shared, and only the
    // condition that enables it differs.
    HookPageCommand({QStringLiteral("tbRun"), QStringLiteral("miRun")}, P::Project, run,
                    [this] { return FProjects->GetProject() != nullptr; });
    // True for a selected node no deeper than tbRunClick accepts, or for an open project in
    // project run mode, where the selection does not matter.
    const auto classChosen = [this] {
        const TClassNode *node = FExplorer->Selected();
        return (node && node->Level() <= DeepestRunLevel) || (FProjects->RunProject() && FProjects->GetProject());
    };
    HookPageCommand({QStringLiteral("tbRun"), QStringLiteral("miRun")}, P::Classes, run, classChosen);
    HookPageCommand({QStringLiteral("tbRun"), QStringLiteral("miRun")}, P::ObjectInspector, run, classChosen);
    // Makes a separate condition for each tab set. The tabs are held by reference, so they must
    // live as long as the commands.
    const auto tabOpen = [this](TServerDocumentTabs &tabs) {
        return [this, &tabs] {
            return tabs.ActiveTab() != nullptr || (FProjects->RunProject() && FProjects->GetProject());
        };
    };
    HookPageCommand({QStringLiteral("tbRun"), QStringLiteral("miRun")}, P::CSP, run, tabOpen(FCSP->Tabs()));
    HookPageCommand({QStringLiteral("tbRun"), QStringLiteral("miRun")}, P::Routines, run, tabOpen(FRoutines->Tabs()));
    HookPageCommand(
        QStringLiteral("tbGotoClass"), P::CSP, [this] { tbGotoClass(); },
        [this] { return FCSP->Tabs().ActiveTab() != nullptr; });
}

// The stored setting is used as it stands unless CSPRootFromServer decides for the server, in
// which case the root is built from the server's address and web port.
QString TMainForm::RunCSPRootNow()
{
    const QString setting = FSettings.ReadValue(QStringLiteral("CSPRoot")).toString();
    if (!CSPRootFromServer(setting, DefaultCSPRootSetting()))
        return setting;
    return ServerCSPRoot(RunServerAddress(), FWorkspace->Facts().WebPort());
}

QString TMainForm::RunServerAddress() const
{
    // The server is asked for its name only when the window holds no address.
    return FServerAddress.isEmpty() ? TServerInfo(FConnection).ServerName() : FServerAddress;
}

void TMainForm::OpenRunUrl(const TRunUrl &url)
{
    // An invalid address carries its own reason, which is shown in place of opening the browser.
    if (!url.Valid()) {
        ShowInfo(url.Refusal);
        return;
    }
    OpenUrl(url.Url);
}

void TMainForm::StartPlayerFor(TPlayerRun run, const QByteArray &name)
{
    // A set PlayerFolders replaces the default folders, it does not add to them.
    const QString program = FindPlayer(PlayerFolders ? PlayerFolders() : DefaultPlayerFolders());
    // The password is handed over as a parameter of its own, next to the argument list. A false
    // result is the only failure reported here.
    if (!StartPlayer(program, PlayerArguments(run, name, PlayerLogonOf(FConnection)),
                     FConnection.Authorization().Password))
        ShowInfo(QString::fromLatin1(PlayerStartFailure));
}

void TMainForm::tbRunClick()
{
    using P = TNavigatorPage;
    // Read once, before the compile is triggered, so the rest of the run keeps to the page it was
    // started from.
    const P page = CommandContext().Page;
    // Compile what is being edited (a failed compile reports itself and the run goes on); a
    // CSP page and a routine are saved and compiled below.
    if (page == P::Classes || page == P::Project)
        if (QAction *compile = Command(QStringLiteral("tbCompile")); compile && compile->isEnabled())
            compile->trigger();
    // The run mode "Project" runs the open project by its main form from the other pages.
    if (page != P::Project && FProjects->RunProject() && FProjects->GetProject()) {
        // In this mode a run from the Classes page starts the project's main form, whatever class
        // is selected. The Project page is left out and starts the player directly below.
        RunProject(FProjects->GetProject());
        return;
    }
    switch (page) {
    case P::Project:
        if (TTolvanProject *project = FProjects->GetProject())
            StartPlayerFor(TPlayerRun::Project, project->Name);
        return;
    case P::ObjectInspector:
    case P::Classes: {
        // From the inspector the Design page is brought forward, but only if its tab is visible,
        // so a hidden page is not forced open.
        if (page == P::ObjectInspector)
            if (QWidget *design = EditorPage(QStringLiteral("tsDesign"));
                design && FEditorPages->isTabVisible(FEditorPages->indexOf(design)))
                FEditorPages->setCurrentWidget(design);
        TClassNode *node = FExplorer->Selected();
        if (!node || node->Level() > DeepestRunLevel)
            return;
        // The selection may be a group or a member; the topmost node above it carries the class
        // name.
        while (node->Parent())
            node = node->Parent();
        const QByteArray className = node->Text;
        // The CSP test comes first. A class that is neither a CSP page nor a form ends the run
        // without a message.
        if (!IsCspPageClass(FConnection, className)) {
            if (IsTolvanForm(FConnection, className)) {
                const TClassNode *current = FExplorer->CurrentClassNode();
                StartPlayerFor(TPlayerRun::Form, current ? current->Text : className);
            }
            return;
        }
        const QString root = RunCSPRootNow();
        const QByteArray app = DefaultCSPApp(FConnection);
        const std::optional<QByteArray> declared = DeclaredCSPUrl(FConnection, className);
        // An address declared by the class wins over one built from the application and class
        // name. The test is whether a value is present, so a declared but empty one is still used.
        OpenRunUrl(declared ? JoinCSPUrl(root, *declared) : CSPClassUrl(root, app, className));
        return;
    }
    case P::CSP:
        if (TServerDocumentTab *tab = FCSP->Tabs().ActiveTab()) {
            const QByteArray path = tab->Name();
            // A page that could not be saved is not opened, since the browser would show what the
            // server held before.
            if (!FCSP->Tabs().SaveActive())
                return;
            OpenRunUrl(JoinCSPUrl(RunCSPRootNow(), path));
        }
        break;
    case P::Routines:
        // The compile depends on the save: with no open tab, or after a failed save, nothing is
        // compiled.
        if (FRoutines->Tabs().ActiveTab() && FRoutines->Tabs().SaveActive())
            FRoutines->CompileActive();
        break;
    case P::Globals:
        break;
    }
}

// Runs the project by its main form: in the player for a form, in the browser for a CSP page
// class. tbRunClick has already checked the pointer, so the exception is for callers without a
// project.
void TMainForm::RunProject(TTolvanProject *project)
{
    if (!project)
        throw ETolvanUserError(QStringLiteral("No active project!"));
    if (project->MainForm.isEmpty())
        return;
    // Here a failed compile stops the run, unlike the compile at the start of tbRunClick. It comes
    // after the main form check, so a project without a main form is not compiled.
    if (!FProjects->CompileProject())
        return;
    const QByteArray mainForm = project->MainForm;
    if (IsTolvanForm(FConnection, mainForm))
        StartPlayerFor(TPlayerRun::Project, project->Name);
    if (IsCspPageClass(FConnection, mainForm)) {
        const QString root = ServerCSPRoot(RunServerAddress(), FWorkspace->Facts().WebPort());
        OpenRunUrl(CSPClassUrl(root, DefaultCSPApp(FConnection), mainForm));
    }
    // On the Classes page the selected node is handled as if newly chosen, so what is shown for it
    // is brought up to date after the compile.
    if (CommandContext().Page == TNavigatorPage::Classes)
        if (TClassNode *node = FExplorer->Selected())
            FExplorer->ClassTreeChange(node);
}

// Saves the active CSP page, asks the server for its class name and goes to that class in the
// explorer. A failed save ends it before the navigator page changes.
void TMainForm::tbGotoClass()
{
    if (CommandContext().Page != TNavigatorPage::CSP)
        return;
    TServerDocumentTab *tab = FCSP->Tabs().ActiveTab();
    if (!tab)
        return;
    // The page's save compiles it, which registers its class on the server.
    if (!FCSP->Tabs().SaveActive())
        return;
    const QByteArray className = CSPPageClassName(FConnection, tab->Name());
    FNavigator->setCurrentWidget(FNavigator->findChild<QWidget *>(QStringLiteral("tsClasses")));
    // An empty name is caught first, so GotoClass is not called with it. In both cases the
    // navigator has already moved to the Classes page when the message appears.
    if (className.isEmpty() || !FExplorer->GotoClass(className))
        ShowInfo(QStringLiteral("Class '%1' not found").arg(ToUnicode(className)));
}
