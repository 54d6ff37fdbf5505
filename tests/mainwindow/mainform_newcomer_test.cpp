// What a new user meets first, in the main window against a fresh development server: a class made
// from a template, the Query Viewer run on it and closed, an untitled CSP page saved through the
// server dialog, a CSP page's compiler error read and followed to its line.
#include "mainform_fixture.h"

#include "editors/memberedit/view/memberarea.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/membercommands.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/classops/gui/frmaddnewclassunit.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/query/view/queryviewer.h"
#include "editors/routines/view/cachedialog.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>

using namespace mainformtest;

namespace {

using MainFormNewcomer = MainFormWithServer;

// Ticks just the rows present at the time of the call, so both callers choose the query first. An
// empty list is left as it is.
void TickAll(QListWidget *list)
{
    for (int i = 0; i < list->count(); ++i)
        list->item(i)->setCheckState(Qt::Checked);
}

// Returns copies of the captions, which stay usable after the modal window and its box have gone.
QStringList ComboTexts(const QComboBox *box)
{
    QStringList out;
    for (int i = 0; i < box->count(); ++i)
        out << box->itemText(i);
    return out;
}

} // namespace

// Each round drives the viewer from inside its modal loop and leaves plain values in locals, which
// are judged after the window has closed. An ASSERT in the handler returns from the handler and
// not from the test, so the checks that follow must catch a handler that stopped early.
TEST_F(MainFormNewcomer, QueryViewerRunsFailsAndClosesWithoutHarm)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    QAction *viewer = form.Command(CommandId::miQueryViewer);
    ASSERT_NE(viewer, nullptr);

    // Twice, as the user did: a query that fails shows its error, and the window closes cleanly
    // with the focus in its boxes.
    for (int round = 0; round < 2; ++round) {
        QStringList classes;
        // The start values are picked to fail: -1 can't be a row count, and failed has to be set
        // by the handler. fullWidth starts true and would stay so for an empty class list, which
        // the check for Demo.Person rules out.
        int rows = -1;
        bool failed = false;
        bool fullWidth = true;
        // The handler goes in together with the action, because the trigger does not return until
        // the modal window is closed. All clicks on the window have to come from the handler.
        const bool opened = OnNextModal(
            [&](QWidget *modal) {
                auto *view = qobject_cast<TQueryViewForm *>(modal);
                ASSERT_NE(view, nullptr);
                classes = ComboTexts(view->QueryClass());
                view->QueryClass()->setFocus();
                view->ChooseClass("Demo.Person");
                view->ChooseQuery("Extent");
                TickAll(view->Fields());
                TModalScript::Button(view, QStringLiteral("Execute"))->click();
                // Read straight after the click, so Execute has to fill the results before click()
                // returns.
                rows = view->Results()->topLevelItemCount();
                // Full names: the box is wide enough for its longest class name.
                for (const QString &name : classes)
                    fullWidth = fullWidth
                        && view->QueryClass()->sizeHint().width()
                               > view->QueryClass()->fontMetrics().horizontalAdvance(name);
                // No field ticked: Execute refuses.
                view->ChooseQuery("ByName");
                // click() on a button does not move the keyboard focus, so this box still holds it
                // when Execute fails and when the window closes.
                view->QueryName()->setFocus();
                try {
                    // The refusal comes out of click() as an exception. It is caught here so that
                    // the handler still reaches Close; uncaught, it would run on into the event
                    // loop with the window open.
                    TModalScript::Button(view, QStringLiteral("Execute"))->click();
                } catch (const std::exception &) {
                    failed = true;
                }
                TModalScript::Button(view, QStringLiteral("Close"))->click();
            },
            viewer);
        ASSERT_TRUE(opened);
        EXPECT_EQ(rows, 3) << "the demo's three people";
        EXPECT_TRUE(classes.contains(QStringLiteral("Demo.Person")));
        // Only classes that have a query are offered, by their full names.
        EXPECT_FALSE(classes.contains(QStringLiteral("Demo.Address"))) << classes.join(',').toStdString();
        EXPECT_TRUE(fullWidth);
        EXPECT_TRUE(failed) << "a query without fields is refused";
    }
    EXPECT_TRUE(form.isVisible());
}

