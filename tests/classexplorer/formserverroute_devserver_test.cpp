// The server route of form code generation against the development server: the body of
// Initialization the server gives a flagged form class is the one the studio writes for the same
// form, and every form class, saved and compiled on the server, compiles without an error.
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob_devserver_fixture.h"
#include "formdesign/generator/dfmanalyzer.h"
#include "listcodec/tolvanerror.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs the form text through the analyzer into a bare class record and returns the code lines of
// its Initialization, or an empty list when the generator made no such method. The flagged
// argument only sets HoldsForm, so two calls with the same text compare the studio's own code with
// the server's. A form that cannot be converted leaves here as an ETolvanUserError.
TByteLines Initialization(TMConnect &conn, const QByteArray &text, bool flagged)
{
    TCacheClass cls;
    cls.SetName("Demo.PersonForm");
    // The record is filled by hand instead of being read: it takes the version of the connected
    // server, counts as loaded and has no method loader, so the Initialization found below comes
    // from Generate.
    cls.CacheVersion = conn.GetServerVersion();
    cls.Loaded = true;
    cls.MethodLoader = nullptr;
    cls.HoldsForm = flagged;
    TDFMAnalyzer(text, true, false).Generate(cls, &conn);
    const TCacheMethod *init = cls.GetMethod("Initialization");
    return init ? init->Code : TByteLines{};
}

// Adds nothing to the connected fixture, which supplies conn; it only gives these tests a suite
// name of their own.
class FormServerRoute : public ConnectedDevServer
{
};

// Each form passes through the same class in turn: a refusal must match on both routes, the two
// generated bodies must be equal, and then the class is saved, read back and compiled.
TEST_F(FormServerRoute, TheServerGivesTheStudiosInitializationAndEveryFormCompiles)
{
    TObjectLocks locks(conn);
    TClassExplorer explorer(conn, locks);
    TClassCommands commands(explorer);
    QStringList messages;
    // No user is there to answer, so a question that comes up gets No.
    explorer.AskYesNoCancel = [](const QString &) { return TClassExplorer::TAnswer::No; };
    locks.CurrentObject = [&](QByteArray &name, TObjectKind &kind) {
        name = explorer.CurrentClassName();
        kind = TObjectKind::Class;
        return true;
    };
    explorer.ReadServerMajorVersion();
    // The list gathers the commands' own lines and the server's terminal output. The hooks hold
    // references to locals of this test, and conn belongs to the fixture, which is why the
    // terminal hook is taken off again at the end.
    commands.ClearMessages = [&] { messages.clear(); };
    commands.AddMessage = [&](const QString &line) { messages << line; };
    // Trimming drops the carriage returns and blank lines are left out: "a\r\n\r\nb" adds "a" and
    // "b".
    conn.OnTerminalOutput = [&](const QByteArray &text) {
        for (const QByteArray &line : text.split('\n'))
            if (!line.trimmed().isEmpty())
                messages << QString::fromLatin1(line.trimmed());
    };
    // Uses the same analyzer arguments as Initialization above, so the stored code can be compared
    // with the client's line by line.
    commands.GenerateFormCode = [this](TCacheClass &cls) { TDFMAnalyzer(cls.DesignStream, true, false).Generate(cls, &conn); };
    explorer.LoadClassList();
    TClassNode *node = explorer.Tree().FindClassTreeNode(ckClass, "Demo.PersonForm", nullptr, "Demo.PersonForm");
    ASSERT_NE(node, nullptr);
    explorer.Select(node);
    TCacheClass *cls = node->Data.Class;
    ASSERT_TRUE(cls->IsForm());

    // The seeded sample form, then every form of the fixtures.
    QList<std::pair<QString, QByteArray>> forms{{QStringLiteral("Demo.PersonForm"), cls->DesignStream}};
    const QDir dir(QStringLiteral(KESTRIN_FIXTURES "/forms"));
    for (const QString &name : dir.entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name)) {
        QFile file(dir.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << name.toStdString();
        forms.append({name, file.readAll()});
    }
    // The seeded form alone makes the size 1, so a missing or empty fixture directory fails here
    // instead of passing after a single form.
    ASSERT_GT(forms.size(), 10);
    for (const auto &[name, text] : forms) {
        SCOPED_TRACE(name.toStdString());
        // A form the studio refuses to convert is refused on the server route too, before
        // anything is sent.
        QString refused;
        try {
            Initialization(conn, text, false);
        } catch (const ETolvanUserError &e) {
            refused = e.message();
        }
        if (!refused.isEmpty()) {
            EXPECT_THROW(Initialization(conn, text, true), ETolvanUserError);
            continue;
        }
        const TByteLines client = Initialization(conn, text, false);
        const TByteLines routed = Initialization(conn, text, true);
        // Two empty lists would compare equal, so a form without an Initialization has to stop the
        // test first.
        ASSERT_FALSE(client.isEmpty());
        EXPECT_EQ(routed, client);
        // $d gives 0 when a global has neither a value nor subnodes: the server route leaves no
        // working data behind.
        EXPECT_EQ(conn.GetValue("$d(^mtempTolvanWebDesigner)"), "0");

        cls->DesignStream = text;
        cls->Description = "Form " + name.toLatin1();
        {
        TClassNode *edited = node;
        // The record was saved in the round before, so it is taken out of its clean state and
        // reported as edited for this round's save.
        edited->Data.Class->Undo.ResetClean();
        explorer.ClassEdited(edited);
    }
        ASSERT_EQ(commands.SaveClass("Demo.PersonForm"), TClassCommands::TSaveResult::Saved);
        // A second record is read from the server, so the comparison sees what was stored and not
        // what the explorer still holds in memory.
        TCacheClass loaded;
        loaded.SetName("Demo.PersonForm");
        ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
        EXPECT_EQ(loaded.GetMethod("Initialization")->Code, client);
        // Lines from the save are dropped, so the search for ERROR sees the output of this compile
        // only.
        messages.clear();
        EXPECT_TRUE(commands.CompileClass("Demo.PersonForm"));
        EXPECT_FALSE(messages.join('\n').contains(QStringLiteral("ERROR"))) << messages.join('\n').toStdString();
    }
    conn.OnTerminalOutput = nullptr;
}

