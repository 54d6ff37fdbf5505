#include "devserver/store/steps.h"

#include <vector>

namespace devserver::steps {

namespace {
thread_local Hook *stepHook = nullptr;
thread_local std::vector<std::shared_ptr<void>> kept;
} // namespace

Hook *install(Hook *hook)
{
    Hook *previous = stepHook;
    stepHook = hook;
    return previous;
}

Hook *current() { return stepHook; }

void releaseLater(std::shared_ptr<void> object)
{
    if (stepHook)
        kept.push_back(std::move(object));
}

void releaseKept()
{
    // What is freed may keep more (a member of very many members of its own) while a hook is
    // still installed: that goes in the next round.
    while (!kept.empty()) {
        std::vector<std::shared_ptr<void>> batch;
        batch.swap(kept);
    }
}

} // namespace devserver::steps
