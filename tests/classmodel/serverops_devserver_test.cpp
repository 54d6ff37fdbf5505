// Loading, saving, compiling and deleting classes end to end against the development server.
#include "serverops_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"
#include "support/sampleclass.h"
#include "support/wideclass.h"

#include <gtest/gtest.h>

using namespace serverops;
using testsupport::RecordingNotifier;

namespace {

// One server session serves the whole suite, while each test gets a fresh fixture object and so
// its own recorder of messages. Classes saved by one test therefore stay on the server for the
// next, which is why the tests use class names of their own.
class ClassOnServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        Session = new DevServerSession;
        // A failed start leaves Session null and keeps the reason in StartError; SetUp then
        // reports it for every test instead of one crash here.
        if (!Session->Start(StartError)) {
            delete Session;
            Session = nullptr;
        }
    }
    static void TearDownTestSuite()
    {
        // Stop needs the session object, so it comes before the delete. After a failed start
        // Session is null and only the harmless delete of a null pointer is left.
        if (Session)
            Session->Stop();
        delete Session;
        Session = nullptr;
    }
    void SetUp() override
    {
        // The check for a missing server stands before the assertion, so that case is handled by
        // the macro and not reported as a failed start.
        KESTRIN_REQUIRE_DEVSERVER();
        ASSERT_TRUE(Session) << "development server did not start: " << StartError.toStdString();
        notes.Attach(Conn());
    }
    TMConnect &Conn() { return *Session->Connection; }
    bool ExistsOnServer(const QByteArray &name)
    {
        // The name goes into a quoted server literal as it is, so callers must pass names without
        // double quotes. The answer is compared as text, and anything but "1" counts as absent.
        return Conn().GetValueRaw("##class(%Dictionary.ClassDefinition).%ExistsId(\"" + name + "\")") == "1";
    }
    std::unique_ptr<TCacheClass> Load(const QByteArray &name)
    {
        // A failed load is reported but does not end the test, and the model is returned either
        // way. The false asks for a full load; true would read the class keywords without
        // replacing the members.
        auto c = Session->NewClass(name);
        EXPECT_TRUE(TClassStore(Conn()).Load(*c, false)) << name.constData();
        return c;
    }

    static DevServerSession *Session;
    static QString StartError;
    RecordingNotifier notes;
};

DevServerSession *ClassOnServer::Session = nullptr;
QString ClassOnServer::StartError;

} // namespace

TEST_F(ClassOnServer, EveryMemberKindSurvivesSaveCompileAndLoad)
{
    auto original = Session->NewClass("Fix.RoundTrip");
    FillFixtureClass(*original, "Fix.RoundTrip");
    QList<int> progress;
    // The message arrives as a template with its %s unfilled and the class name as a separate
    // argument, so the two are checked apart.
    original->OnProgress = [&](const void *, const QString &message, int percent, const QByteArray &cls) {
        EXPECT_EQ(message, QStringLiteral("Saving class '%s'..."));
        EXPECT_EQ(cls, QByteArray("Fix.RoundTrip"));
        progress.append(percent);
    };
    ASSERT_TRUE(TClassStore(Conn()).Save(*original));
    EXPECT_EQ(original->ServerName, QByteArray("Fix.RoundTrip"));
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.last(), 100);
    // Repeated values pass and a step back fails: 10, 10, 100 is sorted, 10, 50, 40 is not.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

    auto first = Load("Fix.RoundTrip");
    ExpectSameClass(*original, *first, "first load against the model that was saved");

    // The second save starts from a model that came from the server, not from the hand-made one,
    // so whatever a load produces must also be accepted by a save.
    ASSERT_TRUE(TClassStore(Conn()).Save(*first));
    QByteArray terminal;
    // The handler refers to the local terminal, so it has to be removed before that variable goes
    // away. The compile is checked with EXPECT, which carries on after a failure and so reaches
    // the reset.
    Conn().OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
    EXPECT_TRUE(TClassStore(Conn()).Compile("Fix.RoundTrip", "ck")) << terminal.constData();
    Conn().OnTerminalOutput = nullptr;
    EXPECT_TRUE(terminal.contains("Fix.RoundTrip")) << terminal.constData();

    auto second = Load("Fix.RoundTrip");
    // The comparison is with the first load, so anything the second save or the compiler changed
    // in the stored definition shows up as a differing field.
    ExpectSameClass(*first, *second, "load after save and compile against the load before");
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

