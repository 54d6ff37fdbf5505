// The globals store: collation of subscripts, $DATA states, kill of subtrees, namespaces and
// persistence across a reopen.

#include "devserver/lang/number.h"
#include "devserver/seed/seededstore.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <functional>
#include <map>
#include <thread>

using namespace devserver;

namespace {

// In collation order: canonical numbers by value, then strings byte-wise. "010", "1.0",
// "+1", "1E3" and "-0" are not canonical numbers, so they are strings.
const QList<QByteArray> Collated = {
    "-100000000000000000000",
    "-10",
    "-1.5",
    "-1",
    "-.05",
    "0",
    ".000001",
    ".5",
    "1",
    "2",
    "9.99",
    "10",
    "1000",
    "12345678901234567890",
    " ",
    "+1",
    "-0",
    "010",
    "1.0",
    "1E3",
    "A",
    "Z",
    "a",
    QByteArray("a\0b", 3),
    "ab",
    "b",
    "\xff",
};

TEST(StoreCollation, KeysSortAsTheServerCollates)
{
    QList<QByteArray> keys;
    for (const QByteArray &s : Collated)
        keys.append(collation::encode({s}));
    for (int i = 0; i + 1 < keys.size(); ++i)
        EXPECT_LT(keys[i], keys[i + 1]) << Collated[i].constData() << " before " << Collated[i + 1].constData();
    // Round trip, and a parent's key is a prefix of its children's.
    for (const QByteArray &s : Collated) {
        const QList<QByteArray> subs = {s, "x", "7"};
        EXPECT_EQ(collation::decode(collation::encode(subs)), subs) << s.constData();
        EXPECT_TRUE(collation::encode(subs).startsWith(collation::encode({s})));
    }
}

TEST(StoreCollation, CanonicalNumbers)
{
    const std::vector<std::pair<const char *, bool>> cases = {
        {"10", true},  {"-1.5", true}, {".5", true},  {"0", true},    {"010", false}, {"1.0", false},
        {"+1", false}, {"1E3", false}, {"-0", false}, {"0.5", false}, {"", false},    {"1.", false},
        {"-", false},  {"1 ", false},  {"-.5", true}, {"100", true},
    };
    for (const auto &[text, canonical] : cases)
        EXPECT_EQ(Number::isCanonical(QByteArray(text)), canonical) << text;
}

class StoreGlobals : public ::testing::Test
{
protected:
    void SetUp() override { store = openSeededStore(dir.path()); }
    QTemporaryDir dir;
    std::unique_ptr<Store> store;
    static QByteArray k(const QList<QByteArray> &subs) { return collation::encode(subs); }
};

TEST_F(StoreGlobals, OrderWalksInCollationOrder)
{
    QList<QByteArray> shuffled = Collated;
    for (int i = shuffled.size() - 1; i > 0; --i)
        shuffled.swapItemsAt(i, QRandomGenerator::global()->bounded(i + 1));
    store->begin();
    for (const QByteArray &s : shuffled) {
        store->set("USER", "G", k({s}), "v");
        store->set("USER", "G", k({s, "child"}), "c"); // descendants must not show at this level
    }
    store->commit();
    QList<QByteArray> forward, backward;
    QByteArray child;
    while (auto next = store->order("USER", "G", QByteArray(), child, 1)) {
        child = *next;
        forward.append(collation::decode(child).value(0));
    }
    child.clear();
    while (auto prev = store->order("USER", "G", QByteArray(), child, -1)) {
        child = *prev;
        backward.prepend(collation::decode(child).value(0));
    }
    EXPECT_EQ(forward, Collated);
    EXPECT_EQ(backward, Collated);
    // A quoted "10" is the number 10.
    EXPECT_EQ(store->get("USER", "G", k({QByteArray("10")})), std::optional<QByteArray>("v"));
}

TEST_F(StoreGlobals, DataKillAndQuery)
{
    store->set("USER", "D", k({}), "root");
    store->set("USER", "D", k({"1"}), "one");
    store->set("USER", "D", k({"1", "2"}), "deep");
    store->set("USER", "D", k({"2"}), "two");
    EXPECT_EQ(store->data("USER", "D", k({})), 11);
    EXPECT_EQ(store->data("USER", "D", k({"1"})), 11);
    EXPECT_EQ(store->data("USER", "D", k({"2"})), 1);
    EXPECT_EQ(store->data("USER", "D", k({"3"})), 0);
    EXPECT_EQ(store->query("USER", "D", k({}), 1), std::optional<QByteArray>(k({"1"})));
    EXPECT_EQ(store->query("USER", "D", k({"1"}), 1), std::optional<QByteArray>(k({"1", "2"})));
    EXPECT_EQ(store->query("USER", "D", k({"1"}), -1), std::nullopt); // the root is not a $QUERY result
    store->killValue("USER", "D", k({"1"}));
    EXPECT_EQ(store->data("USER", "D", k({"1"})), 10);
    store->kill("USER", "D", k({"1"}));
    EXPECT_EQ(store->data("USER", "D", k({"1", "2"})), 0);
    EXPECT_EQ(store->data("USER", "D", k({})), 11);
    store->kill("USER", "D", k({}));
    EXPECT_EQ(store->data("USER", "D", k({})), 0);
    EXPECT_FALSE(store->globals("USER").contains("D")); // the seeded classes stay
}

TEST_F(StoreGlobals, NamespacesAndPercentGlobals)
{
    EXPECT_EQ(store->namespaces(), QList<QByteArray>({"%SYS", "USER"}));
    EXPECT_EQ(store->canonicalNamespace("user"), QByteArray("USER"));
    EXPECT_FALSE(store->hasNamespace("SAMPLES"));
    store->set("USER", "local", k({"1"}), "u");
    store->set("USER", "%shared", k({"1"}), "s");
    EXPECT_EQ(store->get("%SYS", "local", k({"1"})), std::nullopt);
    EXPECT_EQ(store->get("%SYS", "%shared", k({"1"})), std::optional<QByteArray>("s"));
    EXPECT_TRUE(store->globals("%SYS").contains("%shared"));
    EXPECT_FALSE(store->globals("%SYS").contains("local"));
}

TEST_F(StoreGlobals, CommittedDataSurvivesAReopen)
{
    store->begin();
    for (int i = 1; i <= 1000; ++i)
        store->set("USER", "P", k({QByteArray::number(i)}), QByteArray::number(i * i));
    store->commit();
    store->begin();
    store->set("USER", "P", k({"rolled back"}), "x");
    store->rollback();
    store->addNamespace("EXTRA");
    store.reset();

    store = openSeededStore(dir.path());
    EXPECT_EQ(store->get("USER", "P", k({"1000"})), std::optional<QByteArray>("1000000"));
    EXPECT_EQ(store->data("USER", "P", k({"rolled back"})), 0);
    EXPECT_TRUE(store->hasNamespace("EXTRA"));
    int count = 0;
    store->visit("USER", "P", k({}), [&](const QByteArray &, const QByteArray &) { ++count; });
    EXPECT_EQ(count, 1000);
}

TEST_F(StoreGlobals, GenerationChangesWithEveryWrite)
{
    const quint64 before = store->generation("USER", "ROUTINE");
    store->set("USER", "ROUTINE", k({"R", "0", "0"}), "1");
    const quint64 afterSet = store->generation("USER", "ROUTINE");
    EXPECT_NE(before, afterSet);
    store->kill("USER", "ROUTINE", k({"R"}));
    EXPECT_NE(afterSet, store->generation("USER", "ROUTINE"));
    EXPECT_EQ(store->generation("USER", "OTHER"), 0u);
}

// Everything a request can read of one global, as text: the value and $DATA of every node of a
// small subscript space, $ORDER both ways at every level, $QUERY both ways and a visit.
QByteArray ReadAll(Store &s, const QByteArray &global)
{
    const auto k = [](const QList<QByteArray> &subs) { return collation::encode(subs); };
    QByteArray out;
    QList<QList<QByteArray>> nodes = {{}};
    for (const char *a : {"1", "2", "3", "x"}) {
        nodes.append(QList<QByteArray>{a});
        for (const char *b : {"1", "2", "y"})
            nodes.append(QList<QByteArray>{a, b});
    }
    for (const auto &n : nodes) {
        const QByteArray key = k(n);
        out += n.join(',') + '=' + s.get("USER", global, key).value_or("-") + ' '
            + QByteArray::number(s.data("USER", global, key));
        for (int dir : {1, -1}) {
            out += s.query("USER", global, key, dir).value_or("-").toHex() + ' ';
            QByteArray child;
            while (auto next = s.order("USER", global, key, child, dir)) {
                child = *next;
                out += child.toHex() + ' ';
            }
        }
        out += '\n';
    }
    s.visit("USER", global, k({}), [&](const QByteArray &key, const QByteArray &value) { out += key.toHex() + value; });
    out += s.globals("USER").contains(global) ? " listed" : " unlisted";
    return out;
}

// Writes held back by a request read, for the request, exactly as the same writes made straight
// to the database do; other threads see the database as it was until they are published; a
// published set lands whole, and a dropped one leaves nothing.
TEST_F(StoreGlobals, HeldWritesReadAsWrittenAndLandWholeOrNotAtAll)
{
    QTemporaryDir plainDir;
    auto plain = openSeededStore(plainDir.path());
    // The same starting data in both, committed.
    for (Store *s : {store.get(), plain.get()}) {
        s->begin();
        for (const char *a : {"1", "2", "x"})
            for (const char *b : {"", "1", "y"})
                s->set("USER", "H", k(QByteArray(b).isEmpty() ? QList<QByteArray>{a} : QList<QByteArray>{a, b}),
                       QByteArray(a) + b);
        s->commit();
    }
    const QByteArray committed = ReadAll(*store, "H");
    const QList<QByteArray> subs = {"1", "2", "3", "x"}, deeper = {"1", "2", "y"};
    QRandomGenerator random(64);
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE(round);
        store->begin();
        plain->begin();
        store->holdWrites();
        for (int op = 0; op < 12; ++op) {
            QList<QByteArray> path;
            const int depth = int(random.bounded(3));
            if (depth > 0)
                path.append(subs[random.bounded(int(subs.size()))]);
            if (depth > 1)
                path.append(deeper[random.bounded(int(deeper.size()))]);
            const int kind = int(random.bounded(10));
            for (Store *s : {store.get(), plain.get()}) {
                if (kind < 6)
                    s->set("USER", "H", k(path), "v" + QByteArray::number(round * 100 + op));
                else if (kind < 8)
                    s->kill("USER", "H", k(path));
                else
                    s->killValue("USER", "H", k(path));
            }
            ASSERT_EQ(ReadAll(*store, "H"), ReadAll(*plain, "H")) << "after op " << op;
        }
        // Another thread reads what was committed.
        QByteArray seenElsewhere;
        std::thread([&] { seenElsewhere = ReadAll(*store, "H"); }).join();
        const QByteArray before = ReadAll(*store, "H");
        if (random.bounded(4) == 0) {
            store->dropWrites();
            store->commit();
            plain->rollback();
            EXPECT_EQ(ReadAll(*store, "H"), seenElsewhere);
        } else {
            store->publishWrites();
            store->commit();
            plain->commit();
            EXPECT_EQ(ReadAll(*store, "H"), before);
            EXPECT_EQ(ReadAll(*store, "H"), ReadAll(*plain, "H"));
        }
        EXPECT_FALSE(store->holdsWrites());
    }
    // Held and published writes are the database's: a reopened store reads the same.
    const QByteArray last = ReadAll(*store, "H");
    EXPECT_NE(last, committed);
    store.reset();
    store = openSeededStore(dir.path());
    EXPECT_EQ(ReadAll(*store, "H"), last);
}

