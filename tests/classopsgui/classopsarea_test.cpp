// The class operations area built alone on the area shell, the class pages and the Design page
// stood in for, against the development server: copy (Save As), New Class and Delete Classes
// from their commands, the class items it adds to the class tree's pop-up, the member clipboard
// on the class tree with Undo, and File > Import > External...; the refusals (a bad or taken
// name, a class another user holds, a form file that names no valid class) as the user reads them.
#include "editors/classops/gui/classopsarea.h"
#include "editors/classops/gui/classopscommands.h"
#include "editors/classops/gui/frmaddnewclassunit.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "platform/gui/clipboardformat.h"
#include "support/areafakes.h"
#include "support/classareasuite.h"
#include "workspace/classdocument.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ClassOpsAreaTest : public FakeClassPagesSuite
{
protected:
    void SetUp() override
    {
        FakeClassPagesSuite::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        designLink.Provide(design);
        area = std::make_unique<TClassOpsArea>(*shell, *classPages, *classPages, designLink);
    }
    void TearDown() override
    {
        area.reset();
        FakeClassPagesSuite::TearDown();
    }
    // The class tree's own action of that name (the member clipboard).
    QAction *TreeAction(const char *name)
    {
        for (QAction *action : panel->Tree()->actions())
            if (action->objectName() == QLatin1String(name))
                return action;
        return nullptr;
    }
    bool Can(TClassOpsArea::TTreeClipboard command) { return area->TreeClipboardCan(command); }

    TFakeDesign design;
    TServiceLink<TDesignService> designLink;
    std::unique_ptr<TClassOpsArea> area;
};

