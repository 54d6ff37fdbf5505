#pragma once

// The server-wide mutex that serialises interpretation. It hands itself out in the order it was
// asked for (a ticket lock), so that a job that gives it up between two slices of a long request
// lets every waiting job run before it takes it again; contended() tells the holder whether
// anyone waits, cheaply enough to ask at every step.

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace devserver {

class ServerMutex
{
public:
    void lock()
    {
        std::unique_lock guard(FMutex);
        const std::uint64_t ticket = FNext++;
        if (FServing != ticket) {
            FWaiting.fetch_add(1, std::memory_order_relaxed);
            FTurn.wait(guard, [&] { return FServing == ticket; });
            FWaiting.fetch_sub(1, std::memory_order_relaxed);
        }
    }
    bool try_lock()
    {
        std::lock_guard guard(FMutex);
        if (FNext != FServing)
            return false;
        ++FNext;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard guard(FMutex);
            ++FServing;
        }
        FTurn.notify_all();
    }
    // True when another thread waits for the mutex (asked by its holder).
    bool contended() const { return FWaiting.load(std::memory_order_relaxed) > 0; }

private:
    mutable std::mutex FMutex;
    std::condition_variable FTurn;
    std::uint64_t FNext = 0; // the ticket the next lock() draws
    std::uint64_t FServing = 0; // the ticket that holds the mutex (or gets it next)
    std::atomic<int> FWaiting{0}; // threads waiting in lock()
};

} // namespace devserver
