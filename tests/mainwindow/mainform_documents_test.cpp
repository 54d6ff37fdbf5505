// The window's document loop for every kind the user edits (class, routine, include file, CSP
// page), driven as a user drives it against the development server: an edit saved by Ctrl+S is
// never reported as a change on the server; another user's save a second later is, when the
// studio is entered again; kept over, the next save asks before it replaces that save.
#include "mainform_fixture.h"

#include "connection/cachecsp.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "workspace/objectlocks.h"
#include "platform/gui/commandids.h"

#include <QPlainTextEdit>
#include <QThread>

#include <functional>
#include <vector>

using namespace mainformtest;

namespace {

using MainFormDocuments = MainFormWithServer;

// The studio loses the focus to another program and gets it back: the activation check runs.
// The offscreen platform runs no other program; its application state changes as a desktop's.
void LeaveAndEnterStudio()
{
    emit qApp->applicationStateChanged(Qt::ApplicationInactive);
    emit qApp->applicationStateChanged(Qt::ApplicationActive);
    QApplication::processEvents();
}

// Waits until the server's clock shows another second: a save after it has a later stamp.
void NextServerSecond(TMConnect &connection)
{
    const QByteArray start = connection.GetValue("$h");
    for (int i = 0; i < 300 && connection.GetValue("$h") == start; ++i)
        QThread::msleep(10);
}

// A routine or include file saved as the routine editor saves it, on any connection.
void SaveRoutine(TMConnect &connection, const QByteArray &name, const QList<QByteArray> &lines)
{
    TObjectLocks locks(connection);
    TRoutineStore store(connection, locks);
    ASSERT_TRUE(store.SaveRoutine(name, lines));
}

QByteArray StoredRoutine(TMConnect &connection, const QByteArray &name)
{
    TObjectLocks locks(connection);
    TRoutineStore store(connection, locks);
    QList<QByteArray> lines;
    EXPECT_TRUE(store.LoadRoutineText(name, lines));
    return lines.join('\n');
}

QByteArray StoredPage(TMConnect &connection, const QByteArray &url)
{
    QByteArray text;
    TCacheCSP::ReadFile(connection, TCacheCSP::GetFileNameByUrl(connection, url), text);
    return text;
}

void SavePage(TMConnect &connection, const QByteArray &url, const QByteArray &text)
{
    ASSERT_TRUE(TCacheCSP::WriteFile(connection, TCacheCSP::GetFileNameByUrl(connection, url), text));
}

// What one kind of document needs of the test.
struct TKindCase
{
    const char *kind;
    QByteArray name;
    // Opens the document in the window and shows its page.
    std::function<void(TMainForm &form)> open;
    // Types text into the open document.
    std::function<void(TMainForm &form, const QString &text)> type;
    // Saves it as another user does, with that text in it.
    std::function<void(TMConnect &other, const QByteArray &text)> theirs;
    // The text the server holds.
    std::function<QByteArray(TMConnect &connection)> stored;
    // The text the window shows of it.
    std::function<QString(TMainForm &form)> shown;
};

QPlainTextEdit *ClassDescription(TMainForm &form)
{
    return form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
}

QString ActiveTabText(TServerDocumentTabs &tabs)
{
    return tabs.ActiveEditor() ? tabs.ActiveEditor()->text() : QString();
}

void TypeIntoTab(TServerDocumentTabs &tabs, const QString &text)
{
    ASSERT_NE(tabs.ActiveEditor(), nullptr);
    TypeInto(tabs.ActiveEditor(), text);
}

std::vector<TKindCase> KindCases()
{
    const auto routine = [](const char *kind, const QByteArray &name) {
        return TKindCase{
            kind,
            name,
            [name](TMainForm &form) {
                ShowPage(form, "tsRoutinesList");
                form.Routines().Tabs().OpenRoutine(name, true);
            },
            [](TMainForm &form, const QString &text) { TypeIntoTab(form.Routines().Tabs(), text); },
            [name](TMConnect &other, const QByteArray &text) { SaveRoutine(other, name, {"DocLoop ; " + text, " q"}); },
            [name](TMConnect &connection) { return StoredRoutine(connection, name); },
            [](TMainForm &form) { return ActiveTabText(form.Routines().Tabs()); },
        };
    };
    const QByteArray page = "/csp/user/docloop.csp";
    return {
        {"class", "Demo.Person",
         [](TMainForm &form) { ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr); },
         [](TMainForm &form, const QString &text) {
             QPlainTextEdit *description = ClassDescription(form);
             ASSERT_NE(description, nullptr);
             description->setFocus();
             description->moveCursor(QTextCursor::End);
             QTest::keyClicks(description, text);
         },
         [](TMConnect &other, const QByteArray &text) {
             other.Execute("s KDoc=##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\")");
             other.SetVar("KText", text);
             other.Execute("s KDoc.Description=KText d KDoc.%Save() k KDoc,KText");
         },
         [](TMConnect &connection) { return connection.GetValue("$g(^oddDEF(\"Demo.Person\",4))"); },
         [](TMainForm &form) { return ClassDescription(form) ? ClassDescription(form)->toPlainText() : QString(); }},
        routine("routine", "DocLoop.MAC"),
        routine("include file", "DocLoop.INC"),
        {"CSP page", page,
         [page](TMainForm &form) {
             ShowPage(form, "tsCSPs");
             form.CSP().Tabs().OpenCSP(page);
         },
         [](TMainForm &form, const QString &text) { TypeIntoTab(form.CSP().Tabs(), text); },
         [page](TMConnect &other, const QByteArray &text) { SavePage(other, page, "<p>" + text + "</p>\r\n"); },
         [page](TMConnect &connection) { return StoredPage(connection, page); },
         [](TMainForm &form) { return ActiveTabText(form.CSP().Tabs()); }},
    };
}

} // namespace

