#include "devserver/library/dictobject.h"
#include "devserver/library/importguard.h"
#include "devserver/store/steps.h"

#include "devserver/lang/datetime.h"
#include "devserver/lang/interpreter.h"
#include "devserver/library/classnames.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace devserver::dictionary {

namespace {

constexpr int SqlBindingNode = 30; // on a storage: an old server's SQL binding was saved

// Owner kinds between the class and a definition whose id joins `depth` names after the class.
QList<KindId> ownerChain(KindId kind, int depth)
{
    switch (kind) {
    case KindId::UDLText:
        return depth >= 2 ? QList<KindId>{KindId::Property} : QList<KindId>{};
    case KindId::StorageData:
    case KindId::StorageIndex:
    case KindId::StorageProperty:
    case KindId::SQLMap:
        return {KindId::Storage};
    case KindId::StorageDataValue:
        return {KindId::Storage, KindId::StorageData};
    case KindId::SQLMapData:
    case KindId::SQLMapRowIdSpec:
    case KindId::SQLMapSub:
        return {KindId::Storage, KindId::SQLMap};
    case KindId::SQLMapSubInvalidCondition:
    case KindId::SQLMapSubAccessVar:
        return {KindId::Storage, KindId::SQLMap, KindId::SQLMapSub};
    default:
        return {};
    }
}

// Splits an id into the class name and the names after it: "||" and ':' separate them; an
// old server's dotted id is cut from the right, as the class name has dots of its own.
QList<QByteArray> splitId(const QByteArray &id, int depth)
{
    if (depth == 0)
        return {id};
    if (id.contains("||")) {
        QList<QByteArray> parts;
        qsizetype from = 0;
        for (qsizetype at; (at = id.indexOf("||", from)) >= 0; from = at + 2)
            parts.append(id.mid(from, at - from));
        parts.append(id.mid(from));
        return parts;
    }
    if (id.contains(':'))
        return id.split(':');
    QList<QByteArray> parts;
    QByteArray rest = id;
    for (int i = 0; i < depth; ++i) {
        const qsizetype dot = rest.lastIndexOf('.');
        if (dot < 0)
            break;
        parts.prepend(rest.mid(dot + 1));
        rest = rest.left(dot);
    }
    parts.prepend(rest);
    return parts;
}

QList<QByteArray> pathOf(KindId kind, const QList<QByteArray> &idPath, const QByteArray &name)
{
    if (kind == KindId::Class)
        return name.isEmpty() ? QList<QByteArray>{} : QList<QByteArray>{name};
    if (idPath.isEmpty() || idPath[0].isEmpty() || name.isEmpty())
        return {};
    QList<QByteArray> path{idPath[0]};
    const QList<KindId> chain = ownerChain(kind, int(idPath.size()));
    if (chain.size() != idPath.size() - 1)
        return {};
    KindId owner = KindId::Class;
    for (int i = 0; i < chain.size(); ++i) {
        if (idPath[i + 1].isEmpty())
            return {};
        path << letterOf(owner, chain[i]) << idPath[i + 1];
        owner = chain[i];
    }
    if (kind == KindId::StorageSQL)
        return path << "s" << name;
    return path << letterOf(owner, kind) << name;
}

QByteArray key(const QList<QByteArray> &path) { return collation::encode(path); }

// A stream's text as lines below its node: (node) = count, (node, i) = line i.
void writeStream(Context &ctx, const QList<QByteArray> &path, int node, const QByteArray &text)
{
    if (text.isEmpty())
        return;
    const QByteArray n = QByteArray::number(node);
    // Line by line from the text: a long body is not held twice.
    const qsizetype count = text.count("\r\n") + 1;
    ctx.store.set(ctx.nameSpace, DefinitionGlobal, key(path + QList<QByteArray>{n}), QByteArray::number(count));
    const QByteArray streamKey = key(path + QList<QByteArray>{n});
    qsizetype from = 0;
    // The request's writes are held until it ends, so others may be served between two lines.
    for (qsizetype i = 1; i <= count; ++i) {
        steps::step();
        const qsizetype at = i < count ? text.indexOf("\r\n", from) : text.size();
        ctx.store.set(ctx.nameSpace, DefinitionGlobal, streamKey + collation::encode({QByteArray::number(i)}),
                      text.mid(from, at - from));
        from = at + 2;
    }
}

QByteArray normalised(const Keyword &k, const QByteArray &value)
{
    switch (k.type) {
    case KeywordType::String:
        return k.upperCase ? value.toUpper() : value;
    case KeywordType::Boolean:
        return Value(value).isTrue() ? "1" : "0";
    case KeywordType::Integer:
        return Value(value).toNumber().toText();
    case KeywordType::TriState:
        return value.isEmpty() ? value : Value(value).toNumber().toText();
    }
    return value;
}

// A keyword is stored only when it says more than its unset value: an empty text, 0 or a text
// keyword's default (a method's CodeMode "code") leaves no node, as the server's own dictionary
// keeps it.
bool isStored(const Keyword &k, const QByteArray &value)
{
    switch (k.type) {
    case KeywordType::String:
    case KeywordType::TriState:
        return !value.isEmpty() && value != k.defaultValue;
    case KeywordType::Boolean:
    case KeywordType::Integer:
        return value != "0";
    }
    return false;
}

} // namespace

namespace {

// Grows a vector by one place only: the few items of a definition are not worth spare room.
template <typename T>
void makeRoomForOne(std::vector<T> &items)
{
    if (items.size() == items.capacity())
        items.reserve(items.size() + 1);
}

} // namespace

