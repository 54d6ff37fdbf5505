// The project files: Import and Export > Project... run the wizards; an imported class replaces
// the studio's copy (asking first when that copy holds unsaved changes) and is saved through the
// class pages' save.
#include "projects/view/projectarea.h"

#include "classmodel/cacheclass.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectexportform.h"
#include "projects/view/projectimportform.h"
#include "shell/classpagesservice.h"
#include "shell/designservice.h"
#include "shell/documentservices.h"
#include "shell/routineservice.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"
#include "workspace/loadedclasses.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include <QLineEdit>

// Takes the open project, or a stored one picked from the list when none is open. The wizard keeps
// only a pointer to the project, so stored, which owns the picked one, is declared before the
// wizard and outlives it.
void TProjectArea::ExportProject()
{
    TStudioShell &shell = FShell;
    TTolvanProject *project = GetProject();
    std::unique_ptr<TTolvanProject> stored;
    if (!project) {
        TFrmCacheProjectList pick(shell.Connection(), shell.Window());
        if (shell.RunModal(pick) != QDialog::Accepted || pick.SelectedName().isEmpty())
            return;
        stored = std::make_unique<TTolvanProject>(&shell.Connection(), pick.SelectedName(),
                                                  shell.Workspace().Facts().KnownFormSupportClass());
        if (!stored->Open())
            return;
        project = stored.get();
    }
    TProjectExportForm wizard(shell.Connection(), shell.Settings(), shell.Window());
    // A class the studio only lists is read from the server for the export.
    wizard.FindClass = [&shell](const QByteArray &name) -> TCacheClass * {
        TCacheClass *cls = shell.Workspace().FindLoadedClass(name);
        // The Loaded flag is tested again after OpenClass: a class that is still only listed is
        // returned as null, and SetProject reports that as not found.
        if (cls && !cls->Loaded)
            shell.Workspace().OpenClass(name, false);
        return cls && cls->Loaded ? cls : nullptr;
    };
    wizard.RoutineExists = [this](const QByteArray &name) { return FRoutines.RoutineExists(name); };
    // SetProject calls FindClass for each class of the project, so the callbacks must be in place
    // first. It throws for the first missing class, and then the wizard is not shown.
    wizard.SetProject(*project);
    shell.RunModal(wizard);
}

void TProjectArea::ImportProject(const QString &fileName)
{
    TStudioShell &shell = FShell;
    TImportProjectForm wizard(shell.Connection(), shell.Settings(), shell.Window());
    wizard.HasProjectClass = shell.Workspace().Facts().KnownFormSupportClass();
    wizard.FileNameEdit()->setText(fileName);
    // The callbacks below set these two through references, and they decide which lists are
    // reloaded at the end.
    bool routines = false;
    bool globals = false;
    wizard.OnRoutineImported = [&routines] { routines = true; };
    wizard.OnGlobalImported = [&globals] { globals = true; };
    wizard.ShowCompileOptions = [&shell, &wizard] { shell.ShowCompileOptions(&wizard); };
    wizard.OnClassImported = [this, &shell, &wizard](TTolvanProject &project, std::unique_ptr<TCacheClass> cls,
                                                     int format) -> QString {
        // A copy, because cls is moved into the loaded classes below while the name is still
        // needed for the save.
        const QByteArray name = cls->Name;
        // A non-empty text means the studio's copy stays; it goes back to the wizard before
        // anything is registered or saved.
        if (QString kept = FClassPages.ReplaceLoadedClass(name); !kept.isEmpty())
            return kept;
        cls->Loaded = true;
        const bool form = cls->HoldsForm || !cls->DesignStream.isEmpty();
        TLoadedClasses &classes = shell.Workspace().Classes();
        TCacheClass &registered = *classes.RegisterLoadedClass(std::move(cls));
        // Not on the server as read from the file: modified until it is saved.
        classes.DocumentOf(&registered)->MarkNotOnServer();
        // Comes before the save. A form that can't be regenerated only adds a status line; the
        // class is saved all the same.
        if (form && format == ImportFormatKpf) {
            if (const QString notDone = FDesign.RegenerateImportedForm(registered, project); !notDone.isEmpty())
                wizard.AddStatus(notDone);
        }
        if (!FClassPages.SaveClass(name))
            throw ETolvanUserError(QStringLiteral("Error while saving class!"));
        return {};
    };
    // An empty name never matches, even when the open project has no name yet.
    const auto isOpenProject = [this](const QByteArray &name) {
        return FProject && !name.isEmpty() && FProject->Name == name;
    };
    // Asks only when the same project is open and modified; every other case returns true without
    // a question.
    wizard.BeforeImport = [this, isOpenProject](const QByteArray &name) {
        return !isOpenProject(name) || !FProject->Modified
            || FNotifier.ask(QStringLiteral("Project '%1' is open and was changed. The import replaces it "
                                            "on the server and your changes are lost.\r\nImport it anyway?")
                                 .arg(ToUnicode(name)));
    };
    // The dialog result is not used: what was imported before the wizard closed counts, and
    // ImportRan and the two flags tell that.
    shell.RunModal(wizard);
    // The import wrote the open project anew on the server: what the studio holds is stale.
    if (wizard.ImportRan() && isOpenProject(wizard.ProjectName()))
        OpenStoredProject(wizard.ProjectName());
    // Runs whatever the wizard did, a cancelled one included.
    FClassPages.RebuildClassTree();
    if (routines && shell.CurrentPage() == TNavigatorPage::Routines)
        FRoutines.ReloadRoutineList();
    if (globals && shell.CurrentPage() == TNavigatorPage::Globals)
        FGlobals.ReloadGlobalList();
}
