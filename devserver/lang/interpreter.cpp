/*
 * Runs requests for one job: source text is parsed or taken from a cache, then evaluated against
 * the job's variables and the store, and errors leave as ObjectScriptError with the code position
 * in the text. evaluate, execute, setVariable and killVariable start with beginRequest, which
 * resets the call state, while local variables and both caches carry over to the next request.
 * Waits go through withoutServerLock, which closes the store transaction before it lets go of the
 * lock.
 */
#include "devserver/lang/interpreter.h"
#include "devserver/lang/requestcode.h"
#include "devserver/limits.h"
#include "devserver/store/depth.h"

#include "devserver/lang/parser.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver {

void Interpreter::enterNesting(int cost)
{
    FNesting += cost;
    if (FNesting > limits::MaxNesting || depth::stackNearlyFull()) {
        // The cost is given back before the throw, so a refused level leaves the count as it was.
        FNesting -= cost;
        raise("<FRAMESTACK>");
    }
}

void Interpreter::beginRequest()
{
    // Frame 0 is the request level made by the constructor; frames above it, left by a request
    // that ended in an error, are dropped.
    FFrames.resize(1);
    FCallDepth = 0;
    FIndirection = 0;
    FNesting = 0;
}

// ---- Ref ---------------------------------------------------------------------------------

QByteArray Ref::key() const { return collation::encode(subs); }

QByteArray Ref::text() const
{
    QByteArray out;
    if (global) {
        out = "^";
        if (extended)
            out += '|' + quotedText(ns) + '|';
    }
    out += name;
    if (!subs.isEmpty()) {
        out += '(';
        for (int i = 0; i < subs.size(); ++i) {
            if (i)
                out += ',';
            // Canonical numbers stay bare and other subscripts are quoted, as in x(1,"a").
            out += Number::isCanonical(subs[i]) ? subs[i] : quotedText(subs[i]);
        }
        out += ')';
    }
    return out;
}

bool Value::isTrue() const
{
    // Shortcut for one character: only 1 to 9 are true, so "0" and "a" are false without a
    // conversion.
    if (text.size() == 1)
        return text[0] >= '1' && text[0] <= '9';
    return !toNumber().isZero();
}

// ---- frames ------------------------------------------------------------------------------

Interpreter::Interpreter(Environment &env, int job, const QByteArray &nameSpace)
    : FEnv(env), FJob(job), FNameSpace(nameSpace)
{
    FFrames.emplace_back(); // the request level: NEW there lasts until the job ends
}

Interpreter::~Interpreter()
{
    // Objects may refer to each other through values; drop the variables first.
    FLocals.clear();
    FFrames.clear();
}

void Interpreter::raise(const QByteArray &code, const QByteArray &detail) const
{
    // Gives, for example, <NAMESPACE>go+2^rtn *X for detail X.
    QByteArray text = code + location();
    if (!detail.isEmpty())
        text += " *" + detail;
    throw ObjectScriptError(text);
}

QByteArray Interpreter::location() const
{
    // Searches from the innermost frame outwards for one that is running a routine line.
    for (auto it = FFrames.rbegin(); it != FFrames.rend(); ++it) {
        if (!it->routine || it->line < 0)
            continue;
        const Routine &r = *it->routine;
        int labelLine = it->line;
        while (labelLine > 0 && r.lines[size_t(labelLine)].label.isEmpty())
            --labelLine;
        const QByteArray label = r.lines[size_t(labelLine)].label;
        const qint64 offset = r.lines[size_t(it->line)].number - r.lines[size_t(labelLine)].number;
        QByteArray out = label;
        // With label go on line number 10, line number 12 gives go+2. Without a label above, the
        // offset counts from the first line, which is +1.
        if (offset > 0 || label.isEmpty())
            out += '+' + QByteArray::number(offset + (label.isEmpty() ? 1 : 0));
        return out + '^' + r.name;
    }
    return RequestLocation;
}