qsizetype NodeValues::size() const
{
    int size = 0;
    if (FBlock)
        std::memcpy(&size, FBlock.get(), sizeof(int));
    return size;
}

const char *NodeValues::data() const { return FBlock ? FBlock.get() + sizeof(int) : nullptr; }

namespace {

// A record's node and length take a byte for each seven bits they need: one byte each for the
// nodes and short values nearly every keyword has.
constexpr size_t MaxVarintBytes = 5;

void appendVarint(std::vector<char> &out, quint32 v)
{
    for (; v >= 0x80; v >>= 7)
        out.push_back(char(0x80 | (v & 0x7f)));
    out.push_back(char(v));
}

quint32 readVarint(const char *block, qsizetype &at)
{
    quint32 v = 0;
    for (int shift = 0;; shift += 7) {
        const auto byte = quint8(block[at++]);
        v |= quint32(byte & 0x7f) << shift;
        if ((byte & 0x80) == 0)
            return v;
    }
}

// A long value's QByteArray lies in the block, moved with its bytes like any record (a QByteArray
// is relocatable: it points to its bytes, never into itself). These place it there, read it and
// let it go, through storage of its alignment.
void placeHeld(std::vector<char> &out, const QByteArray &value)
{
    alignas(QByteArray) char held[sizeof(QByteArray)];
    new (held) QByteArray(value); // the block owns this reference from now on
    out.insert(out.end(), held, held + sizeof(QByteArray));
}

QByteArray heldAt(const char *at)
{
    alignas(QByteArray) char held[sizeof(QByteArray)];
    std::memcpy(held, at, sizeof(QByteArray));
    return *std::launder(reinterpret_cast<const QByteArray *>(held)); // a reference more
}

QByteArrayView heldViewAt(const char *at)
{
    alignas(QByteArray) char held[sizeof(QByteArray)];
    std::memcpy(held, at, sizeof(QByteArray));
    const QByteArray *value = std::launder(reinterpret_cast<const QByteArray *>(held));
    return QByteArrayView(value->constData(), value->size()); // the bytes outlive this copy
}

void releaseHeldAt(const char *at)
{
    alignas(QByteArray) char held[sizeof(QByteArray)];
    std::memcpy(held, at, sizeof(QByteArray));
    std::launder(reinterpret_cast<QByteArray *>(held))->~QByteArray();
}

} // namespace

NodeValues::~NodeValues() { splice(0, size(), {}); }

// A record's length: twice the value's length for a value in the block, one more for a long
// value held as a QByteArray.
NodeValues::Record NodeValues::read(qsizetype at) const
{
    Record r{};
    r.at = at;
    const char *block = data();
    r.node = int(readVarint(block, at));
    const quint32 length = readVarint(block, at);
    if (length & 1U) {
        r.held = at;
        r.value = heldViewAt(block + at);
        r.end = at + qsizetype(sizeof(QByteArray));
    } else {
        r.value = QByteArrayView(block + at, qsizetype(length / 2));
        r.end = at + r.value.size();
    }
    return r;
}

NodeValues::Record NodeValues::seek(int node) const
{
    const qsizetype size = this->size();
    for (qsizetype at = 0; at < size;) {
        const Record r = read(at);
        if (r.node >= node)
            return r;
        at = r.end;
    }
    Record none{};
    none.node = -1;
    none.at = none.end = size;
    return none;
}

std::optional<QByteArrayView> NodeValues::find(int node) const
{
    const Record r = seek(node);
    if (r.at == size() || r.node != node)
        return std::nullopt;
    return r.value;
}

QByteArray NodeValues::valueOf(const Record &r) const
{
    return r.held >= 0 ? heldAt(data() + r.held) : r.value.toByteArray();
}

std::optional<QByteArray> NodeValues::get(int node) const
{
    const Record r = seek(node);
    if (r.at == size() || r.node != node)
        return std::nullopt;
    return valueOf(r);
}

QByteArray NodeValues::value(int node) const { return get(node).value_or(QByteArray()); }

void NodeValues::splice(qsizetype from, qsizetype to, const std::vector<char> &replacement)
{
    for (qsizetype at = from; at < to;) {
        const Record r = read(at);
        if (r.held >= 0)
            releaseHeldAt(data() + r.held);
        at = r.end;
    }
    // A new block of the exact size: the few keywords of a definition are not worth spare room.
    const qsizetype old = size();
    const int size = int(old - (to - from) + qsizetype(replacement.size()));
    if (size == 0) {
        FBlock.reset();
        return;
    }
    auto block = std::make_unique_for_overwrite<char[]>(sizeof(int) + size_t(size));
    std::memcpy(block.get(), &size, sizeof(int));
    char *out = block.get() + sizeof(int);
    std::copy(data(), data() + from, out);
    std::copy(replacement.begin(), replacement.end(), out + from);
    std::copy(data() + to, data() + old, out + from + qsizetype(replacement.size()));
    FBlock = std::move(block);
}

void NodeValues::insertRecord(int node, QByteArrayView value, const QByteArray *shared)
{
    const Record r = seek(node);
    const bool present = r.at < size() && r.node == node;
    const bool held = value.size() > LongValueBytes;
    std::vector<char> record;
    record.reserve(2 * MaxVarintBytes + size_t(held ? qsizetype(sizeof(QByteArray)) : value.size()));
    appendVarint(record, quint32(node));
    if (held) {
        appendVarint(record, 1);
        placeHeld(record, shared ? *shared : value.toByteArray());
    } else {
        appendVarint(record, quint32(value.size()) * 2);
        record.insert(record.end(), value.begin(), value.end());
    }
    splice(r.at, present ? r.end : r.at, record);
}

