#include "devserver/lang/interpreter.h"

#include "devserver/lang/datetime.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/lang/parser.h"
#include "devserver/lang/pattern.h"
#include "devserver/lang/routinesource.h"
#include "devserver/lang/serverlist.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/locktable.h"
#include "devserver/store/store.h"

#include <QThread>

#include <pthread.h>

#include <chrono>
#include <cmath>
#include <stdexcept>
#include <thread>

namespace devserver {

namespace {

constexpr int MaxCallDepth = 300; // nested DO/$$/XECUTE levels: <FRAMESTACK> beyond
// Calls, blocks and expressions nested inside each other share one budget, so that deep
// recursion with deeply nested expressions at every level cannot exhaust the thread's stack:
// a call frame costs FrameCost, an expression or block level one.
constexpr int MaxNesting = 10000;
constexpr int FrameCost = 16;
constexpr int CacheLimit = 2000;
// Where code of a request runs, for error texts.
const QByteArray RequestLocation = "zexec+1^%ZKVTRN";
const QByteArray ListenerRoutine = "%ZKVTRN";

QByteArray quoted(const QByteArray &s)
{
    QByteArray out = "\"";
    for (char c : s) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + '"';
}

// The lowest stack address interpretation may reach on this thread: a quarter of the stack
// (at least 512 KiB) stays free for native code called from the deepest level.
std::uintptr_t stackLimit()
{
    thread_local const std::uintptr_t limit = [] {
        pthread_attr_t attr;
        if (pthread_getattr_np(pthread_self(), &attr) != 0)
            return std::uintptr_t(0);
        void *base = nullptr;
        size_t size = 0;
        const bool ok = pthread_attr_getstack(&attr, &base, &size) == 0;
        pthread_attr_destroy(&attr);
        if (!ok || !base)
            return std::uintptr_t(0);
        const size_t reserve = std::min(size, std::max<size_t>(size / 4, 512 * 1024));
        return reinterpret_cast<std::uintptr_t>(base) + reserve;
    }();
    return limit;
}

} // namespace

// One level of nesting drawn from the request's budget; <FRAMESTACK> when the budget or the
// thread's stack is used up.
struct Interpreter::Nesting
{
    Nesting(Interpreter &i, int c = 1) : in(i), cost(c) { in.enterNesting(cost); }
    ~Nesting() { in.FNesting -= cost; }
    Interpreter &in;
    const int cost;
};

void Interpreter::enterNesting(int cost)
{
    FNesting += cost;
    if (FNesting > MaxNesting || reinterpret_cast<std::uintptr_t>(__builtin_frame_address(0)) < FStackLimit) {
        FNesting -= cost;
        raise("<FRAMESTACK>");
    }
}

void Interpreter::beginRequest()
{
    FFrames.resize(1);
    FCallDepth = 0;
    FIndirection = 0;
    FNesting = 0;
    FStackLimit = stackLimit();
}

// Indirection that names itself ("s x=\"@x\" w @x") must end in an error, not a crash.
struct Interpreter::IndirectionLevel
{
    explicit IndirectionLevel(Interpreter &i) : in(i)
    {
        if (++in.FIndirection > MaxIndirection) {
            --in.FIndirection;
            in.raise("<FRAMESTACK>");
        }
    }
    ~IndirectionLevel() { --in.FIndirection; }
    Interpreter &in;
    static constexpr int MaxIndirection = 64;
};

// ---- Ref ---------------------------------------------------------------------------------

QByteArray Ref::key() const { return collation::encode(subs); }

QByteArray Ref::text() const
{
    QByteArray out;
    if (global) {
        out = "^";
        if (extended)
            out += '|' + quoted(ns) + '|';
    }
    out += name;
    if (!subs.isEmpty()) {
        out += '(';
        for (int i = 0; i < subs.size(); ++i) {
            if (i)
                out += ',';
            out += Number::isCanonical(subs[i]) ? subs[i] : quoted(subs[i]);
        }
        out += ')';
    }
    return out;
}

bool Value::isTrue() const
{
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
    QByteArray text = code + location();
    if (!detail.isEmpty())
        text += " *" + detail;
    throw ObjectScriptError(text);
}

QByteArray Interpreter::location() const
{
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
    if (FInterrupt.load(std::memory_order_relaxed) && FInterrupt.exchange(false))
        raise("<INTERRUPT>");
}

void Interpreter::endOfSlice()
{
    checkInterrupt();
    if (FSliceHook)
        FSliceHook();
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
    if (FExprCache.size() > CacheLimit)
        FExprCache.clear();
    FExprCache.insert(text, e);
    return *e;
}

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
    if (f == Flow::Goto)
        raise("<NOLINE>");
}

