// The tables of commands and special variables, each entry with its name, its abbreviation,
// how its arguments are written and the small function that runs it; and the look-ups of all
// three tables (the functions' own is in functions.cpp).

#include "devserver/lang/datetime.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/intrinsics.h"
#include "devserver/objects/object.h"
#include "devserver/store/store.h"

#include <chrono>
#include <thread>

namespace devserver {

// Handlers get the whole line and their own index rather than just a Command, because some of them
// decide what happens to the commands after them. Each reads the parsed arguments, works directly
// on the interpreter's state and answers with a Flow, which the enclosing block, loop or frame
// acts on. Errors leave as exceptions, never as a Flow.
class LanguageTables
{
public:
    static const std::vector<CommandDef> &commands();
    static const std::vector<SpecialDef> &specials();

private:
    using In = Interpreter;
    using Line = const CommandLine &;
    static const Command &at(Line line, size_t i) { return line.commands[i]; }

    // Serves both QUIT and RETURN. With an argument either one gives Flow::Return, so "quit x"
    // inside a WHILE leaves the loop and the code around it too, with the value waiting in
    // FReturnValue.
    static Flow quit(In &in, Line line, size_t i, bool &)
    {
        const Command &c = at(line, i);
        if (!c.args.empty()) {
            in.FReturnValue = in.eval(*c.args[0].expr);
            in.FHasReturnValue = true;
            return Flow::Return;
        }
        // The entry holds the full name even when the code says RET, so one comparison is enough.
        // A bare QUIT gives Flow::Quit, which a loop takes as its own end.
        return c.def->name == QByteArrayView("RETURN") ? Flow::Return : Flow::Quit;
    }
    // Two forms share $TEST. With a block, the block runs when $TEST is false, its Flow is passed
    // up and the line goes on. Without one, a true $TEST drops the rest of the line.
    static Flow elseCommand(In &in, Line line, size_t i, bool &lineDone)
    {
        const Command &c = at(line, i);
        if (!c.blocks.empty())
            return in.FTest ? Flow::Normal : in.runBlock(*c.blocks[0]);
        if (in.FTest)
            lineDone = true;
        return Flow::Normal;
    }
    static Flow whileCommand(In &in, Line line, size_t i, bool &)
    {
        const Command &c = at(line, i);
        // Both are needed below: args[0] is the condition and blocks[0] the body.
        if (c.args.empty() || c.blocks.empty())
            in.raise("<SYNTAX>");
        for (;;) {
            // Polled on every turn, so that a loop like "while 1 {}" can still be stopped.
            in.checkInterrupt();
            if (!in.eval(*c.args[0].expr).isTrue())
                return Flow::Normal;
            const Flow f = in.runBlock(*c.blocks[0]);
            // QUIT ends this loop only, so it must not reach the enclosing block. Return and Goto
            // go further out and are passed on unchanged. Normal and Continue both fall through to
            // the next test of the condition.
            if (f == Flow::Quit)
                return Flow::Normal;
            if (f == Flow::Return || f == Flow::Goto)
                return f;
        }
    }
    static Flow xecute(In &in, Line line, size_t i, bool &)
    {
        for (const auto &a : at(line, i).args) {
            // Evaluated just before its own argument, so code run by an earlier argument can
            // change the outcome.
            if (a.postcondition && !in.eval(*a.postcondition).isTrue())
                continue;
            // Only a GOTO is passed up. Any other ending, such as a QUIT within the executed text,
            // finishes that text alone, and the next argument runs.
            const Flow f = in.xecute(in.eval(*a.expr).text);
            if (f == Flow::Goto)
                return f;
        }
        return Flow::Normal;
    }
    static Flow hang(In &in, Line line, size_t i, bool &)
    {
        for (const auto &a : at(line, i).args) {
            const double seconds = double(in.eval(*a.expr).toNumber().toLongDouble());
            // Other jobs run during the wait, since the server mutex is given back for it. Zero or
            // a negative number skips the wait but not the interrupt check below.
            if (seconds > 0)
                in.withoutServerLock([&in, seconds] {
                    // In slices, so that interrupt() ends the wait.
                    const auto until = std::chrono::steady_clock::now()
                        + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                           std::chrono::duration<double>(std::min(seconds, 86400.0)));
                    // A wait of 0.12 seconds sleeps about 50, 50 and 20 ms, so an interrupt is
                    // noticed within some 50 ms. The cap of 86400 seconds also keeps a huge
                    // argument within what the clock's duration can hold. If the time runs out
                    // between the test and the sleep, the negative duration returns at once.
                    while (!in.FInterrupt.load() && std::chrono::steady_clock::now() < until)
                        std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                            until - std::chrono::steady_clock::now(), std::chrono::milliseconds(50)));
                });
            // The loop above merely stops on an interrupt; this turns it into the error, once the
            // server lock is held again.
            in.checkInterrupt();
        }
        return Flow::Normal;
    }
    // The first argument whose post-condition holds wins, and those after it are not evaluated.
    // When none holds the line simply goes on.
    static Flow gotoCommand(In &in, Line line, size_t i, bool &)
    {
        for (const auto &a : at(line, i).args) {
            if (a.postcondition && !in.eval(*a.postcondition).isTrue())
                continue;
            // A bare label is looked up in the routine of the current frame.
            std::shared_ptr<Routine> r = a.routine.isEmpty() ? in.FFrames.back().routine : in.loadRoutine(a.routine);
            if (!r)
                in.raise("<NOLINE>", a.label);
            const qint64 offset = a.offset ? in.eval(*a.offset).toInt() : 0;
            const int target = in.findLine(*r, a.label, offset);
            if (target < 0)
                in.raise("<NOLINE>", a.label);
            // Set only after the target has been found, so a failed GOTO leaves no half-made jump.
            // Whoever receives Flow::Goto reads both fields; the shared pointer keeps the routine
            // alive until then.
            in.FGotoRoutine = r;
            in.FGotoLine = target;
            return Flow::Goto;
        }
        return Flow::Normal;
    }
    static Flow zkill(In &in, Line line, size_t i, bool &)
    {
        for (const auto &a : at(line, i).args)
            for (const auto &t : a.targets) {
                // Only the value of the node itself goes; its descendants stay. A local's nodes
                // are keyed by subscripts, with the empty key for the unsubscripted value. A local
                // that does not exist is passed over and not created.
                const Ref r = in.resolve(*t);
                if (r.global)
                    in.FEnv.store->killValue(r.ns, r.name, r.key());
                else if (auto it = in.FLocals.find(r.name); it != in.FLocals.end() && it.value())
                    it.value()->nodes.erase(r.subs.isEmpty() ? QByteArray() : r.key());
            }
        return Flow::Normal;
    }
    static Flow throwCommand(In &in, Line line, size_t i, bool &)
    {
        const Command &c = at(line, i);
        if (c.args.empty()) {
            // Inside a CATCH block the error caught goes on to the next TRY; elsewhere there is
            // nothing to throw.
            if (in.FCaught.isEmpty())
                in.raise("<COMMAND>", "THROW");
            throw ObjectScriptError(in.FCaught);
        }
        const Value v = in.eval(*c.args[0].expr);
        if (v.object) {
            // A Name such as "<DIVIDE>" is raised as the error itself, while one like "MyError"
            // becomes "<THROW>". The object's text goes along as the detail in both cases.
            const Value name = in.property(v.object, "Name");
            in.raise(name.text.startsWith('<') ? name.text : "<THROW>", v.text);
        }
        in.raise("<THROW>");
    }
    // The arguments are not even evaluated, so a function called in those of USE or OPEN does not
    // run.
    static Flow nothing(In &, Line, size_t, bool &) { return Flow::Normal; }

    // Transactions. TSTART opens one or a level within one; TCOMMIT closes a level, and once
    // none is left the job publishes every write since the outermost TSTART with the end of the
    // request, at once; TROLLBACK (or TROLLBACK 1 at the outermost level) gives them up at once.
    // Levels inside a transaction are counted, not rolled back on their own.
    static constexpr int MaxTransactionLevel = 255;
    static Flow tstart(In &in, Line line, size_t i, bool &)
    {
        if (!at(line, i).args.empty())
            in.raise("<SYNTAX>");
        if (in.FTLevel >= MaxTransactionLevel)
            in.raise("<TRANSACTION LEVEL>");
        // Only the outermost level opens a transaction in the store. The count goes up afterwards,
        // so a failure here leaves the level at 0.
        if (in.FTLevel == 0)
            in.FEnv.store->startTransaction();
        ++in.FTLevel;
        return Flow::Normal;
    }
    static Flow tcommit(In &in, Line line, size_t i, bool &)
    {
        if (!at(line, i).args.empty())
            in.raise("<SYNTAX>");
        if (in.FTLevel == 0)
            in.raise("<COMMAND>", "TCOMMIT");
        // The store is not touched here. When the request ends, Job's commit looks at the level:
        // after TSTART, TSTART, TCOMMIT it is still 1 and the writes are kept for the next
        // request; at 0 they are published.
        --in.FTLevel;
        return Flow::Normal;
    }
    static Flow trollback(In &in, Line line, size_t i, bool &)
    {
        const Command &c = at(line, i);
        if (c.args.size() > 1)
            in.raise("<SYNTAX>");
        // "TROLLBACK 1" passes at level 0 or 1 and is refused at level 2. A bare TROLLBACK at
        // level 3 undoes all three levels.
        if (!c.args.empty() && (in.eval(*c.args[0].expr).text != "1" || in.FTLevel > 1))
            in.raise("<COMMAND>", "TROLLBACK");
        // Without an open transaction this does nothing, whereas TCOMMIT raises an error.
        if (in.FTLevel == 0)
            return Flow::Normal;
        in.FEnv.store->rollbackTransaction();
        in.FTLevel = 0;
        return Flow::Normal;
    }
    static Flow refused(In &in, Line, size_t, bool &) { in.raise("<COMMAND>"); }
};

