// What the studio sends to keep two developers off each other's objects, end to end against the
// server process: edit locks on classes, routines and CSP pages between connections, the
// protection test, and a source-control hook routine called with its by-reference arguments.

#include "support/devserver.h"
#include "wire_rawclient.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using kestrin_test::RawClient;
using testsupport::DevServer;

namespace {

const QByteArray Ok("<OK>\0", 5);

class ObjectLocks : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_START_DEVSERVER(FServer, FDir.filePath("data"));
        a = client();
        b = client();
        ASSERT_TRUE(a && b);
    }
    std::unique_ptr<RawClient> client(const QByteArray &nameSpace = "USER")
    {
        auto c = std::make_unique<RawClient>();
        if (!c->connectTo(FServer.port()) || !c->logOn(nameSpace))
            return nullptr;
        return c;
    }
    // The class lock exactly as the studio asks for it: granted when "1".
    static QByteArray lockClass(RawClient &c, const QByteArray &name)
    {
        if (c.call("x", {"Lock +^oddDEF(\"" + name + "\"):0 s lockresult=$T"}).value_or("") != Ok)
            return "error";
        const QByteArray result = c.evaluate("lockresult").value_or("error");
        c.call("k", {"lockresult"});
        return result;
    }

    QTemporaryDir FDir;
    DevServer FServer;
    std::unique_ptr<RawClient> a, b;
};

TEST_F(ObjectLocks, ClassLocksAreSharedAndEndWithTheirJob)
{
    EXPECT_EQ(lockClass(*a, "Demo.Person"), "1");
    EXPECT_EQ(lockClass(*b, "Demo.Person"), "0");
    EXPECT_EQ(lockClass(*b, "Demo.Other"), "1");
    // Taken twice, given back twice.
    EXPECT_EQ(lockClass(*a, "Demo.Person"), "1");
    ASSERT_EQ(a->call("x", {"Lock -^oddDEF(\"Demo.Person\")"}).value_or(""), Ok);
    EXPECT_EQ(lockClass(*b, "Demo.Person"), "0");
    ASSERT_EQ(a->call("x", {"Lock -^oddDEF(\"Demo.Person\")"}).value_or(""), Ok);
    EXPECT_EQ(lockClass(*b, "Demo.Person"), "1");
    // The holder goes away: its locks go with it.
    ASSERT_TRUE(b->send("qt"));
    EXPECT_TRUE(b->peerClosed());
    EXPECT_EQ(lockClass(*a, "Demo.Person"), "1");
    EXPECT_EQ(lockClass(*a, "Demo.Other"), "1");
}

TEST_F(ObjectLocks, RoutineAndCspPageLocks)
{
    const auto lockRoutine = [](RawClient &c, const QByteArray &cls, const QByteArray &name) {
        return c.evaluate("##class(" + cls + ").LockRoutine(\"" + name + "\",1)").value_or("error");
    };
    EXPECT_EQ(lockRoutine(*a, "%Routine", "EDIT.MAC"), "1");
    EXPECT_EQ(lockRoutine(*b, "%Routine", "EDIT.MAC"), "0");
    EXPECT_EQ(lockRoutine(*b, "%Routine", "EDIT.INT"), "0"); // the same routine
    EXPECT_EQ(lockRoutine(*b, "%Routine", "OTHER.INT"), "1");
    EXPECT_EQ(lockRoutine(*b, "%Routine", "bad name.MAC"), "0");
    ASSERT_EQ(a->call("x", {"d ##class(%Routine).LockRoutine(\"EDIT.MAC\",0)"}).value_or(""), Ok);
    EXPECT_EQ(lockRoutine(*b, "%Routine", "EDIT.MAC"), "1");

    EXPECT_EQ(lockRoutine(*a, "%CSP.Routine", "/csp/user/page.csp"), "1");
    EXPECT_EQ(lockRoutine(*b, "%CSP.Routine", "/csp/user/page.csp"), "0");
    EXPECT_EQ(lockRoutine(*b, "%CSP.Routine", "/csp/user/other.csp"), "1");
    ASSERT_EQ(a->call("x", {"d ##class(%CSP.Routine).LockRoutine(\"/csp/user/page.csp\",0)"}).value_or(""), Ok);
    EXPECT_EQ(lockRoutine(*b, "%CSP.Routine", "/csp/user/page.csp"), "1");
}

