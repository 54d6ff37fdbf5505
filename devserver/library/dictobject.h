#pragma once

// One definition of the class dictionary held in a job: a class definition or one of its
// member, storage or SQL-map definitions, with its keywords, member collections, parameters
// and streams. Opening a class reads its whole subtree of ^oddDEF in one scan. %Save writes
// only what changed since the object was read or last saved (so nodes the studio kills in
// between stay killed); a definition saved for the first time replaces its whole node.
// A member definition saves at its owner's node once it is in a collection, else at the node
// its id names ("User.Person:Name", "User.Person||Name", or dotted on old servers).

#include "devserver/library/characterstream.h"
#include "devserver/library/dictschema.h"
#include "devserver/objects/object.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QMap>
#include <QSet>

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <vector>

namespace devserver {

class Store;

namespace dictionary {

class DictObject;
using DictObjectP = std::shared_ptr<DictObject>;

// Makes objects of registered classes: inside a request through the interpreter (so they get
// an object reference), in the compiler and the seeder without one.
using ObjectFactory = std::function<std::shared_ptr<Object>(const ClassDef *)>;

struct Context
{
    Store &store;
    QByteArray nameSpace;
    ObjectFactory make;
};

ObjectFactory plainFactory();

// The keywords a definition sets itself, by node, packed in node order into one block sized to
// them (node and length, each in as few bytes as it needs, then the value's bytes, ...): a
// definition sets a few (a member two or three, a class a few dozen), which a walk through the
// block finds as fast as a hash table would, at a fraction of its memory (a class of a hundred
// thousand members holds them all until it is saved). A long value (a description of megabytes)
// is not copied into the block: the block holds the QByteArray, sharing its bytes with the store's
// value it was read from and with the value handed out, so that neither a change of another
// keyword nor a read copies it.
class NodeValues
{
public:
    NodeValues() = default;
    NodeValues(const NodeValues &) = delete;
    NodeValues &operator=(const NodeValues &) = delete;
    ~NodeValues();

    std::optional<QByteArrayView> find(int node) const;
    bool contains(int node) const { return find(node).has_value(); }
    // The value, empty when none is set; a long value shares its bytes.
    QByteArray value(int node) const;
    std::optional<QByteArray> get(int node) const;
    void insert(int node, QByteArrayView value);
    // Shares a long value's bytes.
    void insert(int node, const QByteArray &value);
    void insert(int node, const char *value) { insert(node, QByteArrayView(value)); }
    bool remove(int node);
    // Calls f(node, value) for each keyword, in node order.
    void forEach(const std::function<void(int, QByteArrayView)> &f) const;
    // Calls f(node, value) for each keyword, in node order; a long value shares its bytes.
    void forEachValue(const std::function<void(int, const QByteArray &)> &f) const;

    // Values longer than this are held as a QByteArray of their own.
    static constexpr qsizetype LongValueBytes = 1024;

private:
    struct Record
    {
        int node;
        qsizetype at, end; // where the record starts and where the next one does
        QByteArrayView value;
        qsizetype held = -1; // where a long value's QByteArray lies in the block, else -1
    };
    // The first record at or after `node`; at the end of the block when there is none.
    Record seek(int node) const;
    Record read(qsizetype at) const;
    QByteArray valueOf(const Record &r) const;
    void insertRecord(int node, QByteArrayView value, const QByteArray *shared);
    // Puts `replacement` in place of the bytes from `from` to `to`, letting go of the long values
    // held there.
    void splice(qsizetype from, qsizetype to, const std::vector<char> &replacement);

    // The bytes of the records, after the block's first int that holds their number.
    qsizetype size() const;
    const char *data() const;

    std::unique_ptr<char[]> FBlock; // none while the definition sets no keyword
};

// Nodes in order, each once: the keywords changed since the definition was read or saved.
class NodeSet
{
public:
    void insert(int node);
    void clear() { std::vector<int>().swap(FNodes); }
    std::vector<int>::const_iterator begin() const { return FNodes.begin(); }
    std::vector<int>::const_iterator end() const { return FNodes.end(); }

private:
    std::vector<int> FNodes;
};

// What a read of a definition does with its members as each is read whole (walk()): keep()
// decides, inside the read, whether its owner keeps it; visit() then gets every member in the
// order their reads end (a member's own members before it), between two pieces of the read, where
// it may step. A member its owner does not keep lives until visit() returns, so a definition of
// very many members is never held whole.
class MemberWalk
{
public:
    virtual ~MemberWalk() = default;
    // Neither steps nor reads the store.
    virtual bool keep(const DictObject &owner, const DictObject &member) const = 0;
    // The member's parent() is its owner (alive while it is read).
    virtual void visit(const DictObjectP &member) = 0;
};

class DictObject : public Object
{
public:
    DictObject(const ClassDef *cls, KindId kind) : Object(cls), FKind(kind) {}
    ~DictObject() override;