Ref Interpreter::parseReference(const QByteArray &text)
{
    const Expr &e = cachedExpression(text);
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
    beginRequest();
    kill(parseReference(name));
}

// ---- variables ---------------------------------------------------------------------------

namespace {

// The $DATA / $ORDER / $QUERY logic over a local array, the same as the store's over a global.
int localData(const LocalArray &a, const QByteArray &key)
{
    int r = a.nodes.count(key) ? 1 : 0;
    auto it = a.nodes.upper_bound(key);
    if (it != a.nodes.end() && it->first.startsWith(key))
        r += 10;
    return r;
}

} // namespace

std::optional<Value> Interpreter::get(const Ref &r)
{
    if (r.global) {
        FZReference = r.text();
        auto v = FEnv.store->get(r.ns, r.name, r.key());
        if (!v)
            return std::nullopt;
        return Value(*v);
    }
    auto it = FLocals.find(r.name);
    if (it == FLocals.end() || !it.value())
        return std::nullopt;
    const auto &nodes = it.value()->nodes;
    auto n = nodes.find(r.subs.isEmpty() ? QByteArray() : r.key());
    if (n == nodes.end())
        return std::nullopt;
    return n->second;
}

void Interpreter::set(const Ref &r, const Value &v)
{
    if (v.text.size() > MaxStringLength)
        raise("<MAXSTRING>");
    if (r.global) {
        FZReference = r.text();
        try {
            FEnv.store->set(r.ns, r.name, r.key(), v.text);
        } catch (const StoreError &) {
            raise("<DATABASE>");
        }
        return;
    }
    LocalArrayP &a = FLocals[r.name];
    if (!a)
        a = std::make_shared<LocalArray>();
    a->nodes[r.subs.isEmpty() ? QByteArray() : r.key()] = v;
}

void Interpreter::kill(const Ref &r)
{
    if (r.global) {
        FZReference = r.text();
        if (r.subs.isEmpty() && Store::isSystemGlobal(r.name))
            raise("<PROTECT>", r.text());
        FEnv.store->kill(r.ns, r.name, r.key());
        return;
    }
    auto it = FLocals.find(r.name);
    if (it == FLocals.end() || !it.value())
        return;
    if (r.subs.isEmpty()) {
        // Clear in place: a by-reference formal may share the array.
        it.value()->nodes.clear();
        return;
    }
    auto &nodes = it.value()->nodes;
    const QByteArray key = r.key();
    const QByteArray end = collation::descendantsEnd(key);
    nodes.erase(nodes.lower_bound(key), nodes.lower_bound(end));
}

int Interpreter::data(const Ref &r)
{
    if (r.global) {
        FZReference = r.text();
        return FEnv.store->data(r.ns, r.name, r.key());
    }
    auto it = FLocals.find(r.name);
    if (it == FLocals.end() || !it.value())
        return 0;
    return localData(*it.value(), r.subs.isEmpty() ? QByteArray() : r.key());
}