// Method code and XData travel as UTF-8 decoded by the server ($ZCVT); they must come back in
// the server's code page like every other text.
TEST_F(ClassOnServer, CyrillicCodeAndXDataComeBackInTheServerCodePage)
{
    using namespace testsupport;
    auto c = Session->NewClass("Fix.Cyrillic");
    TSampleClass b(*c, {With(&Cls::Super, "%RegisteredObject")});
    // S turns the UTF-8 literals into the server's code page, so the bytes kept in m and x are
    // already in the form the loaded texts are expected to have.
    const TCacheMethod *m =
        &b.Method("Greet", {With(&Meth::Code, {S(" w \"Привет, мир\""), S(" ; ёЁ и \"кавычки\"")})});
    const TCacheXData *x =
        &b.XData("Text",
                 {With(&XDat::ClassName, c->Name),
                  With(&XDat::Data, S("<text>Съешь же ещё этих мягких булок</text>\r\n<more>ы</more>"))});
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));

    auto loaded = Load("Fix.Cyrillic");
    // ASSERT ends the test on a null result, which keeps the next line from dereferencing it.
    ASSERT_NE(loaded->GetMethod("Greet"), nullptr);
    EXPECT_EQ(loaded->GetMethod("Greet")->Code, m->Code);
    ASSERT_NE(loaded->GetXData("Text"), nullptr);
    EXPECT_EQ(loaded->GetXData("Text")->Data, x->Data);
}

TEST_F(ClassOnServer, CompileAnswersTrueOnlyForResultZeroAndPassesTheOutputOn)
{
    auto good = Session->NewClass("Fix.CompileGood");
    good->Super = "%RegisteredObject";
    good->AddProperty("Name")->Type = "%String";
    ASSERT_TRUE(TClassStore(Conn()).Save(*good));
    auto bad = Session->NewClass("Fix.CompileBad");
    // The save accepts a superclass that does not exist; the compile is the step that has to fail
    // on it.
    bad->Super = "Fix.NoSuchSuper";
    ASSERT_TRUE(TClassStore(Conn()).Save(*bad));

    struct Case
    {
        const char *list;
        bool result;
        const char *output; // a piece of the compiler's terminal text
    };
    // The third case shows that one class failing makes the answer for the whole list false, even
    // though the other class compiles alone in the first case.
    const Case cases[] = {
        {"Fix.CompileGood", true, "Fix.CompileGood"},
        {"Fix.CompileBad", false, "Fix.NoSuchSuper"},
        {"Fix.CompileGood,Fix.CompileBad", false, "Fix.NoSuchSuper"},
        {"Fix.NotThere", false, "Fix.NotThere"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.list);
        QByteArray terminal;
        // Each case collects into its own buffer, and the handler is taken off again before the
        // buffer ends with the loop pass.
        Conn().OnTerminalOutput = [&](const QByteArray &text) { terminal += text; };
        EXPECT_EQ(TClassStore(Conn()).Compile(c.list, "ck"), c.result);
        Conn().OnTerminalOutput = nullptr;
        EXPECT_TRUE(terminal.contains(c.output)) << terminal.constData();
        // The result variable does not outlive the compile.
        EXPECT_EQ(Conn().GetValueRaw("$d(MArCompileResult)"), QByteArray("0"));
    }
}

