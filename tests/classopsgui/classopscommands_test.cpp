// The class commands with their dialogs against the development server: the member clipboard's
// two formats, the template dialogs' refusals and the Yes to All question.
#include "editors/classops/gui/classopscommands.h"
#include "editors/classops/gui/deleteclassesdialog.h"
#include "editors/classops/gui/frmaddnewclasstotemplateunit.h"
#include "editors/classops/gui/frmaddnewclassunit.h"

#include "classops/classops_fixture.h"
#include "support/modalscript.h"

#include "classmodel/cacheclass.h"
#include "platform/gui/clipboardformat.h"
#include "workspace/classdocument.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ClassOpsCommandsTest : public ClassExplorerDevServer
{
protected:
    void SetUp() override
    {
        ClassExplorerDevServer::SetUp();
        window = std::make_unique<QWidget>();
        AnswerThroughTheLists();
        commands = new TClassOpsCommands(*explorer, window.get());
    }
    void TearDown() override
    {
        // The commands stop listening to the classes' undo stacks before the classes go.
        explorer->Classes().RemoveUndoListeners(commands);
        window.reset();
        ClassExplorerDevServer::TearDown();
    }

    std::unique_ptr<QWidget> window;
    TClassOpsCommands *commands = nullptr;
};

TEST_F(ClassOpsCommandsTest, CopiedMemberTravelsAsPlainTextAndPrivateFormat)
{
    TClassNode *root = Root("Demo.Person");
    explorer->Select(root);
    TClassNode *name = explorer->Tree().FindClassTreeNode(ckProperty, "Demo.Person", root, "Name");
    ASSERT_NE(name, nullptr);
    commands->CopyMemberToClipboard(name);
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    const QByteArray text = data->data(TClipboardFormat::MimeType());
    EXPECT_TRUE(text.startsWith("\r\nattribute Name\r\n{\r\n\t")) << text.constData();
    EXPECT_TRUE(text.endsWith("}\r\n"));
    EXPECT_EQ(data->text().toLatin1(), text);
    EXPECT_TRUE(TClassOpsCommands::ClipboardHasMembers());

    // Pasted into another class, the property replaces the one of that name (its parameters come
    // along); the Undo command puts the class's own back as it was.
    TClassNode *company = Root("Demo.Company");
    explorer->Select(company);
    TCacheClass *target = explorer->FindLoadedClass("Demo.Company");
    ASSERT_NE(target->GetProperty("Name"), nullptr);
    const TCacheProperty own = *target->GetProperty("Name");
    commands->PasteMembersFromClipboard(company);
    ASSERT_NE(target->GetProperty("Name"), nullptr);
    const TCacheProperty &copied = *explorer->FindLoadedClass("Demo.Person")->GetProperty("Name");
    EXPECT_EQ(target->GetProperty("Name")->Parameters, copied.Parameters);
    EXPECT_NE(copied.Parameters, own.Parameters) << "the fixture shows the paste";
    EXPECT_TRUE(ClassModified(*target));
    EXPECT_EQ(company->ImageIndex, ModifiedClassImage) << "the tree shows the paste at once";
    EXPECT_TRUE(commands->UndoAction()->isEnabled());
    commands->UndoAction()->trigger();
    EXPECT_FALSE(commands->UndoAction()->isEnabled());
    ASSERT_NE(target->GetProperty("Name"), nullptr);
    EXPECT_EQ(*target->GetProperty("Name"), own);
    EXPECT_FALSE(ClassModified(*target));
    EXPECT_EQ(company->ImageIndex, ClassImage);

    // Plain text from another program is not taken.
    QGuiApplication::clipboard()->setText(QStringLiteral("\r\nattribute Other\r\n{\r\n}\r\n"));
    EXPECT_FALSE(TClassOpsCommands::ClipboardHasMembers());
    commands->PasteMembersFromClipboard(company);
    EXPECT_EQ(target->GetProperty("Other"), nullptr);

    // Copy on a class node leaves an empty text under both formats.
    commands->CopyMemberToClipboard(company);
    EXPECT_TRUE(TClassOpsCommands::ClipboardHasMembers());
    EXPECT_TRUE(TClipboardFormat::Get().isEmpty());
}

