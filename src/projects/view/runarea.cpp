/*
 * Turns one Run command into different work, chosen by the navigator page and by what the selected
 * class is. The constructor hooks that work together with the conditions for offering it. Run
 * compiles first on some pages, then either hands over to RunProject or picks the page's own case,
 * which starts the player, opens an address or saves a routine. The area keeps no run state: the
 * project, class and tabs are asked from the services at each run.
 */
#include "projects/view/runarea.h"

#include "connection/mconnect.h"
#include "connection/serverinfo.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/messageboxes.h"
#include "projects/playerlaunch.h"
#include "projects/runurl.h"
#include "projects/tolvanproject.h"
#include "shell/classpagesservice.h"
#include "shell/documentservices.h"
#include "shell/projectservice.h"
#include "shell/routineservice.h"
#include "shell/studioshell.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QTabWidget>

namespace {

// The deepest explorer node Run finds its class from: a member's own node below its group.
constexpr int DeepestRunLevel = 3;

// Gives the built-in default, not the value in effect; CSPRootNow hands both to CSPRootFromServer
// to decide which root counts. Empty when no entry matches.
QString DefaultCSPRootSetting()
{
    for (const TRegEntry &entry : TVRegistry::DefaultEntries())
        if (entry.Matches(QStringLiteral("CSPRoot"), {}))
            return entry.DefaultValue;
    return {};
}

} // namespace

TRunArea::TRunArea(TStudioShell &shell, TProjectService &projects, TClassPagesService &classPages,
                   TRoutineService &routines, TCSPService &csp)
    : QObject(shell.Window()), FShell(shell), FProjects(projects), FClassPages(classPages), FRoutines(routines),
      FCSP(csp)
{
    using P = TNavigatorPage;
    shell.Commands().Register(CommandId::tbGotoClass, QStringLiteral("GoTo Class..."), QKeySequence(), shell.Window());
    const QList<TCommandId> run = {CommandId::tbRun, CommandId::miRun};
    // The hooked lambdas hold this, so the area must live as long as the shell can call them; the
    // window is its parent.
    const auto runWork = [this] { Run(); };
    shell.HookPageCommand(run, P::Project, runWork, [this] { return FProjects.CurrentProject() != nullptr; });
    // The project mode alone is enough to offer Run, because Run then starts the project instead
    // of the selected class.
    const auto classChosen = [this] {
        return !FClassPages.SelectedClassName(DeepestRunLevel).isEmpty() || ProjectRuns();
    };
    shell.HookPageCommand(run, P::Classes, runWork, classChosen);
    shell.HookPageCommand(run, P::ObjectInspector, runWork, classChosen);
    shell.HookPageCommand(run, P::CSP, runWork, [this] { return FCSP.CSPTabOpen() || ProjectRuns(); });
    shell.HookPageCommand(run, P::Routines, runWork, [this] { return FRoutines.RoutineTabOpen() || ProjectRuns(); });
    shell.HookPageCommand(
        CommandId::tbGotoClass, P::CSP, [this] { GotoClass(); }, [this] { return FCSP.CSPTabOpen(); });
}

// True implies an open project, so Run can pass CurrentProject on without meeting RunProject's
// exception.
bool TRunArea::ProjectRuns() const { return FProjects.RunsProject() && FProjects.CurrentProject(); }

QString TRunArea::CSPRootNow() const
{
    const QString setting = FShell.Settings().ReadValue(QStringLiteral("CSPRoot")).toString();
    if (!CSPRootFromServer(setting, DefaultCSPRootSetting()))
        return setting;
    return ServerCSPRoot(ServerAddress(), FShell.Workspace().Facts().WebPort());
}

QString TRunArea::ServerAddress() const { return TServerInfo(FShell.Connection()).ServerName(); }

void TRunArea::OpenRunUrl(const TRunUrl &url)
{
    if (!url.Valid()) {
        ShowInfo(url.Refusal);
        return;
    }
    FShell.OpenUrl(url.Url);
}

void TRunArea::StartPlayerFor(TPlayerRun run, const QByteArray &name)
{
    TMConnect &connection = FShell.Connection();
    const QString program = FindPlayer(DefaultPlayerFolders());
    if (!StartPlayer(program, PlayerArguments(run, name, PlayerLogonOf(connection)),
                     connection.Authorization().Password))
        ShowInfo(QString::fromLatin1(PlayerStartFailure));
}

