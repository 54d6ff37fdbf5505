#include "devserver/store/store.h"

#include "devserver/limits.h"
#include "devserver/store/collation.h"
#include "devserver/store/heldnodes.h"

#include <QDir>

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <condition_variable>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <unordered_map>
#include <utility>
#include <vector>

namespace devserver {

namespace {

// A prepared statement that resets itself when the scope ends.
class Statement
{
public:
    Statement(sqlite3 *db, const char *sql)
    {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &FStmt, nullptr) != SQLITE_OK)
            throw StoreError(std::string("cannot prepare statement: ") + sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(FStmt); }
    sqlite3_stmt *get() const { return FStmt; }

private:
    sqlite3_stmt *FStmt = nullptr;
};

const char EmptyBlob[1] = {0};

class Use
{
public:
    explicit Use(sqlite3_stmt *s) : FStmt(s) {}
    ~Use()
    {
        sqlite3_reset(FStmt);
        sqlite3_clear_bindings(FStmt);
    }
    Use &text(int i, const QByteArray &v)
    {
        sqlite3_bind_text(FStmt, i, v.constData(), int(v.size()), SQLITE_STATIC);
        return *this;
    }
    Use &integer(int i, qint64 v)
    {
        sqlite3_bind_int64(FStmt, i, v);
        return *this;
    }
    Use &blob(int i, QByteArrayView v)
    {
        sqlite3_bind_blob(FStmt, i, v.isEmpty() ? EmptyBlob : v.constData(), int(v.size()), SQLITE_STATIC);
        return *this;
    }
    // True when a row came.
    bool step()
    {
        const int rc = sqlite3_step(FStmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(std::string("store: ") + sqlite3_errmsg(sqlite3_db_handle(FStmt)));
    }
    QByteArray column(int i) const { return blobView(i).toByteArray(); }
    // The bytes of a column, valid until the next step.
    QByteArrayView blobView(int i) const
    {
        const void *p = sqlite3_column_blob(FStmt, i);
        const int n = sqlite3_column_bytes(FStmt, i);
        return p ? QByteArrayView(static_cast<const char *>(p), n) : QByteArrayView();
    }
    qint64 integerColumn(int i) const { return sqlite3_column_int64(FStmt, i); }
    bool isInteger(int i) const { return sqlite3_column_type(FStmt, i) == SQLITE_INTEGER; }

private:
    sqlite3_stmt *FStmt;
};

// The writes a request holds back, for one global: the nodes it set or killed one by one and the
// subtrees it killed, as disjoint [start, end) key ranges. A node's entry wins over a killed range;
// the layer below (what was held when the job's transaction started, which a rollback goes back
// to) counts only outside both, and the database only outside every layer.
struct HeldGlobal
{
    HeldNodes nodes;
    std::map<QByteArray, QByteArray> killed;
    std::unique_ptr<HeldGlobal> below;

    // Whether this layer or one below sets or kills the node of key.
    bool decides(const QByteArray &key) const
    {
        for (const HeldGlobal *g = this; g; g = g->below.get())
            if (g->nodes.contains(key) || g->killedRange(key))
                return true;
        return false;
    }
    // The layers from the lowest up, in the order they are written.
    std::vector<const HeldGlobal *> bottomUp() const
    {
        std::vector<const HeldGlobal *> out;
        for (const HeldGlobal *g = this; g; g = g->below.get())
            out.insert(out.begin(), g);
        return out;
    }
    // A copy of every layer.
    std::unique_ptr<HeldGlobal> copy() const
    {
        auto to = std::make_unique<HeldGlobal>();
        to->killed = killed;
        for (const HeldNodes::Entry &e : nodes)
            to->nodes.set(e.key(), e.valueBytes());
        if (below)
            to->below = below->copy();
        return to;
    }
    // This layer and the one below as one, the smaller put into the larger.
    void flatten()
    {
        if (!below)
            return;
        std::unique_ptr<HeldGlobal> lower = std::move(below);
        if (nodes.size() <= lower->nodes.size()) {
            // These writes over the lower ones: kills first, as the nodes win over them.
            for (const auto &[start, end] : killed)
                lower->kill(start, end);
            for (const HeldNodes::Entry &e : nodes)
                lower->nodes.set(e.key(), e.valueBytes());
            nodes = std::move(lower->nodes);
            killed = std::move(lower->killed);
        } else {
            // The lower writes under these, where these decide nothing; its nodes before its
            // kills, which they win over.
            for (const HeldNodes::Entry &e : lower->nodes) {
                const QByteArray key = e.key().toByteArray();
                if (!nodes.contains(key) && !killedRange(key))
                    nodes.set(key, e.valueBytes());
            }
            for (const auto &[start, end] : lower->killed) {
                if (killedRange(start))
                    continue;
                killed.erase(killed.lower_bound(start), killed.lower_bound(end));
                killed.emplace(start, end);
            }
        }
        below = std::move(lower->below);
    }

    // The killed range holding key, or nullptr.
    const std::pair<const QByteArray, QByteArray> *killedRange(const QByteArray &key) const
    {
        auto it = killed.upper_bound(key);
        if (it == killed.begin())
            return nullptr;
        --it;
        return key < it->second ? &*it : nullptr;
    }
    // Ranges are subtrees, so they nest or lie apart.
    void kill(const QByteArray &start, const QByteArray &end)
    {
        nodes.erase(start, end);
        if (killedRange(start))
            return;
        killed.erase(killed.lower_bound(start), killed.lower_bound(end));
        killed.emplace(start, end);
    }
};

// Held writes of one request, per (namespace of the data, global).
using HeldWrites = std::map<std::pair<QByteArray, QByteArray>, HeldGlobal>;

// Copies the write-ahead log into the database beside the jobs, on a connection of its own, once
// a commit has left it long: SQLite would otherwise do it inside the commit that filled it, and a
// 60 MB import's commit then held every other job up for a third of a second. A passive
// checkpoint waits for no one; what a reader still needs is copied by a later one.
class Checkpointer
{
public:
    static constexpr int DuePages = 1000; // SQLite's own default
    // A log this long is copied inside the commit after all, as SQLite would: while others write
    // without pause, a checkpoint beside them may never finish the log, which then grows on.
    static constexpr int LimitPages = 64 * DuePages;

