/*
 * Runs parsed commands by walking their syntax tree. Blocks run their lines, lines run their
 * commands, and each command that passes its post-condition is dispatched through its definition
 * to a handler such as those below. Handlers report control flow through the returned Flow:
 * anything but Normal unwinds outwards until a loop or a DO absorbs it, while errors travel as C++
 * exceptions that TRY turns back into normal flow. The handlers share the local variable table,
 * the frame stack, where NEW saves what it hides, and the $TEST flag, which IF and timed LOCK set.
 */
#include "devserver/lang/interpreterparts.h"

#include "devserver/lang/number.h"
#include "devserver/lang/serverlist.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

namespace devserver {

// ---- commands ----------------------------------------------------------------------------

Flow Interpreter::runBlock(const Block &b)
{
    Nesting nesting(*this);
    for (const CommandLine &line : b.lines) {
        const Flow f = runLine(line, 0);
        if (f != Flow::Normal)
            return f;
    }
    return Flow::Normal;
}

// The start index lets a FOR without braces run the rest of its own line again on each pass.
Flow Interpreter::runLine(const CommandLine &line, size_t from)
{
    // The error is raised when the line is reached, not when it is parsed, so a bad line that is
    // skipped does no harm and a TRY around it can catch it.
    if (!line.syntaxError.isEmpty())
        raise("<SYNTAX>");
    for (size_t i = from; i < line.commands.size(); ++i) {
        checkInterrupt();
        // A handler sets this to drop the rest of the line. The result is still Normal, so the
        // following lines of the block run.
        bool lineDone = false;
        const Flow f = runCommand(line, i, lineDone);
        if (f != Flow::Normal)
            return f;
        if (lineDone)
            return Flow::Normal;
    }
    return Flow::Normal;
}

// Handlers get the whole line and the index, not just the command, because a FOR without braces
// needs the commands after it.
Flow Interpreter::runCommand(const CommandLine &line, size_t index, bool &lineDone)
{
    checkpoint();
    const Command &c = line.commands[index];
    // A false post-condition skips this command only; the rest of the line goes on.
    if (c.postcondition && !eval(*c.postcondition).isTrue())
        return Flow::Normal;
    return c.def->run(*this, line, index, lineDone);
}

// Puts the command word back in front of the evaluated text and runs the result as code. With x
// holding "a=1,b=2", SET @x runs "SET a=1,b=2", so one indirection can supply several arguments.
Flow Interpreter::runArgumentIndirection(const QByteArray &command, const Expr &e)
{
    const QByteArray text = eval(e).text;
    IndirectionLevel level(*this);
    const QByteArray code = command + ' ' + text;
    const std::shared_ptr<Block> block = cachedCode(code);
    // Runs in the current frame: NEW @x must affect the caller's scope.
    return runBlock(*block);
}

// Works out the whole new string for a SET to part of a variable and stores nothing itself;
// assign() writes the result back. The start defaults to 1 and the end to the start.
QByteArray Interpreter::functionPieceSet(const Expr &f, const Value &v)
{
    // Current value of the variable, "" when undefined.
    const Expr &var = *f.args[0];
    const Ref r = resolve(var);
    const QByteArray cur = get(r).value_or(Value()).text;
    QByteArray out;
    if (f.text == "PIECE") {
        if (f.args.size() < 2)
            raise("<SYNTAX>");
        const QByteArray delim = eval(*f.args[1]).text;
        const qint64 from = f.args.size() > 2 ? eval(*f.args[2]).toInt() : 1;
        const qint64 to = f.args.size() > 3 ? eval(*f.args[3]).toInt() : from;
        // Checked before the padding below, because the end position decides how many empty pieces
        // are added.
        if (to > MaxStringLength)
            raise("<MAXSTRING>");
        // An empty delimiter, a reversed range or a range that ends before 1 leaves the string as
        // it was.
        if (delim.isEmpty() || from > to || to < 1) {
            out = cur;
        } else {
            // Text with n delimiters gives n+1 pieces, so an empty string still gives one empty
            // piece.
            QList<QByteArray> pieces;
            qsizetype start = 0;
            for (;;) {
                const qsizetype p = cur.indexOf(delim, start);
                if (p < 0) {
                    pieces.append(cur.mid(start));
                    break;
                }
                pieces.append(cur.mid(start, p - start));
                start = p + delim.size();
            }
            const qint64 first = std::max<qint64>(from, 1);
            while (pieces.size() < to)
                pieces.append(QByteArray());
            // Pieces first to last are replaced by the one new value. Setting piece 3 of "a" with
            // "^" to "X" pads to three pieces and gives "a^^X"; setting pieces 2 to 3 of "a^b^c"
            // gives "a^X".
            QList<QByteArray> result = pieces.mid(0, first - 1);
            result.append(v.text);
            result.append(pieces.mid(to));
            out = result.join(delim);
        }
    } else if (f.text == "EXTRACT") {
        const qint64 from = f.args.size() > 1 ? eval(*f.args[1]).toInt() : 1;
        const qint64 to = f.args.size() > 2 ? eval(*f.args[2]).toInt() : from;
        if (to > MaxStringLength)
            raise("<MAXSTRING>");
        if (from > to || to < 1) {
            out = cur;
        } else {
            QByteArray padded = cur;
            // Fills the gap with spaces when the range starts past the end: "ab" with position 5
            // set to "X" becomes "ab  X".
            if (padded.size() < from - 1)
                padded.append(QByteArray(from - 1 - padded.size(), ' '));
            const qint64 first = std::max<qint64>(from, 1);
            out = padded.left(first - 1) + v.text + padded.mid(to);
        }
    } else { // LIST
        const qint64 pos = f.args.size() > 1 ? eval(*f.args[1]).toInt() : 1;
        if (pos > MaxStringLength)
            raise("<MAXSTRING>");
        auto items = serverlist::items(cur);
        if (!items)
            raise("<LIST>");
        QByteArray list;
        const qint64 count = qint64(items->size());
        if (pos == -1 || pos >= 1) {
            // Position -1 means the last element, or the first when the list has none.
            const qint64 at = pos == -1 ? std::max<qint64>(count, 1) : pos;
            // Rebuilds the list up to the longer of its old length and the target position.
            // Setting position 5 of a two-element list copies elements 1 and 2, adds undefined
            // ones at 3 and 4, then the new one. Untouched elements are copied as encoded bytes,
            // so their encoding is kept.
            for (qint64 i = 1; i <= std::max(count, at); ++i) {
                if (i == at)
                    list += serverlist::element(v.text);
                else if (i <= count)
                    list += cur.mid((*items)[size_t(i - 1)].offset, (*items)[size_t(i - 1)].size);
                else
                    list += serverlist::undefinedElement();
            }
            out = list;
        } else {
            raise("<NULL VALUE>");
        }
    }
    return out;
}

// Stores a value in whatever the target expression denotes. Besides SET, cmdTry uses it for the
// CATCH variable, so that accepts the same kinds of target.
void Interpreter::assign(const Expr &t, const Value &v)
{
    switch (t.kind) {
    case ExprKind::Local:
    case ExprKind::Global:
    case ExprKind::Indirect:
        set(resolve(t), v);
        return;
    case ExprKind::Member: {
        std::shared_ptr<Object> obj = objectOf(eval(*t.a));
        if (t.call)
            setPropertyNode(obj, t, v);
        else
            setProperty(obj, t.text2, v);
        return;
    }
    case ExprKind::Function: {
        // Handled apart from the other functions because its first argument is evaluated to an
        // object, not resolved as a variable to be rewritten.
        if (t.text == "PROPERTY") {
            setProperty(objectOf(eval(*t.args[0])), eval(*t.args[1]).text, v);
            return;
        }
        const QByteArray updated = functionPieceSet(t, v);
        set(resolve(*t.args[0]), Value(updated));
        return;
    }
    case ExprKind::Special:
        t.special->set(*this, v);
        return;
    default:
        raise("<SYNTAX>");
    }
}

Flow Interpreter::cmdSet(const Command &c)
{
    for (const CommandArg &a : c.args) {
        if (a.indirect) {
            const Flow f = runArgumentIndirection("SET", *a.indirect);
            if (f != Flow::Normal)
                return f;
            continue;
        }
        // Evaluated once, before the first store, so every target in SET (a,b)=value gets the same
        // value even when the expression has side effects.
        const Value v = eval(*a.expr);
        for (const auto &t : a.targets)
            assign(*t, v);
    }
    return Flow::Normal;
}

QList<QByteArray> Interpreter::targetNames(const CommandArg &a)
{
    QList<QByteArray> names;
    for (const auto &t : a.targets)
        names.append(t->text);
    return names;
}

Flow Interpreter::cmdKill(const Command &c)
{
    if (c.args.empty()) {
        // Clears the current variables only; values that NEW saved in the frames are not touched.
        FLocals.clear();
        return Flow::Normal;
    }
    for (const CommandArg &a : c.args) {
        if (a.indirect) {
            const Flow f = runArgumentIndirection("KILL", *a.indirect);
            if (f != Flow::Normal)
                return f;
            continue;
        }
        if (a.exclusive) {
            const QList<QByteArray> keep = targetNames(a);
            for (auto it = FLocals.begin(); it != FLocals.end();)
                it = keep.contains(it.key()) ? std::next(it) : FLocals.erase(it);
            continue;
        }
        for (const auto &t : a.targets)
            kill(resolve(*t));
    }
    return Flow::Normal;
}

// Hides a variable by saving its current value in the frame and removing the name. The outermost
// frame has no caller to restore for, so nothing is saved there. A second NEW of the same name in
// one frame adds another entry, so the earliest entry holds the caller's value.
void Interpreter::newName(const QByteArray &name)
{
    Frame &f = FFrames.back();
    if (FFrames.size() > 1)
        f.saved.emplace_back(name, FLocals.value(name));
    FLocals.remove(name);
}

void Interpreter::newAllExcept(const QList<QByteArray> &keep)
{
    Frame &f = FFrames.back();
    // The snapshot is taken once per frame. A later exclusive NEW would otherwise overwrite the
    // caller's variables with the callee's own.
    if (FFrames.size() > 1 && !f.savedAll) {
        f.savedAll = true;
        f.all = FLocals;
    }
    for (auto it = FLocals.begin(); it != FLocals.end();)
        it = keep.contains(it.key()) ? std::next(it) : FLocals.erase(it);
}

Flow Interpreter::cmdNew(const Command &c)
{
    if (c.args.empty()) {
        newAllExcept({});
        return Flow::Normal;
    }
    for (const CommandArg &a : c.args) {
        if (a.indirect) {
            const Flow f = runArgumentIndirection("NEW", *a.indirect);
            if (f != Flow::Normal)
                return f;
            continue;
        }
        if (a.exclusive) {
            newAllExcept(targetNames(a));
            continue;
        }
        for (const auto &t : a.targets) {
            if (t->kind == ExprKind::Special) {
                // Only the first NEW $TEST in a frame saves the flag; a repeat must not replace
                // the caller's value with a later one.
                if (t->text == "TEST" && FFrames.size() > 1 && !FFrames.back().restoreTest) {
                    FFrames.back().restoreTest = true;
                    FFrames.back().savedTest = FTest;
                }
                continue;
            }
            // Only whole local variables can be hidden, so a subscripted name or a global is an
            // error.
            if (t->kind != ExprKind::Local || !t->args.empty())
                raise("<SYNTAX>");
            newName(t->text);
        }
    }
    return Flow::Normal;
}

Flow Interpreter::cmdDo(const Command &c)
{
    if (!c.blocks.empty()) {
        // DO { } WHILE cond
        for (;;) {
            checkInterrupt();
            const Flow f = runBlock(*c.blocks[0]);
            // QUIT ends just this loop, while RETURN and GOTO go on to the caller. A CONTINUE
            // falls through to the condition below.
            if (f == Flow::Quit)
                return Flow::Normal;
            if (f == Flow::Return || f == Flow::Goto)
                return f;
            // Tested after the body, so the block runs at least once, and exactly once when there
            // is no condition.
            if (c.args.empty() || !eval(*c.args[0].expr).isTrue())
                return Flow::Normal;
        }
    }
    if (c.args.empty()) {
        // Argumentless DO: the following lines one level deeper.
        Frame &cur = FFrames.back();
        if (!cur.routine || cur.line < 0)
            return Flow::Normal;
        // Copied before the push, since the reference to the current frame may not stay valid once
        // the stack grows.
        auto routine = cur.routine;
        const int line = cur.line, level = cur.level;
        pushFrame(false);
        FrameGuard guard{[this] { popFrame(); }};
        FFrames.back().restoreTest = true;
        FFrames.back().savedTest = FTest;
        // Starts on the line after the DO, one level deeper: a DO on line index 3 at level 0 runs
        // from index 4 at level 1.
        const Flow f = runRoutine(routine, line + 1, level + 1);
        // A GOTO may not leave the dotted block, so it becomes an error instead of being passed
        // on.
        if (f == Flow::Goto)
            raise("<NOLINE>");
        FHasReturnValue = false;
        return Flow::Normal;
    }
    for (const CommandArg &a : c.args) {
        if (a.postcondition && !eval(*a.postcondition).isTrue())
            continue;
        if (a.indirect) {
            const Flow f = runArgumentIndirection("DO", *a.indirect);
            if (f != Flow::Normal)
                return f;
            continue;
        }
        if (a.expr) {
            // Run for its effects; the result is dropped.
            eval(*a.expr); // obj.Method(), ##class(...).Method(), $$f()
            continue;
        }
        const qint64 offset = a.offset ? eval(*a.offset).toInt() : 0;
        call(a.routine, a.label, offset, a.callArgs, a.hasCallArgs, false);
    }
    return Flow::Normal;
}

Flow Interpreter::cmdIf(const Command &c, bool &lineDone)
{
    if (c.args.empty()) {
        // Argumentless IF: the rest of the line runs when $T is true.
        if (!FTest)
            lineDone = true;
        return Flow::Normal;
    }
    // Commas mean AND. Evaluation stops at the first false condition, and $TEST is set only
    // afterwards, so the conditions themselves still see the old value.
    bool all = true;
    for (const CommandArg &a : c.args) {
        if (!eval(*a.expr).isTrue()) {
            all = false;
            break;
        }
    }
    if (c.blocks.empty()) {
        FTest = all;
        if (!all)
            lineDone = true;
        return Flow::Normal;
    }
    // Block form: IF {} ELSEIF {} ELSE {}. It sets $T like the line form does.
    FTest = all;
    if (all)
        return runBlock(*c.blocks[0]);
    // Block 0 belongs to the IF, so condition i goes with block i+1. With two ELSEIFs and an ELSE
    // there are two conditions and four blocks.
    for (size_t i = 0; i < c.conditions.size(); ++i) {
        if (eval(*c.conditions[i]).isTrue()) {
            FTest = true;
            return runBlock(*c.blocks[i + 1]);
        }
    }
    // The flag must be checked first: without an ELSE the last block belongs to a condition that
    // has just failed.
    if (c.hasElse)
        return runBlock(*c.blocks.back());
    return Flow::Normal;
}

Flow Interpreter::cmdFor(const CommandLine &line, size_t index)
{
    const Command &c = line.commands[index];
    // The body is either the brace block or the remaining commands of this line.
    auto body = [&]() -> Flow {
        if (!c.blocks.empty())
            return runBlock(*c.blocks[0]);
        return runLine(line, index + 1);
    };
    // Result of one pass: true to stop the loop; flow holds what to pass on.
    auto pass = [&](Flow &out) -> bool {
        checkpoint(); // a FOR without commands after it runs none
        const Flow f = body();
        // QUIT ends the whole FOR, including any ranges still to come.
        if (f == Flow::Quit) {
            out = Flow::Normal;
            return true;
        }
        if (f == Flow::Return || f == Flow::Goto) {
            out = f;
            return true;
        }
        return false; // Normal or Continue
    };
    Flow out = Flow::Normal;
    if (c.args.empty()) {
        for (;;)
            if (pass(out))
                return out;
    }
    const CommandArg &a = c.args[0];
    const Expr &var = *a.targets[0];
    for (const auto &r : a.ranges) {
        const Value start = eval(*r.start);
        // A range without an increment is a single value: FOR i=1,5,10:2:14 runs with 1, 5, 10, 12
        // and 14.
        if (!r.increment) {
            set(resolve(var), start);
            if (pass(out))
                return out;
            continue;
        }
        // Increment and end are evaluated once per range, so changes the body makes to their
        // variables do not affect the running range.
        const Number inc = eval(*r.increment).toNumber();
        std::optional<Number> end;
        if (r.end)
            end = eval(*r.end).toNumber();
        Number v = start.toNumber();
        for (;;) {
            // Tested before the variable is set. FOR i=1:1:3 therefore leaves i at 3, and 5:1:3
            // does not run or touch i. A zero increment is treated like a positive one.
            if (end && ((!inc.isNegative() && v > *end) || (inc.isNegative() && v < *end)))
                break;
            set(resolve(var), Value::number(v));
            if (pass(out))
                return out;
            // The next value follows from the variable, which the body may have changed.
            auto cur = get(resolve(var));
            // The body may have killed the loop variable, which leaves nothing to add the
            // increment to.
            if (!cur)
                raise("<UNDEFINED>", resolve(var).text());
            v = cur->toNumber() + inc;
        }
    }
    return Flow::Normal;
}

Flow Interpreter::cmdWrite(const Command &c)
{
    if (c.args.empty())
        return cmdZWrite(c);
    for (const CommandArg &a : c.args) {
        switch (a.mode) {
        case '!':
            write("\r\n");
            break;
        case '#':
            write("\r\f");
            break;
        case '?': {
            const qint64 col = eval(*a.expr).toInt();
            if (col > MaxStringLength)
                raise("<MAXSTRING>");
            // Pads only forwards: from column 3, ?10 writes 7 spaces, and at column 10 or beyond
            // it writes nothing.
            if (col > FX)
                write(QByteArray(int(std::min<qint64>(col - FX, MaxStringLength)), ' '));
            break;
        }
        case '*': {
            // A character by its code goes out as it is: $X and $Y do not move.
            const qint64 code = eval(*a.expr).toInt();
            // Codes outside one byte write nothing.
            if (code >= 0 && code <= 255 && FOut)
                FOut->terminalText(QByteArray(1, char(code)));
            break;
        }
        default:
            write(eval(*a.expr).text);
        }
    }
    return Flow::Normal;
}

// Lists variables as name=value lines, one per node. The subscripts are decoded from the node key,
// canonical numbers are shown bare and other values quoted.
Flow Interpreter::cmdZWrite(const Command &c)
{
    auto show = [this](const QByteArray &name, const LocalArray &arr) {
        for (const auto &[key, value] : arr.nodes) {
            Ref r;
            r.name = name;
            r.subs = collation::decode(key);
            const QByteArray v = Number::isCanonical(value.text) ? value.text : quotedText(value.text);
            write(r.text() + '=' + v + "\r\n");
        }
    };
    if (c.args.empty()) {
        QList<QByteArray> names = FLocals.keys();
        // Sorted so that the listing does not depend on the order of the variable table.
        std::sort(names.begin(), names.end());
        for (const QByteArray &n : names)
            if (FLocals.value(n))
                show(n, *FLocals.value(n));
        return Flow::Normal;
    }
    for (const CommandArg &a : c.args) {
        for (const auto &t : a.targets) {
            const Ref r = resolve(*t);
            if (r.global) {
                const QByteArray base = r.key();
                FEnv.store->visit(r.ns, r.name, base, [&](const QByteArray &k, const QByteArray &v) {
                    steps::checkInterrupt();
                    Ref n = r;
                    n.subs = collation::decode(k);
                    write(n.text() + '=' + (Number::isCanonical(v) ? v : quotedText(v)) + "\r\n");
                });
            } else if (auto arr = FLocals.value(r.name)) {
                LocalArray part;
                const QByteArray base = r.subs.isEmpty() ? QByteArray() : r.key();
                // The node keys are ordered, so a node and its descendants form one run that
                // starts with the same prefix. An empty prefix matches the whole array, and an
                // undefined node prints nothing.
                for (auto n = arr->nodes.lower_bound(base); n != arr->nodes.end() && n->first.startsWith(base); ++n)
                    part.nodes.insert(*n);
                show(r.name, part);
            }
        }
    }
    return Flow::Normal;
}

Flow Interpreter::cmdLock(const Command &c)
{
    LockTable &locks = *FEnv.locks;
    auto lockName = [this](const Expr &e) {
        const Ref r = resolve(e);
        LockName n;
        n.nameSpace = r.global ? Store::globalNamespace(r.ns, r.name) : FNameSpace;
        // The caret keeps a lock on ^a apart from a lock on the local name a.
        n.variable = r.global ? '^' + r.name : r.name;
        n.key = r.key();
        return n;
    };
    if (c.args.empty()) {
        locks.releaseAll(FJob);
        return Flow::Normal;
    }
    for (const CommandArg &a : c.args) {
        QList<LockName> names;
        for (const auto &t : a.targets)
            names.append(lockName(*t));
        if (a.mode == '-') {
            for (const LockName &n : names)
                locks.release(FJob, n);
            continue;
        }
        // A plain LOCK replaces the locks held, while LOCK + adds to them. The new names are
        // already resolved here, so an error in one of them leaves the old locks in place.
        if (a.mode == 0)
            locks.releaseAll(FJob);
        if (!a.timeout) {
            // Tries without waiting first. Only a failed attempt goes on to the blocking call,
            // which runs outside the server lock so that other jobs can go on and release theirs.
            if (!locks.acquire(FJob, names, 0))
                withoutServerLock([&] { locks.acquire(FJob, names, -1, &FInterrupt); });
            checkInterrupt();
            continue;
        }
        const Number t = eval(*a.timeout).toNumber();
        const long double seconds = std::max<long double>(0, t.toLongDouble());
        // Converts to milliseconds, with negative times taken as 0 and a cap of 24 hours, or
        // 86,400,000 ms, which fits an int. A time-out of 1.5 gives 1500; 0 means the single
        // attempt below.
        const int ms = int(std::min<long double>(seconds * 1000, 24.0L * 3600 * 1000));
        bool got = locks.acquire(FJob, names, 0);
        if (!got && ms > 0)
            withoutServerLock([&] { got = locks.acquire(FJob, names, ms, &FInterrupt); });
        // The wait can end through an interrupt, so this comes before $TEST is set from the
        // outcome.
        checkInterrupt();
        FTest = got;
    }
    return Flow::Normal;
}

// Both sides are resolved to references rather than evaluated, so whole subtrees can be copied.
Flow Interpreter::cmdMerge(const Command &c)
{
    for (const CommandArg &a : c.args)
        merge(resolve(*a.targets[0]), resolve(*a.expr));
    return Flow::Normal;
}

// Runs the first block and, on an error, the CATCH block. QUIT, RETURN and GOTO are ordinary
// results and pass straight through.
Flow Interpreter::cmdTry(const Command &c)
{
    const size_t depth = FFrames.size();
    const int callDepth = FCallDepth;
    const int nestingLevel = FNesting;
    try {
        return runBlock(*c.blocks[0]);
    } catch (const ObjectScriptError &e) {
        // Unwinds to the frame that holds the TRY before anything else, so the CATCH variable and
        // block work in that scope.
        while (FFrames.size() > depth)
            popFrame();
        FCallDepth = callDepth;
        FNesting = nestingLevel;
        FZError = e.text();
        // Without a CATCH the error is swallowed: its text stays in FZError and execution
        // continues after the TRY.
        if (c.blocks.size() < 2)
            return Flow::Normal;
        // An argumentless THROW in the CATCH block passes this error on.
        struct Caught
        {
            // Restores the outer error however the CATCH block is left, so a TRY nested inside a
            // CATCH does not lose the error being handled around it.
            QByteArray &slot;
            QByteArray outer;
            ~Caught() { slot = outer; }
        } caught{FCaught, FCaught};
        FCaught = e.text();
        if (c.catchVariable) {
            MethodArgs args;
            const QByteArray text = e.text();
            // Splits the error text into name, location and data. "<DIVIDE>run+3^Calc *x" gives
            // "<DIVIDE>", "run+3^Calc" and "x". Without a ">" the name is empty, and without " *"
            // the data is empty.
            const int close = int(text.indexOf('>'));
            args.args.resize(4);
            args.args[0].value = Value(text.left(close + 1));
            args.args[0].omitted = false;
            args.args[1].value = Value("0");
            args.args[1].omitted = false;
            const int star = int(text.indexOf(" *"));
            args.args[2].value = Value(text.mid(close + 1, star < 0 ? -1 : star - close - 1));
            args.args[2].omitted = false;
            args.args[3].value = Value(star < 0 ? QByteArray() : text.mid(star + 2));
            args.args[3].omitted = false;
            assign(*c.catchVariable, callClassMethod("%Exception.SystemException", "%New", args));
        }
        // An error raised in this block is not caught here again; it goes to the next enclosing
        // TRY.
        return runBlock(*c.blocks[1]);
    }
}

} // namespace devserver
