// The project's two stores end to end against the development server: save, open, existence,
// deletion, the refusals that come before any request, and the pictures' blobs.

#include "project_fixture.h"

#include "connection/blob.h"
#include "connection/cacheobjecterror.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"
#include "support/largeproject.h"
#include "support/recordingnotifier.h"

#include <QBuffer>

using namespace projecttest;
using testsupport::RecordingNotifier;

namespace {

class ProjectStore : public ServerTest
{
protected:
    void SetUp() override
    {
        ServerTest::SetUp();
        // The connection is touched only when the shared server exists; without this test the
        // set-up itself would use a missing one.
        if (Shared)
            notes.Attach(Conn());
    }
    // Reads the stored bytes past the project model, so a test sees what is on the server. An
    // empty answer is ambiguous: it can mean an empty blob or, as the lock test shows, one that
    // could not be read.
    QByteArray Blob(const QByteArray &name)
    {
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        ReadNamedBlob(Conn(), name, data);
        return data.data();
    }
    bool BlobExists(const QByteArray &name) { return NamedBlobId(Conn(), name) > 0; }
    // Opens the project into a new object, so what the tests compare came from the server and not
    // from the object that was saved.
    std::unique_ptr<TTolvanProject> Reopen(const QByteArray &name)
    {
        auto p = NewProject(name);
        EXPECT_TRUE(p->Open());
        return p;
    }
    RecordingNotifier notes;
};

// Keeps the collection's order, so comparing the result with a list checks the order of the items
// as well as their names.
QList<QByteArray> Names(const auto &items)
{
    QList<QByteArray> out;
    for (const auto &item : items)
        out.append(item->Name);
    return out;
}

TEST_F(ProjectStore, SavedProjectOpensWholeInSubscriptOrder)
{
    auto saved = NewProject("Sample");
    FillSample(*saved);
    saved->Modified = true;
    saved->Save();
    EXPECT_FALSE(saved->Modified);

    auto p = Reopen("Sample");
    EXPECT_EQ(p->AppTitle, saved->AppTitle);
    EXPECT_EQ(p->Description, saved->Description);
    EXPECT_EQ(p->HelpFile, "help.chm");
    EXPECT_EQ(p->MainIcon, "main.ico");
    EXPECT_EQ(p->MainLocale, "ru");
    EXPECT_EQ(p->AppLogo, "logo.bmp");
    EXPECT_EQ(p->AppLogoTime, 3000);
    EXPECT_TRUE(p->RunSingleCopy);
    EXPECT_EQ(p->PrePostRoutine, "PrePost.MAC");
    EXPECT_EQ(p->HookRoutine, "Hook.MAC");
    EXPECT_EQ(p->MainForm, "Demo.Main");
    EXPECT_EQ(p->AUTO, (QList<QByteArray>{"Demo.Aux=AuxForm", "Demo.Main=MainForm"}));
    EXPECT_EQ(Names(p->Classes), (QList<QByteArray>{"Demo.Alpha", "Demo.Main", "Demo.Zeta"}));
    EXPECT_EQ(p->FindClass("Demo.Zeta")->Folder, "Forms\\Inner");
    EXPECT_EQ(p->FindClass("Demo.Main")->Folder, "Forms");
    ASSERT_EQ(p->StringTables.Count(), 2);
    EXPECT_EQ(p->StringTables.Items(0)->Locale, "en");
    EXPECT_EQ(p->StringTables.Items(0)->Strings, (QList<QByteArray>{"bye=Good \"bye\"", "hello=Hello"}));
    EXPECT_EQ(p->StringTables.Items(1)->Locale, "ru");
    EXPECT_EQ(p->StringTables.Items(1)->Strings,
              (QList<QByteArray>{S("a\"q=Текст с \"кавычками\""), S("b=Привет, \"мир\"")}));
    EXPECT_EQ(Names(p->Includes), (QList<QByteArray>{"Defs.INC"}));
    EXPECT_EQ(Names(p->Routines), (QList<QByteArray>{"Basic.BAS", "Calc.INT", "Zed.MAC"}));
    EXPECT_EQ(Names(p->Globals), (QList<QByteArray>{"AData", "ZData"}));
    EXPECT_EQ(Names(p->CSP), (QList<QByteArray>{"/csp/user/a.csp", "/csp/user/b.csp"}));
    EXPECT_EQ(p->FindCSP("/csp/user/b.csp")->Path, "C:\\csp\\user\\b.csp");
    EXPECT_EQ(Names(p->Images), (QList<QByteArray>{"back.bmp", "logo.bmp"}));
    EXPECT_EQ(p->FindImage("logo.bmp")->Data(), saved->FindImage("logo.bmp")->Data());
    EXPECT_EQ(p->FindImage("back.bmp")->Data(), saved->FindImage("back.bmp")->Data());
    EXPECT_EQ(p->FindIcon("main.ico")->Data(), saved->FindIcon("main.ico")->Data());
    EXPECT_FALSE(p->Modified);
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();

    // The page without a stored path got one from the project class, and the next save keeps it.
    const QByteArray filled = p->FindCSP("/csp/user/a.csp")->Path;
    // The expected path is asked from the server's own method instead of being written here, so
    // the test does not depend on where the server is installed.
    EXPECT_EQ(filled, Conn().GetValue("##class(%Library.TLProject).GetFileNameByUrl(\"/csp/user/a.csp\")"));
    EXPECT_FALSE(filled.isEmpty());
    // Opening fills the path in memory and writes nothing: the stored node is still empty here,
    // and it takes the save below to put the path there.
    EXPECT_EQ(Conn().GetValue("^TLProject(\"Sample\",\"CSP pages\",\"/csp/user/a.csp\")"), "");
    p->Save();
    EXPECT_EQ(Conn().GetValue("^TLProject(\"Sample\",\"CSP pages\",\"/csp/user/a.csp\")"), filled);
}

TEST_F(ProjectStore, TheDemoNamespaceHasADemoProject)
{
    auto p = Reopen("Demo");
    EXPECT_EQ(p->FindClass("Demo.Person")->Folder, "Model");
    EXPECT_EQ(p->FindClass("Demo.Address")->Folder, "Model\\Parts");
    ASSERT_NE(p->FindRoutine("DemoHello.INT"), nullptr);
    // 10 means that the node has descendants but no value of its own, so the routine named in the
    // project does exist on the server.
    EXPECT_EQ(Conn().GetValue("$d(^ROUTINE(\"DemoHello\"))"), "10");
    EXPECT_NE(p->FindGlobal("^Demo.PersonD"), nullptr);
    EXPECT_EQ(p->FindGlobal("Demo.PersonD"), nullptr) << "the global is named with its caret";
    ASSERT_NE(p->FindImage("logo.bmp"), nullptr);
    EXPECT_TRUE(p->FindImage("logo.bmp")->Data().startsWith("BM"));
    ASSERT_EQ(p->StringTables.Count(), 1);
    EXPECT_EQ(p->StringTables.Items(0)->Strings, (QList<QByteArray>{"bye=Good bye", "hello=Hello"}));
    EXPECT_EQ(p->MainLocale, "en");
}

TEST_F(ProjectStore, ShortClassNamesComeBackQualified)
{
    auto saved = NewProject("Short");
    saved->AddClass("Person");
    // A percent name without a package belongs to %Library, while a plain one such as "Person"
    // gets the User package. The same qualification has to reach the AUTO lines and MainForm, or
    // they would no longer match the class list.
    saved->AddClass("%Persistent");
    saved->AUTO = {"Person=P"};
    saved->MainForm = "Person";
    saved->Save();
    auto p = Reopen("Short");
    EXPECT_EQ(Names(p->Classes), (QList<QByteArray>{"%Library.Persistent", "User.Person"}));
    EXPECT_EQ(p->AUTO, QList<QByteArray>{"User.Person=P"});
    EXPECT_EQ(p->MainForm, "User.Person");
    // The main form's node holds its variable from the AUTO lines.
    EXPECT_EQ(TCacheList(Conn().GetValue("^TLProject(\"Short\",\"MainForm\")")).Item(2), "P");
}

TEST_F(ProjectStore, HeaderNodeHoldsTheSignatureAndTheNameAsStrings)
{
    // A quote in the name has to be doubled wherever the name is put into a subscript, and must
    // still be stored as a single one.
    auto p = NewProject("Q\"x");
    p->Save();
    // Each list element is a length byte that counts itself and the type byte, the type byte 01
    // for a string, then the characters. The four letters of the signature give 06, and the three
    // characters of the name give 05.
    EXPECT_EQ(Conn().GetValue("^TLProject(\"Q\"\"x\")").toHex(' '), "06 01 54 4c 56 50 05 01 51 22 78");
    EXPECT_TRUE(p->ProjectExists("Q\"x"));
    auto q = Reopen("Q\"x");
    EXPECT_EQ(q->Name, "Q\"x");
}

TEST_F(ProjectStore, OpenTwiceLeavesEveryItemOnce)
{
    auto saved = NewProject("Twice");
    FillSample(*saved);
    saved->Save();
    auto p = Reopen("Twice");
    // Opening the same object again has to empty its collections first. Otherwise the three
    // classes read the first time would be six now.
    ASSERT_TRUE(p->Open());
    EXPECT_EQ(p->Classes.Count(), 3);
    EXPECT_EQ(p->AUTO.size(), 2);
    EXPECT_EQ(p->StringTables.Count(), 2);
    EXPECT_EQ(p->StringTables.Items(0)->Strings.size(), 2);
    EXPECT_EQ(p->Images.Count(), 2);
    EXPECT_EQ(p->Icons.Count(), 1);
    EXPECT_EQ(p->Routines.Count(), 3);
    EXPECT_EQ(p->CSP.Count(), 2);
}

TEST_F(ProjectStore, ForeignOrMissingHeadersAreInvalidAndMissingNumbersDefault)
{
    auto saved = NewProject("Original");
    saved->AddRoutine("R.MAC");
    saved->Save();
    // The merge copies the header too, so the node "Copied" holds the name "Original". A header
    // must name the project it is stored under, so this one is refused.
    Conn().Execute("m ^TLProject(\"Copied\")=^TLProject(\"Original\")");
    Conn().Execute("s ^TLProject(\"NoHeader\",\"AppTitle\")=\"x\"");
    // Signature and name are right, but a third element makes the header invalid: it must have
    // exactly two.
    Conn().Execute("s ^TLProject(\"Three\")=$lb(\"TLVP\",\"Three\",\"x\")");
    for (const QByteArray name : {"Copied", "NoHeader", "Three", "Absent"}) {
        auto p = NewProject(name);
        try {
            p->Open();
            ADD_FAILURE() << name.constData() << " opened";
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), "Invalid format of project global.") << name.constData();
        }
    }

    Conn().Execute("s ^TLProject(\"Bare\")=$lb(\"TLVP\",\"Bare\")");
    auto p = NewProject("Bare");
    // Values a stored project could have left behind. Opening must replace them when the nodes are
    // missing: the logo time becomes -1, not the 0 of a new project, and the flag becomes false.
    p->AppLogoTime = 5;
    p->RunSingleCopy = true;
    ASSERT_TRUE(p->Open());
    EXPECT_EQ(p->AppLogoTime, -1);
    EXPECT_FALSE(p->RunSingleCopy);
    EXPECT_EQ(p->Classes.Count(), 0);
}