// A large held set is written out and put in place a piece at a time with the caller's hand-over
// (a commit) between pieces: meanwhile every other thread reads either none of it or, once it is
// complete, all of it over the database, also under writes of its own; another request's small
// writes and counters commit at once, and one that writes a node of the set waits for it.
TEST_F(StoreGlobals, WritesPutInPlaceInPiecesAreSeenWholeAndHoldNoOneUp)
{
    QTemporaryDir plainDir;
    auto plain = openSeededStore(plainDir.path());
    for (Store *s : {store.get(), plain.get()}) {
        s->begin();
        for (const char *a : {"1", "2", "3", "x"})
            for (const char *b : {"", "1", "y"})
                s->set("USER", "P", k(QByteArray(b).isEmpty() ? QList<QByteArray>{a} : QList<QByteArray>{a, b}), "old");
        // A subtree killed in several pieces.
        for (int i = 1; i <= 1000; ++i)
            s->set("USER", "P", k({"3", "z", QByteArray::number(i)}), "old");
        s->commit();
    }
    Store committed(dir.path()); // a second connection reads only what was committed
    const QByteArray before = ReadAll(committed, "P");
    const auto write = [&](Store &s) {
        s.kill("USER", "P", k({"3"}));
        s.killValue("USER", "P", k({"1"}));
        s.set("USER", "P", k({"2", "1"}), "new");
        for (int i = 1; i <= 3000; ++i)
            s.set("USER", "P", k({"x", QByteArray::number(i)}), "n" + QByteArray::number(i));
    };
    // What another request of its own adds over the set.
    const auto own = [&](Store &s) {
        s.set("USER", "P", k({"2", "y"}), "mine");
        s.kill("USER", "P", k({"x", "2"}));
    };
    plain->begin();
    write(*plain);
    const QByteArray after = ReadAll(*plain, "P");
    own(*plain);
    const QByteArray afterWithOwn = ReadAll(*plain, "P");
    plain->rollback();

    store->begin();
    store->holdWrites();
    write(*store);
    ASSERT_EQ(ReadAll(*store, "P"), after);
    int pieces = 0, nodes = 0, sawNone = 0, sawAll = 0;
    const auto next = [](const std::optional<QByteArray> &v) {
        return QByteArray::number(v.value_or("0").toInt() + 1);
    };
    ASSERT_TRUE(store->publishWrites([&] {
        // Between every node: another thread looks in after the first and every 256th.
        if (nodes++ % 256 != 0)
            return;
        ++pieces;
        store->commit();
        std::thread([&] {
            store->begin();
            const QByteArray seen = ReadAll(*store, "P");
            ASSERT_TRUE(seen == (sawAll ? after : before) || (!sawAll && seen == after)) << "piece " << pieces;
            ++(seen == after ? sawAll : sawNone);
            if (seen == after) {
                store->holdWrites();
                own(*store);
                EXPECT_EQ(ReadAll(*store, "P"), afterWithOwn) << "piece " << pieces;
                EXPECT_FALSE(store->publishWrites()) << "a request that writes a node of the set waits for it";
                store->dropWrites();
            }
            // Small writes of other nodes and a counter are committed at once.
            store->holdWrites();
            store->set("USER", "Q", k({QByteArray::number(pieces)}), "q");
            const QByteArray drawn = store->count("USER", "Counter", {}, next);
            EXPECT_TRUE(store->publishWrites()) << "piece " << pieces;
            store->commit();
            EXPECT_EQ(committed.get("USER", "Q", k({QByteArray::number(pieces)})), std::optional<QByteArray>("q"));
            EXPECT_EQ(committed.get("USER", "Counter", {}), std::optional<QByteArray>(drawn));
        }).join();
        store->begin();
    }));
    EXPECT_GT(sawNone, 3);
    EXPECT_GT(sawAll, 3);
    store->commit();
    EXPECT_EQ(ReadAll(committed, "P"), after);
    EXPECT_EQ(committed.get("USER", "Counter", {}), std::optional<QByteArray>(QByteArray::number(pieces)));
    EXPECT_FALSE(store->inTransaction());
}

