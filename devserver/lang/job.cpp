#include "devserver/lang/job.h"

#include "devserver/lang/interpreter.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

namespace devserver {

class Job::Private
{
public:
    Private(Environment &e, int job, const QByteArray &ns) : env(e), interpreter(e, job, ns) {}

    Environment &env;
    Interpreter interpreter;

    // One request: the server mutex for its whole duration (released only while LOCK or HANG
    // wait) and one store transaction, committed before the answer goes out. An ObjectScript
    // error keeps what the request changed before it, as the server does.
    template<typename F> auto run(JobOutput &out, F &&body)
    {
        Store &store = *env.store;
        std::unique_lock lock(store.interpreterMutex());
        interpreter.setServerLock(&lock);
        interpreter.setOutput(&out);
        struct Reset
        {
            Interpreter &i;
            ~Reset()
            {
                i.setServerLock(nullptr);
                i.setOutput(nullptr);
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