    // A new definition for %New: the id names the class, or the class and the member.
    static DictObjectP create(Context &ctx, KindId kind, const QByteArray &id, int depth);
    // Reads a definition and everything below it; null when ^oddDEF has no such node.
    static DictObjectP open(Context &ctx, KindId kind, const QByteArray &id, int depth);
    // Reads a definition as open() does, handing its members to `walk` as they are read. When
    // another request changed the dictionary between two pieces of the read, answers null with
    // `changed` set: what `walk` saw mixes two states of the definition.
    static DictObjectP walk(Context &ctx, KindId kind, const QByteArray &id, int depth, MemberWalk &walk,
                            bool &changed);
    static bool exists(Context &ctx, KindId kind, const QByteArray &id, int depth);
    // Makes an object of a kind without reading anything (the compiler's generated members).
    static DictObjectP make(Context &ctx, KindId kind, const QByteArray &name);
    // %New through the interpreter: the object exists, its id is still to be read.
    static void initNew(const DictObjectP &self, const QByteArray &id, int depth);

    KindId kindId() const { return FKind; }
    const Kind &kind() const { return dictionary::kind(FKind); }
    QByteArray name() const { return FValues.value(NameNode); }
    void setName(const QByteArray &name);

    // Keywords, collections and streams by property name (old names included).
    bool hasProperty(const QByteArray &name) const;
    QByteArray keyword(const QByteArray &name) const;
    void setKeyword(const QByteArray &name, const QByteArray &value);
    // Whether the definition sets the keyword itself.
    bool setsKeyword(const QByteArray &name) const;

    // Members of a collection, in order.
    std::vector<DictObjectP> &members(const QByteArray &collection);
    const std::vector<DictObjectP> *membersIfAny(const QByteArray &collection) const;
    // False when the collection does not exist or holds definitions of another kind.
    bool insertMember(const QByteArray &collection, const DictObjectP &member, int position = -1);
    void removeMember(const QByteArray &collection, int index);
    void clearMembers(const QByteArray &collection);
    DictObjectP member(const QByteArray &collection, const QByteArray &name) const;

    // Parameters ordered by the server's collation of their names.
    QByteArray parameter(const QByteArray &name) const;
    bool hasParameter(const QByteArray &name) const;
    void setParameter(const QByteArray &name, const QByteArray &value);
    void removeParameter(const QByteArray &name);
    void clearParameters();
    // The name after `name` (from the start when empty), empty at the end.
    QByteArray nextParameter(const QByteArray &name) const;
    int parameterCount() const { return int(rareOrNone().parameters.size()); }

    std::shared_ptr<StreamData> streamData(const QByteArray &name);
    // The stored line a stream's line count promises and ^oddDEF lacks (a damaged definition),
    // as a global reference; empty when the stream reads whole.
    QByteArray unreadableLine(const QByteArray &stream) const;
    // The collection, parameter and stream objects handed to ObjectScript while they live,
    // so that one property answers one object. They hold the definition, not it them.
    QHash<QByteArray, std::weak_ptr<Object>> &wrappers() { return rare().wrappers; }

    // The storage's SQL binding on old servers.
    DictObjectP sqlBinding() const { return rareOrNone().sqlBinding; }
    void setSqlBinding(const DictObjectP &binding);

    DictObjectP parent() const { return FParent.lock(); }
    // The name of the nearest owner of a kind (the class name for KindId::Class).
    QByteArray ownerName(KindId kind) const;

    // Subscripts of the definition's node below ^oddDEF; empty when it names no class yet.
    QList<QByteArray> nodePath() const;
    // The subscript the definition is stored under: its name, except that UDL texts (comments
    // between members, which the server names alike, "T") after the first of a name are kept as
    // "name#nnnn", so that none of them overwrites another.
    QByteArray storageKey() const;
    static constexpr char UDLTextKeyMark = '#';
    // The key of a UDL text after `before` others of the same name.
    static QByteArray udlTextKey(const QByteArray &name, int before);

    // %Save: a status. touchTime sets the class's TimeChanged (the compiler does not).
    QByteArray save(Context &ctx, bool touchTime = true);