// A large set goes into the database in commits of a few dozen rows whether anyone waits or
// not: a second connection, which reads only what was committed, never lags far behind what the
// writer has put in place, so a hand-over to a waiting user has no more than that to commit.
TEST_F(StoreGlobals, ALargeSetIsCommittedInShortPiecesWhileNobodyWaits)
{
    constexpr int Nodes = 2000;
    store->begin();
    for (int i = 1; i <= Nodes; ++i)
        store->set("USER", "R", k({"old", QByteArray::number(i)}), "old");
    store->commit();
    Store committed(dir.path());
    store->begin();
    store->holdWrites();
    store->kill("USER", "R", k({"old"}));
    for (int i = 1; i <= Nodes; ++i)
        store->set("USER", "R", k({"new", QByteArray::number(i)}), "new");
    // The set's work a connection sees done: old nodes gone (from the first), new ones in.
    const auto done = [&](Store &s) {
        const auto number = [](const std::optional<QByteArray> &sub) {
            return sub ? collation::decode(*sub).value(0).toInt() : 0;
        };
        const auto firstOld = s.order("USER", "R", k({"old"}), {}, 1);
        return (firstOld ? number(firstOld) - 1 : Nodes) + number(s.order("USER", "R", k({"new"}), {}, -1));
    };
    int behind = 0, partlyCommitted = 0;
    ASSERT_TRUE(store->publishWrites([&] {
        // Nobody waits: the writer never hands over.
        const int mine = done(*store), theirs = done(committed);
        behind = std::max(behind, mine - theirs);
        partlyCommitted += theirs > 0 && theirs < 2 * Nodes;
    }));
    store->commit();
    EXPECT_LE(behind, 64);
    EXPECT_GT(partlyCommitted, 0);
    EXPECT_EQ(done(committed), 2 * Nodes);
}