std::optional<QByteArray> Interpreter::order(const Ref &r, int direction)
{
    if (r.subs.isEmpty())
        raise("<FUNCTION>");
    QList<QByteArray> parentSubs = r.subs;
    const QByteArray last = parentSubs.takeLast();
    const QByteArray parent = collation::encode(parentSubs);
    QByteArray child;
    if (!last.isEmpty())
        collation::appendSubscript(child, last);
    std::optional<QByteArray> found;
    if (r.global) {
        FZReference = r.text();
        found = FEnv.store->order(r.ns, r.name, parent, child, direction);
    } else {
        auto it = FLocals.find(r.name);
        if (it == FLocals.end() || !it.value())
            return std::nullopt;
        const auto &nodes = it.value()->nodes;
        const QByteArray parentEnd = collation::descendantsEnd(parent);
        if (direction >= 0) {
            const QByteArray lower = child.isEmpty() ? parent : collation::descendantsEnd(parent + child);
            auto n = nodes.upper_bound(lower);
            if (n != nodes.end() && n->first < parentEnd && n->first.size() > parent.size()
                && n->first.startsWith(parent)) {
                int pos = int(parent.size());
                QByteArray s;
                if (collation::decodeNext(n->first, pos, s))
                    found = n->first.mid(parent.size(), pos - parent.size());
            }
        } else {
            const QByteArray upper = child.isEmpty() ? parentEnd : parent + child;
            auto n = nodes.lower_bound(upper);
            if (n != nodes.begin()) {
                --n;
                if (n->first.size() > parent.size() && n->first.startsWith(parent)) {
                    int pos = int(parent.size());
                    QByteArray s;
                    if (collation::decodeNext(n->first, pos, s))
                        found = n->first.mid(parent.size(), pos - parent.size());
                }
            }
        }
    }
    if (!found)
        return std::nullopt;
    int pos = 0;
    QByteArray s;
    collation::decodeNext(*found, pos, s);
    return s;
}

std::optional<Ref> Interpreter::query(const Ref &r, int direction)
{
    const QByteArray key = r.key();
    std::optional<QByteArray> found;
    if (r.global) {
        FZReference = r.text();
        found = FEnv.store->query(r.ns, r.name, key, direction);
    } else {
        auto it = FLocals.find(r.name);
        if (it == FLocals.end() || !it.value())
            return std::nullopt;
        const auto &nodes = it.value()->nodes;
        if (direction >= 0) {
            auto n = nodes.upper_bound(key);
            if (n != nodes.end())
                found = n->first;
        } else {
            auto n = nodes.lower_bound(key);
            if (n != nodes.begin()) {
                --n;
                if (!n->first.isEmpty())
                    found = n->first;
            }
        }
    }
    if (!found || found->isEmpty())
        return std::nullopt;
    Ref out = r;
    out.subs = collation::decode(*found);
    return out;
}

void Interpreter::merge(const Ref &to, const Ref &from)
{
    const QByteArray fromKey = from.key();
    std::vector<std::pair<QByteArray, QByteArray>> rows; // relative key, value
    if (from.global) {
        FEnv.store->visit(from.ns, from.name, fromKey, [&](const QByteArray &k, const QByteArray &v) {
            rows.emplace_back(k.mid(fromKey.size()), v);
        });
    } else {
        auto it = FLocals.find(from.name);
        if (it != FLocals.end() && it.value()) {
            const auto &nodes = it.value()->nodes;
            const QByteArray start = from.subs.isEmpty() ? QByteArray() : fromKey;
            for (auto n = nodes.lower_bound(start); n != nodes.end() && n->first.startsWith(start); ++n)
                rows.emplace_back(n->first.mid(start.size()), n->second.text);
        }
    }
    const QByteArray toKey = to.key();
    if (!from.global && !to.global && from.name == to.name && (toKey.startsWith(fromKey) || fromKey.startsWith(toKey))
        && toKey != fromKey)
        raise("<COMMAND>");
    for (const auto &row : rows) {
        if (to.global) {
            FEnv.store->set(to.ns, to.name, toKey + row.first, row.second);
        } else {
            LocalArrayP &a = FLocals[to.name];
            if (!a)
                a = std::make_shared<LocalArray>();
            a->nodes[toKey + row.first] = Value(row.second);
        }
    }
}

// ---- references --------------------------------------------------------------------------

bool Interpreter::isReference(const Expr &e) const
{
    return e.kind == ExprKind::Local || e.kind == ExprKind::Global || e.kind == ExprKind::Indirect;
}

QByteArray Interpreter::subscript(const Expr &e, bool allowEmpty)
{
    Value v = eval(e);
    if (v.text.isEmpty() && !allowEmpty)
        raise("<SUBSCRIPT>");
    return v.text;
}

