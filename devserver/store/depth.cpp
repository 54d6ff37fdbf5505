#include "devserver/store/depth.h"

#include "devserver/limits.h"

#include <pthread.h>

#include <algorithm>
#include <cstddef>

namespace devserver::depth {

namespace {

thread_local int levels = 0;

// The lowest stack address a recursion may reach on this thread: a quarter of the stack (at
// least the reserve) stays free for native code called from the deepest level.
std::uintptr_t lowestAddress()
{
    thread_local const std::uintptr_t limit = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return std::uintptr_t(0);
        void *base = nullptr;
        std::size_t size = 0;
        const bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
        pthread_attr_destroy(&attr);
        if (!ok || !base)
            return std::uintptr_t(0);
        const std::size_t reserve = std::min(size, std::max<std::size_t>(size / 4, limits::StackReserve));
        return reinterpret_cast<std::uintptr_t>(base) + reserve;
    }();
    return limit;
}

} // namespace

bool stackNearlyFull()
{
    return reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < lowestAddress();
}

Level::Level(int cost) : FCost(cost)
{
    levels += cost;
    if (levels > limits::MaxNesting || stackNearlyFull()) {
        levels -= cost;
        throw Exhausted();
    }
}

Level::~Level() { levels -= FCost; }

} // namespace devserver::depth
