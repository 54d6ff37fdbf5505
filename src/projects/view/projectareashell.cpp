// The project area in the studio's window: the Project page of the navigator, the project
// commands of the menus and of the Project page, the "Add to project" items of the other areas,
// the run-mode menu of the Run button and the pick lists. What belongs to other areas (classes,
// routines, CSP pages, globals) is reached through the shell's services.
#include "projects/view/projectarea.h"

#include "connection/classnames.h"
#include "connection/cachecsp.h"
#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/messageboxes.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projecttreeview.h"
#include "shell/classpagesservice.h"
#include "shell/routineservice.h"
#include "shell/studioshell.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QMenu>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// The tab widget that holds page (the navigator, for the Project page).
QTabWidget *HoldingTabs(QWidget *page)
{
    // A QTabWidget keeps its pages inside an inner stacked widget, so the tab widget is not the
    // page's direct parent and the search has to climb. With nested tab widgets the nearest one
    // wins; a null page skips the loop.
    for (QWidget *w = page ? page->parentWidget() : nullptr; w; w = w->parentWidget())
        if (auto *tabs = qobject_cast<QTabWidget *>(w))
            return tabs;
    // Callers test for null: a page outside any tab widget leaves nothing to switch or hide.
    return nullptr;
}

// The tree's pictures, one per image index, from the style's standard icons.
QList<QIcon> ProjectTreeImages(const QStyle &style)
{
    const auto icon = [&style](QStyle::StandardPixmap pixmap) { return style.standardIcon(pixmap); };
    const QIcon folder = icon(QStyle::SP_DirIcon), file = icon(QStyle::SP_FileIcon), group = icon(QStyle::SP_DirClosedIcon);
    // Every index starts with the plain file picture, so an index that gets no picture of its own
    // below still shows something. The list has exactly Count entries, which keeps the assignments
    // by ProjectImages index within range.
    QList<QIcon> images(ProjectImages::Count, file);
    images[ProjectImages::Project] = icon(QStyle::SP_DirHomeIcon);
    // The group nodes share the closed folder, which tells them apart from a user's own folders,
    // drawn with the open directory icon.
    for (const int index : {ProjectImages::ClassGroup, ProjectImages::PictureGroup, ProjectImages::IconGroup,
                            ProjectImages::StringTableGroup, ProjectImages::IncludeGroup, ProjectImages::RoutineGroup,
                            ProjectImages::GlobalGroup, ProjectImages::CSPGroup})
        images[index] = group;
    images[ProjectImages::Folder] = folder;
    images[ProjectImages::FormClass] = icon(QStyle::SP_TitleBarNormalButton);
    images[ProjectImages::CSPPageClass] = icon(QStyle::SP_FileDialogContentsView);
    images[ProjectImages::Global] = icon(QStyle::SP_DriveHDIcon);
    images[ProjectImages::CSPPage] = icon(QStyle::SP_FileLinkIcon);
    return images;
}

} // namespace

