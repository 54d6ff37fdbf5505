// Saving, compiling and the change check against the development server: the compile request
// sequence with the compiler's output, a save that fails compiles nothing, stamps compared with
// their dates, a class changed by another job is not replaced unasked, and the member lists'
// rename and delete.
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "connection/blob_devserver_fixture.h"
#include "connection/tolvanerror.h"
#include "support/sentlog.h"

#include <QDateTime>
#include <QLoggingCategory>
#include <QThread>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// One studio: a connection, its locks, its explorer and the class commands, with the Messages
// list and the questions recorded.
struct CommandsStudio
{
    explicit CommandsStudio(TMConnect &c) : conn(c), locks(c), explorer(c, locks), commands(explorer)
    {
        explorer.AskYesNoCancel = [](const QString &) { return TClassExplorer::TAnswer::No; };
        locks.CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
            name = explorer.CurrentClassName();
            kind = TObjectKind::Class;
            return true;
        };
        explorer.ReadServerMajorVersion();
        commands.ClearMessages = [this] { messages.clear(); };
        commands.AddMessage = [this](const QString &line) { messages << line; };
        commands.AskYesNo = [this](const QString &question) {
            questions << question;
            return yes;
        };
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            for (const QByteArray &line : text.split('\n'))
                if (!line.trimmed().isEmpty())
                    messages << QString::fromLatin1(line.trimmed());
        };
    }
    ~CommandsStudio() { conn.OnTerminalOutput = nullptr; }
    // The class, opened and selected.
    TCacheClass *Open(const QByteArray &name)
    {
        if (explorer.Tree().RootCount() == 0)
            explorer.LoadClassList();
        TClassNode *node = Node(name);
        EXPECT_NE(node, nullptr) << name.constData();
        if (!node)
            return nullptr;
        explorer.Select(node);
        return node->Data.Class;
    }
    TClassNode *Node(const QByteArray &name) { return explorer.Tree().FindClassTreeNode(ckClass, name, nullptr, name); }
    TClassNode *Member(const QByteArray &className, quint8 groupKind, const QByteArray &caption)
    {
        TClassNode *group = explorer.Tree().FindGroup(Node(className), groupKind);
        for (int i = 0; group && i < group->ChildCount(); ++i)
            if (group->Child(i)->Text == caption)
                return group->Child(i);
        return nullptr;
    }
    void Modify(TCacheClass *cls, const QByteArray &description)
    {
        cls->Description = description;
        explorer.MarkClassModified(Node(cls->Name), true);
    }

    TMConnect &conn;
    TObjectLocks locks;
    TClassExplorer explorer;
    TClassCommands commands;
    QStringList messages;
    QStringList questions;
    bool yes = false;
};

class ClassCommandsDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        sent = std::make_unique<SentLog>();
    }
    void TearDown() override
    {
        sent.reset();
        ConnectedDevServer::TearDown();
    }
    std::unique_ptr<SentLog> sent;
    // Where the first request after `from` holding text went; -1 when none did.
    qsizetype SentAt(const QByteArray &text, qsizetype from = 0)
    {
        const QByteArrayList lines = sent->Sent();
        for (qsizetype i = from; i < lines.size(); ++i)
            if (lines[i].contains(text))
                return i;
        return -1;
    }
    // The server's time stamp moved on by `seconds` (negative: back), as text of its form.
    static QByteArray Shifted(const QByteArray &stamp, qint64 seconds)
    {
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(stamp), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return t.addSecs(seconds).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toLatin1();
    }
    // A second studio on another connection loads the class in a later second than ours was
    // loaded or saved in, and saves it with that description.
    void SaveFromAnotherJob(const QByteArray &className, const QByteArray &description)
    {
        TMConnect other;
        Open(other);
        CommandsStudio o(other);
        NextServerSecond();
        TCacheClass *theirs = o.Open(className);
        ASSERT_NE(theirs, nullptr);
        o.Modify(theirs, description);
        ASSERT_EQ(o.commands.SaveClass(className), TClassCommands::TSaveResult::Saved);
    }
    // Waits until the server's clock shows another second, so that a save after it has a later
    // time stamp than a load before it.
    void NextServerSecond()
    {
        const QByteArray start = conn.GetValueRaw("$h");
        for (int i = 0; i < 300 && conn.GetValueRaw("$h") == start; ++i)
            QThread::msleep(10);
    }
};

} // namespace

