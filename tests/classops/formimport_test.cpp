// Importing form files as new form classes, end to end against the development server (version
// 5, where TForm1 is User.TForm1).
#include "editors/classops/formimport.h"

#include "classops/classops_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "classmodel/cachemembers.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formclassregistry.h"
#include "platform/forms/formtext.h"
#include "workspace/classdocument.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Opened without the Text flag, so the bytes come as they are and CR LF stays CR LF; the
// comparisons of design text rely on that. A file that does not open fails the test, and the empty
// result lets it run on.
QByteArray FormFixture(const QString &name)
{
    QFile f(QStringLiteral(KESTRIN_FIXTURES "/forms/") + name);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The design text as the server keeps it and a load gives it back: the first line names the
// design form.
QByteArray StoredDesign(const QByteArray &text)
{
    // Only the part before the first CR LF is replaced: object Form1: TForm1 becomes object
    // DesignForm: TDesignForm, and the rest follows unchanged with its line end.
    QByteArray t = text;
    return "object DesignForm: TDesignForm" + t.mid(t.indexOf("\r\n"));
}

// The fixture's recorder stays in place here, so the import's questions and statuses land in
// notes, and questions are answered No unless a test puts in another notifier. LoadFresh reads the
// server's copy beside the explorer's, as the two differ until a save.
class FormImportDevServer : public ClassExplorerDevServer
{
protected:
    // The class belongs to the fixture: the next call frees it, so a pointer from an earlier call
    // must not be used after that.
    TCacheClass *LoadFresh(const QByteArray &name)
    {
        fresh = std::make_unique<TCacheClass>();
        fresh->SetName(name);
        EXPECT_TRUE(TClassStore(conn).Load(*fresh, false));
        return fresh.get();
    }
    bool OnServer(const QByteArray &name) { return conn.GetValue("$d(^oddDEF(\"" + name + "\"))") != "0"; }

    std::unique_ptr<TCacheClass> fresh;
};

TEST_F(FormImportDevServer, ATextFormBecomesAnUnsavedFormClassThatSavesAsFormText)
{
    const QByteArray text = FormFixture(QStringLiteral("Form1.txt"));
    TFormImport import(*explorer);
    TCacheClass *cls = import.Import(QStringLiteral("/tmp/Form1.txt"), text);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->Name, "User.TForm1");
    EXPECT_EQ(cls->Super, "%Library.TMFormClass");
    EXPECT_TRUE(cls->IsForm());
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_FALSE(cls->ExistsOnServer);
    EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), cls);
    // On the list of form classes: a form class before the server knows it.
    EXPECT_TRUE(explorer->Workspace().IsFormClass("User.TForm1"));
    EXPECT_NE(Root("User.TForm1"), nullptr);
    EXPECT_EQ(explorer->Selected(), Root("User.TForm1"));
    EXPECT_EQ(notes.statuses.last(), QStringLiteral("Ready"));
    // The design is kept as a binary form resource named after the form's class.
    ASSERT_TRUE(TBinaryForm::HasResourceHeader(cls->DesignStream));
    // The length of 10 has to be given because of the zero bytes: three bytes, the six letters of
    // TFORM1 and the closing zero. The class name is in upper case here.
    EXPECT_TRUE(cls->DesignStream.startsWith(QByteArray("\xFF\x0A\x00TFORM1\x00", 10)));
    EXPECT_EQ(TFormText::Write(TBinaryForm::ReadResource(cls->DesignStream)), text);
    EXPECT_FALSE(OnServer("User.TForm1"));

    ASSERT_TRUE(explorer->SaveOneClass(*cls));
    ASSERT_TRUE(OnServer("User.TForm1"));
    TCacheClass *loaded = LoadFresh("User.TForm1");
    const TCacheMethod *design = loaded->GetMethod("DesignDefinition");
    ASSERT_NE(design, nullptr);
    // The server keeps the design as the code of a method: #if 0 first, then the design lines
    // behind a blank and a semicolon, so the indent of the Left line is still there after them.
    ASSERT_GE(design->Code.size(), 3);
    EXPECT_EQ(design->Code[0], "#if 0");
    EXPECT_EQ(design->Code[1], " ;object DesignForm: TDesignForm");
    EXPECT_EQ(design->Code[2], " ;  Left = 192");
    EXPECT_TRUE(loaded->IsForm());
    // What was a binary resource before the save comes back from a load as text. Comparing
    // standard strings makes a failure print readable text.
    EXPECT_EQ(loaded->DesignStream.toStdString(), StoredDesign(text).toStdString());
}