void TProjectArea::InstallInShell()
{
    TStudioShell &shell = FShell;
    View().SetImages(ProjectTreeImages(*shell.Window()->style()));
    InstallOptionsPage(shell.EditorPage(QStringLiteral("tsProjOptions")));

    // ---- The pick lists, created once and kept: their lists stay between showings.
    FClassList = new TFrmCacheClassList([this] { return FClassPages.ClassListNames(); }, shell.Window());
    // The class list gets its names in two ways: the callback given above fetches them on request,
    // and this one pushes them whenever the class pages have loaded their list. The pointer is
    // captured by value, so the callback does not go through the area's member.
    FClassPages.WhenClassListLoaded([list = FClassList](const QByteArrayList &names) { list->SetClassNames(names); });
    FProjectList = new TFrmCacheProjectList(shell.Connection(), shell.Window());
    FRoutineList = new TFrmCacheRoutineList(shell.Connection(), shell.Window());
    FGlobalList = new TFrmCacheGlobalList(shell.Connection(), shell.Window());

    // ---- The source-control hooks run the open project's hook routine.
    shell.Locks().ProjectHookRoutine = [this] {
        // The project is looked up at each call, not captured, because SetProject replaces the
        // object. With no project open the hook routine name is empty.
        const TTolvanProject *project = GetProject();
        return project ? project->HookRoutine : QByteArray();
    };

    // "Add to project" on the class explorer's and the routine list's pop-ups.
    QAction *addClass = shell.PopupAction("Addtoproject3", QStringLiteral("Добавить класс в проект"), [this] {
        // The name is read when the item is triggered, so it is the class selected at that moment;
        // without a selection nothing is added.
        if (const QByteArray name = FClassPages.SelectedClassName(0); !name.isEmpty())
            AddClass(name);
    });
    // The separator takes an empty state callback, since it has nothing to switch on or off. It
    // goes in before the class item so that it stands above it.
    auto *separator = new QAction(this);
    separator->setSeparator(true);
    FClassPages.AddClassPopupItem(separator, {});
    FClassPages.AddClassPopupItem(addClass, [this, addClass] {
        // Both halves are needed: a class to add and a project to receive it.
        addClass->setEnabled(GetProject() && !FClassPages.SelectedClassName(0).isEmpty());
    });
    QAction *addRoutine = shell.PopupAction("Addtoproject1", QStringLiteral("Добавить в проект"),
                                            [this, &shell] {
                                                // The project tree is not in sight: the status bar says it.
                                                const QByteArray name = FRoutines.SelectedRoutine();
                                                // The message appears only when the routine or
                                                // include file was really taken in; a refused name
                                                // leaves the status bar as it was.
                                                if (AddRoutineOrInclude(name))
                                                    shell.SetStatusText(
                                                        QStringLiteral("%1 added to the project").arg(ToUnicode(name)));
                                            });
    const auto routineState = [this, addRoutine] {
        addRoutine->setEnabled(GetProject() && !FRoutines.SelectedRoutine().isEmpty());
    };
    FRoutines.AddRoutineListItem(addRoutine, routineState);
    // Opening or closing a project changes the answer while the routine list's own selection stays
    // put, so the list's refresh alone would leave the item in its old state.
    connect(this, &TProjectArea::ProjectChanged, this, routineState);
    // Sets the state at the start, before any project signal has come.
    routineState();
}

