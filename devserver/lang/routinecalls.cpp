/*
 * Finds, loads and runs routine code on a stack of frames. A call goes to a native entry when its
 * routine name has one; otherwise the routine is loaded, the label and offset become a line index,
 * the arguments are evaluated and a frame is pushed before the lines run. All frames share the one
 * table FLocals, so a frame saves what its formals hide and popFrame puts it back. Results come
 * back through FReturnValue with FHasReturnValue, and goto targets through FGotoRoutine and
 * FGotoLine.
 */
#include "devserver/lang/interpreterparts.h"

#include "devserver/lang/nativeroutines.h"
#include "devserver/lang/parser.h"
#include "devserver/lang/routinesource.h"
#include "devserver/objects/object.h"
#include "devserver/store/store.h"

namespace devserver {

// ---- routines and calls ------------------------------------------------------------------

std::shared_ptr<Routine> Interpreter::loadRoutine(const QByteArray &name)
{
    // Temporary routines come first and need no generation check, as callTemporaryRoutine drops
    // them when its call ends.
    if (auto t = FTemporaryRoutines.constFind(name); t != FTemporaryRoutines.constEnd())
        return t.value();
    const QByteArray ns = name.startsWith('%') ? QByteArray("%SYS") : FNameSpace;
    Store &store = *FEnv.store;
    // Read before the source: if the generation moves on while the lines are being read, the
    // cached copy carries the older one and the next load parses again.
    const quint64 generation = store.generation(ns, "ROUTINE");
    const QByteArray cacheKey = ns + '^' + name;
    auto it = FRoutines.find(cacheKey);
    if (it != FRoutines.end() && it->generation == generation)
        return it->routine;
    const std::optional<RoutineSource> source = readRoutineSource(store, ns, "ROUTINE", name);
    if (!source)
        raise("<NOROUTINE>", name);
    auto r = Parser::parseRoutine(name, *source);
    r->generation = generation;
    FRoutines.insert(cacheKey, CachedRoutine{r, generation});
    return r;
}

int Interpreter::findLine(const Routine &r, const QByteArray &label, qint64 offset, qint64 *number) const
{
    qint64 target = 1 + offset;
    if (!label.isEmpty()) {
        auto it = r.labels.find(label);
        if (it == r.labels.end())
            return -1;
        target = r.lines[size_t(it.value())].number + offset;
    }
    if (target < 1 || target > r.lineCount || r.lines.empty())
        return -1;
    if (number)
        *number = target;
    // The line that holds the number: a stored line, or the stretch of empty lines it lies in.
    auto it = std::upper_bound(r.lines.begin(), r.lines.end(), target,
                               [](qint64 n, const RoutineLine &l) { return n < l.number; });
    // With entries numbered 1, 4 and 9, target 6 makes upper_bound stop at index 2, so the result
    // is 1, the entry numbered 4. A target before the first entry gives -1, which callers take as
    // no such line.
    return int(std::distance(r.lines.begin(), it)) - 1;
}

// The new frame starts with its caller's position, which is what executed strings keep; call()
// overwrites it with the target line.
void Interpreter::pushFrame(bool extrinsic)
{
    if (FCallDepth + 1 > MaxCallDepth)
        raise("<FRAMESTACK>");
    enterNesting(FrameCost);
    ++FCallDepth;
    Frame f;
    f.extrinsic = extrinsic;
    if (!FFrames.empty()) {
        f.routine = FFrames.back().routine;
        f.line = FFrames.back().line;
        f.level = FFrames.back().level;
    }
    FFrames.push_back(std::move(f));
}

// Undoes what the frame did to FLocals. A table saved whole goes back first, because the single
// entries are then written into it. These go in reverse, so that for a name saved twice the oldest
// value is written last and stays.
void Interpreter::popFrame()
{
    Frame &f = FFrames.back();
    if (f.savedAll)
        FLocals = std::move(f.all);
    for (auto it = f.saved.rbegin(); it != f.saved.rend(); ++it) {
        // A null array records that the name was not set when it was saved, so it is removed
        // again.
        if (it->second)
            FLocals.insert(it->first, it->second);
        else
            FLocals.remove(it->first);
    }
    if (f.restoreTest)
        FTest = f.savedTest;
    FFrames.pop_back();
    --FCallDepth;
    FNesting -= FrameCost;
}


Value Interpreter::call(const QByteArray &routineName, const QByteArray &label, qint64 offset,
                        const std::vector<ExprP> &args, bool hasArgs, bool extrinsic)
{
    if (!routineName.isEmpty() && NativeRoutines::global().hasRoutine(routineName)) {
        const NativeEntry *entry = NativeRoutines::global().find(routineName, label);
        // A native entry has no lines to count from, so an offset other than 0 fails like an
        // unknown label.
        if (!entry || offset != 0)
            raise("<NOLINE>", label + '^' + routineName);
        MethodArgs margs;
        buildArgs(args, margs);
        if (FCallDepth + 1 > MaxCallDepth)
            raise("<FRAMESTACK>");
        Nesting nesting(*this, FrameCost);
        ++FCallDepth;
        struct Depth
        {
            int &d;
            // Runs when the entry throws as well, which keeps FCallDepth in step with the real
            // depth.
            ~Depth() { --d; }
        } depth{FCallDepth};
        const Value v = (*entry)(*this, margs);
        return extrinsic ? v : Value();
    }
    // A request runs inside the listener routine, so its own labels ($$CallFunc) answer there.
    if (routineName.isEmpty() && !FFrames.back().routine && NativeRoutines::global().find(ListenerRoutine, label))
        return call(ListenerRoutine, label, offset, args, hasArgs, extrinsic);
    std::shared_ptr<Routine> routine;
    if (routineName.isEmpty()) {
        routine = FFrames.back().routine;
        if (!routine)
            raise("<NOLINE>", label);
    } else {
        routine = loadRoutine(routineName);
    }
    const int line = findLine(*routine, label, offset);
    if (line < 0)
        raise("<NOLINE>", label + '^' + routine->name);
    const RoutineLine &target = routine->lines[size_t(line)];
    // Fewer arguments than formals are allowed, and the rest stay undefined; too many, or an
    // argument list for a label without formals, is an error.
    if (hasArgs && (!target.hasFormals || args.size() > target.formals.size()))
        raise("<PARAMETER>", label + '^' + routine->name);

    // Arguments are evaluated in the caller's frame.
    std::vector<std::pair<LocalArrayP, bool>> bound; // array, defined
    bound.reserve(args.size());
    for (const auto &a : args) {
        if (a->kind == ExprKind::Omitted) {
            bound.emplace_back(nullptr, false);
        } else if (a->kind == ExprKind::ByRef) {
            // The formal gets the caller's own array, so what the callee sets or kills in it shows
            // in the caller.
            bound.emplace_back(byRefArray(*a->a), true);
        } else {
            // By value only the unsubscripted node is passed, in a new array; the subscripted
            // nodes of a variable do not come along.
            auto arr = std::make_shared<LocalArray>();
            arr->nodes[QByteArray()] = eval(*a);
            bound.emplace_back(arr, true);
        }
    }
    pushFrame(extrinsic);
    // From here each way out pops the frame, a raised error included.
    FrameGuard guard{[this] { popFrame(); }};
    Frame &f = FFrames.back();
    f.routine = routine;
    f.line = line;
    f.level = target.level;
    if (extrinsic) {
        f.restoreTest = true;
        f.savedTest = FTest;
    }
    for (size_t i = 0; i < target.formals.size(); ++i) {
        const QByteArray &name = target.formals[i];
        // Must come before the name is replaced. An unset name yields a null array, which popFrame
        // reads as a removal.
        f.saved.emplace_back(name, FLocals.value(name));
        if (i < bound.size() && bound[i].second)
            FLocals.insert(name, bound[i].first);
        else
            FLocals.remove(name);
    }
    // Cleared so that a value left by earlier code cannot pass for the result of this call.
    FHasReturnValue = false;
    const Flow flow = runRoutine(routine, line, target.level);
    if (flow == Flow::Goto)
        raise("<NOLINE>");
    if (extrinsic) {
        if (!FHasReturnValue)
            raise("<COMMAND>");
        FHasReturnValue = false;
        return FReturnValue;
    }
    FHasReturnValue = false;
    return Value();
}

Value Interpreter::callTemporaryRoutine(const QByteArray &name, const QList<QByteArray> &lines)
{
    // Parsing comes before the insert, so lines that fail to parse leave nothing registered. The
    // lines must hold a label equal to the routine's name, as that is where the call enters.
    FTemporaryRoutines.insert(name, Parser::parseRoutine(name, lines));
    FrameGuard drop{[this, name] { FTemporaryRoutines.remove(name); }};
    return call(name, name, 0, {}, false, true);
}

Value Interpreter::evalExtrinsic(const Expr &e) { return call(e.text2, e.text, 0, e.args, e.call, true); }

// Runs lines of one level from index line on. At level 2, deeper lines are stepped over and the
// first line of level 1 ends the run normally.
Flow Interpreter::runRoutine(std::shared_ptr<Routine> routine, int line, int level)
{
    int idx = line;
    while (idx >= 0 && idx < int(routine->lines.size())) {
        const RoutineLine &rl = routine->lines[size_t(idx)];
        if (rl.inBlock || rl.level > level) {
            ++idx;
            continue;
        }
        if (rl.level < level)
            return Flow::Normal;
        checkInterrupt();
        Frame &f = FFrames.back();
        f.routine = routine;
        f.line = idx;
        f.level = level;
        const Flow flow = runLine(rl.code, 0);
        if (flow == Flow::Goto) {
            routine = FGotoRoutine;
            idx = FGotoLine;
            // The target's own level takes over, so the lines after it are judged by where the
            // goto landed.
            level = routine->lines[size_t(idx)].level;
            continue;
        }
        if (flow == Flow::Quit || flow == Flow::Return)
            return flow;
        ++idx;
    }
    return Flow::Normal;
}

Flow Interpreter::xecute(const QByteArray &code)
{
    const std::shared_ptr<Block> block = cachedCode(code);
    pushFrame(false);
    FrameGuard guard{[this] { popFrame(); }};
    const Flow f = runBlock(*block);
    // Only a goto reaches the caller; a quit inside the executed code ends that code alone.
    if (f == Flow::Goto)
        return f;
    return Flow::Normal;
}

} // namespace devserver