// Follows one class through the window: the dialog creates it, the tree node leads to its model,
// the model gets two members, Compile stores it on the server, and the Query Viewer reads it back.
// Each stage needs the one before, hence the many ASSERTs.
TEST_F(MainFormNewcomer, NewClassFromATemplateIsEditedCompiledAndQueried)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);

    // File > New > Class offers the server's templates; the persistent one makes Demo.Thing.
    QStringList templates;
    const bool opened = OnNextModal(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<TFrmAddNewClassUnit *>(modal);
            ASSERT_NE(dialog, nullptr);
            for (int i = 0; i < dialog->TempList()->count(); ++i)
                templates << dialog->TempList()->item(i)->text();
            const QList<QListWidgetItem *> found =
                dialog->TempList()->findItems(QStringLiteral("Persistent class"), Qt::MatchExactly);
            // Guards the first() below, which needs a non-empty list, and makes sure that the
            // caption names a single template.
            ASSERT_EQ(found.size(), 1);
            dialog->TempList()->setCurrentItem(found.first());
            dialog->EditNewClassName()->setText(QStringLiteral("Demo.Thing"));
            for (QPushButton *b : dialog->findChildren<QPushButton *>())
                if (b->objectName() == QLatin1String("btnOK"))
                    b->click();
        },
        form.Command(CommandId::miNewClass));
    ASSERT_TRUE(opened);
    // The whole list is compared, so an extra template or another order fails too.
    EXPECT_EQ(templates, (QStringList{"Abstract class", "Persistent class", "Serial class"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    TClassNode *node = form.Explorer().Tree().FindCaption("Demo.Thing");
    ASSERT_NE(node, nullptr);
    ASSERT_TRUE(form.Explorer().Select(node));
    TCacheClass *cls = node->Data.Class;
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(cls->Loaded) << "selecting the class loads it";

    // A property and a method, then the Compile button saves and compiles.
    TMemberCommands &members = form.MemberArea().MemberCommands();
    // AddNewMember returns the tree node of the new member. The test then sets the type through
    // the node's Data.Member, without going through an editor.
    TClassNode *property = members.AddNewMember(*cls, ckProperty, "Colour");
    ASSERT_NE(property, nullptr);
    MemberAs<TCacheProperty>(property->Data.Member)->Type = "%String";
    TClassNode *method = members.AddNewMember(*cls, ckMethod, "Label");
    ASSERT_NE(method, nullptr);
    auto *code = MemberAs<TCacheMethod>(method->Data.Member);
    code->ReturnType = "%String";
    // The line needs its leading space, since text in the first column of a routine line is a
    // label. With Name "Ann" and Colour "red" the method returns "Ann (red)", so it uses the
    // template's property as well as the new one.
    code->Code = {" q ..Name_\" (\"_..Colour_\")\""};
    {
        TClassNode *edited = node;
        // Type, ReturnType and Code were written straight into the model, so the test itself takes
        // the class out of its clean state and then tells the explorer of the edit.
        edited->Data.Class->Undo->ResetClean();
        form.Explorer().ClassEdited(edited);
    }
    form.Explorer().Select(node);
    // The class page has to be in front before UpdateCommands, because the state of the Compile
    // button is worked out for the current page. The failure text below therefore names that page.
    Navigator(form)->setCurrentWidget(form.findChild<QWidget *>(QStringLiteral("tsClasses")));
    form.UpdateCommands();
    QAction *compile = form.Command(CommandId::tbCompile);
    ASSERT_NE(compile, nullptr);
    ASSERT_TRUE(compile->isEnabled()) << Navigator(form)->currentWidget()->objectName().toStdString();
    compile->trigger();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    // Saved and compiled, with the new members in the dictionary.
    const struct
    {
        const char *node;
        const char *defined;
    } stored[] = {{"^oddCOM(\"Demo.Thing\")", "1"},
                  {"^oddDEF(\"Demo.Thing\",\"a\",\"Colour\")", "1"},
                  {"^oddDEF(\"Demo.Thing\",\"m\",\"Label\")", "1"}};
    // $d gives 0 for a missing node and 1, 10 or 11 for one with a value, children or both. The
    // ">0" folds these into "0" or "1", so a definition node that has children only still counts
    // as stored.
    for (const auto &n : stored)
        EXPECT_EQ(connection.GetValue(QByteArray("$d(") + n.node + ")>0"), n.defined) << n.node;

    // Its extent query runs in the Query Viewer, which then closes.
    QStringList shown;
    ASSERT_TRUE(OnNextModal(
        [&](QWidget *modal) {
            auto *view = qobject_cast<TQueryViewForm *>(modal);
            ASSERT_NE(view, nullptr);
            view->ChooseClass("Demo.Thing");
            view->ChooseQuery("Extent");
            TickAll(view->Fields());
            TModalScript::Button(view, QStringLiteral("Execute"))->click();
            // The test stores no object of the class, so the headings are read and not the rows.
            // They are there even for an empty result.
            for (int i = 0; i < view->Results()->columnCount(); ++i)
                shown << view->Results()->headerItem()->text(i);
            TModalScript::Button(view, QStringLiteral("Close"))->click();
        },
        form.Command(CommandId::miQueryViewer)));
    // Colour is not among the columns, although the class has it by now.
    EXPECT_EQ(shown, (QStringList{"Name", "ID"}));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(form.isVisible());
}

// The script holds one step for each showing of the dialog, and both run inside the single
// trigger() below. The refusal between them lands in messages and uses up neither step.
TEST_F(MainFormNewcomer, NewClassStaysOpenWithWhatWasTypedAfterARefusedName)
{
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(ListAndSelectClass(form, "Demo.Person"), nullptr);
    const auto pressOk = [](QWidget *dialog) {
        for (QPushButton *b : dialog->findChildren<QPushButton *>())
            if (b->objectName() == QLatin1String("btnOK"))
                b->click();
    };
    QString typedAgain, templateAgain;
    TModalScript script({[&](QWidget *modal) {
                             auto *dialog = qobject_cast<TFrmAddNewClassUnit *>(modal);
                             ASSERT_NE(dialog, nullptr);
                             // value(0) yields a null pointer when the template is missing, where
                             // first() would be invalid. No row would then be current, and the
                             // comparison of templateAgain below would fail.
                             dialog->TempList()->setCurrentItem(
                                 dialog->TempList()->findItems(QStringLiteral("Serial class"), Qt::MatchExactly).value(0));
                             dialog->EditNewClassName()->setText(QStringLiteral("Demo.Bad Name"));
                             pressOk(dialog);
                         },
                         [&](QWidget *modal) {
                             // Back after the message, as the user left it: the name is mended.
                             auto *dialog = qobject_cast<TFrmAddNewClassUnit *>(modal);
                             ASSERT_NE(dialog, nullptr);
                             // What the dialog kept must be read before the mended name overwrites
                             // it.
                             typedAgain = dialog->EditNewClassName()->text();
                             templateAgain = dialog->TempList()->currentItem() ? dialog->TempList()->currentItem()->text()
                                                                               : QString();
                             dialog->EditNewClassName()->setText(QStringLiteral("Demo.GoodName"));
                             pressOk(dialog);
                         }});
    form.Command(CommandId::miNewClass)->trigger();
    // True once both steps have run, so the dialog did come up a second time.
    EXPECT_TRUE(script.Done());
    // Comparing the full list shows that the second, valid name raised no message of its own.
    EXPECT_EQ(messages, QStringList{QStringLiteral("\"Demo.Bad Name\" is not a valid class name.")});
    EXPECT_EQ(typedAgain, QStringLiteral("Demo.Bad Name"));
    EXPECT_EQ(templateAgain, QStringLiteral("Serial class"));
    EXPECT_NE(form.Explorer().Tree().FindCaption("Demo.GoodName"), nullptr);
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.GoodName\"))>0"), "1");
}

