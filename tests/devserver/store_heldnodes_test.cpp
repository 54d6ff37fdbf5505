// The leaves that hold a request's writes against an ordered map doing the same: runs of keys
// written into the gaps between others in both directions, shuffled writes, values replaced and
// killed, ranges erased across leaves, read back by walks both ways and by every look-up.

#include "devserver/store/heldnodes.h"

#include <QList>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace devserver;

namespace {

using Model = std::map<QByteArray, std::optional<QByteArray>>;

QByteArray Key(int n) { return "k" + QByteArray::number(n).rightJustified(6, '0'); }

// What the nodes hold, in key order, walked forwards and backwards.
void ExpectSame(const HeldNodes &nodes, const Model &model, QRandomGenerator &random)
{
    std::vector<std::pair<QByteArray, std::optional<QByteArray>>> forward, backward;
    for (const HeldNodes::Entry &e : nodes)
        forward.emplace_back(e.key().toByteArray(), e.valueBytes());
    for (auto it = nodes.end(); it != nodes.begin();) {
        --it;
        backward.emplace_back(it->key().toByteArray(), it->valueBytes());
    }
    std::reverse(backward.begin(), backward.end());
    const std::vector<std::pair<QByteArray, std::optional<QByteArray>>> expected(model.begin(), model.end());
    // The first row that differs, as text (nothing where all agree).
    const auto firstDifference = [&](const auto &rows) {
        for (size_t i = 0; i < std::max(rows.size(), expected.size()); ++i)
            if (i >= rows.size() || i >= expected.size() || rows[i] != expected[i])
                return std::to_string(i) + ": " + (i < rows.size() ? rows[i].first : "none").toStdString() + " for "
                    + (i < expected.size() ? expected[i].first : "none").toStdString();
        return std::string();
    };
    ASSERT_EQ(firstDifference(forward), "") << "forwards";
    ASSERT_EQ(firstDifference(backward), "") << "backwards";
    const auto keyAt = [&](HeldNodes::const_iterator it) {
        return it == nodes.end() ? QByteArray("end") : it->key().toByteArray();
    };
    const auto modelKey = [&](Model::const_iterator it) { return it == model.end() ? QByteArray("end") : it->first; };
    for (int probe = 0; probe < 200; ++probe) {
        // Keys of the model and keys between them (a longer key sorts after its prefix).
        QByteArray key = Key(int(random.bounded(20000)));
        if (random.bounded(2))
            key += 'x';
        ASSERT_EQ(keyAt(nodes.lower_bound(key)), modelKey(model.lower_bound(key))) << key.constData();
        ASSERT_EQ(keyAt(nodes.upper_bound(key)), modelKey(model.upper_bound(key))) << key.constData();
        ASSERT_EQ(nodes.contains(key), model.count(key) == 1) << key.constData();
    }
}

TEST(HeldNodes, KeepKeyOrderThroughRunsReplacementsAndErasedRanges)
{
    QRandomGenerator random(1993);
    HeldNodes nodes;
    Model model;
    const auto set = [&](const QByteArray &key, const std::optional<QByteArray> &value) {
        nodes.set(key, value);
        model[key] = value;
    };
    const auto value = [&](int n) {
        return std::optional<QByteArray>(QByteArray::number(n).repeated(int(random.bounded(40))));
    };
    const auto erase = [&](const QByteArray &start, const QByteArray &end) {
        nodes.erase(start, end);
        model.erase(model.lower_bound(start), model.lower_bound(end));
    };
    int erased = 0;
    // Each step is checked after every time it runs.
    const struct
    {
        const char *step;
        int times;
        std::function<void()> apply;
    } steps[] = {
        {"every twentieth key in key order, which fills whole leaves", 1,
         [&] {
             for (int n = 0; n < 20000; n += 20)
                 set(Key(n), value(n));
         }},
        {"a key just after every key, from the last to the first", 1,
         [&] {
             const Model before = model;
             for (auto it = before.rbegin(); it != before.rend(); ++it)
                 set(it->first + 'x', value(1));
         }},
        {"the tenth keys between them, shuffled", 1,
         [&] {
             QList<int> order;
             for (int n = 10; n < 20000; n += 20)
                 order.append(n);
             for (qsizetype i = order.size() - 1; i > 0; --i)
                 order.swapItemsAt(i, random.bounded(int(i) + 1));
             for (int n : order)
                 set(Key(n), value(n));
         }},
        {"runs into the gaps, ascending and descending", 1,
         [&] {
             for (int run = 0; run < 300; ++run) {
                 const int gap = int(random.bounded(2000)) * 10;
                 for (int i = 1; i < 10; ++i)
                     set(Key(run % 2 ? gap + i : gap + 10 - i), value(i));
             }
         }},
        {"keys after the last in order, then before the first", 1,
         [&] {
             for (int n = 20000; n < 21000; ++n)
                 set(Key(n), value(n));
             for (int n = 0; n < 500; ++n)
                 set("a" + Key(500 - n), value(n));
         }},
        {"values replaced longer, shorter and killed", 6,
         [&] {
             for (const auto &entry : Model(model)) {
                 const int pick = int(random.bounded(4));
                 set(entry.first,
                     pick == 0 ? std::nullopt
                               : std::optional<QByteArray>(QByteArray(int(random.bounded(pick * 150)), 'v')));
             }
         }},
        {"a range erased, within a leaf or across several", 60,
         [&] {
             const int from = int(random.bounded(21000));
             erase(Key(from), Key(from + int(random.bounded(++erased % 3 ? 30 : 1000))));
         }},
        {"everything erased, then written again", 1,
         [&] {
             erase("", "z");
             for (int n = 0; n < 3000; ++n)
                 set(Key(n * 7 % 3000), value(n));
         }},
    };
    for (const auto &s : steps) {
        SCOPED_TRACE(s.step);
        for (int time = 0; time < s.times; ++time) {
            s.apply();
            ExpectSame(nodes, model, random);
            if (HasFatalFailure())
                return;
        }
    }
}

} // namespace