TEST_F(ClassCommandsDevServer, CompilingAnEditedClassSavesItThenCompilesWithTheOutputInMessages)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    s.Modify(cls, "Compiled after an edit");
    sent->Clear();
    EXPECT_TRUE(s.commands.CompileClass("Demo.Person"));

    // The save came first, then the result variable was killed, the compiler ran as a terminal
    // request with the name and the options quoted, its result was read and the keywords reloaded.
    const qsizetype save = SentAt("%Dictionary.ClassDefinition");
    const qsizetype kill = SentAt("MArCompileResult", save);
    const qsizetype compile = SentAt("d Compile^%apiOBJ(\"Demo.Person\",\"u\",.MArCompileResult)", kill);
    const qsizetype result = SentAt("MArCompileResult", compile + 1);
    const qsizetype reload = SentAt("%OpenId(\"Demo.Person\"", result);
    ASSERT_GE(save, 0);
    EXPECT_LT(save, kill);
    EXPECT_LT(kill, compile);
    EXPECT_LT(compile, result);
    EXPECT_LT(result, reload) << "the keywords are read again after the compile";
    EXPECT_EQ(s.commands.CompileResult(), "0");
    EXPECT_TRUE(cls->Compiled);
    EXPECT_FALSE(cls->Modified);
    ASSERT_GE(s.messages.size(), 2) << s.messages.join('\n').toStdString();
    EXPECT_TRUE(s.messages.join('\n').contains("Demo.Person")) << s.messages.join('\n').toStdString();
    EXPECT_EQ(s.messages.last(), QStringLiteral("Ready"));
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "Compiled after an edit");

    // A property of a type that does not exist: the compiler's errors, then the error line.
    cls->AddProperty("Broken")->Type = "Demo.NoSuchType";
    s.Modify(cls, "Compiled with an error");
    EXPECT_FALSE(s.commands.CompileClass("Demo.Person"));
    EXPECT_NE(s.commands.CompileResult(), "0");
    EXPECT_FALSE(cls->Compiled);
    EXPECT_TRUE(s.messages.join('\n').contains("Demo.NoSuchType")) << s.messages.join('\n').toStdString();
    EXPECT_EQ(s.messages.last(), QStringLiteral("Cache' Compiler Errors!"));
}

TEST_F(ClassCommandsDevServer, AClassThatIsNotSavedIsNotCompiled)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    ASSERT_TRUE(s.commands.CompileClass("Demo.Person"));
    ASSERT_EQ(s.commands.CompileResult(), "0");

    // A save that raises: the old copy on the server is not compiled, the error passes on and the
    // last line tells why; the result of the compile before does not stand for this one.
    s.Modify(cls, "never saved");
    cls->System = true;
    sent->Clear();
    EXPECT_THROW(s.commands.CompileClass("Demo.Person"), ETolvanUserError);
    EXPECT_EQ(SentAt("Compile^%apiOBJ"), -1);
    ASSERT_FALSE(s.messages.isEmpty());
    EXPECT_NE(s.messages.last(), QStringLiteral("Ready"));
    EXPECT_TRUE(s.messages.last().contains("Can't save system classes!")) << s.messages.last().toStdString();
    EXPECT_NE(s.commands.CompileResult(), "0");
    cls->System = false;
    ASSERT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);

    // A save the user declines (the class changed on the server meanwhile): no compile either.
    SaveFromAnotherJob("Demo.Person", "their change");
    s.Modify(cls, "mine, not saved");
    sent->Clear();
    s.yes = false;
    EXPECT_FALSE(s.commands.CompileClass("Demo.Person"));
    EXPECT_EQ(SentAt("Compile^%apiOBJ"), -1);
    EXPECT_TRUE(cls->Modified);
    EXPECT_NE(s.messages.last(), QStringLiteral("Ready"));
}

TEST_F(ClassCommandsDevServer, AChangeByAnotherJobIsReplacedOnlyAfterTheQuestion)
{
    CommandsStudio s(conn);
    TCacheClass *mine = s.Open("Demo.Person");
    ASSERT_NE(mine, nullptr);
    // Saving a class nobody else touched asks nothing.
    s.Modify(mine, "my first change");
    ASSERT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_TRUE(s.questions.isEmpty()) << s.questions.join('\n').toStdString();

    SaveFromAnotherJob("Demo.Person", "their change");

    s.Modify(mine, "my second change");
    s.yes = false;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Refused);
    ASSERT_EQ(s.questions.size(), 1);
    EXPECT_TRUE(s.questions[0].contains("Demo.Person")) << s.questions[0].toStdString();
    EXPECT_TRUE(mine->Modified);
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "their change");

    s.yes = true;
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.questions.size(), 2);
    EXPECT_EQ(conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              "my second change");
    // The held stamp is the server's again: the next save asks nothing.
    s.Modify(mine, "my third change");
    EXPECT_EQ(s.commands.SaveClass("Demo.Person"), TClassCommands::TSaveResult::Saved);
    EXPECT_EQ(s.questions.size(), 2);
}