TEST_F(FormImportDevServer, ABinaryFormFileIsKeptAsItIs)
{
    const QByteArray file = TBinaryForm::WriteResource(TFormText::Read(FormFixture(QStringLiteral("nesting.txt"))), "TFORM1");
    // The class is named by the form inside, not by the file name Pages, and the extension counts
    // in upper case too.
    TCacheClass *cls = TFormImport(*explorer).Import(QStringLiteral("Pages.DFM"), file);
    ASSERT_NE(cls, nullptr);
    EXPECT_EQ(cls->DesignStream, file);
    ASSERT_TRUE(explorer->SaveOneClass(*cls));
    EXPECT_EQ(LoadFresh("User.TForm1")->DesignStream.toStdString(),
              StoredDesign(FormFixture(QStringLiteral("nesting.txt"))).toStdString());
}

TEST_F(FormImportDevServer, FormsThatDoNotReadMakeNoClass)
{
    // A resource that is whole but for one header byte, so the error can come from the header
    // alone.
    QByteArray brokenHeader = TBinaryForm::WriteResource(TFormText::Read(FormFixture(QStringLiteral("Form1.txt"))), "X");
    brokenHeader[1] = '\x0B';
    // Each case fails for a reason of its own: a component class that is not known, a damaged
    // header, a class name with an underscore, a first line that gives no class name, and a form
    // without its end.
    const struct
    {
        const char *file;
        QByteArray contents;
        const char *error;
    } cases[] = {
        {"Odd.txt",
         "object Form1: TForm1\r\n  object Foo1: TFooBar\r\n  end\r\nend\r\n", "Class TFooBar not found"},
        {"Form1.dfm", brokenHeader, "Invalid stream format"},
        {"Bad.txt", "object Form1: T_Form\r\nend\r\n", "Form class name 'T_Form' is not a valid class name."},
        {"Page.txt", "object TPage\r\nend\r\n", "Form class name '' is not a valid class name."},
        {"Half.txt", "object Form1: TForm1\r\n  Left = 1\r\n", "'end' expected"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.file);
        notes.statuses.clear();
        try {
            TFormImport(*explorer).Import(QString::fromLatin1(c.file), c.contents);
            // Reached only when Import returns without throwing. An exception of another type is
            // not caught here and fails the test as well.
            ADD_FAILURE() << "imported";
        } catch (const ETolvanUserError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.error))) << e.message().toStdString();
        }
        // value gives an empty string for an empty list, where last needs at least one entry. The
        // status must return to Ready after a failure too.
        EXPECT_EQ(notes.statuses.value(notes.statuses.size() - 1), QStringLiteral("Ready"));
        EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), nullptr);
        EXPECT_EQ(explorer->FindLoadedClass("User.T_Form"), nullptr);
    }
    // Another extension is not imported.
    EXPECT_EQ(TFormImport(*explorer).Import(QStringLiteral("Form1.pas"), FormFixture(QStringLiteral("Form1.txt"))), nullptr);
    EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), nullptr);
}

TEST_F(FormImportDevServer, OverridingForgetsTheStudiosCopyAndLeavesTheServersUntilSaved)
{
    const QByteArray form1 = FormFixture(QStringLiteral("Form1.txt"));
    TCacheClass *first = TFormImport(*explorer).Import(QStringLiteral("Form1.txt"), form1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(explorer->SaveOneClass(*first));
    const QByteArray serverDesign = LoadFresh("User.TForm1")->DesignStream;

    // Declining leaves the loaded class as it was.
    const QByteArray other = "object Form1: TForm1\r\n  Caption = 'Other'\r\nend\r\n";
    EXPECT_EQ(TFormImport(*explorer).Import(QStringLiteral("Form1.txt"), other), nullptr);
    EXPECT_EQ(notes.questions.last(), QStringLiteral("Class with the same name is already exists. Override it?"));
    EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), first);

    // From here the connection's questions and statuses go to this recorder, which agrees. The
    // pointer first is not used after the override, which replaces the class it points to.
    RecordingNotifier agreeing{conn, true};
    TCacheClass *second = TFormImport(*explorer).Import(QStringLiteral("Form1.txt"), other);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), second);
    EXPECT_EQ(agreeing.statuses.last(), QStringLiteral("Ready"));
    // Nothing went to the server.
    EXPECT_TRUE(OnServer("User.TForm1"));
    EXPECT_EQ(LoadFresh("User.TForm1")->DesignStream, serverDesign);

    // Closed without saving (the class document asks through the connection's notifier): the
    // studio drops its copy, the server keeps its own.
    agreeing.choice = TNotifier::TAnswer::No;
    ASSERT_TRUE(explorer->ForgetClass("User.TForm1"));
    EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), nullptr);
    EXPECT_TRUE(OnServer("User.TForm1"));
    EXPECT_EQ(LoadFresh("User.TForm1")->DesignStream, serverDesign);
}

