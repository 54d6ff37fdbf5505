/*
 * Keeps the open project, its node tree in the navigator and the options page in step, and carries
 * out the menu, key, drag and page requests that change them. SetProject installs or releases the
 * project with its hooks; creating and opening both go through ForgetProject, SetProject and
 * AfterOpened in that order. An edit usually changes the project's own list first, then the node
 * tree, then redraws the rows through RefreshNode and marks the project through BeginEditProject.
 * Nodes carry raw pointers to project items, so the view is cleared before a project goes.
 * FMirroring is set while rows are written from nodes, so that those writes are not taken for a
 * rename by the user.
 */
#include "projects/view/projectarea.h"

#include "platform/graphics/graphic.h"
#include "projects/projectnames.h"
#include "projects/projectpictures.h"
#include "projects/projectroutines.h"
#include "projects/runurl.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projecttreeview.h"

#include "connection/cachecsp.h"
#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/commandregistry.h"
#include "shell/classpagesservice.h"
#include "shell/documentservices.h"
#include "shell/routineservice.h"
#include "shell/commandtable.h"
#include "shell/studioshell.h"
#include "workspace/serverfacts.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QActionGroup>
#include <QFile>
#include <QFileInfo>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

using K = TProjectNodeKind;

QString Text(const QByteArray &text) { return ToUnicode(text); }

// Finds the tree by its object name inside the Project tab. The result is null when the tab or the
// child is not there.
QTreeWidget *ProjectTree(TStudioShell &shell)
{
    QWidget *page = shell.NavigatorTab(TNavigatorPage::Project);
    return page ? page->findChild<QTreeWidget *>(QStringLiteral("treeProject")) : nullptr;
}

// A routine name with its extension in upper case, as the project keeps it.
QByteArray UpperExtension(const QByteArray &name)
{
    // Only the part from the last dot on changes: "my.util.mac" becomes "my.util.MAC". A name
    // without a dot comes back as it is.
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot) + name.mid(dot).toUpper();
}

bool HasExtension(const QByteArray &name, std::initializer_list<const char *> extensions)
{
    // The comparison is case-sensitive, so the name has to go through UpperExtension first.
    for (const char *ext : extensions)
        if (name.endsWith(ext))
            return true;
    return false;
}

// Runs check and tells the user what it refused; true when the name passed.
bool Passes(const std::function<void(const QByteArray &)> &check, const QByteArray &name, TNotifier &notifier)
{
    // Only ETolvanUserError becomes a message and a false result. Any other exception passes on to
    // the caller.
    try {
        check(name);
        return true;
    } catch (const ETolvanUserError &e) {
        notifier.message(e.message());
        return false;
    }
}

} // namespace

// The initialisers of FNotifier and FView read FConnection and FTree, so the class must declare
// those two earlier: members are initialised in order of declaration, not in the order written
// here. The shell's window is the QObject parent and therefore deletes this object with itself.
TProjectArea::TProjectArea(TStudioShell &shell, TClassPagesService &classPages, TRoutineService &routines,
                           TCSPService &csp, TGlobalsService &globals, TDesignService &design)
    : QObject(shell.Window()), FShell(shell), FConnection(shell.Connection()), FNotifier(FConnection.Notify()),
      FClassPages(classPages),
      FRoutines(routines), FCSP(csp), FGlobals(globals), FDesign(design), FTree(ProjectTree(shell)),
      FWindow(shell.Window()), FView(new TProjectTreeView(FTree))
{
    // The entries are made through AddAction, which also files them in FActions. Later code finds
    // them there by object name, so a name changed here must change at its lookups too.
    FPopup = new QMenu(FTree);
    FPopup->setObjectName(QStringLiteral("pmProject"));
    FPopup->addAction(AddAction(QStringLiteral("pmiAddClass"), QStringLiteral("Добавить классы..."),
                                &TProjectArea::AddClasses));
    FPopup->addAction(AddAction(QStringLiteral("pmiAddRoutine"), QStringLiteral("Добавить программы..."),
                                &TProjectArea::AddRoutines));
    FPopup->addAction(AddAction(QStringLiteral("pmiAddInclude"), QStringLiteral("Добавить Includes..."),
                                &TProjectArea::AddIncludes));
    FPopup->addAction(AddAction(QStringLiteral("pmiAddGlobal"), QStringLiteral("Добавить глобалы..."),
                                &TProjectArea::AddGlobals));
    FPopup->addAction(AddAction(QStringLiteral("pmiAddCSP"), QStringLiteral("Добавить CSP страницы..."),
                                &TProjectArea::AddCSPPages));
    FPopup->addSeparator();
    FPopup->addAction(
        AddAction(QStringLiteral("pmiNewFolder"), QStringLiteral("Новое каталог"), &TProjectArea::NewFolder));
    FPopup->addAction(
        AddAction(QStringLiteral("pmiDeletefolder"), QStringLiteral("Удалить каталог"), &TProjectArea::DeleteFolder));
    FPopup->addAction(AddAction(QStringLiteral("pmiDeleteProjectItem"), QStringLiteral("Удалить..."),
                                &TProjectArea::DeleteSelectedItem));
    // These four stay hidden until FillProjectTree shows them for an open project, and
    // ForgetProject hides them again. The entry for classes is not part of this switching.
    for (const char *name : {"pmiAddInclude", "pmiAddRoutine", "pmiAddGlobal", "pmiAddCSP"})
        Action(QString::fromLatin1(name))->setVisible(false);

    FRunMode = new QMenu(FWindow);
    FRunMode->setObjectName(QStringLiteral("pmProjectOperation"));
    // An action group is exclusive by default, so checking one run mode unchecks the other.
    auto *group = new QActionGroup(FRunMode);
    for (const auto &[name, text] : {std::pair{"pmiCurrentProject", "Project"}, std::pair{"pmiActiveForm", "Current Form"}}) {
        // No slot is passed, so AddAction connects nothing. The lambda below handles the trigger
        // because it needs to know which item was chosen.
        QAction *item = AddAction(QString::fromLatin1(name), QString::fromLatin1(text), nullptr);
        item->setCheckable(true);
        group->addAction(item);
        FRunMode->addAction(item);
        connect(item, &QAction::triggered, this, [this, item] {
            // The flag is set before RunRequested, so that the run already goes by the new choice.
            FRunProject = item->objectName() == QLatin1String("pmiCurrentProject");
            RunRequested();
        });
    }
    Action(QStringLiteral("pmiActiveForm"))->setChecked(true);
    Action(QStringLiteral("pmiCurrentProject"))->setEnabled(false);
    // FRunProject is what counts; the check mark is derived from it again each time the menu
    // opens.
    connect(FRunMode, &QMenu::aboutToShow, this, [this] {
        Action(FRunProject ? QStringLiteral("pmiCurrentProject") : QStringLiteral("pmiActiveForm"))->setChecked(true);
    });

    FTree->setDragEnabled(true);
    FTree->setAcceptDrops(true);
    FTree->setDropIndicatorShown(true);
    FTree->setDragDropMode(QAbstractItemView::DragDrop);
    // Two filters are needed: Qt delivers mouse and drag events to the viewport, but key presses
    // to the tree itself. eventFilter tells them apart by the watched object.
    FTree->viewport()->installEventFilter(this);
    FTree->installEventFilter(this);
    connect(FTree, &QTreeWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        // The menu's commands work on the selected node, so a right click first selects the row
        // under the pointer. A click on empty space keeps the selection as it was.
        if (QTreeWidgetItem *item = FTree->itemAt(pos))
            FTree->setCurrentItem(item);
        ApplyDeleteFolderState();
        FPopup->popup(FTree->viewport()->mapToGlobal(pos));
    });
    // SelectionChanged goes out even when no node is selected or no project is open. Only the
    // options page needs both a node and a project.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this] {
        ApplyDeleteFolderState();
        if (const TProjectNode *node = FView->SelectedNode(); node && FPage && FProject)
            FPage->ShowNode(node->Kind, node->Caption);
        emit SelectionChanged();
    });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *item) {
        if (TProjectNode *node = FView->NodeOf(item))
            Guarded([this, node] { Navigate(node); });
    });
    // Qt raises itemChanged for rows written by code as well as for an edited caption. ItemRenamed
    // sorts the two apart by FMirroring.
    connect(FTree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem *item) { Guarded([this, item] { ItemRenamed(item); }); });
    ApplyDeleteFolderState();
    InstallInShell();
    InstallShellCommands();
}