// The dialog is left by reject() once its file type and entries have been copied. The test thus
// covers what the dialog offers and that a cancelled save leaves the page untitled and marked as
// changed.
TEST_F(MainFormNewcomer, AnUntitledCSPPageSavesThroughTheDialogWithItsTypeChosen)
{
    TMainForm form(connection, vr);
    form.show();
    form.Command(CommandId::mmiNewCSP)->trigger();
    auto *tabs = form.findChild<QTabWidget *>(QStringLiteral("CSPControls"));
    ASSERT_EQ(tabs->count(), 1);

    // The server dialog opens on the first file type and lists the CSP applications.
    QString type;
    QStringList listed;
    ASSERT_TRUE(OnNextModal(
        [&](QWidget *modal) {
            auto *dialog = qobject_cast<TCacheDialogForm *>(modal);
            ASSERT_NE(dialog, nullptr);
            type = dialog->FileTypes()->currentText();
            // Walks the top level and the first column, which is where the applications stand;
            // nothing deeper is looked at.
            for (int i = 0; i < dialog->Items()->topLevelItemCount(); ++i)
                listed << dialog->Items()->topLevelItem(i)->text(0);
            dialog->reject();
        },
        form.Command(CommandId::miSaveCSP)));
    EXPECT_EQ(type, QStringLiteral("Cache Server Pages (*.csp)"));
    EXPECT_TRUE(listed.contains(QStringLiteral("/csp/user"))) << listed.join(',').toStdString();
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("Noname1 *")) << "cancelled: nothing saved";
}

