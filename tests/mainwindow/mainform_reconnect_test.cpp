// The reconnect command and the class locks against the development server: an edit made before
// the server restarted survives the reconnect and is saved on the new connection, an open project
// is closed into the namespace it came from before the connection changes, and a class another
// connection edits refuses typing at once and becomes editable when that connection ends.
#include "mainform_fixture.h"

#include "connection/objectscriptstring.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/classtree.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"
#include "support/recordingnotifier.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTest>
#include <QThread>

using namespace mainformtest;

namespace {

const QByteArray kDescription = "##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description";

class MainFormReconnectTest : public MainFormTest
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        KESTRIN_START_DEVSERVER(server, {}, {"--namespace", "SECOND"});
        PointAt(connection, server.port());
        connection.SetActive(true);
        ASSERT_TRUE(connection.Active());
        notes.Attach(connection);
        // Every message box is recorded; the questions take the answers in order (Ok when none
        // is left).
        SetMessageBoxResponder([this](QMessageBox &box) {
            messages << box.text();
            return int(answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst());
        });
    }
    void TearDown() override
    {
        connection.SetActive(false);
        MainFormTest::TearDown();
    }

    // File > Reconnect... with the connection dialog accepted on namespace nameSpace of the same
    // server, as the data module's reconnect logs on with the dialog's fields.
    void Reconnect(TMainForm &form, const QByteArray &nameSpace)
    {
        form.ShowConnectionDialog = [] { return true; };
        form.Reconnect = [this, nameSpace] {
            connection.SetActive(false);
            connection.SetNameSpace(nameSpace);
            connection.SetActive(true);
            return connection.Active();
        };
        form.UpdateCommands();
        ASSERT_TRUE(form.Command(CommandId::miReconnect)->isEnabled());
        form.Command(CommandId::miReconnect)->trigger();
    }

    static QPlainTextEdit *Description(TMainForm &form)
    {
        return form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    }

    // Types text at the end of the class description, as the user does, and lets the window
    // follow the change.
    static void TypeIntoDescription(TMainForm &form, const QString &text)
    {
        QPlainTextEdit *description = Description(form);
        description->setFocus();
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, text);
        QCoreApplication::processEvents();
    }

    static void CtrlS(TMainForm &form) { QTest::keySequence(&form, QKeySequence::Save); }

    // Chooses the class of that caption in the class tree, as a click on it does.
    static bool Choose(TMainForm &form, const char *caption)
    {
        return form.Explorer().Select(form.Explorer().Tree().FindCaption(caption));
    }

    // Logs a connection of its own on to the server.
    void LogOn(TMConnect &other)
    {
        PointAt(other, server.port());
        other.SetActive(true);
    }

    // Gives Demo.Person back the description it had.
    void PutBackDescription(const QByteArray &before)
    {
        connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\") s c.Description="
                              + ObjectScriptString(before) + " d c.%Save() k c");
    }

    // Closes the window, dropping what it still holds unsaved.
    void CloseDropping(TMainForm &form)
    {
        answers = {QMessageBox::No, QMessageBox::No};
        notes.choices = {TNotifier::TAnswer::No, TNotifier::TAnswer::No};
        form.close();
    }

    // Demo.Person chosen in the window, text typed at the end of its description: the description
    // as the studio now holds it, empty when the class could not be chosen.
    QByteArray OpenPersonAndType(TMainForm &form, const QString &text)
    {
        if (!OpenClassInWindow(form, "Demo.Person"))
            return {};
        TypeIntoDescription(form, text);
        return FromUnicode(Description(form)->toPlainText());
    }

    // The server, stopped, starts again on its data and its port: what the studio held of the
    // old job is gone.
    bool StartServerAgain(quint16 port)
    {
        return server.start(server.dataDir(), {"--namespace", "SECOND", "--port", QString::number(port)});
    }

    // The server goes down (stopped, or killed), Ctrl+S finds the connection gone and says so,
    // and the server starts again on its data and its port.
    void SaveWhileTheServerRestarts(TMainForm &form, bool kill = false)
    {
        const quint16 port = server.port();
        if (kill)
            server.kill();
        else
            server.stop();
        messages.clear();
        notes.messages.clear();
        CtrlS(form);
        EXPECT_FALSE(messages.isEmpty() && notes.messages.isEmpty()) << "the failed save says so";
        ASSERT_FALSE(connection.Active());
        ASSERT_TRUE(StartServerAgain(port)) << server.error().toStdString();
        ASSERT_EQ(server.port(), port);
    }

    // File > Open Project... with "Demo" chosen in the project list, then its title typed anew on
    // the options page: the project is open and modified.
    static void OpenDemoProjectAndRetitle(TMainForm &form, const QString &title)
    {
        form.UpdateCommands();
        ASSERT_TRUE(OnNextModal(
            [](QWidget *modal) {
                auto *list = modal->findChild<QListWidget *>();
                ASSERT_NE(list, nullptr);
                QListWidgetItem *demo = list->findItems(QStringLiteral("Demo"), Qt::MatchExactly).value(0);
                ASSERT_NE(demo, nullptr);
                list->setCurrentItem(demo);
                demo->setSelected(true);
                static_cast<QDialog *>(modal)->accept();
            },
            form.Command(CommandId::miProjectOpen)));
        auto *box = form.findChild<QLineEdit *>(QStringLiteral("edtTitle"));
        ASSERT_NE(box, nullptr);
        box->selectAll();
        QTest::keyClicks(box, title);
        ASSERT_NE(form.Projects().GetProject(), nullptr);
        ASSERT_TRUE(form.Projects().GetProject()->Modified);
    }

    testsupport::DevServer server;
    TMConnect connection;
    // What the studio's core reports through the connection (the lock refusals among it).
    testsupport::RecordingNotifier notes;
    QList<QMessageBox::StandardButton> answers;
};

} // namespace