    explicit Checkpointer(const QByteArray &path)
    {
        if (sqlite3_open_v2(path.constData(), &FDb, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr)
            != SQLITE_OK) {
            std::string text = FDb ? sqlite3_errmsg(FDb) : "out of memory";
            sqlite3_close(FDb);
            throw StoreError("cannot open " + path.toStdString() + " to checkpoint it: " + text);
        }
        // A connection learns the database is in WAL mode when it first reads it.
        sqlite3_exec(FDb, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
        FThread = std::thread([this] { run(); });
    }
    ~Checkpointer()
    {
        {
            std::lock_guard g(FMutex);
            FStop = true;
        }
        FWake.notify_one();
        FThread.join();
        sqlite3_close(FDb);
    }
    Checkpointer(const Checkpointer &) = delete;
    Checkpointer &operator=(const Checkpointer &) = delete;

    // Called by SQLite after each commit of the jobs' connection with the log's length.
    static int committed(void *self, sqlite3 *db, const char *, int pages)
    {
        if (pages >= LimitPages) {
            sqlite3_wal_checkpoint_v2(db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        } else if (pages >= DuePages) {
            auto *c = static_cast<Checkpointer *>(self);
            {
                std::lock_guard g(c->FMutex);
                c->FDue = true;
            }
            c->FWake.notify_one();
        }
        return SQLITE_OK;
    }

private:
    void run()
    {
        std::unique_lock g(FMutex);
        for (;;) {
            FWake.wait(g, [this] { return FDue || FStop; });
            if (FStop)
                return;
            FDue = false;
            g.unlock();
            sqlite3_wal_checkpoint_v2(FDb, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
            g.lock();
        }
    }

    sqlite3 *FDb = nullptr;
    std::mutex FMutex;
    std::condition_variable FWake;
    bool FDue = false, FStop = false;
    std::thread FThread;
};

// A set of held writes of at most this many nodes and killed subtrees goes into the nodes in one
// go; a larger one is written out whole first and put in place in pieces (Store::publishWrites).
constexpr size_t SmallWriteNodes = 256;
// Rows of a set dropped at once once it is in place.
constexpr qint64 PendingPiece = 64;
// Rows of a large set written out or put in place between two commits.
constexpr qint64 CommitRows = 64;
// What a killed subtree costs among the held writes: its two keys and the map's node.
constexpr qint64 KilledRangeBytes = 128;

// A value longer than LongValue lies outside its node's row, in pieces of LongPiece bytes (the
// rows of `longvalues` numbered ref << PieceBits and on), and the row holds its number `ref` as
// an SQLite INTEGER (every value a row holds itself is a BLOB). The nodes table is an index
// b-tree, where SQLite reads the whole of a row that spills onto overflow pages each time a seek
// or a range scan compares a key with it: a 3.6 MB value in a row cost every $DATA, $ORDER or
// write near it about 900 page reads. The pieces are a table of their own, keyed by rowid, so
// nothing but a read of the value itself touches them.
constexpr qsizetype LongValue = 16 * 1024;
constexpr qsizetype LongPiece = 64 * 1024;
constexpr int PieceBits = 24;
// What the write or delete of one piece counts among the rows committed together: as much as
// CommitRows small rows, so each piece is committed on its own (four pieces between two commits
// made the commit a stretch of a millisecond and more).
constexpr qint64 PieceRows = CommitRows;

// A value to write: its bytes, or the number of a long value written out already.
struct Stored
{
    QByteArrayView bytes;
    qint64 ref = 0;
};

// A row of a visit. A long value of the database is read from its pieces only once no held
// write hides it and the piece keeps the row: until then `ref` names it and `size` is its length.
struct Row
{
    QByteArray key, value;
    qint64 ref = 0;
    qsizetype size = 0;
};

// Above every key: a key is empty or starts with a subscript tag below 0xFF.
const QByteArray KeyLimit(1, char(0xFF));
// Rows one piece of a paged visit reads from the database: the nodes it takes and one more.
constexpr qsizetype VisitPieceLimit = 257;

} // namespace

class Store::Private
{
public:
    QString dir;
    sqlite3 *db = nullptr;
    mutable std::recursive_mutex lock;
    ServerMutex interpreter;
    bool inTransaction = false;
    QList<QByteArray> namespaces;
    std::unordered_map<std::string, quint64> generations;
    quint64 nextGeneration = 1;

    std::unique_ptr<Statement> get, set, del, delRange, orderNext, orderPrev, queryNext, queryPrev, visit, visitPiece,
        globals, nextFrom, pieceEnd, killPieceEnd, begin, commit, rollback, stageRow, markComplete, unmarkComplete,
        dropPending, refAt, refsIn, putPiece, readPieces, lastPiece, dropPieces, dropFirstPiece;
    // The number the next long value written gets.
    qint64 nextRef = 1;
    std::unordered_map<std::thread::id, HeldWrites> held;
    std::unique_ptr<Checkpointer> checkpointer;

    // The writes of a large request being put in place (publishWrites). They are first written
    // out whole as a numbered set of rows beside the data (`pending`), in pieces, each committed
    // at the next hand-over; the row naming the set in `complete` commits them at once (the
    // request is durable from then on), and they are then put into the nodes in pieces too, with
    // the row naming the set deleted in the transaction of the last piece. A start finds a set
    // that is complete and not yet deleted and puts it in place again (idempotent: the writes of
    // other requests meanwhile touched none of its nodes, see publishWrites), and drops the rows
    // of a set that never became complete, so a kill at any moment leaves all of the request's
    // writes or none. Other jobs read the nodes alone while the set is written out and the whole
    // set over the nodes while it is put in place, so no one sees part of it.
    struct Publishing
    {
        std::thread::id owner;
        HeldWrites writes;
        qint64 id = 0;
        qint64 nextSeq = 0;
        bool complete = false; // committed: other jobs read it over the nodes
        // The long values written out, by layer and key: putting the set in place moves these
        // numbers into the nodes, not the bytes.
        std::map<std::pair<const HeldGlobal *, QByteArray>, qint64> refs;
    };
    std::optional<Publishing> publishing;
    std::condition_variable_any published;
    qint64 heldLimit = limits::MaxHeldWriteBytes;
    qint64 nextPublishingId = 1;

    bool publishingByOther() const { return publishing && publishing->owner != std::this_thread::get_id(); }
    // Ends the publishing and wakes the jobs waiting for it.
    void endPublishing()
    {
        if (!publishing)
            return;
        publishing.reset();
        published.notify_all();
    }

    // The rows of a set written out before it is put in place: a node set, a node killed, a
    // subtree killed (key to value).
    // A Set row of a long value names it by its number, and is written before its pieces.
    enum Kind { Set = 0, KillNode = 1, KillRange = 2 };
    void stage(Publishing &p, const std::pair<QByteArray, QByteArray> &name, Kind kind, QByteArrayView key,
               const Stored &value)
    {
        checkOpen();
        Use u(stageRow->get());
        u.integer(1, p.id).integer(2, p.nextSeq++).text(3, name.first).text(4, name.second).integer(5, kind);
        u.blob(6, key);
        bindValue(u, 7, value);
        u.step();
    }
    // One row of a set, as a start puts it in place again. The long values of the set are kept
    // whatever the rows replace: a later row may name one that an earlier row replaces.
    void apply(const QByteArray &where, const QByteArray &global, int kind, const QByteArray &key, const Use &row,
               int valueColumn, const std::set<qint64> &keep)
    {
        if (kind == Set) {
            const QByteArray bytes = row.isInteger(valueColumn) ? QByteArray() : row.column(valueColumn);
            putNode(where, global, key, {bytes, row.isInteger(valueColumn) ? row.integerColumn(valueColumn) : 0},
                    &keep);
        } else if (kind == KillNode) {
            delNode(where, global, key, &keep);
        } else {
            delNodes(where, global, key, row.column(valueColumn), &keep);
        }
    }

    // Long values.
    static qint64 firstPiece(qint64 ref) { return ref << PieceBits; }
    static qint64 endPiece(qint64 ref) { return (ref + 1) << PieceBits; }
    static void bindValue(Use &u, int i, const Stored &value)
    {
        if (value.ref)
            u.integer(i, value.ref);
        else
            u.blob(i, value.bytes);
    }
    // The value in column i of a row of the nodes, read from its pieces when it lies outside.
    QByteArray valueColumn(const Use &row, int i)
    {
        return row.isInteger(i) ? readLong(row.integerColumn(i)) : row.column(i);
    }
    qint64 longSize(qint64 ref)
    {
        Use u(lastPiece->get());
        u.integer(1, firstPiece(ref)).integer(2, endPiece(ref));
        return u.step() ? (u.integerColumn(0) - firstPiece(ref)) * LongPiece + u.integerColumn(1) : 0;
    }
    QByteArray readLong(qint64 ref)
    {
        const qint64 size = longSize(ref);
        QByteArray out;
        out.reserve(size);
        {
            Use u(readPieces->get());
            u.integer(1, firstPiece(ref)).integer(2, endPiece(ref));
            while (u.step())
                out.append(u.blobView(0));
        }
        if (out.size() != size)
            throw StoreError("store: a long value lacks some of its pieces");
        return out;
    }
    void writePiece(qint64 ref, qint64 seq, QByteArrayView piece)
    {
        checkOpen();
        Use(putPiece->get()).integer(1, firstPiece(ref) + seq).blob(2, piece).step();
    }
    qint64 writeLong(QByteArrayView value)
    {
        const qint64 ref = nextRef++;
        for (qsizetype at = 0, seq = 0; at < value.size(); at += LongPiece, ++seq)
            writePiece(ref, seq, value.sliced(at, std::min(LongPiece, value.size() - at)));
        return ref;
    }
    // Deletes the pieces of a long value (none of the ones in keep); one piece only with `one`,
    // answering whether there was one.
    bool dropLong(qint64 ref, const std::set<qint64> *keep = nullptr, bool one = false)
    {
        if (keep && keep->count(ref))
            return false;
        Use u((one ? dropFirstPiece : dropPieces)->get());
        u.integer(1, firstPiece(ref)).integer(2, endPiece(ref)).step();
        return sqlite3_changes64(db) > 0;
    }
    // A row (key, value) of a visit, a long value named only.
    Row visitRow(const Use &u)
    {
        Row row{u.column(0), {}, 0, 0};
        if (u.isInteger(1)) {
            row.ref = u.integerColumn(1);
            row.size = longSize(row.ref);
        } else {
            row.value = u.column(1);
            row.size = row.value.size();
        }
        return row;
    }
    // Reads the long values the rows name.
    void readLongValues(QList<Row> &rows)
    {
        for (Row &row : rows)
            if (row.ref)
                row.value = readLong(std::exchange(row.ref, 0));
    }
    // The number of the long value of the node at key, if its value lies outside.
    std::optional<qint64> refAtKey(const QByteArray &where, const QByteArray &global, QByteArrayView key)
    {
        Use u(refAt->get());
        u.text(1, where).text(2, global).blob(3, key);
        if (!u.step())
            return std::nullopt;
        return u.integerColumn(0);
    }
    // The numbers of the long values of the nodes from start to end (excluded); at most one
    // with `first`.
    std::vector<qint64> refsBetween(const QByteArray &where, const QByteArray &global, const QByteArray &start,
                                    const QByteArray &end, bool first = false)
    {
        std::vector<qint64> out;
        Use u(refsIn->get());
        u.text(1, where).text(2, global).blob(3, start).blob(4, end);
        while ((!first || out.empty()) && u.step())
            out.push_back(u.integerColumn(0));
        return out;
    }

    // Every write of a node goes through these three: the pieces of a long value they replace or
    // delete go with it, in the same transaction, and a long value written is written in pieces.
    void putNode(const QByteArray &where, const QByteArray &global, QByteArrayView key, const Stored &value,
                 const std::set<qint64> *keep = nullptr)
    {
        if (const auto old = refAtKey(where, global, key); old && *old != value.ref)
            dropLong(*old, keep);
        putRow(where, global, key, value);
    }
    void delNode(const QByteArray &where, const QByteArray &global, QByteArrayView key,
                 const std::set<qint64> *keep = nullptr)
    {
        if (const auto old = refAtKey(where, global, key))
            dropLong(*old, keep);
        delRow(where, global, key);
    }
    // The node's row alone, where the caller has deleted the long value it replaces already.
    void putRow(const QByteArray &where, const QByteArray &global, QByteArrayView key, const Stored &value)
    {
        Stored stored = value;
        if (!stored.ref && stored.bytes.size() > LongValue)
            stored.ref = writeLong(stored.bytes);
        Use u(set->get());
        u.text(1, where).text(2, global).blob(3, key);
        bindValue(u, 4, stored);
        u.step();
    }
    void delRow(const QByteArray &where, const QByteArray &global, QByteArrayView key)
    {
        Use(del->get()).text(1, where).text(2, global).blob(3, key).step();
    }
    // Answers the nodes deleted.
    qint64 delNodes(const QByteArray &where, const QByteArray &global, const QByteArray &start, const QByteArray &end,
                    const std::set<qint64> *keep = nullptr)
    {
        for (const qint64 ref : refsBetween(where, global, start, end))
            dropLong(ref, keep);
        Use(delRange->get()).text(1, where).text(2, global).blob(3, start).blob(4, end).step();
        return sqlite3_changes64(db);
    }
    // Throws when SQLite has rolled the open transaction back by itself (a full disk, an I/O
    // error): what was written since the last commit is gone, so nothing more may be added as if
    // it were there.
    void checkOpen()
    {
        if (inTransaction && sqlite3_get_autocommit(db)) {
            inTransaction = false;
            throw StoreError("store: the transaction was rolled back by a failure");
        }
    }
    // Commits what is written and goes on in a new transaction.
    void commitAndBegin()
    {
        checkOpen();
        if (inTransaction)
            Use(commit->get()).step();
        inTransaction = false;
        Use(begin->get()).step();
        inTransaction = true;
    }
    // Puts a complete set into the nodes a piece at a time, `written` after each with the rows
    // it changed.
    void putInPlace(Publishing &p, const std::function<void(qint64)> &written)
    {
        for (const auto &[name, top] : p.writes) {
            const auto &[where, global] = name;
            for (const HeldGlobal *layer : top.bottomUp())
                putLayerInPlace(where, global, *layer, p.refs, written);
            changed(where, global);
        }
        // A long value written out that a node of the set no longer takes (a higher layer, or a
        // counter drawn meanwhile, replaced it) goes as well.
        for (const auto &[name, top] : p.writes)
            for (const HeldGlobal *layer : top.bottomUp())
                for (auto r = p.refs.lower_bound({layer, QByteArray()}); r != p.refs.end() && r->first.first == layer;
                     ++r)
                    if (refAtKey(name.first, name.second, r->first.second) != r->second)
                        while (dropLong(r->second, nullptr, true))
                            written(PieceRows);
    }
    void putLayerInPlace(const QByteArray &where, const QByteArray &global, const HeldGlobal &hg,
                         const std::map<std::pair<const HeldGlobal *, QByteArray>, qint64> &refs,
                         const std::function<void(qint64)> &written)
    {
        // The long values a piece deletes or replaces go first, a piece of one at a time: their
        // rows name them until the piece is written, and a start that finds the set complete
        // writes it again, deleting what is left of them.
        const auto dropPieceOf = [&](std::optional<qint64> ref, qint64 unless) {
            if (!ref || *ref == unless || !dropLong(*ref, nullptr, true))
                return false;
            written(PieceRows);
            return true;
        };
        // A killed subtree goes 64 nodes at a time: one DELETE of a large global would hold
        // everyone up as long as a whole import, and one of 256 nodes as long as several slices.
        for (const auto &[start, end] : hg.killed) {
            for (QByteArray from = start;;) {
                std::optional<QByteArray> upTo;
                {
                    Use u(killPieceEnd->get());
                    u.text(1, where).text(2, global).blob(3, from).blob(4, end);
                    if (u.step())
                        upTo = u.column(0);
                }
                const QByteArray to = upTo ? *upTo : end;
                for (const qint64 ref : refsBetween(where, global, from, to))
                    while (dropPieceOf(ref, 0)) {}
                written(delNodes(where, global, from, to));
                if (!upTo)
                    break;
                from = *upTo;
            }
        }
        // Resumed by key: a counter another job draws may change the set between two pieces,
        // and any write to the hg nodes moves them (no iterator outlives it).
        std::optional<QByteArray> after;
        for (;;) {
            auto e = after ? hg.nodes.upper_bound(*after) : hg.nodes.begin();
            if (e == hg.nodes.end())
                break;
            const QByteArray key = e->key().toByteArray();
            const auto r = e->value().size() > LongValue ? refs.find({&hg, key}) : refs.end();
            const qint64 ref = r == refs.end() ? 0 : r->second;
            if (dropPieceOf(refAtKey(where, global, key), ref))
                continue; // found again after the hand-over
            // The value the node held, if long, is gone by now.
            if (e->hasValue())
                putRow(where, global, key, {ref ? QByteArrayView() : e->value(), ref});
            else
                delRow(where, global, key);
            after = key;
            written(1);
        }
    }
    // Whether a killed subtree holds more nodes of the database than one piece.
    bool longRange(const QByteArray &where, const QByteArray &global, const QByteArray &start, const QByteArray &end)
    {
        Use u(pieceEnd->get());
        u.text(1, where).text(2, global).blob(3, start).blob(4, end);
        return u.step();
    }
    // A set put in place in one go, as short as a slice: a few nodes, each killed subtree a
    // piece of the database at most.
    bool isSmall(const HeldWrites &writes)
    {
        size_t n = 0;
        for (const auto &[name, top] : writes)
            for (const HeldGlobal *hg = &top; hg; hg = hg->below.get()) {
                n += hg->killed.size() + hg->nodes.size();
                if (n > SmallWriteNodes)
                    return false;
                // A long value is written or deleted a piece at a time.
                for (const HeldNodes::Entry &e : hg->nodes)
                    if (e.value().size() > LongValue || refAtKey(name.first, name.second, e.key()))
                        return false;
                for (const auto &[start, end] : hg->killed)
                    if (longRange(name.first, name.second, start, end)
                        || !refsBetween(name.first, name.second, start, end, true).empty())
                        return false;
            }
        return true;
    }
    // Whether two sets write a node in common.
    static bool touches(const HeldWrites &mine, const HeldWrites &theirs)
    {
        for (const auto &[name, top] : mine) {
            const auto other = theirs.find(name);
            if (other == theirs.end())
                continue;
            for (const HeldGlobal *hg = &top; hg; hg = hg->below.get())
                for (const HeldGlobal *t = &other->second; t; t = t->below.get()) {
                    for (const auto &[start, end] : hg->killed) {
                        const auto node = t->nodes.lower_bound(start);
                        if (node != t->nodes.end() && HeldNodes::less(node->key(), end))
                            return true;
                        const auto range = t->killed.lower_bound(start);
                        if (t->killedRange(start) || (range != t->killed.end() && range->first < end))
                            return true;
                    }
                    for (const HeldNodes::Entry &e : hg->nodes) {
                        const QByteArray key = e.key().toByteArray();
                        if (t->nodes.contains(key) || t->killedRange(key))
                            return true;
                    }
                }
        }
        return false;
    }
    // Writes a small set into the open transaction at once.
    void writeAll(const HeldWrites &writes)
    {
        checkOpen();
        for (const auto &[name, top] : writes) {
            const auto &[where, global] = name;
            for (const HeldGlobal *hg : top.bottomUp()) {
                for (const auto &[start, end] : hg->killed)
                    delNodes(where, global, start, end);
                for (const HeldNodes::Entry &e : hg->nodes) {
                    if (e.hasValue())
                        putNode(where, global, e.key(), {e.value()});
                    else
                        delNode(where, global, e.key());
                }
            }
            changed(where, global);
        }
    }
    // At a start: sets that were complete are put in place, the rows of the others dropped, and
    // every long value a set wrote out that its node does not hold in the end (the set never
    // became complete, or a later write replaced it) deleted.
    void recover()
    {
        exec("BEGIN IMMEDIATE");
        {
            Statement ids(db, "SELECT id FROM complete ORDER BY id");
            Statement rows(db, "SELECT ns, name, kind, key, value FROM pending WHERE id=?1 ORDER BY seq");
            Statement refsOfSet(db, "SELECT value FROM pending WHERE id=?1 AND kind=0 AND typeof(value)='integer'");
            Statement written(db,
                              "SELECT ns, name, key, value FROM pending WHERE kind=0 "
                              "AND typeof(value)='integer'");
            for (Use i(ids.get()); i.step();) {
                const qint64 id = i.integerColumn(0);
                std::set<qint64> keep;
                {
                    Use l(refsOfSet.get());
                    l.integer(1, id);
                    while (l.step())
                        keep.insert(l.integerColumn(0));
                }
                Use r(rows.get());
                r.integer(1, id);
                while (r.step())
                    apply(r.column(0), r.column(1), r.column(2).toInt(), r.column(3), r, 4, keep);
            }
            for (Use w(written.get()); w.step();)
                if (refAtKey(w.column(0), w.column(1), w.blobView(2)) != w.integerColumn(3))
                    dropLong(w.integerColumn(3));
        }
        exec("DELETE FROM complete");
        exec("DELETE FROM pending");
        exec("COMMIT");
    }

    // What a thread reads over the database for one global: its own held writes, then the writes
    // another request is putting in place (nullptr where there are none).
    // A set has at most two layers (its transaction's start flattens what is below).
    using Layers = std::array<const HeldGlobal *, 4>;
    Layers layers(const QByteArray &where, const QByteArray &global)
    {
        Layers out{};
        size_t n = 0;
        const auto add = [&](const HeldGlobal *g) {
            for (; g && n < out.size(); g = g->below.get())
                out[n++] = g;
        };
        add(heldGlobal(where, global));
        if (publishingByOther() && publishing->complete) {
            const auto it = publishing->writes.find({where, global});
            if (it != publishing->writes.end())
                add(&it->second);
        }
        return out;
    }

    // The calling thread's held writes, before a write is added to them: throws HeldWritesFull
    // when they take more than their limit (looked at every 64th write, a few bytes past it).
    HeldWrites &toHold(HeldWrites &writes) const
    {
        thread_local unsigned writes64 = 0;
        if (++writes64 % 64 != 0)
            return writes;
        qint64 bytes = 0;
        for (const auto &entry : writes)
            for (const HeldGlobal *hg = &entry.second; hg; hg = hg->below.get())
                bytes += hg->nodes.memoryBytes() + qint64(hg->killed.size()) * KilledRangeBytes;
        if (bytes > heldLimit)
            throw HeldWritesFull();
        return writes;
    }
    // The writes the calling thread holds back, or nullptr.
    HeldWrites *heldHere()
    {
        if (held.empty())
            return nullptr;
        auto it = held.find(std::this_thread::get_id());
        return it == held.end() ? nullptr : &it->second;
    }
    // The calling thread's held writes of one global, or nullptr.
    HeldGlobal *heldGlobal(const QByteArray &where, const QByteArray &global)
    {
        HeldWrites *h = heldHere();
        if (!h)
            return nullptr;
        auto it = h->find({where, global});
        return it == h->end() ? nullptr : &it->second;
    }

    std::optional<QByteArray> dbValue(const QByteArray &where, const QByteArray &global, const QByteArray &key)
    {
        Use u(get->get());
        u.text(1, where).text(2, global).blob(3, key);
        if (!u.step())
            return std::nullopt;
        return valueColumn(u, 0);
    }
    // The first (ascending) or last key of the database in the range from lo to hi (hi excluded,
    // lo too unless loIncluded; descending only with lo excluded).
    std::optional<QByteArray> dbKey(const QByteArray &where, const QByteArray &global, const QByteArray &lo,
                                    bool loIncluded, const QByteArray &hi, bool ascending)
    {
        Use u((ascending ? (loIncluded ? nextFrom : orderNext) : orderPrev)->get());
        u.text(1, where).text(2, global).blob(3, lo).blob(4, hi);
        if (!u.step())
            return std::nullopt;
        return u.column(0);
    }
    // The first or last key with a value strictly between lo and hi, as the requesting thread
    // sees the global: its held writes and those being put in place over the database.
    std::optional<QByteArray> firstKey(const QByteArray &where, const QByteArray &global, const QByteArray &lo,
                                       const QByteArray &hi, bool ascending)
    {
        const Layers ls = layers(where, global);
        return firstKeyFrom(ls, 0, where, global, lo, false, hi, ascending);
    }
    // The same from layer n down (lo included only when ascending and loIncluded).
    std::optional<QByteArray> firstKeyFrom(const Layers &ls, size_t n, const QByteArray &where,
                                           const QByteArray &global, const QByteArray &lo, bool loIncluded,
                                           const QByteArray &hi, bool ascending)
    {
        if (n == ls.size() || !ls[n])
            return dbKey(where, global, lo, loIncluded, hi, ascending);
        const HeldGlobal *g = ls[n];
        // The layer's candidate first: the ones below count only before it.
        std::optional<QByteArray> fromHeld;
        if (ascending) {
            for (auto it = loIncluded ? g->nodes.lower_bound(lo) : g->nodes.upper_bound(lo);
                 it != g->nodes.end() && HeldNodes::less(it->key(), hi); ++it)
                if (it->hasValue()) {
                    fromHeld = it->key().toByteArray();
                    break;
                }
        } else {
            for (auto it = g->nodes.lower_bound(hi); it != g->nodes.begin();) {
                --it;
                if (!HeldNodes::less(lo, it->key()))
                    break;
                if (it->hasValue()) {
                    fromHeld = it->key().toByteArray();
                    break;
                }
            }
        }
        // The candidate below between lo and hi (narrowed to the layer's), skipping the keys the
        // layer decides.
        QByteArray low = lo, high = hi;
        bool included = loIncluded;
        if (fromHeld)
            (ascending ? high : low) = *fromHeld;
        for (;;) {
            const std::optional<QByteArray> below =
                firstKeyFrom(ls, n + 1, where, global, low, included, high, ascending);
            if (!below)
                return fromHeld;
            if (const auto *range = g->killedRange(*below)) {
                if (ascending) {
                    low = range->second;
                    included = true;
                } else {
                    high = range->first;
                }
                continue;
            }
            if (g->nodes.contains(*below)) {
                (ascending ? low : high) = *below;
                included = false;
                continue;
            }
            return below;
        }
    }
    // Rows (key, value) of a range read below a layer, as the layer shows them: the keys it
    // decides left out, its nodes with a value merged in key order.
    // With `cap`, the layer's nodes stop once the rows number more than it: the caller keeps
    // the first `cap` and reads on from the next.
    static void overlay(QList<Row> &rows, const HeldGlobal &held, const QByteArray &key, const QByteArray &end,
                        qsizetype cap = -1)
    {
        QList<Row> merged;
        auto row = rows.cbegin();
        const auto keepBelow = [&](const QByteArray *before) {
            for (; row != rows.cend() && (!before || row->key < *before); ++row)
                if (!held.nodes.contains(row->key) && !held.killedRange(row->key))
                    merged.append(*row);
        };
        for (auto it = held.nodes.lower_bound(key); it != held.nodes.end() && HeldNodes::less(it->key(), end); ++it) {
            if (cap >= 0 && merged.size() > cap)
                break;
            if (!it->hasValue())
                continue;
            const QByteArray k = it->key().toByteArray();
            keepBelow(&k);
            merged.append({k, it->value().toByteArray(), 0, it->value().size()});
        }
        keepBelow(nullptr);
        rows = std::move(merged);
    }
    void exec(const char *sql)
    {
        char *err = nullptr;
        if (sqlite3_exec(db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
            std::string text = err ? err : "unknown error";
            sqlite3_free(err);
            throw StoreError("store: " + text + " (" + sql + ")");
        }
    }
    void changed(const QByteArray &ns, const QByteArray &global)
    {
        generations[(ns + '\0' + global).toStdString()] = nextGeneration++;
    }
};

Store::Store(const QString &dataDir) : d(std::make_unique<Private>())
{
    d->dir = dataDir;
    if (!QDir().mkpath(dataDir))
        throw StoreError("cannot create the data folder " + dataDir.toStdString());
    const QByteArray path = QDir(dataDir).filePath("globals.db").toUtf8();
    if (sqlite3_open_v2(path.constData(), &d->db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr)
        != SQLITE_OK) {
        std::string text = d->db ? sqlite3_errmsg(d->db) : "out of memory";
        sqlite3_close(d->db);
        d->db = nullptr;
        throw StoreError("cannot open " + path.toStdString() + ": " + text);
    }
    sqlite3_busy_timeout(d->db, 5000);
    try {
        // WAL with synchronous=NORMAL: a committed transaction survives the process being
        // killed (only a power loss could take the last ones).
        d->exec("PRAGMA journal_mode=WAL");
        d->exec("PRAGMA synchronous=NORMAL");
        d->checkpointer = std::make_unique<Checkpointer>(path);
        sqlite3_wal_hook(d->db, &Checkpointer::committed, d->checkpointer.get());
        d->exec("CREATE TABLE IF NOT EXISTS nodes(ns TEXT NOT NULL, name TEXT NOT NULL, "
                "key BLOB NOT NULL, value BLOB NOT NULL, PRIMARY KEY(ns, name, key)) WITHOUT ROWID");
        d->exec("CREATE TABLE IF NOT EXISTS namespaces(name TEXT PRIMARY KEY) WITHOUT ROWID");
        d->exec("CREATE TABLE IF NOT EXISTS meta(key TEXT PRIMARY KEY, value TEXT)");
        // Large sets of held writes on their way into the nodes (Private::Publishing).
        d->exec("CREATE TABLE IF NOT EXISTS pending(id INTEGER NOT NULL, seq INTEGER NOT NULL, ns TEXT NOT NULL, "
                "name TEXT NOT NULL, kind INTEGER NOT NULL, key BLOB NOT NULL, value BLOB NOT NULL, "
                "PRIMARY KEY(id, seq)) WITHOUT ROWID");
        d->exec("CREATE TABLE IF NOT EXISTS complete(id INTEGER PRIMARY KEY)");
        // The pieces of the long values (LongValue), by rowid.
        d->exec("CREATE TABLE IF NOT EXISTS longvalues(piece INTEGER PRIMARY KEY, data BLOB NOT NULL)");
        auto prep = [this](const char *sql) { return std::make_unique<Statement>(d->db, sql); };
        d->get = prep("SELECT value FROM nodes WHERE ns=?1 AND name=?2 AND key=?3");
        d->set = prep("INSERT OR REPLACE INTO nodes(ns, name, key, value) VALUES(?1, ?2, ?3, ?4)");
        d->del = prep("DELETE FROM nodes WHERE ns=?1 AND name=?2 AND key=?3");
        d->delRange = prep("DELETE FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4");
        d->orderNext = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>?3 AND key<?4 "
                            "ORDER BY key LIMIT 1");
        d->orderPrev = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>?3 AND key<?4 "
                            "ORDER BY key DESC LIMIT 1");
        d->queryNext = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>?3 "
                            "ORDER BY key LIMIT 1");
        d->queryPrev = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key<?3 AND key>X'' "
                            "ORDER BY key DESC LIMIT 1");
        d->visit = prep("SELECT key, value FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                        "ORDER BY key");
        // One more row than a piece takes: where the next piece starts.
        d->visitPiece = prep(("SELECT key, value FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                              "ORDER BY key LIMIT "
                              + std::to_string(VisitPieceLimit))
                                 .c_str());
        d->globals = prep("SELECT DISTINCT name FROM nodes WHERE ns=?1 ORDER BY name");
        d->pieceEnd = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                           "ORDER BY key LIMIT 1 OFFSET 256");
        d->killPieceEnd = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                               "ORDER BY key LIMIT 1 OFFSET 64");
        d->nextFrom = prep("SELECT key FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                           "ORDER BY key LIMIT 1");
        // Immediate: the write lock is taken, waiting as long as the busy timeout, when the
        // transaction begins. A transaction that has read already cannot wait for it (SQLite
        // answers SQLITE_BUSY at once), and the checkpointer's connection takes it for a moment
        // whenever it finds the log's header being written.
        d->begin = prep("BEGIN IMMEDIATE");
        d->commit = prep("COMMIT");
        d->rollback = prep("ROLLBACK");
        d->stageRow =
            prep("INSERT INTO pending(id, seq, ns, name, kind, key, value) VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7)");
        d->markComplete = prep("INSERT INTO complete(id) VALUES(?1)");
        d->unmarkComplete = prep("DELETE FROM complete WHERE id=?1");
        d->dropPending = prep("DELETE FROM pending WHERE id=?1 AND seq>=?2 AND seq<?3");
        d->refAt = prep("SELECT value FROM nodes WHERE ns=?1 AND name=?2 AND key=?3 AND typeof(value)='integer'");
        d->refsIn = prep("SELECT value FROM nodes WHERE ns=?1 AND name=?2 AND key>=?3 AND key<?4 "
                         "AND typeof(value)='integer'");
        d->putPiece = prep("INSERT INTO longvalues(piece, data) VALUES(?1, ?2)");
        d->readPieces = prep("SELECT data FROM longvalues WHERE piece>=?1 AND piece<?2 ORDER BY piece");
        d->lastPiece = prep("SELECT piece, length(data) FROM longvalues WHERE piece>=?1 AND piece<?2 "
                            "ORDER BY piece DESC LIMIT 1");
        d->dropPieces = prep("DELETE FROM longvalues WHERE piece>=?1 AND piece<?2");
        d->dropFirstPiece = prep("DELETE FROM longvalues WHERE piece=(SELECT piece FROM longvalues "
                                 "WHERE piece>=?1 AND piece<?2 ORDER BY piece LIMIT 1)");
        {
            // Above every number a piece or a set's row still holds.
            const std::string sql = "SELECT max(coalesce((SELECT max(piece) FROM longvalues), 0) >> "
                + std::to_string(PieceBits)
                + ", coalesce((SELECT max(value) FROM pending WHERE typeof(value)='integer'), 0))";
            Statement s(d->db, sql.c_str());
            Use u(s.get());
            if (u.step())
                d->nextRef = u.integerColumn(0) + 1;
        }
        d->recover();

        {
            Statement s(d->db, "SELECT name FROM namespaces ORDER BY name");
            Use u(s.get());
            while (u.step())
                d->namespaces.append(u.column(0));
        }
        if (d->namespaces.isEmpty()) {
            begin();
            addNamespace("USER");
            addNamespace("%SYS");
            commit();
        }
    } catch (...) {
        d.reset();
        throw;
    }
}

Store::~Store()
{
    if (!d)
        return;
    if (d->inTransaction) {
        try {
            commit();
        } catch (...) {}
    }
    d->get.reset();
    d->set.reset();
    d->del.reset();
    d->delRange.reset();
    d->orderNext.reset();
    d->orderPrev.reset();
    d->queryNext.reset();
    d->queryPrev.reset();
    d->visit.reset();
    d->visitPiece.reset();
    d->globals.reset();
    d->nextFrom.reset();
    d->pieceEnd.reset();
    d->killPieceEnd.reset();
    d->begin.reset();
    d->commit.reset();
    d->rollback.reset();
    d->stageRow.reset();
    d->markComplete.reset();
    d->unmarkComplete.reset();
    d->dropPending.reset();
    for (auto *statement :
         {&d->refAt, &d->refsIn, &d->putPiece, &d->readPieces, &d->lastPiece, &d->dropPieces, &d->dropFirstPiece})
        statement->reset();
    d->checkpointer.reset();
    sqlite3_close(d->db);
}

QString Store::dataDir() const { return d->dir; }

ServerMutex &Store::interpreterMutex() { return d->interpreter; }

bool Store::isSystemGlobal(const QByteArray &global)
{
    return global.startsWith('%') || global == "oddDEF" || global == "oddCOM" || global == "rOBJ"
        || global == "ROUTINE";
}

QList<QByteArray> Store::namespaces() const
{
    std::lock_guard g(d->lock);
    return d->namespaces;
}

bool Store::hasNamespace(const QByteArray &nameSpace) const { return !canonicalNamespace(nameSpace).isEmpty(); }

QByteArray Store::canonicalNamespace(const QByteArray &nameSpace) const
{
    std::lock_guard g(d->lock);
    const QByteArray upper = nameSpace.toUpper();
    return d->namespaces.contains(upper) ? upper : QByteArray();
}

void Store::addNamespace(const QByteArray &nameSpace)
{
    std::lock_guard g(d->lock);
    const QByteArray upper = nameSpace.toUpper();
    if (upper.isEmpty() || d->namespaces.contains(upper))
        return;
    Statement s(d->db, "INSERT OR IGNORE INTO namespaces(name) VALUES(?1)");
    Use(s.get()).text(1, upper).step();
    d->namespaces.append(upper);
    std::sort(d->namespaces.begin(), d->namespaces.end());
}

QByteArray Store::globalNamespace(const QByteArray &nameSpace, const QByteArray &global)
{
    return global.startsWith('%') ? QByteArray("%SYS") : nameSpace;
}

void Store::begin()
{
    std::lock_guard g(d->lock);
    if (d->inTransaction)
        return;
    // A transaction a failed commit left open is not joined: what it holds was never meant to
    // land with what comes next.
    if (!sqlite3_get_autocommit(d->db))
        Use(d->rollback->get()).step();
    Use(d->begin->get()).step();
    d->inTransaction = true;
}

void Store::commit()
{
    std::lock_guard g(d->lock);
    if (!d->inTransaction)
        return;
    d->inTransaction = false;
    // SQLite rolls a transaction back by itself on some failures (a full disk, an I/O error) and
    // runs every later statement on its own: what was written before is gone, and committing
    // the rest would land part of it.
    if (sqlite3_get_autocommit(d->db))
        throw StoreError("store: the transaction was rolled back by a failure");
    Use(d->commit->get()).step();
}

void Store::rollback()
{
    std::lock_guard g(d->lock);
    if (!d->inTransaction)
        return;
    d->inTransaction = false;
    if (!sqlite3_get_autocommit(d->db))
        Use(d->rollback->get()).step();
}

bool Store::inTransaction() const
{
    std::lock_guard g(d->lock);
    return d->inTransaction;
}

void Store::holdWrites()
{
    std::lock_guard g(d->lock);
    d->held[std::this_thread::get_id()].clear();
}

bool Store::publishWrites(const std::function<void()> &between)
{
    std::unique_lock g(d->lock);
    const std::thread::id me = std::this_thread::get_id();
    auto it = d->held.find(me);
    if (it == d->held.end())
        return true;
    if (it->second.empty()) {
        d->held.erase(it);
        return true;
    }
    if (d->isSmall(it->second)) {
        // Beside another request's large set: before that set is complete, it commits after
        // this one and wins where both write; once it is complete and going into the nodes, a
        // set that touches none of its nodes goes in at once, and one that does waits for it.
        if (d->publishingByOther() && d->publishing->complete && Private::touches(it->second, d->publishing->writes))
            return false;
        d->writeAll(it->second);
        d->held.erase(it);
        return true;
    }
    if (d->publishing)
        return false; // one large set at a time

    // Taken out first: the writes reach the database whether or not the rest fails.
    d->publishing = Private::Publishing{me, std::move(it->second), d->nextPublishingId++, 0, false, {}};
    d->held.erase(it);
    Private::Publishing &p = *d->publishing;
    const qint64 id = p.id;
    // A piece at a time, with `between` after each, where the caller hands the server on once
    // its slice has run (committing what was written so far): a user who waits behind a large
    // request's commit waits a fraction of a slice, as behind any other long work.
    //
    // What is written since the last commit is committed every CommitRows rows whether anyone
    // waits or not: a hand-over commits what the slice wrote, and a slice that ran for a while
    // before someone asked would otherwise make that user wait for all of it. Commits change
    // nothing other jobs see (they read through the same connection, and the set is theirs only
    // once it is complete), only what survives a kill, which the mark decides.
    qint64 sinceCommit = 0;
    const auto wrote = [&](qint64 rows) {
        sinceCommit += rows;
        if (sinceCommit >= CommitRows) {
            d->commitAndBegin();
            sinceCommit = 0;
        }
        g.unlock();
        between();
        g.lock();
    };
    const auto written = [&] { wrote(1); };
    try {
        // Each node and killed subtree as a row of the set. Resumed by key: nothing may walk the
        // held nodes across a hand-over.
        for (const auto &[name, top] : p.writes)
            for (const HeldGlobal *layer : top.bottomUp()) {
                for (const auto &[start, end] : layer->killed) {
                    d->stage(p, name, Private::KillRange, start, {end});
                    written();
                }
                std::optional<QByteArray> after;
                for (;;) {
                    auto e = after ? layer->nodes.upper_bound(*after) : layer->nodes.begin();
                    if (e == layer->nodes.end())
                        break;
                    after = e->key().toByteArray();
                    if (e->value().size() <= LongValue) {
                        d->stage(p, name, e->hasValue() ? Private::Set : Private::KillNode, *after, {e->value()});
                        written();
                        continue;
                    }
                    // A long value: its row first, so that a start drops the pieces of a set
                    // that never became complete, then a piece at a time (the node found again
                    // for each, as nothing walks the held nodes across a hand-over).
                    const qint64 ref = d->nextRef++;
                    p.refs[{layer, *after}] = ref;
                    d->stage(p, name, Private::Set, *after, {{}, ref});
                    written();
                    for (qsizetype at = 0, seq = 0;; at += LongPiece, ++seq) {
                        const QByteArrayView value = layer->nodes.find(*after)->value();
                        if (at >= value.size())
                            break;
                        d->writePiece(ref, seq, value.sliced(at, std::min(LongPiece, value.size() - at)));
                        wrote(PieceRows);
                    }
                }
            }
        // The commit of the request: every row of the set is in the database when this one is.
        d->checkOpen();
        Use(d->markComplete->get()).integer(1, id).step();
        d->commitAndBegin();
        p.complete = true;
    } catch (...) {
        // The rows written so far are never put in place (the next start drops them).
        d->endPublishing();
        throw;
    }
    for (const auto &entry : p.writes)
        d->changed(entry.first.first, entry.first.second);
    try {
        d->putInPlace(p, wrote);
    } catch (...) {
        // Committed already: the rest goes in without handing on (or at the next start).
        try {
            d->putInPlace(p, [](qint64) {});
            Use(d->unmarkComplete->get()).integer(1, id).step();
            d->commitAndBegin();
        } catch (...) {}
        d->endPublishing();
        throw;
    }
    Use(d->unmarkComplete->get()).integer(1, id).step();
    d->commitAndBegin();
    const qint64 rows = p.nextSeq;
    d->endPublishing();
    // The set's rows are of no use now (and a start drops them): they go in pieces as well.
    for (qint64 from = 0; from < rows; from += PendingPiece) {
        Use(d->dropPending->get()).integer(1, id).integer(2, from).integer(3, from + PendingPiece).step();
        wrote(PendingPiece);
    }
    return true;
}

void Store::waitForPublish()
{
    std::unique_lock g(d->lock);
    d->published.wait(g, [this] { return !d->publishingByOther(); });
}

void Store::dropWrites()
{
    std::lock_guard g(d->lock);
    auto it = d->held.find(std::this_thread::get_id());
    if (it == d->held.end())
        return;
    for (const auto &entry : it->second)
        d->changed(entry.first.first, entry.first.second);
    d->held.erase(it);
}

bool Store::holdsWrites() const
{
    std::lock_guard g(d->lock);
    return d->heldHere() != nullptr;
}

qint64 Store::heldWritesLimit() const
{
    std::lock_guard g(d->lock);
    return d->heldLimit;
}

void Store::setHeldWritesLimit(qint64 bytes)
{
    std::lock_guard g(d->lock);
    d->heldLimit = bytes;
}

struct Store::KeptWrites::Data
{
    HeldWrites writes;
};

Store::KeptWrites::KeptWrites() = default;
Store::KeptWrites::~KeptWrites() = default;
Store::KeptWrites::KeptWrites(KeptWrites &&) noexcept = default;
Store::KeptWrites &Store::KeptWrites::operator=(KeptWrites &&) noexcept = default;

bool Store::KeptWrites::empty() const { return !d || d->writes.empty(); }

Store::KeptWrites Store::keepWrites()
{
    std::lock_guard g(d->lock);
    KeptWrites kept;
    auto it = d->held.find(std::this_thread::get_id());
    if (it == d->held.end())
        return kept;
    kept.d = std::make_unique<KeptWrites::Data>();
    kept.d->writes = std::move(it->second);
    d->held.erase(it);
    return kept;
}

Store::KeptWrites Store::copyOfWrites() const
{
    std::lock_guard g(d->lock);
    KeptWrites copy;
    const HeldWrites *mine = d->heldHere();
    if (!mine || mine->empty())
        return copy;
    copy.d = std::make_unique<KeptWrites::Data>();
    for (const auto &[name, held] : *mine)
        copy.d->writes.emplace(name, std::move(*held.copy()));
    return copy;
}

void Store::holdWrites(KeptWrites kept)
{
    std::lock_guard g(d->lock);
    HeldWrites &mine = d->held[std::this_thread::get_id()];
    // Writes given up here change what this job reads of their globals.
    for (const auto &entry : mine)
        d->changed(entry.first.first, entry.first.second);
    mine.clear();
    if (kept.d)
        mine = std::move(kept.d->writes);
}

void Store::startTransaction()
{
    std::lock_guard g(d->lock);
    HeldWrites *mine = d->heldHere();
    if (!mine)
        return;
    // What is held now becomes the layer below, shared rather than copied; what a transaction
    // before this one (committed, not yet published) left below joins it first.
    for (auto &[name, top] : *mine) {
        top.flatten();
        auto below = std::make_unique<HeldGlobal>(std::move(top));
        top = HeldGlobal();
        top.below = std::move(below);
    }
}

void Store::rollbackTransaction()
{
    std::lock_guard g(d->lock);
    HeldWrites *mine = d->heldHere();
    if (!mine)
        return;
    for (auto it = mine->begin(); it != mine->end();) {
        d->changed(it->first.first, it->first.second);
        if (it->second.below) {
            std::unique_ptr<HeldGlobal> below = std::move(it->second.below);
            it->second = std::move(*below);
            ++it;
        } else {
            it = mine->erase(it); // first written inside the transaction
        }
    }
}

std::optional<QByteArray> Store::get(const QByteArray &ns, const QByteArray &global, const QByteArray &key) const
{
    std::lock_guard g(d->lock);
    // Bound values must outlive the statement's step: SQLITE_STATIC does not copy them.
    const QByteArray where = globalNamespace(ns, global);
    for (const HeldGlobal *held : d->layers(where, global)) {
        if (!held)
            break;
        if (auto it = held->nodes.find(key); it != held->nodes.end())
            return it->valueBytes();
        if (held->killedRange(key))
            return std::nullopt;
    }
    return d->dbValue(where, global, key);
}

void Store::set(const QByteArray &ns, const QByteArray &global, const QByteArray &key, const QByteArray &value)
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    if (HeldWrites *held = d->heldHere())
        d->toHold(*held)[{where, global}].nodes.set(key, value);
    else
        d->putNode(where, global, key, {value});
    d->changed(where, global);
}