const std::vector<CommandDef> &LanguageTables::commands()
{
    using S = CommandSyntax;
    // Commands that run one member function of the interpreter on their Command.
#define ON_COMMAND(member) [](In &in, Line line, size_t i, bool &) { return in.member(at(line, i)); }
    // Parsed code and the look-up index keep pointers to these entries, so the table is built once
    // and must never change afterwards.
    static const std::vector<CommandDef> table = {
        {"BREAK", "B", S::Expressions, nothing},
        {"CATCH", nullptr, S::None, nothing},
        {"CLOSE", "C", S::Devices, nothing},
        {"CONTINUE", "CONT", S::None, [](In &, Line, size_t, bool &) { return Flow::Continue; }},
        {"DO", "D", S::Entries, ON_COMMAND(cmdDo)},
        {"ELSE", "E", S::None, elseCommand},
        {"ELSEIF", nullptr, S::Expressions, [](In &in, Line, size_t, bool &) -> Flow { in.raise("<SYNTAX>"); }},
        {"FOR", "F", S::For,
         [](In &in, Line line, size_t i, bool &lineDone) {
             // A FOR without a block takes the rest of the line as its body; after a block the
             // line goes on.
             lineDone = at(line, i).blocks.empty();
             // Needs the line and index because the commands after i may be its body.
             return in.cmdFor(line, i);
         }},
        {"GOTO", "G", S::Entries, gotoCommand},
        {"HALT", nullptr, S::None, [](In &in, Line, size_t, bool &) -> Flow { in.raise("<COMMAND>", "HALT"); }},
        {"HANG", "H", S::Expressions, hang},
        {"IF", "I", S::Expressions,
         [](In &in, Line line, size_t i, bool &lineDone) { return in.cmdIf(at(line, i), lineDone); }},
        {"JOB", "J", S::Refused, refused},
        {"KILL", "K", S::Names, ON_COMMAND(cmdKill)},
        {"LOCK", "L", S::Lock, ON_COMMAND(cmdLock)},
        {"MERGE", "M", S::Merge, ON_COMMAND(cmdMerge)},
        {"NEW", "N", S::Names, ON_COMMAND(cmdNew)},
        {"OPEN", "O", S::Devices, nothing},
        {"QUIT", "Q", S::Single, quit},
        {"READ", "R", S::Refused, refused},
        {"RETURN", "RET", S::Single, quit},
        {"SET", "S", S::Set, ON_COMMAND(cmdSet)},
        {"TCOMMIT", "TC", S::Expressions, tcommit},
        {"THROW", nullptr, S::Single, throwCommand},
        {"TROLLBACK", "TRO", S::Expressions, trollback},
        {"TRY", nullptr, S::None, ON_COMMAND(cmdTry)},
        {"TSTART", "TS", S::Expressions, tstart},
        {"USE", "U", S::Devices, nothing},
        {"VIEW", "V", S::Refused, refused},
        {"WHILE", nullptr, S::Expressions, whileCommand},
        {"WRITE", "W", S::Write, ON_COMMAND(cmdWrite)},
        {"XECUTE", "X", S::Expressions, xecute},
        {"ZKILL", "ZK", S::Names, zkill},
        {"ZNSPACE", "ZN", S::Expressions,
         [](In &in, Line line, size_t i, bool &) {
             const Command &c = at(line, i);
             if (c.args.empty())
                 in.raise("<SYNTAX>");
             in.setNameSpace(in.eval(*c.args[0].expr).text);
             return Flow::Normal;
         }},
        {"ZWRITE", "ZW", S::Names, ON_COMMAND(cmdZWrite)},
    };
#undef ON_COMMAND
    return table;
}