TEST_F(MainFormDocuments, AnotherUsersSaveASecondAfterTheStudiosOwnIsAskedAboutForEveryKind)
{
    SaveRoutine(connection, "DocLoop.MAC", {"DocLoop ;", " q"});
    SaveRoutine(connection, "DocLoop.INC", {"DocLoop ;", " q"});
    SavePage(connection, "/csp/user/docloop.csp", "<p>first</p>\r\n");
    TMConnect other;
    PointAt(other, server.port());
    other.SetActive(true);
    ASSERT_TRUE(other.Active());

    for (const TKindCase &c : KindCases()) {
        SCOPED_TRACE(c.kind);
        TMainForm form(connection, vr);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        form.ReadServerMajorVersion();
        c.open(form);
        answer = QMessageBox::No;
        messages.clear();

        // The studio's own save is never reported, however soon the studio is entered again.
        c.type(form, QStringLiteral("mine"));
        SaveByKeys(form);
        ASSERT_TRUE(c.stored(connection).contains("mine"));
        LeaveAndEnterStudio();
        EXPECT_EQ(messages, QStringList()) << "its own save";

        // Another user saves a second later, while the studio holds a new edit.
        c.type(form, QStringLiteral("more"));
        NextServerSecond(connection);
        c.theirs(other, "theirs");
        LeaveAndEnterStudio();
        const QString kindWord = QString::fromLatin1(c.kind) == QLatin1String("class") ? QStringLiteral("Class")
            : QString::fromLatin1(c.kind) == QLatin1String("CSP page")                ? QStringLiteral("CSP File")
                                                                                       : QStringLiteral("Routine");
        EXPECT_EQ(messages, QStringList{QStringLiteral("%1 \"%2\" has changed, would you like to reload it?")
                                            .arg(kindWord, QString::fromLatin1(c.name))});
        // Answered No: the same change is reported once.
        messages.clear();
        LeaveAndEnterStudio();
        EXPECT_EQ(messages, QStringList());

        // The edit stays, and its save asks before it replaces the other user's: No keeps theirs.
        SaveByKeys(form);
        EXPECT_EQ(messages.size(), 1) << "the save asks first";
        EXPECT_TRUE(c.stored(connection).contains("theirs"));
        // Yes replaces it, and that save is the studio's own again.
        answer = QMessageBox::Yes;
        messages.clear();
        SaveByKeys(form);
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(c.stored(connection).contains("more"));
        messages.clear();
        LeaveAndEnterStudio();
        EXPECT_EQ(messages, QStringList()) << "its own save";

        // Another user's save once more: Yes reloads the document with their text, unmodified.
        NextServerSecond(connection);
        c.theirs(other, "again theirs");
        LeaveAndEnterStudio();
        EXPECT_EQ(messages.size(), 1);
        EXPECT_TRUE(c.shown(form).contains("again theirs")) << c.shown(form).toStdString();
        EXPECT_FALSE(c.shown(form).contains("more"));
        EXPECT_FALSE(form.Documents().AnyUnsaved());
        messages.clear();
        form.UpdateCommands();
        EXPECT_FALSE(form.Command(CommandId::miSaveAll)->isEnabled());
        ASSERT_NE(form.Documents().Active(), nullptr);
        EXPECT_EQ(form.Documents().Active()->Name(), c.name);
        EXPECT_FALSE(form.Documents().Active()->Modified());
    }
}
