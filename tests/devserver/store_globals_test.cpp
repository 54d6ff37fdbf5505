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

#include <sqlite3.h>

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

// Another connection to the database (the checkpointer's, when it finds the log's header being
// written) may hold its write lock for a moment. A transaction waits that moment out, even one
// that reads before it writes, rather than failing the request with <DATABASE>.
TEST(StoreCheckpoints, ATransactionWaitsOutAnotherConnectionsMomentOfTheWriteLock)
{
    QTemporaryDir dir;
    Store store(dir.path());
    const QByteArray key = collation::encode({"1"});
    store.begin();
    store.set("USER", "W", key, "before");
    store.commit();
    sqlite3 *other = nullptr;
    ASSERT_EQ(sqlite3_open((dir.path() + "/globals.db").toUtf8().constData(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
    std::thread release([other] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    });
    EXPECT_NO_THROW({
        store.begin();
        EXPECT_EQ(store.get("USER", "W", key), "before");
        store.set("USER", "W", key, "after");
        store.commit();
    });
    release.join();
    sqlite3_close(other);
    EXPECT_EQ(store.get("USER", "W", key), "after");
}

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

namespace {

// The bytes of the long values whose pieces the store's file holds beside the nodes (what a
// second connection reads as committed).
qint64 LongValueBytes(const QString &dir)
{
    sqlite3 *db = nullptr;
    qint64 bytes = -1;
    if (sqlite3_open_v2(QDir(dir).filePath("globals.db").toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        sqlite3_stmt *s = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT coalesce(sum(length(data)), 0) FROM longvalues", -1, &s, nullptr)
                == SQLITE_OK
            && sqlite3_step(s) == SQLITE_ROW)
            bytes = sqlite3_column_int64(s, 0);
        sqlite3_finalize(s);
    }
    sqlite3_close(db);
    return bytes;
}

// A value of `size` bytes that differs from another of the same size with another seed at every
// 64 KB.
QByteArray LongValue(qsizetype size, char seed)
{
    QByteArray v(size, seed);
    for (qsizetype i = 0; i < size; i += 997)
        v[i] = char('a' + (i / 997 + seed) % 26);
    return v;
}

// Every piece of a paged visit of the global, as one text.
QByteArray VisitInPieces(Store &s, const QByteArray &global)
{
    QByteArray out;
    std::optional<QByteArray> from = QByteArray();
    while (from)
        from = s.visitPiece("USER", global, {}, *from,
                            [&](const QByteArray &key, const QByteArray &value) { out += key.toHex() + value; });
    return out;
}

} // namespace

// A long value written, replaced, killed or rolled back in every way a request can, straight or
// through held writes: the global reads as the same writes leave short values in a second store
// (every $GET, $DATA, $ORDER, $QUERY and visit, and a paged visit), before and after a reopen,
// and the file holds the pieces of exactly the long values left.
TEST(StoreLongValues, ReadBackWholeAndLeaveNoPieceBehind)
{
    const QByteArray longest = LongValue(3641144, 'L'), other = LongValue(200000, 'M'),
                     smallest = LongValue(20000, 'S');
    const auto k = [](const QList<QByteArray> &subs) { return collation::encode(subs); };
    struct Case
    {
        const char *name;
        bool held, straight;
        // Each a request; `v` stands for the long values, by name.
        QList<std::function<void(Store &, const std::function<QByteArray(char)> &v)>> requests;
        qint64 longBytesLeft;
    };
    using V = const std::function<QByteArray(char)> &;
    const QList<Case> cases = {
        {"set beside short nodes",
         true,
         true,
         {[&](Store &s, V v) {
             s.set("USER", "V", k({"1"}), "short");
             s.set("USER", "V", k({"2"}), v('L'));
             s.set("USER", "V", k({"2", "1"}), v('M'));
             s.set("USER", "V", k({"3"}), "after");
         }},
         longest.size() + other.size()},
        {"replaced by a short value and back by another",
         true,
         true,
         {[&](Store &s, V v) { s.set("USER", "V", k({"2"}), v('L')); },
          [&](Store &s, V) { s.set("USER", "V", k({"2"}), "short"); },
          [&](Store &s, V v) { s.set("USER", "V", k({"2"}), v('M')); },
          [&](Store &s, V v) { s.set("USER", "V", k({"2"}), v('S')); }},
         smallest.size()},
        {"its parent killed, a sibling kept",
         true,
         true,
         {[&](Store &s, V v) {
              s.set("USER", "V", k({"x", "1"}), v('L'));
              s.set("USER", "V", k({"x", "2"}), v('M'));
              s.set("USER", "V", k({"3"}), v('S'));
          },
          [&](Store &s, V) { s.kill("USER", "V", k({"x"})); }},
         smallest.size()},
        {"its value killed under a child",
         true,
         true,
         {[&](Store &s, V v) {
              s.set("USER", "V", k({"1"}), v('L'));
              s.set("USER", "V", k({"1", "y"}), "child");
          },
          [&](Store &s, V) { s.killValue("USER", "V", k({"1"})); }},
         0},
        {"set, killed and set again in one request",
         true,
         true,
         {[&](Store &s, V v) {
             s.set("USER", "V", k({"2"}), v('L'));
             s.kill("USER", "V", k({"2"}));
             s.set("USER", "V", k({"2"}), v('M'));
         }},
         other.size()},
        {"the whole global killed",
         true,
         true,
         {[&](Store &s, V v) {
              s.set("USER", "V", k({"1"}), v('L'));
              s.set("USER", "V", k({"x", "y"}), v('M'));
          },
          [&](Store &s, V) { s.kill("USER", "V", {}); }},
         0},
        {"a transaction rolled back over it",
         false,
         true,
         {[&](Store &s, V v) { s.set("USER", "V", k({"1"}), v('M')); },
          [&](Store &s, V v) {
              s.set("USER", "V", k({"1"}), v('L'));
              s.set("USER", "V", k({"2"}), v('L'));
              s.rollback();
              s.begin();
          }},
         other.size()},
        {"a held transaction rolled back over it, and one committed",
         true,
         false,
         {[&](Store &s, V v) {
             s.set("USER", "V", k({"1"}), v('M'));
             s.startTransaction();
             s.set("USER", "V", k({"1"}), v('L'));
             s.set("USER", "V", k({"2"}), v('L'));
             s.rollbackTransaction();
             s.startTransaction();
             s.set("USER", "V", k({"3"}), v('S'));
             s.set("USER", "V", k({"1"}), v('L'));
         }},
         longest.size() + smallest.size()},
    };
    for (const Case &c : cases)
        for (const bool held : {false, true}) {
            if (!(held ? c.held : c.straight))
                continue;
            SCOPED_TRACE(std::string(c.name) + (held ? ", held" : ", straight"));
            QTemporaryDir dir, shortDir;
            QByteArray expected, read, readInPieces;
            {
                Store s(dir.path()), shortOnes(shortDir.path());
                const auto real = [&](char name) { return name == 'L' ? longest : name == 'M' ? other : smallest; };
                const auto standIn = [](char name) { return QByteArray("long ") + name; };
                // What the stand-ins read as the long values.
                const auto realised = [&](QByteArray text) {
                    for (char name : {'L', 'M', 'S'})
                        text.replace(standIn(name), real(name));
                    return text;
                };
                for (const auto &request : c.requests) {
                    QByteArray heldExpected; // the request's own reads over what it holds
                    for (Store *to : {&shortOnes, &s}) {
                        to->begin();
                        if (held)
                            to->holdWrites();
                        request(*to, to == &s ? std::function<QByteArray(char)>(real) : standIn);
                        if (held) {
                            const QByteArray seen = ReadAll(*to, "V") + VisitInPieces(*to, "V");
                            if (to == &shortOnes)
                                heldExpected = realised(seen);
                            else
                                EXPECT_TRUE(seen == heldExpected) << "held, before it is published";
                            ASSERT_TRUE(to->publishWrites([&] {
                                to->commit();
                                to->begin();
                            }));
                        }
                        to->commit();
                    }
                }
                expected = realised(ReadAll(shortOnes, "V"));
                read = ReadAll(s, "V");
                readInPieces = VisitInPieces(s, "V");
                EXPECT_TRUE(read == expected) << read.left(2000).constData();
                EXPECT_TRUE(readInPieces == realised(VisitInPieces(shortOnes, "V")));
                EXPECT_EQ(LongValueBytes(dir.path()), c.longBytesLeft);
            }
            Store reopened(dir.path());
            EXPECT_TRUE(ReadAll(reopened, "V") == read);
            EXPECT_TRUE(VisitInPieces(reopened, "V") == readInPieces);
            EXPECT_EQ(LongValueBytes(dir.path()), c.longBytesLeft);
        }
}

// A store written before long values were kept apart holds them in their rows: they read as
// before, and replacing or killing them leaves no piece of anything behind.
TEST(StoreLongValues, ALongValueKeptInItsRowStillReads)
{
    QTemporaryDir dir;
    const auto k = [](const QList<QByteArray> &subs) { return collation::encode(subs); };
    const QByteArray old = LongValue(300000, 'O');
    {
        Store s(dir.path());
        s.set("USER", "W", k({"1"}), "placeholder");
        s.set("USER", "W", k({"2"}), "placeholder");
    }
    {
        // The row as such a store wrote it: the bytes of the value in the row.
        sqlite3 *db = nullptr;
        ASSERT_EQ(sqlite3_open(QDir(dir.path()).filePath("globals.db").toUtf8().constData(), &db), SQLITE_OK);
        sqlite3_stmt *s = nullptr;
        ASSERT_EQ(sqlite3_prepare_v2(db, "UPDATE nodes SET value=?1 WHERE ns='USER' AND name='W'", -1, &s, nullptr),
                  SQLITE_OK);
        sqlite3_bind_blob(s, 1, old.constData(), int(old.size()), SQLITE_STATIC);
        EXPECT_EQ(sqlite3_step(s), SQLITE_DONE);
        sqlite3_finalize(s);
        sqlite3_close(db);
    }
    Store s(dir.path());
    EXPECT_EQ(s.get("USER", "W", k({"1"})), old);
    QByteArray visited;
    s.visit("USER", "W", {}, [&](const QByteArray &, const QByteArray &value) { visited += value; });
    EXPECT_EQ(visited, old + old);
    EXPECT_EQ(LongValueBytes(dir.path()), 0);
    const QByteArray replacement = LongValue(100000, 'R');
    s.set("USER", "W", k({"1"}), replacement);
    EXPECT_EQ(s.get("USER", "W", k({"1"})), replacement);
    EXPECT_EQ(s.get("USER", "W", k({"2"})), old);
    EXPECT_EQ(LongValueBytes(dir.path()), replacement.size());
    s.kill("USER", "W", {});
    EXPECT_EQ(s.data("USER", "W", {}), 0);
    EXPECT_EQ(LongValueBytes(dir.path()), 0);
}

// A large request's writes, its process killed after any commit of their pieces (staged,
// complete, partly put in place, their rows partly dropped): a store opened on the data then
// reads all of them or none, and a set that was complete is there whole. With long values among
// them (written out a piece at a time, the old ones deleted a piece at a time), the file holds
// the pieces of the long values of the one state or the other and nothing else.
TEST(StoreKill, ALargeCommitKilledAfterAnyPieceLeavesAllOrNothing)
{
    const auto k = [](const QList<QByteArray> &subs) { return collation::encode(subs); };
    const QByteArray oldLong = LongValue(300000, 'O'), newLong = LongValue(3641144, 'N'),
                     killedLong = LongValue(100000, 'K');
    struct Case
    {
        const char *name;
        std::function<void(Store &)> start, write;
    };
    const QList<Case> cases = {
        {"nodes",
         [&](Store &s) {
             for (int i = 1; i <= 1500; ++i) {
                 s.set("USER", "K", k({QByteArray::number(i)}), "old");
                 s.set("USER", "K", k({"sub", QByteArray::number(i)}), "old");
             }
         },
         [&](Store &s) {
             s.kill("USER", "K", k({"sub"}));
             for (int i = 1; i <= 1500; i += 2)
                 s.set("USER", "K", k({QByteArray::number(i)}), "new");
             for (int i = 2; i <= 1500; i += 2)
                 s.killValue("USER", "K", k({QByteArray::number(i)}));
             s.set("USER", "L", k({"other"}), "new");
         }},
        {"nodes and long values",
         [&](Store &s) {
             for (int i = 1; i <= 300; ++i)
                 s.set("USER", "K", k({"sub", QByteArray::number(i)}), "old");
             s.set("USER", "K", k({"sub", "long"}), killedLong);
             s.set("USER", "K", k({"1"}), oldLong);
             s.set("USER", "K", k({"2"}), oldLong);
         },
         [&](Store &s) {
             s.kill("USER", "K", k({"sub"}));
             s.set("USER", "K", k({"1"}), newLong);
             s.set("USER", "K", k({"2"}), "short now");
             for (int i = 3; i <= 300; ++i)
                 s.set("USER", "K", k({QByteArray::number(i)}), "new");
             s.set("USER", "L", k({"other"}), killedLong);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString start = dir.filePath("start"), data = dir.filePath("data");
        {
            Store s(start);
            s.begin();
            c.start(s);
            s.commit();
        }
        const auto dump = [](Store &s) {
            QByteArray out = ReadAll(s, "K") + '|' + ReadAll(s, "L") + '|';
            for (const QByteArray global : {"K", "L"})
                s.visit("USER", global, {}, [&](const QByteArray &key, const QByteArray &value) {
                    out += key.toHex() + '=' + value + '\n';
                });
            return out;
        };
        // Every piece boundary of one commit, and what none and all of it read.
        int pieces = 0;
        QByteArray old, all;
        qint64 oldLongBytes = 0, allLongBytes = 0;
        {
            CopyData(start, data);
            Store s(data);
            old = dump(s);
            oldLongBytes = LongValueBytes(data);
            s.begin();
            s.holdWrites();
            c.write(s);
            ASSERT_TRUE(s.publishWrites([&] { ++pieces; }));
            s.commit();
            all = dump(s);
            allLongBytes = LongValueBytes(data);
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
                c.write(s);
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
                EXPECT_EQ(LongValueBytes(data), seen == old ? oldLongBytes : allLongBytes) << "open " << open;
                if (open == 0)
                    ++(seen == old ? none : whole);
            }
        }
        EXPECT_GT(none, 5);
        EXPECT_GT(whole, 5);
    }
}
