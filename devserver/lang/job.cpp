#include "devserver/lang/job.h"

#include "devserver/lang/interpreter.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

#include <chrono>

namespace devserver {

class Job::Private
{
public:
    Private(Environment &e, int job, const QByteArray &ns) : env(e), interpreter(e, job, ns) {}

    Environment &env;
    Interpreter interpreter;

    // One request runs in slices: each holds the server mutex and is one store transaction,
    // committed before the mutex goes to the next job (and the last one before the answer goes
    // out, so a killed server loses nothing it answered). A slice ends when another job waits
    // and this one has run for SliceMs; LOCK and HANG end it while they wait. An ObjectScript
    // error keeps what the request changed before it, as the server does.
    static constexpr auto SliceMs = std::chrono::milliseconds(10);

    template <typename F>
    auto run(JobOutput &out, F &&body)
    {
        Store &store = *env.store;
        std::unique_lock lock(store.interpreterMutex());
        sliceStart = std::chrono::steady_clock::now();
        interpreter.setServerLock(&lock);
        interpreter.setOutput(&out);
        interpreter.setSliceHook([this] { endOfSlice(); });
        struct Reset
        {
            Interpreter &i;
            ~Reset()
            {
                i.setServerLock(nullptr);
                i.setOutput(nullptr);
                i.setSliceHook(nullptr);
            }
        } reset{interpreter};
        try {
            store.begin();
            if constexpr (std::is_void_v<decltype(body())>) {
                body();
                store.commit();
            } else {
                auto result = body();
                store.commit();
                return result;
            }
        } catch (const ObjectScriptError &e) {
            interpreter.setLastError(e.text());
            commitAfterError(store);
            throw;
        } catch (const StoreError &) {
            store.rollback();
            throw ObjectScriptError("<DATABASE>");
        } catch (const std::bad_alloc &) {
            commitAfterError(store);
            throw ObjectScriptError("<STORE>");
        }
    }

    std::chrono::steady_clock::time_point sliceStart;

    void endOfSlice()
    {
        if (std::chrono::steady_clock::now() - sliceStart < SliceMs || !env.store->interpreterMutex().contended())
            return;
        interpreter.withoutServerLock([] {});
        sliceStart = std::chrono::steady_clock::now();
    }

    static void commitAfterError(Store &store)
    {
        try {
            store.commit();
        } catch (const StoreError &) {
            store.rollback();
        }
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
