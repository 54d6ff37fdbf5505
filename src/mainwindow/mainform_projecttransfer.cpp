// The main window's part of the project files: the Project commands of the Import and Export
// menus run the wizards; an imported class replaces the studio's copy (asking first when that
// copy holds unsaved changes) and is saved through the window's class save.
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectexportform.h"
#include "projects/view/projectimportform.h"
#include "workspace/workspace.h"

#include <QTabWidget>


// Runs the import and export wizards and gives them callbacks into the window for finding classes,
// checking routines and saving. Export works on the open project, or on one picked from a list and
// opened just for that run. During an import each class is put into the workspace and saved at
// once, while imported routines and globals only set flags. When the import wizard closes, the
// class tree is rebuilt, and a routine or global list is read again if its flag is set and its
// page is showing.
void TMainForm::InstallProjectTransfer()
{
    // Holds the work by value, so the hooked command owns its copy after this method returns. An
    // exception is shown here and does not travel on into Qt's event handling.
    const auto guarded = [this](const std::function<void()> &work) {
        return [this, work] {
            try {
                work();
            } catch (...) {
                ShowErrorOf(std::current_exception());
            }
        };
    };
    HookCommand(QStringLiteral("miProjectImport"), guarded([this] { ImportProject({}); }));
    HookCommand(QStringLiteral("miProjectExport"), guarded([this] { ExportProject(); }));
}

void TMainForm::ExportProject()
{
    TTolvanProject *project = OpenProject ? OpenProject() : nullptr;
    // Stays null when the open project is used. Declared before the wizard, so a project opened
    // here is destroyed after the wizard that was given it.
    std::unique_ptr<TTolvanProject> stored;
    if (!project) {
        TFrmCacheProjectList pick(FConnection, this);
        if (RunDialog(&pick) != QDialog::Accepted || pick.SelectedName().isEmpty())
            return;
        stored = std::make_unique<TTolvanProject>(&FConnection, pick.SelectedName(), FHasProjectClass);
        if (!stored->Open())
            return;
        project = stored.get();
    }
    TProjectExportForm wizard(FConnection, FSettings, this);
    wizard.FindClass = [this](const QByteArray &name) { return ClassForExport(name); };
    wizard.RoutineExists = [this](const QByteArray &name) { return FRoutines->Store().RoutineExists(name); };
    wizard.SetProject(*project);
    RunDialog(&wizard);
}

void TMainForm::ImportProject(const QString &FileName)
{
    TImportProjectForm wizard(FConnection, FSettings, this);
    wizard.HasProjectClass = FHasProjectClass;
    wizard.FileNameEdit()->setText(FileName);
    bool routines = false;
    bool globals = false;
    wizard.OnRoutineImported = [&routines] { routines = true; };
    wizard.OnGlobalImported = [&globals] { globals = true; };
    wizard.ShowCompileOptions = [this, &wizard] {
        TCompileOptionsForm options(FSettings, &wizard);
        RunDialog(&options);
    };
    wizard.OnClassImported = [this, &wizard](TTolvanProject &project, std::unique_ptr<TCacheClass> cls,
                                             int format) -> QString {
        // Copied now because cls is moved away below, while the name is still needed for the save.
        const QByteArray name = cls->Name;
        // A non-empty text means the loaded copy stays: the imported class is dropped and the text
        // goes back to the wizard. An empty text lets the import go on.
        if (QString kept = ReplaceLoadedClass(name); !kept.isEmpty())
            return kept;
        cls->Loaded = true;
        cls->Modified = true;
        // Worked out before the move, since cls cannot be read afterwards.
        const bool form = cls->HoldsForm || !cls->DesignStream.isEmpty();
        TCacheClass &registered = *FWorkspace->Classes().RegisterLoadedClass(std::move(cls));
        // Comes before SaveClass, so the save includes what was regenerated. A failure here only
        // adds a status line; the class is still saved.
        if (form && format == ImportFormatKpf) {
            if (const QString notDone = RegenerateImportedForm(registered, project); !notDone.isEmpty())
                wizard.AddStatus(notDone);
        }
        if (!SaveClass(name))
            throw ETolvanUserError(QStringLiteral("Error while saving class!"));
        return {};
    };
    RunDialog(&wizard);
    // Done however the wizard ended, because classes are registered while it is still open.
    FExplorer->RebuildClassTree();
    const QWidget *page = FNavigator->currentWidget();
    const QString shown = page ? page->objectName() : QString();
    if (routines && shown == QLatin1String("tsRoutinesList"))
        FRoutines->LoadRoutinesList();
    if (globals && shown == QLatin1String("tsGlobals"))
        FGlobals->LoadGlobalList();
}