const std::vector<SpecialDef> &LanguageTables::specials()
{
    using V = Value;
    // SET is accepted and its value dropped, so $ETRAP still reads as empty. A null setter would
    // refuse the SET instead.
    auto ignore = [](In &, const Value &) {};
    static const std::vector<SpecialDef> table = {
        {"ECODE", "EC", [](In &) { return V(""); }, ignore},
        {"ETRAP", "ET", [](In &) { return V(""); }, ignore},
        {"HOROLOG", "H", [](In &) { return V(datetime::horolog()); }, nullptr},
        {"IO", "I", [](In &in) { return V("|TCP|" + QByteArray::number(in.FJob)); }, nullptr},
        {"JOB", "J", [](In &in) { return V::integer(in.FJob); }, nullptr},
        {"NAMESPACE", nullptr, [](In &in) { return V(in.FNameSpace); }, nullptr},
        {"PRINCIPAL", "P", [](In &in) { return V("|TCP|" + QByteArray::number(in.FJob)); }, nullptr},
        {"QUIT", "Q", [](In &in) { return V::boolean(in.FFrames.back().extrinsic); }, nullptr},
        {"STACK", "ST", [](In &in) { return V::integer(qint64(in.FFrames.size()) - 1); }, nullptr},
        {"STORAGE", "S", [](In &) { return V("268435456"); }, nullptr},
        {"SYSTEM", nullptr, [](In &in) -> V { in.raise("<SYNTAX>"); }, nullptr}, // only as $SYSTEM.Class
        {"TEST", "T", [](In &in) { return V::boolean(in.FTest); },
         [](In &in, const Value &v) { in.FTest = v.isTrue(); }},
        // Code run here belongs to no object: interpreted method code is only checked, not run.
        {"TLEVEL", "TL", [](In &in) { return V::integer(in.FTLevel); }, nullptr},
        {"THIS", nullptr, [](In &in) -> V { in.raise("<NO CURRENT OBJECT>"); }, nullptr},
        {"USERNAME", nullptr, [](In &) { return V("_SYSTEM"); }, nullptr},
        {"X", nullptr, [](In &in) { return V::integer(in.FX); },
         [](In &in, const Value &v) { in.FX = int(v.toInt()); }},
        {"Y", nullptr, [](In &in) { return V::integer(in.FY); },
         [](In &in, const Value &v) { in.FY = int(v.toInt()); }},
        {"ZEOF", nullptr, [](In &) { return V(""); }, nullptr},
        {"ZERROR", "ZE", [](In &in) { return V(in.FZError); }, [](In &in, const Value &v) { in.FZError = v.text; }},
        {"ZHOROLOG", "ZH",
         [](In &) {
             // Started by the first read in the process and shared by all jobs. Being a steady
             // clock, it does not jump when the system time is changed.
             static const auto start = std::chrono::steady_clock::now();
             const auto us =
                 std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start)
                     .count();
             // Cut to whole milliseconds: 1234567 µs gives 1234, then 1.234, and 2.234 with the
             // one added. The result is never below 1.
             return V::number(Number::make(us / 1000, -3) + Number::fromInt(1));
         },
         nullptr},
        {"ZNSPACE", nullptr, [](In &in) { return V(in.FNameSpace); }, nullptr},
        {"ZPI", nullptr, [](In &) { return V("3.141592653589793238"); }, nullptr},
        {"ZREFERENCE", "ZR", [](In &in) { return V(in.FZReference); }, nullptr},
        {"ZTIMESTAMP", "ZTS", [](In &) { return V(datetime::timestamp()); }, nullptr},
        {"ZTIMEZONE", "ZTZ", [](In &) { return V("0"); }, nullptr},
        {"ZVERSION", "ZV", [](In &in) { return V("Kestrin Development Server " + in.FEnv.serverVersion + " (Linux)"); },
         nullptr},
    };
    return table;
}