void TProjectArea::InstallShellCommands()
{
    // The handlers below capture this reference and outlive the function. They refer to the shell
    // object itself, so the shell has to live as long as its commands can be run.
    TStudioShell &shell = FShell;
    using P = TNavigatorPage;
    const auto projectOpen = [this] { return GetProject() != nullptr; };
    // Registers the handler and, for commands that work on the open project, the condition that
    // one is open. New, Open, Delete, Import and Export pass false and get no condition here;
    // Close, Save and Save As pass true.
    const auto hook = [&shell, projectOpen](TCommandId name, const std::function<void()> &work, bool needsProject) {
        shell.HookCommand(name, work);
        if (needsProject)
            shell.SetCommandCondition(name, projectOpen);
    };
    hook(
        CommandId::miProjectNew, [this] { NewProject(); }, false);
    hook(
        CommandId::miProjectOpen, [this] { OpenProject(); }, false);
    hook(
        CommandId::tbOpenProject, [this] { OpenProject(); }, false);
    hook(
        CommandId::miProjectDelete, [this] { DeleteProject(); }, false);
    hook(
        CommandId::miProjectClose, [this] { CloseProject(); }, true);
    hook(
        CommandId::miProjectSave, [this] { SaveProject(); }, true);
    hook(
        CommandId::mmiSaveProjectAs, [this] { SaveProjectAs(); }, true);
    // The empty name opens the wizard with its file field blank.
    hook(
        CommandId::miProjectImport, [this] { ImportProject({}); }, false);
    hook(
        CommandId::miProjectExport, [this] { ExportProject(); }, false);
    // Pairs each menu command with the tree's pop-up action that does the work, so that both
    // routes run the same code.
    const struct
    {
        TCommandId menu;
        const char *popup;
    } items[] = {
        {CommandId::mmiAddclasses, "pmiAddClass"},       {CommandId::mmiAddRoutine, "pmiAddRoutine"},
        {CommandId::mmiAddInclude, "pmiAddInclude"},     {CommandId::mmiAddGlobal, "pmiAddGlobal"},
        {CommandId::mmiAddCSPpage, "pmiAddCSP"},         {CommandId::mmiNewFolder, "pmiNewFolder"},
        {CommandId::mmiDeleteFolder, "pmiDeletefolder"}, {CommandId::mmiDeleteProjectItem, "pmiDeleteProjectItem"},
    };
    for (const auto &item : items) {
        // The action is looked up once and its pointer kept in the handler, so the tree's actions
        // must exist before this function runs and must not be recreated later.
        QAction *popup = Action(QString::fromLatin1(item.popup));
        // Triggering a QAction that was explicitly disabled does nothing, so the pop-up item's own
        // state also decides whether the menu command has an effect.
        hook(
            item.menu, [popup] { popup->trigger(); }, true);
    }
    // This condition and the next come after the loop, which has just given both commands the
    // wider one of an open project. In the other order the wider condition would be set last.
    shell.SetCommandCondition(CommandId::mmiDeleteProjectItem, [this] { return CanDeleteSelected(); });
    // The folder deletion (a command of the Project page) is on while a folder is selected.
    shell.SetCommandCondition(CommandId::mmiDeleteFolder, [this] {
        const TProjectNode *node = View().SelectedNode();
        return GetProject() && node && node->Kind == TProjectNodeKind::Folder;
    });
    // The Project page's Save, Save All, Compile, New and Delete.
    shell.HookPageCommand({CommandId::miSave, CommandId::tbSave}, P::Project, [this] { SaveProject(); },
                          projectOpen);
    // Save All's documents include the open project.
    shell.HookPageCommand({CommandId::miSaveAll, CommandId::tbSaveAll}, P::Project,
                          [&shell] { shell.SaveAll(); }, projectOpen);
    shell.HookPageCommand({CommandId::miCompile, CommandId::tbCompile}, P::Project,
                          [this, &shell] {
                              // The compiler's answer is not used here. The class names are read
                              // afterwards, only to explain a run that had nothing to compile.
                              CompileProject();
                              // Nothing went to the compiler: the status bar says why.
                              if (ClassNames().isEmpty())
                                  shell.SetStatusText(QStringLiteral("The project has no classes to compile"));
                          },
                          projectOpen);
    shell.HookPageCommand({CommandId::miDelete, CommandId::tbDelete}, P::Project,
                          [this] { DeleteSelectedItem(); }, [this] { return CanDeleteSelected(); });
    // New adds to the group of the selected node.
    const auto newAction = [this]() -> QAction * {
        // One function serves both as the condition of New and as its handler, so the button is
        // enabled by the same rule that picks the action.
        const TProjectNode *node = View().SelectedNode();
        if (!GetProject() || !node)
            return nullptr;
        // A group and the items in it lead to the same action: with a routine selected, New runs
        // pmiAddRoutine, just as on the routine group. A folder counts as a place for classes.
        switch (node->Kind) {
        case TProjectNodeKind::ClassGroup:
        case TProjectNodeKind::Class:
        case TProjectNodeKind::Folder:
            return Action(QStringLiteral("pmiAddClass"));
        case TProjectNodeKind::RoutineGroup:
        case TProjectNodeKind::Routine:
            return Action(QStringLiteral("pmiAddRoutine"));
        case TProjectNodeKind::IncludeGroup:
        case TProjectNodeKind::Include:
            return Action(QStringLiteral("pmiAddInclude"));
        case TProjectNodeKind::GlobalGroup:
        case TProjectNodeKind::Global:
            return Action(QStringLiteral("pmiAddGlobal"));
        case TProjectNodeKind::CSPGroup:
        case TProjectNodeKind::CSPPage:
            return Action(QStringLiteral("pmiAddCSP"));
        // For other nodes, such as the project itself, there is nothing to add this way, and the
        // null result turns New off.
        default:
            return nullptr;
        }
    };
    shell.HookPageCommand(
        CommandId::tbNew, P::Project,
        [newAction] {
            // Asked again at the click, since the selection may have moved after the condition was
            // last evaluated.
            if (QAction *action = newAction())
                action->trigger();
        },
        [newAction] { return newAction() != nullptr; });

    // ---- The run mode: the Run button's drop-down.
    if (QAction *run = shell.Command(CommandId::tbRun))
        for (QObject *object : run->associatedObjects())
            if (auto *button = qobject_cast<QToolButton *>(object)) {
                // An action's associated objects include whatever it was added to, toolbars for
                // instance; the cast keeps the tool buttons. In MenuButtonPopup mode only the
                // arrow opens the menu, and a click on the button itself still runs.
                button->setMenu(RunModeMenu());
                button->setPopupMode(QToolButton::MenuButtonPopup);
            }
    connect(RunModeMenu(), &QMenu::aboutToShow, this, [this, &shell] {
        // The states are worked out as the menu opens, because they depend on the page in front.
        // On the Project page the project item is on even without an open project, and the form
        // item is off. On another page with no project and a form class current, it is the other
        // way round.
        const bool projectPage = shell.CurrentPage() == P::Project;
        Action(QStringLiteral("pmiCurrentProject"))->setEnabled(projectPage || GetProject());
        const QByteArray current = FClassPages.CurrentClassName();
        Action(QStringLiteral("pmiActiveForm"))
            ->setEnabled(!projectPage && !current.isEmpty() && shell.Workspace().IsFormClass(current));
    });

    // The Project page brings the "Project Options" page to the front.
    if (QTabWidget *navigator = HoldingTabs(shell.NavigatorTab(P::Project)))
        connect(navigator, &QTabWidget::currentChanged, this, [&shell, navigator] {
            // The signal comes for every tab of the navigator; only a change to the Project page
            // matters.
            if (navigator->currentWidget() != shell.NavigatorTab(P::Project))
                return;
            // In front before the other pages hide, so that no other page (the Design page)
            // comes to the front on the way.
            QWidget *options = shell.EditorPage(QStringLiteral("tsProjOptions"));
            QTabWidget *pages = shell.EditorPages();
            // ShowProjectPage hides this tab when a project closes, so it must be made visible
            // again before it can become current.
            pages->setTabVisible(pages->indexOf(options), true);
            pages->setCurrentWidget(options);
            shell.ShowPagesByTag(100);
        });
    // The conditions above depend on the open project and the selected node, so both signals have
    // the commands evaluated again.
    connect(this, &TProjectArea::ProjectChanged, this, [&shell] { shell.UpdateCommands(); });
    connect(this, &TProjectArea::SelectionChanged, this, [&shell] { shell.UpdateCommands(); });
}