TEST_F(ClassOnServer, NamesOutsideTheGrammarAreRefusedBeforeAnythingIsSent)
{
    // The names break the grammar in different ways: a space, a quote, a leading digit, an empty
    // part between dots, a percent sign inside a part, a parenthesis, and no name whatever.
    const QByteArray names[] = {"Fix.Bad Name", "Fix.A\"B", "1Fix.A", "Fix..A", "Fix.A%B", "Fix.A)_X(\"", ""};
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.constData());
        auto c = Session->NewClass(name);
        EXPECT_THROW(TClassStore(Conn()).Load(*c, false), ETolvanUserError);
        EXPECT_THROW(TClassStore(Conn()).Save(*c), ETolvanUserError);
        EXPECT_THROW(TClassStore(Conn()).Delete(*c, false), ETolvanUserError);
        // Compile takes a comma-separated list and must check each entry: a good first name does
        // not carry a bad second one through. With the empty name the list is "Fix.Good,", whose
        // last entry is empty.
        EXPECT_THROW(TClassStore(Conn()).Compile("Fix.Good," + name, ""), ETolvanUserError);
    }
    // A load that was refused told nobody that the class is locked.
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
}

TEST_F(ClassOnServer, AMissingClassIsNotReportedAsLocked)
{
    auto c = Session->NewClass("Fix.NeverSaved");
    // This property exists in the model alone. It is still counted at the end, which shows that a
    // load that finds nothing leaves the members as they were.
    c->AddProperty("Kept");
    // A class that is not there gives false and one message, unlike a malformed name, which
    // throws.
    EXPECT_FALSE(TClassStore(Conn()).Load(*c, false));
    ASSERT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(notes.messages[0].contains("does not exist")) << notes.messages[0].toStdString();
    EXPECT_FALSE(c->Loaded);
    EXPECT_EQ(c->Properties.Count(), 1);
}

