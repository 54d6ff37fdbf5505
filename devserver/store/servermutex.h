#pragma once

// The server-wide mutex that serialises interpretation. It hands itself out in the order it was
// asked for (a ticket lock), so that a job that gives it up between two slices of a long request
// lets every waiting job run before it takes it again; contended() tells the holder whether
// anyone waits, cheaply enough to ask at every step. A waiter spins a little before it sleeps.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

namespace devserver {

class ServerMutex
{
public:
    void lock()
    {
        std::uint64_t ticket = 0;
        {
            std::lock_guard guard(FMutex);
            ticket = FNext++;
            if (FServing.load(std::memory_order_relaxed) == ticket)
                return;
            FWaiting.fetch_add(1, std::memory_order_relaxed);
        }
        // A holder hands the mutex on within a slice once someone waits, and a thread woken from
        // sleep may wait for the scheduler far longer than that: spin (yielding) for a few slices
        // before sleeping, so a small request and the long work it interrupts both go on at once.
        const auto until = std::chrono::steady_clock::now() + SpinTime;
        while (std::chrono::steady_clock::now() < until) {
            if (FServing.load(std::memory_order_acquire) == ticket) {
                std::lock_guard guard(FMutex); // orders this holder after the last unlock
                FWaiting.fetch_sub(1, std::memory_order_relaxed);
                return;
            }
            std::this_thread::yield();
        }
        std::unique_lock guard(FMutex);
        FTurn.wait(guard, [&] { return FServing.load(std::memory_order_relaxed) == ticket; });
        FWaiting.fetch_sub(1, std::memory_order_relaxed);
    }
    bool try_lock()
    {
        std::lock_guard guard(FMutex);
        if (FNext != FServing.load(std::memory_order_relaxed))
            return false;
        ++FNext;
        return true;
    }
    void unlock()
    {
        {
            std::lock_guard guard(FMutex);
            FServing.fetch_add(1, std::memory_order_release);
        }
        FTurn.notify_all();
    }
    // True when another thread waits for the mutex (asked by its holder).
    bool contended() const { return FWaiting.load(std::memory_order_relaxed) > 0; }

private:
    static constexpr std::chrono::microseconds SpinTime{2000};

    mutable std::mutex FMutex;
    std::condition_variable FTurn;
    std::uint64_t FNext = 0; // the ticket the next lock() draws
    std::atomic<std::uint64_t> FServing{0}; // the ticket that holds the mutex (or gets it next)
    std::atomic<int> FWaiting{0}; // threads waiting in lock()
};

} // namespace devserver