// A counter is drawn from the database even while a request holds its writes, so two requests
// held at once never draw the same number; a request that set the node itself counts on its own.
TEST_F(StoreGlobals, CountersAreSharedByRequestsThatHoldTheirWrites)
{
    const auto next = [](const std::optional<QByteArray> &v) {
        return QByteArray::number(v.value_or("0").toInt() + 1);
    };
    store->holdWrites();
    EXPECT_EQ(store->count("USER", "N", {}, next), "1");
    QByteArray other;
    std::thread([&] {
        store->holdWrites();
        other = store->count("USER", "N", {}, next);
        store->dropWrites();
    }).join();
    EXPECT_EQ(other, "2");
    EXPECT_EQ(store->count("USER", "N", {}, next), "3");
    store->set("USER", "Own", {}, "10");
    EXPECT_EQ(store->count("USER", "Own", {}, next), "11");
    store->dropWrites();
    EXPECT_EQ(store->get("USER", "N", {}), std::optional<QByteArray>("3"));
    EXPECT_EQ(store->get("USER", "Own", {}), std::nullopt);
}

// Every node of a large global as a request reads it: $QUERY forward with each value, $QUERY
// backward, and $ORDER both ways over the names of each group.
QByteArray WalkLarge(Store &s, const QByteArray &global, const QList<QByteArray> &groups)
{
    QByteArray out;
    QByteArray key;
    while (auto next = s.query("USER", global, key, 1)) {
        key = *next;
        out += key.toHex() + '=' + s.get("USER", global, key).value_or("-") + '\n';
    }
    key = collation::descendantsEnd({});
    while (auto prev = s.query("USER", global, key, -1)) {
        key = *prev;
        out += key.toHex() + ' ';
    }
    for (const QByteArray &group : groups) {
        const QByteArray parent = collation::encode({group});
        for (int dir : {1, -1}) {
            out += '\n' + group + ':';
            QByteArray child;
            while (auto next = s.order("USER", global, parent, child, dir)) {
                child = *next;
                out += child.toHex() + ' ';
            }
        }
    }
    return out;
}

