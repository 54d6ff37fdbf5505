// The main window's part of the member dialogs: installing them on the class editor, the Class
// menu's New commands and the View menu's switch between navigator pages.
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "workspace/loadedclasses.h"
#include "workspace/objectlocks.h"
#include "editors/classpages/classeditor.h"
#include "editors/memberedit/view/memberdialogs.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>

namespace {

// Finds a top-level menu by its exact caption, ampersand included. Bar entries that carry no menu
// are passed over, and null means that no menu has this caption, so a menu whose caption is
// reworded is no longer found.
QMenu *MenuTitled(QMenuBar *bar, const QString &title)
{
    for (QAction *a : bar->actions())
        if (a->menu() && a->text() == title)
            return a->menu();
    return nullptr;
}

} // namespace

TMemberDialogs *TMainForm::MemberDialogs() const { return FMemberDialogs.data(); }

// Takes effect once: while the dialogs exist, a second call returns before it touches the editor,
// so the first editor stays the one in use.
void TMainForm::InstallMemberDialogs(TClassEditor &Editor)
{
    if (FMemberDialogs)
        return;
    // Kept by address: RunClassMenuNew reads the target class and the page from this same editor
    // at each command.
    FMemberEditor = &Editor;
    FMemberDialogs = new TMemberDialogs(Editor, &FConnection, this);
    // Collected anew at each call, so the dialogs also see classes loaded after the installation.
    FMemberDialogs->LoadedClassNames = [this] {
        QList<QByteArray> names;
        const TLoadedClasses &classes = FExplorer->Classes();
        for (int i = 0; i < classes.Count(); ++i)
            names.append(classes.At(i)->Name);
        return names;
    };
    // The class is compared by address with the one in the tree's current node. On a match the
    // explorer does the marking, through the node; for another class just the flag on the class
    // itself is set.
    FMemberDialogs->MarkClassModified = [this](TCacheClass &Class) {
        if (TClassNode *node = FExplorer->CurrentClassNode(); node && node->Data.Class == &Class)
            FExplorer->MarkClassModified(node, true);
        else
            Class.Modified = true;
    };

    // The caption must equal the one CreateClassMenu gives, or a second Class menu would appear at
    // the end of the bar.
    QMenu *classMenu = MenuTitled(menuBar(), QStringLiteral("&Class"));
    if (!classMenu) {
        classMenu = menuBar()->addMenu(QStringLiteral("&Class"));
        classMenu->menuAction()->setObjectName(QStringLiteral("mmiClass"));
    }
    const struct
    {
        const char *name, *caption;
        void (TMainForm::*slot)();
    } items[] = {
        {"mmiNewIndex", "Новый индекс", &TMainForm::mmiNewIndexClick},
        {"mmiNewForeignKey", "Новый ключ", &TMainForm::mmiNewForeignKeyClick},
        {"mmiNewSQLTrigger", "Новый SQL триггер", &TMainForm::mmiNewSQLTriggerClick},
        {"mmiNewProjection", "Новый проект", &TMainForm::mmiNewProjectionClick},
    };
    // The shell's menus already hold these commands: hook them; add only what is missing.
    for (const auto &i : items) {
        const QString name = QString::fromLatin1(i.name);
        // Copied out of the table, which is a local of this function: the handler runs after the
        // table is gone.
        const auto slot = i.slot;
        // HookCommand returns null when no action has this name, and only then is the item made
        // here, with its Russian caption. A hooked command is off while the class is read-only.
        if (HookCommand(name, [this, slot] { (this->*slot)(); }))
            SetCommandCondition(name, [this] { return !FClassReadOnly; });
        else
            classMenu->addAction(QString::fromUtf8(i.caption), this, slot)->setObjectName(name);
    }
    // Classes1 is the View menu's own item for the class page. Where it exists the menu can
    // already switch pages, and a second set is not wanted.
    if (!Command(QStringLiteral("Classes1")))
        AddNavigatorViewItems();
}