// ---------------------------------------------------------------- what the area asks of the others

void TProjectArea::InsertRequested()
{
    // New's state may still belong to the node selected before, so it is refreshed before being
    // tested. A disabled New makes the key do nothing.
    FShell.UpdateCommands();
    if (QAction *add = FShell.Command(CommandId::tbNew); add && add->isEnabled())
        add->trigger();
}

void TProjectArea::RunRequested()
{
    // The run mode just chosen decides whether Run has work here.
    FShell.UpdateCommands();
    if (QAction *run = FShell.Command(CommandId::tbRun); run && run->isEnabled())
        run->trigger();
}

bool TProjectArea::LockOperation(THookEvent event, const QByteArray &name)
{
    return FShell.Locks().LockOperation(event, name, TObjectKind::Project);
}

void TProjectArea::ShowProjectPage(bool show)
{
    QWidget *page = FShell.NavigatorTab(TNavigatorPage::Project);
    QTabWidget *navigator = HoldingTabs(page);
    if (!navigator)
        return;
    // Moves to the class page before the tab is hidden; otherwise the tab widget would choose a
    // neighbouring page by itself.
    if (!show && navigator->currentWidget() == page)
        FShell.ShowNavigatorPage(TNavigatorPage::Classes);
    navigator->setTabVisible(navigator->indexOf(page), show);
    // The project's options go with it: no page of a closed project stays to be edited.
    QTabWidget *pages = FShell.EditorPages();
    if (QWidget *options = FShell.EditorPage(QStringLiteral("tsProjOptions")); !show && options)
        pages->setTabVisible(pages->indexOf(options), false);
    // Comes after the tab was made visible. When this changes the current page, the navigator's
    // signal brings the options page up as well, so showing needs no step for it here.
    if (show)
        navigator->setCurrentWidget(page);
}