// A request that holds thousands of writes reads them as the same writes made straight to the
// database, through every kind of change to them: nodes set in an order far from key order,
// values replaced by longer and shorter ones until the replaced bytes are reclaimed, subtrees of
// thousands of nodes killed and written again, single nodes killed; and once published the
// database holds the same.
TEST_F(StoreGlobals, ManyHeldWritesReadInKeyOrderThroughEveryChange)
{
    QTemporaryDir plainDir;
    auto plain = openSeededStore(plainDir.path());
    const QList<QByteArray> groups = {"1", "2", "3", "4", "5", "6", "7"};
    const int names = 3000;
    // Node i of a name: (group, name, keyword), the name P0, P1, ... P2999, which collate as
    // P0, P1, P10, P100, P1000, P1001, ...
    const auto node = [&](int name, int keyword) {
        return k({groups[name % 7], "P" + QByteArray::number(name), QByteArray::number(keyword)});
    };
    const auto setAll = [&](Store &s, int valueLength, const QList<int> &order) {
        for (int name : order)
            for (int keyword = 1; keyword <= 3; ++keyword)
                s.set("USER", "L", node(name, keyword),
                      QByteArray::number(name).leftJustified(valueLength, char('a' + keyword)));
    };
    QList<int> inOrder, shuffled, descending;
    for (int name = 0; name < names; ++name)
        inOrder.append(name);
    shuffled = inOrder;
    QRandomGenerator random(3000);
    for (qsizetype i = shuffled.size() - 1; i > 0; --i)
        shuffled.swapItemsAt(i, random.bounded(int(i) + 1));
    descending = inOrder;
    std::sort(descending.begin(), descending.end(), [&](int a, int b) { return node(b, 1) < node(a, 1); });
    const struct
    {
        const char *change;
        std::function<void(Store &)> apply;
    } changes[] = {
        {"set in name order, which is not key order", [&](Store &s) { setAll(s, 20, inOrder); }},
        {"replaced by longer values in a shuffled order", [&](Store &s) { setAll(s, 120, shuffled); }},
        {"replaced by shorter values, the longer ones reclaimed", [&](Store &s) { setAll(s, 8, inOrder); }},
        {"groups killed whole, one set again in descending key order",
         [&](Store &s) {
             s.kill("USER", "L", k({"2"}));
             s.kill("USER", "L", k({"5"}));
             QList<int> group5;
             for (int name : descending)
                 if (name % 7 == 4)
                     group5.append(name);
             setAll(s, 30, group5);
         }},
        {"names killed in runs and one by one",
         [&](Store &s) {
             for (int name = 0; name < names; name += 3)
                 s.kill("USER", "L", k({groups[name % 7], "P" + QByteArray::number(name)}));
             for (int name = 1; name < names; name += 5)
                 s.killValue("USER", "L", node(name, 2));
         }},
        {"a killed group set again in a shuffled order, then all but a few of it killed",
         [&](Store &s) {
             setAll(s, 40, shuffled);
             for (int name : inOrder)
                 if (name % 7 == 0 && name % 500 != 0)
                     s.kill("USER", "L", k({groups[0], "P" + QByteArray::number(name)}));
         }},
    };
    store->begin();
    plain->begin();
    store->holdWrites();
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        c.apply(*store);
        c.apply(*plain);
        ASSERT_EQ(WalkLarge(*store, "L", groups), WalkLarge(*plain, "L", groups));
    }
    QByteArray seenElsewhere;
    std::thread([&] { seenElsewhere = WalkLarge(*store, "L", groups); }).join();
    EXPECT_TRUE(seenElsewhere.startsWith('\n')) << "other requests see none of the held writes";
    ASSERT_TRUE(store->publishWrites());
    store->commit();
    plain->commit();
    EXPECT_EQ(WalkLarge(*store, "L", groups), WalkLarge(*plain, "L", groups));
}

} // namespace

