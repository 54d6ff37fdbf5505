// The shell's services that areas answer for one another, forwarded by the window to the area
// that holds the work.
#include "mainwindow/mainform.h"

#include "formdesign/view/designarea.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "listcodec/tolvanerror.h"
#include "mainwindow/dialogs/compileoptionsform.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>

// ---------------------------------------------------------------- window

void TMainForm::OpenUrl(const QUrl &url) { ShellOpen(url.toString(QUrl::FullyEncoded)); }

// ---------------------------------------------------------------- class pages

QByteArrayList TMainForm::ClassListNames() const { return FClassPages->ClassListNames(); }

void TMainForm::WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener)
{
    FClassPages->WhenClassListLoaded(listener);
}

bool TMainForm::ShowClass(const QByteArray &name) { return FClassPages->ShowClass(name); }

bool TMainForm::GotoClass(const QByteArray &name) { return FExplorer->GotoClass(name); }

QByteArray TMainForm::SelectedClassName(int deepest) const { return FClassPages->SelectedClassName(deepest); }

void TMainForm::ReloadSelectedClass() { FClassPages->ReloadSelectedClass(); }

bool TMainForm::SaveClass(const QByteArray &ClassName) { return FClassPages->SaveClass(ClassName); }

// The output window is brought up before the work starts. Both ways out flush the messages and put
// the status bar back to "Ready", so a new step at the end has to go into the catch block as well
// as after it.
bool TMainForm::CompileClasses(const QByteArrayList &names)
{
    SetStatusText(QStringLiteral("Compiling classes..."));
    ShowOutputWindow(true);
    bool ok = false;
    // The exception is passed on after the tidying, so the caller still learns of the failure.
    // Without this block the status bar would stay on "Compiling classes...".
    try {
        ok = FClassPages->Commands().CompileClasses(names);
    } catch (...) {
        FOutput->FlushMessages();
        SetStatusText(QStringLiteral("Ready"));
        throw;
    }
    FOutput->FlushMessages();
    SetStatusText(QStringLiteral("Ready"));
    return ok;
}

void TMainForm::ShowCompileOptions(QWidget *parent)
{
    // The form is given FSettings and its modal result is not looked at, so nothing is applied
    // here after it closes.
    TCompileOptionsForm options(FSettings, parent);
    RunModal(options);
}

void TMainForm::RefreshClassTree() { FExplorer->RefreshClassTree(); }

void TMainForm::RebuildClassTree() { FExplorer->RebuildClassTree(); }

void TMainForm::AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow)
{
    FClassPages->AddClassPopupItem(item, beforeShow);
}

// ---------------------------------------------------------------- design

QString TMainForm::RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &project)
{
    return FDesign->RegenerateImportedForm(cls, project);
}

bool TMainForm::CheckFormDesign(TCacheClass &cls) { return FDesign->CheckFormDesign(cls); }

// A call made before FDesign is set is dropped, not kept for later, so whoever creates the design
// area has to give it the current state.
void TMainForm::SetDesignReadOnly(bool readOnly)
{
    // The class pages turn read-only before the Design page exists.
    if (FDesign)
        FDesign->SetReadOnly(readOnly);
}

// ---------------------------------------------------------------- projects and running

bool TMainForm::ProjectOpen() const { return FProjects && FProjects->GetProject() != nullptr; }

// Null both before the project area is there and when it has no project open. Callers must test
// the pointer.
TTolvanProject *TMainForm::OpenProject() const { return FProjects ? FProjects->GetProject() : nullptr; }

// ---------------------------------------------------------------- routines, CSP, globals

std::optional<QByteArray> TMainForm::ChooseRoutine(bool createNew)
{
    QByteArray name;
    // Only the result 2 becomes nullopt. With any other result the name goes back just as the
    // dialog left it in the reference argument.
    if (FRoutines->SelectRoutineDialog(name, createNew) == 2)
        return std::nullopt;
    return name;
}

bool TMainForm::RoutineExists(const QByteArray &name) { return FRoutines->Store().RoutineExists(name); }