void NodeValues::insert(int node, QByteArrayView value) { insertRecord(node, value, nullptr); }

void NodeValues::insert(int node, const QByteArray &value) { insertRecord(node, value, &value); }

bool NodeValues::remove(int node)
{
    const Record r = seek(node);
    if (r.at == size() || r.node != node)
        return false;
    splice(r.at, r.end, {});
    return true;
}

void NodeValues::forEach(const std::function<void(int, QByteArrayView)> &f) const
{
    for (qsizetype at = 0; at < size();) {
        const Record r = read(at);
        f(r.node, r.value);
        at = r.end;
    }
}

void NodeValues::forEachValue(const std::function<void(int, const QByteArray &)> &f) const
{
    for (qsizetype at = 0; at < size();) {
        const Record r = read(at);
        f(r.node, valueOf(r));
        at = r.end;
    }
}

void NodeSet::insert(int node)
{
    auto it = std::lower_bound(FNodes.begin(), FNodes.end(), node);
    if (it != FNodes.end() && *it == node)
        return;
    const auto at = it - FNodes.begin();
    makeRoomForOne(FNodes);
    FNodes.insert(FNodes.begin() + at, node);
}

ObjectFactory plainFactory()
{
    return [](const ClassDef *cls) { return cls->create ? cls->create(*cls) : std::make_shared<Object>(cls); };
}

const ClassDef *definitionClass(KindId kind)
{
    const Kind &k = dictionary::kind(kind);
    return ClassRegistry::global().find(k.newClass.isEmpty() ? k.oldClasses.value(0) : k.newClass);
}

// The nodes of one stream of a definition as they are read, in collation order: (node) = line
// count, (node, i) = line i. The lines go into the text as they come, so a long body is held
// once and not as a list of lines beside it.
struct StoredLines
{
    QByteArray count;
    QList<QByteArray> node; // subscripts of the count node
    QByteArray text;
    bool anyLine = false;
    qint64 expected = 1; // the next line number when none was passed over
    qint64 firstGap = 0; // the first line number passed over, 0 while there is none

    void addLine(const QByteArray &number, const QByteArray &line)
    {
        if (anyLine)
            text += "\r\n";
        text += line;
        anyLine = true;
        // Line numbers come in order of value: the first one skipped is the first one missing.
        bool ok = false;
        const qint64 n = number.toLongLong(&ok);
        if (!ok || n < expected || QByteArray::number(n) != number)
            return;
        if (n > expected && firstGap == 0)
            firstGap = expected;
        expected = n + 1;
    }

    // The reference of the first line the count promises and the store lacks; empty when the
    // stream is whole (or was stored without a count).
    QByteArray missingLine() const
    {
        const qint64 missing = firstGap != 0 ? firstGap : expected;
        if (missing > count.toLongLong())
            return {};
        Ref ref;
        ref.global = true;
        ref.name = DefinitionGlobal;
        ref.subs = node + QList<QByteArray>{QByteArray::number(missing)};
        return ref.text();
    }
};

// Builds a definition and everything below it from the nodes of its ^oddDEF subtree, fed one at
// a time in collation order (a member's nodes follow one another), so that a large class is
// never held as a list of its nodes.
class Loader
{
public:
    // The definition asked for is made by the caller's factory; the members below it take no
    // object reference until one is handed to ObjectScript (Interpreter::giveReference), so a
    // class of many members fills no table of references.
    Loader(Context &ctx, KindId kind, const QByteArray &name, const QList<QByteArray> &path,
           const MemberWalk *walk = nullptr)
        : FMembersCtx{ctx.store, ctx.nameSpace, plainFactory()}, FWalk(walk)
    {
        FOpen.push_back({DictObject::make(ctx, kind, name), collation::encode(path), int(path.size()), {}});
        FOpen.back().object->FFresh = false;
    }

    void add(const QByteArray &nodeKey, const QByteArray &value)
    {
        // The definitions the node lies outside of are complete.
        while (FOpen.size() > 1 && !nodeKey.startsWith(FOpen.back().prefix))
            close();
        const QList<QByteArray> s = collation::decode(nodeKey);
        for (;;) {
            Frame &f = FOpen.back();
            DictObject &o = *f.object;
            const Kind &k = o.kind();
            const int depth = f.depth;
            if (s.size() <= depth)
                return;
            const QByteArray &first = s[depth];
            if (Number::isCanonical(first)) {
                const int n = first.toInt();
                const bool isStream =
                    std::any_of(k.streams.begin(), k.streams.end(), [n](const Stream &st) { return st.node == n; });
                if (isStream) {
                    StoredLines &lines = f.streams[n];
                    if (s.size() == depth + 2) {
                        lines.addLine(s[depth + 1], value);
                    } else if (s.size() == depth + 1) {
                        lines.count = value;
                        lines.node = s;
                    }
                } else if (s.size() == depth + 1 && n != DictObject::NameNode) {
                    o.FValues.insert(n, value);
                }
                return;
            }
            if (first == "P" && k.hasParameters) {
                if (s.size() == depth + 2)
                    o.rare().parameters.insert(collation::encode({s[depth + 1]}), {s[depth + 1], value});
                return;
            }
            int index = -1;
            for (size_t c = 0; c < k.collections.size(); ++c)
                if (k.collections[c].letter == first)
                    index = int(c);
            if (index < 0 || s.size() < depth + 2)
                return;
            // The first node of a member: its definition is open until a node outside it comes.
            const QByteArray &child = s[depth + 1];
            const KindId memberKind = k.collections[size_t(index)].kind;
            // A UDL text whose name an earlier one of the class has is kept as "name#n".
            const QByteArray memberName = memberKind == KindId::UDLText && child.contains(DictObject::UDLTextKeyMark)
                ? child.left(child.indexOf(DictObject::UDLTextKeyMark))
                : child;
            const DictObjectP owner = f.object;
            const QByteArray prefix = f.prefix + collation::encode({first, child});
            DictObject &member = open(memberKind, memberName, prefix, depth + 2, index);
            member.FParent = owner;
            owner->collectionAt(size_t(index)).push_back(FOpen.back().object);
        }
    }