TEST_F(ObjectLocks, SystemObjectsAreProtectedOutsideTheirNamespace)
{
    auto sys = client("%SYS");
    ASSERT_TRUE(sys);
    const std::vector<std::tuple<const char *, const char *, const char *>> cases = {
        // expression, in USER, in %SYS
        {"$$CheckProtect^%qccServer(\"Demo.Person\")", "0", "0"},
        {"$$CheckProtect^%qccServer(\"%Library.File\")", "1", "0"},
        {"##class(%Routine).CheckProtect(\"EDIT.MAC\")", "0", "0"},
        {"##class(%Routine).CheckProtect(\"%ZLIB.INT\")", "1", "0"},
    };
    for (const auto &[expression, inUser, inSys] : cases) {
        EXPECT_EQ(a->evaluate(expression).value_or("error"), QByteArray(inUser)) << expression;
        EXPECT_EQ(sys->evaluate(expression).value_or("error"), QByteArray(inSys)) << expression;
    }
    // Blanks inside a function's parentheses, as the class loader sends them.
    EXPECT_EQ(a->evaluate("$d( ^oddDEF(\"Demo.Person\") )").value_or(""), "11");
    EXPECT_EQ(a->evaluate("$d( ^oddDEF(\"No.Such\") )").value_or(""), "0");
}

// A hook routine saved as macro source and compiled, then called as the studio calls it.
TEST_F(ObjectLocks, HookRoutineAnswersThroughItsReferenceArguments)
{
    const QList<QByteArray> lines = {
        " ; source-control hooks",
        "PreRead(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " s OpenMode=$s(ObjectName=\"Demo.Locked\":1,ObjectName=\"Demo.Hidden\":2,1:0)",
        " s Message=UserName_\" reads \"_ObjectType",
        " q 0",
        "",
        "PreSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " s Message=\"saving is refused\" q 5",
        "PostSave(UserName, ObjectName, ObjectType, &OpenMode, &Message)",
        " q 1/0",
    };
    QByteArray store = "k ^rMAC(\"KestrinHooks\") s ^rMAC(\"KestrinHooks\",0,0)=" + QByteArray::number(lines.size());
    ASSERT_EQ(a->call("x", {store}).value_or(""), Ok);
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray quoted = lines[i];
        quoted.replace("\"", "\"\"");
        ASSERT_EQ(a->call("x", {"s ^rMAC(\"KestrinHooks\",0," + QByteArray::number(i + 1) + ")=\"" + quoted + "\""})
                      .value_or(""),
                  Ok);
    }
    ASSERT_EQ(a->evaluate("##class(%Routine).%New(\"KestrinHooks.MAC\").Compile()").value_or(""), "1");
    // The studio's checks that the routine exists and is compiled.
    EXPECT_EQ(b->evaluate("$d(^rMAC(\"KestrinHooks\"))").value_or(""), "10");
    EXPECT_EQ(b->evaluate("$d(^rOBJ(\"KestrinHooks\"))").value_or(""), "1");

    // One hook call: set the two variables, call, read them back, kill them.
    struct Answer
    {
        QByteArray status, mode, message;
    };
    const auto hook = [&](const QByteArray &event, const QByteArray &object) {
        Answer r;
        b->call("x", {"s TLOpenMode=0"});
        b->call("x", {"s TLMessage=\"\""});
        r.status =
            b->evaluate("$$" + event + "^KestrinHooks(\"ann\", \"" + object + "\", \"CLS\", .TLOpenMode, .TLMessage)")
                .value_or("error");
        r.mode = b->evaluate("TLOpenMode").value_or("error");
        r.message = b->evaluate("TLMessage").value_or("error");
        b->call("k", {"TLOpenMode"});
        b->call("k", {"TLMessage"});
        return r;
    };
    const std::vector<std::tuple<const char *, const char *, const char *>> modes = {
        {"Demo.Person", "0", "0"}, {"Demo.Locked", "0", "1"}, {"Demo.Hidden", "0", "2"}};
    for (const auto &[object, status, mode] : modes) {
        const Answer r = hook("PreRead", object);
        EXPECT_EQ(r.status, QByteArray(status)) << object;
        EXPECT_EQ(r.mode, QByteArray(mode)) << object;
        EXPECT_EQ(r.message, "ann reads CLS") << object;
    }
    const Answer refused = hook("PreSave", "Demo.Person");
    EXPECT_EQ(refused.status, "5");
    EXPECT_EQ(refused.message, "saving is refused");
    // A hook that fails answers the error, which the studio shows.
    EXPECT_TRUE(hook("PostSave", "Demo.Person").status.startsWith("<DIVIDE>"));
    // A label the routine lacks.
    EXPECT_TRUE(hook("PostClose", "Demo.Person").status.startsWith("<NOLINE>"));
}

} // namespace