Ref Interpreter::resolve(const Expr &e, bool allowEmptyLast)
{
    switch (e.kind) {
    case ExprKind::Local: {
        Ref r;
        r.name = e.text;
        r.subs.reserve(qsizetype(e.args.size()));
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        return r;
    }
    case ExprKind::Global: {
        Ref r;
        r.global = true;
        r.name = e.text;
        if (e.a) {
            r.extended = true;
            const QByteArray ns = FEnv.store->canonicalNamespace(eval(*e.a).text);
            if (ns.isEmpty())
                raise("<NAMESPACE>", eval(*e.a).text);
            r.ns = ns;
        } else {
            r.ns = FNameSpace;
        }
        r.subs.reserve(qsizetype(e.args.size()));
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        return r;
    }
    case ExprKind::Indirect: {
        const QByteArray text = eval(*e.a).text;
        IndirectionLevel level(*this);
        const Expr &inner = cachedExpression(text);
        if (!isReference(inner))
            raise("<SYNTAX>");
        Ref r = resolve(inner, allowEmptyLast && e.args.empty());
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        return r;
    }
    default:
        raise("<SYNTAX>");
    }
}

// ---- expressions -------------------------------------------------------------------------

Value Interpreter::eval(const Expr &e)
{
    Nesting nesting(*this);
    switch (e.kind) {
    case ExprKind::String:
    case ExprKind::Number:
        return Value(e.text);
    case ExprKind::Local:
    case ExprKind::Global: {
        const Ref r = resolve(e);
        auto v = get(r);
        if (!v)
            raise("<UNDEFINED>", r.text());
        return *v;
    }
    case ExprKind::Indirect: {
        if (!e.call) {
            const QByteArray text = eval(*e.a).text;
            IndirectionLevel level(*this);
            return eval(cachedExpression(text));
        }
        const Ref r = resolve(e);
        auto v = get(r);
        if (!v)
            raise("<UNDEFINED>", r.text());
        return *v;
    }
    case ExprKind::Special:
        return evalSpecial(e);
    case ExprKind::Unary: {
        const Value v = eval(*e.a);
        switch (e.text[0]) {
        case '-':
            return Value::number(-v.toNumber());
        case '+':
            return Value::number(v.toNumber());
        default:
            return Value::boolean(!v.isTrue());
        }
    }
    case ExprKind::Binary:
    case ExprKind::Match: {
        // Operators chain to the left ("1+2*3" is ((1+2)*3)): walk the chain without
        // recursing, so a long expression cannot exhaust the stack.
        std::vector<const Expr *> chain;
        const Expr *cur = &e;
        while (cur->kind == ExprKind::Binary || cur->kind == ExprKind::Match) {
            chain.push_back(cur);
            cur = cur->a.get();
        }
        Value acc = eval(*cur);
        for (auto it = chain.rbegin(); it != chain.rend(); ++it)
            acc = (*it)->kind == ExprKind::Match ? evalMatch(**it, acc) : evalBinary(**it, acc);
        return acc;
    }
    case ExprKind::Function:
        return evalFunction(e);
    case ExprKind::Extrinsic:
        return evalExtrinsic(e);
    case ExprKind::ClassMethod:
        return evalClassMethod(e);
    case ExprKind::Member:
        return evalMember(e);
    case ExprKind::ByRef:
    case ExprKind::Omitted:
        raise("<SYNTAX>");
    }
    raise("<SYNTAX>");
}

namespace {

QByteArray collationKey(const QByteArray &s)
{
    QByteArray k;
    if (!s.isEmpty())
        collation::appendSubscript(k, s);
    return k;
}

} // namespace

bool Interpreter::truthOf(const QByteArray &op, const Value &a, const Value &b) const
{
    if (op == "=")
        return a.text == b.text;
    if (op == "<")
        return a.toNumber() < b.toNumber();
    if (op == ">")
        return a.toNumber() > b.toNumber();
    if (op == "[")
        return a.text.contains(b.text);
    if (op == "]")
        return a.text > b.text;
    if (op == "]]")
        return collationKey(a.text) > collationKey(b.text); // "sorts after"
    if (op == "&")
        return a.isTrue() && b.isTrue();
    if (op == "!")
        return a.isTrue() || b.isTrue();
    raise("<SYNTAX>");
}

Value Interpreter::evalMatch(const Expr &e, const Value &v)
{
    std::shared_ptr<Pattern> p = e.pattern;
    if (!p) {
        p = Pattern::compile(eval(*e.b).text);
        if (!p)
            raise("<SYNTAX>");
    }
    const std::optional<bool> m = p->matches(v.text);
    if (!m)
        raise("<COMPLEX PATTERN>");
    return Value::boolean(e.text == "?" ? *m : !*m);
}

