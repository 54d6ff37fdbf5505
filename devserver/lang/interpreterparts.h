#pragma once

// What the files of the interpreter share and nothing else includes: the request's limits and
// the guards that draw on them.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/requestcode.h"
#include "devserver/limits.h"
#include "devserver/store/depth.h"

#include <functional>

namespace devserver {

using limits::FrameCost;
using limits::MaxCallDepth;
using limits::MaxNesting;
using limits::MaxStringLength;
using limits::MaxSubscriptLength;

// One level of nesting drawn from the request's budget; <FRAMESTACK> when the budget or the
// thread's stack is used up.
struct Interpreter::Nesting
{
    Nesting(Interpreter &i, int c = 1) : in(i), cost(c) { in.enterNesting(cost); }
    ~Nesting() { in.FNesting -= cost; }
    Interpreter &in;
    const int cost;
};

// Indirection that names itself ("s x=\"@x\" w @x") must end in an error, not a crash.
struct Interpreter::IndirectionLevel
{
    explicit IndirectionLevel(Interpreter &i) : in(i)
    {
        if (++in.FIndirection > limits::MaxIndirection) {
            --in.FIndirection;
            in.raise("<FRAMESTACK>");
        }
    }
    ~IndirectionLevel() { --in.FIndirection; }
    Interpreter &in;
};

// Runs `pop` when the scope ends (a frame pushed, a temporary routine added).
struct FrameGuard
{
    std::function<void()> pop;
    ~FrameGuard() { pop(); }
};

} // namespace devserver
