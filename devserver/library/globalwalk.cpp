// The studio's bulk walk of a global for its XML export: many nodes per request instead of one
// $ORDER, $DATA and value per node.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/fileaccess.h"
#include "devserver/objects/object.h"

namespace devserver::library {

namespace {

bool below(const Ref &node, const Ref &top)
{
    if (!node.global || node.name != top.name || node.ns != top.ns || node.subs.size() < top.subs.size())
        return false;
    for (qsizetype k = 0; k < top.subs.size(); ++k)
        if (node.subs[k] != top.subs[k])
            return false;
    return true;
}

// GlobalNodes(ref, after, max, maxBytes): the nodes holding a value at or below the global
// reference ref, in $QUERY order, after the node whose subscripts below ref are the list `after`
// ("" starts with ref itself). The answer is a list of pairs: the node's subscripts below ref as
// a list, and its value. At most max nodes (default 500), and the answer stops growing once it
// holds maxBytes (default 30000) unless it would be empty.
Value globalNodes(Interpreter &i, MethodArgs &a)
{
    const Ref top = i.parseReference(a.text(0));
    if (!top.global)
        i.raise("<ILLEGAL VALUE>", "GlobalNodes needs a global reference");
    const int max = a.has(2) ? std::max(1, a.text(2).toInt()) : 500;
    const int maxBytes = a.has(3) ? std::max(1, a.text(3).toInt()) : 30000;
    QByteArray answer;
    int count = 0;
    Ref current = top;
    if (a.text(1).isEmpty()) {
        if (const auto value = i.get(top)) {
            answer += serverlist::element({}) + serverlist::element(value->text);
            ++count;
        }
    } else {
        const auto after = serverlist::items(a.text(1));
        if (!after)
            i.raise("<LIST>");
        for (const serverlist::Item &item : *after)
            current.subs.append(item.value);
    }
    while (count < max && answer.size() < maxBytes) {
        const auto next = i.query(current, 1);
        if (!next || !below(*next, top))
            break;
        current = *next;
        answer += serverlist::element(serverlist::build(current.subs.mid(top.subs.size())));
        answer += serverlist::element(i.get(current).value_or(Value()).text);
        ++count;
    }
    return Value(answer);
}

} // namespace

void registerGlobalWalk(ClassRegistry &registry)
{
    const ClassDef *existing = registry.find("%Library.TLProject");
    ClassDef c = existing ? *existing : ClassDef{};
    c.name = "%Library.TLProject";
    c.classMethods.insert("GlobalNodes",
                          [](CallContext &ctx, MethodArgs &a) { return globalNodes(ctx.interpreter, a); });
    registry.add(std::move(c));
}

} // namespace devserver::library
