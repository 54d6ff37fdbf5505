// %ZGLEXIM: moves the subtree of a global or local reference through a blob, so a client can carry
// it to another server as bytes.
//
//   $$ExportToBLOB^%ZGLEXIM(N,ref)           appends one record per node of ref's subtree to blob N
//                                            and answers their number (0 when ref is undefined)
//   $$ListBLOB^%ZGLEXIM(N)                   the root references of blob N as a $LISTBUILD list, in
//                                            the order they were exported
//   $$ImportFromBLOB^%ZGLEXIM(N,ref,target)  restores the nodes exported from root ref into target
//                                            (ref itself by default) and answers their number
//
// References are literal: '^' and a global name, or a local name, with subscripts that are string
// literals (quotes doubled) or numbers. Nothing in them is evaluated. A blob that cannot be read,
// a root the blob does not hold, a record that does not parse, or a reference outside the grammar
// answers 0 and writes nothing. A restore never writes the system's objects or the server's working
// data (importguard.h): each global item (a global and its first subscript) that would is left out,
// with an "ERROR:" line giving its reason on the terminal, and the rest is restored; the answer
// counts the nodes restored.
//
// Blob layout (integers 32-bit little-endian): "ZGX1", then records up to the end:
//   root length, root reference text, subscript count, each subscript's length and bytes (the
//   node's subscripts below the root), value length, value bytes.

#include "devserver/lang/interpreter.h"
#include "devserver/limits.h"
#include "devserver/lang/nativeroutines.h"
#include "devserver/lang/number.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/importguard.h"
#include "devserver/library/literalreference.h"
#include "devserver/library/namedblobs.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <QHash>
#include <QtEndian>