// Whatever can be refused on this side is refused while the class on the server is still whole.
TEST_F(ClassOnServer, ARefusedSaveLeavesTheServerClassUntouched)
{
    auto saved = Session->NewClass("Fix.Refused");
    saved->Super = "%RegisteredObject";
    saved->Description = "as saved";
    saved->AddProperty("Name")->Type = "%String";
    ASSERT_TRUE(TClassStore(Conn()).Save(*saved));
    auto before = Load("Fix.Refused");

    struct Case
    {
        const char *name;
        std::function<void(TCacheClass &)> spoil;
        const char *message; // a piece of the refusal
    };
    // A quote inside an ObjectScript string literal is written twice, so 20000 of them take 40000
    // characters there, as many as the property type in the next case.
    const QByteArray quotes(20000, '"');
    const Case cases[] = {
        {"description longer than a request", [&](TCacheClass &c) { c.Description = quotes; }, "too long"},
        {"property type longer than a request",
         [&](TCacheClass &c) { c.AddProperty("Other")->Type = QByteArray(40000, 'x'); }, "property 'Other'"},
        {"method name outside the grammar", [](TCacheClass &c) { c.AddMethod("Do:It"); }, "Do:It"},
        {"property name with a quote", [](TCacheClass &c) { c.AddProperty("A\"B"); }, "A\"B"},
        {"storage item name with a colon", [](TCacheClass &c) { c.AddStorage("Default")->Data.Add()->Name = "x:y"; },
         "x:y"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a new load, since the model spoiled by the case before cannot be
        // used again.
        auto changed = Load("Fix.Refused");
        // A valid change goes along with the spoiled part, so a save that had written something
        // before refusing would show in the comparison below. The first case then replaces this
        // text with its own.
        changed->Description = "changed";
        c.spoil(*changed);
        try {
            TClassStore(Conn()).Save(*changed);
            // Reached only when Save returns without throwing; an exception of another type leaves
            // the test body and fails the test by itself.
            ADD_FAILURE() << "the save was not refused";
        } catch (const ETolvanUserError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        // The class is read again from the server, because the model in changed holds the spoiled
        // values whatever the server has.
        auto after = Load("Fix.Refused");
        ExpectSameClass(*before, *after, c.name);
    }
}

// A step the server refuses after the delete (here the first %Save of a class renamed onto a
// name that differs from a defined one only in letter case) rolls the whole save back: the class
// is on the server as it was, under its old name, and the next save goes through.
TEST_F(ClassOnServer, AServerRefusalAfterTheDeleteRollsTheSaveBack)
{
    // The twin has to be on the server first: its name differs from Fix.RollTwin in letter case
    // alone, and that is what makes the later save fail.
    auto twin = Session->NewClass("FIX.ROLLTWIN");
    twin->Super = "%RegisteredObject";
    ASSERT_TRUE(TClassStore(Conn()).Save(*twin));
    auto saved = Session->NewClass("Fix.RollKept");
    saved->Super = "%RegisteredObject";
    saved->Description = "as saved";
    saved->AddProperty("Name")->Type = "%String";
    ASSERT_TRUE(TClassStore(Conn()).Save(*saved));
    auto before = Load("Fix.RollKept");

    auto changed = Load("Fix.RollKept");
    // The rename touches only the model. ServerName still holds Fix.RollKept, the name under which
    // the server knows the class.
    changed->SetName("Fix.RollTwin");
    changed->Description = "changed";
    try {
        TClassStore(Conn()).Save(*changed);
        ADD_FAILURE() << "the server did not refuse the save";
    } catch (const ECacheObjectError &e) {
        EXPECT_TRUE(e.message().contains("not saved") && e.message().contains("unchanged"))
            << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("5805")) << e.message().toStdString();
    }
    EXPECT_EQ(changed->ServerName, QByteArray("Fix.RollKept"));
    // $TLEVEL is the depth of open transactions. A level left above 0 would keep the later writes
    // of this shared connection inside a transaction that nobody commits.
    EXPECT_EQ(Conn().GetValue("$TLEVEL"), "0");
    // The loaded model is a temporary that lives until the end of the full expression, so the
    // reference passed on stays valid during the comparison.
    ExpectSameClass(*before, *Load("Fix.RollKept"), "after the refused save");
    EXPECT_FALSE(ExistsOnServer("Fix.RollTwin"));

    // The same model is saved again under a free name. That works because the failed save left its
    // ServerName alone, so the old class is still found and replaced.
    changed->SetName("Fix.RollRenamed");
    ASSERT_TRUE(TClassStore(Conn()).Save(*changed));
    EXPECT_FALSE(ExistsOnServer("Fix.RollKept"));
    EXPECT_EQ(Load("Fix.RollRenamed")->Description, "changed");
}

TEST_F(ClassOnServer, DeleteRemovesTheClassAndItsFormBlobs)
{
    auto form = Session->NewClass("Fix.FormGone");
    form->Super = "%Library.TMFormClass";
    form->DesignStream = "object Form1: TForm1\r\n  Caption = 'x'\r\nend\r\n";
    form->HoldsForm = true; // set by whoever made the form
    ASSERT_TRUE(TClassStore(Conn()).Save(*form));
    // Makes sure that the model counts as a form before the delete, as the blobs checked below
    // belong to a form.
    ASSERT_TRUE(form->IsForm());
    // Blobs indexed by name: the class's own, two of its resources, and one of another class
    // whose name merely begins the same way.
    struct Case
    {
        QByteArray key;
        bool kept;
        QByteArray id;
    };
    QList<Case> cases = {{"Fix.FormGone", false, {}},
                         {"Fix.FormGone.Image1", false, {}},
                         {"Fix.FormGone.Report", false, {}},
                         {"Fix.FormGoneToo.x", true, {}}};
    // The loop takes the cases by reference, since the id the server hands out is stored in each
    // for the check after the delete.
    for (Case &c : cases) {
        c.id = Conn().GetValueRaw("$$CreateBLOB(\"" + c.key + "\")");
        // Text that is not a number converts to 0, so an error answer fails here, with the answer
        // printed.
        ASSERT_GT(c.id.toInt(), 0) << c.key.constData() << ": " << c.id.constData();
    }
    TClassStore(Conn()).Delete(*form, true);
    EXPECT_FALSE(ExistsOnServer("Fix.FormGone"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key.constData());
        // $d gives 0 for a node with neither value nor children, and another number otherwise. For
        // Fix.FormGoneToo.x the left side must be true, for the other three false.
        EXPECT_EQ(Conn().GetValueRaw("$d(^BLOB(" + c.id + "))") != "0", c.kept);
    }
}

TEST_F(ClassOnServer, DeleteAfterARenameRemovesTheOldName)
{
    auto c = Session->NewClass("Fix.OldName");
    c->Super = "%RegisteredObject";
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));
    c->SetName("Fix.NewName");
    // The server has never seen Fix.NewName, so the delete must go by the name the class was last
    // saved under.
    TClassStore(Conn()).Delete(*c, false);
    EXPECT_FALSE(ExistsOnServer("Fix.OldName"));

    // A save after a rename replaces the old name by the new one.
    auto d = Session->NewClass("Fix.Before");
    d->Super = "%RegisteredObject";
    ASSERT_TRUE(TClassStore(Conn()).Save(*d));
    d->SetName("Fix.After");
    ASSERT_TRUE(TClassStore(Conn()).Save(*d));
    EXPECT_FALSE(ExistsOnServer("Fix.Before"));
    EXPECT_TRUE(ExistsOnServer("Fix.After"));
    EXPECT_EQ(d->ServerName, QByteArray("Fix.After"));
}

