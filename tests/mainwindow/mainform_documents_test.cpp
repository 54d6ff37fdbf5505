// The window's document loop for every kind the user edits (class, routine, include file, CSP
// page), driven as a user drives it against the development server: an edit saved by Ctrl+S is
// never reported as a change on the server; another user's save a second later is, when the
// studio is entered again; kept over, the next save asks before it replaces that save.
#include "mainform_fixture.h"

#include "connection/cachecsp.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classpages/view/classpagesarea.h"
#include "editors/csp/view/csparea.h"
#include "editors/csp/view/csptabs.h"
#include "editors/routines/routinestore.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include <QMenu>
#include <QPlainTextEdit>
#include <QThread>
#include <QTreeWidget>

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

// Waits until the server's clock shows another second: a save after it has a later stamp. A CSP
// page's stamp is its file's time, which the kernel keeps from a clock that lags the server's by
// up to a tick: the wait goes on a little past the second's start, so that a file written next
// is stamped in the new second too.
void NextServerSecond(TMConnect &connection)
{
    const QByteArray start = connection.GetValue("$h");
    for (int i = 0; i < 300 && connection.GetValue("$h") == start; ++i)
        QThread::msleep(10);
    QThread::msleep(50);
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

// Types text at the end of the class's description on its page, as a user does.
void TypeIntoDescription(TMainForm &form, const QString &text)
{
    QPlainTextEdit *description = ClassDescription(form);
    ASSERT_NE(description, nullptr);
    description->setFocus();
    description->moveCursor(QTextCursor::End);
    QTest::keyClicks(description, text);
}

// Another connection's save of the class's description.
void SaveDescriptionElsewhere(TMConnect &other, const QByteArray &className, const QByteArray &text)
{
    other.Execute("s KDoc=##class(%Dictionary.ClassDefinition).%OpenId(\"" + className + "\")");
    other.SetVar("KText", text);
    other.Execute("s KDoc.Description=KText d KDoc.%Save() k KDoc,KText");
}

QByteArray StoredDescription(TMConnect &connection, const QByteArray &className)
{
    return connection.GetValue("$g(^oddDEF(\"" + className + "\",4))");
}

// Runs a File menu item as the user does: the menu opened first, then the item chosen.
void RunFileMenuItem(TMainForm &form, TCommandId name)
{
    if (auto *menu = form.findChild<QMenu *>(QStringLiteral("File1")))
        emit menu->aboutToShow();
    form.UpdateCommands();
    ASSERT_TRUE(form.Command(name)->isEnabled()) << name.Name().toStdString();
    form.Command(name)->trigger();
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
            [name](TMConnect &other, const QByteArray &text) {
                SaveRoutine(other, name, {"DocLoop ; " + text, " q"});
            },
            [name](TMConnect &connection) { return StoredRoutine(connection, name); },
            [](TMainForm &form) { return ActiveTabText(form.Routines().Tabs()); },
        };
    };
    const QByteArray page = "/csp/user/docloop.csp";
    return {
        {"class", "Demo.Person", [](TMainForm &form) { ASSERT_NE(OpenClassInWindow(form, "Demo.Person"), nullptr); },
         TypeIntoDescription,
         [](TMConnect &other, const QByteArray &text) { SaveDescriptionElsewhere(other, "Demo.Person", text); },
         [](TMConnect &connection) { return StoredDescription(connection, "Demo.Person"); },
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
            : QString::fromLatin1(c.kind) == QLatin1String("CSP page")                 ? QStringLiteral("CSP File")
                                                                                       : QStringLiteral("Routine");
        EXPECT_EQ(messages,
                  QStringList{QStringLiteral("%1 \"%2\" has changed, would you like to reload it?")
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

// The class document the window's loop reaches is the workspace's own (the loaded classes' one
// per class): the one the pages edit, the closing question asks about, Save All writes and the
// change check reloads in place; a class another connection holds is read-only to the loop as it
// is to the pages.
TEST_F(MainFormDocuments, TheLoopReachesTheWorkspacesOwnClassDocument)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(node, nullptr);
    TClassDocument *person = form.Workspace().Classes().DocumentOf(node->Data.Class);
    ASSERT_NE(person, nullptr);
    EXPECT_EQ(form.Documents().Active(), person);
    EXPECT_TRUE(form.Documents().All().contains(person));
    EXPECT_FALSE(person->ReadOnly());

    // An applied edit on the pages makes that document modified.
    answer = QMessageBox::Cancel;
    messages.clear();
    TypeIntoDescription(form, QStringLiteral(" from the loop"));
    form.Command(CommandId::miApplyChanges)->trigger();
    EXPECT_TRUE(person->Modified());
    EXPECT_TRUE(person->Undo().CanUndo());

    // Closing asks the document's own question; Cancel keeps the window open and the edit.
    EXPECT_FALSE(form.close());
    EXPECT_EQ(messages, QStringList{TClassDocument::ChangedQuestion("Demo.Person")});
    EXPECT_TRUE(person->Modified());
    EXPECT_FALSE(StoredDescription(connection, "Demo.Person").contains("from the loop"));

    // File > Save All writes it through the same document, which is clean afterwards.
    messages.clear();
    RunFileMenuItem(form, CommandId::miSaveAll);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(StoredDescription(connection, "Demo.Person").contains("from the loop"));
    EXPECT_FALSE(person->Modified());
    EXPECT_EQ(form.Workspace().Classes().DocumentOf(form.Explorer().FindLoadedClass("Demo.Person")), person);

    // Another user's save, with an edit held here: Yes reloads the same document, its edit and
    // its undo entries gone.
    TMConnect other;
    PointAt(other, server.port());
    other.SetActive(true);
    ASSERT_TRUE(other.Active());
    TypeIntoDescription(form, QStringLiteral(" dropped"));
    form.Command(CommandId::miApplyChanges)->trigger();
    ASSERT_TRUE(person->Modified());
    NextServerSecond(connection);
    SaveDescriptionElsewhere(other, "Demo.Person", "reloaded from theirs");
    answer = QMessageBox::Yes;
    messages.clear();
    LeaveAndEnterStudio();
    EXPECT_EQ(messages, QStringList{"Class \"Demo.Person\" has changed, would you like to reload it?"});
    EXPECT_EQ(form.Workspace().Classes().DocumentOf(form.Explorer().FindLoadedClass("Demo.Person")), person);
    EXPECT_FALSE(person->Modified());
    EXPECT_FALSE(person->Undo().CanUndo());
    EXPECT_EQ(person->Class().Description, "reloaded from theirs");
    EXPECT_EQ(ClassDescription(form)->toPlainText(), QStringLiteral("reloaded from theirs"));

    // Chosen again in the class tree after another user's save, it is asked about as well: No
    // keeps what the studio shows.
    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    const auto choose = [tree](const QString &caption) {
        const QList<QTreeWidgetItem *> items = tree->findItems(caption, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << caption.toStdString();
        tree->setCurrentItem(items.first());
    };
    choose(QStringLiteral("Demo.Employee"));
    NextServerSecond(connection);
    SaveDescriptionElsewhere(other, "Demo.Person", "theirs once more");
    answer = QMessageBox::No;
    messages.clear();
    choose(QStringLiteral("Demo.Person"));
    EXPECT_EQ(messages, QStringList{"Class \"Demo.Person\" has changed, would you like to reload it?"});
    EXPECT_EQ(person->Class().Description, "reloaded from theirs");
    EXPECT_TRUE(person->KeptOverServerChange());

    // A class another connection holds: the first keystroke is refused, and the loop finds the
    // document read-only with nothing to save.
    other.Execute("Lock +^oddDEF(\"Demo.Employee\"):0");
    TClassNode *employeeNode = form.Explorer().Tree().FindCaption("Demo.Employee");
    ASSERT_NE(employeeNode, nullptr);
    ASSERT_TRUE(form.Explorer().Select(employeeNode));
    TClassDocument *employee = form.Workspace().Classes().DocumentOf(employeeNode->Data.Class);
    ASSERT_NE(employee, nullptr);
    const QByteArray before = StoredDescription(connection, "Demo.Employee");
    answer = QMessageBox::Ok;
    messages.clear();
    TypeIntoDescription(form, QStringLiteral(" over the lock"));
    QApplication::processEvents();
    EXPECT_EQ(messages.value(0),
              QStringLiteral("Can not edit class \"Demo.Employee\" - it is being edited by another user."));
    EXPECT_EQ(form.Documents().Active(), employee);
    EXPECT_TRUE(employee->ReadOnly());
    EXPECT_FALSE(employee->Modified());
    EXPECT_FALSE(form.Documents().AnyUnsaved());
    form.UpdateCommands();
    EXPECT_FALSE(form.Command(CommandId::miSaveAll)->isEnabled());
    EXPECT_EQ(StoredDescription(connection, "Demo.Employee"), before);
    EXPECT_FALSE(person->ReadOnly()) << "the other class stays writable";
    other.Execute("Lock -^oddDEF(\"Demo.Employee\")");
}