QByteArray Store::count(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
                        const std::function<QByteArray(const std::optional<QByteArray> &)> &next)
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    const HeldGlobal *held = d->heldGlobal(where, global);
    if (held && held->decides(key)) {
        QByteArray value = next(get(ns, global, key));
        set(ns, global, key, value);
        return value;
    }
    QByteArray value = next(get(ns, global, key));
    d->putNode(where, global, key, {value});
    if (d->publishingByOther() && d->publishing->complete) {
        // A node of another request's set that is going into the nodes: the set takes the new
        // value, and so do its rows (in this job's transaction), so a start that puts the set in
        // place again draws no number twice.
        const auto it = d->publishing->writes.find({where, global});
        if (it != d->publishing->writes.end() && it->second.decides(key)) {
            it->second.nodes.set(key, value);
            d->stage(*d->publishing, {where, global}, Private::Set, key, {value});
        }
    }
    d->changed(where, global);
    return value;
}

int Store::data(const QByteArray &ns, const QByteArray &global, const QByteArray &key) const
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    int result = get(ns, global, key) ? 1 : 0;
    if (d->firstKey(where, global, key, collation::descendantsEnd(key), true))
        result += 10;
    return result;
}

void Store::kill(const QByteArray &ns, const QByteArray &global, const QByteArray &key)
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    const QByteArray end = collation::descendantsEnd(key);
    if (HeldWrites *held = d->heldHere())
        d->toHold(*held)[{where, global}].kill(key, end);
    else
        d->delNodes(where, global, key, end);
    d->changed(where, global);
}