void TProjectArea::RefreshClassExplorer()
{
    // With the setting off the class tree does not depend on the project, and the reading is
    // saved.
    if (FShell.Settings().ReadValue(QStringLiteral("Project"), QStringLiteral("ClassExplorer")).toBool())
        FClassPages.RefreshClassTree();
}

std::optional<QByteArrayList> TProjectArea::ChooseServerItems(const QString &caption, const QString &okCaption,
                                                              const QString &filter, bool multiSelect)
{
    return FShell.ServerOpenNames(caption, okCaption, filter, QByteArray(), multiSelect, true);
}

std::optional<QByteArrayList> TProjectArea::Picked(TNamePickDialog &dialog)
{
    // A cancelled dialog gives no value, which callers can tell from an accepted one with an empty
    // selection.
    if (FShell.RunModal(dialog) != QDialog::Accepted)
        return std::nullopt;
    return dialog.SelectedNames();
}

bool TProjectArea::ClassKnown(const QByteArray &name) const
{
    // The name is first completed to the full class name for the server's major version, the form
    // under which loaded classes are looked up. Only classes already loaded count.
    return FShell.Workspace().FindLoadedClass(FullClassName(name, FShell.Workspace().ServerMajorVersion())) != nullptr;
}

bool TProjectArea::SaveKnownClass(const QByteArray &name)
{
    const TCacheClass *cls = FShell.Workspace().FindLoadedClass(FullClassName(name, FShell.Workspace().ServerMajorVersion()));
    // True in three cases: the class is not loaded, it has no changes, or its save succeeded. Only
    // a failed save gives false. An unknown class therefore passes silently, and a caller that
    // must report it has to ask ClassKnown.
    return !cls || !cls->Modified() || FClassPages.SaveClass(cls->Name);
}

// ---------------------------------------------------------------- TProjectService

std::optional<QByteArrayList> TProjectArea::ProjectClassNames() const
{
    // No project and a project without classes are different answers: no value for the first, an
    // empty list for the second.
    if (!FProject)
        return std::nullopt;
    return ClassNames();
}

// Uses the list created by InstallInShell, which must have run first.
std::optional<QByteArrayList> TProjectArea::PickClasses() { return Picked(*FClassList); }

QByteArray TProjectArea::SelectedProjectRoutine() const
{
    const TProjectNode *node = FView->SelectedNode();
    // Gives an empty name when nothing or another kind of node is selected, an include file among
    // them.
    return node && node->Kind == TProjectNodeKind::Routine ? node->Caption : QByteArray();
}

QByteArray TProjectArea::SelectedProjectClass(bool form) const
{
    const TProjectNode *node = FView->SelectedNode();
    if (!node || node->Kind != TProjectNodeKind::Class)
        return {};
    // The condition reads as (not form, or is a form) before the question mark. With form false
    // any selected class is returned; with form true a class that is not a form gives an empty
    // name.
    return !form || FShell.Workspace().IsFormClass(node->Caption, true) ? node->Caption : QByteArray();
}