Value Interpreter::evalBinary(const Expr &e, const Value &a)
{
    const QByteArray &op = e.text;
    if (op == "&&") {
        if (!a.isTrue())
            return Value::boolean(false);
        return Value::boolean(eval(*e.b).isTrue());
    }
    if (op == "||") {
        if (a.isTrue())
            return Value::boolean(true);
        return Value::boolean(eval(*e.b).isTrue());
    }
    const Value b = eval(*e.b);
    try {
        switch (op[0]) {
        case '_': {
            if (a.text.size() + b.text.size() > MaxStringLength)
                raise("<MAXSTRING>");
            return Value(a.text + b.text);
        }
        case '+':
            return Value::number(a.toNumber() + b.toNumber());
        case '-':
            return Value::number(a.toNumber() - b.toNumber());
        case '*':
            if (op.size() == 2)
                return Value::number(a.toNumber().power(b.toNumber()));
            return Value::number(a.toNumber() * b.toNumber());
        case '/':
            return Value::number(a.toNumber() / b.toNumber());
        case '\\':
            return Value::number(a.toNumber().intDiv(b.toNumber()));
        case '#':
            return Value::number(a.toNumber().modulo(b.toNumber()));
        case '=':
        case '[':
        case ']':
        case '&':
        case '!':
            return Value::boolean(truthOf(op, a, b));
        case '<':
        case '>':
            if (op.size() == 2) // <= and >= are the negations of > and <
                return Value::boolean(!truthOf(op[0] == '<' ? ">" : "<", a, b));
            return Value::boolean(truthOf(op, a, b));
        case '\'':
            return Value::boolean(!truthOf(op.mid(1), a, b));
        default:
            break;
        }
    } catch (const NumberError &n) {
        if (n.kind == NumberError::Divide)
            raise("<DIVIDE>");
        if (n.kind == NumberError::MaxNumber)
            raise("<MAXNUMBER>");
        raise("<ILLEGAL VALUE>");
    }
    raise("<SYNTAX>");
}

Value Interpreter::evalSpecial(const Expr &e) { return e.special->get(*this); }

// ---- objects -----------------------------------------------------------------------------

std::shared_ptr<Object> Interpreter::newObject(const ClassDef *cls)
{
    std::shared_ptr<Object> o = cls->create ? cls->create(*cls) : std::make_shared<Object>(cls);
    const int oref = FNextOref++;
    o->setOref(oref);
    FObjects.insert(oref, o);
    if (FObjects.size() > 4096) {
        for (auto it = FObjects.begin(); it != FObjects.end();)
            it = it.value().expired() ? FObjects.erase(it) : std::next(it);
    }
    return o;
}

std::shared_ptr<Object> Interpreter::objectByOref(int oref) const
{
    auto it = FObjects.find(oref);
    return it == FObjects.end() ? nullptr : it.value().lock();
}

std::shared_ptr<Object> Interpreter::objectOf(const Value &v) const
{
    if (v.object)
        return v.object;
    // A reference passed around as text ("3@%Library.File") still names the object.
    const int at = int(v.text.indexOf('@'));
    if (at > 0) {
        bool ok = false;
        const int oref = v.text.left(at).toInt(&ok);
        if (ok) {
            auto o = objectByOref(oref);
            if (o && o->className() == v.text.mid(at + 1))
                return o;
        }
    }
    raise("<INVALID OREF>");
}

LocalArrayP Interpreter::byRefArray(const Expr &e)
{
    Ref r = resolve(e);
    if (r.global || !r.subs.isEmpty())
        raise("<SYNTAX>");
    LocalArrayP &a = FLocals[r.name];
    if (!a)
        a = std::make_shared<LocalArray>();
    return a;
}

void Interpreter::buildArgs(const std::vector<ExprP> &args, MethodArgs &out)
{
    out.args.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        const Expr &a = *args[i];
        MethodArgs::Arg &arg = out.args[i];
        if (a.kind == ExprKind::Omitted)
            continue;
        arg.omitted = false;
        if (a.kind == ExprKind::ByRef) {
            arg.ref = byRefArray(*a.a);
            auto root = arg.ref->nodes.find(QByteArray());
            if (root != arg.ref->nodes.end())
                arg.value = root->second;
        } else {
            arg.value = eval(a);
        }
    }
}