TEST_F(MainFormReconnectTest, AnEditMadeBeforeTheServerRestartsIsSavedAfterTheReconnect)
{
    const QString classQuestion = QStringLiteral(
        "Class 'Demo.Person' was changed before the connection was lost. Do\r\nyou want to save changes?");
    using TAnswer = TNotifier::TAnswer;
    const struct
    {
        TAnswer answer;
        bool saved; // the server holds the edit after the reconnect
        bool modified; // the studio still holds it unsaved
    } cases[] = {
        {TAnswer::Yes, true, false},
        {TAnswer::No, false, false},
        {TAnswer::Cancel, false, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.answer));
        const QByteArray before = connection.GetValueRaw(kDescription);
        TMainForm form(connection, vr);
        ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr);
        TypeIntoDescription(form, QStringLiteral(" kept"));
        const QString typed = Description(form)->toPlainText();

        // The server stops: the save cannot reach it and the connection is lost; the server starts
        // again on the same data and port.
        ASSERT_NO_FATAL_FAILURE(SaveWhileTheServerRestarts(form));

        // The reconnect asks nothing it cannot save, then offers the class on the new connection.
        messages.clear();
        notes.questions.clear();
        notes.choices = {c.answer};
        Reconnect(form, "USER");
        ASSERT_TRUE(connection.Active());
        EXPECT_EQ(notes.questions, QStringList{classQuestion});
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        EXPECT_EQ(connection.GetValueRaw(kDescription), c.saved ? FromUnicode(typed) : before);
        TCacheClass *cls = form.Explorer().FindLoadedClass("Demo.Person");
        ASSERT_NE(cls, nullptr);
        EXPECT_EQ(ClassModified(*cls), c.modified);
        if (c.modified) {
            // Kept: Ctrl+S saves it later.
            ASSERT_TRUE(Choose(form, "Demo.Person"));
            EXPECT_EQ(Description(form)->toPlainText(), typed);
            messages.clear();
            CtrlS(form);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_EQ(connection.GetValueRaw(kDescription), FromUnicode(typed));
        }
        // The saved text or the server's is what the pages show once the class is chosen again.
        ASSERT_TRUE(Choose(form, "Demo.Person"));
        EXPECT_EQ(FromUnicode(Description(form)->toPlainText()), connection.GetValueRaw(kDescription));
        // Put back for the next case.
        PutBackDescription(before);
        CloseDropping(form);
    }
}

// A save tried while the server is down says why; once the server is back the next save logs on
// again by itself, whatever was tried during the outage.
TEST_F(MainFormReconnectTest, AfterAnOutageTheNextSaveReachesTheServerAgain)
{
    TMainForm form(connection, vr);
    const QByteArray typed = OpenPersonAndType(form, QStringLiteral(" after the outage"));
    ASSERT_FALSE(typed.isEmpty());
    const quint16 port = server.port();
    server.stop();
    for (int tries = 0; tries < 2; ++tries) {
        SCOPED_TRACE(tries);
        messages.clear();
        notes.messages.clear();
        CtrlS(form);
        EXPECT_FALSE(messages.isEmpty() && notes.messages.isEmpty()) << "the failed save says so";
    }
    ASSERT_TRUE(server.start(server.dataDir(), {"--port", QString::number(port)})) << server.error().toStdString();
    messages.clear();
    notes.messages.clear();
    CtrlS(form);
    EXPECT_TRUE((messages + notes.messages).isEmpty()) << (messages + notes.messages).join('\n').toStdString();
    EXPECT_TRUE(connection.Active());
    EXPECT_EQ(connection.GetValueRaw(kDescription), typed);
    TCacheClass *cls = form.Explorer().FindLoadedClass("Demo.Person");
    ASSERT_NE(cls, nullptr);
    EXPECT_FALSE(ClassModified(*cls));
    CloseDropping(form);
}