void Store::killValue(const QByteArray &ns, const QByteArray &global, const QByteArray &key)
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    if (HeldWrites *held = d->heldHere())
        d->toHold(*held)[{where, global}].nodes.set(key, std::nullopt);
    else
        d->delNode(where, global, key);
    d->changed(where, global);
}

std::optional<QByteArray> Store::order(const QByteArray &ns, const QByteArray &global, const QByteArray &parent,
                                       const QByteArray &child, int direction) const
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    QByteArray lower, upper;
    if (direction >= 0) {
        lower = child.isEmpty() ? parent : collation::descendantsEnd(parent + child);
        upper = collation::descendantsEnd(parent);
    } else {
        lower = parent;
        upper = child.isEmpty() ? collation::descendantsEnd(parent) : parent + child;
    }
    const std::optional<QByteArray> found = d->firstKey(where, global, lower, upper, direction >= 0);
    if (!found)
        return std::nullopt;
    const QByteArray &key = *found;
    int pos = int(parent.size());
    QByteArray sub;
    if (!collation::decodeNext(key, pos, sub))
        return std::nullopt;
    return key.mid(parent.size(), pos - parent.size());
}

std::optional<QByteArray> Store::query(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
                                       int direction) const
{
    std::lock_guard g(d->lock);
    const QByteArray where = globalNamespace(ns, global);
    if (!d->layers(where, global)[0]) {
        Use u((direction >= 0 ? d->queryNext : d->queryPrev)->get());
        u.text(1, where).text(2, global).blob(3, key);
        if (!u.step())
            return std::nullopt;
        return u.column(0);
    }
    // The root node (the empty key) is never a $QUERY answer.
    return direction >= 0 ? d->firstKey(where, global, key, KeyLimit, true)
                          : d->firstKey(where, global, QByteArray(), key, false);
}

