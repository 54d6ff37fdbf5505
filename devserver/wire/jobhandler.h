#pragma once

// The request handler of the running server: one devserver::Job per connection.

#include "devserver/wire/requesthandler.h"

namespace devserver::wire {

class JobHandler : public RequestHandler
{
public:
    JobHandler(Environment &env, int jobNumber, const QByteArray &nameSpace);

    QByteArray evaluate(const QByteArray &expression, JobOutput &out) override;
    void execute(const QByteArray &commandLine, JobOutput &out) override;
    void setVariable(const QByteArray &name, const QByteArray &value, JobOutput &out) override;
    void killVariable(const QByteArray &name, JobOutput &out) override;
    void setClientAddress(const QByteArray &address) override;
    void interrupt() override;

    // A factory that opens jobs on env; it refuses namespaces the store does not have.
    static HandlerFactory factory(Environment &env);

private:
    Job FJob;
};

} // namespace devserver::wire
