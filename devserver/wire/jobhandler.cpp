/*
 * Passes every request of a connection straight to the job it holds, letting the job's errors
 * through, and builds such handlers through a factory that first looks the namespace up in the
 * store.
 */
#include "devserver/wire/jobhandler.h"

#include "devserver/store/store.h"

namespace devserver::wire {

JobHandler::JobHandler(Environment &env, int jobNumber, const QByteArray &nameSpace) : FJob(env, jobNumber, nameSpace)
{}

QByteArray JobHandler::evaluate(const QByteArray &expression, JobOutput &out) { return FJob.evaluate(expression, out); }

void JobHandler::execute(const QByteArray &commandLine, JobOutput &out) { FJob.execute(commandLine, out); }

void JobHandler::setVariable(const QByteArray &name, const QByteArray &value, JobOutput &out)
{
    FJob.setVariable(name, value, out);
}

void JobHandler::killVariable(const QByteArray &name, JobOutput &out) { FJob.killVariable(name, out); }

void JobHandler::setClientAddress(const QByteArray &address) { FJob.setClientAddress(address); }

void JobHandler::interrupt() { FJob.interrupt(); }

HandlerFactory JobHandler::factory(Environment &env)
{
    // The lambda holds env by reference, so env must outlive every copy of the returned factory.
    return [&env](int jobNumber, const QByteArray &nameSpace) -> std::unique_ptr<RequestHandler> {
        const QByteArray canonical = env.store->canonicalNamespace(nameSpace);
        if (canonical.isEmpty())
            return nullptr;
        // The job opens under the store's form of the name, not the spelling the caller sent.
        return std::make_unique<JobHandler>(env, jobNumber, canonical);
    };
}

} // namespace devserver::wire