TEST_F(ProjectStore, RenamedOntoAStoredProjectAsksUnlessForced)
{
    NewProject("Taken")->Save();
    // The order matters: the unforced save must leave "Taken" empty, which can be seen only before
    // the forced one puts its global there.
    for (const bool force : {false, true}) {
        auto p = NewProject("Mine");
        // OldName stays "Mine", and this difference is what makes the save ask before it replaces
        // a project of another name.
        p->Name = "Taken";
        p->AddGlobal("G");
        notes.questions.clear();
        p->Save(force);
        EXPECT_EQ(notes.questions.size(), force ? 0 : 1);
        // The notifier answers No: only the forced save replaces the stored project.
        EXPECT_EQ(Reopen("Taken")->Globals.Count(), force ? 1 : 0);
        // OldName follows the new name once the save is done. After the answer No it still names
        // the project this object came from.
        EXPECT_EQ(p->OldName, force ? "Taken" : "Mine");
    }
}

// Saving under another name writes a second project and leaves the first as it was.
TEST_F(ProjectStore, SaveAsWritesTheNewNameAndKeepsTheOldProject)
{
    auto p = NewProject("Before");
    p->AddImage("a.bmp")->SetData("old bytes");
    p->Save();
    // The target exists already, so this is a replacement that Save would have asked about.
    NewProject("After")->Save();
    p->FindImage("a.bmp")->SetData("new bytes");
    notes.questions.clear();
    p->SaveAs("After");
    EXPECT_TRUE(notes.questions.isEmpty()) << "SaveAs replaces without asking";
    EXPECT_EQ(p->OldName, "After");
    // A blob is named after the project and the picture, joined by a dot. Saving under the new
    // name therefore writes another blob, and the changed bytes do not reach the old project.
    EXPECT_EQ(Blob("Before.a.bmp"), "old bytes");
    EXPECT_EQ(Blob("After.a.bmp"), "new bytes");
    EXPECT_EQ(Reopen("Before")->Images.Count(), 1);
    EXPECT_EQ(Reopen("After")->FindImage("a.bmp")->Data(), "new bytes");
}