    // With a walk: the members read whole since the last call, in the order their reads ended.
    std::vector<DictObjectP> takeRead() { return std::exchange(FRead, {}); }

    DictObjectP finish()
    {
        while (FOpen.size() > 1)
            close();
        DictObjectP root = FOpen.back().object;
        close();
        return root;
    }

private:
    struct Frame
    {
        DictObjectP object;
        QByteArray prefix; // the encoded subscripts of its node
        int depth = 0; // their number
        QHash<int, StoredLines> streams;
        int collection = -1; // of its owner, for a member
    };

    DictObject &open(KindId kind, const QByteArray &name, const QByteArray &prefix, int depth, int collection)
    {
        DictObjectP o = DictObject::make(FMembersCtx, kind, name);
        o->FFresh = false;
        FOpen.push_back({o, prefix, depth, {}, collection});
        return *o;
    }

    void close()
    {
        Frame f = std::move(FOpen.back());
        FOpen.pop_back();
        DictObject &o = *f.object;
        for (const Stream &st : o.kind().streams) {
            auto it = f.streams.find(st.node);
            if (it == f.streams.end())
                continue;
            const QByteArray missing = it->missingLine();
            o.streamData(st.name)->text = std::move(it->text);
            if (!missing.isEmpty())
                o.rare().unreadable.insert(st.node, missing);
        }
        if (o.FKind == KindId::Storage && o.FValues.value(SqlBindingNode) == "1") {
            DictObjectP binding = DictObject::make(FMembersCtx, KindId::StorageSQL, o.name());
            binding->FFresh = false;
            for (const Keyword &kw : binding->kind().keywords)
                if (o.FValues.contains(kw.node))
                    binding->FValues.insert(kw.node, o.FValues.value(kw.node));
            binding->collectionAt(0) = o.members("SQLMaps");
            binding->FParent = f.object;
            o.rare().sqlBinding = binding;
        }
        if (FWalk && f.collection >= 0) {
            // Still the last of its owner's collection: the members after it are read after it.
            DictObject &owner = *FOpen.back().object;
            if (!FWalk->keep(owner, o))
                owner.collectionAt(size_t(f.collection)).pop_back();
            FRead.push_back(std::move(f.object));
        }
    }

    Context FMembersCtx;
    const MemberWalk *FWalk;
    std::vector<Frame> FOpen; // the definition being read and the members open below it
    std::vector<DictObjectP> FRead; // with a walk: members read whole, not yet visited
};

DictObjectP DictObject::make(Context &ctx, KindId kind, const QByteArray &name)
{
    const ClassDef *cls = definitionClass(kind);
    auto o = std::static_pointer_cast<DictObject>(ctx.make(cls));
    o->FSelf = o;
    o->storeName(name);
    return o;
}

DictObject::~DictObject()
{
    // Freeing a definition of very many members is long work that needs no lock: it is left for
    // when the request has handed the server on (an opened class of 100,000 members took 9 ms).
    constexpr size_t ReleasedLaterMembers = 1024;
    for (std::vector<DictObjectP> &list : memberLists())
        if (list.size() > ReleasedLaterMembers)
            steps::releaseLater(std::make_shared<std::vector<DictObjectP>>(std::move(list)));
}

std::vector<DictObjectP> &DictObject::collectionAt(size_t c)
{
    if (!FMembers)
        FMembers = std::make_unique<std::vector<DictObjectP>[]>(kind().collections.size());
    return FMembers[c];
}

std::span<std::vector<DictObjectP>> DictObject::memberLists() const
{
    return FMembers ? std::span(FMembers.get(), kind().collections.size()) : std::span<std::vector<DictObjectP>>();
}

void DictObject::setMembersDirty(size_t c, bool dirty)
{
    Q_ASSERT(c < 32); // a kind has a dozen collections at most
    if (dirty)
        FMembersDirty |= 1U << c;
    else
        FMembersDirty &= ~(1U << c);
}

DictObject::Rare &DictObject::rare()
{
    if (!FRare)
        FRare = std::make_unique<Rare>();
    return *FRare;
}

const DictObject::Rare &DictObject::rareOrNone() const
{
    static const Rare none;
    return FRare ? *FRare : none;
}

void DictObject::initFromId(const QByteArray &id, int depth)
{
    const QList<QByteArray> parts = splitId(id, depth);
    storeName(parts.isEmpty() ? QByteArray() : parts.last());
    if (FRare)
        FRare->idPath.clear();
    if (FKind != KindId::Class && parts.size() == depth + 1)
        rare().idPath = parts.mid(0, depth);
}

void DictObject::initNew(const DictObjectP &self, const QByteArray &id, int depth)
{
    self->FSelf = self;
    self->initFromId(id, depth);
}

DictObjectP DictObject::create(Context &ctx, KindId kind, const QByteArray &id, int depth)
{
    DictObjectP o = make(ctx, kind, QByteArray());
    o->initFromId(id, depth);
    return o;
}

