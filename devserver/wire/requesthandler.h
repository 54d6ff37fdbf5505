#pragma once

// What a connection asks of the ObjectScript side, one handler per connection. The server
// runs a devserver::Job behind it (JobHandler); tests put a scripted handler in its place.

#include "devserver/lang/job.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace devserver::wire {

class RequestHandler
{
public:
    virtual ~RequestHandler() = default;

    // Each throws devserver::ObjectScriptError on an ObjectScript error.
    virtual QByteArray evaluate(const QByteArray &expression, JobOutput &out) = 0;
    virtual void execute(const QByteArray &commandLine, JobOutput &out) = 0;
    virtual void setVariable(const QByteArray &name, const QByteArray &value, JobOutput &out) = 0;
    virtual void killVariable(const QByteArray &name, JobOutput &out) = 0;
    virtual void setClientAddress(const QByteArray &address) = 0;
    // From another thread: ends the request in progress with an error at its next step or
    // wait (the connection's peer is gone, the server stops).
    virtual void interrupt() {}
};

// Makes the handler of a new connection's job in a namespace; nullptr when the namespace does
// not exist. Called on the connection's own thread.
using HandlerFactory = std::function<std::unique_ptr<RequestHandler>(int jobNumber, const QByteArray &nameSpace)>;

} // namespace devserver::wire