void Interpreter::setNameSpace(const QByteArray &ns)
{
    const QByteArray c = FEnv.store->canonicalNamespace(ns);
    if (c.isEmpty())
        raise("<NAMESPACE>", ns);
    FNameSpace = c;
}

void Interpreter::write(const QByteArray &text)
{
    // Counts bytes, and moves the position even when no output is attached.
    for (char c : text) {
        if (c == '\n')
            ++FY;
        else if (c == '\r')
            FX = 0;
        else if (c == '\f')
            FX = FY = 0;
        else
            ++FX;
    }
    if (FOut)
        FOut->terminalText(text);
}

// Called before every command and every pass of a loop, so that no request outruns interrupt().
void Interpreter::checkInterrupt()
{
    // The plain load keeps the frequent check cheap; the exchange clears the flag, so one
    // interrupt raises once.
    if (FInterrupt.load(std::memory_order_relaxed) && FInterrupt.exchange(false))
        raise("<INTERRUPT>");
}

void Interpreter::row(const QByteArray &row)
{
    if (FOut)
        FOut->rowChunk(row);
}

void Interpreter::withoutServerLock(const std::function<void()> &wait)
{
    Store &store = *FEnv.store;
    store.commit();
    if (FServerLock && FServerLock->owns_lock()) {
        FServerLock->unlock();
        try {
            wait();
        } catch (...) {
            // The lock is taken back before the new transaction begins and the error travels on,
            // so the caller's handlers run with both in place.
            FServerLock->lock();
            store.begin();
            throw;
        }
        FServerLock->lock();
    } else {
        wait();
    }
    store.begin();
}

// ---- request entry points ----------------------------------------------------------------

const Expr &Interpreter::cachedExpression(const QByteArray &text)
{
    auto it = FExprCache.find(text);
    if (it != FExprCache.end())
        return *it.value();
    std::shared_ptr<Expr> e;
    try {
        e = std::shared_ptr<Expr>(Parser::parseExpression(text).release());
    } catch (const ParseError &) {
        raise("<SYNTAX>");
    }
    // The whole cache is emptied once it is past the limit, so it holds at most CacheLimit + 1
    // entries. Text that fails to parse is not stored.
    if (FExprCache.size() > CacheLimit)
        FExprCache.clear();
    FExprCache.insert(text, e);
    return *e;
}

// Shares ownership with the caller, so a running block survives the cache being emptied by nested
// code.
std::shared_ptr<Block> Interpreter::cachedCode(const QByteArray &code)
{
    auto it = FCodeCache.find(code);
    if (it != FCodeCache.end())
        return it.value();
    std::shared_ptr<Block> block = Parser::parseCode(code);
    if (FCodeCache.size() > CacheLimit)
        FCodeCache.clear();
    FCodeCache.insert(code, block);
    return block;
}

Value Interpreter::evaluate(const QByteArray &expression)
{
    beginRequest();
    return eval(cachedExpression(expression));
}

void Interpreter::execute(const QByteArray &code)
{
    beginRequest();
    const std::shared_ptr<Block> block = cachedCode(code);
    const Flow f = runBlock(*block);
    // A GOTO still pending here has reached the request level.
    if (f == Flow::Goto)
        raise("<NOLINE>");
}

Ref Interpreter::parseReference(const QByteArray &text)
{
    const Expr &e = cachedExpression(text);
    // Rejects text that parses but names no variable, such as 1+2.
    if (!isReference(e))
        raise("<SYNTAX>");
    return resolve(e);
}

void Interpreter::setVariable(const QByteArray &name, const QByteArray &value)
{
    beginRequest();
    set(parseReference(name), Value(value));
}

void Interpreter::killVariable(const QByteArray &name)
{
    // Must come first, since resolving the name can evaluate subscripts.
    beginRequest();
    kill(parseReference(name));
}

} // namespace devserver