namespace {

QList<QByteArray> pathFromId(KindId kind, const QByteArray &id, int depth)
{
    const QList<QByteArray> parts = splitId(id, depth);
    if (kind == KindId::Class)
        return pathOf(kind, {}, id);
    if (parts.size() != depth + 1)
        return {};
    return pathOf(kind, parts.mid(0, depth), parts.last());
}

// Old servers' ids may carry a short class name ("%ClassDefinition.Param").
QList<QByteArray> existingPath(Context &ctx, KindId kind, const QByteArray &id, int depth)
{
    QList<QByteArray> path = pathFromId(kind, id, depth);
    if (path.isEmpty() || ctx.store.data(ctx.nameSpace, DefinitionGlobal, key(path)) != 0)
        return path;
    const QByteArray full = fullClassName(path[0]);
    if (full == path[0])
        return path;
    path[0] = full;
    return path;
}

} // namespace

bool DictObject::exists(Context &ctx, KindId kind, const QByteArray &id, int depth)
{
    const QList<QByteArray> path = existingPath(ctx, kind, id, depth);
    if (path.isEmpty())
        return false;
    const int d = ctx.store.data(ctx.nameSpace, DefinitionGlobal, key(path));
    return kind == KindId::Class ? (d & 1) != 0 : d != 0;
}

DictObjectP DictObject::read(Context &ctx, KindId kind, const QByteArray &id, int depth, MemberWalk *walk,
                             bool *changedMeanwhile)
{
    // Read a piece at a time with a step between pieces, so that others are served while a
    // large class is read. A piece read after another request changed the dictionary would mix
    // two states of it, so the read starts again (or, with `changedMeanwhile`, ends so that its
    // caller starts again); after MaxCutReads such starts it goes on uncut.
    constexpr int MaxCutReads = 2;
    constexpr std::size_t BuildStepNodes = 32;
    for (int attempt = 0;; ++attempt) {
        std::optional<steps::NoYield> uncut;
        if (attempt >= MaxCutReads && !changedMeanwhile)
            uncut.emplace();
        if (!exists(ctx, kind, id, depth))
            return nullptr;
        const QList<QByteArray> path = existingPath(ctx, kind, id, depth);
        const quint64 generation = ctx.store.generation(ctx.nameSpace, DefinitionGlobal);
        Loader loader(ctx, kind, path.last(), path, walk);
        const QByteArray root = key(path);
        const auto visitRead = [&] {
            if (walk)
                for (const DictObjectP &member : loader.takeRead())
                    walk->visit(member);
        };
        bool changed = false;
        // Building the definitions is most of a piece's work: the store walk only takes the
        // piece's nodes (sharing their bytes), and they are built after it with a step every few
        // nodes, so no stretch between two steps is a whole piece's building.
        std::vector<std::pair<QByteArray, QByteArray>> nodes;
        for (std::optional<QByteArray> from = QByteArray(); from && !changed;) {
            nodes.clear();
            from = ctx.store.visitPiece(ctx.nameSpace, DefinitionGlobal, root, *from,
                                        [&](const QByteArray &k, const QByteArray &v) { nodes.emplace_back(k, v); });
            for (std::size_t n = 0; n < nodes.size(); ++n) {
                if (n % BuildStepNodes == BuildStepNodes - 1)
                    steps::step();
                loader.add(nodes[n].first, nodes[n].second);
            }
            if (from) {
                visitRead();
                steps::step();
                changed = ctx.store.generation(ctx.nameSpace, DefinitionGlobal) != generation;
            }
        }
        if (changed && changedMeanwhile) {
            *changedMeanwhile = true;
            return nullptr;
        }
        if (changed)
            continue;
        DictObjectP o = loader.finish();
        visitRead();
        if (kind != KindId::Class) {
            // Remember where it lives: class name and owner names from the node path.
            o->rare().idPath = {path[0]};
            for (int i = 2; i + 1 < path.size(); i += 2)
                o->rare().idPath.append(path[i]);
        }
        return o;
    }
}

DictObjectP DictObject::open(Context &ctx, KindId kind, const QByteArray &id, int depth)
{
    return read(ctx, kind, id, depth, nullptr, nullptr);
}

DictObjectP DictObject::walk(Context &ctx, KindId kind, const QByteArray &id, int depth, MemberWalk &walk,
                             bool &changed)
{
    changed = false;
    return read(ctx, kind, id, depth, &walk, &changed);
}

void DictObject::storeName(QByteArrayView name)
{
    if (name.isEmpty())
        FValues.remove(NameNode);
    else
        FValues.insert(NameNode, name);
}

void DictObject::setName(const QByteArray &name)
{
    if (nameView() == name)
        return;
    storeName(name);
    if (auto p = parent())
        p->markCollectionOf(this);
}

void DictObject::markCollectionOf(const DictObject *member)
{
    for (size_t c = 0; c < memberLists().size(); ++c)
        for (const DictObjectP &m : FMembers[c])
            if (m.get() == member)
                setMembersDirty(c, true);
}

bool DictObject::hasProperty(const QByteArray &name) const
{
    const Kind &k = kind();
    return k.keyword(name) || k.collection(name) || k.stream(name);
}

QByteArray DictObject::keyword(const QByteArray &name) const
{
    const Keyword *k = kind().keyword(name);
    if (!k)
        return {};
    return FValues.get(k->node).value_or(k->defaultValue);
}

