/*
 * Reads, writes, walks and copies variables, local and global. resolve turns an expression into a
 * Ref by evaluating its subscripts, and the operations then act on that Ref, in the store for a
 * global and in FLocals for a local. Both sides use encoded subscripts as keys, and the walks rely
 * on a node's descendants sorting right after it with its key as their prefix. Most operations on
 * a global record it in FZReference; merge leaves that alone.
 */
#include "devserver/lang/interpreterparts.h"

#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver {

// ---- variables ---------------------------------------------------------------------------

namespace {

// The $DATA / $ORDER / $QUERY logic over a local array, the same as the store's over a global.
int localData(const LocalArray &a, const QByteArray &key)
{
    // 1 stands for a value at the node and 10 for descendants. With A(1) and A(1,2) set, A(1)
    // gives 11 and A(1,2) gives 1; the first key after the node's own is enough to tell.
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
        // Set before the read, so a reference to an undefined node counts too.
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
    // Checked before anything changes, so a value that is too long leaves the old one in place.
    if (v.text.size() > MaxStringLength)
        raise("<MAXSTRING>");
    if (r.global) {
        FZReference = r.text();
        try {
            // Only the text is stored; an object reference in the value survives in locals alone.
            FEnv.store->set(r.ns, r.name, r.key(), v.text);
        } catch (const StoreError &) {
            raise("<DATABASE>");
        }
        return;
    }
    // A reference into the table, so the array made below becomes the variable's own.
    LocalArrayP &a = FLocals[r.name];
    if (!a)
        a = std::make_shared<LocalArray>();
    a->nodes[r.subs.isEmpty() ? QByteArray() : r.key()] = v;
}

// For globals only: r goes to the store without a look at r.global. Read and change are one store
// call, which hands the current text to next, or nullopt when the node has no value, and takes the
// new text back.
QByteArray Interpreter::count(const Ref &r, const std::function<Value(const std::optional<Value> &)> &next)
{
    FZReference = r.text();
    try {
        return FEnv.store->count(r.ns, r.name, r.key(), [&](const std::optional<QByteArray> &current) {
            const Value v = next(current ? std::optional<Value>(Value(*current)) : std::nullopt);
            if (v.text.size() > MaxStringLength)
                raise("<MAXSTRING>");
            return v.text;
        });
    } catch (const StoreError &) {
        raise("<DATABASE>");
    }
}

void Interpreter::kill(const Ref &r)
{
    if (r.global) {
        FZReference = r.text();
        // Only the kill of a whole system global is refused; a kill of its subscripted nodes goes
        // through.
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
    // The range is half open and covers the node with its descendants. With A(1), A(1,2) and A(2)
    // set, killing A(1) removes the first two.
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
    // The last subscript is the place to start from, so there must be one. An empty one starts
    // before the first child, or after the last when going backwards.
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
            // Starting at the end of the child's descendants steps over them: from A(1) the search
            // passes A(1,5) and reaches A(2). Without a child, upper_bound steps over the parent
            // node itself.
            const QByteArray lower = child.isEmpty() ? parent : collation::descendantsEnd(parent + child);
            auto n = nodes.upper_bound(lower);
            if (n != nodes.end() && n->first < parentEnd && n->first.size() > parent.size()
                && n->first.startsWith(parent)) {
                int pos = int(parent.size());
                QByteArray s;
                // The key found may lie deeper than one level. If only A(3,7) exists, decoding
                // stops after the 3, and that subscript is the answer.
                if (collation::decodeNext(n->first, pos, s))
                    found = n->first.mid(parent.size(), pos - parent.size());
            }
        } else {
            // The key just before this one may be a descendant of the previous sibling, so it is
            // cut to one subscript as in the forward case.
            const QByteArray upper = child.isEmpty() ? parentEnd : parent + child;
            auto n = nodes.lower_bound(upper);
            if (n != nodes.begin()) {
                --n;
                // The size test refuses the parent node, which comes right before its first child.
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

// Walks nodes at all depths in key order, while order stays among the children of one parent. The
// result keeps the name and namespace of r and only gets new subscripts.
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
    // The unsubscripted node has the empty key and is not given as a result, so a backward walk
    // ends there.
    if (!found || found->isEmpty())
        return std::nullopt;
    Ref out = r;
    out.subs = collation::decode(*found);
    return out;
}

void Interpreter::merge(const Ref &to, const Ref &from)
{
    const QByteArray fromKey = from.key();
    // All rows are gathered before the first write, so the writes cannot disturb the walk over the
    // source. Keys are relative: merging A(1) into B(9) copies A(1,2) to B(9,2), and other nodes
    // of the target stay.
    std::vector<std::pair<QByteArray, QByteArray>> rows; // relative key, value
    if (from.global) {
        FEnv.store->visit(from.ns, from.name, fromKey, [&](const QByteArray &k, const QByteArray &v) {
            steps::checkInterrupt();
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
    // Refuses a local merged into its own descendant or ancestor, such as A(1) and A(1,2). Equal
    // keys pass and rewrite the same text.
    if (!from.global && !to.global && from.name == to.name && (toKey.startsWith(fromKey) || fromKey.startsWith(toKey))
        && toKey != fromKey)
        raise("<COMMAND>");
    for (const auto &row : rows) {
        steps::step();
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

// Subscripts as long as the server takes them, no longer: a node's subscripts hold at most
// MaxSubscriptLength bytes (each counted with two bytes of its encoding).
void Interpreter::checkSubscriptLength(const Ref &r) const
{
    // Subscripts "AB" and "7" count as 2 + 2 + 1 + 2 = 7.
    qsizetype length = 0;
    for (const QByteArray &s : r.subs)
        length += s.size() + 2;
    if (length > MaxSubscriptLength)
        raise("<SUBSCRIPT>", r.name);
}

// Subscripts are evaluated from left to right. allowEmptyLast lets just the final one be empty,
// which order needs for its start; an empty one elsewhere raises <SUBSCRIPT>.
Ref Interpreter::resolve(const Expr &e, bool allowEmptyLast)
{
    switch (e.kind) {
    case ExprKind::Local: {
        Ref r;
        r.name = e.text;
        r.subs.reserve(qsizetype(e.args.size()));
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        checkSubscriptLength(r);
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
            // The current namespace is written into the Ref, so the operations need not look it
            // up.
            r.ns = FNameSpace;
        }
        r.subs.reserve(qsizetype(e.args.size()));
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        checkSubscriptLength(r);
        return r;
    }
    case ExprKind::Indirect: {
        const QByteArray text = eval(*e.a).text;
        IndirectionLevel level(*this);
        // The text must itself parse to a reference. When it is A(1) and the expression adds
        // subscripts 2 and 3, the result is A(1,2,3).
        const Expr &inner = cachedExpression(text);
        if (!isReference(inner))
            raise("<SYNTAX>");
        // The inner reference may end in an empty subscript only when none follow it here.
        Ref r = resolve(inner, allowEmptyLast && e.args.empty());
        for (size_t i = 0; i < e.args.size(); ++i)
            r.subs.append(subscript(*e.args[i], allowEmptyLast && i + 1 == e.args.size()));
        // The inner call checked only its own subscripts; the appended ones may push the total
        // over the limit.
        checkSubscriptLength(r);
        return r;
    }
    default:
        raise("<SYNTAX>");
    }
}

} // namespace devserver
