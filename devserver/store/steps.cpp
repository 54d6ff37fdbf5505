#include "devserver/store/steps.h"

namespace devserver::steps {

namespace {
thread_local Hook *stepHook = nullptr;
} // namespace

Hook *install(Hook *hook)
{
    Hook *previous = stepHook;
    stepHook = hook;
    return previous;
}

Hook *current() { return stepHook; }

} // namespace devserver::steps