// The form a newcomer makes: its stored Initialization loads the resources first, creates the
// static label as an element of StaticControl, adds the menu items to their menus and assigns
// the popup menu as a reference.
TEST_F(FormServerRoute, TheNewcomersFormLoadsItsResourcesAndAddsItsMenuItems)
{
    QFile file(QStringLiteral(KESTRIN_FIXTURES "/forms/Newcomer.txt"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TByteLines init = Initialization(conn, file.readAll(), true);
    // Stops the test before the fixed positions 0 and 1 are read from a list that is too short.
    ASSERT_GE(init.size(), 3);
    EXPECT_EQ(init[0], " s MApplication.ClientState=\"Loading\", %MApplication=MApplication ");
    EXPECT_EQ(init[1], " d ..LoadResources()");
    // These lines must match whole, but may stand anywhere in the body. The two literals for
    // Image1 join into one line.
    for (const char *line : {
             " s ..StaticControl(\"Label1\")=##class(%TMLabel).%New($lb(..Form.Address,0))",
             " d ..MainMenu1.Items.Add(..N1)",
             " d ..N1.Add(..N3)",
             " d ..MainMenu1.Items.Add(..N2)",
             " d ..PopupMenu1.Items.Add(..N4)",
             " d ..Image1.Picture.SetMultiProperty($lb(\"StreamData\"),"
             "$lb(..Resources.GetAt(\"Demo.PersonForm.Image1.Picture.Data\")))",
         })
        EXPECT_TRUE(init.contains(line)) << line << "\n" << init.join('\n').constData();
    // Only parts of these two lines are fixed here. For the popup menu, the start, the reference
    // and the ending must all meet in one line; finding them spread over several does not count.
    bool popupReference = false, fontDefines = false;
    for (const QByteArray &line : init) {
        popupReference = popupReference || (line.startsWith(" d ..Edit1.SetMultiProperty(") &&
                                            line.contains("+..PopupMenu1") && line.endsWith(",1,0))"));
        fontDefines = fontDefines || line.contains("$lb($$$DEFAULTCHARSET,$$$clWindowText,-11,");
    }
    EXPECT_TRUE(popupReference);
    EXPECT_TRUE(fontDefines);
    EXPECT_EQ(init.last(), " q");
}

} // namespace