namespace {

// The index points into the table passed in, which must therefore outlive it and keep its elements
// in place.
template <typename Def>
QHash<QByteArray, const Def *> index(const std::vector<Def> &table)
{
    QHash<QByteArray, const Def *> h;
    for (const Def &d : table) {
        // A later entry would silently replace an earlier one with the same key, so names and
        // abbreviations must be unique within a table. H belongs to HANG, which is why HALT has no
        // abbreviation.
        h.insert(d.name, &d);
        // A null abbreviation would become an empty key, and an empty name would then find an
        // entry.
        if (d.abbreviation)
            h.insert(d.abbreviation, &d);
    }
    return h;
}

} // namespace

const CommandDef *findCommand(const QByteArray &name)
{
    // Built on the first call, which C++ makes thread-safe for a local static. Keys match by exact
    // case, so the caller passes upper case.
    static const auto byName = index(LanguageTables::commands());
    return byName.value(name);
}

const FunctionDef *findFunction(const QByteArray &name)
{
    static const auto byName = index(functionTable());
    return byName.value(name);
}

const SpecialDef *findSpecial(const QByteArray &name)
{
    // Kept apart from the commands because names overlap: "Q" and "J" are found in both tables.
    static const auto byName = index(LanguageTables::specials());
    return byName.value(name);
}

} // namespace devserver