void Store::visit(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
                  const std::function<void(const QByteArray &, const QByteArray &)> &visit) const
{
    std::lock_guard g(d->lock);
    // Collect first: the visitor may write to the store (MERGE of a global into itself).
    QList<Row> rows;
    {
        const QByteArray end = collation::descendantsEnd(key);
        const QByteArray where = globalNamespace(ns, global);
        {
            Use u(d->visit->get());
            u.text(1, where).text(2, global).blob(3, key).blob(4, end);
            while (u.step())
                rows.append(d->visitRow(u));
        }
        // The writes being put in place, then what the request holds back, over the database.
        const Private::Layers layers = d->layers(where, global);
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            if (*layer)
                Private::overlay(rows, **layer, key, end);
        d->readLongValues(rows);
    }
    for (const auto &row : rows)
        visit(row.key, row.value);
}

std::optional<QByteArray>
Store::visitPiece(const QByteArray &ns, const QByteArray &global, const QByteArray &key, const QByteArray &from,
                  const std::function<void(const QByteArray &, const QByteArray &)> &visit) const
{
    constexpr qsizetype MaxNodes = VisitPieceLimit - 1;
    constexpr qsizetype MaxBytes = 64 * 1024;
    // The rows a piece keeps: MaxNodes, or fewer once their values pass MaxBytes (at least one).
    const auto keptOf = [](const QList<Row> &rows) {
        qsizetype bytes = 0;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (i == MaxNodes || (i > 0 && bytes > MaxBytes))
                return i;
            bytes += rows[i].key.size() + rows[i].size;
        }
        return rows.size();
    };
    QList<Row> rows;
    std::optional<QByteArray> next;
    {
        std::lock_guard g(d->lock);
        const QByteArray lower = from.isEmpty() || from < key ? key : from;
        QByteArray upper = collation::descendantsEnd(key);
        const QByteArray where = globalNamespace(ns, global);
        // Each cut moves the piece's end to the first row left out, so that what lies beyond it
        // (in the database or in a layer) is read by the next piece.
        const auto cut = [&] {
            const qsizetype kept = keptOf(rows);
            if (kept == rows.size())
                return;
            upper = rows[kept].key;
            next = upper;
            rows.resize(kept);
        };
        {
            Use u(d->visitPiece->get());
            u.text(1, where).text(2, global).blob(3, lower).blob(4, upper);
            // Once the rows pass MaxBytes, the next one only marks where the cut goes.
            qsizetype bytes = 0;
            while (u.step()) {
                if (!rows.isEmpty() && bytes > MaxBytes) {
                    rows.append({u.column(0), {}, 0, 0});
                    break;
                }
                rows.append(d->visitRow(u));
                bytes += rows.last().key.size() + rows.last().size;
            }
        }
        cut();
        const Private::Layers layers = d->layers(where, global);
        for (auto layer = layers.rbegin(); layer != layers.rend(); ++layer)
            if (*layer) {
                Private::overlay(rows, **layer, lower, upper, MaxNodes);
                cut();
            }
        d->readLongValues(rows);
    }
    for (const auto &row : rows)
        visit(row.key, row.value);
    return next;
}

