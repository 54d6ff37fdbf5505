// A class as a document against the development server: a read leaves it clean, an edit makes it
// modified and its Undo clean again, a save writes it and keeps the server's stamp, a reload drops
// the edits, and a second connection's save shows as a newer stamp on the server.
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "connection/blob_devserver_fixture.h"
#include "listcodec/tolvanerror.h"

#include <gtest/gtest.h>

#include <QThread>

using namespace testsupport;

namespace {

class ClassDocumentDevServer : public ConnectedDevServer
{
protected:
    // The document of a class of the namespace, read from the server.
    TClassDocument &Open(TWorkspace &workspace, const QByteArray &name)
    {
        workspace.ReadServerMajorVersion();
        TCacheClass *cls = workspace.AddListedClass(name);
        workspace.OpenClass(name, false);
        TClassDocument *document = workspace.Classes().DocumentOf(cls);
        EXPECT_NE(document, nullptr);
        return *document;
    }
};

TEST_F(ClassDocumentDevServer, ReadCleanEditModifiedUndoCleanSaveCleanReloadDrops)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    TClassDocument &person = Open(workspace, "Demo.Person");
    TCacheClass &cls = person.Class();
    ASSERT_TRUE(cls.Loaded);
    EXPECT_EQ(person.Name(), "Demo.Person");
    EXPECT_EQ(person.Kind(), TDocumentKind::Class);
    EXPECT_FALSE(person.Modified()) << "a class as read is clean";
    EXPECT_FALSE(person.ReadOnly());
    ASSERT_FALSE(person.TimeStamp().isEmpty());
    EXPECT_EQ(person.ServerTimeStamp(), person.TimeStamp()) << "the stamp read is the server's, exactly";

    // An edit marks it, its one Undo takes the mark back.
    ClassEdits::AddMember(cls, ckProperty, "Nickname");
    EXPECT_TRUE(person.Modified());
    person.Undo().Undo();
    EXPECT_FALSE(person.Modified());
    EXPECT_EQ(cls.GetProperty("Nickname"), nullptr);

    // A save writes the edit and leaves the class clean with the new stamp.
    MemberAs<TCacheProperty>(ClassEdits::AddMember(cls, ckProperty, "Nickname"))->Type = "%String";
    ASSERT_TRUE(person.Modified());
    ASSERT_TRUE(person.Save());
    EXPECT_FALSE(person.Modified());
    EXPECT_EQ(person.ServerTimeStamp(), person.TimeStamp());
    {
        TObjectLocks otherLocks(conn);
        TWorkspace other(conn, otherLocks);
        TClassDocument &read = Open(other, "Demo.Person");
        EXPECT_NE(read.Class().GetProperty("Nickname"), nullptr) << "the save reached the server";
    }
    // Undo below the saved state is a change from what the server holds.
    person.Undo().Undo();
    EXPECT_TRUE(person.Modified());

    // A save the store refuses is shown and answers false, as every document's save; the class
    // stays modified, its edit still to undo.
    ClassEdits::AddMember(cls, ckProperty, "Bad|Name");
    const int entries = person.Undo().Count();
    notes.messages.clear();
    EXPECT_FALSE(person.Save());
    EXPECT_EQ(notes.messages.size(), 1);
    EXPECT_TRUE(person.Modified());
    EXPECT_EQ(person.Undo().Count(), entries);
    person.Undo().Undo();

    // A reload drops the edits and what there was to undo.
    person.Reload();
    EXPECT_FALSE(person.Modified());
    EXPECT_FALSE(person.Undo().CanUndo());
    EXPECT_NE(cls.GetProperty("Nickname"), nullptr);
}

// The closing question about a modified class, answered each way: Cancel keeps everything and
// stops the closing, No gives the lock back and keeps the edits (the caller drops them; a later
// Cancel loses nothing), Yes saves.
TEST_F(ClassDocumentDevServer, TheClosingQuestionCancelsKeepsTheEditsOnNoAndSavesOnYes)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    TClassDocument &person = Open(workspace, "Demo.Person");
    TCacheClass &cls = person.Class();
    TMConnect other;
    ConnectedDevServer::Open(other);
    const auto otherCanLock = [&other] {
        other.ExecuteRaw("Lock +^oddDEF(\"Demo.Person\"):0 s r=$T");
        const bool locked = other.GetValue("r") == "1";
        if (locked)
            other.ExecuteRaw("Lock -^oddDEF(\"Demo.Person\")");
        return locked;
    };
    MemberAs<TCacheProperty>(ClassEdits::AddMember(cls, ckProperty, "Offered"))->Type = "%String";
    ASSERT_TRUE(person.TakeEditLock());
    ASSERT_FALSE(otherCanLock()) << "the fixture holds the lock of the first change";

    struct Case
    {
        TNotifier::TAnswer answer;
        bool closes, modified, lockHeld;
    };
    for (const Case &c :
         {Case{TNotifier::TAnswer::Cancel, false, true, true}, Case{TNotifier::TAnswer::No, true, true, false},
          Case{TNotifier::TAnswer::Yes, true, false, false}}) {
        SCOPED_TRACE(int(c.answer));
        notes.questions.clear();
        notes.choice = c.answer;
        EXPECT_EQ(person.OfferSave(), c.closes);
        EXPECT_EQ(notes.questions, QStringList{TClassDocument::ChangedQuestion("Demo.Person")});
        EXPECT_EQ(person.Modified(), c.modified);
        EXPECT_TRUE(cls.Loaded);
        EXPECT_NE(cls.GetProperty("Offered"), nullptr) << "no answer drops the edit here";
        EXPECT_EQ(otherCanLock(), !c.lockHeld);
    }
    TObjectLocks otherLocks(conn);
    TWorkspace read(conn, otherLocks);
    EXPECT_NE(Open(read, "Demo.Person").Class().GetProperty("Offered"), nullptr) << "Yes saved it";
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();

    // A clean class is not asked about.
    notes.questions.clear();
    EXPECT_TRUE(person.OfferSave());
    EXPECT_TRUE(notes.questions.isEmpty());
}

