// The %Dictionary.*Definition classes (and the old servers' %Library.*Definition names) over
// DictObject, with the collection and array objects their members and parameters answer.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/library.h"
#include "devserver/store/collation.h"

namespace devserver::library {

using namespace dictionary;

namespace {

// Used twice: to register the class in addCollectionClass and to find it again in wrapper(), so
// both sides must go on using this one constant.
constexpr const char *CollectionClass = "%Library.RelationshipObject";
constexpr const char *ArrayClass = "%Library.ArrayOfDataTypes";

// A member collection of a definition, as ObjectScript sees it.
class CollectionObject : public Object
{
public:
    using Object::Object;
    // A strong reference, so a script that keeps only the collection still keeps its definition
    // alive. The definition's own table of wrappers is read through lock(), so the two do not hold
    // each other in a cycle. It stays null when the object is created without wrapper(), because
    // the create function sets no owner.
    DictObjectP owner;
    // The name handed to members(), insertMember() and the other calls on the owner. For a
    // property that is an alias this is the target collection's name, not the alias.
    QByteArray collection;

    // Each collection method gets its owner through here, so a collection that belongs to no
    // definition raises <INVALID OREF> instead of dereferencing null.
    DictObjectP ownerOrRaise(Interpreter &i) const
    {
        if (!owner)
            i.raise("<INVALID OREF>");
        return owner;
    }
};

// The parameters of a definition, or an array of its own when made by %New.
class ArrayObject : public Object
{
public:
    using Object::Object;
    // Decides where the array's data lives: when set, the methods work on the definition's
    // parameters and the map below stays unused; when null, they work on the map.
    DictObjectP owner;
    // The array of its own: key and value by the key's collation.
    std::map<QByteArray, std::pair<QByteArray, QByteArray>> values;