void TRunArea::Run()
{
    using P = TNavigatorPage;
    TMConnect &connection = FShell.Connection();
    // Read once, so the steps below go by the page shown when Run began, even if the compile
    // switches to another.
    const P page = FShell.CurrentPage();
    // Compile what is being edited (a failed compile reports itself and the run goes on); a
    // CSP page and a routine are saved and compiled below.
    if (page == P::Classes || page == P::Project)
        if (QAction *compile = FShell.Command(CommandId::tbCompile); compile && compile->isEnabled())
            compile->trigger();
    // The run mode "Project" runs the open project by its main form from the other pages.
    if (page != P::Project && ProjectRuns()) {
        // From the Classes page two compiles can come before the start: the page's own above, if
        // its command is enabled, then the project's in RunProject.
        RunProject(FProjects.CurrentProject());
        return;
    }
    switch (page) {
    case P::Project:
        // This does not go through RunProject: the player gets the project's name whatever its
        // main form is, even when none is set.
        if (TTolvanProject *project = FProjects.CurrentProject())
            StartPlayerFor(TPlayerRun::Project, project->Name);
        return;
    case P::ObjectInspector:
    case P::Classes: {
        if (page == P::ObjectInspector)
            if (QWidget *design = FShell.EditorPage(QStringLiteral("tsDesign"));
                design && FShell.EditorPages()->isTabVisible(FShell.EditorPages()->indexOf(design)))
                FShell.EditorPages()->setCurrentWidget(design);
        const QByteArray className = FClassPages.SelectedClassName(DeepestRunLevel);
        if (className.isEmpty())
            return;
        // The CSP test comes first, so a class that passes both tests opens in the browser here.
        if (!IsCspPageClass(connection, className)) {
            if (IsTolvanForm(connection, className)) {
                const QByteArray current = FClassPages.CurrentClassName();
                StartPlayerFor(TPlayerRun::Form, current.isEmpty() ? className : current);
            }
            return;
        }
        const QString root = CSPRootNow();
        const QByteArray app = DefaultCSPApp(connection);
        // A declared address wins even when it is empty, as long as the optional holds one;
        // otherwise the address is built from the root, the application and the class name.
        const std::optional<QByteArray> declared = DeclaredCSPUrl(connection, className);
        OpenRunUrl(declared ? JoinCSPUrl(root, *declared) : CSPClassUrl(root, app, className));
        return;
    }
    case P::CSP:
        // The address needs the path that the save returns, so a save without one opens nothing.
        if (FCSP.CSPTabOpen())
            if (const std::optional<QByteArray> path = FCSP.SaveActiveCSP())
                OpenRunUrl(JoinCSPUrl(CSPRootNow(), *path));
        break;
    case P::Routines:
        FRoutines.SaveAndCompileRoutine();
        break;
    case P::Globals:
        break;
    }
}

void TRunArea::RunProject(TTolvanProject *project)
{
    if (!project)
        throw ETolvanUserError(QStringLiteral("No active project!"));
    if (project->MainForm.isEmpty())
        return;
    // Unlike the page compile in Run, whose result is not looked at, a failed project compile ends
    // the run here.
    if (!FProjects.CompileProject())
        return;
    TMConnect &connection = FShell.Connection();
    const QByteArray mainForm = project->MainForm;
    // This test and the next are independent, so a main form passing both would start the player
    // and open the browser.
    if (IsTolvanForm(connection, mainForm))
        StartPlayerFor(TPlayerRun::Project, project->Name);
    if (IsCspPageClass(connection, mainForm)) {
        const QString root = ServerCSPRoot(ServerAddress(), FShell.Workspace().Facts().WebPort());
        OpenRunUrl(CSPClassUrl(root, DefaultCSPApp(connection), mainForm));
    }
    // Reached whatever kind the main form is, so the selected class is loaded again after the
    // compile even when nothing was started.
    if (FShell.CurrentPage() == TNavigatorPage::Classes)
        FClassPages.ReloadSelectedClass();
}

void TRunArea::GotoClass()
{
    if (FShell.CurrentPage() != TNavigatorPage::CSP || !FCSP.CSPTabOpen())
        return;
    // The page's save compiles it, which registers its class on the server.
    const std::optional<QByteArray> path = FCSP.SaveActiveCSP();
    if (!path)
        return;
    const QByteArray className = CSPPageClassName(FShell.Connection(), *path);
    // The navigator switches before the class is looked for, so a failed search leaves the user on
    // the Classes page. An empty name skips the search, and the message then reads "Class '' not
    // found".
    FShell.ShowNavigatorPage(TNavigatorPage::Classes);
    if (className.isEmpty() || !FClassPages.GotoClass(className))
        ShowInfo(QStringLiteral("Class '%1' not found").arg(ToUnicode(className)));
}
