// The main window's part of the project area: the Project page of the navigator, the project
// commands of the menus and of the Project page, the hooks the other areas left for the open
// project, the run-mode menu of the Run button and the project's closing question.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "connection/cachecsp.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "mainwindow/outputwindow.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projecttreeview.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>

// Creates the project area and ties it to the rest of the main window. The area reaches the
// explorer, routine, global and CSP editors, the locks and the dialogs through callbacks set here,
// while those parts reach the open project through hooks set in the opposite direction. Menu,
// toolbar and page commands are then routed to the area. A null result from
// FProjects->GetProject() means that no project is open, and most enabled states depend on it.
// FProjects must be created before the rest, and handlers that are already installed are copied
// before they are replaced.
void TMainForm::InstallProjects()
{
    using P = TNavigatorPage;
    auto *tree = FNavigator->findChild<QTreeWidget *>(QStringLiteral("treeProject"));
    FProjects = new TProjectArea(FConnection, tree, this);
    // Lambdas further down capture this reference and run long after the function has returned.
    // They reach the TProjectArea object itself, so it must live as long as the commands and
    // connections made here.
    TProjectArea &area = *FProjects;

    // ---- What the area asks of the window
    area.LockOperation = [this](THookEvent event, const QByteArray &name) {
        // The kind is fixed to Project here, so the area passes only the event and the name and
        // still shares the lock object with the other editors.
        return FLocks->LockOperation(event, name, TObjectKind::Project);
    };
    // This and the server version are read through lambdas at each call, not copied now, so a
    // value that changes after installation is seen.
    area.ProjectClassInstalled = [this] { return FHasProjectClass; };
    area.ServerMajorVersion = [this] { return FServerMajorVersion; };
    // The tree's pictures, one per image index, from the style's standard icons.
    {
        const auto icon = [this](QStyle::StandardPixmap pixmap) { return style()->standardIcon(pixmap); };
        const QIcon folder = icon(QStyle::SP_DirIcon), file = icon(QStyle::SP_FileIcon),
                    group = icon(QStyle::SP_DirClosedIcon);
        // The list is filled to its full length with the file icon first, so an index that is not
        // assigned below still has a picture. The assignments use the index as a subscript, so
        // every ProjectImages value used must be below Count.
        QList<QIcon> images(ProjectImages::Count, file);
        images[ProjectImages::Project] = icon(QStyle::SP_DirHomeIcon);
        for (const int index : {ProjectImages::ClassGroup, ProjectImages::PictureGroup, ProjectImages::IconGroup,
                                ProjectImages::StringTableGroup, ProjectImages::IncludeGroup,
                                ProjectImages::RoutineGroup, ProjectImages::GlobalGroup, ProjectImages::CSPGroup})
            images[index] = group;
        images[ProjectImages::Folder] = folder;
        images[ProjectImages::FormClass] = icon(QStyle::SP_TitleBarNormalButton);
        images[ProjectImages::CSPPageClass] = icon(QStyle::SP_FileDialogContentsView);
        images[ProjectImages::Global] = icon(QStyle::SP_DriveHDIcon);
        images[ProjectImages::CSPPage] = icon(QStyle::SP_FileLinkIcon);
        area.View().SetImages(images);
    }
    area.KnownFormClass = [this](const QByteArray &name) { return FWorkspace->IsFormClass(name, true); };
    area.InstallOptionsPage(EditorPage(QStringLiteral("tsProjOptions")));
    area.ShowProjectPage = [this](bool show) {
        QWidget *page = NavigatorTab(TNavigatorPage::Project);
        const bool shown = FNavigator->currentWidget() == page;
        // Moving to Classes before the tab is hidden fixes which page comes next. If the current
        // tab were simply hidden, the tab widget would choose another one by itself.
        if (!show && shown)
            ShowNavigatorPage(TNavigatorPage::Classes);
        FNavigator->setTabVisible(FNavigator->indexOf(page), show);
        // The tab is made visible first and current second. The change of page also fires
        // currentChanged, whose handler at the end of this function brings up the project options
        // page.
        if (show)
            FNavigator->setCurrentWidget(page);
    };
    area.ChooseServerItems = [this](const QString &caption, const QString &okCaption, const QString &filter,
                                    bool multiSelect) {
        return ServerOpenNames(caption, okCaption, filter, {}, multiSelect, true);
    };
    // The project's own save asks before it replaces a stored project.
    area.ChooseSaveName = [this](const QString &caption, const QString &filter, const QByteArray &fileName) {
        return ServerSaveName(caption, filter, fileName);
    };
    area.ChooseRoutine = [this](bool createNew) -> std::optional<QByteArray> {
        QByteArray name;
        // A result of 2 becomes nullopt, so the caller gets no name at all. With any other result
        // the name is returned as the dialog left it.
        if (FRoutines->SelectRoutineDialog(name, createNew) == 2)
            return std::nullopt;
        return name;
    };
    area.CSPFileName = [this](const QByteArray &url) { return TCacheCSP::GetFileNameByUrl(FConnection, url); };
    area.RoutineExists = [this](const QByteArray &name) { return FRoutines->Store().RoutineExists(name); };
    area.RoutineLines = [this](const QByteArray &name) {
        QList<QByteArray> lines;
        FRoutines->Store().LoadRoutineText(name, lines);
        return lines;
    };
    area.DeleteRoutine = [this](const QByteArray &name) {
        QString error;
        // A failure that brings an error text is raised as an exception, so it ends the caller's
        // operation. A false result with an empty text returns normally.
        if (!FRoutines->Store().DeleteRoutine(name, error) && !error.isEmpty())
            throw ETolvanUserError(error);
    };
    area.WriteNewRoutine = [this](const QByteArray &name, const QByteArray &text) {
        if (FRoutines->ShowRoutinesPage)
            FRoutines->ShowRoutinesPage();
        // The text is written through the editor, not straight to the store. The calls after this
        // one address the active tab and take no name, so the routine has to be opened before its
        // text is set and saved.
        FRoutines->Tabs().OpenRoutine(name, false);
        if (TCodeEditor *editor = FRoutines->Tabs().ActiveEditor())
            editor->setText(ToUnicode(text));
        FRoutines->Tabs().SaveActive();
    };

    // ---- The pick lists, created once and kept: their lists stay between showings.
    auto *classList = new TFrmCacheClassList(
        [this] {
            // The names are collected from the explorer's classes at the moment the list asks for
            // them, so the dialog, which is kept between showings, does not depend on what was
            // loaded when it was created.
            QList<QByteArray> names;
            for (int i = 0; i < FExplorer->Classes().Count(); ++i)
                names << FExplorer->Classes().At(i)->Name;
            return names;
        },
        this);
    // The earlier handler is copied before the hook is overwritten, and the new one calls it after
    // updating the pick list. Without the copy, whoever set the hook before would no longer be
    // told. The copy may be empty, hence the test before the call.
    auto chainedNames = FExplorer->OnClassNamesLoaded;
    FExplorer->OnClassNamesLoaded = [classList, chainedNames](const QByteArrayList &names) {
        classList->SetClassNames(names);
        if (chainedNames)
            chainedNames(names);
    };
    auto *projectList = new TFrmCacheProjectList(FConnection, this);
    auto *routineList = new TFrmCacheRoutineList(FConnection, this);
    auto *globalList = new TFrmCacheGlobalList(FConnection, this);
    // Shared by the class, routine and global lists. Nullopt means the dialog was not accepted,
    // which callers can tell apart from an accepted dialog with an empty selection.
    const auto picked = [this](TNamePickDialog *dialog) -> std::optional<QByteArrayList> {
        if (RunDialog(dialog) != QDialog::Accepted)
            return std::nullopt;
        return dialog->SelectedNames();
    };
    area.ChooseClasses = [picked, classList] { return picked(classList); };
    area.ChooseRoutines = [picked, routineList] { return picked(routineList); };
    area.ChooseGlobals = [picked, globalList] { return picked(globalList); };
    // This list gives a single name, so it cannot go through the helper above, but it keeps the
    // same rule that nullopt means not accepted.
    area.ChooseProject = [this, projectList]() -> std::optional<QByteArray> {
        if (RunDialog(projectList) != QDialog::Accepted)
            return std::nullopt;
        return projectList->SelectedName();
    };

    // ---- Navigation to the editors
    area.ShowClass = [this](const QByteArray &name) {
        // The given name is first brought to the form used in the tree, which depends on the
        // server version. A class that is not found returns false before any page is switched, so
        // the user stays where they were.
        TClassNode *node = FExplorer->Tree().FindCaption(FullClassName(name, FServerMajorVersion));
        if (!node)
            return false;
        ShowNavigatorPage(TNavigatorPage::Classes);
        FExplorer->Select(node);
        FEditorPages->setCurrentWidget(EditorPage(QStringLiteral("tsClass")));
        return true;
    };
    area.OpenRoutine = [this](const QByteArray &name) {
        if (FRoutines->ShowRoutinesPage)
            FRoutines->ShowRoutinesPage();
        FRoutines->Tabs().OpenRoutine(name, true);
    };
    area.ShowGlobal = [this](const QByteArray &name) {
        ShowNavigatorPage(TNavigatorPage::Globals);
        // The name is handed over through the reference box, so the box must be filled before
        // ShowReference is called.
        FGlobals->ReferenceBox()->setCurrentText(ToUnicode(name));
        FGlobals->ShowReference();
    };
    area.OpenCSP = [this](const QByteArray &url) {
        // The tree is loaded only while it has no top-level items, so a filled tree is kept as it
        // is. A load that yields no items is repeated on the next call.
        if (FCSP->Tree()->topLevelItemCount() == 0)
            FCSP->LoadCSPTree();
        FCSP->SetTreeLoaded();
        if (FCSP->ShowCSPPage)
            FCSP->ShowCSPPage();
        FCSP->Tabs().OpenCSP(url);
    };

    // ---- Save All and Compile on the project's classes
    area.ClassKnown = [this](const QByteArray &name) {
        return FExplorer->FindLoadedClass(FullClassName(name, FServerMajorVersion)) != nullptr;
    };
    area.SaveClass = [this](const QByteArray &name) {
        // True means that nothing is left to save. A class that is not loaded or not modified
        // gives true without any save, because the test stops at the first condition that holds.
        // Only a loaded, modified class reaches the window's SaveClass, and its result is passed
        // on.
        const TCacheClass *cls = FExplorer->FindLoadedClass(FullClassName(name, FServerMajorVersion));
        return !cls || !cls->Modified || SaveClass(cls->Name);
    };
    area.CompileClasses = [this](const QByteArrayList &names) {
        SetStatusText(QStringLiteral("Compiling classes..."));
        ShowOutputWindow(true);
        bool ok = false;
        // Both ways out flush the output and reset the status text. Without the catch, an
        // exception would leave "Compiling classes..." in the status bar and pending messages
        // unshown. It is rethrown, so the caller still learns of the failure.
        try {
            ok = FClassCommands->CompileClasses(names);
        } catch (...) {
            FOutput->FlushMessages();
            SetStatusText(QStringLiteral("Ready"));
            throw;
        }
        FOutput->FlushMessages();
        SetStatusText(QStringLiteral("Ready"));
        return ok;
    };
    // Read from the settings at each call, so a changed value counts from the next refresh on.
    // While it is off, a change in the project does not cost a rebuild of the class tree.
    const auto projectFilter = [this] { return FSettings.ReadValue(QStringLiteral("Project"), QStringLiteral("ClassExplorer")).toBool(); };
    area.RefreshClassExplorer = [this, projectFilter] {
        if (projectFilter())
            FExplorer->RefreshClassTree();
    };

    area.RunGuarded = [this](const std::function<void()> &work) { FCommands->Run(work); };

    // ---- Questions
    area.AskYesNoCancel = [](const QString &question) {
        return ShowMessageDialog(question, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                 TMsgDlgType::mtConfirmation);
    };
    area.AskYesNo = [](const QString &question) { return AskYesNo(question); };
    area.ShowMessage = [](const QString &text) { ShowMessageDialog(text, QMessageBox::Ok, TMsgDlgType::mtCustom); };
    area.ShowInformation = [](const QString &text) { ShowInfo(text); };

    // ---- The hooks the other areas left for the open project
    ProjectOpen = [this] { return FProjects->GetProject() != nullptr; };
    // With no project open the hook routine is an empty name, so the lock code needs no knowledge
    // of projects.
    FLocks->ProjectHookRoutine = [this] {
        const TTolvanProject *project = FProjects->GetProject();
        return project ? project->HookRoutine : QByteArray();
    };
    FCSP->AddToProject = [this](const QByteArray &url, const QByteArray &filePath) { FProjects->AddCSP(url, filePath); };
    FGlobals->GlobalDeleted = [this](const QByteArray &name) { FProjects->GlobalDeleted(name); };
    // Nullopt says that no project is open. An open project without classes gives an empty list
    // instead, and the explorer can tell the two apart.
    FExplorer->ProjectClassNames = [this]() -> std::optional<QByteArrayList> {
        if (!FProjects->GetProject())
            return std::nullopt;
        return FProjects->ClassNames();
    };

    // "Add to project" on the class explorer's and the routine list's pop-ups.
    const auto addToProject = [this](const char *name, const QString &text, const std::function<void()> &work) {
        return PopupAction(name, text, work);
    };
    QAction *addClass = addToProject("Addtoproject3", QStringLiteral("Добавить класс в проект"), [this] {
        // The node is checked again when the action runs, because the enabled state set below
        // looks only at the kind. Class must be non-null here since its name is read.
        if (const TClassNode *node = FExplorer->Selected(); node && node->Data.Kind == ckClass && node->Data.Class)
            FProjects->AddClass(node->Data.Class->Name);
    });
    // If the window has no menu of this name, the action is created but appears in no pop-up.
    if (QMenu *popup = findChild<QMenu *>(QStringLiteral("PopupMenu2"))) {
        popup->addSeparator();
        popup->addAction(addClass);
        // The state is worked out each time the menu opens, because both the selection and the
        // open project may have changed since the last time.
        connect(popup, &QMenu::aboutToShow, this, [this, addClass] {
            const TClassNode *node = FExplorer->Selected();
            addClass->setEnabled(FProjects->GetProject() && node && node->Data.Kind == ckClass);
        });
    }
    QAction *addRoutine = addToProject("Addtoproject1", QStringLiteral("Добавить в проект"),
                                       [this] { FProjects->AddRoutineOrInclude(FRoutines->SelectedRoutine()); });
    FRoutines->List()->addAction(addRoutine);
    // Two things decide the state: an open project and a selected routine. It is therefore
    // recomputed on the signals for both. For example, closing the project while a routine stays
    // selected makes GetProject() null and disables the action.
    const auto routineState = [this, addRoutine] {
        addRoutine->setEnabled(FProjects->GetProject() && !FRoutines->SelectedRoutine().isEmpty());
    };
    connect(FRoutines->List(), &QTreeWidget::itemSelectionChanged, this, routineState);
    connect(FProjects, &TProjectArea::ProjectChanged, this, routineState);
    // Sets the starting state, since neither signal may have fired yet.
    routineState();

    // The export wizard writes the open project.
    OpenProject = [this] { return FProjects->GetProject(); };

    // ---- Commands
    const auto projectOpen = [this] { return FProjects->GetProject() != nullptr; };
    // With needsProject the command gets the open-project condition. New, Open and Delete pass
    // false because they must be usable with no project open.
    const auto hook = [this, projectOpen](const QString &name, const std::function<void()> &work, bool needsProject) {
        HookCommand(name, work);
        if (needsProject)
            SetCommandCondition(name, projectOpen);
    };
    hook(QStringLiteral("miProjectNew"), [this] { FProjects->NewProject(); }, false);
    hook(QStringLiteral("miProjectOpen"), [this] { FProjects->OpenProject(); }, false);
    hook(QStringLiteral("tbOpenProject"), [this] { FProjects->OpenProject(); }, false);
    hook(QStringLiteral("miProjectDelete"), [this] { FProjects->DeleteProject(); }, false);
    hook(QStringLiteral("miProjectClose"), [this] { FProjects->CloseProject(); }, true);
    hook(QStringLiteral("miProjectSave"), [this] { FProjects->SaveProject(); }, true);
    hook(QStringLiteral("mmiSaveProjectAs"), [this] { FProjects->SaveProjectAs(); }, true);
    // Each row pairs a main menu command with the area's pop-up action that does the work, so both
    // menus run the same code.
    const struct
    {
        const char *menu, *popup;
    } items[] = {
        {"mmiAddclasses", "pmiAddClass"},   {"mmiAddRoutine", "pmiAddRoutine"},   {"mmiAddInclude", "pmiAddInclude"},
        {"mmiAddGlobal", "pmiAddGlobal"},   {"mmiAddCSPpage", "pmiAddCSP"},       {"mmiNewFolder", "pmiNewFolder"},
        {"mmiDeleteFolder", "pmiDeletefolder"}, {"mmiDeleteProjectItem", "pmiDeleteProjectItem"},
    };
    for (const auto &item : items) {
        // Looked up once and captured as a pointer that the command uses without a test. Every
        // pop-up name in the table must therefore exist in the area, and the action must live as
        // long as the menu command.
        QAction *popup = area.Action(QString::fromLatin1(item.popup));
        hook(QString::fromLatin1(item.menu), [popup] { popup->trigger(); }, true);
    }
    // The folder deletion is offered on the Project page while a folder is selected there.
    auto offered = FCommands->Offered;
    // The previous function is copied before it is replaced; calling FCommands->Offered inside the
    // new one would recurse without end. The copy is called without a test, so Offered must
    // already be set when this function runs.
    FCommands->Offered = [this, offered, &area](int context) {
        QHash<QString, bool> commands = offered(context);
        // The inserted value replaces whatever the earlier function gave for this command. All the
        // conditions must hold: with a class node selected on the Project page, for example, the
        // kind test fails and the command is not offered.
        const TProjectNode *node = area.View().SelectedNode();
        commands.insert(QStringLiteral("mmiDeleteFolder"), CommandContext().Page == P::Project && area.GetProject()
                                                               && node && node->Kind == TProjectNodeKind::Folder);
        return commands;
    };
    // The Project page's Save, Save All, Compile, New and Delete.
    HookPageCommand({QStringLiteral("miSave"), QStringLiteral("tbSave")}, P::Project,
                    [this] { FProjects->SaveProject(); }, projectOpen);
    // The project is saved first and the remaining documents after it, so an exception from the
    // project's save leaves the others unsaved. Unlike Save All on the other pages, this one is
    // enabled whenever a project is open, even if nothing is modified.
    HookPageCommand(
        {QStringLiteral("miSaveAll"), QStringLiteral("tbSaveAll")}, P::Project,
        [this] {
            FProjects->SaveProject();
            SaveAll();
        },
        projectOpen);
    HookPageCommand({QStringLiteral("miCompile"), QStringLiteral("tbCompile")}, P::Project,
                    [this] { FProjects->CompileProject(); }, projectOpen);
    // Delete goes through the pop-up's action, so the toolbar, the main menu and the pop-up share
    // one path for removing an item.
    HookPageCommand({QStringLiteral("miDelete"), QStringLiteral("tbDelete")}, P::Project,
                    [&area] { area.Action(QStringLiteral("pmiDeleteProjectItem"))->trigger(); }, projectOpen);
    // New adds to the group of the selected node.
    const auto newAction = [&area]() -> QAction * {
        const TProjectNode *node = area.View().SelectedNode();
        if (!area.GetProject() || !node)
            return nullptr;
        // A group and its items lead to the same action, so New works from either. A folder leads
        // to adding classes. A kind that is not listed gives nullptr, which disables New. A new
        // node kind needs a case here if New is to work on it.
        switch (node->Kind) {
        case TProjectNodeKind::ClassGroup:
        case TProjectNodeKind::Class:
        case TProjectNodeKind::Folder:
            return area.Action(QStringLiteral("pmiAddClass"));
        case TProjectNodeKind::RoutineGroup:
        case TProjectNodeKind::Routine:
            return area.Action(QStringLiteral("pmiAddRoutine"));
        case TProjectNodeKind::IncludeGroup:
        case TProjectNodeKind::Include:
            return area.Action(QStringLiteral("pmiAddInclude"));
        case TProjectNodeKind::GlobalGroup:
        case TProjectNodeKind::Global:
            return area.Action(QStringLiteral("pmiAddGlobal"));
        case TProjectNodeKind::CSPGroup:
        case TProjectNodeKind::CSPPage:
            return area.Action(QStringLiteral("pmiAddCSP"));
        default:
            return nullptr;
        }
    };
    // The work and the condition ask the same function, so New is enabled exactly when there is an
    // action to run. The work tests the result again because the selection may have changed since
    // the state was last computed.
    HookPageCommand(
        QStringLiteral("tbNew"), P::Project,
        [newAction] {
            if (QAction *action = newAction())
                action->trigger();
        },
        [newAction] { return newAction() != nullptr; });

    // ---- The run mode: the Run button's drop-down.
    if (auto *run = qobject_cast<QToolButton *>(FMainToolbar->widgetForAction(Command(QStringLiteral("tbRun"))))) {
        // Reached only if the Run action is on the toolbar as a tool button; otherwise the cast
        // gives null. In MenuButtonPopup mode a click on the button itself still runs, and only
        // the arrow opens the menu.
        run->setMenu(area.RunModeMenu());
        run->setPopupMode(QToolButton::MenuButtonPopup);
    }
    area.InsertRequested = [this] {
        // The enabled state of New may still belong to an earlier selection, so it is refreshed
        // before it is tested. Otherwise the request could be dropped or run when it no longer
        // applies.
        UpdateCommands();
        if (QAction *add = Command(QStringLiteral("tbNew")); add && add->isEnabled())
            add->trigger();
    };
    area.RunRequested = [this] {
        // The run mode just chosen decides whether Run has work here.
        UpdateCommands();
        if (QAction *run = Command(QStringLiteral("tbRun")); run && run->isEnabled())
            run->trigger();
    };
    // Both entries are set as the menu opens. For example, on the Classes page with no project
    // open and a form class selected, the current project entry is disabled and the active form
    // entry enabled.
    connect(area.RunModeMenu(), &QMenu::aboutToShow, this, [this, &area] {
        const bool projectPage = CommandContext().Page == P::Project;
        area.Action(QStringLiteral("pmiCurrentProject"))->setEnabled(projectPage || area.GetProject());
        // The node is tested first, so the class name is asked for only when there is a current
        // class.
        const bool form = FExplorer->CurrentClassNode() && FWorkspace->IsFormClass(FExplorer->CurrentClassName());
        area.Action(QStringLiteral("pmiActiveForm"))->setEnabled(!projectPage && form);
    });

    // The Project page brings the "Project Options" page to the front.
    connect(FNavigator, &QTabWidget::currentChanged, this, [this] {
        // The handler runs on any switch to the Project page, whether by the user or through
        // ShowProjectPage. Switches to other pages are ignored here.
        if (FNavigator->currentWidget() == NavigatorTab(TNavigatorPage::Project)) {
            // In front before the other pages hide, so that no other page (the Design page)
            // comes to the front on the way.
            QWidget *options = EditorPage(QStringLiteral("tsProjOptions"));
            FEditorPages->setTabVisible(FEditorPages->indexOf(options), true);
            FEditorPages->setCurrentWidget(options);
            ShowPagesByTag(100);
        }
    });
    // Command states depend on the open project and, for New and the folder deletion, on the
    // selected node, so both signals refresh them.
    connect(&area, &TProjectArea::ProjectChanged, this, [this] { UpdateCommands(); });
    connect(&area, &TProjectArea::SelectionChanged, this, [this] { UpdateCommands(); });

    // The window asks about the project only when one is open and modified. The null test must
    // come first, since Modified is read through the same pointer.
    AddCloseQuery({QStringLiteral("Project"),
                   [this] { return FProjects->GetProject() && FProjects->GetProject()->Modified; },
                   [this] {
                       // Starts as false, so if the work ends before the assignment and Run still
                       // returns, the answer is Cancel and the project is not taken as saved. The
                       // variable is captured by reference, so Run has to finish the work before
                       // it returns.
                       bool saved = false;
                       FCommands->Run([this, &saved] { saved = FProjects->QuerySaveProject(); });
                       return saved ? TCloseAnswer::Saved : TCloseAnswer::Cancel;
                   }});
}