Value Interpreter::callClassMethod(const QByteArray &className, const QByteArray &method, MethodArgs &args)
{
    ClassRegistry &reg = ClassRegistry::global();
    const ClassDef *cls = reg.find(className);
    if (!cls)
        raise("<CLASS DOES NOT EXIST>", className);
    if (method == "%New") {
        std::shared_ptr<Object> o = newObject(cls);
        if (const NativeMethod *m = reg.method(cls, "%OnNew")) {
            CallContext ctx{*this, o, *cls};
            const Value sc = (*m)(ctx, args);
            if (!status::isOk(sc.text))
                return Value("");
        }
        return Value::fromObject(o);
    }
    const NativeMethod *m = reg.method(cls, method);
    if (!m)
        raise("<METHOD DOES NOT EXIST>", method + ',' + cls->name);
    CallContext ctx{*this, nullptr, *cls};
    return (*m)(ctx, args);
}

Value Interpreter::callMethod(const std::shared_ptr<Object> &obj, const QByteArray &method, MethodArgs &args)
{
    ClassRegistry &reg = ClassRegistry::global();
    const ClassDef *cls = obj->classDef();
    const NativeMethod *m = reg.method(cls, method);
    if (!m)
        raise("<METHOD DOES NOT EXIST>", method + ',' + cls->name);
    CallContext ctx{*this, obj, *cls};
    return (*m)(ctx, args);
}

Value Interpreter::property(const std::shared_ptr<Object> &obj, const QByteArray &name)
{
    const ClassDef *cls = obj->classDef();
    const PropertyDef *p = ClassRegistry::global().property(cls, name);
    if (!p)
        raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name);
    if (p->get) {
        CallContext ctx{*this, obj, *cls};
        return p->get(ctx);
    }
    return obj->properties.value(name);
}

void Interpreter::setProperty(const std::shared_ptr<Object> &obj, const QByteArray &name, const Value &v)
{
    const ClassDef *cls = obj->classDef();
    const PropertyDef *p = ClassRegistry::global().property(cls, name);
    if (!p)
        raise("<PROPERTY DOES NOT EXIST>", name + ',' + cls->name);
    if (p->set) {
        CallContext ctx{*this, obj, *cls};
        p->set(ctx, v);
        return;
    }
    if (p->get)
        raise("<CANNOT SET THIS PROPERTY>", name + ',' + cls->name);
    obj->properties.insert(name, v);
}

Value Interpreter::evalClassMethod(const Expr &e)
{
    MethodArgs args;
    buildArgs(e.args, args);
    return callClassMethod(e.text, e.text2, args);
}

Value Interpreter::evalMember(const Expr &e)
{
    const Value base = eval(*e.a);
    std::shared_ptr<Object> obj = objectOf(base);
    if (e.text == "#")
        raise("<PROPERTY DOES NOT EXIST>", '#' + e.text2 + ',' + obj->className());
    if (!e.call)
        return property(obj, e.text2);
    MethodArgs args;
    buildArgs(e.args, args);
    return callMethod(obj, e.text2, args);
}

// ---- routines and calls ------------------------------------------------------------------

std::shared_ptr<Routine> Interpreter::loadRoutine(const QByteArray &name)
{
    if (auto t = FTemporaryRoutines.constFind(name); t != FTemporaryRoutines.constEnd())
        return t.value();
    const QByteArray ns = name.startsWith('%') ? QByteArray("%SYS") : FNameSpace;
    Store &store = *FEnv.store;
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
    return int(std::distance(r.lines.begin(), it)) - 1;
}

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

