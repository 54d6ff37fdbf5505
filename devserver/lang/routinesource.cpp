/*
 * Builds the numbered source lines of a routine, either from a plain list or from the nodes of a
 * routine global.
 */
#include "devserver/lang/routinesource.h"

#include "devserver/lang/number.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

namespace devserver {

RoutineSource RoutineSource::fromLines(const QList<QByteArray> &lines)
{
    RoutineSource s;
    s.count = lines.size();
    s.lines.reserve(size_t(lines.size()));
    for (qsizetype i = 0; i < lines.size(); ++i)
        s.lines.push_back(NumberedLine{qint64(i) + 1, lines[i]});
    return s;
}

std::optional<RoutineSource> readRoutineSource(const Store &store, const QByteArray &ns, const QByteArray &global,
                                               const QByteArray &name)
{
    const QByteArray base = collation::encode({name, "0"});
    const auto count = store.get(ns, global, base + collation::encode({"0"}));
    if (!count)
        return std::nullopt;
    RoutineSource s;
    try {
        s.count = std::max<qint64>(0, Number::parse(*count).toInt64());
    } catch (const NumberError &) {
        // An unreadable count acts as 0, so the routine exists but keeps none of its lines.
        s.count = 0;
    }
    store.visit(ns, global, base, [&](const QByteArray &key, const QByteArray &value) {
        int pos = int(base.size());
        QByteArray sub;
        // A key with more subscripts below the line number leaves pos short of its end and is
        // skipped.
        if (!collation::decodeNext(key, pos, sub) || pos != key.size() || !Number::isCanonical(sub))
            return;
        const Number n = Number::parse(sub);
        // Subscript 0 is the line count itself, not a line.
        if (!n.isInteger() || n.isNegative() || n.isZero())
            return;
        const qint64 number = n.toInt64();
        // With a count of 10, a leftover node 12 is dropped here.
        if (number <= s.count)
            s.lines.push_back(NumberedLine{number, value});
    });
    return s;
}

} // namespace devserver