// The lock an edit took ended with the server's job: whatever saves the class on the new
// connection asks for it again first, and while another connection holds it nothing is written.
TEST_F(MainFormReconnectTest, ASaveAfterTheServerRestartsTakesTheLockAgainAndWritesNothingWhileAnotherHoldsIt)
{
    const QString refused = QStringLiteral("Can not edit class \"Demo.Person\" - it is being edited by another user.");
    using TAnswer = TNotifier::TAnswer;
    for (const TAnswer offered : {TAnswer::Yes, TAnswer::Cancel}) {
        SCOPED_TRACE(int(offered));
        const QByteArray before = connection.GetValueRaw(kDescription);
        TMainForm form(connection, vr);
        const QByteArray typed = OpenPersonAndType(form, QStringLiteral(" mine"));
        ASSERT_FALSE(typed.isEmpty());

        // The server restarts on its data and port (the save tried meanwhile finds no
        // connection); another connection takes the class's lock.
        ASSERT_NO_FATAL_FAILURE(SaveWhileTheServerRestarts(form));
        TMConnect other;
        LogOn(other);
        other.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0");

        // Offered for saving on the new connection: the lock is refused, so neither Yes nor a
        // later Ctrl+S writes the class; it stays modified here.
        messages.clear();
        notes.messages.clear();
        notes.choices = {offered};
        Reconnect(form, "USER");
        ASSERT_TRUE(connection.Active());
        EXPECT_EQ(notes.messages, QStringList{refused});
        EXPECT_EQ(connection.GetValueRaw(kDescription), before);
        ASSERT_TRUE(Choose(form, "Demo.Person"));
        notes.messages.clear();
        CtrlS(form);
        EXPECT_EQ(notes.messages, QStringList{refused});
        EXPECT_EQ(connection.GetValueRaw(kDescription), before);
        TCacheClass *cls = form.Explorer().FindLoadedClass("Demo.Person");
        ASSERT_NE(cls, nullptr);
        EXPECT_TRUE(ClassModified(*cls));

        // The other connection lets go: Ctrl+S takes the lock and saves.
        other.ExecuteRaw("Lock -^oddDEF(\"Demo.Person\")");
        notes.messages.clear();
        CtrlS(form);
        EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
        EXPECT_EQ(connection.GetValueRaw(kDescription), typed);
        EXPECT_FALSE(ClassModified(*cls));

        PutBackDescription(before);
        CloseDropping(form);
    }
}

// The server's stamp read with the first edit's lock speaks only for that lock's job: another
// connection's save while the server was down is still asked about before the save on the new
// connection replaces it.
TEST_F(MainFormReconnectTest, AChangeSavedElsewhereDuringTheOutageIsAskedAboutBeforeItIsReplaced)
{
    const QByteArray before = connection.GetValueRaw(kDescription);
    TMainForm form(connection, vr);
    const QByteArray typed = OpenPersonAndType(form, QStringLiteral(" mine"));
    ASSERT_FALSE(typed.isEmpty());
    ASSERT_NO_FATAL_FAILURE(SaveWhileTheServerRestarts(form));
    // Stamps count whole seconds: the other save comes in a later one than the read here.
    QThread::msleep(1100);
    {
        TMConnect other;
        PointAt(other, server.port());
        other.SetActive(true);
        other.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0 s c=##class(%Dictionary.ClassDefinition).%OpenId("
                         "\"Demo.Person\") s c.Description=\"theirs\" d c.%Save() k c Lock -^oddDEF(\"Demo.Person\")");
    }
    notes.choices = {TNotifier::TAnswer::Cancel};
    Reconnect(form, "USER");
    ASSERT_TRUE(connection.Active());
    ASSERT_TRUE(form.Explorer().Select(form.Explorer().Tree().FindCaption("Demo.Person")));

    // Declined, their change stays; accepted, mine replaces it.
    for (const bool replace : {false, true}) {
        SCOPED_TRACE(replace);
        notes.questions.clear();
        notes.answers = {replace};
        CtrlS(form);
        ASSERT_EQ(notes.questions.size(), 1) << (messages + notes.messages).join('\n').toStdString();
        EXPECT_TRUE(notes.questions[0].contains(QStringLiteral("was changed on the server")))
            << notes.questions[0].toStdString();
        EXPECT_EQ(connection.GetValueRaw(kDescription), replace ? typed : QByteArray("theirs"));
    }
    connection.ExecuteRaw("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\") s c.Description="
                          + ObjectScriptString(before) + " d c.%Save() k c");
}

