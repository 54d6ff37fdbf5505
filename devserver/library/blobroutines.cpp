// The listener's blob labels over ^BLOB:
//   ^BLOB                 the last id given
//   ^BLOB(id)             header "created~blocks~compressed" (created is a $HOROLOG value)
//   ^BLOB(id,n)           block n, n = 1 .. blocks
//   ^BLOB(id,"Name")      the name it was created under
//   ^BLOB(name,id)        index of named blobs (names that are canonical numbers are not indexed:
//                         they would fall among the ids)
// The studio takes the lock ^BLOB(id) around its reads and writes; these labels take none.

#include "devserver/lang/datetime.h"
#include "devserver/store/steps.h"
#include "devserver/lang/interpreter.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/lang/number.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/namedblobs.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <stdexcept>

namespace devserver::library {

namespace {

const QByteArray Blob = "BLOB";
const QByteArray NameNode = "Name";

// The parsed form of the header node. text() and Blobs::header() must agree on the order of the
// pieces: 3 compressed blocks give "created~3~1".
struct Header
{
    QByteArray created;
    qint64 blocks = 0;
    bool compressed = false;

    QByteArray text() const { return created + '~' + QByteArray::number(blocks) + '~' + (compressed ? '1' : '0'); }
};

// The operations on ^BLOB, shared by the listener labels and the library functions below. It keeps
// a reference to the store, so an object must not outlive it. The namespace of the global is
// settled once, on construction.
class Blobs
{
public:
    explicit Blobs(Interpreter &i)
        : FInterpreter(&i), FStore(*i.environment().store), FNs(Store::globalNamespace(i.nameSpace(), Blob))
    {}
    // Library code outside a request: ids it passes are ones the store gave.
    Blobs(Store &store, const QByteArray &nameSpace)
        : FInterpreter(nullptr), FStore(store), FNs(Store::globalNamespace(nameSpace, Blob))
    {}

    // The id argument as a blob id: a positive integer, else <ILLEGAL VALUE>.
    QByteArray id(const Value &v) const
    {
        const qint64 n = v.toInt();
        // Comparing the texts refuses fractions: 3.5 cannot equal the text of an integer.
        if (n <= 0 || Number::canonical(v.text) != QByteArray::number(n))
            raise("<ILLEGAL VALUE>", "^BLOB(" + v.text + ')');
        return QByteArray::number(n);
    }

    std::optional<Header> header(const QByteArray &id) const
    {
        const auto text = FStore.get(FNs, Blob, collation::encode({id}));
        if (!text)
            return std::nullopt;
        // value() gives an empty piece where the header is too short, so a missing flag means not
        // compressed.
        const QList<QByteArray> pieces = text->split('~');
        Header h;
        h.created = pieces.value(0);
        h.blocks = Value(pieces.value(1)).toInt();
        h.compressed = pieces.value(2) == "1";
        return h;
    }

    // For changes that need the blob to exist: clear and addBlock raise here before they write a
    // header for an unknown id.
    Header existing(const QByteArray &id) const
    {
        const auto h = header(id);
        if (!h)
            raise("<UNDEFINED>", "^BLOB(" + id + ')');
        return *h;
    }

    void setHeader(const QByteArray &id, const Header &h) { FStore.set(FNs, Blob, collation::encode({id}), h.text()); }

    QByteArray create(const QByteArray &name)
    {
        // The unsubscripted node is the counter: unset gives id 1, and 41 gives 42. Reading and
        // raising it in one store call hands out each number once, and as remove leaves it alone,
        // ids of removed blobs do not come back.
        const QByteArray id = FStore.count(FNs, Blob, {}, [](const std::optional<QByteArray> &last) {
            return QByteArray::number(Value(last.value_or("0")).toInt() + 1);
        });
        setHeader(id, Header{datetime::horolog(), 0, false});
        if (!name.isEmpty()) {
            FStore.set(FNs, Blob, collation::encode({id, NameNode}), name);
            // The name is stored in any case, but a name such as 12 gets no index node, because
            // ^BLOB(12,id) would lie within blob 12.
            if (!Number::isCanonical(name))
                FStore.set(FNs, Blob, collation::encode({name, id}), QByteArray());
        }
        return id;
    }

    void clear(const QByteArray &id, bool compressed)
    {
        Header h = existing(id);
        // Blocks are killed one by one because a kill of ^BLOB(id) would take the header and the
        // name along. The block count is reset only after the last of them is gone.
        for (qint64 n = 1; n <= h.blocks; ++n) {
            steps::checkInterruptInWholeWrite();
            FStore.kill(FNs, Blob, collation::encode({id, QByteArray::number(n)}));
        }
        h.blocks = 0;
        h.compressed = compressed;
        setHeader(id, h);
    }

    // With 2 blocks in the header, the data becomes block 3 and then the header says 3. In this
    // order the header does not count a block before it is stored; if the work stops between the
    // two writes, the next call writes block 3 again.
    void addBlock(const QByteArray &id, const QByteArray &data)
    {
        steps::checkInterruptInWholeWrite();
        Header h = existing(id);
        ++h.blocks;
        FStore.set(FNs, Blob, collation::encode({id, QByteArray::number(h.blocks)}), data);
        setHeader(id, h);
    }

