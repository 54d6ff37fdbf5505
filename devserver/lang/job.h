#pragma once

// One job of the development server: the ObjectScript state of one studio connection.
// The listener (devserver/wire) owns one Job per connection and calls it once per request;
// each call is one store transaction, committed before the listener answers.

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>

namespace devserver {

class Store; // devserver/store: globals of every namespace, collated like the server
class LockTable; // devserver/store: locks shared by all jobs

// What all jobs of one server share.
struct Environment
{
    Store *store = nullptr;
    LockTable *locks = nullptr;
    QByteArray serverVersion = "5.0"; // answered by $$GetVersion^%apiOBJ() and $ZV
    QString fileRoot; // %File never leaves it
};

// An ObjectScript error; text is what the listener sends as the frame header,
// e.g. "<UNDEFINED>zfoo+1^%ZKVTRN *x".
class ObjectScriptError : public std::exception
{
public:
    explicit ObjectScriptError(QByteArray text) : FText(std::move(text)) {}
    const QByteArray &text() const { return FText; }
    const char *what() const noexcept override { return FText.constData(); }

private:
    QByteArray FText;
};

// Where a request's output goes while it runs. The listener implements it per request kind.
class JobOutput
{
public:
    virtual ~JobOutput() = default;
    // Text written by WRITE (and by the compiler and other library code).
    virtual void terminalText(const QByteArray &text) = 0;
    // One row streamed by a server function during an "fl" request.
    virtual void rowChunk(const QByteArray &row) = 0;
    // Output kept until flush(): the job sends it between two slices, while it does not hold
    // the server mutex, once there is enough of it, and the listener sends the rest after the
    // request.
    virtual qint64 pendingBytes() const { return 0; }
    virtual void flush() {}
    // Pushes a server event to the studio of the running request (see %ZKVLOS SendMsg); false
    // when the output leads to no studio.
    virtual bool serverEvent(const QByteArray & /*name*/, const QByteArray & /*parameters*/) { return false; }
};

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
