/*
 * Reads a reference in one pass from left to right, first the name and then the subscripts, and
 * gives up at the first character that does not fit.
 */
#include "devserver/library/literalreference.h"

#include "devserver/lang/number.h"

namespace devserver::library {

namespace {

bool isNameChar(char c, bool first)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (first && c == '%') || (!first && c >= '0' && c <= '9')
        || (!first && c == '.');
}

} // namespace

std::optional<Ref> literalReference(const QByteArray &text, const QByteArray &nameSpace)
{
    Ref r;
    qsizetype i = 0;
    if (text.startsWith('^')) {
        r.global = true;
        r.ns = nameSpace;
        i = 1;
    }
    const qsizetype nameStart = i;
    while (i < text.size() && isNameChar(text.at(i), i == nameStart))
        ++i;
    r.name = text.mid(nameStart, i - nameStart);
    // "^a.b" passes, but "^", "^a." and the local name "a.b" do not.
    if (r.name.isEmpty() || r.name.endsWith('.') || (!r.global && r.name.contains('.')))
        return std::nullopt;
    if (i == text.size())
        return r;
    if (text.at(i) != '(' || !text.endsWith(')'))
        return std::nullopt;
    ++i;
    // Index of the closing ')'. The scan stops there, so a ')' inside a quoted subscript is plain
    // text.
    const qsizetype end = text.size() - 1;
    for (;;) {
        QByteArray sub;
        if (i < end && text.at(i) == '"') {
            ++i;
            for (;;) {
                if (i >= end)
                    return std::nullopt;
                if (text.at(i) == '"') {
                    // A doubled quote stands for one: ^x("a""b",1) gives the subscripts a"b and 1.
                    if (i + 1 < end && text.at(i + 1) == '"') {
                        sub += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                sub += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < end && text.at(i) != ',')
                ++i;
            sub = text.mid(start, i - start);
            if (!Number::isCanonical(sub))
                return std::nullopt;
        }
        // An empty subscript, as in ^x(""), is refused even when quoted.
        if (sub.isEmpty())
            return std::nullopt;
        r.subs.append(sub);
        if (i == end)
            return r;
        // After a subscript only a comma may follow, so "a"b is refused.
        if (text.at(i) != ',')
            return std::nullopt;
        ++i;
    }
}

} // namespace devserver::library
