#pragma once

// The step hook: the job running a request on this thread installs it, and the interpreter
// and every native loop that may run long (SQL scans and sorts, merges, walks over globals,
// stream reads and writes) call it. It checks the job's interrupt flag and, once the request
// has held the server lock for its slice time and another job waits, commits and hands the
// lock on. Without a hook (tests of the store alone) the calls do nothing.

#include <memory>

namespace devserver::steps {

class Hook
{
public:
    virtual ~Hook() = default;
    // mayYield: the caller holds no store walk open, so the server lock may be handed on.
    virtual void step(bool mayYield) = 0;
    // Inside a write that must land whole: an interrupt throws WholeWriteInterrupted.
    virtual void stepInWholeWrite() = 0;
};

// An interrupt inside a write that must land whole (a class's %Save, a blob): the job rolls its
// slice back, so no other job ever sees half of it, and answers <INTERRUPT>.
struct WholeWriteInterrupted
{};

// Installs a hook for the current thread (nullptr removes it); returns the one it replaces.
Hook *install(Hook *hook);
Hook *current();

// A step where the lock may be handed on. Throws what the hook throws (<INTERRUPT>).
inline void step()
{
    if (Hook *h = current())
        h->step(true);
}
// A step inside a store walk: only the interrupt is checked.
inline void checkInterrupt()
{
    if (Hook *h = current())
        h->step(false);
}

// A step inside a write that must land whole: only the interrupt is checked, and it undoes the
// slice rather than keeping what was written.
inline void checkInterruptInWholeWrite()
{
    if (Hook *h = current())
        h->stepInWholeWrite();
}

// Empties a long list a piece at a time with a step between pieces, so that freeing what a long
// request built does not hold the server lock for long either.
template <typename List>
void releaseInSteps(List &list)
{
    using Size = decltype(list.size());
    constexpr Size Piece = 4096;
    while (list.size() > 0) {
        step();
        list.resize(list.size() > Piece ? list.size() - Piece : 0);
    }
}

// What a request lets go of that takes long to free (a definition of very many members) needs
// no lock to be freed, so it is kept and freed once the request has handed the server on or
// given it back (releaseKept). Without a hook it is freed at once.
void releaseLater(std::shared_ptr<void> object);
// Frees what releaseLater kept on this thread; called where the thread holds no server lock.
void releaseKept();

// Installs a hook for a scope.
class Scope
{
public:
    explicit Scope(Hook *hook) : FPrevious(install(hook)) {}
    ~Scope() { install(FPrevious); }
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Hook *FPrevious;
};

// For a scope, the steps of the current thread check the interrupt only: work that must end in
// the slice it is in (a read that another job changed twice under it) goes on uncut.
class NoYield : public Hook
{
public:
    NoYield() : FPrevious(install(this)) {}
    ~NoYield() override { install(FPrevious); }
    NoYield(const NoYield &) = delete;
    NoYield &operator=(const NoYield &) = delete;

    void step(bool) override
    {
        if (FPrevious)
            FPrevious->step(false);
    }
    void stepInWholeWrite() override
    {
        if (FPrevious)
            FPrevious->stepInWholeWrite();
    }

private:
    Hook *FPrevious;
};

} // namespace devserver::steps