TEST_F(ProjectStore, DeleteRemovesTheSubtreeAndThePicturesBlobsEitherWay)
{
    // Both ways of deleting, through the project class on the server and without it, must leave
    // the same result.
    for (const bool hasClass : {true, false}) {
        const QByteArray name = hasClass ? "Gone1" : "Gone2";
        auto p = NewProject(name, hasClass);
        p->AddImage("a.bmp")->SetData("AAAA");
        p->AddIcon("b.ico")->SetData("BBBB");
        p->Save();
        ASSERT_TRUE(p->ProjectExists(name));
        ASSERT_TRUE(BlobExists(name + ".a.bmp"));
        TTolvanProject::DeleteProject(Conn(), name, hasClass);
        // 0 means neither a value nor descendants, so no part of the project is left in the
        // global.
        EXPECT_EQ(Conn().GetValue("$d(^TLProject(\"" + name + "\"))"), "0");
        EXPECT_FALSE(BlobExists(name + ".a.bmp"));
        EXPECT_FALSE(BlobExists(name + ".b.ico"));
        EXPECT_FALSE(NewProject("x", true)->ProjectExists(name));
        EXPECT_FALSE(NewProject("x", false)->ProjectExists(name));
    }
}

// "A.B" with picture "C.bmp" and "A" with picture "B.C.bmp" would share the blob "A.B.C.bmp".
TEST_F(ProjectStore, PictureBlobsSharedAcrossProjectsAreRefusedNamingBoth)
{
    auto first = NewProject("A.B");
    first->AddImage("C.bmp")->SetData("first picture");
    first->Save();
    auto second = NewProject("A");
    second->AddImage("B.C.bmp")->SetData("second picture");
    second->Modified = true;
    try {
        second->Save();
        ADD_FAILURE() << "saved";
    } catch (const ETolvanUserError &e) {
        EXPECT_TRUE(e.message().contains("\"A.B\"")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("Project \"A\"")) << e.message().toStdString();
    }
    EXPECT_TRUE(second->Modified);
    // The refusal comes before the project is written, so not even a header of "A" is stored.
    EXPECT_FALSE(second->ProjectExists("A"));
    EXPECT_EQ(Blob("A.B.C.bmp"), "first picture");

    // Deleting a project never takes a blob another project lists.
    Conn().Execute("s ^TLProject(\"A\")=$lb(\"TLVP\",\"A\"),^TLProject(\"A\",\"Images\",\"B.C.bmp\")=\"\"");
    TTolvanProject::DeleteProject(Conn(), "A", false);
    EXPECT_EQ(Blob("A.B.C.bmp"), "first picture");
    EXPECT_EQ(notes.messages.size(), 1);
}

