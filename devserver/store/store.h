#pragma once

// The globals of every namespace, kept in one SQLite database (WAL, synchronous=NORMAL).
// A node is (namespace, global name, key) where key is the order-preserving encoding of its
// subscripts (see collation.h), so $ORDER and $QUERY are index range scans.
//
// Interpretation is serialised by interpreterMutex(): a Job holds it for one slice of a request
// at a time and runs each slice inside one store transaction (begin() ... commit()), so a long
// request never keeps other jobs waiting for its whole length. The store's own methods also take
// an internal lock, so they are safe to call from any thread.

#include "devserver/store/servermutex.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>

namespace devserver {

// The database could not be opened or written (disk full, corrupt file, ...).
class StoreError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// A request or transaction that would hold more writes than heldWritesLimit(): the job answers
// <STORE> and drops all of them.
class HeldWritesFull : public std::bad_alloc
{
public:
    const char *what() const noexcept override { return "the held writes are over their limit"; }
};

class Store
{
public:
    // Opens or creates the database in dataDir (the folder is created); a new one has the
    // namespaces USER and %SYS. Throws StoreError. What else it starts with comes from above
    // (devserver/seed/seededstore.h) through prepare().
    explicit Store(const QString &dataDir);
    ~Store();

    Store(const Store &) = delete;
    Store &operator=(const Store &) = delete;

    QString dataDir() const;

    // Held by a Job while it interprets (a slice of a request at a time).
    ServerMutex &interpreterMutex();

    // Globals a user may not kill as a whole: the class dictionary and compiled classes, the
    // routines, and the system's ^% globals. Their nodes may still be killed one by one.
    static bool isSystemGlobal(const QByteArray &global);

    // Namespaces (names are kept upper case; lookup is case-insensitive).
    QList<QByteArray> namespaces() const;
    bool hasNamespace(const QByteArray &nameSpace) const;
    QByteArray canonicalNamespace(const QByteArray &nameSpace) const; // empty when unknown
    void addNamespace(const QByteArray &nameSpace);

    // The namespace whose data a global lives in: ^% globals live in %SYS.
    static QByteArray globalNamespace(const QByteArray &nameSpace, const QByteArray &global);

    // One transaction per request. begin() when one is open does nothing; commit() and
    // rollback() without one do nothing.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // A request's writes are held apart from the database until it ends, so that no other job
    // sees or commits part of them, even when the request hands the server lock on between two
    // slices: after holdWrites(), the calling thread's writes go into its own pending set, which
    // its own reads see over the database; dropWrites() forgets them. publishWrites() writes
    // them: a small set (a few hundred nodes) into the open transaction at once, for the
    // caller's commit(); a larger one in pieces, calling `between` after each (without the
    // store's own lock, so the caller may commit and hand the server on, as a job's hand-over
    // does; it must commit before another thread writes). A large set is first written out
    // whole beside the data and committed by one row (from then on it survives a kill, and a
    // start puts it in place if it was not yet), then put into the nodes; other threads read the
    // database as it was until that commit and the whole set over the nodes after it, so no one
    // sees part of it, and their own small writes commit meanwhile as usual. A request that
    // writes a node of a large set being put in place, or a large set of its own while another
    // is written, gets false and nothing is taken: it waits (waitForPublish, without the server
    // lock) and asks again. Both end the holding.
    void holdWrites();
    bool publishWrites(const std::function<void()> &between = [] {});
    void waitForPublish();
    void dropWrites();
    bool holdsWrites() const;
    // The memory the calling thread's held writes may take (limits::MaxHeldWriteBytes unless
    // set): a write past it throws HeldWritesFull and is not taken.
    qint64 heldWritesLimit() const;
    void setHeldWritesLimit(qint64 bytes);

    // The writes of a transaction that goes on past its request (TSTART without its TCOMMIT):
    // keepWrites() takes the calling thread's held writes out of the store at the end of the
    // request (ending the holding, nothing published), and holdWrites(kept) holds them again at
    // the start of the job's next request, which adds its own and publishes all of them at once
    // when the transaction ends. While they are kept nobody reads them; a job that ends with
    // them (its connection went) or a killed server loses all of them.
    class KeptWrites
    {
    public:
        KeptWrites();
        ~KeptWrites();
        KeptWrites(KeptWrites &&) noexcept;
        KeptWrites &operator=(KeptWrites &&) noexcept;
        bool empty() const;

