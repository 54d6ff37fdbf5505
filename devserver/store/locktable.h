#pragma once

// The lock table shared by every job of the server. A lock is on a name: a namespace, a
// variable (a global with its leading '^', or a local) and an encoded subscript list
// (collation.h). Locking a node conflicts with another job's lock on that node, on any node
// above it or on any node below it. Locks are incremental: each job counts how often it holds
// a name, and `L -name` takes one count away.
//
// Waiting never holds the server's interpreter mutex: the Job releases it before it calls
// acquire() with a time-out, and takes it again afterwards.

#include <QByteArray>
#include <QList>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>

namespace devserver {

struct LockName
{
    QByteArray nameSpace;
    QByteArray variable; // "^G" for a global, "x" for a local
    QByteArray key; // encoded subscripts; empty for the whole variable

    bool operator<(const LockName &o) const;
    bool operator==(const LockName &o) const = default;
};

class LockTable
{
public:
    LockTable();
    ~LockTable();

    LockTable(const LockTable &) = delete;
    LockTable &operator=(const LockTable &) = delete;

    // Takes every name for the job at once, or none. timeoutMs < 0 waits for ever, 0 tries once.
    // Returns false when the time-out passed (or `cancel` became true) first.
    bool acquire(int job, const QList<LockName> &names, int timeoutMs, const std::atomic_bool *cancel = nullptr);
    // Takes one count of the name away from the job; false when the job did not hold it.
    bool release(int job, const LockName &name);
    // Releases every lock of the job (argumentless LOCK, a plain LOCK, the end of a job).
    void releaseAll(int job);

    // How often the job holds the name (0 when not at all).
    int count(int job, const LockName &name) const;
    // Number of names any job holds.
    int size() const;

private:
    bool conflicts(int job, const LockName &name) const;

    mutable std::mutex FMutex;
    std::condition_variable FChanged;
    // For each name, the holding job and its count. A name is held by one job at a time.
    struct Holder
    {
        int job = 0;
        int count = 0;
    };
    std::map<LockName, Holder> FLocks;
};

} // namespace devserver