TEST_F(MainFormNewcomer, ACSPCompilerErrorIsReadableAndLeadsToItsLine)
{
    // The block is opened on the third line, after <html> and <body>, and is never closed. That
    // makes 3 the caret line expected at the end.
    WriteCSPPage(server, "bad.csp", "<html>\r\n<body>\r\n<csp:if condition='1'>\r\nyes\r\n</body>\r\n</html>\r\n");

    TMainForm form(connection, vr);
    form.show();
    // Set up before the compile, whose output is looked for in the output window below.
    PassTerminalOutput(connection, form);
    form.CSP().Tabs().OpenCSP("/csp/user/bad.csp");
    ASSERT_NE(form.CSP().Tabs().ActiveTab(), nullptr);
    form.CSP().Tabs().ActiveTab()->Editor()->SetCaret(1, 1);
    // The CSP menu compiles the page shown on the CSP page.
    ShowPage(form, "tsCSPs");
    form.CSP().Action(CommandId::CompileCSPFile)->trigger();

    // The compiler's lines, readable: no list bytes of a status among them.
    QListWidget *output = form.Output()->Messages();
    QListWidgetItem *error = nullptr;
    for (int i = 0; i < output->count(); ++i) {
        const QString text = output->item(i)->text();
        // 32 is the space, the first printable character. A tab, which is 9, would fail here as
        // well.
        for (const QChar c : text)
            EXPECT_GE(c.unicode(), 32) << "control byte in " << text.toStdString();
        // There is no break: the remaining lines still get their control byte check, and the last
        // match is the one kept.
        if (text.contains(QLatin1String("<csp:if> is not closed")))
            error = output->item(i);
    }
    QStringList shownLines;
    for (int i = 0; i < output->count(); ++i)
        shownLines << output->item(i)->text();
    ASSERT_NE(error, nullptr) << "the unclosed block is reported: " << shownLines.join(QLatin1Char('\n')).toStdString();

    // A double click on it goes to the line, no message on the way.
    form.CSP().Tabs().ActiveTab()->Editor()->SetCaret(1, 1);
    output->setCurrentItem(error);
    const QRect at = output->visualItemRect(error);
    ASSERT_TRUE(output->isVisible() && at.isValid());
    // visualItemRect gives viewport coordinates, so the events go to the viewport and not to the
    // list itself.
    QTest::mouseClick(output->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(output->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_NE(form.CSP().Tabs().ActiveTab(), nullptr);
    EXPECT_EQ(form.CSP().Tabs().ActiveTab()->Name(), "/csp/user/bad.csp");
    // Caret lines count from 1 here: <html> is 1, <body> is 2 and the open block is 3.
    EXPECT_EQ(form.CSP().Tabs().ActiveTab()->Editor()->CaretLine(), 3);
}
