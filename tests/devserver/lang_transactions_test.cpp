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

TEST_F(LangTransactions, CommandsOutOfPlaceAreRefused)
{
    EXPECT_EQ(errorOf([&] { exec("TCOMMIT"); }).left(9), "<COMMAND>");
    EXPECT_EQ(errorOf([&] { exec("TSTART 1"); }).left(8), "<SYNTAX>");
    EXPECT_EQ(errorOf([&] { exec("TROLLBACK 2"); }).left(9), "<COMMAND>");
    exec("TROLLBACK");
    EXPECT_EQ(eval("$TLEVEL"), "0");
}

} // namespace
