#pragma once

// The depth budget that every recursion of a request draws on: the parser, the interpreter,
// SQL conditions and pattern matches. A level is refused when the thread's count of levels
// passes its cap or when the stack left to the thread falls to its reserve (see
// devserver/limits.h), whichever comes first; the caller turns the refusal into its own error.

#include <cstdint>
#include <exception>

namespace devserver::depth {

struct Exhausted : std::exception
{
    const char *what() const noexcept override { return "nested too deeply"; }
};

// True when the stack of this thread is down to its reserve at the caller's frame.
bool stackNearlyFull();

// One level (of `cost` units) for the scope; throws Exhausted when the budget or the stack is
// used up.
class Level
{
public:
    explicit Level(int cost = 1);
    ~Level();
    Level(const Level &) = delete;
    Level &operator=(const Level &) = delete;

private:
    int FCost;
};

} // namespace devserver::depth