// The editor's part of a save, recorded: what it heard, in order, and whether it refuses.
class TRecordedHooks : public TClassSaveHooks
{
public:
    QStringList heard;
    bool refuse = false;
    bool modifiedWhileWriting = false;

    bool BeforeSave(TClassDocument &document) override
    {
        heard << QStringLiteral("before %1").arg(QString::fromLatin1(document.Name()));
        return !refuse;
    }
    void Writing(TClassDocument &document) override
    {
        heard << QStringLiteral("writing");
        modifiedWhileWriting = document.Modified();
    }
    void Written(TClassDocument &document, bool saved) override
    {
        heard << (saved ? QStringLiteral("written") : QStringLiteral("failed"));
        EXPECT_EQ(document.Modified(), !saved) << "a write that ended is clean exactly when it was saved";
    }
};

TEST_F(ClassDocumentDevServer, TheEditorsHooksGoAroundTheWriteAndMayRefuseIt)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    TClassDocument &person = Open(workspace, "Demo.Person");
    TCacheClass &cls = person.Class();
    const QByteArray read = person.TimeStamp();
    TRecordedHooks hooks;

    // Refused before the save hooks: nothing is written and the edit stays to undo.
    hooks.refuse = true;
    MemberAs<TCacheProperty>(ClassEdits::AddMember(cls, ckProperty, "Hooked"))->Type = "%String";
    EXPECT_FALSE(person.Save(&hooks));
    EXPECT_EQ(hooks.heard, QStringList{"before Demo.Person"});
    EXPECT_TRUE(person.Modified());
    {
        TObjectLocks otherLocks(conn);
        TWorkspace other(conn, otherLocks);
        EXPECT_EQ(Open(other, "Demo.Person").Class().GetProperty("Hooked"), nullptr) << "a refused save wrote nothing";
    }

    // A write the store refuses is heard as failed; the class stays modified.
    hooks.refuse = false;
    hooks.heard.clear();
    ClassEdits::AddMember(cls, ckProperty, "Bad|Name");
    EXPECT_THROW(person.Save(&hooks), ETolvanUserError);
    EXPECT_EQ(hooks.heard, (QStringList{"before Demo.Person", "writing", "failed"}));
    EXPECT_TRUE(person.Modified());
    person.Undo().Undo();

    // A save: the class is written and clean; the new stamp is the editor's to read.
    hooks.heard.clear();
    ASSERT_TRUE(person.Save(&hooks));
    EXPECT_EQ(hooks.heard, (QStringList{"before Demo.Person", "writing", "written"}));
    EXPECT_TRUE(hooks.modifiedWhileWriting);
    EXPECT_FALSE(person.Modified());
    EXPECT_EQ(person.TimeStamp(), read) << "the document leaves the stamp to the editor's hooks";
    {
        TObjectLocks otherLocks(conn);
        TWorkspace other(conn, otherLocks);
        EXPECT_NE(Open(other, "Demo.Person").Class().GetProperty("Hooked"), nullptr) << "the save reached the server";
    }

    // Edits kept over a change on the server are marked for the next save's question until a
    // save or a reload ends them; the document's own save keeps the server's new stamp.
    for (const bool reload : {false, true}) {
        SCOPED_TRACE(reload ? "reload" : "save");
        ClassEdits::ChangeClass(cls, [&] { cls.Description = reload ? "dropped" : "kept"; });
        person.KeepOverServerChange(person.ServerTimeStamp());
        EXPECT_TRUE(person.KeptOverServerChange());
        if (reload)
            person.Reload();
        else
            ASSERT_TRUE(person.Save());
        EXPECT_FALSE(person.KeptOverServerChange());
        EXPECT_FALSE(person.Modified());
        EXPECT_EQ(person.TimeStamp(), person.ServerTimeStamp());
    }
}

TEST_F(ClassDocumentDevServer, ASecondConnectionsSaveShowsAsANewerStampUntilKept)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    TClassDocument &mine = Open(workspace, "Demo.Person");
    const QByteArray read = mine.TimeStamp();
    ASSERT_FALSE(read.isEmpty());

    // Stamps count whole seconds: the other save comes in a later one.
    QThread::msleep(1100);
    TMConnect second;
    ConnectedDevServer::Open(second);
    {
        TObjectLocks otherLocks(second);
        TWorkspace other(second, otherLocks);
        TClassDocument &theirs = Open(other, "Demo.Person");
        ClassEdits::ChangeClass(theirs.Class(), [&] { theirs.Class().Description = "changed elsewhere"; });
        ASSERT_TRUE(theirs.Save());
    }
    second.SetActive(false);

    const QByteArray onServer = mine.ServerTimeStamp();
    EXPECT_NE(onServer, read) << "the change on the server is seen";
    EXPECT_EQ(mine.TimeStamp(), read);
    mine.KeepOverServerChange(onServer);
    EXPECT_EQ(mine.TimeStamp(), onServer) << "kept once, the same change is not reported again";
}

} // namespace