namespace devserver::library {

namespace {

const QByteArray Magic = "ZGX1";

bool within(const Ref &node, const Ref &top)
{
    if (node.global != top.global || node.name != top.name || node.ns != top.ns || node.subs.size() < top.subs.size())
        return false;
    for (qsizetype k = 0; k < top.subs.size(); ++k)
        if (node.subs[k] != top.subs[k])
            return false;
    return true;
}

void putField(QByteArray &out, const QByteArray &bytes)
{
    char length[4];
    qToLittleEndian<qint32>(qint32(bytes.size()), length);
    out.append(length, 4);
    out += bytes;
}

struct Record
{
    QByteArray root;
    QList<QByteArray> subs;
    QByteArray value;
};

// Reads the blob's records; nullopt when any part of it is out of layout.
std::optional<QList<Record>> parseRecords(const QByteArray &blob)
{
    if (!blob.startsWith(Magic))
        return std::nullopt;
    qsizetype at = Magic.size();
    const auto count = [&](qint64 &n) {
        if (blob.size() - at < 4)
            return false;
        n = qFromLittleEndian<qint32>(blob.constData() + at);
        at += 4;
        return n >= 0 && n <= blob.size() - at;
    };
    const auto field = [&](QByteArray &out) {
        qint64 n = 0;
        if (!count(n))
            return false;
        out = blob.mid(at, n);
        at += n;
        return true;
    };
    QList<Record> records;
    while (at < blob.size()) {
        Record r;
        qint64 subs = 0;
        if (!field(r.root) || !count(subs))
            return std::nullopt;
        for (qint64 k = 0; k < subs; ++k) {
            QByteArray sub;
            if (!field(sub) || sub.isEmpty())
                return std::nullopt;
            r.subs.append(sub);
        }
        if (!field(r.value) || r.value.size() > limits::MaxStringLength)
            return std::nullopt;
        records.append(std::move(r));
    }
    return records;
}

std::optional<QByteArray> blobId(const Value &v)
{
    const qint64 n = v.toInt();
    if (n <= 0 || Number::canonical(v.text) != QByteArray::number(n) || v.text != QByteArray::number(n))
        return std::nullopt;
    return QByteArray::number(n);
}

Store &storeOf(Interpreter &i) { return *i.environment().store; }

Value exportToBlob(Interpreter &i, MethodArgs &a)
{
    const auto id = blobId(a.value(0));
    const auto top = literalReference(a.text(1), i.nameSpace());
    if (!id || !top || !blobContent(storeOf(i), i.nameSpace(), *id))
        return Value("0");
    const QByteArray root = top->text();
    QByteArray records;
    int written = 0;
    const auto add = [&](const Ref &node, const QByteArray &value) {
        putField(records, root);
        const QList<QByteArray> below = node.subs.mid(top->subs.size());
        char length[4];
        qToLittleEndian<qint32>(qint32(below.size()), length);
        records.append(length, 4);
        for (const QByteArray &sub : below)
            putField(records, sub);
        putField(records, value);
        ++written;
    };
    if (const auto value = i.get(*top))
        add(*top, value->text);
    Ref current = *top;
    while (const auto next = i.query(current, 1)) {
        if (!within(*next, *top))
            break;
        current = *next;
        add(current, i.get(current).value_or(Value()).text);
    }
    if (written == 0)
        return Value("0");
    const bool fresh = blobContent(storeOf(i), i.nameSpace(), *id)->isEmpty();
    appendBlobContent(storeOf(i), i.nameSpace(), *id, fresh ? Magic + records : records);
    return Value(QByteArray::number(written));
}

Value listBlob(Interpreter &i, MethodArgs &a)
{
    const auto id = blobId(a.value(0));
    const auto content = id ? blobContent(storeOf(i), i.nameSpace(), *id) : std::nullopt;
    const auto records = content ? parseRecords(*content) : std::nullopt;
    QByteArray list;
    if (!records)
        return Value(list);
    QList<QByteArray> roots;
    for (const Record &r : *records)
        if (!roots.contains(r.root))
            roots.append(r.root);
    for (const QByteArray &root : roots)
        list += serverlist::element(root);
    return Value(list);
}

Value importFromBlob(Interpreter &i, MethodArgs &a)
{
    const auto id = blobId(a.value(0));
    const auto top = literalReference(a.text(1), i.nameSpace());
    const auto target = literalReference(a.has(2) ? a.text(2) : a.text(1), i.nameSpace());
    const auto content = id ? blobContent(storeOf(i), i.nameSpace(), *id) : std::nullopt;
    const auto records = content ? parseRecords(*content) : std::nullopt;
    if (!top || !target || !records)
        return Value("0");
    const QByteArray root = top->text();
    QList<std::pair<Ref, QByteArray>> nodes;
    for (const Record &r : *records) {
        if (r.root != root)
            continue;
        Ref node = *target;
        node.subs += r.subs;
        if (node.global && collation::encode(node.subs).size() > limits::MaxSubscriptLength)
            return Value("0");
        nodes.append({node, r.value});
    }
    // Each item (a global and its first subscript) that would write the system's objects or the
    // server's working data is left out with its reason; the rest is restored.
    QHash<QByteArray, QByteArray> refusals; // item -> reason
    QList<QByteArray> reasons;
    qint64 restored = 0;
    for (const auto &[node, value] : nodes) {
        if (restored % 256 == 0)
            steps::step();
        if (node.global) {
            const QByteArray item = node.name + '\0' + node.subs.value(0);
            auto reason = refusals.constFind(item);
            if (reason == refusals.constEnd()) {
                reason = refusals.insert(item, refusedRestoreNode(storeOf(i), i.nameSpace(), i.job(), node.name, node.subs));
                if (!reason->isEmpty())
                    reasons.append(*reason);
            }
            if (!reason->isEmpty())
                continue;
        }
        i.set(node, Value(value));
        ++restored;
    }
    for (const QByteArray &reason : reasons)
        i.write("\r\nERROR: " + reason);
    return Value(QByteArray::number(restored));
}

} // namespace

void registerTransferRoutines(NativeRoutines &routines)
{
    const QByteArray routine = "%ZGLEXIM";
    routines.add(routine, "ExportToBLOB", exportToBlob);
    routines.add(routine, "ListBLOB", listBlob);
    routines.add(routine, "ImportFromBLOB", importFromBlob);
}

} // namespace devserver::library
