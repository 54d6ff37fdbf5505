// The server mutex: one holder at a time under many threads, and turns in the order they were
// asked for, also when more threads wait than the mutex has sleeping slots.

#include "devserver/store/servermutex.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

using devserver::ServerMutex;

namespace {

// Until the mutex counts `count` waiters (each has drawn its ticket).
bool waitForWaiters(const ServerMutex &mutex, std::uint64_t count)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (mutex.waiting() != count)
        if (std::chrono::steady_clock::now() > until)
            return false;
        else
            std::this_thread::yield();
    return true;
}

// Threads that take the mutex in turn, locking and trying, each holding it for a short or no
// time: no two are ever inside, and every increment made under it counts.
TEST(ServerMutex, OneHolderAtATimeUnderManyThreads)
{
    constexpr int Threads = 48, Rounds = 3000;
    ServerMutex mutex;
    std::atomic<int> inside = 0;
    std::atomic<int> overlaps = 0;
    long counter = 0; // guarded by the mutex alone
    std::atomic<int> tried = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < Rounds; ++i) {
                if ((i + t) % 7 == 0) {
                    if (!mutex.try_lock())
                        continue;
                    ++tried;
                } else {
                    mutex.lock();
                }
                if (inside.fetch_add(1) != 0)
                    ++overlaps;
                ++counter;
                if (i % 3 == 0) // a holder that is slow now and then, so that threads queue and sleep
                    std::this_thread::yield();
                inside.fetch_sub(1);
                mutex.unlock();
            }
        });
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(overlaps.load(), 0);
    int locked = 0;
    for (int t = 0; t < Threads; ++t)
        for (int i = 0; i < Rounds; ++i)
            locked += (i + t) % 7 != 0;
    EXPECT_EQ(counter, locked + tried.load());
    EXPECT_FALSE(mutex.contended());
    EXPECT_TRUE(mutex.try_lock()); // nobody holds it at the end
    mutex.unlock();
}

// Threads that queue one after another while the mutex is held get it in that order, however
// many there are: past the mutex's sleeping slots two waiters share one, and the one woken for
// the other's turn must sleep again. try_lock never jumps the queue.
TEST(ServerMutex, TurnsFollowTheOrderAsked)
{
    for (const int waiters : {8, 1100}) {
        SCOPED_TRACE(waiters);
        ServerMutex mutex;
        mutex.lock();
        std::mutex orderMutex;
        std::vector<int> order;
        std::vector<std::thread> threads;
        for (int i = 0; i < waiters; ++i) {
            threads.emplace_back([&, i] {
                mutex.lock();
                {
                    std::lock_guard guard(orderMutex);
                    order.push_back(i);
                }
                mutex.unlock();
            });
            ASSERT_TRUE(waitForWaiters(mutex, std::uint64_t(i) + 1));
        }
        EXPECT_TRUE(mutex.contended());
        std::atomic<int> jumped = 0;
        std::thread tryer([&] { jumped += mutex.try_lock() ? 1 : 0; });
        tryer.join();
        mutex.unlock();
        for (std::thread &t : threads)
            t.join();
        EXPECT_EQ(jumped.load(), 0);
        ASSERT_EQ(int(order.size()), waiters);
        int outOfTurn = 0;
        for (int i = 0; i < waiters; ++i)
            outOfTurn += order[size_t(i)] != i;
        EXPECT_EQ(outOfTurn, 0);
    }
}

// A holder that hands over between slices, as a long request does when someone waits, lets
// every waiter in before it holds the mutex again.
TEST(ServerMutex, AHolderThatHandsOverTakesItsNextTurnAfterEveryWaiter)
{
    constexpr int Waiters = 16;
    ServerMutex mutex;
    mutex.lock();
    std::atomic<int> served = 0;
    std::vector<std::thread> threads;
    for (int i = 0; i < Waiters; ++i) {
        threads.emplace_back([&] {
            mutex.lock();
            ++served;
            mutex.unlock();
        });
        ASSERT_TRUE(waitForWaiters(mutex, std::uint64_t(i) + 1));
    }
    // The long request's hand-over: give the mutex up and ask for it again at once.
    mutex.unlock();
    mutex.lock();
    EXPECT_EQ(served.load(), Waiters);
    EXPECT_FALSE(mutex.contended());
    mutex.unlock();
    for (std::thread &t : threads)
        t.join();
}

} // namespace
