// Objects the studio may not change stay unchanged in the window: a class locked by another
// connection, held by the source-control hook or mapped from another namespace, and a CSP page
// the hook holds, take no typing, no member command and no apply. A class whose definition the
// server cannot read offers only its deletion.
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

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormReadOnlyTest = MainFormWithServer;

// Finds a class as a user does: the classes listed, its name typed into the class filter (which
// is how '%' classes are shown) with Return, then its node chosen in the tree. Null when the
// class is not listed or the choice did not take.
TClassNode *FilterAndChoose(TMainForm &form, const QString &name)
{
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    auto *filter = form.findChild<QComboBox *>(QStringLiteral("EditFiltrClass"));
    auto *tree = form.findChild<QTreeWidget *>(QStringLiteral("ClassTree"));
    if (!filter || !tree)
        return nullptr;
    filter->setEditText(QString());
    QTest::keyClicks(filter->lineEdit(), name);
    QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
    QTreeWidgetItem *item = tree->findItems(name, Qt::MatchExactly).value(0);
    if (!item)
        return nullptr;
    tree->setCurrentItem(item);
    TClassNode *node = form.Explorer().Tree().FindCaption(name.toLatin1());
    return node && form.Explorer().Selected() == node ? node : nullptr;
}

} // namespace

