// The server facts against the development server: each is asked once per logon, whatever reads
// it afterwards (the window, the locks, opening and saving a class), and asked again after a new
// logon.
#include "workspace/objectlocks.h"
#include "workspace/workspace.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/blob_devserver_fixture.h"
#include "support/sentlog.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Counts the questions that reach the development server while a workspace reads its version and
// looks for the form support class. The sent lines are recorded in a log and searched for the text
// of each question, so the tests see what was asked and not just what was answered. One test
// follows a single logon through opening and saving a class; the other logs on again and expects
// each question once more.
qsizetype CountSent(const QByteArrayList &sent, const QByteArray &text)
{
    return std::count_if(sent.begin(), sent.end(), [&](const QByteArray &line) { return line.contains(text); });
}

// These must match part of the text the workspace sends. If the wording of a question changes
// there, the counts below drop to 0.
const QByteArray kVersionAsk = "$$GetVersion^%apiOBJ()";
const QByteArray kSupportAsk = "%ExistsId(\"%Library.TLProject\")";

class ServerFactsDevServer : public ConnectedDevServer
{
};

TEST_F(ServerFactsDevServer, OpeningAndSavingAClassAfterLogonAsksTheVersionOnce)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    SentLog log;
    EXPECT_FALSE(workspace.Facts().KnownFormSupportClass()) << "nothing known before it is asked";

    EXPECT_GE(workspace.ReadServerMajorVersion(), 5);
    EXPECT_TRUE(workspace.GetServerVersion().AtLeast(5, 0));
    EXPECT_TRUE(workspace.Facts().HasFormSupportClass());
    // The second call must be answered from the kept fact; the support question is counted once at
    // the end.
    EXPECT_TRUE(workspace.Facts().HasFormSupportClass());
    TCacheClass *person = workspace.AddListedClass("Demo.Person");
    workspace.OpenClass("Demo.Person", true);
    ASSERT_TRUE(person->Loaded);
    EXPECT_FALSE(workspace.GetObjectTimeStamp("Demo.Person.cls").isEmpty());
    // Nothing in the class was edited, so the clean mark of its undo stack is dropped before Save.
    person->Undo.ResetClean();
    ASSERT_TRUE(workspace.Store().Save(*person));

    const QByteArrayList sent = log.Take();
    EXPECT_EQ(CountSent(sent, kVersionAsk), 1) << sent.join('\n').constData();
    EXPECT_EQ(CountSent(sent, kSupportAsk), 1) << sent.join('\n').constData();
}

TEST_F(ServerFactsDevServer, ANewLogonAsksTheFactsAgain)
{
    TObjectLocks locks(conn);
    TWorkspace workspace(conn, locks);
    workspace.ReadServerMajorVersion();
    workspace.Facts().HasFormSupportClass();
    EXPECT_FALSE(conn.KeptServerVersionAnswer().isEmpty()) << "the layers below read the kept answer";

    conn.SetActive(false);
    Open(conn);
    EXPECT_TRUE(conn.KeptServerVersionAnswer().isEmpty()) << "a new logon forgets the old server's answer";
    // The log starts after the new logon, so the counts cover only what the workspace asks from
    // here on.
    SentLog log;
    // An enabled rule reads the last answer without asking, until the fact is asked again.
    EXPECT_TRUE(workspace.Facts().KnownFormSupportClass());
    EXPECT_EQ(CountSent(log.Take(), kSupportAsk), 0);
    // These calls ask again in the new session; the repeated support call must add no second
    // question.
    workspace.ReadServerMajorVersion();
    workspace.Facts().HasFormSupportClass();
    workspace.Facts().HasFormSupportClass();
    const QByteArrayList sent = log.Take();
    EXPECT_EQ(CountSent(sent, kVersionAsk), 1);
    EXPECT_EQ(CountSent(sent, kSupportAsk), 1);
}

} // namespace
