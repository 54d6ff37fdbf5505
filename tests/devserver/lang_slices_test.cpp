// Requests in slices: each slice one store transaction that commits or rolls back whole, long
// native steps that hand the server lock on, and interrupts that belong to one request.

#include "devserver/lang/nativeroutines.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/namedblobs.h"
#include "devserver/store/collation.h"
#include "lang_fixture.h"

#include <atomic>
#include <future>
#include <stdexcept>

using namespace devserver;
using langtest::LangFixture;
using langtest::ExpectOldThenWhole;
using langtest::RecordingOutput;

namespace {

// Generous for a loaded machine, far below the minutes a held lock took.
constexpr auto AnswerWithin = std::chrono::seconds(5);

class LangSlices : public LangFixture
{
protected:
    std::unique_ptr<Job> secondJob() { return std::make_unique<Job>(env, 2, "USER"); }
};

TEST_F(LangSlices, AFailureOfNativeCodeRollsItsSliceBackAndLeavesNoTransactionOpen)
{
    NativeRoutines::global().add("ZKFAIL", "boom", [](Interpreter &, MethodArgs &) -> Value {
        throw std::runtime_error("native failure");
    });
    EXPECT_THROW(exec("s ^T=1 d boom^ZKFAIL"), std::runtime_error);
    EXPECT_FALSE(store->inTransaction());
    // The next request, of another job, commits on its own: a second reader of the database (a
    // server started after a kill) sees its write and not the failed one.
    RecordingOutput out2;
    secondJob()->execute("s ^U=2", out2);
    Store reader(dir.path());
    EXPECT_EQ(reader.get("USER", "U", {}).value_or("<none>"), "2");
    EXPECT_FALSE(reader.get("USER", "T", {}).has_value());
    // An ObjectScript error still keeps what ran before it.
    EXPECT_FALSE(errorOf([&] { exec("s ^V=3 s x=1/0"); }).isEmpty());
    EXPECT_EQ(Store(dir.path()).get("USER", "V", {}).value_or("<none>"), "3");
}

// Writes that must land whole (a class definition, a blob) check the interrupt as they go and,
// when it comes, undo the slice: nothing of them, nor of what the slice wrote before, stays, and
// the request answers <INTERRUPT>.
TEST_F(LangSlices, AnInterruptInsideAWholeWriteLeavesNothingOfIt)
{
    QByteArray lines;
    for (int i = 0; i < 3000; ++i)
        lines += " s x" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\r\n";
    const struct
    {
        const char *label;
        std::function<void()> write;
        const char *storedCheck;
    } cases[] = {
        {"class",
         [&] {
             dictionary::Context ctx{*store, "USER", dictionary::plainFactory()};
             auto def = dictionary::DictObject::make(ctx, dictionary::KindId::Class, "Test.Whole");
             auto method = dictionary::DictObject::make(ctx, dictionary::KindId::Method, "Big");
             method->streamData("Implementation")->text = lines;
             def->insertMember("Methods", method);
             job->interrupt();
             def->save(ctx);
         },
         "$d(^oddDEF(\"Test.Whole\"))"},
        {"blob",
         [&] {
             job->interrupt();
             library::writeNamedBlob(*store, "USER", "WholeBlob", lines.repeated(20));
         },
         "$d(^BLOB(\"WholeBlob\"))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        NativeRoutines::global().add("ZKWHOLE", "write", [&c](Interpreter &, MethodArgs &) -> Value {
            c.write();
            return Value("");
        });
        exec("k ^Before");
        EXPECT_EQ(errorOf([&] { exec("s ^Before=1 d write^ZKWHOLE"); }).left(11), "<INTERRUPT>");
        EXPECT_FALSE(store->inTransaction());
        EXPECT_EQ(eval(c.storedCheck), "0");
        EXPECT_EQ(eval("$d(^Before)"), "0") << "the slice is undone whole";
        // The next request runs as ever.
        exec("s ^After=1");
        EXPECT_EQ(eval("^After"), "1");
    }
}

TEST_F(LangSlices, AnInterruptBetweenRequestsDoesNotEndTheNextOne)
{
    job->interrupt();
    EXPECT_EQ(eval("1+1"), QByteArray("2"));
}

// A command that runs long in native code (a merge of a large global) hands the server lock on
// within it, and ends at an interrupt.
TEST_F(LangSlices, LongNativeStepsLetOtherJobsRunAndEndAtAnInterrupt)
{
    exec("f i=1:1:50000 s ^A(i)=i");
    auto busy = std::async(std::launch::async, [this] {
        RecordingOutput busyOut;
        try {
            job->execute("f  m ^B=^A", busyOut);
        } catch (const ObjectScriptError &e) {
            return e.text();
        }
        return QByteArray("ended without an error");
    });
    struct Stop // the endless request ends whatever the checks below find
    {
        Job &job;
        ~Stop() { job.interrupt(); }
    } stop{*job};
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    auto other = secondJob();
    auto answer = std::async(std::launch::async, [&other] {
        RecordingOutput otherOut;
        return other->evaluate("6*7", otherOut);
    });
    ASSERT_EQ(answer.wait_for(AnswerWithin), std::future_status::ready) << "held up by a merge";
    EXPECT_EQ(answer.get(), QByteArray("42"));
    job->interrupt();
    ASSERT_EQ(busy.wait_for(AnswerWithin), std::future_status::ready) << "the interrupt did not end the merge";
    EXPECT_TRUE(busy.get().startsWith("<INTERRUPT>"));
}

// What a long request writes appears at once when it ends: jobs served between its slices read
// the store as it was before it, never part of it, and see all of it afterwards.
TEST_F(LangSlices, JobsServedBetweenSlicesSeeNoneOfALongRequestUntilItEnds)
{
    exec("k ^W s ^W=\"old\",^W(0)=0");
    std::atomic<bool> done{false};
    auto busy = std::async(std::launch::async, [&] {
        RecordingOutput busyOut;
        job->execute("k ^W f i=1:1:60000 s ^W(i)=i", busyOut);
        done = true;
    });
    auto other = secondJob();
    QList<QByteArray> whileBusy, seen;
    while (!done) {
        RecordingOutput otherOut;
        const bool busyBefore = !done;
        const QByteArray answer = other->evaluate("$g(^W)_\"/\"_$o(^W(\"\"),-1)", otherOut);
        seen.append(answer);
        if (busyBefore && !done)
            whileBusy.append(answer);
    }
    busy.get();
    // Answers before the request ended (the old store) and after it (all of it), in that order.
    EXPECT_TRUE(whileBusy.contains("old/0")) << "no other request was served while the long one ran";
    ExpectOldThenWhole(seen, "old", "0", "", "60000");
    EXPECT_EQ(eval("$g(^W)_\"/\"_$o(^W(\"\"),-1)"), "/60000");
    // And so does a reader of the database after a restart.
    EXPECT_EQ(Store(dir.path()).get("USER", "W", collation::encode({"60000"})).value_or("<none>"), "60000");
}

} // namespace
