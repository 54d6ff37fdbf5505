// Transactions that span requests (TSTART ... TCOMMIT): their writes stay the job's own until the
// request that commits them, which publishes all of them at once; a TROLLBACK, a failed request
// or a job that ends gives all of them up, and nothing of them ever reaches the database before.

#include "devserver/lang/nativeroutines.h"
#include "lang_fixture.h"

#include <stdexcept>

using namespace devserver;
using langtest::LangFixture;
using langtest::RecordingOutput;

namespace {

class LangTransactions : public LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        other = std::make_unique<Job>(env, 2, "USER");
    }
    void TearDown() override
    {
        other.reset();
        LangFixture::TearDown();
    }
    // What another job reads, and what a server started on the data now (after a kill) reads.
    QByteArray seenByOther(const QByteArray &expression) { return other->evaluate(expression, otherOut); }
    QByteArray committed(const QByteArray &global)
    {
        Store reader(dir.path());
        QByteArray values;
        reader.visit("USER", global, {}, [&](const QByteArray &, const QByteArray &value) { values += value + ';'; });
        return values;
    }

    std::unique_ptr<Job> other;
    RecordingOutput otherOut;
};

TEST_F(LangTransactions, WritesOverSeveralRequestsArePublishedTogetherByTheCommit)
{
    exec("s ^TX(0)=0 TSTART  s ^TX(1)=1");
    exec("s ^TX(2)=2 k ^TX(0)");
    EXPECT_EQ(eval("$TLEVEL_\":\"_$d(^TX(0))_^TX(1)_^TX(2)"), "1:012") << "the job reads its own writes";
    // What the request wrote before its TSTART goes out with the transaction (or with the
    // request of the rollback).
    EXPECT_EQ(seenByOther("$d(^TX(1))_$d(^TX(2))_$d(^TX(0))"), "000");
    EXPECT_EQ(committed("TX"), "");
    // Levels within a transaction are counted: only the outermost TCOMMIT publishes.
    exec("TSTART  s ^TX(3)=3 TCOMMIT");
    EXPECT_EQ(eval("$TL"), "1");
    EXPECT_EQ(committed("TX"), "");
    exec("TC  s ^TX(4)=4");
    EXPECT_EQ(eval("$TLEVEL"), "0");
    EXPECT_EQ(seenByOther("$d(^TX(0))_^TX(1)_^TX(2)_^TX(3)_^TX(4)"), "01234");
    EXPECT_EQ(committed("TX"), "1;2;3;4;");
}

TEST_F(LangTransactions, ARollbackGivesUpTheTransactionAndKeepsWhatCameBeforeIt)
{
    exec("s ^TR(\"before\")=1,^TR(\"old\")=\"old\"");
    exec("s ^TR(\"same request\")=2 TSTART  s ^TR(\"in\")=3 k ^TR(\"old\")");
    exec("s ^TR(\"next request\")=4");
    exec("TROLLBACK  s ^TR(\"after\")=5");
    EXPECT_EQ(eval("$TLEVEL"), "0");
    EXPECT_EQ(committed("TR"), "5;1;old;2;");
    // TROLLBACK 1 ends a transaction of one level; inside a nested one it is not taken.
    exec("TSTART  s ^TR(\"in\")=6");
    exec("TROLLBACK 1");
    EXPECT_EQ(seenByOther("$d(^TR(\"in\"))"), "0");
    exec("TSTART  TSTART");
    EXPECT_EQ(errorOf([&] { exec("TROLLBACK 1"); }).left(9), "<COMMAND>");
    EXPECT_EQ(eval("$TLEVEL"), "2");
    exec("TRO");
    EXPECT_EQ(eval("$TLEVEL"), "0");
}

// What ends a transaction without its commit: the job ending (its connection went, or the
// server was killed: nothing was committed) or a request failing with something other than an
// ObjectScript error. An ObjectScript error keeps the transaction open, as the server does.
TEST_F(LangTransactions, AJobThatEndsOrFailsLosesItsOpenTransaction)
{
    NativeRoutines::global().add(
        "ZKTXFAIL", "boom", [](Interpreter &, MethodArgs &) -> Value { throw std::runtime_error("native failure"); });
    EXPECT_EQ(errorOf([&] { exec("TSTART  s ^TE(1)=1 s x=1/0"); }).left(8), "<DIVIDE>");
    EXPECT_EQ(eval("$TLEVEL_^TE(1)"), "11");
    EXPECT_THROW(exec("s ^TE(2)=2 d boom^ZKTXFAIL"), std::runtime_error);
    EXPECT_EQ(eval("$TLEVEL_$d(^TE)"), "00");
    exec("s ^TE(3)=3");
    EXPECT_EQ(committed("TE"), "3;") << "the next request starts without the lost transaction";

    exec("TSTART  s ^TE(4)=4");
    job.reset();
    EXPECT_EQ(seenByOther("$d(^TE(4))"), "0");
    EXPECT_EQ(committed("TE"), "3;");
}