// The members, FProject among them, are destroyed after this body has run. With OnDestroy cleared,
// the project cannot call LockOperation through it while this object is being taken down.
TProjectArea::~TProjectArea()
{
    // The open project's PostClose hook needs the window still standing: it runs in SetProject.
    if (FProject)
        FProject->OnDestroy = nullptr;
}

// The window owns the action, while FActions only lists it for lookup by name. A null slot leaves
// the connection to the caller.
QAction *TProjectArea::AddAction(const QString &name, const QString &text, void (TProjectArea::*slot)())
{
    auto *action = new QAction(text, FWindow);
    action->setObjectName(name);
    if (slot)
        connect(action, &QAction::triggered, this, slot);
    FActions.append(action);
    return action;
}

// Work started by a Qt signal, such as DeleteSelectedItem or Navigate, can throw ETolvanUserError.
// It is handed to the shell's command runner rather than called directly from the slot.
void TProjectArea::Guarded(const std::function<void()> &work) { FShell.Commands().Run(work); }

// Searches by object name and gives null for an unknown one. Many callers use the result without a
// test, so the names they pass must be among those registered through AddAction.
QAction *TProjectArea::Action(const QString &name) const
{
    for (QAction *action : FActions)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

// ---------------------------------------------------------------- the open project

void TProjectArea::SetProject(std::unique_ptr<TTolvanProject> project)
{
    // The nodes hold pointers to items owned by the project, so the tree is emptied while those
    // items still exist.
    FView->Clear();
    if (FProject) {
        // The PostClose hook runs while the project is still the open one, so that it goes to
        // the project's own hook routine.
        const auto closed = std::move(FProject->OnDestroy);
        // The callback was moved into a local and the member is emptied before the call. It runs
        // once here, and the reset below cannot run it a second time.
        FProject->OnDestroy = nullptr;
        if (closed)
            closed(*FProject, FProject->Name);
        FProject.reset();
    }
    FProject = std::move(project);
    // The page is also told when the new project is null, so that it does not hold on to the one
    // just released.
    if (FPage)
        FPage->SetProject(FProject.get());
    if (!FProject)
        return;
    // Two kinds of callback are built. This one is for events that may be refused and hands
    // LockOperation's answer back in allow; the one below is for events that have already
    // happened, where the answer is dropped.
    const auto hook = [this](THookEvent event) {
        return [this, event](TTolvanProject &, const QByteArray &name, bool &allow) {
            allow = LockOperation(event, name);
        };
    };
    const auto notice = [this](THookEvent event) {
        return [this, event](TTolvanProject &, const QByteArray &name) {
            LockOperation(event, name);
        };
    };
    // The callbacks must be in place before Open is called, because PreRead and PostRead belong to
    // that call. OpenStoredProject keeps to this order.
    FProject->OnBeforeOpen = hook(THookEvent::PreRead);
    FProject->OnAfterOpen = notice(THookEvent::PostRead);
    FProject->OnBeforeSave = hook(THookEvent::PreSave);
    FProject->OnAfterSave = notice(THookEvent::PostSave);
    FProject->OnDestroy = notice(THookEvent::PostClose);
}

void TProjectArea::BeginEditProject()
{
    // Only the step from unchanged to changed gets past this test, so a run of edits calls the
    // PostModify hook once until a save clears the flag. AfterOpened relies on the same test to
    // keep the hook quiet while the tree fills.
    if (!FProject || FProject->Modified)
        return;
    FProject->Modified = true;
    // The hook hears of the change; its answer does not undo it.
    LockOperation(THookEvent::PostModify, FProject->Name);
}

// ---------------------------------------------------------------- the tree

int TProjectArea::ClassImage(const QByteArray &className)
{
    // The form test comes first, so a class that is a form is not also queried as a CSP page
    // class.
    if (IsTolvanForm(className))
        return FilledClassImage(true, false);
    return FilledClassImage(false, IsCspPageClass(className));
}

void TProjectArea::FillProjectTree()
{
    // The group for CSP pages exists from major version 4 on. With version 3 both the group and
    // its menu entry are left out.
    const bool cspGroup = FShell.Workspace().ServerMajorVersion() >= 4;
    // Filling writes captions into the rows, which raises itemChanged. The flag makes ItemRenamed
    // ignore those signals.
    FMirroring = true;
    FView->Fill(*FProject, [this](const QByteArray &name) { return ClassImage(name); }, cspGroup);
    FMirroring = false;
    for (const char *name : {"pmiAddInclude", "pmiAddRoutine", "pmiAddGlobal"})
        Action(QString::fromLatin1(name))->setVisible(true);
    Action(QStringLiteral("pmiAddCSP"))->setVisible(cspGroup);
    if (FPage) {
        FPage->SetImages(FView->Images());
        FPage->Fill();
    }
    // Selecting the root raises currentItemChanged, which in turn lets the options page show the
    // matching node.
    if (FView->Root())
        FView->Select(FView->Root());
}

TProjectNode *TProjectArea::GroupNode(TProjectNodeKind kind) const
{
    // Null means that there is no tree or that it lacks such a group. Callers then leave the tree
    // alone, although the project itself may already have changed.
    TProjectNode *root = FView->Root();
    return root ? root->Find([kind](const TProjectNode &n) { return n.Kind == kind; }) : nullptr;
}

// Redraws the rows below a node from the node tree; null is allowed and does nothing. The flag is
// not counted: it is false on return even if the caller had set it, so do not call this in the
// middle of a stretch that still needs it.
void TProjectArea::RefreshNode(TProjectNode *node)
{
    if (!node)
        return;
    FMirroring = true;
    FView->Refresh(*node);
    FMirroring = false;
}

TProjectNode *TProjectArea::AddItemNode(TProjectNodeKind groupKind, TProjectNodeKind kind, const QByteArray &caption,
                                        int image, void *object)
{
    TProjectNode *group = GroupNode(groupKind);
    // The item is already in the project when this is reached. Without a group, or with a negative
    // image, it stays there without a node, and null is returned.
    if (!group || image < 0)
        return nullptr;
    TProjectNode *node = group->AddChild(kind, caption, image, object);
    RefreshNode(group);
    return node;
}

// Must run again whenever the selection may have changed. A folder enables both entries, while a
// class, for example, enables only the general delete.
void TProjectArea::ApplyDeleteFolderState()
{
    const TProjectNode *node = FView->SelectedNode();
    if (QAction *action = Action(QStringLiteral("pmiDeletefolder")))
        action->setEnabled(node && node->Kind == K::Folder);
    if (QAction *action = Action(QStringLiteral("pmiDeleteProjectItem")))
        action->setEnabled(CanDeleteSelected());
}

bool TProjectArea::CanDeleteSelected() const
{
    const TProjectNode *node = FView->SelectedNode();
    if (!FProject || !node)
        return false;
    // These kinds must match the cases that DeleteSelectedItem handles. A kind listed only here
    // would enable the menu entry for a command that returns without doing anything.
    switch (node->Kind) {
    case K::Class:
    case K::Folder:
    case K::Routine:
    case K::Include:
    case K::CSPPage:
    case K::Global:
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------- life cycle

bool TProjectArea::AskAboutChanges(bool withClasses)
{
    // True tells the caller that it may go on and drop the project: nothing was changed, the user
    // answered No, or the save went through. Cancel gives false.
    if (!FProject || !FProject->Modified)
        return true;
    const TNotifier::TAnswer answer = FNotifier.askYesNoCancel(
        QStringLiteral("Project '%1' was changed. Do\r\nyou want to save changes?").arg(Text(FProject->Name)));
    if (answer == TNotifier::TAnswer::Cancel)
        return false;
    if (answer != TNotifier::TAnswer::Yes)
        return true;
    // The longer save also writes the classes of the project. Only QuerySaveProject asks for it.
    if (withClasses)
        SaveProjectAll();
    else
        FProject->Save(false);
    // A save the hook or the user refused leaves the project open with its changes.
    return !FProject->Modified;
}

// Goes back to the state without a project. It asks nothing, so callers settle unsaved changes
// beforehand, and SetProject runs the PostClose hook of the project that leaves.
void TProjectArea::ForgetProject()
{
    SetProject(nullptr);
    Action(QStringLiteral("pmiCurrentProject"))->setEnabled(false);
    Action(QStringLiteral("pmiActiveForm"))->setChecked(true);
    // Checking an action from code does not emit triggered, so the lambda that normally sets this
    // flag does not run and it has to be reset here.
    FRunProject = false;
    for (const char *name : {"pmiAddInclude", "pmiAddRoutine", "pmiAddGlobal", "pmiAddCSP"})
        Action(QString::fromLatin1(name))->setVisible(false);
}

// Expects FProject to be set already. The argument tells whether the project starts out as
// changed: true for a new one, false for one read from the server.
void TProjectArea::AfterOpened(bool modified)
{
    Action(QStringLiteral("pmiCurrentProject"))->setEnabled(true);
    ShowProjectPage(true);
    // With the flag already true, BeginEditProject returns at once. Signals raised while the tree
    // and page fill therefore cannot run the PostModify hook.
    FProject->Modified = true; // filling is no edit
    FillProjectTree();
    FProject->Modified = false;
    // Only now, with the flag back to false, can BeginEditProject take effect. It marks a new
    // project as changed, so that closing it asks about saving.
    if (modified)
        BeginEditProject();
    RefreshClassExplorer();
    emit ProjectChanged();
}

void TProjectArea::NewProject()
{
    if (!AskAboutChanges())
        return;
    // The argument of SetProject is built before SetProject itself runs. Without this call the new
    // project would be constructed while the old one is still open.
    ForgetProject();
    SetProject(std::make_unique<TTolvanProject>(&FConnection, NewProjectName,
                                                FShell.Workspace().Facts().KnownFormSupportClass()));
    AfterOpened(true);
}

void TProjectArea::OpenProject()
{
    std::optional<QByteArray> name;
    if (FShell.RunModal(*FProjectList) == QDialog::Accepted)
        name = FProjectList->SelectedName();
    if (!name || name->isEmpty())
        return;
    // The question about changes comes after a name was chosen, so leaving the list without a
    // choice does not disturb the open project.
    if (!AskAboutChanges())
        return;
    OpenStoredProject(*name);
}

void TProjectArea::OpenStoredProject(const QByteArray &name)
{
    // The previous project is closed at this point. If reading the new one fails below, no project
    // is open and the old one does not come back.
    ForgetProject();
    SetProject(std::make_unique<TTolvanProject>(&FConnection, name, FShell.Workspace().Facts().KnownFormSupportClass()));
    // The PreRead hook already goes to the project's own hook routine, read before the rest.
    const QByteArray hookRoutine =
        FConnection.GetValue("$g(^TLProject(" + ObjectScriptString(name) + ",\"HookRoutine\"))");
    // A name that does not pass is not taken over, and the project keeps the hook routine it was
    // constructed with.
    if (IsValidProjectActionRoutine(hookRoutine))
        FProject->HookRoutine = hookRoutine;
    bool opened = false;
    try {
        opened = FProject->Open();
    } catch (const std::exception &) {
        // The partly read project is dropped and listeners are told before the error goes on, so
        // that nobody keeps working with it.
        ForgetProject();
        emit ProjectChanged();
        throw;
    }
    // Open can also end without an exception yet unsuccessfully. That leaves no project open
    // either, but raises no error here.
    if (!opened) {
        ForgetProject();
        emit ProjectChanged();
        return;
    }
    AfterOpened(false);
}

// False means that the user cancelled or that the save did not go through; the project is then
// still open. With no project there is nothing to close, which counts as success.
bool TProjectArea::CloseProject()
{
    if (!FProject)
        return true;
    if (!AskAboutChanges())
        return false;
    DropProject();
    return true;
}

// Closes without asking about changes. CloseProject is the way that asks first.
void TProjectArea::DropProject()
{
    if (!FProject)
        return;
    ForgetProject();
    ShowProjectPage(false);
    RefreshClassExplorer();
    emit ProjectChanged();
}

void TProjectArea::SaveProject()
{
    if (!FProject)
        return;
    FProject->Save(false);
    emit ProjectChanged();
}

void TProjectArea::SaveProjectAs()
{
    if (!FProject)
        return;
    const QString name = Text(FProject->Name);
    const std::optional<QByteArray> chosen =
        FShell.ServerSaveName(QStringLiteral("Save Project %1 As").arg(name), QStringLiteral("Project Files (*.prj)|*.prj"),
                       FProject->Name + ".prj");
    // A cancelled dialog ends silently, while an accepted but blank name gets a message below.
    if (!chosen)
        return;
    QByteArray target = chosen->trimmed();
    if (target.isEmpty()) {
        FNotifier.inform(QStringLiteral("No Files Selected"));
        return;
    }
    // The test is made on a lower-case copy and the cut on the original, so "Demo.PRJ" becomes
    // "Demo" with its own capitals kept.
    if (target.toLower().endsWith(".prj"))
        target.chop(4);
    FProject->SaveAs(target);
    // The root's caption is the project's name, so it is taken from the project again after
    // SaveAs.
    if (TProjectNode *root = FView->Root()) {
        root->Caption = FProject->Name;
        RefreshNode(root);
    }
    emit ProjectChanged();
}

void TProjectArea::DeleteProject()
{
    const std::optional<QByteArrayList> chosen = ChooseServerItems(
        QStringLiteral("Delete project"), QStringLiteral("Delete"), QStringLiteral("Project File (*.prj)|*.prj"), false);
    if (!chosen)
        return;
    QByteArray name = chosen->isEmpty() ? QByteArray() : chosen->first().trimmed();
    if (name.isEmpty()) {
        FNotifier.inform(QStringLiteral("No Files Selected"));
        return;
    }
    // Whatever follows the last dot is cut: "Demo.prj" becomes "Demo". A dot in first place does
    // not count, so the name cannot become empty here.
    if (const qsizetype dot = name.lastIndexOf('.'); dot > 0)
        name.truncate(dot);
    if (FProject && FProject->Name == name) {
        FNotifier.message(QStringLiteral("Can not delete project '%1'. It is opened in editor.\r\nClose project and try to "
                                         "delete it again.")
                              .arg(Text(name)));
        return;
    }
    if (!FNotifier.ask(QStringLiteral("Delete project '%1'?").arg(Text(name))))
        return;
    // A deletion is put to the PreSave event under the name of the project to be deleted, not of
    // the open one. A refusal ends the command before anything is removed.
    if (!LockOperation(THookEvent::PreSave, name))
        return;
    TTolvanProject::DeleteProject(FConnection, name, FShell.Workspace().Facts().KnownFormSupportClass());
}

// Answering Yes here saves the project's classes too, unlike the question asked on New, Open and
// Close.
bool TProjectArea::QuerySaveProject() { return AskAboutChanges(true); }

void TProjectArea::SaveProjectAll()
{
    if (!FProject)
        throw ETolvanUserError(QStringLiteral("No active project!"));
    TBusyCursor busy;
    if (FProject->Modified)
        FProject->Save(false);
    QStringList unknown;
    // Classes that the class explorer does not know are collected rather than stopping the loop.
    // The others are still saved, and one message names all those left out.
    for (const auto &item : FProject->Classes) {
        if (!ClassKnown(item->Name))
            unknown << Text(item->Name);
        else
            SaveKnownClass(item->Name);
    }
    if (!unknown.isEmpty())
        FNotifier.message(QStringLiteral("These classes of the project are not in the class explorer and were not "
                                         "saved:\r\n%1")
                              .arg(unknown.join(QStringLiteral(", "))));
    emit ProjectChanged();
}

bool TProjectArea::CompileProject()
{
    if (!FProject)
        throw ETolvanUserError(QStringLiteral("No active project!"));
    // The classes are saved before they are compiled. Those unknown to the explorer were reported
    // by that call and are passed over quietly below.
    SaveProjectAll();
    QByteArrayList names;
    for (const auto &item : FProject->Classes)
        if (ClassKnown(item->Name))
            names << item->Name;
    // With no known class nothing is sent to the compiler and the result is true.
    return names.isEmpty() || FClassPages.CompileClasses(names);
}

// ---------------------------------------------------------------- items

QByteArrayList TProjectArea::ClassNames() const
{
    QByteArrayList names;
    if (FProject)
        for (const auto &item : FProject->Classes)
            names << item->Name;
    return names;
}

void TProjectArea::AddClassItem(const QByteArray &name, TProjectNode *selected, int image)
{
    // The item is kept as the node's object further down. It belongs to the project, not to the
    // node.
    TFormItem *item = FProject->AddClass(name);
    // A selection that is no class, folder or class group (none, a routine, another group) adds
    // the class at the top of the Classes group, shown at once as the other kinds are.
    if (!selected || !(selected->Kind == K::Folder || selected->Kind == K::ClassGroup || selected->Kind == K::Class))
        selected = GroupNode(K::ClassGroup);
    if (!selected)
        return;
    // A selected class serves as a neighbour: with a class in folder "Lib" selected, the new one
    // goes under the same parent and copies its Folder value. A selected folder gives its own Path
    // instead. The node's parent and the item's Folder have to name the same place.
    TProjectNode *parent = selected->Kind == K::Class ? selected->Parent() : selected;
    if (selected->Kind == K::Folder)
        item->Folder = selected->Path;
    else if (const TFormItem *beside = selected->ClassItem())
        item->Folder = beside->Folder;
    parent->AddChild(K::Class, item->Name, image, item);
    RefreshNode(parent);
}

void TProjectArea::AddClass(const QByteArray &name)
{
    // The Classes group is passed explicitly, so the current selection does not decide where this
    // class goes.
    AddClassesNamed({name}, GroupNode(K::ClassGroup));
}

void TProjectArea::AddClasses()
{
    const std::optional<QByteArrayList> names = FProject ? PickClasses() : std::nullopt;
    if (!names)
        return;
    AddClassesNamed(*names, FView->SelectedNode());
    if (FPage)
        FPage->FillClassList();
}

void TProjectArea::AddClassesNamed(const QByteArrayList &names, TProjectNode *selected)
{
    if (!FProject)
        return;
    for (const QByteArray &name : names) {
        if (name.isEmpty())
            continue;
        // A class that is already present is reported and skipped, and the rest of the list goes
        // on.
        if (FProject->IndexOfClass(name) >= 0) {
            FNotifier.message(QStringLiteral("Class '%1' is already in project").arg(Text(name)));
            continue;
        }
        const bool isForm = IsFormClass(name);
        AddClassItem(name, selected, AddedClassImage(isForm));
        if (isForm && FPage)
            FPage->AddAvailableForm(name);
        RefreshClassExplorer();
        // Calling this for each class is harmless, since it returns at once when the project is
        // already marked. A list with nothing but duplicates never gets here and leaves the
        // project unmarked.
        BeginEditProject();
    }
}

// The name must arrive with its extension in upper case, as the callers here pass it, because the
// lookup compares it with the stored names. False means that nothing was added.
bool TProjectArea::AddRoutineItem(const QByteArray &name, int image)
{
    if (FProject->FindRoutine(name)) {
        FNotifier.message(QStringLiteral("Routine '%1' is already in project").arg(Text(name)));
        return false;
    }
    if (name.isEmpty() || !Passes(CheckProjectActionRoutine, name, FNotifier))
        return false;
    // AddRoutine is evaluated as an argument, so the routine joins the project even if AddItemNode
    // then makes no node for it.
    AddItemNode(K::RoutineGroup, K::Routine, name, image, FProject->AddRoutine(name));
    BeginEditProject();
    return true;
}

// Works like AddRoutineItem but on the list of includes, with its own check of the name. It too
// expects the extension in upper case.
bool TProjectArea::AddIncludeItem(const QByteArray &name)
{
    if (FProject->FindInclude(name)) {
        FNotifier.message(QStringLiteral("Include file '%1' is already in project").arg(Text(name)));
        return false;
    }
    if (name.isEmpty() || !Passes(CheckProjectRoutineName, name, FNotifier))
        return false;
    AddItemNode(K::IncludeGroup, K::Include, name, ProjectImages::Include, FProject->AddInclude(name));
    BeginEditProject();
    return true;
}

std::optional<QByteArrayList> TProjectArea::ChooseFiles(const QString &caption, const QString &filter)
{
    std::optional<QByteArrayList> names = ChooseServerItems(caption, QStringLiteral("&Add"), filter, true);
    // Blank names count as no choice: a list of "" and " " joins to a single space and trims to
    // nothing. Callers thus need only one test, whether the user cancelled or chose nothing
    // usable.
    if (names && names->join().trimmed().isEmpty()) {
        FNotifier.inform(QStringLiteral("No Files Selected"));
        return std::nullopt;
    }
    return names;
}

void TProjectArea::AddRoutines()
{
    const std::optional<QByteArrayList> names = FProject ? Picked(*FRoutineList) : std::nullopt;
    if (!names)
        return;
    // The list image: a routine of another kind joins the project without a node.
    for (const QByteArray &picked : *names) {
        const QByteArray name = UpperExtension(picked.trimmed());
        AddRoutineItem(name, RoutineImage(name, true));
    }
    // The page's list is filled once, after the whole selection has been added.
    if (FPage)
        FPage->FillRoutinesList();
}

void TProjectArea::AddIncludes()
{
    const std::optional<QByteArrayList> names =
        FProject ? ChooseFiles(QStringLiteral("Add Include"), QStringLiteral("Include File (*.INC)|*.INC"))
                 : std::nullopt;
    if (!names)
        return;
    for (const QByteArray &picked : *names)
        AddIncludeItem(UpperExtension(picked.trimmed()));
    if (FPage)
        FPage->FillIncludesList();
}

void TProjectArea::AddGlobals()
{
    const std::optional<QByteArrayList> names = FProject ? Picked(*FGlobalList) : std::nullopt;
    if (!names)
        return;
    for (const QByteArray &picked : *names) {
        const QByteArray name = ProjectGlobalName(picked);
        // A global that the project already holds is passed over without a message, unlike a
        // routine or an include. Only a failed check is reported.
        if (name.isEmpty() || FProject->FindGlobal(name) || !Passes(CheckProjectGlobal, name, FNotifier))
            continue;
        AddItemNode(K::GlobalGroup, K::Global, name, ProjectImages::Global, FProject->AddGlobal(name));
        BeginEditProject();
    }
    if (FPage)
        FPage->FillGlobalsList();
}

// Does nothing for an empty or already listed address. The file path may be empty, but Navigate
// opens only those pages that have one.
void TProjectArea::AddCSP(const QByteArray &url, const QByteArray &filePath)
{
    if (!FProject || url.isEmpty() || FProject->FindCSP(url))
        return;
    if (!Passes(CheckCspUrl, url, FNotifier))
        return;
    TCSPItem *item = FProject->AddCSP(url);
    item->Path = filePath;
    AddItemNode(K::CSPGroup, K::CSPPage, url, ProjectImages::CSPPage, item);
    BeginEditProject();
}

void TProjectArea::AddCSPPages()
{
    if (!FProject || !(FShell.Workspace().Facts().KnownFormSupportClass()))
        return;
    const std::optional<QByteArrayList> urls = ChooseFiles(
        QStringLiteral("Add Cache Server Pages"), QStringLiteral("Cache Server Pages (*.csp, *.csr)|*.csp, *.csr"));
    if (!urls)
        return;
    // AddCSP makes the same tests again. Making them here first avoids looking up the file name
    // for a page that would not be added.
    for (const QByteArray &url : *urls)
        if (!url.isEmpty() && !FProject->FindCSP(url))
            AddCSP(url, TCacheCSP::GetFileNameByUrl(FConnection, url));
    if (FPage)
        FPage->FillProjectCSPList();
}

bool TProjectArea::AddRoutineOrInclude(const QByteArray &picked)
{
    if (!FProject)
        return false;
    const QByteArray name = UpperExtension(picked);
    // "util.mac" arrives here as "util.MAC" and is added as a routine, "defs.inc" as an include.
    // With any other extension the result is false, as it is for a duplicate or a refused name.
    if (HasExtension(name, {".MAC", ".INT", ".BAS"}))
        return AddRoutineItem(name, RoutineImage(name));
    if (name.endsWith(".INC"))
        return AddIncludeItem(name);
    return false;
}

void TProjectArea::GlobalDeleted(const QByteArray &name)
{
    // A negative result means that the project did not hold this global, so neither the tree nor
    // the changed mark is touched.
    if (!FProject || FProject->RemoveGlobal(name) < 0)
        return;
    if (TProjectNode *group = GroupNode(K::GlobalGroup)) {
        for (int i = 0; i < group->ChildCount(); ++i)
            if (group->Child(i)->Caption == name) {
                group->DeleteChild(group->Child(i));
                // Deleting shifts the indexes of the remaining children, so the loop must not go
                // on after it.
                break;
            }
        RefreshNode(group);
    }
    BeginEditProject();
}

void TProjectArea::NewFolder()
{
    TProjectNode *classes = FView->Root() ? ClassGroupOf(*FView->Root()) : nullptr;
    if (!FProject || !classes)
        return;
    TProjectNode *folder = AddNewFolder(*classes, FView->SelectedNode());
    // The new folder has no row until its parent is refreshed. Selecting it and opening its
    // caption editor must therefore come afterwards.
    RefreshNode(folder->Parent());
    BeginEditProject();
    FView->Select(folder);
    if (QTreeWidgetItem *item = FView->ItemOf(folder)) {
        FTree->scrollToItem(item);
        // Opens the editor on the new row. The name typed there comes back through itemChanged to
        // ItemRenamed.
        FTree->editItem(item, 0);
    }
}

void TProjectArea::DeleteFolder()
{
    TProjectNode *folder = FView->SelectedNode();
    if (!FProject || !folder || folder->Kind != K::Folder)
        return;
    // The parent is fetched first, because the folder node must not be used once it has been
    // deleted.
    TProjectNode *parent = folder->Parent();
    ::DeleteFolder(*folder);
    RefreshNode(parent);
    BeginEditProject();
}

void TProjectArea::DeleteSelectedItem()
{
    TProjectNode *node = FView->SelectedNode();
    if (!FProject || !node)
        return;
    TProjectNode *parent = node->Parent();
    switch (node->Kind) {
    case K::Class: {
        // The item is looked up by caption, and a missing one stops the command before the project
        // or the tree changes.
        const int index = FProject->IndexOfClass(node->Caption);
        if (index < 0)
            throw ETolvanUserError(QStringLiteral("Can't find class in project"));
        FProject->Classes.Delete(index);
        // The part before the first equals sign is compared as a whole: for class "Main" the line
        // "Main=1" goes and "Main2=1" stays. This reads the node's caption, so it must come before
        // the node is deleted.
        FProject->AUTO.removeIf([&](const QByteArray &line) { return line.split('=').first() == node->Caption; });
        parent->DeleteChild(node);
        RefreshNode(parent);
        RefreshClassExplorer();
        BeginEditProject();
        return;
    }
    case K::Folder:
        // DeleteFolder does its own redrawing and marking, hence the return instead of a break to
        // the common end.
        DeleteFolder();
        return;
    case K::Routine:
        // The role fields are emptied along with the routine, so that the project does not go on
        // naming a routine it no longer lists.
        if (FProject->PrePostRoutine == node->Caption) {
            if (!FNotifier.ask(QStringLiteral("Selected routine is pre-post routine of current project.\r\nDeleting will "
                                              "remove it from project and reset pre-post\r\nfield value. Proceed with "
                                              "delete?")))
                return;
            FProject->PrePostRoutine.clear();
        }
        if (FProject->HookRoutine == node->Caption) {
            if (!FNotifier.ask(QStringLiteral("Selected routine is hook routine of current project.\r\nDeleting will "
                                              "remove it from project and reset hook\r\nfield value. Proceed with delete?")))
                return;
            FProject->HookRoutine.clear();
        }
        FProject->RemoveRoutine(node->Caption);
        break;
    case K::Include:
        FProject->RemoveInclude(node->Caption);
        break;
    case K::CSPPage:
        FProject->RemoveCSP(node->Caption);
        break;
    case K::Global:
        FProject->RemoveGlobal(node->Caption);
        break;
    default:
        return;
    }
    // The node goes last, since the removals above still read its caption. Kinds not handled by
    // the switch have returned already.
    parent->DeleteChild(node);
    RefreshNode(parent);
    BeginEditProject();
}

void TProjectArea::ItemRenamed(QTreeWidgetItem *item)
{
    // While rows are being written from the nodes, the change did not come from the user and is
    // ignored. Of the other changes, only those to folder captions count.
    TProjectNode *node = FMirroring ? nullptr : FView->NodeOf(item);
    if (!node || node->Kind != K::Folder || !FProject)
        return;
    const QByteArray caption = FromUnicode(item->text(0));
    if (caption == node->Caption)
        return;
    const bool renamed = RenameFolder(*node, caption);
    if (renamed)
        BeginEditProject();
    // The editor is still closing on the item: the parent's rows are rebuilt once it is done.
    TProjectNode *parent = node->Parent();
    // This also runs after a refused rename, where it puts the node's caption back into the row.
    // The tree may have changed before the timer fires, so only a parent that still has a row is
    // refreshed.
    QTimer::singleShot(0, this, [this, parent] {
        if (FView->ItemOf(parent))
            RefreshNode(parent);
    });
}

// ---------------------------------------------------------------- the project's own routines

void TProjectArea::CreateProjectRoutine(TProjectRoutineKind which)
{
    if (!FProject)
        return;
    const std::optional<QByteArray> chosen = FRoutines.ChooseRoutine(true);
    if (!chosen || chosen->isEmpty())
        return;
    const QByteArray name = UpperExtension(*chosen);
    // An unsuitable name throws here, before the existing routine is deleted below.
    CheckProjectActionRoutine(name);
    // The save dialog asked before it names an existing routine: it is replaced.
    if (FRoutines.RoutineExists(name)) {
        // The old entry has to leave the project first, because AddRoutineItem refuses a name that
        // is already listed.
        if (FProject->FindRoutine(name)) {
            FProject->RemoveRoutine(name);
            RemoveNode(K::Routine, name);
        }
        FRoutines.DeleteRoutine(name);
    }
    AddRoutineItem(name, RoutineImage(name));
    // With an options page the new role goes through the page; without one the field is set
    // directly.
    if (FPage)
        FPage->SetProjectRoutine(which, name);
    else
        (which == TProjectRoutineKind::Hook ? FProject->HookRoutine : FProject->PrePostRoutine) = name;
    BeginEditProject();
    // The routine's text comes from the template for its role, and is written after the project
    // has taken up the name.
    FRoutines.WriteNewRoutine(name, which == TProjectRoutineKind::Hook ? QByteArray(HookRoutineTemplate)
                                                                 : QByteArray(PrePostRoutineTemplate));
}

void TProjectArea::SelectProjectRoutine(TProjectRoutineKind which)
{
    if (!FProject)
        return;
    const std::optional<QByteArray> chosen = FRoutines.ChooseRoutine(false);
    if (!chosen || chosen->isEmpty())
        return;
    const QByteArray name = UpperExtension(*chosen);
    CheckProjectActionRoutine(name);
    // A hook routine has to pass an additional check by the page before it is added. A pre-post
    // routine does not.
    if (which == TProjectRoutineKind::Hook && FPage && !FPage->CheckHookRoutine(name))
        return;
    // The result is not needed: a routine that is already in the project can still be given the
    // role.
    AddRoutineItem(name, RoutineImage(name));
    if (FPage)
        FPage->SetProjectRoutine(which, name);
}

// ---------------------------------------------------------------- the options page

bool TProjectArea::IsTolvanForm(const QByteArray &className) { return ::IsTolvanForm(FConnection, className); }

// The leading :: selects the free function. Without it the name would mean this method.
bool TProjectArea::IsCspPageClass(const QByteArray &className) { return ::IsCspPageClass(FConnection, className); }

bool TProjectArea::IsFormClass(const QByteArray &className)
{
    return FShell.Workspace().IsFormClass(className, true);
}

QByteArray TProjectArea::QualifiedClassName(const QByteArray &name)
{
    return FullClassName(name, FShell.Workspace().ServerMajorVersion());
}

bool TProjectArea::LoadRoutineLines(const QByteArray &name, QList<QByteArray> &lines)
{
    lines = FRoutines.RoutineLines(name);
    return true;
}

void TProjectArea::InstallOptionsPage(QWidget *container)
{
    // FPage is set from here on. The project and the tree also work without it, which is why other
    // methods test it before use.
    FPage = new TProjectOptionsPage(*this, container);
    auto *layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(FPage);
    connect(FPage, &TProjectOptionsPage::BeginEditProject, this, [this] { BeginEditProject(); });
    connect(FPage, &TProjectOptionsPage::ProjectRenamed, this, [this](const QByteArray &, const QByteArray &name) {
        // Only the root's caption is updated here. It goes through RefreshNode, so the new text is
        // not taken for an edit in the tree.
        if (TProjectNode *root = FView->Root()) {
            root->Caption = name;
            RefreshNode(root);
        }
    });
    connect(FPage, &TProjectOptionsPage::CreateProjectRoutineRequested, this,
            [this](TProjectRoutineKind kind) { Guarded([this, kind] { CreateProjectRoutine(kind); }); });
    connect(FPage, &TProjectOptionsPage::SelectProjectRoutineRequested, this,
            [this](TProjectRoutineKind kind) { Guarded([this, kind] { SelectProjectRoutine(kind); }); });
    connect(FPage, &TProjectOptionsPage::EditRoutineRequested, this, [this](const QByteArray &name) {
        Guarded([this, name] { FRoutines.OpenRoutine(name, true); });
    });
    connect(FPage, &TProjectOptionsPage::AddFormClassesRequested, this, [this] { Guarded([this] { AddFormClasses(); }); });
    connect(FPage, &TProjectOptionsPage::NewPictureRequested, this, [this] { Guarded([this] { NewPicture(); }); });
    // Only the tree and the class explorer are brought up to date here; the project's list is not
    // touched.
    connect(FPage, &TProjectOptionsPage::ClassRemoved, this, [this](const QByteArray &name) {
        RemoveNode(K::Class, name);
        RefreshClassExplorer();
    });
    connect(FPage, &TProjectOptionsPage::PictureRemoved, this,
            [this](TProjectNodeKind kind, const QByteArray &name) { RemoveNode(kind, name); });
    connect(FPage, &TProjectOptionsPage::LocaleAdded, this, [this](const QByteArray &locale) {
        // The string table is looked up by locale so that the new node can carry a pointer to it.
        TStringTableItem *table = nullptr;
        for (const auto &item : FProject->StringTables)
            if (item->Locale == locale)
                table = item.get();
        if (TProjectNode *node = AddItemNode(K::StringTableGroup, K::StringTable, locale, ProjectImages::StringTable, table))
            FView->Select(node);
    });
    connect(FPage, &TProjectOptionsPage::LocaleRemoved, this, [this](const QByteArray &locale) {
        RemoveNode(K::StringTable, locale);
        // The page shows the first locale left; so does the tree.
        TProjectNode *root = FView->Root();
        if (TProjectNode *first = root ? root->Find([](const TProjectNode &n) { return n.Kind == K::StringTable; }) : nullptr)
            FView->Select(first);
    });
    connect(FPage, &TProjectOptionsPage::ItemActivated, this, [this](TProjectNodeKind kind, const QByteArray &name) {
        TProjectNode *root = FView->Root();
        TProjectNode *node =
            root ? root->Find([&](const TProjectNode &n) { return n.Kind == kind && n.Caption == name; }) : nullptr;
        if (node)
            Guarded([this, node] { Navigate(node); });
    });
}

void TProjectArea::RemoveNode(TProjectNodeKind kind, const QByteArray &caption)
{
    TProjectNode *root = FView->Root();
    TProjectNode *node =
        root ? root->Find([&](const TProjectNode &n) { return n.Kind == kind && n.Caption == caption; }) : nullptr;
    // The root has no parent and therefore cannot be removed this way.
    if (!node || !node->Parent())
        return;
    TProjectNode *parent = node->Parent();
    parent->DeleteChild(node);
    RefreshNode(parent);
}

void TProjectArea::AddFormClasses()
{
    if (!FProject)
        return;
    const std::optional<QByteArrayList> names = PickClasses();
    if (!names)
        return;
    for (const QByteArray &name : *names) {
        if (name.isEmpty())
            continue;
        // Duplicates are reported and skipped, as in AddClassesNamed. The new classes go into the
        // Classes group whatever is selected in the tree.
        if (FProject->IndexOfClass(name) >= 0) {
            FNotifier.message(QStringLiteral("Class '%1' is already in project").arg(Text(name)));
            continue;
        }
        const bool form = IsTolvanForm(name);
        const bool page = !form && IsCspPageClass(name);
        AddClassItem(name, GroupNode(K::ClassGroup), form ? ProjectImages::FormClass
                                                     : page ? ProjectImages::CSPPageClass
                                                            : ProjectImages::PlainClass);
        // CSP page classes are offered in the page's list of available forms as well as real
        // forms.
        if ((form || page) && FPage)
            FPage->AddAvailableForm(name);
    }
    RefreshClassExplorer();
    BeginEditProject();
}

void TProjectArea::NewPicture()
{
    // The file prompt is a replaceable function kept by the page. When it is not set, the command
    // does nothing.
    if (!FProject || !FPage || !FPage->Prompts.OpenFile)
        return;
    const QString path = FPage->Prompts.OpenFile(
        QStringLiteral("Open picture"), QStringLiteral("Pictures (*.bmp *.jpg *.jpeg *.gif *.png *.ico *.wmf *.emf)"));
    if (path.isEmpty())
        return;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot open file \"%1\".").arg(path));
    // The file is read and turned into a picture before the project is touched, so an error up to
    // here leaves the project unchanged.
    const std::unique_ptr<TGraphic> picture = ReadProjectPicture(file.readAll());
    const QByteArray name = FromUnicode(QFileInfo(path).fileName());
    TImageItem *existing = FProject->FindImage(name);
    // Images are searched first, and icons only when no image has the name. The flag records which
    // list the match came from, so that the new data is prepared for that same kind.
    const bool existingIcon = !existing && (existing = FProject->FindIcon(name)) != nullptr;
    if (existing) {
        if (!FNotifier.ask(QStringLiteral("Picture with the same name\r\nis already exist. Overwrite it?")))
            return;
        BeginEditProject();
        existing->SetData(ProjectPictureData(*picture, existingIcon));
    } else {
        BeginEditProject();
        // For a new name the picture itself decides whether it joins the icons or the images. The
        // node's group and kind follow the same choice.
        const bool icon = IsIconPicture(*picture);
        TImageItem *item = icon ? FProject->AddIcon(name) : FProject->AddImage(name);
        item->SetData(ProjectPictureData(*picture, icon));
        AddItemNode(icon ? K::IconGroup : K::PictureGroup, icon ? K::Icon : K::Picture, name, ProjectImages::Picture,
                    item);
    }
    FPage->FillImagesList();
    FPage->SelectImage(name);
}

// ---------------------------------------------------------------- navigation

void TProjectArea::Navigate(TProjectNode *node)
{
    if (!node || !FProject)
        return;
    switch (node->Kind) {
    case K::Class:
        // The caption may be a short name, so it is completed for the server's version before the
        // lookup. A class that cannot be shown is reported as an error.
        if (!FClassPages.ShowClass(FullClassName(node->Caption, FShell.Workspace().ServerMajorVersion())))
            throw ETolvanUserError(QStringLiteral("Class '%1' not found").arg(Text(node->Caption)));
        return;
    case K::Routine:
    case K::Include:
        FRoutines.OpenRoutine(node->Caption, true);
        return;
    case K::Global:
        // The caption may carry subscripts, which are cut off for display: "^Data(1)" has its
        // parenthesis at index 5, and the first five characters give "^Data".
        if (const qsizetype paren = node->Caption.indexOf('('); paren < 0)
            FGlobals.ShowGlobal(node->Caption);
        else
            FGlobals.ShowGlobal(node->Caption.left(paren));
        return;
    case K::CSPPage:
        // A page without a file path is not opened, and no message is given.
        if (const TCSPItem *item = FProject->FindCSP(node->Caption); item && !item->Path.isEmpty())
            FCSP.OpenCSP(item->Name);
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------- keys, drag and drop

bool TProjectArea::eventFilter(QObject *watched, QEvent *event)
{
    // Keys typed into a folder's caption editor go to the editor, not to the tree.
    if (watched == FTree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Delete) {
            Guarded([this] { DeleteSelectedItem(); });
            // Returning true stops the key here, so the tree does not act on it as well. Other
            // keys go on to the tree.
            return true;
        }
        if (key == Qt::Key_Insert) {
            InsertRequested();
            return true;
        }
        return false;
    }
    if (watched != FTree->viewport())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        // A drag may start from the node pressed with the left button.
        auto *press = static_cast<QMouseEvent *>(event);
        TProjectNode *node = FView->NodeOf(FTree->itemAt(press->position().toPoint()));
        // Each press sets the candidate anew. The right button, empty space or a node that cannot
        // be dragged clears it, so an earlier candidate does not linger. The event itself goes on,
        // because the tree still has to select the row and start the drag.
        FDragged = press->button() == Qt::LeftButton && node && CanStartDrag(*node) ? node : nullptr;
        return false;
    }
    case QEvent::DragEnter: {
        // Only the drag of a node pressed in this tree moves anything.
        auto *drag = static_cast<QDragEnterEvent *>(event);
        // The node must still have a row. One that left the tree since the press is turned away.
        if (FDragged && FView->ItemOf(FDragged))
            drag->acceptProposedAction();
        else
            drag->ignore();
        return true;
    }
    case QEvent::DragMove: {
        auto *move = static_cast<QDragMoveEvent *>(event);
        const TProjectNode *target = FView->NodeOf(FTree->itemAt(move->position().toPoint()));
        // The target is judged again on every move, so the pointer shows at once whether a drop
        // would be taken there.
        if (FDragged && FView->ItemOf(FDragged) && target && CanDrop(*FDragged, *target))
            move->acceptProposedAction();
        else
            move->ignore();
        return true;
    }
    case QEvent::Drop: {
        auto *drop = static_cast<QDropEvent *>(event);
        TProjectNode *target = FView->NodeOf(FTree->itemAt(drop->position().toPoint()));
        // The candidate is copied and then cleared, so that one press leads to at most one drop.
        TProjectNode *dragged = FView->ItemOf(FDragged) ? FDragged : nullptr;
        FDragged = nullptr;
        // The tree moves nothing itself: the node tree does, and the rows follow it.
        drop->setDropAction(Qt::IgnoreAction);
        // Accepting with IgnoreAction reports back to the source that no move took place, so the
        // view does not remove the dragged rows by itself.
        drop->accept();
        if (dragged && target)
            Guarded([this, dragged, target] {
                // A move that DropNode refuses leaves the rows and the changed mark alone.
                if (!DropNode(*dragged, *target))
                    return;
                // Both the old and the new place lie under the Classes group, so one refresh of it
                // covers them. The dragged node is selected only afterwards, when its new row
                // exists.
                RefreshNode(ClassGroupOf(*FView->Root()));
                FView->Select(dragged);
                BeginEditProject();
            });
        // Handling ends here, which keeps the tree widget from carrying out its own drop.
        return true;
    }
    default:
        return false;
    }
}