TEST_F(ClassOpsCommandsTest, TemplateDialogsSayWhatIsMissing)
{
    TFrmAddNewClassToTemplateUnit store(commands->Templates());
    QStringList shown;
    store.ShowMessage = [&](const QString &m) { shown.append(m); };
    store.SetClassName(QStringLiteral("Demo.Person"));
    store.show();
    store.ButtonOKClick();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0], TClassTemplates::EmptyNameMessage());
    EXPECT_TRUE(store.isVisible());

    store.Name()->setText(QStringLiteral("My \"T\""));
    store.Description()->setPlainText(QStringLiteral("one\ntwo"));
    store.ButtonOKClick();
    EXPECT_EQ(shown.last(), TClassTemplates::StoredMessage());
    EXPECT_EQ(store.result(), QDialog::Accepted);
    EXPECT_EQ(commands->Templates().Description("My \"T\""), "one\r\ntwo");

    // Chosen on the list page, the template fills the first page; OK then says it exists.
    TFrmAddNewClassToTemplateUnit again(commands->Templates());
    again.ShowMessage = [&](const QString &m) { shown.append(m); };
    again.show();
    // The list holds the stored template beside those a fresh server has.
    const QList<QListWidgetItem *> mine = again.TempList()->findItems(QStringLiteral("My \"T\""), Qt::MatchExactly);
    ASSERT_EQ(mine.size(), 1);
    EXPECT_EQ(again.TempList()->count(), 4);
    again.TempList()->setCurrentItem(mine.first());
    again.TempListClick();
    EXPECT_EQ(again.Name()->text(), QStringLiteral("My \"T\""));
    EXPECT_EQ(again.Description()->toPlainText(), QStringLiteral("one\ntwo"));
    again.ButtonOKClick();
    EXPECT_EQ(shown.last(), TClassTemplates::ExistsMessage());
    EXPECT_TRUE(again.isVisible());

    TFrmAddNewClassUnit create(commands->Templates());
    create.ShowMessage = [&](const QString &m) { shown.append(m); };
    create.show();
    create.btnOKClick();
    EXPECT_EQ(shown.last(), QStringLiteral("Необходимо выбрать шаблон класса"));
    create.TempList()->setCurrentItem(
        create.TempList()->findItems(QStringLiteral("My \"T\""), Qt::MatchExactly).value(0));
    EXPECT_EQ(create.LabelClassName()->text(), QStringLiteral("Demo.Person"));
    create.btnOKClick();
    EXPECT_EQ(shown.last(), QStringLiteral("Необходимо указать новое имя класса"));
    EXPECT_TRUE(create.isVisible());
    create.EditNewClassName()->setText(QStringLiteral("Demo.New"));
    create.btnOKClick();
    EXPECT_EQ(create.result(), QDialog::Accepted);
}

TEST_F(ClassOpsCommandsTest, DeleteQuestionOffersYesToAll)
{
    const struct
    {
        QString button;
        TClassOperations::TDeleteAnswer answer;
    } cases[] = {
        {QStringLiteral("Yes"), TClassOperations::TDeleteAnswer::Yes},
        {QStringLiteral("Yes to All"), TClassOperations::TDeleteAnswer::YesToAll},
        {QStringLiteral("No"), TClassOperations::TDeleteAnswer::No},
        {QStringLiteral("Cancel"), TClassOperations::TDeleteAnswer::Cancel},
    };
    for (const auto &c : cases) {
        // The box's button is pressed as the user does; a button not there is a failure, and the
        // box is closed all the same so that nothing waits on it.
        TModalScript script({[&](QWidget *box) {
            if (QPushButton *button = TModalScript::Button(box, c.button)) {
                button->click();
                return;
            }
            ADD_FAILURE() << "no button " << c.button.toStdString();
            static_cast<QDialog *>(box)->reject();
        }});
        EXPECT_EQ(AskDeleteClass(window.get(), QStringLiteral("Delete?")), c.answer) << c.button.toStdString();
        EXPECT_TRUE(script.Done());
    }

    TDeleteClassesDialog dialog({"Demo.Person", "Demo.Company"}, "Demo.Company.cls");
    EXPECT_EQ(dialog.Chosen(), QByteArrayList{"Demo.Company.cls"});
}

} // namespace
