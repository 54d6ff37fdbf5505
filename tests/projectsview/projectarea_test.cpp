// The project area on its own, against the development server, with the other areas stood in
// for by small fakes of their interfaces: navigation from the project tree, Save All and Compile
// on the project's classes, the project's own routines, "Add to project" on the class tree and
// a project file whose form cannot be made again.
#include "projects/view/projectarea.h"
#include "projects/view/projecttreeview.h"

#include "classmodel/cacheclass.h"
#include "listcodec/tolvanerror.h"
#include "projects/projectroutines.h"
#include "projects/tolvanproject.h"
#include "support/areasuite.h"
#include "support/projectwizards.h"
#include "workspace/classdocument.h"
#include "workspace/loadedclasses.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ProjectArea : public TAreaSuite<TProjectArea>
{
protected:
    std::unique_ptr<TProjectArea> MakeArea() override
    {
        // The area asks and tells through its connection's notifier: the recorder says Yes.
        notes.answer = true;
        return std::make_unique<TProjectArea>(*shell, *pages, routines, csp, globals, design);
    }
    // The stored project of that name, opened as File > Open Project opens it.
    void Open(const QByteArray &name, const std::function<void(TTolvanProject &)> &fill)
    {
        TTolvanProject stored(&conn, name, true);
        fill(stored);
        stored.Modified = true;
        stored.Save(true);
        area->OpenStoredProject(name);
        ASSERT_NE(area->GetProject(), nullptr);
    }
    TProjectNode *Node(const QByteArray &caption)
    {
        for (QTreeWidgetItemIterator it(area->Tree()); *it; ++it)
            if (TProjectNode *node = area->View().NodeOf(*it); node && node->Caption == caption)
                return node;
        return nullptr;
    }

    TFakeRoutines routines;
    TFakeCSP csp;
    TFakeGlobals globals;
    TFakeDesign design;
};

} // namespace

// A double click on an item goes to the area that edits it, through that area's interface.
TEST_F(ProjectArea, NavigationReachesEachAreaThroughItsInterface)
{
    Open("WzNav", [](TTolvanProject &p) {
        p.AddClass("Demo.Person");
        p.AddRoutine("WzNav.MAC");
        p.AddGlobal("^WzNav(1)");
        p.AddCSP("/csp/user/menu.csp")->Path = "C:\\csp\\user\\menu.csp";
    });
    pages->Classes = {"Demo.Person"};
    const struct
    {
        QByteArray caption;
        QByteArrayList *reached;
        QByteArray expected;
    } cases[] = {
        {"Demo.Person", &pages->Shown, "Demo.Person"},
        {"WzNav.MAC", &routines.Opened, "WzNav.MAC"},
        {"^WzNav(1)", &globals.Shown, "^WzNav"},
        {"/csp/user/menu.csp", &csp.Opened, "/csp/user/menu.csp"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        TProjectNode *node = Node(c.caption);
        ASSERT_NE(node, nullptr);
        area->Navigate(node);
        EXPECT_EQ(*c.reached, QByteArrayList{c.expected});
    }
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    // A class the class pages do not list is an error the command wrapper shows.
    pages->Classes.clear();
    EXPECT_THROW(area->Navigate(Node("Demo.Person")), ETolvanUserError);
}

// Save All saves the modified project classes the class pages know and names the others; Compile
// sends the known ones to the class pages' compiler in one run.
TEST_F(ProjectArea, SaveAllAndCompileGoToTheClassPages)
{
    Open("WzSave", [](TTolvanProject &p) {
        p.AddClass("Demo.Person");
        p.AddClass("Demo.Unknown");
    });
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName("Demo.Person");
    TLoadedClasses &classes = shell->Workspace().Classes();
    classes.DocumentOf(classes.RegisterLoadedClass(std::move(cls)))->Undo().ResetClean();

    area->SaveProjectAll();
    EXPECT_EQ(pages->Saved, QByteArrayList{"Demo.Person"});
    ASSERT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(notes.messages.first().contains("Demo.Unknown")) << notes.messages.first().toStdString();

    EXPECT_TRUE(area->CompileProject());
    EXPECT_EQ(pages->Compiled, QList<QByteArrayList>{{"Demo.Person"}});
    pages->CompileAnswer = false;
    EXPECT_FALSE(area->CompileProject());
}

// The project's hook routine is written through the routine area: an existing routine of the
// chosen name (the save dialog asked before naming it) is deleted, the template written in its
// place.
TEST_F(ProjectArea, TheHookRoutineIsWrittenThroughTheRoutineArea)
{
    Open("WzHook", [](TTolvanProject &) {});
    routines.Stored.insert("WzHook.MAC", {"WzHook ; old"});
    routines.Chosen = "WzHook.MAC";
    area->CreateProjectRoutine(TProjectRoutineKind::Hook);
    EXPECT_EQ(routines.Deleted, QByteArrayList{"WzHook.MAC"});
    const QList<QByteArray> lines = routines.RoutineLines("WzHook.MAC");
    EXPECT_GT(lines.size(), 1);
    EXPECT_NE(lines.join('\n'), "WzHook ; old");
    EXPECT_EQ(area->GetProject()->HookRoutine, "WzHook.MAC");

    // Cancelled in the routine dialog: nothing is written.
    routines.Chosen.reset();
    routines.Deleted.clear();
    area->CreateProjectRoutine(TProjectRoutineKind::Hook);
    EXPECT_TRUE(routines.Deleted.isEmpty());
}

// "Add to project" on the class tree's pop-up: the class selected in the class pages joins the
// open project; with no project open it is off.
TEST_F(ProjectArea, AddToProjectOnTheClassTree)
{
    QAction *add = nullptr;
    for (QAction *item : pages->PopupItems)
        if (item->objectName() == QLatin1String("Addtoproject3"))
            add = item;
    ASSERT_NE(add, nullptr) << "the item is on the class tree's pop-up";
    pages->Selected = "Demo.Person";
    add->trigger();
    EXPECT_EQ(area->GetProject(), nullptr);

    Open("WzAdd", [](TTolvanProject &) {});
    add->trigger();
    EXPECT_GE(area->GetProject()->IndexOfClass("Demo.Person"), 0);
    EXPECT_NE(Node("Demo.Person"), nullptr);
    EXPECT_EQ(area->ProjectClassNames(), std::optional<QByteArrayList>(QByteArrayList{"Demo.Person"}));
}

// A form class from a kpf file whose form code the Design page cannot make again still arrives
// and is saved through the class pages; the reason is a status line of the import.
TEST_F(ProjectArea, AFormTheDesignPageCannotRegenerateIsImportedWithTheReason)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("form.kpf");
    WriteFormProjectFile(conn, path, "WzForm", "Demo.PersonForm");
    ASSERT_FALSE(HasFatalFailure());
    design.Refusal = QStringLiteral("The form code of class 'Demo.PersonForm' was not regenerated: refused");
    QStringList status;
    TModalScript user({ImportStep(path, false, status)});
    area->ImportProject({});
    EXPECT_TRUE(user.Done());
    EXPECT_EQ(design.Regenerated, QByteArrayList{"Demo.PersonForm"});
    EXPECT_TRUE(status.contains(design.Refusal)) << status.join('\n').toStdString();
    EXPECT_EQ(pages->Saved, QByteArrayList{"Demo.PersonForm"});
    EXPECT_TRUE(pages->Refreshed.contains("rebuilt"));
}