// Held writes have a limit of their own, for a request and for a transaction over several: the
// write past it answers <STORE> and the whole transaction is dropped, what its requests wrote
// before included; the job then goes on with none open.
TEST_F(LangTransactions, WritesPastTheHeldLimitAnswerStoreAndDropTheTransaction)
{
    store->setHeldWritesLimit(4 << 20);
    exec("s ^TL(\"before\")=1");
    // One request alone.
    EXPECT_EQ(errorOf([&] { exec("s ^TL(\"one\")=1 f i=1:1:100000 s ^TL(\"big\",i)=$j(i,100)"); }).left(7), "<STORE>");
    EXPECT_EQ(eval("$d(^TL(\"one\"))_$d(^TL(\"big\"))"), "00");
    // A transaction over several requests, each under the limit.
    exec("TSTART  s ^TL(\"tx\")=1 f i=1:1:10000 s ^TL(\"a\",i)=$j(i,100)");
    exec("f i=1:1:10000 s ^TL(\"b\",i)=$j(i,100)");
    EXPECT_EQ(eval("$TLEVEL_$d(^TL(\"a\"))_$d(^TL(\"b\"))"), "11010");
    // An ObjectScript TRY does not keep the transaction alive past the limit.
    EXPECT_EQ(
        errorOf([&] { exec("TRY { f i=1:1:30000 s ^TL(\"c\",i)=$j(i,100) } CATCH { s ^TL(\"caught\")=1 }"); }).left(7),
        "<STORE>");
    EXPECT_EQ(eval("$TLEVEL_$d(^TL(\"tx\"))_$d(^TL(\"a\"))_$d(^TL(\"c\"))_$d(^TL(\"caught\"))"), "00000");
    EXPECT_EQ(committed("TL"), "1;");
    // Under the limit again, the job commits as before.
    exec("TSTART  s ^TL(\"after\")=2 TCOMMIT");
    EXPECT_EQ(seenByOther("^TL(\"after\")"), "2");
}

// TSTART keeps what the request held as a layer under the transaction's writes instead of a
// copy: a rollback goes back to exactly that (kills and sets over it undone, nodes first written
// inside gone, a second transaction after a commit in the same request included), and a commit
// publishes both layers as one, large ones in pieces as well.
TEST_F(LangTransactions, ARollbackGoesBackToExactlyWhatWasHeldAtTheStart)
{
    exec("s ^TS(\"db\")=\"db\",^TS(\"db\",1)=1,^TS(\"gone\")=\"db\"");
    // Every node of ^TS into r (XECUTE ends the FOR's line).
    const QByteArray walk =
        "x \"s r=\"\"\"\",k=\"\"^TS\"\" f  s k=$q(@k) q:k=\"\"\"\"  s r=r_k_\"\"=\"\"_@k_\"\";\"\"\"";
    const struct
    {
        const char *before, *inside;
    } cases[] = {
        {"s ^TS(\"a\")=1 k ^TS(\"gone\")", "s ^TS(\"a\")=2,^TS(\"b\")=3 k ^TS(\"db\") s ^TU(1)=1"},
        {"k ^TS s ^TS(\"x\",1)=1", "s ^TS(\"x\")=0 k ^TS(\"x\",1) s ^TS(\"db\",2)=2"},
        // A transaction committed (not yet published) and a second one in the same request.
        {"s ^TS(\"a\")=1 TSTART  s ^TS(\"a\")=2,^TS(\"c\")=1 TCOMMIT  k ^TS(\"c\")", "s ^TS(\"a\")=3,^TS(\"c\")=2"},
        // The same where the committed transaction holds more than what was below it.
        {"k ^TS(\"db\",1) s ^TS(\"a\")=1 TSTART  x \"f i=1:1:500 s ^TS(\"\"db\"\",1,i)=i\" TCOMMIT ",
         "k ^TS(\"db\",1,7) s ^TS(\"db\",1)=0,^TS(\"a\")=2"},
        // Layers of thousands of nodes.
        {"x \"f i=1:1:3000 s ^TS(\"\"n\"\",i)=i\"",
         "x \"f i=1:2:3000 s ^TS(\"\"n\"\",i)=-i\" k ^TS(\"n\",2) s ^TS(\"n\",5000)=1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.before);
        // TSTART over what the same request wrote before it.
        exec(QByteArray(c.before) + " " + walk + " s ^TSwalk=r TSTART  " + c.inside);
        const QByteArray atStart = eval("^TSwalk");
        exec(QByteArray(c.inside) + " s ^TS(\"next\")=1");
        exec("TROLLBACK  " + walk + " s ^TSwalk(1)=r");
        EXPECT_EQ(eval("^TSwalk(1)"), atStart);
        EXPECT_EQ(eval("$d(^TU)"), "0");
        EXPECT_EQ(seenByOther("^TSwalk(1)"), atStart) << "what came before the transaction is published";
        // The same transaction committed instead.
        exec(QByteArray(c.before) + " TSTART  " + c.inside);
        exec(walk + " s ^TSwalk(2)=r TCOMMIT");
        const QByteArray inside = eval("^TSwalk(2)");
        EXPECT_NE(inside, atStart);
        exec(walk + " s ^TSwalk(3)=r");
        EXPECT_EQ(seenByOther("^TSwalk(3)"), inside);
        exec("k ^TU,^TSwalk s ^TS(\"db\")=\"db\",^TS(\"db\",1)=1,^TS(\"gone\")=\"db\"");
    }
}

TEST_F(LangTransactions, CommandsOutOfPlaceAreRefused)
{
    EXPECT_EQ(errorOf([&] { exec("TCOMMIT"); }).left(9), "<COMMAND>");
    EXPECT_EQ(errorOf([&] { exec("TSTART 1"); }).left(8), "<SYNTAX>");
    EXPECT_EQ(errorOf([&] { exec("TROLLBACK 2"); }).left(9), "<COMMAND>");
    exec("TROLLBACK");
    EXPECT_EQ(eval("$TLEVEL"), "0");
}

} // namespace
