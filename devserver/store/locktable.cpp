/*
 * Grants, counts and drops locks in one ordered map of held names, guarded by a single mutex.
 * acquire() tests all its names against the map through conflicts() and records them only if none
 * is blocked; otherwise it sleeps on the condition variable and tests again. release() and
 * releaseAll() wake the sleepers when a name leaves the map.
 */
#include "devserver/store/locktable.h"

#include "devserver/store/collation.h"

#include <chrono>

namespace devserver {

// The key must compare last: conflicts() starts at an empty key, which sorts before a variable's
// other names, and stops at the first name of another variable.
bool LockName::operator<(const LockName &o) const
{
    if (nameSpace != o.nameSpace)
        return nameSpace < o.nameSpace;
    if (variable != o.variable)
        return variable < o.variable;
    return key < o.key;
}

LockTable::LockTable() = default;
LockTable::~LockTable() = default;

// Runs with FMutex already held by acquire(); the mutex is not recursive, so locking it here would
// deadlock.
bool LockTable::conflicts(int job, const LockName &name) const
{
    // Held names of the same variable sort together; any of them above or below `name`
    // blocks it when another job holds it.
    auto it = FLocks.lower_bound(LockName{name.nameSpace, name.variable, QByteArray()});
    for (; it != FLocks.end(); ++it) {
        const LockName &held = it->first;
        if (held.nameSpace != name.nameSpace || held.variable != name.variable)
            break;
        if (it->second.job == job)
            continue;
        // Both directions count: a lock on ^G(1) blocks ^G and ^G(1,2), but not ^G(2).
        if (collation::isSelfOrDescendant(held.key, name.key) || collation::isSelfOrDescendant(name.key, held.key))
            return true;
    }
    return false;
}

bool LockTable::acquire(int job, const QList<LockName> &names, int timeoutMs, const std::atomic_bool *cancel)
{
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    std::unique_lock g(FMutex);
    for (;;) {
        bool free = true;
        for (const LockName &n : names)
            if (conflicts(job, n)) {
                free = false;
                break;
            }
        if (free) {
            // FMutex has been held since the test, so no other job can slip in. A name listed
            // twice counts twice and needs two releases.
            for (const LockName &n : names) {
                Holder &h = FLocks[n];
                h.job = job;
                ++h.count;
            }
            return true;
        }
        if (cancel && cancel->load())
            return false;
        if (timeoutMs == 0)
            return false;
        // Wake now and then so that a cancel request is seen without a notification.
        auto until = Clock::now() + std::chrono::milliseconds(100);
        if (timeoutMs > 0) {
            if (Clock::now() >= deadline)
                return false;
            until = std::min(until, deadline);
        }
        // Gives up FMutex while asleep. With timeoutMs 250 the tests come at about 0, 100, 200 and
        // 250 ms, the last one before the deadline check fails.
        FChanged.wait_until(g, until);
    }
}

bool LockTable::release(int job, const LockName &name)
{
    std::lock_guard g(FMutex);
    auto it = FLocks.find(name);
    if (it == FLocks.end() || it->second.job != job)
        return false;
    // A count still above zero keeps blocking other jobs, so waking them would be pointless.
    if (--it->second.count <= 0) {
        FLocks.erase(it);
        FChanged.notify_all();
    }
    return true;
}

void LockTable::releaseAll(int job)
{
    std::lock_guard g(FMutex);
    bool any = false;
    for (auto it = FLocks.begin(); it != FLocks.end();) {
        if (it->second.job == job) {
            it = FLocks.erase(it);
            any = true;
        } else {
            ++it;
        }
    }
    if (any)
        FChanged.notify_all();
}

int LockTable::count(int job, const LockName &name) const
{
    std::lock_guard g(FMutex);
    auto it = FLocks.find(name);
    return it == FLocks.end() || it->second.job != job ? 0 : it->second.count;
}

int LockTable::size() const
{
    std::lock_guard g(FMutex);
    return int(FLocks.size());
}

} // namespace devserver