void Interpreter::popFrame()
{
    Frame &f = FFrames.back();
    if (f.savedAll)
        FLocals = std::move(f.all);
    for (auto it = f.saved.rbegin(); it != f.saved.rend(); ++it) {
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

namespace {
struct FrameGuard
{
    std::function<void()> pop;
    ~FrameGuard() { pop(); }
};
} // namespace

Value Interpreter::call(const QByteArray &routineName, const QByteArray &label, qint64 offset,
                        const std::vector<ExprP> &args, bool hasArgs, bool extrinsic)
{
    if (!routineName.isEmpty() && NativeRoutines::global().hasRoutine(routineName)) {
        const NativeEntry *entry = NativeRoutines::global().find(routineName, label);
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
    if (hasArgs && (!target.hasFormals || args.size() > target.formals.size()))
        raise("<PARAMETER>", label + '^' + routine->name);

    // Arguments are evaluated in the caller's frame.
    std::vector<std::pair<LocalArrayP, bool>> bound; // array, defined
    bound.reserve(args.size());
    for (const auto &a : args) {
        if (a->kind == ExprKind::Omitted) {
            bound.emplace_back(nullptr, false);
        } else if (a->kind == ExprKind::ByRef) {
            bound.emplace_back(byRefArray(*a->a), true);
        } else {
            auto arr = std::make_shared<LocalArray>();
            arr->nodes[QByteArray()] = eval(*a);
            bound.emplace_back(arr, true);
        }
    }
    pushFrame(extrinsic);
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
        f.saved.emplace_back(name, FLocals.value(name));
        if (i < bound.size() && bound[i].second)
            FLocals.insert(name, bound[i].first);
        else
            FLocals.remove(name);
    }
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
    FTemporaryRoutines.insert(name, Parser::parseRoutine(name, lines));
    FrameGuard drop{[this, name] { FTemporaryRoutines.remove(name); }};
    return call(name, name, 0, {}, false, true);
}

Value Interpreter::evalExtrinsic(const Expr &e) { return call(e.text2, e.text, 0, e.args, e.call, true); }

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
    if (f == Flow::Goto)
        return f;
    return Flow::Normal;
}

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

Flow Interpreter::runLine(const CommandLine &line, size_t from)
{
    if (!line.syntaxError.isEmpty())
        raise("<SYNTAX>");
    for (size_t i = from; i < line.commands.size(); ++i) {
        checkInterrupt();
        bool lineDone = false;
        const Flow f = runCommand(line, i, lineDone);
        if (f != Flow::Normal)
            return f;
        if (lineDone)
            return Flow::Normal;
    }
    return Flow::Normal;
}

Flow Interpreter::runCommand(const CommandLine &line, size_t index, bool &lineDone)
{
    checkpoint();
    const Command &c = line.commands[index];
    if (c.postcondition && !eval(*c.postcondition).isTrue())
        return Flow::Normal;
    return c.def->run(*this, line, index, lineDone);
}

Flow Interpreter::runArgumentIndirection(const QByteArray &command, const Expr &e)
{
    const QByteArray text = eval(e).text;
    IndirectionLevel level(*this);
    const QByteArray code = command + ' ' + text;
    const std::shared_ptr<Block> block = cachedCode(code);
    // Runs in the current frame: NEW @x must affect the caller's scope.
    return runBlock(*block);
}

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
        if (to > MaxStringLength)
            raise("<MAXSTRING>");
        if (delim.isEmpty() || from > to || to < 1) {
            out = cur;
        } else {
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
            const qint64 at = pos == -1 ? std::max<qint64>(count, 1) : pos;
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
        setProperty(obj, t.text2, v);
        return;
    }
    case ExprKind::Function: {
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
                if (t->text == "TEST" && FFrames.size() > 1 && !FFrames.back().restoreTest) {
                    FFrames.back().restoreTest = true;
                    FFrames.back().savedTest = FTest;
                }
                continue;
            }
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
            if (f == Flow::Quit)
                return Flow::Normal;
            if (f == Flow::Return || f == Flow::Goto)
                return f;
            if (c.args.empty() || !eval(*c.args[0].expr).isTrue())
                return Flow::Normal;
        }
    }
    if (c.args.empty()) {
        // Argumentless DO: the following lines one level deeper.
        Frame &cur = FFrames.back();
        if (!cur.routine || cur.line < 0)
            return Flow::Normal;
        auto routine = cur.routine;
        const int line = cur.line, level = cur.level;
        pushFrame(false);
        FrameGuard guard{[this] { popFrame(); }};
        FFrames.back().restoreTest = true;
        FFrames.back().savedTest = FTest;
        const Flow f = runRoutine(routine, line + 1, level + 1);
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
    for (size_t i = 0; i < c.conditions.size(); ++i) {
        if (eval(*c.conditions[i]).isTrue()) {
            FTest = true;
            return runBlock(*c.blocks[i + 1]);
        }
    }
    if (c.hasElse)
        return runBlock(*c.blocks.back());
    return Flow::Normal;
}