void DictObject::setKeyword(const QByteArray &name, const QByteArray &value)
{
    const Keyword *k = kind().keyword(name);
    if (!k)
        return;
    const QByteArray v = normalised(*k, value);
    if (isStored(*k, v))
        FValues.insert(k->node, v);
    else
        FValues.remove(k->node);
    // A definition not read nor saved yet writes whole (writeFull), so it has no changes to note.
    if (!FFresh)
        rare().dirty.insert(k->node);
}

bool DictObject::setsKeyword(const QByteArray &name) const
{
    const Keyword *k = kind().keyword(name);
    return k && FValues.contains(k->node);
}

int DictObject::collectionIndex(const QByteArray &name) const
{
    const Kind &k = kind();
    const QByteArray n = k.canonicalName(name);
    for (size_t c = 0; c < k.collections.size(); ++c)
        if (k.collections[c].name == n)
            return int(c);
    return -1;
}

std::vector<DictObjectP> &DictObject::members(const QByteArray &collection)
{
    static std::vector<DictObjectP> none;
    const int c = collectionIndex(collection);
    if (c < 0) {
        none.clear();
        return none;
    }
    return collectionAt(size_t(c));
}

const std::vector<DictObjectP> *DictObject::membersIfAny(const QByteArray &collection) const
{
    static const std::vector<DictObjectP> none;
    const int c = collectionIndex(collection);
    if (c < 0)
        return nullptr;
    return FMembers ? &FMembers[size_t(c)] : &none;
}

int DictObject::collectionFor(const QByteArray &collection, const DictObjectP &member) const
{
    const int c = collectionIndex(collection);
    return c < 0 || !member || member->FKind != kind().collections[size_t(c)].kind ? -1 : c;
}

bool DictObject::insertMember(const QByteArray &collection, const DictObjectP &member, int position)
{
    const int c = collectionFor(collection, member);
    if (c < 0)
        return false;
    auto &list = collectionAt(size_t(c));
    if (position < 1 || position > int(list.size()) + 1)
        list.push_back(member);
    else
        list.insert(list.begin() + (position - 1), member);
    member->FParent = FSelf;
    setMembersDirty(size_t(c), true);
    return true;
}

void DictObject::removeMember(const QByteArray &collection, int index)
{
    const int c = collectionIndex(collection);
    if (c < 0)
        return;
    auto &list = collectionAt(size_t(c));
    if (index < 1 || index > int(list.size()))
        return;
    list.erase(list.begin() + (index - 1));
    setMembersDirty(size_t(c), true);
}

void DictObject::clearMembers(const QByteArray &collection)
{
    const int c = collectionIndex(collection);
    if (c < 0)
        return;
    collectionAt(size_t(c)).clear();
    setMembersDirty(size_t(c), true);
}

DictObjectP DictObject::member(const QByteArray &collection, const QByteArray &name) const
{
    if (const auto *list = membersIfAny(collection))
        for (const DictObjectP &m : *list)
            if (m->nameView() == name)
                return m;
    return nullptr;
}

QByteArray DictObject::parameter(const QByteArray &name) const
{
    if (name.isEmpty())
        return {};
    return rareOrNone().parameters.value(collation::encode({name})).second;
}

bool DictObject::hasParameter(const QByteArray &name) const
{
    return !name.isEmpty() && rareOrNone().parameters.contains(collation::encode({name}));
}

void DictObject::setParameter(const QByteArray &name, const QByteArray &value)
{
    if (name.isEmpty())
        return;
    rare().parameters.insert(collation::encode({name}), {name, value});
    FParametersDirty = true;
}

void DictObject::removeParameter(const QByteArray &name)
{
    if (name.isEmpty())
        return;
    FParametersDirty = (FRare && FRare->parameters.remove(collation::encode({name})) > 0) || FParametersDirty;
}

void DictObject::clearParameters()
{
    if (FRare)
        FRare->parameters.clear();
    FParametersDirty = true;
}

QByteArray DictObject::nextParameter(const QByteArray &name) const
{
    const auto &parameters = rareOrNone().parameters;
    auto it = name.isEmpty() ? parameters.constBegin() : parameters.upperBound(collation::encode({name}));
    return it == parameters.constEnd() ? QByteArray() : it.value().first;
}

QByteArray DictObject::unreadableLine(const QByteArray &stream) const
{
    const Stream *s = kind().stream(stream);
    return s ? rareOrNone().unreadable.value(s->node) : QByteArray();
}

std::shared_ptr<StreamData> DictObject::streamData(const QByteArray &name)
{
    const Stream *s = kind().stream(name);
    if (!s)
        return nullptr;
    std::shared_ptr<StreamData> &d = rare().streams[s->node];
    if (!d)
        d = std::make_shared<StreamData>();
    return d;
}

void DictObject::setSqlBinding(const DictObjectP &binding)
{
    rare().sqlBinding = binding;
    if (binding)
        binding->FParent = FSelf;
}

QByteArray DictObject::ownerName(KindId owner) const
{
    if (owner == FKind)
        return name();
    if (auto p = parent())
        return p->ownerName(owner);
    if (rareOrNone().idPath.isEmpty())
        return {};
    if (owner == KindId::Class)
        return rareOrNone().idPath[0];
    const QList<KindId> chain = ownerChain(FKind, int(rareOrNone().idPath.size()));
    for (int i = 0; i < chain.size() && i + 1 < rareOrNone().idPath.size(); ++i)
        if (chain[i] == owner)
            return rareOrNone().idPath[i + 1];
    return {};
}