QList<QByteArray> Store::globals(const QByteArray &ns) const
{
    std::lock_guard g(d->lock);
    QList<QByteArray> out;
    {
        Use u(d->globals->get());
        u.text(1, ns);
        while (u.step())
            out.append(u.column(0));
    }
    // A global the request writes or kills, or one whose writes are being put in place, is listed
    // as the request sees it.
    std::set<QByteArray> written;
    const HeldWrites *own = d->heldHere();
    const HeldWrites *putInPlace = d->publishingByOther() && d->publishing->complete ? &d->publishing->writes : nullptr;
    for (const HeldWrites *held : {own, putInPlace})
        if (held)
            for (const auto &entry : *held)
                if (entry.first.first == ns)
                    written.insert(entry.first.second);
    {
        const QByteArray &where = ns;
        for (const QByteArray &global : written) {
            const bool has = get(ns, global, QByteArray()) || d->firstKey(where, global, QByteArray(), KeyLimit, true);
            const auto at = std::lower_bound(out.begin(), out.end(), global);
            const bool listed = at != out.end() && *at == global;
            if (has && !listed)
                out.insert(at, global);
            else if (!has && listed)
                out.erase(at);
        }
    }
    return out;
}

quint64 Store::generation(const QByteArray &ns, const QByteArray &global) const
{
    std::lock_guard g(d->lock);
    const auto it = d->generations.find((globalNamespace(ns, global) + '\0' + global).toStdString());
    return it == d->generations.end() ? 0 : it->second;
}

void Store::prepare(int version, const std::function<void(Store &, int)> &seed,
                    const std::function<void(Store &)> &restore)
{
    auto inTransaction = [this](const std::function<void()> &work) {
        begin();
        try {
            work();
            commit();
        } catch (...) {
            rollback();
            throw;
        }
    };
    const int stored = seedVersion();
    if (stored < version)
        inTransaction([&] {
            seed(*this, stored);
            setSeedVersion(version);
        });
    inTransaction([&] { restore(*this); });
}

int Store::seedVersion() const
{
    std::lock_guard g(d->lock);
    Statement s(d->db, "SELECT value FROM meta WHERE key='seed_version'");
    Use u(s.get());
    return u.step() ? u.column(0).toInt() : 0;
}

void Store::setSeedVersion(int version)
{
    std::lock_guard g(d->lock);
    Statement s(d->db, "INSERT OR REPLACE INTO meta(key, value) VALUES('seed_version', ?1)");
    Use(s.get()).text(1, QByteArray::number(version)).step();
}

} // namespace devserver