TEST_F(ClassOpsAreaTest, SaveAsNewClassAndDeleteClassesWorkOnTheServer)
{
    // Save As copies the class node chosen in the tree; a member chosen is not a class to copy.
    ASSERT_NE(Select("Demo.Person", "Name"), nullptr);
    EXPECT_FALSE(Enabled(CommandId::miSaveAs));
    ASSERT_NE(Select("Demo.Person"), nullptr);
    {
        TModalScript name({Type(QStringLiteral("Demo.PersonCopy"))});
        ASSERT_TRUE(Run(CommandId::miSaveAs));
        EXPECT_EQ(name.Seen(), 1);
    }
    EXPECT_TRUE(OnServer("Demo.PersonCopy"));
    ASSERT_NE(Explorer().Selected(), nullptr);
    EXPECT_EQ(Explorer().Selected()->Text, "Demo.PersonCopy");

    // New Class: a template chosen and a name typed.
    {
        TModalScript create({[](QWidget *modal) {
            auto *dialog = qobject_cast<TFrmAddNewClassUnit *>(modal);
            ASSERT_NE(dialog, nullptr);
            ASSERT_GT(dialog->TempList()->count(), 0);
            dialog->TempList()->setCurrentRow(0);
            dialog->EditNewClassName()->setText(QStringLiteral("Demo.Fresh"));
            TModalScript::Button(dialog, QStringLiteral("OK"))->click();
        }});
        ASSERT_TRUE(Run(CommandId::miNewClass));
        EXPECT_EQ(create.Seen(), 1);
    }
    EXPECT_TRUE(OnServer("Demo.Fresh"));
    EXPECT_NE(Explorer().FindLoadedClass("Demo.Fresh"), nullptr);

    // Delete Classes proposes the current class; the question is answered Yes; the Messages
    // list is emptied first.
    ASSERT_NE(Select("Demo.PersonCopy"), nullptr);
    shell->Messages << QStringLiteral("an old line");
    {
        TModalScript remove({[](QWidget *modal) {
                                 auto *list = modal->findChild<QListWidget *>();
                                 ASSERT_NE(list, nullptr);
                                 qobject_cast<QDialog *>(modal)->accept();
                             },
                             TModalScript::Press(QStringLiteral("Yes"))});
        ASSERT_TRUE(Run(CommandId::mmiDeleteClasses));
        EXPECT_EQ(remove.Seen(), 2);
    }
    EXPECT_FALSE(OnServer("Demo.PersonCopy"));
    EXPECT_EQ(Explorer().FindLoadedClass("Demo.PersonCopy"), nullptr);
    EXPECT_TRUE(shell->Messages.isEmpty());
    EXPECT_TRUE(OnServer("Demo.Person"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(ClassOpsAreaTest, TheClassItemsJoinTheClassTreesPopupThroughTheClassPagesAndRenameThere)
{
    QStringList names;
    QMenu *tools = nullptr;
    for (QAction *item : classPages->PopupItems) {
        names << (item->isSeparator() ? QStringLiteral("-") : item->objectName());
        if (item->menu())
            tools = item->menu();
    }
    EXPECT_EQ(names, (QStringList{"-", "actNewClass", "actCopyClass", "actRenameClass", "N17", "", "-",
                                  "actRefreshClass", "actRefreshAll"}));
    ASSERT_NE(tools, nullptr);
    EXPECT_EQ(tools->objectName(), QStringLiteral("ClassTreeTools"));
    ASSERT_FALSE(tools->actions().isEmpty());
    // The path of the chosen member goes to the clipboard.
    ASSERT_NE(Select("Demo.Person", "Name"), nullptr);
    QApplication::clipboard()->clear();
    tools->actions().first()->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("Demo.Person:Name"));

    // Rename from the pop-up renames the class in the studio until it is saved; Undo gives it
    // its old name back.
    ASSERT_NE(Select("Demo.Person"), nullptr);
    const auto item = [this](const QString &name) -> QAction * {
        for (QAction *action : classPages->PopupItems)
            if (action->objectName() == name)
                return action;
        return nullptr;
    };
    {
        TModalScript name({Type(QStringLiteral("Demo.Renamed"))});
        item(QStringLiteral("actRenameClass"))->trigger();
        EXPECT_EQ(name.Seen(), 1);
    }
    TCacheClass *renamed = Explorer().FindLoadedClass("Demo.Renamed");
    ASSERT_NE(renamed, nullptr);
    EXPECT_TRUE(ClassModified(*renamed));
    EXPECT_EQ(Explorer().FindLoadedClass("Demo.Person"), nullptr);
    EXPECT_FALSE(OnServer("Demo.Renamed"));
    ASSERT_TRUE(Run(CommandId::miUndo));
    EXPECT_EQ(renamed->Name, "Demo.Person");
    EXPECT_FALSE(ClassModified(*renamed));
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(ClassOpsAreaTest, RefusedCopiesAndChangesSayWhyAndChangeNothing)
{
    TMConnect other;
    Open(other);
    const struct
    {
        const char *name;
        std::function<void()> act;
        std::function<void()> check;
        QStringList told;
    } cases[] = {
        {"a name outside the grammar",
         [&] {
             Select("Demo.Person");
             TModalScript name({Type(QStringLiteral("1Bad"))});
             Run(CommandId::miSaveAs);
         },
         [&] { EXPECT_FALSE(OnServer("1Bad")); },
         {"\"1Bad\" is not a valid class name."}},
        {"a class of that name exists: not replaced without the user's yes",
         [&] {
             Select("Demo.Person");
             TModalScript name({Type(QStringLiteral("Demo.Company"))});
             Run(CommandId::miSaveAs);
         },
         [&] {
             EXPECT_FALSE(notes.questions.isEmpty());
             TCacheClass *company = Explorer().FindLoadedClass("Demo.Company");
             ASSERT_NE(company, nullptr);
             EXPECT_FALSE(ClassModified(*company));
         },
         {"Class \"Demo.Company\" was not replaced."}},
        {"a class another user holds keeps its member",
         [&] {
             other.Execute("Lock +^oddDEF(\"Demo.Person\"):0");
             Select("Demo.Person", "Name");
             TreeAction("actCutMember")->trigger();
         },
         [&] {
             TCacheClass *person = Explorer().FindLoadedClass("Demo.Person");
             ASSERT_NE(person, nullptr);
             EXPECT_NE(person->GetProperty("Name"), nullptr);
             EXPECT_FALSE(ClassModified(*person));
         },
         {"Can not edit class \"Demo.Person\" - it is being edited by another user.",
          "Class \"Demo.Person\" may not be changed now."}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        notes.messages.clear();
        notes.questions.clear();
        errors.clear();
        c.act();
        c.check();
        EXPECT_EQ(notes.messages, c.told);
        EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
    }
}

TEST_F(ClassOpsAreaTest, MemberClipboardOnTheClassTreeAndUndo)
{
    TClipboardFormat::Put({});
    QApplication::clipboard()->clear();
    ASSERT_NE(Select("Demo.Person", "DOB"), nullptr);
    EXPECT_TRUE(Can(TClassOpsArea::TTreeClipboard::Copy));
    EXPECT_TRUE(Can(TClassOpsArea::TTreeClipboard::Cut));
    EXPECT_FALSE(Can(TClassOpsArea::TTreeClipboard::Paste));
    EXPECT_FALSE(Enabled(CommandId::miUndo));
    ASSERT_NE(TreeAction("actCopyMember"), nullptr);
    TreeAction("actCopyMember")->trigger();
    ASSERT_TRUE(TClassOpsCommands::ClipboardHasMembers());

    // A class node takes no copy or cut of its own; it takes the members pasted.
    ASSERT_NE(Select("Demo.Phone"), nullptr);
    EXPECT_FALSE(Can(TClassOpsArea::TTreeClipboard::Copy));
    EXPECT_FALSE(Can(TClassOpsArea::TTreeClipboard::Cut));
    EXPECT_TRUE(Can(TClassOpsArea::TTreeClipboard::Paste));
    TreeAction("actPasteMember")->trigger();
    TCacheClass *phone = Explorer().FindLoadedClass("Demo.Phone");
    EXPECT_TRUE(notes.questions.isEmpty()) << notes.questions.join('\n').toStdString();
    ASSERT_NE(phone, nullptr);
    EXPECT_NE(phone->GetProperty("DOB"), nullptr);
    EXPECT_TRUE(ClassModified(*phone));
    // The Undo action follows the class chosen: the clean class has nothing to undo.
    QAction *undo = area->Commands().UndoAction();
    EXPECT_TRUE(undo->isEnabled());
    ASSERT_NE(Select("Demo.Person"), nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(undo->isEnabled());
    ASSERT_NE(Select("Demo.Phone"), nullptr);
    QApplication::processEvents();
    EXPECT_TRUE(undo->isEnabled());

    // Edit > Undo takes the paste back, and the class is as clean as before.
    ASSERT_TRUE(Run(CommandId::miUndo));
    EXPECT_EQ(phone->GetProperty("DOB"), nullptr);
    EXPECT_FALSE(ClassModified(*phone));
    EXPECT_FALSE(Enabled(CommandId::miUndo));

    // While the Design page has an edit to undo, Undo is the designer's.
    design.DesignEdit = true;
    ASSERT_TRUE(Run(CommandId::miUndo));
    EXPECT_EQ(design.DesignUndos, 1);
    design.DesignEdit = false;
    EXPECT_FALSE(Enabled(CommandId::miUndo));
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();
}

TEST_F(ClassOpsAreaTest, ImportExternalMakesAFormClassAndSaysWhyAFileIsRefused)
{
    // Cancelled, nothing happens.
    {
        TModalScript cancel({TModalScript::Reject()});
        ASSERT_TRUE(Run(CommandId::miImportDFM));
        EXPECT_EQ(cancel.Seen(), 1);
    }
    EXPECT_EQ(Explorer().FindLoadedClass("User.TForm1"), nullptr);
    {
        TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/Form1.txt"))});
        ASSERT_TRUE(Run(CommandId::miImportDFM));
    }
    TCacheClass *form = Explorer().FindLoadedClass("User.TForm1");
    ASSERT_NE(form, nullptr);
    EXPECT_TRUE(form->IsForm());
    EXPECT_TRUE(ClassModified(*form));
    EXPECT_FALSE(OnServer("User.TForm1"));
    // Imported again, the class in the studio stays unless the user agrees.
    {
        TModalScript choose({TModalScript::ChooseFile(QStringLiteral(KESTRIN_FIXTURES "/forms/Form1.txt"))});
        ASSERT_TRUE(Run(CommandId::miImportDFM));
    }
    EXPECT_EQ(Explorer().FindLoadedClass("User.TForm1"), form);
    EXPECT_EQ(notes.questions, QStringList{"Class with the same name is already exists. Override it?"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join('\n').toStdString();

    // A form whose class name is no class name is refused with the reason.
    QTemporaryDir folder;
    const QString bad = folder.filePath(QStringLiteral("bad.txt"));
    {
        QFile file(bad);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("object Form2: T_Form2\nend\n");
    }
    {
        TModalScript choose({TModalScript::ChooseFile(bad)});
        ASSERT_TRUE(Run(CommandId::miImportDFM));
    }
    EXPECT_EQ(errors.join('\n').toStdString(), "Form class name 'T_Form2' is not a valid class name.");
}

} // namespace