Flow Interpreter::cmdFor(const CommandLine &line, size_t index)
{
    const Command &c = line.commands[index];
    auto body = [&]() -> Flow {
        if (!c.blocks.empty())
            return runBlock(*c.blocks[0]);
        return runLine(line, index + 1);
    };
    // Result of one pass: true to stop the loop; flow holds what to pass on.
    auto pass = [&](Flow &out) -> bool {
        checkpoint(); // a FOR without commands after it runs none
        const Flow f = body();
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
        if (!r.increment) {
            set(resolve(var), start);
            if (pass(out))
                return out;
            continue;
        }
        const Number inc = eval(*r.increment).toNumber();
        std::optional<Number> end;
        if (r.end)
            end = eval(*r.end).toNumber();
        Number v = start.toNumber();
        for (;;) {
            if (end && ((!inc.isNegative() && v > *end) || (inc.isNegative() && v < *end)))
                break;
            set(resolve(var), Value::number(v));
            if (pass(out))
                return out;
            // The next value follows from the variable, which the body may have changed.
            auto cur = get(resolve(var));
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
            if (col > FX)
                write(QByteArray(int(std::min<qint64>(col - FX, MaxStringLength)), ' '));
            break;
        }
        case '*': {
            // A character by its code goes out as it is: $X and $Y do not move.
            const qint64 code = eval(*a.expr).toInt();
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

Flow Interpreter::cmdZWrite(const Command &c)
{
    auto show = [this](const QByteArray &name, const LocalArray &arr) {
        for (const auto &[key, value] : arr.nodes) {
            Ref r;
            r.name = name;
            r.subs = collation::decode(key);
            const QByteArray v = Number::isCanonical(value.text) ? value.text : quoted(value.text);
            write(r.text() + '=' + v + "\r\n");
        }
    };
    if (c.args.empty()) {
        QList<QByteArray> names = FLocals.keys();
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
                    Ref n = r;
                    n.subs = collation::decode(k);
                    write(n.text() + '=' + (Number::isCanonical(v) ? v : quoted(v)) + "\r\n");
                });
            } else if (auto arr = FLocals.value(r.name)) {
                LocalArray part;
                const QByteArray base = r.subs.isEmpty() ? QByteArray() : r.key();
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
        if (a.mode == 0)
            locks.releaseAll(FJob);
        if (!a.timeout) {
            if (!locks.acquire(FJob, names, 0))
                withoutServerLock([&] { locks.acquire(FJob, names, -1, &FInterrupt); });
            checkInterrupt();
            continue;
        }
        const Number t = eval(*a.timeout).toNumber();
        const long double seconds = std::max<long double>(0, t.toLongDouble());
        const int ms = int(std::min<long double>(seconds * 1000, 24.0L * 3600 * 1000));
        bool got = locks.acquire(FJob, names, 0);
        if (!got && ms > 0)
            withoutServerLock([&] { got = locks.acquire(FJob, names, ms, &FInterrupt); });
        checkInterrupt();
        FTest = got;
    }
    return Flow::Normal;
}

Flow Interpreter::cmdMerge(const Command &c)
{
    for (const CommandArg &a : c.args)
        merge(resolve(*a.targets[0]), resolve(*a.expr));
    return Flow::Normal;
}

Flow Interpreter::cmdTry(const Command &c)
{
    const size_t depth = FFrames.size();
    const int callDepth = FCallDepth;
    const int nestingLevel = FNesting;
    try {
        return runBlock(*c.blocks[0]);
    } catch (const ObjectScriptError &e) {
        while (FFrames.size() > depth)
            popFrame();
        FCallDepth = callDepth;
        FNesting = nestingLevel;
        FZError = e.text();
        if (c.blocks.size() < 2)
            return Flow::Normal;
        if (c.catchVariable) {
            MethodArgs args;
            const QByteArray text = e.text();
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
        return runBlock(*c.blocks[1]);
    }
}

} // namespace devserver