// A class that holds both kinds of form: the design text is read once, not twice.
TEST_F(ClassOnServer, TheDesignTextOfAFormComesBackOnce)
{
    auto form = Session->NewClass("Fix.Form");
    form->Super = "%Library.TMFormClass,%Library.TMWebFormClass";
    const QByteArray design = "object DesignForm: TDesignForm\r\n  Caption = 'A \"quoted\" caption'\r\n"
                              "  object Button1: TButton\r\n  end\r\nend\r\n";
    // The first line of design is cut off and replaced. It is 30 characters long, so indexOf gives
    // 30 and the rest starts at 32, after the line break. What is saved thus opens with Form1:
    // TForm1, while the load must answer with DesignForm: TDesignForm.
    form->DesignStream = "object Form1: TForm1\r\n" + design.mid(design.indexOf("\r\n") + 2);
    form->HoldsForm = true;
    ASSERT_TRUE(TClassStore(Conn()).Save(*form));
    ASSERT_NE(form->GetMethod("DesignDefinition"), nullptr);
    // The form text is stored as method code, and the leading #if 0 keeps the compiler from
    // reading it as statements.
    EXPECT_EQ(form->GetMethod("DesignDefinition")->Code.first(), QByteArray("#if 0"));

    auto loaded = Load("Fix.Form");
    EXPECT_TRUE(loaded->HoldsForm);
    EXPECT_EQ(loaded->DesignStream, design);
    // Extracting again from a model that already has its design text must neither append to that
    // text nor empty it.
    TClassStore(Conn()).ExtractDesignDefinition(*loaded);
    EXPECT_EQ(loaded->DesignStream, design);
    EXPECT_TRUE(loaded->HoldsForm);
}