namespace {

qint64 FileSize(const QString &path) { return QFileInfo(path).size(); }

// Waits up to five seconds for the database file to reach `bytes` and stay as it is for a tenth of
// a second (the checkpoint that copies the log into it has ended).
bool DatabaseReaches(const QString &dir, qint64 bytes)
{
    qint64 last = -1;
    int still = 0;
    for (int i = 0; i < 500 && still < 10; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const qint64 now = FileSize(dir + "/globals.db");
        still = now >= bytes && now == last ? still + 1 : 0;
        last = now;
    }
    return still >= 10;
}

} // namespace

// The write-ahead log is copied into the database beside the jobs rather than inside a commit:
// it still is, after each commit that left it long, and the log is then written from its start
// again instead of growing with every commit.
TEST(StoreCheckpoints, TheLogIsCopiedIntoTheDatabaseAndReused)
{
    QTemporaryDir dir;
    Store store(dir.path());
    const QByteArray value(200, 'v');
    constexpr int Round = 20000; // some 4 MB a round
    const auto writeRound = [&](int round) {
        store.begin();
        for (int i = 0; i < Round; ++i)
            store.set("USER", "C", collation::encode({QByteArray::number(round), QByteArray::number(i)}), value);
        store.commit();
    };
    writeRound(1);
    ASSERT_TRUE(DatabaseReaches(dir.path(), qint64(Round) * 200)) << "the first round was not copied in";
    const qint64 logAfterOne = FileSize(dir.path() + "/globals.db-wal");
    EXPECT_GT(logAfterOne, 0);
    for (int round = 2; round <= 4; ++round) {
        writeRound(round);
        ASSERT_TRUE(DatabaseReaches(dir.path(), qint64(Round) * 200 * round)) << "round " << round;
    }
    EXPECT_LT(FileSize(dir.path() + "/globals.db-wal"), 2 * logAfterOne) << "the log grew with every commit";
    store.begin();
    EXPECT_EQ(store.get("USER", "C", collation::encode({"4", QByteArray::number(Round - 1)})), value);
    store.commit();
}