// A removed picture's blob stays; a picture of that name added later writes into it.
TEST_F(ProjectStore, PictureBlobsAreWrittenInPlace)
{
    auto p = NewProject("Pics");
    p->AddImage("x.bmp")->SetData("one");
    p->Save();
    // The id is kept to show at the end that the blob was rewritten and not replaced by a new one
    // of the same name.
    const qint32 id = NamedBlobId(Conn(), "Pics.x.bmp");
    p->Images.Delete(0);
    p->Save();
    EXPECT_EQ(Blob("Pics.x.bmp"), "one");
    // Empty data is the telling case for writing in place: the old three bytes have to be cut off,
    // not just overwritten from the start.
    p->AddImage("x.bmp")->SetData(QByteArray());
    p->Save();
    EXPECT_EQ(NamedBlobId(Conn(), "Pics.x.bmp"), id);
    EXPECT_EQ(Blob("Pics.x.bmp"), "");
}

// Takes its list by value and sorts that copy. Opened items come in subscript order and saved ones
// in the order they were added, so both sides are sorted before they are compared.
QList<QByteArray> Sorted(QList<QByteArray> names)
{
    std::sort(names.begin(), names.end());
    return names;
}

// Item lists far past one list's length (2,000 items outgrew it) save and open whole, through
// the project class and the global alike.
TEST_F(ProjectStore, ProjectsOfThousandsOfItemsSaveAndOpenWhole)
{
    for (const int items : {2000, 10000}) {
        const QByteArray name = "Large" + QByteArray::number(items);
        auto saved = NewProject(name);
        testsupport::FillLargeProject(*saved, items);
        ASSERT_NO_THROW(saved->Save()) << items;
        // Asks the server's class directly, which shows that the project is recognised there and
        // not only by this client.
        EXPECT_EQ(Conn().GetValue("##class(%TLProject).CheckExistsProject(\"" + name + "\")"), "1");

        auto p = Reopen(name);
        EXPECT_EQ(p->Classes.Count() + p->Routines.Count() + p->Globals.Count() + p->CSP.Count(), items);
        EXPECT_EQ(Sorted(Names(p->Classes)), Sorted(Names(saved->Classes))) << items;
        EXPECT_EQ(Sorted(Names(p->Routines)), Sorted(Names(saved->Routines))) << items;
        EXPECT_EQ(Sorted(Names(p->Globals)), Sorted(Names(saved->Globals))) << items;
        EXPECT_EQ(Sorted(Names(p->CSP)), Sorted(Names(saved->CSP))) << items;
        // The first class and the one at items / 2 - 1, which is 999 for 2000 items, so an item
        // far down the list is checked for its folder as well.
        for (const int i : {0, items / 2 - 1}) {
            const TFormItem *c = saved->Classes.Items(i);
            ASSERT_NE(p->FindClass(c->Name), nullptr) << c->Name.constData();
            EXPECT_EQ(p->FindClass(c->Name)->Folder, c->Folder);
        }
        const TCSPItem *page = saved->CSP.Items(saved->CSP.Count() - 1);
        EXPECT_EQ(p->FindCSP(page->Name)->Path, page->Path);
        EXPECT_EQ(p->MainForm, saved->MainForm);
        // A second save over the stored one replaces it and leaves no item twice.
        p->RemoveGlobal(p->Globals.Items(0)->Name);
        ASSERT_NO_THROW(p->Save());
        EXPECT_EQ(Reopen(name)->Globals.Count(), saved->Globals.Count() - 1);
        TTolvanProject::DeleteProject(Conn(), name, true);
    }
}