TEST_F(FormImportDevServer, DecliningTheOverrideKeepsTheUnsavedImport)
{
    // No from the user, and No from a connection that has no notifier and only logs.
    for (const bool logged : {false, true}) {
        SCOPED_TRACE(logged ? "logged" : "asked");
        const QByteArray form1 = FormFixture(QStringLiteral("Form1.txt"));
        TCacheClass *first = TFormImport(*explorer).Import(QStringLiteral("Form1.txt"), form1);
        ASSERT_NE(first, nullptr);
        const QByteArray design = first->DesignStream;
        notes.questions.clear();
        notes.statuses.clear();
        // With no notifier on the connection the question counts as No. SetNotifier hands back the
        // former notifier, which is put in again right after the import, so the steps below run
        // with the recorder connected.
        TNotifier *previous = logged ? conn.SetNotifier(nullptr) : nullptr;
        const QByteArray other = "object Form1: TForm1\r\n  Caption = 'Other'\r\nend\r\n";
        EXPECT_EQ(TFormImport(*explorer).Import(QStringLiteral("Form1.txt"), other), nullptr);
        if (logged)
            conn.SetNotifier(previous);
        const QStringList asked{"Class with the same name is already exists. Override it?"};
        EXPECT_EQ(notes.questions, logged ? QStringList{} : asked);
        // Ready follows even when the user declines. The logged round leaves both lists empty
        // because the recorder is not connected during the import.
        EXPECT_EQ(notes.statuses, logged ? QStringList{} : QStringList({"Converting DFM definition...", "Ready"}));
        // The first import stands as it was: loaded, unsaved, in the tree and selected.
        EXPECT_EQ(explorer->FindLoadedClass("User.TForm1"), first);
        EXPECT_TRUE(ClassModified(*first));
        EXPECT_EQ(first->DesignStream, design);
        ASSERT_NE(Root("User.TForm1"), nullptr);
        EXPECT_EQ(explorer->Selected(), Root("User.TForm1"));
        EXPECT_FALSE(OnServer("User.TForm1"));
        // Ends the round with no such class loaded. Otherwise the first import of the next round
        // would itself meet the name, be declined and return null.
        ASSERT_TRUE(explorer->ForgetClass("User.TForm1"));
        EXPECT_EQ(Root("User.TForm1"), nullptr);
    }
}

} // namespace

namespace {

TEST_F(FormImportDevServer, TheDemoFormClassLoadsAsAForm)
{
    TCacheClass *demo = LoadFresh("Demo.PersonForm");
    EXPECT_TRUE(demo->IsForm());
    const TFormObject form = TFormText::Read(demo->DesignStream);
    EXPECT_EQ(form.ClassName, "TDesignForm");
    ASSERT_NE(form.Find("Button1"), nullptr);
    EXPECT_EQ(form.Find("Button1")->Property("OnClick")->Value.Text, "Button1Click");
    for (const char *name : {"Label1", "Edit1", "MainMenu1", "N1", "N2"})
        EXPECT_NE(form.Find(name), nullptr) << name;
    EXPECT_EQ(form.Find("MainMenu1")->Children.size(), 2);
    // The check reports by throwing, so no exception means the registry knows the component
    // classes the form uses.
    EXPECT_NO_THROW(TFormClassRegistry::Instance().CheckClasses(form));
    // Written back it is the text the server keeps.
    EXPECT_EQ(TFormText::Write(form), demo->DesignStream);
}

} // namespace