    // A new class written a member at a time, so that a class of very many members is never held
    // whole (the XML loader): beginWrite() checks the class as %Save does and clears its node (a
    // status); writeMember() writes a member at its place below it, as the collection's member
    // after `sameNamedBefore` UDL texts of its name, keeping nothing of it (false when the
    // collection cannot hold it); endWrite() writes the class's own keywords, parameters and
    // streams (members inserted into it too) and its times. writeMember also writes a new member
    // below a definition that is saved (the compiler's storage values).
    QByteArray beginWrite(Context &ctx);
    bool writeMember(Context &ctx, const QByteArray &collection, const DictObjectP &member, int sameNamedBefore);
    void endWrite(Context &ctx);

private:
    friend class Loader;
    // A read of a definition a piece at a time (open(), walk()): null when ^oddDEF has no such
    // node or, with `changedMeanwhile` given, when another request changed the dictionary between
    // two pieces.
    static DictObjectP read(Context &ctx, KindId kind, const QByteArray &id, int depth, MemberWalk *walk,
                            bool *changedMeanwhile);
    void initFromId(const QByteArray &id, int depth);
    QByteArray checkName() const;
    QByteArray checkCaseTwin(Context &ctx) const;
    // Sets the class's TimeChanged (and TimeCreated when created and it has none).
    void touch(Context &ctx, const QByteArray &cls, bool created);
    void markDirty(int node) { rare().dirty.insert(node); }
    void writeFull(Context &ctx, const QList<QByteArray> &path);
    void writeChanges(Context &ctx, const QList<QByteArray> &path);
    void clearChanges();
    // Whether a save would write anything of it (writeChanges passes over members without).
    bool hasChanges() const;
    void markCollectionOf(const DictObject *member);
    int collectionIndex(const QByteArray &name) const;
    // The index of the collection when it can hold the member, else -1.
    int collectionFor(const QByteArray &collection, const DictObjectP &member) const;

    // The collection at index c of the kind, made on first use: most members have none.
    std::vector<DictObjectP> &collectionAt(size_t c);
    // The collections by index, none before the first is made.
    std::span<std::vector<DictObjectP>> memberLists() const;
    bool membersDirty(size_t c) const { return (FMembersDirty >> c) & 1U; }
    void setMembersDirty(size_t c, bool dirty);

    // What few definitions have (an id path, parameters, streams, an SQL binding, changed
    // keywords, objects handed out for its properties), in a block
    // made when the first of it is set, so that a member read with a large class carries a
    // pointer for all of it.
    struct Rare
    {
        QList<QByteArray> idPath; // class and owner names from the id when not in a collection
        QMap<QByteArray, QPair<QByteArray, QByteArray>> parameters; // collation key -> name, value
        QHash<int, std::shared_ptr<StreamData>> streams;
        QHash<int, QByteArray> unreadable; // by stream node: the first missing line's reference
        DictObjectP sqlBinding;
        NodeSet dirty; // the keywords changed since the definition was read or saved
        QHash<QByteArray, std::weak_ptr<Object>> wrappers;
    };
    Rare &rare();
    const Rare &rareOrNone() const;

    // The name is kept with the keywords, under a node no keyword has and the loader never
    // reads, so that a member of a large class holds no string of its own.
    static constexpr int NameNode = std::numeric_limits<int>::min();
    QByteArrayView nameView() const { return FValues.find(NameNode).value_or(QByteArrayView()); }
    void storeName(QByteArrayView name);

    KindId FKind;
    bool FFresh = true; // not read from ^oddDEF and not saved yet
    bool FParametersDirty = false;
    quint32 FMembersDirty = 0; // a bit by collection of the kind
    std::weak_ptr<DictObject> FSelf;
    std::weak_ptr<DictObject> FParent;

    NodeValues FValues; // keywords the definition sets, by node, and its name
    std::unique_ptr<std::vector<DictObjectP>[]> FMembers; // by collection of the kind; none until used
    std::unique_ptr<Rare> FRare;
};

// The class definition object registered for a kind.
const ClassDef *definitionClass(KindId kind);

// The SequenceNumber of the members of one owner (a class, or a member that has members) where
// the server numbers them itself: the XML loader and the class text of the seed, reading members
// in document order, and the members the compiler generates. A member without a number takes
// the next after the highest its owner's members hold so far, across member kinds, so that a
// class written out in number order and read back gets the numbers it had. A class saved
// through %Dictionary keeps the numbers its client gives, none included.
class MemberNumbering
{
public:
    // The owner's next member in document order; given: it came with its own number.
    void place(DictObject &member, bool given);
    // A member the server adds to owner: numbered after every number its owner's members hold.
    static void placeAfter(DictObject &owner, DictObject &member);
    // The numbering that goes on after every number owner's members hold now: for a run of
    // members the server adds, each placed with place(member, false), without reading the
    // owner's members again for each.
    static MemberNumbering after(DictObject &owner);
    // A number one of the owner's members holds that the owner no longer lists (a member a
    // walk let go): numbers placed after it come after this one too.
    void note(int number) { FHighest = std::max(FHighest, number); }

private:
    int FHighest = 0;
};

} // namespace dictionary
} // namespace devserver
