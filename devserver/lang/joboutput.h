#pragma once

// What a job and its interpreter share with the listener and the library: the server's shared
// state, the ObjectScript error and where a request's output goes (job.h holds the job).

#include <QByteArray>
#include <QString>

#include <exception>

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

} // namespace devserver