TEST_F(MainFormReadOnlyTest, AClassLockedElsewhereHeldByTheHookOrMappedTakesNoChange)
{
    TMConnect second;
    PointAt(second, server.port());
    second.SetActive(true);
    const struct
    {
        const char *name;
        const char *className;
        std::function<void()> hold;
        // The lock shows at the first change; the hook's mode and the mapping at opening.
        bool heldAtOpening;
        const char *lockMessage;
    } cases[] = {
        {"locked by another connection", "Demo.Person",
         [&] { second.Execute("Lock +^oddDEF(\"Demo.Person\"):0"); }, false, "Object is locked by another user"},
        {"held by the hook", "Demo.Person",
         [&] {
             InstallHooks(connection);
             connection.Execute("s ^KHook(\"PostRead\")=1");
         },
         true, "Object is locked by another user"},
        // '%' classes belong to the system namespace: the server answers them as protected here.
        {"mapped from another namespace", "%Library.Persistent", [] {}, true,
         "Object is mapped from another namespace"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        c.hold();
        RecordingNotifier notes{connection};
        TMainForm form(connection, vr);
        form.show();
        TClassNode *chosen = FilterAndChoose(form, QString::fromLatin1(c.className));
        ASSERT_NE(chosen, nullptr);
        ShowPage(form, "tsClasses");
        TCacheClass *cls = chosen->Data.Class;
        ASSERT_TRUE(cls->Loaded);
        const QByteArray before = cls->Description;
        auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
        ASSERT_NE(description, nullptr);
        if (!c.heldAtOpening) {
            // The first change asks for the lock: refused, the model keeps its text, the pages show
            // it again and the class is held read-only from now on.
            description->setPlainText(QStringLiteral("over the lock"));
            form.Command(CommandId::miApplyChanges)->trigger();
            EXPECT_EQ(notes.messages,
                      QStringList{"Can not edit class \"Demo.Person\" - it is being edited by another user."});
        }
        EXPECT_TRUE(description->isReadOnly());
        // Typing changes nothing and says why, once through the notifier (no box of its own),
        // then in the status bar.
        notes.messages.clear();
        messages.clear();
        QTest::keyClicks(description, QStringLiteral("typed"));
        EXPECT_FALSE(description->toPlainText().contains("typed"));
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        ASSERT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
        EXPECT_EQ(notes.messages.first(), QString::fromLatin1(c.lockMessage));
        EXPECT_EQ(form.StatusBar()->PanelText(0), notes.messages.first());
        EXPECT_EQ(cls->Description, before);
        EXPECT_FALSE(ClassModified(*cls));
        // Neither the Class menu nor the tree's pop-up adds or removes a member.
        form.UpdateCommands();
        for (const TCommandId name :
             {CommandId::miNewProperty, CommandId::miNewMethod, CommandId::mmiNewIndex, CommandId::miDelete})
            EXPECT_FALSE(form.Command(name)->isEnabled()) << name;
        QMenu *popup = form.findChild<QMenu *>(QStringLiteral("PopupMenu2"));
        ASSERT_NE(popup, nullptr);
        emit popup->aboutToShow();
        for (QAction *action : popup->findChildren<QAction *>()) {
            if (action->objectName() == "actNewProperty" || action->objectName() == "actDelete") {
                EXPECT_FALSE(action->isEnabled()) << action->objectName().toStdString();
            }
        }
        EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%OpenId(\"" + QByteArray(c.className)
                                      + "\").Description"),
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

TEST_F(MainFormReadOnlyTest, AClassWhoseDefinitionCannotBeReadSaysWhyAndOffersOnlyDelete)
{
    // A class whose stored method code lost a line: the definition opens, its code cannot be read.
    for (const QByteArray &command : {
             QByteArray("s c=##class(%Dictionary.ClassDefinition).%New(\"Demo.Broken\")"),
             QByteArray("s c.Super=\"%RegisteredObject\""),
             QByteArray("s m=##class(%Dictionary.MethodDefinition).%New(\"Demo.Broken:Run\")"),
             QByteArray("d m.Implementation.WriteLine(\" s x=1\")"),
             QByteArray("d m.Implementation.WriteLine(\" q x\")"),
             QByteArray("d c.Methods.Insert(m)"),
             QByteArray("s sc=c.%Save() k c,m"),
         })
        connection.Execute(command);
    ASSERT_EQ(connection.GetValue("sc"), "1");
    connection.Execute("k ^oddDEF(\"Demo.Broken\",\"m\",\"Run\",30,2)");

    RecordingNotifier notes{connection};
    TMainForm form(connection, vr);
    form.show();
    TClassNode *broken = FilterAndChoose(form, QStringLiteral("Demo.Broken"));
    ASSERT_NE(broken, nullptr);
    ShowPage(form, "tsClasses");
    EXPECT_FALSE(broken->Data.Class->Loaded);
    ASSERT_EQ(notes.messages.size(), 1) << notes.messages.join('\n').toStdString();
    const QString said = notes.messages.first();
    EXPECT_TRUE(said.startsWith("Class \"Demo.Broken\" could not be loaded: <UNDEFINED>")) << said.toStdString();
    EXPECT_TRUE(said.endsWith("*^oddDEF(\"Demo.Broken\",\"m\",\"Run\",30,2)")) << said.toStdString();

    // No page shows for edits to go into, and the class commands are off as a group.
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    ASSERT_NE(description, nullptr);
    EXPECT_FALSE(description->isVisible());
    form.UpdateCommands();
    for (const TCommandId name :
         {CommandId::miSave, CommandId::tbSave, CommandId::miSaveAll, CommandId::miCompile, CommandId::tbCompile,
          CommandId::miNewMethod, CommandId::miNewProperty, CommandId::miApplyChanges, CommandId::miShowDocumentation})
        EXPECT_FALSE(form.Command(name)->isEnabled()) << name;

    // Delete stays, asks and takes the class from the server and the tree.
    QAction *remove = form.Command(CommandId::miDelete);
    ASSERT_TRUE(remove->isEnabled());
    EXPECT_TRUE(form.Command(CommandId::tbDelete)->isEnabled());
    notes.answer = true;
    remove->trigger();
    EXPECT_EQ(notes.questions, QStringList{"Are you sure you want to delete class \"Demo.Broken\"?"});
    EXPECT_EQ(connection.GetValue("##class(%Dictionary.ClassDefinition).%ExistsId(\"Demo.Broken\")"), "0");
    EXPECT_EQ(form.Explorer().Tree().FindCaption("Demo.Broken"), nullptr);
}