TEST_F(MainFormReconnectTest, AnEditKeptThroughALostConnectionIsAskedAboutBeforeItGoesIntoAnotherNamespace)
{
    TMainForm form(connection, vr);
    const QByteArray typed = OpenPersonAndType(form, QStringLiteral(" elsewhere"));
    ASSERT_FALSE(typed.isEmpty());
    // The save tried while the server is down finds no connection.
    ASSERT_NO_FATAL_FAILURE(SaveWhileTheServerRestarts(form, true));

    // Into SECOND only when the user says so, by a question that names both places.
    messages.clear();
    notes.questions.clear();
    notes.choices = {TNotifier::TAnswer::Yes};
    Reconnect(form, "SECOND");
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_EQ(notes.questions.size(), 1);
    EXPECT_EQ(notes.questions[0],
              QStringLiteral("Class 'Demo.Person' was changed in [127.0.0.1,USER] Tolvan Developer "
                             "before the connection was lost. Do\r\nyou want to save it into "
                             "[127.0.0.1,SECOND] Tolvan Developer?"));
    EXPECT_EQ(connection.GetValueRaw(kDescription), typed);
    TMConnect user;
    LogOn(user);
    EXPECT_NE(user.GetValueRaw(kDescription), typed);
}

TEST_F(MainFormReconnectTest, AModifiedOpenProjectIsSavedIntoItsOwnNamespaceAndClosedBeforeTheReconnect)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr);
    // File > Open Project... "Demo" from USER, its title changed on the options page.
    ASSERT_NO_FATAL_FAILURE(OpenDemoProjectAndRetitle(form, QStringLiteral("Saved in USER")));

    // Cancel keeps the project open and the connection as it is.
    const QString question = QStringLiteral("Project 'Demo' was changed. Do\r\nyou want to save changes?");
    messages.clear();
    notes.questions.clear();
    notes.choices = {TNotifier::TAnswer::Cancel};
    Reconnect(form, "SECOND");
    EXPECT_EQ(notes.questions, QStringList{question});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(connection.NameSpace(), "USER");
    ASSERT_NE(form.Projects().GetProject(), nullptr);

    // Yes saves it into USER and closes it before the connection moves to SECOND.
    notes.questions.clear();
    notes.choices = {TNotifier::TAnswer::Yes};
    Reconnect(form, "SECOND");
    EXPECT_EQ(notes.questions, QStringList{question});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(connection.NameSpace(), "SECOND");
    EXPECT_EQ(form.Projects().GetProject(), nullptr);
    EXPECT_EQ(connection.GetValueRaw("$d(^TLProject(\"Demo\"))"), "0");
    TMConnect user;
    LogOn(user);
    TTolvanProject stored(&user, "Demo", true);
    ASSERT_TRUE(stored.Open());
    EXPECT_EQ(stored.AppTitle, "Saved in USER");
    // Save Project has no project to write into SECOND.
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(CommandId::miProjectSave)->isEnabled());
}

