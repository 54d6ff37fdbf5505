// Locks between jobs: conflicts of a node with its ancestors and descendants, time-outs and
// $T, incremental counts, release at the end of a job, and a wait that another job ends.

#include "lang_fixture.h"

#include <thread>

using langtest::LangFixture;
using langtest::RecordingOutput;

namespace {

class LangLock : public LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        other = std::make_unique<devserver::Job>(env, 2, "USER");
    }
    void TearDown() override
    {
        other.reset();
        LangFixture::TearDown();
    }
    // $T after a zero time-out lock attempt by the other job, which then lets go of it again.
    QByteArray otherTries(const QByteArray &name)
    {
        RecordingOutput o;
        other->execute("l +" + name + ":0", o);
        const QByteArray t = other->evaluate("$t", o);
        if (t == "1")
            other->execute("l -" + name, o);
        return t;
    }
    std::unique_ptr<devserver::Job> other;
};

TEST_F(LangLock, ConflictsFollowTheTree)
{
    exec("l +^lk(1,2)");
    const std::vector<std::pair<const char *, const char *>> cases = {
        {"^lk(1,2)", "0"}, // the same node
        {"^lk(1)", "0"}, // an ancestor
        {"^lk", "0"}, // the whole global
        {"^lk(1,2,3)", "0"}, // a descendant
        {"^lk(1,3)", "1"}, // a sibling
        {"^lk(2)", "1"},     {"^other(1,2)", "1"}, {"lk(1,2)", "1"}, // a local name is another name
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(otherTries(name), QByteArray(expected)) << name;
}

TEST_F(LangLock, IncrementalCountsAndRelease)
{
    exec("l +^a,+^a");
    exec("l -^a");
    EXPECT_EQ(otherTries("^a"), QByteArray("0")); // still held once
    exec("l -^a");
    EXPECT_EQ(otherTries("^a"), QByteArray("1"));

    // A plain LOCK releases what the job held before.
    exec("l +^b l ^c");
    EXPECT_EQ(otherTries("^b"), QByteArray("1"));
    EXPECT_EQ(otherTries("^c"), QByteArray("0"));
    // Argumentless LOCK releases everything.
    exec("l");
    EXPECT_EQ(otherTries("^c"), QByteArray("1"));
    // Locks of a namespace do not meet those of another; ^% globals are shared through %SYS.
    exec("l +^n,+^%p");
    RecordingOutput o;
    other->execute("zn \"%SYS\"", o);
    EXPECT_EQ(otherTries("^n"), QByteArray("1"));
    EXPECT_EQ(otherTries("^%p"), QByteArray("0"));
}

TEST_F(LangLock, EndOfJobReleasesItsLocks)
{
    exec("l +^held(1)");
    EXPECT_EQ(otherTries("^held(1)"), QByteArray("0"));
    job.reset();
    EXPECT_EQ(otherTries("^held(1)"), QByteArray("1"));
    EXPECT_EQ(locks.size(), 0);
}

TEST_F(LangLock, TimedWaitEndsWhenTheHolderReleases)
{
    exec("l +^w");
    QByteArray t;
    std::thread waiter([&] {
        RecordingOutput o;
        // The wait releases the server mutex, so the holder's next request can run.
        other->execute("l +^w:20 s got=$t", o);
        t = other->evaluate("got", o);
    });
    // Give the waiter time to start waiting, then let go.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    exec("l -^w");
    waiter.join();
    EXPECT_EQ(t, QByteArray("1"));
}

TEST_F(LangLock, InterruptEndsAWaitWithoutTimeOut)
{
    exec("l +^forever");
    QByteArray error;
    std::thread waiter([&] {
        RecordingOutput o;
        error = errorOf([&] { other->execute("l +^forever s never=1", o); });
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    other->interrupt();
    waiter.join();
    EXPECT_TRUE(error.startsWith("<INTERRUPT>")) << error.constData();
    RecordingOutput o;
    EXPECT_EQ(other->evaluate("$d(never)", o), QByteArray("0"));
}

// Endless loops of every kind end with <INTERRUPT> when another thread interrupts the job
// (as the listener does when the connection closes).
TEST_F(LangLock, InterruptEndsEndlessLoops)
{
    putRoutine("SPIN", {"a g a", "b d b q", "c f  "});
    for (const char *code : {"f  s x=1", "f  ", "f i=1:1 s x=i", "s i=0 while 1 { s i=i+1 }", "do { s i=1 } while 1",
                             "d a^SPIN", "d c^SPIN", "f  x \"s y=1\""}) {
        QByteArray error;
        std::thread runner([&] {
            RecordingOutput o;
            error = errorOf([&] { other->execute(code, o); });
        });
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        other->interrupt();
        runner.join();
        EXPECT_TRUE(error.startsWith("<INTERRUPT>")) << code << " -> " << error.constData();
    }
    // The job takes requests again afterwards.
    RecordingOutput o;
    EXPECT_EQ(other->evaluate("1+1", o), QByteArray("2"));
}

TEST_F(LangLock, HangLetsOtherJobsRun)
{
    QByteArray afterHang;
    std::thread sleeper([&] {
        RecordingOutput o;
        other->execute("h .5 s ^slept=$g(^ran)", o);
        afterHang = other->evaluate("^slept", o);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    exec("s ^ran=\"during\""); // runs while the other job hangs
    sleeper.join();
    EXPECT_EQ(afterHang, QByteArray("during"));
}

TEST_F(LangLock, TimeOutGivesZeroTest)
{
    exec("l +^t");
    RecordingOutput o;
    other->execute("l +^t:.2", o);
    EXPECT_EQ(other->evaluate("$t", o), QByteArray("0"));
    other->execute("l +^u:.2", o);
    EXPECT_EQ(other->evaluate("$t", o), QByteArray("1"));
}

} // namespace