TEST_F(ClassCommandsDevServer, StampsNineSecondsOrADayApartAskOnceToReload)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    const QByteArray stamp = s.explorer.GetObjectTimeStamp("Demo.Person.cls");
    ASSERT_FALSE(stamp.isEmpty());
    EXPECT_EQ(s.commands.ServerDateToText(cls->TimeChanged), stamp) << "a loaded class holds the server's stamp";

    const struct
    {
        qint64 shift;
        bool asked;
    } cases[] = {{-8, false}, {-9, true}, {-86400, true}, {-86400 * 400, true}, {8, false}, {9, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.shift);
        EXPECT_EQ(s.commands.StampDifference(stamp, Shifted(stamp, c.shift)), c.shift < 0 ? -c.shift : c.shift);
        cls->TimeChanged = s.commands.TextToServerDate(Shifted(stamp, c.shift));
        s.questions.clear();
        s.yes = false;
        s.commands.CheckServerChanges(cls);
        EXPECT_EQ(s.questions,
                  c.asked
                      ? QStringList{QStringLiteral("Class \"Demo.Person\" has changed, would you like to reload it?")}
                      : QStringList{});
        // Declined or not, the same change is not reported again.
        s.commands.CheckServerChanges(cls);
        EXPECT_EQ(s.questions.size(), c.asked ? 1 : 0);
    }

    // Yes reloads the class from the server, dropping the changes held here.
    cls->Description = "edited here";
    cls->TimeChanged = s.commands.TextToServerDate(Shifted(stamp, -60));
    s.yes = true;
    s.commands.CheckServerChanges(cls);
    EXPECT_EQ(cls->Description,
              conn.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"));
    EXPECT_EQ(s.commands.ServerDateToText(cls->TimeChanged), stamp);

    // Not while the pages are being applied.
    cls->TimeChanged = s.commands.TextToServerDate(Shifted(stamp, -60));
    s.questions.clear();
    s.commands.EditorApplying = [] { return true; };
    s.commands.CheckServerChanges(cls);
    EXPECT_TRUE(s.questions.isEmpty());
}

TEST_F(ClassCommandsDevServer, MembersAreRenamedInPlaceWithChecksAndDeletedWithUndoEntries)
{
    CommandsStudio s(conn);
    TCacheClass *cls = s.Open("Demo.Person");
    ASSERT_NE(cls, nullptr);
    TClassNode *dob = s.Member("Demo.Person", ckPropertiesGroup, "DOB");
    ASSERT_NE(dob, nullptr);
    const int undo = cls->Undo.Count();

    const struct
    {
        QByteArray name;
        const char *refusal;
    } refused[] = {
        {"Name", "Item with the same name already exists!"},
        {"1st", nullptr},
        {"Birth Date", nullptr},
        {"x\"_$zf(-1,\"rm\")_\"", nullptr},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.name.constData());
        try {
            s.commands.RenameMember(dob, r.name);
            ADD_FAILURE() << "accepted";
        } catch (const ETolvanUserError &e) {
            if (r.refusal) {
                EXPECT_EQ(e.message(), QString::fromLatin1(r.refusal));
            }
        }
        EXPECT_EQ(dob->Text, "DOB");
        EXPECT_NE(cls->GetProperty("DOB"), nullptr);
        EXPECT_EQ(cls->Undo.Count(), undo);
        EXPECT_FALSE(cls->Modified);
    }
    s.commands.RenameMember(dob, "DOB"); // its own name: nothing
    EXPECT_EQ(cls->Undo.Count(), undo);

    s.commands.RenameMember(dob, "BirthDate");
    EXPECT_EQ(dob->Text, "BirthDate");
    EXPECT_NE(cls->GetProperty("BirthDate"), nullptr);
    EXPECT_EQ(cls->GetProperty("DOB"), nullptr);
    EXPECT_EQ(cls->Undo.Count(), undo + 1);
    EXPECT_TRUE(cls->Modified);

    // Two methods deleted: both nodes and records go, with one undo entry each.
    const int methodsBefore = cls->Methods.Count();
    for (const char *name : {"AgeGet", "Greet"}) {
        TClassNode *node = s.Member("Demo.Person", ckMethodsGroup, name);
        ASSERT_NE(node, nullptr) << name;
        s.commands.DeleteMemberNode(node);
        EXPECT_EQ(s.Member("Demo.Person", ckMethodsGroup, name), nullptr);
        EXPECT_EQ(cls->GetMethod(name), nullptr);
    }
    EXPECT_EQ(cls->Methods.Count(), methodsBefore - 2);
    EXPECT_EQ(cls->Undo.Count(), undo + 1 + 2);
}