QList<QByteArray> DictObject::nodePath() const
{
    if (FKind == KindId::Class)
        return pathOf(FKind, {}, name());
    if (auto p = parent()) {
        QList<QByteArray> path = p->nodePath();
        if (path.isEmpty() || nameView().isEmpty())
            return {};
        if (FKind == KindId::StorageSQL)
            return path;
        return path << letterOf(p->FKind, FKind) << storageKey();
    }
    return pathOf(FKind, rareOrNone().idPath, name());
}

QByteArray DictObject::storageKey() const
{
    auto p = parent();
    if (FKind != KindId::UDLText || !p)
        return name();
    int same = 0;
    for (const auto &list : p->memberLists())
        for (const DictObjectP &m : list) {
            if (m.get() == this)
                return udlTextKey(name(), same);
            if (m->FKind == KindId::UDLText && m->nameView() == nameView())
                ++same;
        }
    return name();
}

QByteArray DictObject::udlTextKey(const QByteArray &name, int before)
{
    return before == 0 ? name : name + UDLTextKeyMark + QByteArray::number(before).rightJustified(4, '0');
}

QByteArray DictObject::save(Context &ctx, bool touchTime)
{
    if (QByteArray sc = checkName(); !status::isOk(sc))
        return sc;
    const QList<QByteArray> path = nodePath();
    if (path.isEmpty())
        return status::ok(); // written with the class that it is inserted into
    Store &store = ctx.store;
    const QByteArray &ns = ctx.nameSpace;
    if (FKind == KindId::Class && FFresh && classDefined(store, ns, name()))
        return status::error(5805, "ID key not unique for extent '%Dictionary.ClassDefinition': " + name());
    if (QByteArray sc = checkCaseTwin(ctx); !status::isOk(sc))
        return sc;
    const bool created = FFresh;
    if (FFresh) {
        if (FKind != KindId::StorageSQL)
            store.kill(ns, DefinitionGlobal, key(path));
        writeFull(ctx, path);
    } else {
        writeChanges(ctx, path);
    }
    if (FKind == KindId::StorageSQL) // saved on its own: its storage now has a binding
        store.set(ns, DefinitionGlobal, key(path + QList<QByteArray>{QByteArray::number(SqlBindingNode)}), "1");
    if (touchTime)
        touch(ctx, path[0], created);
    return status::ok();
}

QByteArray DictObject::checkName() const
{
    if (FKind == KindId::Class && !isValidClassName(name()))
        return status::error(5001, "Invalid class name '" + name() + "'");
    if (nameView().isEmpty())
        return status::error(5659, "Property 'Name' required");
    return status::ok();
}

QByteArray DictObject::checkCaseTwin(Context &ctx) const
{
    if (FKind == KindId::Class && FFresh)
        if (const QByteArray twin = library::caseTwinClass(ctx.store, ctx.nameSpace, name()); !twin.isEmpty())
            return status::error(
                5805, "Class name '" + name() + "' differs only in letter case from the class '" + twin + "'");
    return status::ok();
}

void DictObject::touch(Context &ctx, const QByteArray &cls, bool created)
{
    const QByteArray now = datetime::horolog();
    ctx.store.set(ctx.nameSpace, DefinitionGlobal, key({cls, QByteArray::number(node::TimeChanged)}), now);
    if (FKind != KindId::Class)
        return;
    FValues.insert(node::TimeChanged, now);
    // A new class is created now, unless it was given its creation time (a class written again
    // keeps the one it had).
    if (created && FValues.value(node::TimeCreated).isEmpty()) {
        ctx.store.set(ctx.nameSpace, DefinitionGlobal, key({cls, QByteArray::number(node::TimeCreated)}), now);
        FValues.insert(node::TimeCreated, now);
    }
}

QByteArray DictObject::beginWrite(Context &ctx)
{
    if (FKind != KindId::Class || !FFresh)
        return status::error(5001, "Only a new class is written a member at a time");
    if (QByteArray sc = checkName(); !status::isOk(sc))
        return sc;
    if (QByteArray sc = checkCaseTwin(ctx); !status::isOk(sc))
        return sc;
    ctx.store.kill(ctx.nameSpace, DefinitionGlobal, key({name()}));
    return status::ok();
}

bool DictObject::writeMember(Context &ctx, const QByteArray &collection, const DictObjectP &member, int sameNamedBefore)
{
    const int c = collectionFor(collection, member);
    if (c < 0 || member->nameView().isEmpty())
        return false;
    const QByteArray storedAs =
        member->FKind == KindId::UDLText ? udlTextKey(member->name(), sameNamedBefore) : member->name();
    member->writeFull(ctx, nodePath() << kind().collections[size_t(c)].letter << storedAs);
    return true;
}

void DictObject::endWrite(Context &ctx)
{
    writeFull(ctx, {name()});
    touch(ctx, name(), true);
}

void DictObject::writeFull(Context &ctx, const QList<QByteArray> &path)
{
    steps::step();
    Store &store = ctx.store;
    const QByteArray &ns = ctx.nameSpace;
    auto put = [&](QList<QByteArray> subs, const QByteArray &value) {
        store.set(ns, DefinitionGlobal, key(subs), value);
    };
    // The value marks the class (or the member) as defined, also when it holds no keyword: a
    // storage's statistics entry for a property may hold none.
    if (FKind != KindId::StorageSQL)
        put(path, QByteArray());
    FValues.forEachValue([&](int node, const QByteArray &value) {
        if (node == NameNode)
            return;
        put(path + QList<QByteArray>{QByteArray::number(node)}, value);
    });
    for (const auto &p : rareOrNone().parameters)
        put(path + QList<QByteArray>{"P", p.first}, p.second);
    for (auto it = rareOrNone().streams.constBegin(); it != rareOrNone().streams.constEnd(); ++it)
        writeStream(ctx, path, it.key(), it.value()->text);
    const Kind &k = kind();
    for (size_t c = 0; c < memberLists().size(); ++c)
        for (const DictObjectP &m : FMembers[c])
            if (!m->nameView().isEmpty())
                m->writeFull(ctx, path + QList<QByteArray>{k.collections[c].letter, m->storageKey()});
    if (rareOrNone().sqlBinding) {
        rareOrNone().sqlBinding->writeFull(ctx, path);
        FValues.insert(SqlBindingNode, "1");
        put(path + QList<QByteArray>{QByteArray::number(SqlBindingNode)}, "1");
    }
    clearChanges();
}