// A store without the project class walks the pictures itself: thousands of names are more than
// one answer holds.
TEST_F(ProjectStore, DeletingWithoutTheProjectClassTakesAProjectOfThousandsOfPictures)
{
    // The remainder of i by 2 picks the collection: odd numbers go to Images and even ones to
    // Icons, 1500 each. Writing the nodes directly avoids making 3000 pictures, so these names
    // have no blobs, and the deletion must not fail on that.
    Conn().Execute("k ^TLProject(\"ManyPictures\") s ^TLProject(\"ManyPictures\")=$lb(\"TLVP\",\"ManyPictures\") "
                   "f i=1:1:3000 s ^TLProject(\"ManyPictures\",$s(i#2:\"Images\",1:\"Icons\"),\"picture number \"_i_\".bmp\")=\"\"");
    ASSERT_NO_THROW(TTolvanProject::DeleteProject(Conn(), "ManyPictures", false));
    EXPECT_EQ(Conn().GetValue("$d(^TLProject(\"ManyPictures\"))"), "0");
}

TEST_F(ProjectStore, LockedPictureBlobsAreReportedAndNeverOverwritten)
{
    auto saved = NewProject("Locked");
    saved->AddImage("held.bmp")->SetData("the real bytes");
    saved->AddImage("free.bmp")->SetData("free");
    saved->Save();
    const qint32 id = NamedBlobId(Conn(), "Locked.held.bmp");
    // A lock belongs to the server process that took it and does not hold up that same process, so
    // the blob has to be locked from a second connection.
    auto other = Shared->Connect(Shared->Server.port());
    other->Execute("l +^BLOB(" + QByteArray::number(id) + ")");
    // No waiting for the lock, so reads and saves of the held blob give up at once.
    Conn().SetBlobLockTimeOut(0);

    // Opened while the blob is held: reported, and the next save leaves the blob alone.
    auto p = Reopen("Locked");
    EXPECT_TRUE(p->FindImage("held.bmp")->Unread());
    EXPECT_EQ(p->UnreadPictures(), QList<QByteArray>{"held.bmp"});
    EXPECT_TRUE(notes.messages.join('\n').contains("held.bmp")) << notes.messages.join('\n').toStdString();
    p->AppTitle = "changed";
    // This save succeeds although the blob is still held, because an unread picture is left out of
    // the writing. Its empty data must not replace the real bytes.
    p->Save();
    EXPECT_EQ(Blob("Locked.held.bmp"), "") << "read while held";

    // A picture read whole whose blob is held at save: the save is refused and nothing changes.
    other->Execute("l");
    EXPECT_EQ(Blob("Locked.held.bmp"), "the real bytes");
    auto q = Reopen("Locked");
    EXPECT_EQ(q->FindImage("held.bmp")->Data(), "the real bytes");
    EXPECT_EQ(q->AppTitle, "changed");
    other->Execute("l +^BLOB(" + QByteArray::number(id) + ")");
    // This picture was read whole, so its new bytes must be written. Leaving it out silently would
    // lose the user's change, hence the error below.
    q->FindImage("held.bmp")->SetData("new bytes");
    q->AppTitle = "again";
    q->Modified = true;
    bool afterSave = false;
    q->OnAfterSave = [&](TTolvanProject &, const QByteArray &) { afterSave = true; };
    EXPECT_THROW(q->Save(), ECacheObjectError);
    EXPECT_TRUE(q->Modified);
    EXPECT_FALSE(afterSave);
    // Released before the checks, since a read of the held blob would come back empty, as it did
    // above.
    other->Execute("l");
    Conn().SetBlobLockTimeOut(10);
    EXPECT_EQ(Blob("Locked.held.bmp"), "the real bytes");
    // The title "again" was part of the refused save and must not be stored, so the server still
    // has the one from the save before.
    EXPECT_EQ(Reopen("Locked")->AppTitle, "changed");
}

} // namespace