namespace {

// Copies the files of one data folder into another, emptied first.
void CopyData(const QString &from, const QString &to)
{
    QDir(to).removeRecursively();
    QDir().mkpath(to);
    for (const QString &name : QDir(from).entryList(QDir::Files))
        QFile::copy(from + "/" + name, to + "/" + name);
}

} // namespace

// A large request's writes, its process killed after any commit of their pieces (staged,
// complete, partly put in place, their rows partly dropped): a store opened on the data then
// reads all of them or none, and a set that was complete is there whole.
TEST(StoreKill, ALargeCommitKilledAfterAnyPieceLeavesAllOrNothing)
{
    QTemporaryDir dir;
    const QString start = dir.filePath("start"), data = dir.filePath("data");
    const auto k = [](const QList<QByteArray> &subs) { return collation::encode(subs); };
    {
        Store s(start);
        s.begin();
        for (int i = 1; i <= 1500; ++i) {
            s.set("USER", "K", k({QByteArray::number(i)}), "old");
            s.set("USER", "K", k({"sub", QByteArray::number(i)}), "old");
        }
        s.commit();
    }
    const auto write = [&](Store &s) {
        s.kill("USER", "K", k({"sub"}));
        for (int i = 1; i <= 1500; i += 2)
            s.set("USER", "K", k({QByteArray::number(i)}), "new");
        for (int i = 2; i <= 1500; i += 2)
            s.killValue("USER", "K", k({QByteArray::number(i)}));
        s.set("USER", "L", k({"other"}), "new");
    };
    const auto dump = [](Store &s) { return ReadAll(s, "K") + '|' + ReadAll(s, "L"); };
    // Every piece boundary of one commit, and what none and all of it read.
    int pieces = 0;
    QByteArray old, all;
    {
        CopyData(start, data);
        Store s(data);
        old = dump(s);
        s.begin();
        s.holdWrites();
        write(s);
        ASSERT_TRUE(s.publishWrites([&] { ++pieces; }));
        s.commit();
        all = dump(s);
    }
    ASSERT_NE(old, all);
    ASSERT_GT(pieces, 100);
    int none = 0, whole = 0;
    for (int at = 1; at <= pieces; at += std::max(1, pieces / 40)) {
        SCOPED_TRACE(at);
        CopyData(start, data);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            Store s(data);
            s.begin();
            s.holdWrites();
            write(s);
            int n = 0;
            s.publishWrites([&] {
                s.commit();
                if (++n == at)
                    raise(SIGKILL);
                s.begin();
            });
            _exit(3);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the commit ended before piece " << at;
        for (int open = 0; open < 2; ++open) { // the start puts in place once, and then there is nothing left
            Store s(data);
            const QByteArray seen = dump(s);
            ASSERT_TRUE(seen == old || seen == all) << "open " << open;
            if (open == 0)
                ++(seen == old ? none : whole);
        }
    }
    EXPECT_GT(none, 5);
    EXPECT_GT(whole, 5);
}