    void remove(const QByteArray &id)
    {
        // Read before the kill, which removes this node too; without the name the index entry
        // could not be found. An id that does not exist raises no error here.
        const QByteArray name = FStore.get(FNs, Blob, collation::encode({id, NameNode})).value_or(QByteArray());
        FStore.kill(FNs, Blob, collation::encode({id}));
        if (!name.isEmpty() && !Number::isCanonical(name))
            FStore.kill(FNs, Blob, collation::encode({name, id}));
    }

    // The ids of the blobs created under name, in id order.
    QList<QByteArray> idsNamed(const QByteArray &name) const
    {
        QList<QByteArray> ids;
        // Such names have no index, and walking ^BLOB("12") would return the children of blob 12
        // as ids.
        if (name.isEmpty() || Number::isCanonical(name))
            return ids;
        const QByteArray parent = collation::encode({name});
        QByteArray child;
        // The empty child starts before the first entry; each subscript found is the start of the
        // next search until nullopt ends the walk.
        while (const auto next = FStore.order(FNs, Blob, parent, child, 1)) {
            steps::step();
            child = *next;
            ids.append(collation::decode(child).value(0));
        }
        return ids;
    }

private:
    [[noreturn]] void raise(const QByteArray &code, const QByteArray &detail) const
    {
        // Inside a request this becomes an interpreter error; library code, which has no
        // interpreter, gets a C++ exception.
        if (FInterpreter)
            FInterpreter->raise(code, detail);
        throw std::runtime_error((code + ' ' + detail).toStdString());
    }

    Interpreter *FInterpreter;
    Store &FStore;
    QByteArray FNs;
};

} // namespace

std::optional<QByteArray> namedBlobId(Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    const QList<QByteArray> ids = Blobs(store, nameSpace).idsNamed(name);
    if (ids.isEmpty())
        return std::nullopt;
    // The lowest id wins when several blobs carry the name.
    return ids.first();
}

// An existing blob is emptied and filled again, so its id stays the same. Data of two and a half
// times NamedBlobBlockSize makes 3 blocks, the last one shorter; empty data leaves a header with 0
// blocks.
void writeNamedBlob(Store &store, const QByteArray &nameSpace, const QByteArray &name, const QByteArray &data)
{
    Blobs blobs(store, nameSpace);
    const QList<QByteArray> ids = blobs.idsNamed(name);
    const QByteArray id = ids.isEmpty() ? blobs.create(name) : ids.first();
    blobs.clear(id, false);
    for (qsizetype at = 0; at < data.size(); at += NamedBlobBlockSize)
        blobs.addBlock(id, data.mid(at, NamedBlobBlockSize));
}

void deleteNamedBlobs(Store &store, const QByteArray &nameSpace, const QByteArray &name)
{
    Blobs blobs(store, nameSpace);
    // The list of ids is complete before the first removal, so the loop does not walk an index it
    // is changing.
    for (const QByteArray &id : blobs.idsNamed(name))
        blobs.remove(id);
}

// Joins blocks 1 to the header's count. A blob that is missing or compressed gives nullopt, while
// a missing block merely adds nothing.
std::optional<QByteArray> blobContent(Store &store, const QByteArray &nameSpace, const QByteArray &id)
{
    Blobs blobs(store, nameSpace);
    const auto h = blobs.header(id);
    if (!h || h->compressed)
        return std::nullopt;
    QByteArray content;
    const QByteArray ns = Store::globalNamespace(nameSpace, Blob);
    for (qint64 n = 1; n <= h->blocks; ++n)
        content += store.get(ns, Blob, collation::encode({id, QByteArray::number(n)})).value_or(QByteArray());
    return content;
}

// New data starts a new block even when the last one has room, so blocks in the middle may be
// short. For a missing or compressed blob nothing is written and the result is false.
bool appendBlobContent(Store &store, const QByteArray &nameSpace, const QByteArray &id, const QByteArray &data)
{
    Blobs blobs(store, nameSpace);
    const auto h = blobs.header(id);
    if (!h || h->compressed)
        return false;
    for (qsizetype at = 0; at < data.size(); at += NamedBlobBlockSize)
        blobs.addBlock(id, data.mid(at, NamedBlobBlockSize));
    return true;
}

// Each label builds its own Blobs, so it works in the namespace the interpreter has at that call.
// Arguments pass through id(), which raises before anything is changed.
void registerBlobRoutines(NativeRoutines &routines)
{
    const QByteArray listener = "%ZKVTRN";
    routines.add(listener, "CreateBLOB",
                 [](Interpreter &i, MethodArgs &a) { return Value(Blobs(i).create(a.text(0))); });
    // ClearBLOB(id, compressed): no blocks left; the flag tells how the blocks to come are stored.
    routines.add(listener, "ClearBLOB", [](Interpreter &i, MethodArgs &a) {
        Blobs b(i);
        b.clear(b.id(a.value(0)), a.value(1).isTrue());
        return Value("");
    });
    routines.add(listener, "AddBLOBBlock", [](Interpreter &i, MethodArgs &a) {
        Blobs b(i);
        b.addBlock(b.id(a.value(0)), a.text(1));
        return Value("");
    });
    routines.add(listener, "DeleteBLOB", [](Interpreter &i, MethodArgs &a) {
        Blobs b(i);
        b.remove(b.id(a.value(0)));
        return Value("");
    });
    routines.add(listener, "ReadBLOBCompression", [](Interpreter &i, MethodArgs &a) {
        Blobs b(i);
        // header() rather than existing(): an unknown id answers 0, and only a malformed one
        // raises.
        const auto h = b.header(b.id(a.value(0)));
        return Value::boolean(h && h->compressed);
    });
}

} // namespace devserver::library