    // The array methods come here only after finding that the object has no array of its own,
    // which means that the owner is set.
    DictObjectP ownerOrRaise(Interpreter &i) const
    {
        if (!owner)
            i.raise("<INVALID OREF>");
        return owner;
    }
};

// The cast is unchecked. It holds because the classes whose methods use it are built by
// addDefinitionClass, whose create function makes a DictObject.
DictObjectP self(CallContext &ctx) { return std::static_pointer_cast<DictObject>(ctx.self); }

// The object for a collection, stream or the parameters: the one still alive, else a new one.
template <typename Make>
Value wrapper(CallContext &ctx, const QByteArray &key, const char *className, Make &&init)
{
    // Reading the same property twice must give the same object while a script still holds the
    // first one, so the owner remembers its wrappers by key. Collections use their name as key,
    // streams "stream:" and their name, and the parameters "parameters"; all share one table, so a
    // new sort of wrapper needs keys that cannot clash with these.
    DictObjectP o = self(ctx);
    // A key that was never stored and a wrapper that has since been destroyed both give a null
    // pointer here, and both lead to a new object.
    std::shared_ptr<Object> w = o->wrappers().value(key).lock();
    if (!w) {
        // The class is looked up when the property is read, not when it is registered, so it must
        // be in the global registry by then.
        const ClassDef *cls = ClassRegistry::global().find(className);
        w = ctx.interpreter.newObject(cls);
        // The new object is tied to its owner before it is remembered, so a later read never finds
        // one that is not yet attached.
        init(*w, o);
        o->wrappers().insert(key, w);
    }
    return Value::fromObject(w);
}

// Builds one ObjectScript class over a kind of definition. The kind decides which properties
// exist; the depth belongs to the class name and is passed on whenever an id is opened or tested
// or a new object is set up. One kind can therefore be registered under several names.
void addDefinitionClass(ClassRegistry &registry, const QByteArray &className, KindId kindId, int depth)
{
    const Kind &k = kind(kindId);
    ClassDef c;
    c.name = className;
    // The lambdas stored in the class run long after this function has returned, so they copy the
    // kind and depth instead of capturing locals by reference.
    c.create = [kindId](const ClassDef &cls) { return std::make_shared<DictObject>(&cls, kindId); };

    c.methods.insert("%OnNew", [depth](CallContext &ctx, MethodArgs &a) {
        DictObject::initNew(self(ctx), a.text(0), depth);
        return Value(status::ok());
    });
    // An id that cannot be opened answers "" and raises nothing, so callers have to test the
    // result.
    c.classMethods.insert("%OpenId", [kindId, depth](CallContext &ctx, MethodArgs &a) {
        Context dc = contextFor(ctx.interpreter);
        DictObjectP o = DictObject::open(dc, kindId, a.text(0), depth);
        return o ? Value::fromObject(o) : Value("");
    });
    c.classMethods.insert("%ExistsId", [kindId, depth](CallContext &ctx, MethodArgs &a) {
        Context dc = contextFor(ctx.interpreter);
        return Value::boolean(DictObject::exists(dc, kindId, a.text(0), depth));
    });
    c.classMethods.insert("%Exists", [kindId, depth](CallContext &ctx, MethodArgs &a) {
        // The argument is an object id: a list whose first element is the id.
        auto items = serverlist::items(a.text(0));
        // Text that is not a list, or is an empty one, is taken as the id itself, so a plain id
        // works here as well.
        const QByteArray id = items && !items->empty() ? (*items)[0].value : a.text(0);
        Context dc = contextFor(ctx.interpreter);
        return Value::boolean(DictObject::exists(dc, kindId, id, depth));
    });
    c.methods.insert("%Save", [](CallContext &ctx, MethodArgs &) {
        Context dc = contextFor(ctx.interpreter);
        return Value(self(ctx)->save(dc));
    });
    c.methods.insert("%Id", [](CallContext &ctx, MethodArgs &) {
        // Names stand at the even positions of the path, with what lies between them skipped. A
        // path of three elements A, n, B is read at 0 and 2 and gives "A||B"; a path of one
        // element gives that name without a separator.
        const QList<QByteArray> path = self(ctx)->nodePath();
        QList<QByteArray> names;
        for (int i = 0; i < path.size(); i += 2)
            names.append(path[i]);
        return Value(names.join("||"));
    });

    c.properties.insert("Name",
                        PropertyDef{[](CallContext &ctx) { return Value(self(ctx)->name()); },
                                    [](CallContext &ctx, const Value &v) { self(ctx)->setName(v.text); }});
    // Names of the owners; old servers' member classes carry them as properties.
    const QList<QPair<QByteArray, KindId>> owners = {{"ClassName", KindId::Class},
                                                     {"StorageName", KindId::Storage},
                                                     {"DataName", KindId::StorageData},
                                                     {"MapName", KindId::SQLMap},
                                                     {"SubscriptName", KindId::SQLMapSub}};
    // A definition is not its own owner, so the entry for its own kind is skipped; its own name is
    // read through Name.
    for (const auto &o : owners) {
        if (o.second == kindId)
            continue;
        const KindId ownerKind = o.second;
        // Setting one changes nothing: the owner is where the definition is inserted.
        c.properties.insert(
            o.first,
            PropertyDef{[ownerKind](CallContext &ctx) { return Value(self(ctx)->ownerName(ownerKind)); },
                        [](CallContext &, const Value &) {}});
    }

    // The helper may capture by reference because it is called only within this function. The
    // getter and setter it stores outlive the call and so copy the property name.
    auto addKeyword = [&](const QByteArray &prop) {
        c.properties.insert(
            prop,
            PropertyDef{[prop](CallContext &ctx) { return Value(self(ctx)->keyword(prop)); },
                        [prop](CallContext &ctx, const Value &v) { self(ctx)->setKeyword(prop, v.text); }});
    };
    auto addCollection = [&](const QByteArray &prop, const QByteArray &collection) {
        c.properties.insert(prop,
                            PropertyDef{[collection](CallContext &ctx) {
                                            // The inner lambda can capture by reference, since
                                            // wrapper() calls it before returning, if at all.
                                            return wrapper(ctx, collection, CollectionClass,
                                                           [&](Object &w, const DictObjectP &o) {
                                                               auto &co = static_cast<CollectionObject &>(w);
                                                               co.owner = o;
                                                               co.collection = collection;
                                                           });
                                        },
                                        {}});
    };
    for (const Keyword &kw : k.keywords)
        addKeyword(kw.name);
    for (const Collection &col : k.collections)
        addCollection(col.name, col.name);
    // A keyword alias passes its own name to keyword() and setKeyword(), while a collection alias
    // passes the name of its target. Both names of a collection thus use the same wrapper key and
    // give the same object. An alias whose target is neither a keyword nor a collection adds no
    // property.
    for (const auto &alias : k.aliases) {
        if (k.keyword(alias.second))
            addKeyword(alias.first);
        else if (k.collection(alias.second))
            addCollection(alias.first, alias.second);
    }
    for (const Stream &st : k.streams) {
        const QByteArray streamName = st.name;
        c.properties.insert(streamName,
                            PropertyDef{[streamName](CallContext &ctx) {
                                            // A stream whose stored lines are damaged cannot be read.
                                            const QByteArray missing = self(ctx)->unreadableLine(streamName);
                                            // Tested at every read, before the wrapper is looked
                                            // up, so a stream object that is still alive does not
                                            // hide damaged lines.
                                            if (!missing.isEmpty())
                                                ctx.interpreter.raise("<UNDEFINED>", missing);
                                            // The prefix keeps a stream's key apart from a
                                            // collection that might have the same name.
                                            return wrapper(ctx, "stream:" + streamName, StreamClassName,
                                                           [&](Object &w, const DictObjectP &o) {
                                                               static_cast<CharacterStream &>(w).attach(
                                                                   o->streamData(streamName));
                                                           });
                                        },
                                        {}});
    }
    if (k.hasParameters) {
        c.properties.insert("Parameters",
                            PropertyDef{[](CallContext &ctx) {
                                            return wrapper(ctx, "parameters", ArrayClass,
                                                           [](Object &w, const DictObjectP &o) {
                                                               // Setting the owner is what turns the array into a
                                                               // view of the definition's parameters; without it
                                                               // the methods would use the object's own empty map.
                                                               static_cast<ArrayObject &>(w).owner = o;
                                                           });
                                        },
                                        {}});
    }
    if (kindId == KindId::Storage) {
        // Old servers: the SQL binding object, or "" when the storage has none.
        c.properties.insert("SQLBinding",
                            PropertyDef{[](CallContext &ctx) {
                                            DictObjectP b = self(ctx)->sqlBinding();
                                            ctx.interpreter.giveReference(b);
                                            return b ? Value::fromObject(b) : Value("");
                                        },
                                        [](CallContext &ctx, const Value &v) {
                                            // The cast gives null for an object that is no
                                            // definition, so such an object ends in the same
                                            // <INVALID OREF> as a definition of another kind.
                                            auto o =
                                                std::dynamic_pointer_cast<DictObject>(objectOf(ctx.interpreter, v));
                                            // The empty value is tested first because it is a
                                            // valid way to remove the binding; it refers to no
                                            // object and would otherwise raise.
                                            if (v.text.isEmpty())
                                                self(ctx)->setSqlBinding(nullptr);
                                            else if (o && o->kindId() == KindId::StorageSQL)
                                                self(ctx)->setSqlBinding(o);
                                            else
                                                ctx.interpreter.raise("<INVALID OREF>");
                                        }});
    }
    registry.add(std::move(c));
}

// Takes a definition of whatever kind. A value that is no definition raises, whereas one of the
// wrong kind is left for insertMember() to refuse, which reaches the script as an error status.
DictObjectP memberArgument(CallContext &ctx, const Value &v)
{
    auto o = std::dynamic_pointer_cast<DictObject>(objectOf(ctx.interpreter, v));
    if (!o)
        ctx.interpreter.raise("<INVALID OREF>");
    return o;
}

// A definition of another kind would be stored where the collection's members live.
Value insertStatus(bool inserted)
{
    return Value(inserted ? status::ok() : status::error(5001, "The definition does not belong in this collection"));
}

void addCollectionClass(ClassRegistry &registry)
{
    ClassDef c;
    c.name = CollectionClass;
    c.create = [](const ClassDef &cls) { return std::make_shared<CollectionObject>(&cls); };
    auto col = [](CallContext &ctx) -> CollectionObject & { return static_cast<CollectionObject &>(*ctx.self); };
    c.methods.insert("Count", [col](CallContext &ctx, MethodArgs &) {
        CollectionObject &co = col(ctx);
        return Value::integer(qint64(co.ownerOrRaise(ctx.interpreter)->members(co.collection).size()));
    });
    c.methods.insert("GetAt", [col](CallContext &ctx, MethodArgs &a) {
        CollectionObject &co = col(ctx);
        const auto &list = co.ownerOrRaise(ctx.interpreter)->members(co.collection);
        const qint64 i = a.value(0).toInt();
        // Positions count from 1. With three members, 3 reads list[2], while 0 and 4 answer "".
        // The test is made on the signed number, before the conversion to size_t would turn a
        // negative position into a huge one.
        if (i < 1 || i > qint64(list.size()))
            return Value("");
        ctx.interpreter.giveReference(list[size_t(i - 1)]);
        return Value::fromObject(list[size_t(i - 1)]);
    });
    c.methods.insert("Insert", [col](CallContext &ctx, MethodArgs &a) {
        CollectionObject &co = col(ctx);
        return insertStatus(
            co.ownerOrRaise(ctx.interpreter)->insertMember(co.collection, memberArgument(ctx, a.value(0))));
    });
    c.methods.insert("InsertAt", [col](CallContext &ctx, MethodArgs &a) {
        CollectionObject &co = col(ctx);
        return insertStatus(
            co.ownerOrRaise(ctx.interpreter)
                ->insertMember(co.collection, memberArgument(ctx, a.value(0)), int(a.value(1).toInt())));
    });
    c.methods.insert("RemoveAt", [col](CallContext &ctx, MethodArgs &a) {
        CollectionObject &co = col(ctx);
        // No range test is made here as in GetAt: the position goes to removeMember() as given,
        // and the answer is an OK status.
        co.ownerOrRaise(ctx.interpreter)->removeMember(co.collection, int(a.value(0).toInt()));
        return Value(status::ok());
    });
    c.methods.insert("Clear", [col](CallContext &ctx, MethodArgs &) {
        CollectionObject &co = col(ctx);
        co.ownerOrRaise(ctx.interpreter)->clearMembers(co.collection);
        return Value(status::ok());
    });
    c.methods.insert("Next", [col](CallContext &ctx, MethodArgs &a) {
        CollectionObject &co = col(ctx);
        // Walks positions, not members: from 0 with three members the answers are 1, 2, 3 and then
        // "". An empty collection answers "" at once. The size is read anew at each call, so
        // members added or removed during a walk count.
        const qint64 n = qint64(co.ownerOrRaise(ctx.interpreter)->members(co.collection).size());
        const qint64 i = a.value(0).toInt() + 1;
        return i <= n ? Value::integer(i) : Value("");
    });
    registry.add(std::move(c));
}

void addArrayClass(ClassRegistry &registry)
{
    ClassDef c;
    c.name = ArrayClass;
    c.create = [](const ClassDef &cls) { return std::make_shared<ArrayObject>(&cls); };
    // The object's own array when it has no definition behind it.
    auto own = [](CallContext &ctx) -> std::map<QByteArray, std::pair<QByteArray, QByteArray>> * {
        auto &array = static_cast<ArrayObject &>(*ctx.self);
        // Null means that the definition's parameters are to be used, so each method tries this
        // first and turns to the owner otherwise. An empty array of its own still gives a valid
        // pointer.
        return array.owner ? nullptr : &array.values;
    };
    auto owner = [](CallContext &ctx) { return static_cast<ArrayObject &>(*ctx.self).ownerOrRaise(ctx.interpreter); };
    c.methods.insert("Next", [own, owner](CallContext &ctx, MethodArgs &a) {
        if (auto *values = own(ctx)) {
            // The key given need not exist, as the search finds the first one after it. With keys
            // "a" and "c", Next("") gives "a", Next("a") and Next("b") give "c", and Next("c")
            // gives "". The map is ordered by the encoded key, so the readable key is taken from
            // the stored pair.
            const auto next =
                a.text(0).isEmpty() ? values->begin() : values->upper_bound(collation::encode({a.text(0)}));
            return Value(next == values->end() ? QByteArray() : next->second.first);
        }
        return Value(owner(ctx)->nextParameter(a.text(0)));
    });
    c.methods.insert("GetAt", [own, owner](CallContext &ctx, MethodArgs &a) {
        if (auto *values = own(ctx)) {
            // A missing key and a key with an empty value both answer ""; IsDefined tells them
            // apart.
            const auto found = a.text(0).isEmpty() ? values->end() : values->find(collation::encode({a.text(0)}));
            return Value(found == values->end() ? QByteArray() : found->second.second);
        }
        return Value(owner(ctx)->parameter(a.text(0)));
    });
    c.methods.insert("IsDefined", [own, owner](CallContext &ctx, MethodArgs &a) {
        if (auto *values = own(ctx))
            return Value::boolean(!a.text(0).isEmpty() && values->count(collation::encode({a.text(0)})) != 0);
        return Value::boolean(owner(ctx)->hasParameter(a.text(0)));
    });
    c.methods.insert("SetAt", [own, owner](CallContext &ctx, MethodArgs &a) {
        // The value comes first and the key second, so SetAt("v", "k") stores the pair of "k" and
        // "v" under the encoded "k". Setting an existing key replaces its value.
        if (auto *values = own(ctx)) {
            // A value needs a key: an empty one would be a null subscript.
            if (a.text(1).isEmpty())
                return Value(status::error(5001, "The array key is empty"));
            (*values)[collation::encode({a.text(1)})] = {a.text(1), a.text(0)};
            return Value(status::ok());
        }
        owner(ctx)->setParameter(a.text(1), a.text(0));
        return Value(status::ok());
    });
    c.methods.insert("RemoveAt", [own, owner](CallContext &ctx, MethodArgs &a) {
        if (auto *values = own(ctx)) {
            // Erasing a key that is not there changes nothing and still answers OK.
            values->erase(collation::encode({a.text(0)}));
            return Value(status::ok());
        }
        owner(ctx)->removeParameter(a.text(0));
        return Value(status::ok());
    });
    c.methods.insert("Clear", [own, owner](CallContext &ctx, MethodArgs &) {
        if (auto *values = own(ctx)) {
            values->clear();
            return Value(status::ok());
        }
        owner(ctx)->clearParameters();
        return Value(status::ok());
    });
    c.methods.insert("Count", [own, owner](CallContext &ctx, MethodArgs &) {
        if (auto *values = own(ctx))
            return Value::integer(qint64(values->size()));
        return Value::integer(owner(ctx)->parameterCount());
    });
    registry.add(std::move(c));
}

} // namespace

void registerDictionaryClasses(ClassRegistry &registry)
{
    addCollectionClass(registry);
    addArrayClass(registry);
    // Each name is registered as a class of its own, the new name first when the kind has one. The
    // depth is looked up per name and the result is dereferenced untested, so a name added to a
    // kind must also be known to classKind().
    for (const Kind &k : allKinds()) {
        QList<QByteArray> names = k.oldClasses;
        if (!k.newClass.isEmpty())
            names.prepend(k.newClass);
        for (const QByteArray &n : names)
            addDefinitionClass(registry, n, k.id, classKind(n)->depth);
    }
}

} // namespace devserver::library