    private:
        friend class Store;
        struct Data;
        std::unique_ptr<Data> d;
    };
    KeptWrites keepWrites();
    // Holds kept in place of what the calling thread holds now (a TROLLBACK gives the writes up
    // for what was held when the transaction started).
    void holdWrites(KeptWrites kept);
    // A copy of the calling thread's held writes (empty when it holds none).
    KeptWrites copyOfWrites() const;
    // TSTART at level 0: what the calling thread holds now becomes a layer of its own, under the
    // writes that follow (nothing is copied), so that rollbackTransaction() goes back to it by
    // dropping what came after. A transaction committed before within the same held writes is
    // joined to what was below it first (the smaller put into the larger).
    void startTransaction();
    void rollbackTransaction();

    // Node access. `global` is the name without '^'; `key` an encoded subscript list.
    std::optional<QByteArray> get(const QByteArray &ns, const QByteArray &global, const QByteArray &key) const;
    void set(const QByteArray &ns, const QByteArray &global, const QByteArray &key, const QByteArray &value);
    // 0, 1, 10 or 11 as $DATA answers.
    int data(const QByteArray &ns, const QByteArray &global, const QByteArray &key) const;
    // A counter ($INCREMENT, the last blob id): next(current value) becomes the node's value and is
    // answered. Unless the request holds the node itself, it goes straight to the database, so
    // two requests that hold their writes never both draw the same number.
    QByteArray count(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
                     const std::function<QByteArray(const std::optional<QByteArray> &)> &next);
    // Kills the node and everything below it.
    void kill(const QByteArray &ns, const QByteArray &global, const QByteArray &key);
    // Kills the node's value only, keeping its descendants.
    void killValue(const QByteArray &ns, const QByteArray &global, const QByteArray &key);

    // The next (direction 1) or previous (-1) child subscript of the node at `parent`, after
    // or before the encoded subscript `child`; an empty `child` starts from either end.
    // Returns the encoded subscript, nullopt when there is none.
    std::optional<QByteArray> order(const QByteArray &ns, const QByteArray &global, const QByteArray &parent,
                                    const QByteArray &child, int direction) const;
    // Encoded key of the next or previous node with a value in depth-first order.
    std::optional<QByteArray> query(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
                                    int direction) const;
    // Calls visit(key, value) for the node and every node below it, in collation order.
    void visit(const QByteArray &ns, const QByteArray &global, const QByteArray &key,
               const std::function<void(const QByteArray &key, const QByteArray &value)> &visit) const;

    // One piece of visit(), for walks long enough that the caller hands the server on between
    // pieces: the nodes at and below `key` from the key `from` on (empty: from the start), up to
    // 256 nodes or about 64 KB of them (at least one). Answers the `from` of the next piece,
    // nullopt after the last. Each piece reads the store as it is then, so a caller that wants
    // one state of the subtree checks generation() between pieces.
    std::optional<QByteArray>
    visitPiece(const QByteArray &ns, const QByteArray &global, const QByteArray &key, const QByteArray &from,
               const std::function<void(const QByteArray &key, const QByteArray &value)> &visit) const;

    // Names of the globals with data in a namespace, sorted.
    QList<QByteArray> globals(const QByteArray &ns) const;

    // Bumped on every change of a global, so that caches built from it (parsed routines)
    // can tell they are stale.
    quint64 generation(const QByteArray &ns, const QByteArray &global) const;

    // Brings the data up to a seed version: when the recorded one is lower, seed(store, recorded)
    // runs in one transaction and the version is recorded; then restore(store) runs in one
    // transaction (what must be there at every start).
    void prepare(int version, const std::function<void(Store &, int)> &seed,
                 const std::function<void(Store &)> &restore);

    // Seed version recorded in the database (see devserver/seed).
    int seedVersion() const;
    void setSeedVersion(int version);

private:
    class Private;
    std::unique_ptr<Private> d;
};

} // namespace devserver