void DictObject::writeChanges(Context &ctx, const QList<QByteArray> &path)
{
    Store &store = ctx.store;
    const QByteArray &ns = ctx.nameSpace;
    auto sub = [&](std::initializer_list<QByteArray> more) {
        QList<QByteArray> s = path;
        for (const QByteArray &m : more)
            s.append(m);
        return key(s);
    };
    for (int n : rareOrNone().dirty) {
        if (const std::optional<QByteArray> value = FValues.get(n))
            store.set(ns, DefinitionGlobal, sub({QByteArray::number(n)}), *value);
        else
            store.kill(ns, DefinitionGlobal, sub({QByteArray::number(n)}));
    }
    if (FParametersDirty) {
        store.kill(ns, DefinitionGlobal, sub({"P"}));
        for (const auto &p : rareOrNone().parameters)
            store.set(ns, DefinitionGlobal, sub({"P", p.first}), p.second);
    }
    for (auto it = rareOrNone().streams.constBegin(); it != rareOrNone().streams.constEnd(); ++it) {
        if (!it.value()->dirty)
            continue;
        store.kill(ns, DefinitionGlobal, sub({QByteArray::number(it.key())}));
        writeStream(ctx, path, it.key(), it.value()->text);
        it.value()->dirty = false;
    }
    const Kind &k = kind();
    for (size_t c = 0; c < memberLists().size(); ++c) {
        const QByteArray letter = k.collections[c].letter;
        if (membersDirty(c)) {
            store.kill(ns, DefinitionGlobal, sub({letter}));
            for (const DictObjectP &m : FMembers[c])
                if (!m->nameView().isEmpty())
                    m->writeFull(ctx, path + QList<QByteArray>{letter, m->storageKey()});
            setMembersDirty(c, false);
            continue;
        }
        for (const DictObjectP &m : FMembers[c]) {
            if (m->nameView().isEmpty() || !m->hasChanges())
                continue;
            steps::step();
            const QList<QByteArray> mp = path + QList<QByteArray>{letter, m->storageKey()};
            if (m->FFresh) {
                store.kill(ns, DefinitionGlobal, key(mp));
                m->writeFull(ctx, mp);
            } else {
                m->writeChanges(ctx, mp);
            }
        }
    }
    if (rareOrNone().sqlBinding) {
        if (rareOrNone().sqlBinding->FFresh)
            rareOrNone().sqlBinding->writeFull(ctx, path);
        else
            rareOrNone().sqlBinding->writeChanges(ctx, path);
        FValues.insert(SqlBindingNode, "1");
        store.set(ns, DefinitionGlobal, sub({QByteArray::number(SqlBindingNode)}), "1");
    }
    if (FRare)
        FRare->dirty.clear();
    FParametersDirty = false;
    FFresh = false;
}

bool DictObject::hasChanges() const
{
    if (FFresh || FParametersDirty || !(rareOrNone().dirty.begin() == rareOrNone().dirty.end()))
        return true;
    if (std::any_of(rareOrNone().streams.begin(), rareOrNone().streams.end(),
                    [](const auto &stream) { return stream->dirty; }))
        return true;
    if (FMembersDirty != 0)
        return true;
    for (const auto &list : memberLists())
        for (const DictObjectP &m : list)
            if (m->hasChanges())
                return true;
    return rareOrNone().sqlBinding && rareOrNone().sqlBinding->hasChanges();
}

void DictObject::clearChanges()
{
    if (FRare)
        FRare->dirty.clear();
    FParametersDirty = false;
    for (const auto &s : rareOrNone().streams)
        s->dirty = false;
    FMembersDirty = 0;
    FFresh = false;
    for (auto &list : memberLists())
        for (const DictObjectP &m : list)
            m->clearChanges();
    if (rareOrNone().sqlBinding)
        rareOrNone().sqlBinding->clearChanges();
}

namespace {
constexpr const char *SequenceNumberKeyword = "SequenceNumber";
} // namespace

void MemberNumbering::place(DictObject &member, bool given)
{
    if (!member.kind().keyword(SequenceNumberKeyword))
        return;
    if (given)
        FHighest = std::max(FHighest, int(member.keyword(SequenceNumberKeyword).toInt()));
    else
        member.setKeyword(SequenceNumberKeyword, QByteArray::number(++FHighest));
}

MemberNumbering MemberNumbering::after(DictObject &owner)
{
    MemberNumbering numbering;
    for (const Collection &c : owner.kind().collections)
        for (const DictObjectP &m : owner.members(c.name))
            if (m->setsKeyword(SequenceNumberKeyword))
                numbering.place(*m, true);
    return numbering;
}

void MemberNumbering::placeAfter(DictObject &owner, DictObject &member)
{
    if (member.setsKeyword(SequenceNumberKeyword))
        return;
    after(owner).place(member, false);
}

} // namespace devserver::dictionary