TEST_F(ClassOnServer, KeywordsOnlyLoadKeepsTheMembersAndReadsTheStorages)
{
    auto c = Session->NewClass("Fix.Keywords");
    c->Super = "%Persistent";
    c->AddProperty("Name")->Type = "%String";
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));
    ASSERT_TRUE(TClassStore(Conn()).Compile("Fix.Keywords", ""));

    auto model = Load("Fix.Keywords");
    ASSERT_EQ(model->Storages.Count(), 1); // generated by the compiler
    // The method was never saved, so the server could not supply it; finding it after the load
    // means the member list was kept.
    model->AddMethod("OnlyHere");
    // With the list emptied first, the single storage counted at the end can only have come from
    // the keywords-only load.
    model->Storages.Clear();
    // Writes straight into the class dictionary global, so the server and the model differ without
    // a save from this side.
    Conn().ExecuteRaw("s ^oddDEF(\"Fix.Keywords\",4)=\"changed on the server\"");
    ASSERT_TRUE(TClassStore(Conn()).Load(*model, true));
    EXPECT_EQ(model->Description, QByteArray("changed on the server"));
    EXPECT_NE(model->GetMethod("OnlyHere"), nullptr);
    EXPECT_EQ(model->Properties.Count(), 1);
    EXPECT_EQ(model->Storages.Count(), 1);
}

TEST_F(ClassOnServer, AMethodIsFetchedOnDemandWhileTheClassIsNotLoaded)
{
    auto c = Session->NewClass("Fix.OnDemand");
    c->Super = "%RegisteredObject";
    c->AddMethod("Present")->Code = {" q 42"};
    ASSERT_TRUE(TClassStore(Conn()).Save(*c));

    // This model has a name but was never loaded, so GetMethod has to go through the method loader
    // that NewClass installed.
    auto fresh = Session->NewClass("Fix.OnDemand");
    TCacheMethod *m = fresh->GetMethod("Present");
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->Code, TByteLines{" q 42"});
    EXPECT_EQ(fresh->GetMethod("Absent"), nullptr);
    // Only the method that was found is added to the model; the failed lookup of Absent leaves no
    // entry behind.
    EXPECT_EQ(fresh->Methods.Count(), 1);
}

// A class loads in the same requests whatever its size: ten times the members (many chunks of
// records) cost no request more, and every member arrives.
TEST_F(ClassOnServer, AClassOfTenTimesTheMembersLoadsInTheSameRequests)
{
    const struct
    {
        const char *name;
        int members;
    } sizes[] = {{"Fix.Wide", 200}, {"Fix.Wider", 2000}};
    QList<qint64> requests;
    for (const auto &size : sizes) {
        SCOPED_TRACE(size.name);
        auto saved = Session->NewClass(size.name);
        testsupport::FillWideClass(*saved, size.name, size.members);
        ASSERT_TRUE(TClassStore(Conn()).Save(*saved));

        // The model is made before the counter is attached and loaded directly, so only the
        // requests of the load itself are counted.
        auto loaded = Session->NewClass(size.name);
        qint64 sent = 0;
        Conn().OnRequestStarted = [&sent] { ++sent; };
        // The result is kept in a variable so that the handler, which refers to the local sent, is
        // removed before an ASSERT can leave the test.
        const bool opened = TClassStore(Conn()).Load(*loaded, false);
        Conn().OnRequestStarted = nullptr;
        ASSERT_TRUE(opened);
        requests.append(sent);
        EXPECT_EQ(loaded->Properties.Count(), saved->Properties.Count());
        // The counts are compared before GetMethod is called below, since that call could fetch a
        // missing method by itself and hide the gap.
        EXPECT_EQ(loaded->Methods.Count(), saved->Methods.Count());
        EXPECT_EQ(loaded->Queries.Count(), saved->Queries.Count());
        // The last method written is among the last records read.
        const TCacheMethod *lastSaved = saved->Methods.Items(saved->Methods.Count() - 1);
        const TCacheMethod *last = loaded->GetMethod(lastSaved->Name);
        ASSERT_TRUE(last);
        EXPECT_EQ(last->Code, lastSaved->Code);
    }
    ASSERT_EQ(requests.size(), 2);
    // Equal counts for 200 and 2000 members rule out a request per member or per chunk; the limit
    // of 4 then keeps both small.
    EXPECT_EQ(requests[1], requests[0]);
    EXPECT_LE(requests[0], 4);
}