// The named group doubles as the sign that the items are there: a second call finds it and adds
// nothing.
void TMainForm::AddNavigatorViewItems()
{
    QMenu *view = MenuTitled(menuBar(), QStringLiteral("&View"));
    if (!view || view->findChild<QActionGroup *>(QStringLiteral("NavigatorViewGroup")))
        return;
    // An action group is exclusive by default, so checking one page's item unchecks the one
    // before.
    auto *group = new QActionGroup(view);
    group->setObjectName(QStringLiteral("NavigatorViewGroup"));
    view->addSeparator();
    const struct
    {
        const char *name, *caption;
        // 100 plus the page's index in the array of ViewItemClick; the two tables must keep the
        // same order.
        int tag;
    } items[] = {
        {"miViewProject", "Проект", 100},  {"miViewClass", "Класс", 101},   {"miViewRoutines", "Программы", 102},
        {"miViewGlobals", "Глобалы", 103}, {"miViewCSP", "Файлы CSP", 104},
    };
    for (const auto &i : items) {
        QAction *a = view->addAction(QString::fromUtf8(i.caption));
        a->setObjectName(QString::fromLatin1(i.name));
        a->setCheckable(true);
        a->setData(i.tag);
        group->addAction(a);
        connect(a, &QAction::triggered, this, [this, a] { ViewItemClick(a); });
    }
}

// Turns the item's tag into a page: 103 gives index 3, which is tsGlobals. An action without data
// reads as 0 and is turned away by the test for less than 100.
void TMainForm::ViewItemClick(QAction *Item)
{
    if (!Item || Item->data().toInt() < 100)
        return;
    static const char *const pages[] = {"tsProject", "tsClasses", "tsRoutinesList", "tsGlobals", "tsCSPs"};
    const int tag = Item->data().toInt() - 100;
    if (tag > 4 || !FNavigator)
        return;
    if (QWidget *page = FNavigator->findChild<QWidget *>(QString::fromLatin1(pages[tag]))) {
        // A page whose tab is hidden gets the tab back before it comes to the front.
        FNavigator->setTabVisible(FNavigator->indexOf(page), true);
        FNavigator->setCurrentWidget(page);
    }
}

// The shared path of the four New commands: find the class, bring its page forward, then open the
// dialog. The dialog comes last, so that the pages behind it already show the class it works on.
// Without an installed editor or a target class nothing happens.
void TMainForm::RunClassMenuNew(const QString &Page, void (TMemberDialogs::*DialogCommand)(), bool ShowClassesPage)
{
    if (!FMemberDialogs || !FMemberEditor)
        return;
    TCacheClass *c = FMemberEditor->Target().Class;
    if (!c)
        return;
    // From a member node the class node is selected first, so that the class pages show.
    if (FMemberEditor->Target().Kind != ckClass)
        FExplorer->GotoClass(c->Name);
    // A page that is not found does not stop the command; the dialog still opens.
    if (QWidget *page = FMemberEditor->Page(Page); page && FEditorPages)
        FEditorPages->setCurrentWidget(page);
    if (ShowClassesPage && FNavigator)
        if (QWidget *classes = FNavigator->findChild<QWidget *>(QStringLiteral("tsClasses")))
            FNavigator->setCurrentWidget(classes);
    (FMemberDialogs->*DialogCommand)();
}

// The one New command that leaves the navigator on its present page; the other three bring the
// class page to the front.
void TMainForm::mmiNewIndexClick()
{
    RunClassMenuNew(QStringLiteral("tsClassIndex"), &TMemberDialogs::NewIndex, false);
}

void TMainForm::mmiNewForeignKeyClick()
{
    RunClassMenuNew(QStringLiteral("tsClassForeignKeys"), &TMemberDialogs::NewForeignKey, true);
}

void TMainForm::mmiNewSQLTriggerClick()
{
    RunClassMenuNew(QStringLiteral("tsClassIndex"), &TMemberDialogs::NewTrigger, true);
}

void TMainForm::mmiNewProjectionClick()
{
    RunClassMenuNew(QStringLiteral("tsProjections"), &TMemberDialogs::NewProjection, true);
}
