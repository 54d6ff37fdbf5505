// Objects the studio may not change stay unchanged in the window: a class locked by another
// connection or held by the source-control hook, and a CSP page the hook holds, take no typing,
// no member command and no apply.
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "connection/cacheroutine.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/statusbarpanels.h"
#include "support/hookroutine.h"
#include "support/recordingnotifier.h"
#include "support/routinesource.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

using namespace mainformtest;

namespace {

using MainFormReadOnlyTest = MainFormWithServer;

} // namespace

TEST_F(MainFormReadOnlyTest, AClassLockedElsewhereOrHeldByTheHookTakesNoChange)
{
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    const struct
    {
        const char *name;
        std::function<void()> hold;
        // The lock shows at the first change; the hook's mode at opening.
        bool heldAtOpening;
    } cases[] = {
        {"locked by another connection", [&] { second.Execute("Lock +^oddDEF(\"Demo.Person\"):0"); }, false},
        {"held by the hook",
         [&] {
             InstallHooks(connection);
             connection.Execute("s ^KHook(\"PostRead\")=1");
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        RecordingNotifier notes{connection};
        TMainForm form(connection, vr);
        form.show();
        TClassNode *person = ListAndSelectClass(form, "Demo.Person");
        ASSERT_NE(person, nullptr);
        ShowPage(form, "tsClasses");
        TCacheClass *cls = person->Data.Class;
        const QByteArray before = cls->Description;
        auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
        ASSERT_NE(description, nullptr);
        if (!c.heldAtOpening) {
            // The first change asks for the lock: refused, the model keeps its text, the pages show
            // it again and the class is held read-only from now on.
            description->setPlainText(QStringLiteral("over the lock"));
            form.Command("miApplyChanges")->trigger();
            EXPECT_EQ(notes.messages,
                      QStringList{"Can not edit class \"Demo.Person\" - it is being edited by another user."});
        }
        EXPECT_TRUE(description->isReadOnly());
        // Typing changes nothing and says why, once in a box, then in the status bar.
        messages.clear();
        QTest::keyClicks(description, QStringLiteral("typed"));
        EXPECT_FALSE(description->toPlainText().contains("typed"));
        ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
        EXPECT_TRUE(messages.first().startsWith("Object is locked by")) << messages.first().toStdString();
        EXPECT_EQ(form.StatusBar()->PanelText(0), messages.first());
        EXPECT_EQ(cls->Description, before);
        EXPECT_FALSE(cls->Modified);
        // Neither the Class menu nor the tree's pop-up adds or removes a member.
        form.UpdateCommands();
        for (const char *name : {"miNewProperty", "miNewMethod", "mmiNewIndex", "miDelete"})
            EXPECT_FALSE(form.Command(name)->isEnabled()) << name;
        QMenu *popup = form.findChild<QMenu *>(QStringLiteral("PopupMenu2"));
        ASSERT_NE(popup, nullptr);
        emit popup->aboutToShow();
        for (QAction *action : popup->findChildren<QAction *>()) {
            if (action->objectName() == "actNewProperty" || action->objectName() == "actDelete") {
                EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
            }
        }
        EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
                  before);
        second.Execute("Lock -^oddDEF(\"Demo.Person\")");
        connection.Execute("k ^KHook");
        answer = QMessageBox::No;
    }
}

TEST_F(MainFormReadOnlyTest, ACSPPageHeldByTheHookTakesNoTyping)
{
    const QString pages = server.dataDir() + "/files/csp/user";
    ASSERT_TRUE(QDir().mkpath(pages));
    QFile page(pages + "/held.csp");
    ASSERT_TRUE(page.open(QIODevice::WriteOnly));
    page.write("<p>held</p>\r\n");
    page.close();
    InstallHooks(connection);
    connection.Execute("s ^KHook(\"PostRead\")=1");
    TMainForm form(connection, vr);
    form.show();
    ShowPage(form, "tsCSPs");
    form.CSP().Tabs().OpenCSP("/csp/user/held.csp");
    TCodeEditor *editor = form.CSP().Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->isReadOnly());
    editor->setFocus();
    messages.clear();
    QTest::keyClicks(editor, QStringLiteral("typed"));
    EXPECT_FALSE(editor->text().contains("typed"));
    ASSERT_EQ(messages.size(), 1) << messages.join('\n').toStdString();
    EXPECT_TRUE(messages.first().startsWith("Object is locked by")) << messages.first().toStdString();
    EXPECT_FALSE(editor->isModified());
    connection.Execute("k ^KHook");
}
