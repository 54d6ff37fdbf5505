#pragma once

// Run and "GoTo Class..." per navigator page: a designed project or form runs in the player
// program, a CSP page or CSP page class opens in the browser, a routine is saved and compiled.
// The argument list, the addresses and the server's answers are the headless
// projects/playerlaunch.h and projects/runurl.h.

#include <QByteArray>
#include <QObject>
#include <QString>

class TCSPService;
class TClassPagesService;
class TProjectService;
class TRoutineService;
class TStudioShell;
class TTolvanProject;
enum class TPlayerRun;
struct TRunUrl;

class TRunArea : public QObject
{
    Q_OBJECT

public:
    // Registers "GoTo Class..." and gives Run (F9, the Run button, "Run..." in the code editor)
    // its work on each page; the open project, the class pages, the routine and CSP tabs are
    // reached through their interfaces.
    TRunArea(TStudioShell &shell, TProjectService &projects, TClassPagesService &classPages, TRoutineService &routines,
             TCSPService &csp);

    // Runs a project by its main form: compiled first; then a designed form starts the player,
    // a CSP page class opens in the browser. Nothing without a main form; ETolvanUserError
    // "No active project!" without a project.
    void RunProject(TTolvanProject *project);

private:
    // Run: after the page's compile, the project page starts the player with the open project;
    // on the class pages a designed form runs in the player and a CSP page class opens in the
    // browser (the class of the selected node, at most three levels down); a CSP page is saved
    // and opened in the browser, a routine saved and compiled. With the run mode "Project" and a
    // project open, the other pages run the project.
    void Run();
    // "GoTo Class...": on the CSP page, the active page is saved (which compiles it) and the
    // class the server generated for it is selected in the class explorer.
    void GotoClass();
    // The CSP root a run opens addresses below, and the server's address they are built on.
    QString CSPRootNow() const;
    QString ServerAddress() const;
    // Opens a run's address, or says why there is none.
    void OpenRunUrl(const TRunUrl &url);
    // Starts the player for a project or a form class; says so when it cannot be started. The
    // player is looked for in the studio's own folder and then on PATH.
    void StartPlayerFor(TPlayerRun run, const QByteArray &name);
    bool ProjectRuns() const;

    TStudioShell &FShell;
    TProjectService &FProjects;
    TClassPagesService &FClassPages;
    TRoutineService &FRoutines;
    TCSPService &FCSP;
};
