#pragma once

// One job of the development server: the ObjectScript state of one studio connection.
// The listener (devserver/wire) owns one Job per connection and calls it once per request;
// each call is one store transaction, committed before the listener answers.

#include "devserver/lang/joboutput.h"

#include <QByteArray>

#include <memory>

namespace devserver {

class Job
{
public:
    Job(Environment &env, int jobNumber, const QByteArray &nameSpace);
    ~Job(); // releases every lock the job holds

    int jobNumber() const;
    QByteArray nameSpace() const;
    void setNameSpace(const QByteArray &nameSpace); // throws ObjectScriptError "<NAMESPACE>"
    void setClientAddress(const QByteArray &address);

    // Request kinds of the listener. Each throws ObjectScriptError on an ObjectScript error.
    QByteArray evaluate(const QByteArray &expression, JobOutput &out); // r, fl
    void execute(const QByteArray &commandLine, JobOutput &out); // x, t
    void setVariable(const QByteArray &name, const QByteArray &value, JobOutput &out); // w
    void killVariable(const QByteArray &name, JobOutput &out); // k

    // Ends a LOCK or HANG wait of the request running in another thread with an
    // "<INTERRUPT>" error (the connection closed, the server stops). Safe from any thread.
    void interrupt();

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace devserver