// The store fills the list through the reference. When it adds nothing, the caller gets an empty
// list.
QList<QByteArray> TMainForm::RoutineLines(const QByteArray &name)
{
    QList<QByteArray> lines;
    FRoutines->Store().LoadRoutineText(name, lines);
    return lines;
}

void TMainForm::DeleteRoutine(const QByteArray &name)
{
    QString error;
    // Two conditions must meet for a throw: the store refuses and it gives a text. A refusal with
    // an empty text ends quietly.
    if (!FRoutines->Store().DeleteRoutine(name, error) && !error.isEmpty())
        throw ETolvanUserError(error);
}

void TMainForm::OpenRoutine(const QByteArray &name, bool load)
{
    // The page switch is an optional hook. When it is not set, the routine's tab is still opened.
    if (FRoutines->ShowRoutinesPage)
        FRoutines->ShowRoutinesPage();
    FRoutines->Tabs().OpenRoutine(name, load);
}

// Opens the tab with load off, puts the text into the editor and saves. ActiveEditor and
// SaveActive both act on whichever tab is in front, so this counts on OpenRoutine leaving the
// named routine active; nothing that could change the active tab may come between these steps.
void TMainForm::WriteNewRoutine(const QByteArray &name, const QByteArray &text)
{
    OpenRoutine(name, false);
    if (TCodeEditor *editor = FRoutines->Tabs().ActiveEditor())
        editor->setText(ToUnicode(text));
    FRoutines->Tabs().SaveActive();
}

QByteArray TMainForm::SelectedRoutine() const { return FRoutines->SelectedRoutine(); }

// The listener is connected without a test, so it must be callable. It runs on later selection
// changes and not once at the start, which leaves the item's first enabled state to the caller.
void TMainForm::AddRoutineListItem(QAction *item, const std::function<void()> &selectionChanged)
{
    FRoutines->List()->addAction(item);
    connect(FRoutines->List(), &QTreeWidget::itemSelectionChanged, this, selectionChanged);
}

bool TMainForm::RoutineTabOpen() const { return FRoutines->Tabs().ActiveTab() != nullptr; }

void TMainForm::SaveAndCompileRoutine()
{
    // The order of the test matters: without an active tab nothing is saved, and a save that fails
    // stops the compile.
    if (FRoutines->Tabs().ActiveTab() && FRoutines->Tabs().SaveActive())
        FRoutines->CompileActive();
}

void TMainForm::ReloadRoutineList() { FRoutines->LoadRoutinesList(); }

void TMainForm::OpenCSP(const QByteArray &url)
{
    // The tree is loaded only while it has no top-level rows, so opening a second page does not
    // fetch it again. SetTreeLoaded is called in either case, and before the page is shown.
    if (FCSP->Tree()->topLevelItemCount() == 0)
        FCSP->LoadCSPTree();
    FCSP->SetTreeLoaded();
    if (FCSP->ShowCSPPage)
        FCSP->ShowCSPPage();
    FCSP->Tabs().OpenCSP(url);
}

bool TMainForm::CSPTabOpen() const { return FCSP->Tabs().ActiveTab() != nullptr; }

std::optional<QByteArray> TMainForm::SaveActiveCSP()
{
    // nullopt stands for two cases, no CSP tab in front and a save that did not succeed. A path
    // therefore means that the document was saved.
    TServerDocumentTab *tab = FCSP->Tabs().ActiveTab();
    if (!tab)
        return std::nullopt;
    // The name is copied before the save, so the returned path is the one the tab had when the
    // command began.
    const QByteArray path = tab->Name();
    if (!FCSP->Tabs().SaveActive())
        return std::nullopt;
    return path;
}

void TMainForm::ShowGlobal(const QByteArray &name)
{
    // ShowReference takes no argument, so the name must be in the reference box before it is
    // called.
    ShowNavigatorPage(TNavigatorPage::Globals);
    FGlobals->ReferenceBox()->setCurrentText(ToUnicode(name));
    FGlobals->ShowReference();
}

void TMainForm::ReloadGlobalList() { FGlobals->LoadGlobalList(); }
