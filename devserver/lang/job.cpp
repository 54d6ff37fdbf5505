#include "devserver/lang/job.h"

#include "devserver/lang/interpreter.h"
#include "devserver/lang/number.h"
#include "devserver/limits.h"
#include "devserver/store/locktable.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <chrono>

namespace devserver {

class Job::Private : public steps::Hook
{
public:
    Private(Environment &e, int job, const QByteArray &ns) : env(e), interpreter(e, job, ns) {}

    Environment &env;
    Interpreter interpreter;
    JobOutput *output = nullptr;
    // The writes of a transaction left open by the last request; they go with the job.
    Store::KeptWrites kept;

    // One request runs in slices: each holds the server mutex and is one store transaction. A
    // slice ends at a step of the interpreter or of a native loop once another job waits and the
    // slice has run its hand-over time; LOCK and HANG end it while they wait. What the request
    // writes is held back until it ends (Store::holdWrites), so other jobs served between two
    // slices read the store as it was, and the last slices write all of it in one transaction
    // that commits before the answer goes out (other jobs are served between its pieces and
    // read all of it meanwhile): a killed server, a cut connection or a slice boundary never
    // leaves part of a request's writes behind, and nothing answered is lost.
    // Output past a few pages goes out between two slices, never while the mutex is held. An
    // ObjectScript error keeps what the request changed before it, as the server does, except
    // <INTERRUPT> (the connection went, the server stops), which drops the request's writes, as
    // any other failure does.

    // Commits the slice when the request ends normally or with an ObjectScript error, rolls it
    // back on anything else (a store failure, memory, an exception of native code).
    class Transaction
    {
    public:
        // A transaction the job's earlier requests opened (TSTART) goes on with their writes.
        explicit Transaction(Private &job) : FJob(job), FStore(*job.env.store)
        {
            FStore.begin();
            FStore.holdWrites(std::move(job.kept));
        }
        // A failed request drops its writes, and those of the transaction it was part of.
        ~Transaction()
        {
            if (FDone)
                return;
            FStore.dropWrites();
            FJob.kept = {};
            FJob.interpreter.transactionLost();
            try {
                FStore.rollback();
            } catch (...) { // nothing more can be done about a failed rollback while unwinding
            }
        }
        // Writes what the request held back and commits it with the last slice: in pieces, with
        // the server handed on between them when someone waits (no one sees part of it
        // meanwhile), after the writes of another request being put in place have committed.
        // While a transaction stays open the writes are kept for the job's next request instead.
        void commit()
        {
            if (FJob.interpreter.transactionLevel() > 0)
                FJob.kept = FStore.keepWrites();
            else
                while (!FStore.publishWrites([this] { FJob.handOver(); }))
                    FJob.interpreter.withoutServerLock([this] { FStore.waitForPublish(); });
            FStore.commit();
            FDone = true;
        }
        Transaction(const Transaction &) = delete;
        Transaction &operator=(const Transaction &) = delete;

    private:
        Private &FJob;
        Store &FStore;
        bool FDone = false;
    };

    template <typename F>
    auto run(JobOutput &out, F &&body)
    {
        Store &store = *env.store;
        // Destroyed after the lock below is given back.
        struct ReleaseKept
        {
            ~ReleaseKept() { steps::releaseKept(); }
        } releaseKept;
        std::unique_lock lock(store.interpreterMutex());
        sliceStart = std::chrono::steady_clock::now();
        interpreter.setServerLock(&lock);
        interpreter.setOutput(&out);
        output = &out;
        steps::Scope hook(this);
        struct Reset
        {
            Private &p;
            ~Reset()
            {
                p.interpreter.setServerLock(nullptr);
                p.interpreter.setOutput(nullptr);
                p.output = nullptr;
            }
        } reset{*this};
        // The interrupt belongs to the request it was meant for: one that came between two
        // requests is forgotten.
        interpreter.clearInterrupt();
        try {
            Transaction transaction(*this);
            if constexpr (std::is_void_v<decltype(body())>) {
                runBody(transaction, body);
                transaction.commit();
            } else {
                auto result = runBody(transaction, body);
                transaction.commit();
                return result;
            }
        } catch (const ObjectScriptError &) {
            throw;
        } catch (const steps::WholeWriteInterrupted &) {
            // The transaction scope has rolled the slice back.
            throw ObjectScriptError("<INTERRUPT>");
        } catch (const StoreError &) {
            throw ObjectScriptError("<DATABASE>");
        } catch (const std::bad_alloc &) {
            throw ObjectScriptError("<STORE>");
        } catch (const NumberError &n) {
            // A number out of range where no operator caught it (a condition's value).
            throw ObjectScriptError(n.kind == NumberError::Divide          ? "<DIVIDE>"
                                        : n.kind == NumberError::MaxNumber ? "<MAXNUMBER>"
                                                                           : "<ILLEGAL VALUE>");
        }
    }