TEST_F(MainFormReconnectTest, AProjectOfALostConnectionStaysOpenOnlyInItsOwnNamespace)
{
    const struct
    {
        const char *nameSpace;
        bool staysOpen;
    } cases[] = {{"USER", true}, {"SECOND", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.nameSpace);
        TMainForm form(connection, vr);
        ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr);
        ASSERT_NO_FATAL_FAILURE(OpenDemoProjectAndRetitle(form, QStringLiteral("Kept through")));

        // The server goes down (a request finds the connection gone) and starts again on its data.
        const quint16 port = server.port();
        server.kill();
        // (The first request may only find the old socket silent; the next cannot reopen it.)
        for (int tries = 0; tries < 3 && connection.Active(); ++tries)
            try {
                connection.GetValueRaw("1");
            } catch (const ETolvanException &) {}
        ASSERT_FALSE(connection.Active());
        ASSERT_TRUE(StartServerAgain(port));

        messages.clear();
        Reconnect(form, c.nameSpace);
        ASSERT_TRUE(connection.Active());
        if (c.staysOpen) {
            // Its own namespace: still open with its change, and Save Project stores it there.
            ASSERT_NE(form.Projects().GetProject(), nullptr);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            form.UpdateCommands();
            ASSERT_TRUE(form.Command(CommandId::miProjectSave)->isEnabled());
            form.Command(CommandId::miProjectSave)->trigger();
            EXPECT_FALSE(form.Projects().GetProject()->Modified);
            TTolvanProject stored(&connection, "Demo", true);
            ASSERT_TRUE(stored.Open());
            EXPECT_EQ(stored.AppTitle, "Kept through");
        } else {
            // Another namespace: closed unsaved, and said so; nothing reached SECOND.
            EXPECT_EQ(form.Projects().GetProject(), nullptr);
            EXPECT_EQ(messages,
                      QStringList{QStringLiteral("Project 'Demo' of [127.0.0.1,USER] Tolvan Developer was "
                                                 "closed without saving: the connection to its namespace "
                                                 "was lost.")});
            EXPECT_EQ(connection.GetValueRaw("$d(^TLProject(\"Demo\"))"), "0");
        }
        connection.SetActive(false);
        connection.SetNameSpace("USER");
        connection.SetActive(true);
        CloseDropping(form);
    }
}

TEST_F(MainFormReconnectTest, AClassAnotherConnectionEditsRefusesTypingUntilThatConnectionEnds)
{
    TMConnect other;
    LogOn(other);
    other.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0");
    const auto lockedElsewhere = [this] {
        TMConnect third;
        LogOn(third);
        third.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0 s r=$T");
        const bool held = third.GetValueRaw("r") == "0";
        third.ExecuteRaw("Lock -^oddDEF(\"Demo.Person\")");
        return held;
    };

    TMainForm form(connection, vr);
    TClassNode *person = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    const QString before = Description(form)->toPlainText();

    // The first key asks for the lock: refused, the typing is taken back and the class is read-only.
    notes.messages.clear();
    TypeIntoDescription(form, QStringLiteral("x"));
    EXPECT_EQ(notes.messages,
              QStringList{QStringLiteral("Can not edit class \"Demo.Person\" - it is being edited by another user.")});
    EXPECT_EQ(Description(form)->toPlainText(), before);
    EXPECT_TRUE(Description(form)->isReadOnly());
    EXPECT_FALSE(form.Explorer().PaneChanged());
    EXPECT_FALSE(ClassModified(*person->Data.Class));
    // Typing again changes nothing and asks the server nothing more; the notifier says why, and
    // no other box opens.
    notes.messages.clear();
    messages.clear();
    TypeIntoDescription(form, QStringLiteral("y"));
    EXPECT_EQ(Description(form)->toPlainText(), before);
    EXPECT_EQ(notes.messages, QStringList{QStringLiteral("Object is locked by another user")});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // Still held: choosing the class again keeps it read-only.
    TClassNode *other1 = form.Explorer().Tree().FindCaption("Demo.PersonForm");
    ASSERT_NE(other1, nullptr);
    ASSERT_TRUE(form.Explorer().Select(other1));
    ASSERT_TRUE(Choose(form, "Demo.Person"));
    EXPECT_TRUE(Description(form)->isReadOnly());

    // The other connection ends: the next choice of the class finds the lock free.
    other.SetActive(false);
    ASSERT_TRUE(SpinUntil([&] { return !lockedElsewhere(); }));
    ASSERT_TRUE(Choose(form, "Demo.PersonForm"));
    ASSERT_TRUE(Choose(form, "Demo.Person"));
    EXPECT_FALSE(Description(form)->isReadOnly());

    // Typing takes the lock now, held until the save.
    notes.messages.clear();
    messages.clear();
    TypeIntoDescription(form, QStringLiteral(" mine"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    EXPECT_TRUE(lockedElsewhere());
    CtrlS(form);
    EXPECT_EQ(connection.GetValueRaw(kDescription), FromUnicode(before + " mine"));
    EXPECT_FALSE(lockedElsewhere());

    // An edit the user drops lets the lock go with it.
    TypeIntoDescription(form, QStringLiteral(" dropped"));
    EXPECT_TRUE(lockedElsewhere());
    notes.questions.clear();
    notes.choices = {TNotifier::TAnswer::No};
    ASSERT_TRUE(Choose(form, "Demo.PersonForm"));
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Save changes you made?")});
    EXPECT_FALSE(lockedElsewhere());
    EXPECT_EQ(connection.GetValueRaw(kDescription), FromUnicode(before + " mine"));
}