    // The body; an ObjectScript error commits what ran before it and goes on.
    template <typename F>
    auto runBody(Transaction &transaction, F &&body)
    {
        try {
            return body();
        } catch (const ObjectScriptError &e) {
            interpreter.setLastError(e.text());
            if (e.text().startsWith("<INTERRUPT>"))
                throw; // the scope drops what the request wrote
            try {
                transaction.commit();
            } catch (const StoreError &) {
                // the scope rolls back
            }
            throw;
        }
    }

    std::chrono::steady_clock::time_point sliceStart;

    void stepInWholeWrite() override
    {
        try {
            interpreter.pollInterrupt();
        } catch (const ObjectScriptError &) {
            throw steps::WholeWriteInterrupted{};
        }
    }

    void step(bool mayYield) override
    {
        interpreter.pollInterrupt();
        if (mayYield)
            handOver();
    }

    // Ends the slice when another job waits and the slice has run its time, or when the kept
    // output is full.
    void handOver()
    {
        const bool full = output && output->pendingBytes() >= limits::OutputKeptBytes;
        if (!full
            && (!env.store->interpreterMutex().contended()
                || std::chrono::steady_clock::now() - sliceStart < limits::SliceTime))
            return;
        interpreter.withoutServerLock([this] {
            if (output)
                output->flush();
            steps::releaseKept();
        });
        sliceStart = std::chrono::steady_clock::now();
    }
};

Job::Job(Environment &env, int jobNumber, const QByteArray &nameSpace)
{
    QByteArray ns = env.store ? env.store->canonicalNamespace(nameSpace) : QByteArray();
    if (ns.isEmpty())
        throw ObjectScriptError("<NAMESPACE> *" + nameSpace);
    d = std::make_unique<Private>(env, jobNumber, ns);
}

Job::~Job()
{
    if (!d)
        return;
    Environment &env = d->env;
    const int job = d->interpreter.job();
    {
        // Objects and variables go while no other job runs.
        std::lock_guard lock(env.store->interpreterMutex());
        d.reset();
    }
    if (env.locks)
        env.locks->releaseAll(job);
}

void Job::interrupt() { d->interpreter.interrupt(); }

int Job::jobNumber() const { return d->interpreter.job(); }

QByteArray Job::nameSpace() const
{
    std::lock_guard lock(d->env.store->interpreterMutex());
    return d->interpreter.nameSpace();
}

void Job::setNameSpace(const QByteArray &nameSpace)
{
    std::lock_guard lock(d->env.store->interpreterMutex());
    const QByteArray ns = d->env.store->canonicalNamespace(nameSpace);
    if (ns.isEmpty())
        throw ObjectScriptError("<NAMESPACE> *" + nameSpace);
    d->interpreter.setNameSpace(ns);
}

void Job::setClientAddress(const QByteArray &address)
{
    std::lock_guard lock(d->env.store->interpreterMutex());
    d->interpreter.setClientAddress(address);
}

QByteArray Job::evaluate(const QByteArray &expression, JobOutput &out)
{
    return d->run(out, [&] { return d->interpreter.evaluate(expression).text; });
}

void Job::execute(const QByteArray &commandLine, JobOutput &out)
{
    d->run(out, [&] { d->interpreter.execute(commandLine); });
}

void Job::setVariable(const QByteArray &name, const QByteArray &value, JobOutput &out)
{
    d->run(out, [&] { d->interpreter.setVariable(name, value); });
}

void Job::killVariable(const QByteArray &name, JobOutput &out)
{
    d->run(out, [&] { d->interpreter.killVariable(name); });
}

} // namespace devserver
