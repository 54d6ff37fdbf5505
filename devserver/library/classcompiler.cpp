#include "devserver/library/classcompiler.h"

#include "devserver/lang/datetime.h"
#include "devserver/lang/routinesource.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/dictschema.h"
#include "devserver/library/methodcheck.h"
#include "devserver/library/reportblobs.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <QElapsedTimer>
#include <QHash>

#include <algorithm>
#include <functional>
#include <map>
#include <numeric>
#include <optional>
#include <utility>
#include <vector>

namespace devserver {

using namespace dictionary;

namespace {

constexpr const char *ClassNameMarker = "%%CLASSNAME";

Context plainContext(Store &store, const QByteArray &ns) { return {store, ns, plainFactory()}; }

// Properties whose values the default storage keeps: not computed, not transient, not kept
// in a multidimensional array or by the other side of a relationship.
bool isStoredProperty(const DictObject &p)
{
    if (p.keyword("Calculated") == "1" || p.keyword("Transient") == "1" || p.keyword("MultiDimensional") == "1")
        return false;
    if (p.keyword("Collection") == "array")
        return false;
    if (p.keyword("Relationship") == "1") {
        const QByteArray c = p.keyword("Cardinality").toLower();
        return c == "one" || c == "parent";
    }
    return true;
}

QByteArray shortName(const QByteArray &className)
{
    const qsizetype dot = className.lastIndexOf('.');
    return dot < 0 ? className : className.mid(dot + 1);
}

char asciiLower(char c) { return c >= 'A' && c <= 'Z' ? char(c + ('a' - 'A')) : c; }

bool lessIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                        [](char x, char y) { return uchar(asciiLower(x)) < uchar(asciiLower(y)); });
}

bool equalIgnoringCase(QByteArrayView a, QByteArrayView b)
{
    return !lessIgnoringCase(a, b) && !lessIgnoringCase(b, a);
}

// The numbers of the names in the order `less` gives them, names in order of their numbers
// where it does not tell them apart. The sort steps (the names of a class of a hundred thousand
// members take tens of milliseconds).
template <typename Less>
std::vector<int> sortedNumbers(const PackedNames &names, Less less)
{
    std::vector<int> order(size_t(names.size()));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        steps::step();
        return less(names.at(a), names.at(b));
    });
    return order;
}

// The names that differ from an earlier one only in letter case, each with the first of them:
// (its number, the first one's number), in the order of the names.
std::vector<std::pair<int, int>> caseTwins(const PackedNames &names)
{
    const std::vector<int> order = sortedNumbers(names, lessIgnoringCase);
    std::vector<std::pair<int, int>> twins;
    for (size_t k = 1, first = 0; k < order.size(); ++k) {
        steps::step();
        if (!equalIgnoringCase(names.at(order[first]), names.at(order[k])))
            first = k;
        else
            twins.emplace_back(order[k], order[first]);
    }
    std::sort(twins.begin(), twins.end());
    return twins;
}

} // namespace

int PackedNames::add(QByteArrayView name)
{
    FBytes.append(name);
    FEnds.push_back(quint32(FBytes.size()));
    return size() - 1;
}

void PackedNames::squeeze()
{
    FBytes.squeeze();
    FEnds.shrink_to_fit();
}

QByteArrayView PackedNames::at(int i) const
{
    const quint32 from = i == 0 ? 0 : FEnds[size_t(i) - 1];
    return QByteArrayView(FBytes).sliced(from, FEnds[size_t(i)] - from);
}

// A read of a class for its compile (DictObject::walk): its members are checked and let go one at
// a time as they are read, keeping only what the compile goes on with (the storage without its
// values, a form class's design methods) and, packed, the names it needs: those of the members
// for the check of names that differ only in case, those of the stored properties in order for
// the storage, those of the storage values present. A walk without a code check reads only a
// superclass's stored properties.
class ClassWalk : public MemberWalk
{
public:
    ClassWalk(const Store &store, const QByteArray &nameSpace, const QByteArray &className,
              const MethodCodeCheck *methodCheck)
        : FStore(store), FNameSpace(nameSpace), FClassName(className), FPackage(packageOf(className)),
          FMethodCheck(methodCheck)
    {
        FNames.resize(kind(KindId::Class).collections.size());
    }

    bool keep(const DictObject &owner, const DictObject &member) const override
    {
        if (owner.kindId() != KindId::Class)
            return member.kindId() != KindId::StorageDataValue;
        if (!FMethodCheck)
            return false;
        return member.kindId() == KindId::Storage
            || (member.kindId() == KindId::Method && member.name().startsWith("DesignDefinition"));
    }

    void visit(const DictObjectP &member) override
    {
        const DictObjectP owner = member->parent();
        if (!owner)
            return;
        if (!keep(*owner, *member))
            noteNumber(owner.get(), *member);
        if (member->kindId() == KindId::StorageDataValue) {
            steps::step();
            Values &values = FValues[owner.get()];
            values.names.add(member->keyword("Value"));
            values.next = std::max(values.next, member->name().toInt() + 1);
            return;
        }
        if (owner->kindId() != KindId::Class)
            return;
        steps::step();
        const auto &collections = kind(KindId::Class).collections;
        int name = -1;
        for (size_t c = 0; c < collections.size(); ++c)
            if (collections[c].kind == member->kindId() && member->kindId() != KindId::UDLText)
                name = FNames[c].add(member->name());
        if (member->kindId() == KindId::Property)
            visitProperty(*member, name);
        else if (member->kindId() == KindId::Method && FMethodCheck)
            visitMethod(*owner, *member);
    }

    // The names of the class's stored properties in order of their SequenceNumber.
    void appendStoredProperties(PackedNames &names) const
    {
        std::vector<std::pair<int, int>> ordered = FStored;
        std::stable_sort(ordered.begin(), ordered.end(), [](const auto &a, const auto &b) {
            steps::step();
            return a.first < b.first;
        });
        for (const auto &[number, name] : ordered) {
            steps::step();
            names.add(propertyNames().at(name));
        }
    }

    // The members of the collection that differ only in case from an earlier one.
    QList<QByteArray> caseTwinFaults() const
    {
        QList<QByteArray> faults;
        const auto &collections = kind(KindId::Class).collections;
        for (size_t c = 0; c < collections.size(); ++c) {
            const PackedNames &names = FNames[c];
            for (const auto &[twin, first] : caseTwins(names)) {
                steps::step();
                faults.append("ERROR #5130: Member '" + names.at(twin).toByteArray() + "' of '" + collections[c].name
                              + "' duplicates '" + names.at(first).toByteArray() + "' in class '" + FClassName + "'");
            }
        }
        return faults;
    }

    // Gives back the memory of what the walk kept, once the compile has taken what it needs.
    void letGo()
    {
        std::vector<PackedNames>(FNames.size()).swap(FNames);
        std::vector<std::pair<int, int>>().swap(FStored);
        FValues.clear();
    }

    const QList<QByteArray> &typeFaults() const { return FTypeFaults; }
    const QList<QByteArray> &codeFaults() const { return FCodeFaults; }

    // The storage values of a data definition that the walk let go, packed, and the number after
    // the highest of their names.
    struct Values
    {
        PackedNames names;
        int next = 1;
    };
    const Values *values(const DictObject *data) const
    {
        const auto it = FValues.find(data);
        return it == FValues.end() ? nullptr : &it->second;
    }
    // The highest SequenceNumber of the members of `owner` that the walk let go (0: none).
    int highestLetGo(const DictObject *owner) const
    {
        const auto it = FHighest.find(owner);
        return it == FHighest.end() ? 0 : it->second;
    }

private:
    void noteNumber(const DictObject *owner, const DictObject &member)
    {
        if (member.setsKeyword("SequenceNumber")) {
            int &highest = FHighest[owner];
            highest = std::max(highest, int(member.keyword("SequenceNumber").toInt()));
        }
    }

    const PackedNames &propertyNames() const
    {
        const auto &collections = kind(KindId::Class).collections;
        for (size_t c = 0; c < collections.size(); ++c)
            if (collections[c].kind == KindId::Property)
                return FNames[c];
        static const PackedNames none;
        return none;
    }

    // `name`: its number in propertyNames().
    void visitProperty(const DictObject &p, int name)
    {
        if (FMethodCheck) {
            const QByteArray type = fullClassName(p.keyword("Type"), FPackage);
            if (!type.isEmpty() && (!isValidClassName(type) || !classDefined(FStore, FNameSpace, type)))
                FTypeFaults.append("ERROR #5373: Class '" + type + "', used by '" + FClassName + ":property:" + p.name()
                                   + "', does not exist");
        }
        if (isStoredProperty(p))
            FStored.emplace_back(p.keyword("SequenceNumber").toInt(), name);
    }

    void visitMethod(const DictObject &def, DictObject &m)
    {
        // A method whose stored code is damaged cannot be read, so the class does not compile.
        if (const QByteArray missing = m.unreadableLine("Implementation"); !missing.isEmpty()) {
            FCodeFaults.append("ERROR #5002: ObjectScript error: <UNDEFINED> *" + missing);
            return;
        }
        QByteArray language = m.keyword("Language").toLower();
        if (language.isEmpty())
            language = def.keyword("Language").toLower();
        if (!language.isEmpty() && language != "cache" && language != "objectscript")
            return;
        FCodeFaults +=
            FMethodCheck->check(FClassName, m.name(), m.streamData("Implementation")->text, m.keyword("CodeMode"));
    }

    const Store &FStore;
    QByteArray FNameSpace, FClassName, FPackage;
    const MethodCodeCheck *FMethodCheck;
    std::vector<PackedNames> FNames; // by collection of a class
    std::vector<std::pair<int, int>> FStored; // SequenceNumber, number in propertyNames()
    std::map<const DictObject *, Values> FValues;
    std::map<const DictObject *, int> FHighest;
    QList<QByteArray> FTypeFaults, FCodeFaults;
};

ClassCompiler::ClassCompiler(Store &store, const QByteArray &nameSpace, LineOutput output)
    : FStore(store), FNameSpace(nameSpace), FOutput(std::move(output))
{}

int ClassCompiler::compileList(const QByteArray &classList, const QByteArray &flags)
{
    QList<QByteArray> classes;
    for (QByteArray item : classList.split(',')) {
        item = item.trimmed();
        if (item.toLower().endsWith(".cls"))
            item.chop(4);
        if (!item.isEmpty())
            classes.append(fullClassName(item));
    }
    return compile(classes, flags);
}

int ClassCompiler::compile(const QList<QByteArray> &classes, const QByteArray &flags)
{
    QElapsedTimer timer;
    timer.start();
    FErrors.clear();
    const QByteArray h = datetime::horolog();
    const QByteArray date = datetime::formatDate(h.split(',').value(0).toLongLong(), 1).value_or(QByteArray());
    const QByteArray time = datetime::formatTime(h.split(',').value(1).toDouble(), 1, 0).value_or(QByteArray());
    FOutput("Compilation started on " + date + ' ' + time + " with qualifiers '" + flags + "'");
    for (const QByteArray &c : classes)
        compileClass(c);
    const QByteArray elapsed = QByteArray::number(double(timer.nsecsElapsed()) / 1e9, 'f', 3) + 's';
    if (FErrors.isEmpty())
        FOutput("Compilation finished successfully in " + elapsed + '.');
    else
        FOutput("Detected " + QByteArray::number(FErrors.size()) + " errors during compilation in " + elapsed + '.');
    return int(FErrors.size());
}

void ClassCompiler::error(const QByteArray &text)
{
    FErrors.append(text);
    FOutput(text);
}

bool ClassCompiler::compileClass(const QByteArray &className)
{
    if (!isValidClassName(className) || !classDefined(FStore, FNameSpace, className)) {
        error("ERROR #5351: Class '" + className + "' does not exist");
        return false;
    }
    FOutput("Compiling class " + className);
    // The class is read and checked with steps between members and pieces of code, so others
    // are served meanwhile. A class another request changed while it was read or checked is
    // checked again (after MaxCutChecks tries, in one slice). The storage values go in with steps
    // between them; a class changed meanwhile is read and checked again, the values written so
    // far counting as present. The mark is written in the slice of the last check or value, so
    // it always belongs to the definition that was checked.
    constexpr int MaxCutChecks = 2;
    bool wroteInPart = false;
    for (int attempt = 0;; ++attempt) {
        std::optional<steps::NoYield> uncut;
        if (attempt >= MaxCutChecks)
            uncut.emplace();
        const quint64 generation = FStore.generation(FNameSpace, DefinitionGlobal);
        Context ctx = plainContext(FStore, FNameSpace);
        MethodCodeCheck methodCheck(FStore, FNameSpace);
        const QList<QByteArray> includeFaults = addIncludes(className, methodCheck);
        ClassWalk walk(FStore, FNameSpace, className, &methodCheck);
        bool changed = false;
        DictObjectP def = DictObject::walk(ctx, KindId::Class, className, 0, walk, changed);
        if (changed)
            continue;
        if (!def) { // deleted meanwhile
            if (wroteInPart) // none of the values written before stays without its class
                FStore.kill(FNameSpace, DefinitionGlobal, collation::encode({className}));
            error("ERROR #5351: Class '" + className + "' does not exist");
            return false;
        }
        const QList<QByteArray> faults = check(className, walk, includeFaults);
        const QByteArray type = faults.isEmpty() ? effectiveClassType(FStore, FNameSpace, className) : QByteArray();
        const bool stored = (type == "persistent" || type == "serial") && def->keyword("Abstract") != "1";
        StorageValues values;
        if (stored)
            values = generateStorage(ctx, def, walk, type);
        walk.letGo();
        if (!uncut && FStore.generation(FNameSpace, DefinitionGlobal) != generation)
            continue;
        if (stored) {
            {
                steps::NoYield saving;
                def->save(ctx, false);
            }
            if (!writeStorageValues(ctx, values)) {
                wroteInPart = true;
                continue;
            }
        }
        steps::NoYield writing;
        for (const QByteArray &fault : faults)
            error(fault);
        const QByteArray compiledKey = collation::encode({className});
        if (!faults.isEmpty()) {
            FStore.kill(FNameSpace, CompiledGlobal, compiledKey);
            return false;
        }
        storeReports(className, *def);
        FStore.set(FNameSpace, CompiledGlobal, compiledKey, datetime::horolog());
        return true;
    }
}

QList<QByteArray> ClassCompiler::check(const QByteArray &className, const ClassWalk &walk,
                                       const QList<QByteArray> &includeFaults) const
{
    QList<QByteArray> faults;
    for (const QByteArray &super : superclasses(FStore, FNameSpace, className)) {
        if (!isValidClassName(super) || !classDefined(FStore, FNameSpace, super))
            faults.append("ERROR #5373: Class '" + super + "', used by '" + className + ":superclass', does not exist");
        else if (super == className || inherits(FStore, FNameSpace, super, className))
            faults.append("ERROR #5374: Class '" + className + "' inherits from itself through '" + super + "'");
    }
    faults += walk.typeFaults();
    // Names differing only in case cannot live side by side: the generated code and SQL
    // would not tell them apart.
    faults += walk.caseTwinFaults();
    faults += includeFaults;
    faults += walk.codeFaults();
    return faults;
}

QList<QByteArray> ClassCompiler::addIncludes(const QByteArray &className, MethodCodeCheck &methodCheck) const
{
    // The include files of the class and its superclasses must be there: their macros are what
    // the method code is written with.
    QList<QByteArray> faults;
    for (const QByteArray &include : includeFiles(className)) {
        if (!isValidClassName(include) || !methodCheck.addInclude(include))
            faults.append("ERROR #5559: Include file '" + include + "', used by '" + className + "', does not exist");
    }
    return faults;
}

ClassCompiler::StorageValues ClassCompiler::generateStorage(Context &ctx, const DictObjectP &def, const ClassWalk &walk,
                                                            const QByteArray &classType)
{
    const QByteArray className = def->name();
    const bool serial = classType == "serial";
    const QByteArray storageType = serial ? "%Library.CacheSerialState" : "%Library.CacheStorage";
    const QByteArray shortClass = shortName(className);

    auto &storages = def->members("Storages");
    DictObjectP storage;
    if (storages.empty()) {
        storage = DictObject::make(ctx, KindId::Storage, "Default");
        MemberNumbering numbering = MemberNumbering::after(*def);
        numbering.note(walk.highestLetGo(def.get()));
        def->insertMember("Storages", storage);
        numbering.place(*storage, false);
    } else {
        storage = storages.front();
        // A storage the class maps itself (an SQL storage) is the class's own business.
        if (!storage->keyword("Type").isEmpty() && fullClassName(storage->keyword("Type")) != storageType)
            return {};
    }
    auto setIfEmpty = [&](const QByteArray &keyword, const QByteArray &value) {
        if (storage->keyword(keyword).isEmpty())
            storage->setKeyword(keyword, value);
    };
    setIfEmpty("Type", storageType);
    QByteArray dataName;
    if (serial) {
        dataName = shortClass + "State";
        setIfEmpty("State", dataName);
        dataName = storage->keyword("State");
    } else {
        const QByteArray global = '^' + className;
        dataName = shortClass + "DefaultData";
        setIfEmpty("DataLocation", global + 'D');
        setIfEmpty("IdLocation", global + 'D');
        setIfEmpty("IndexLocation", global + 'I');
        setIfEmpty("StreamLocation", global + 'S');
        setIfEmpty("DefaultData", dataName);
        dataName = storage->keyword("DefaultData");
    }

    DictObjectP data = storage->member("Data", dataName);
    if (!data) {
        data = DictObject::make(ctx, KindId::StorageData, dataName);
        data->setKeyword("Structure", "listnode");
        storage->insertMember("Data", data);
        MemberNumbering::placeAfter(*storage, *data);
    }
    PackedNames wanted;
    if (!serial)
        wanted.add(ClassNameMarker);
    // Inherited stored properties first, then the class's own.
    QList<QByteArray> ancestors;
    for (QList<QByteArray> todo = superclasses(FStore, FNameSpace, className); !todo.isEmpty();) {
        const QByteArray c = todo.takeFirst();
        if (ancestors.contains(c) || c == className || ancestors.size() > 64)
            continue;
        ancestors.prepend(c);
        todo += superclasses(FStore, FNameSpace, c);
    }
    for (const QByteArray &a : ancestors) {
        // A superclass changed meanwhile is read again with the class (the caller compares the
        // dictionary's generation).
        ClassWalk ancestor(FStore, FNameSpace, a, nullptr);
        bool changed = false;
        if (DictObject::walk(ctx, KindId::Class, a, 0, ancestor, changed))
            ancestor.appendStoredProperties(wanted);
    }
    walk.appendStoredProperties(wanted);
    wanted.squeeze();

    static const ClassWalk::Values none;
    const ClassWalk::Values *present = walk.values(data.get());
    if (!present)
        present = &none;
    const std::vector<int> presentOrder = sortedNumbers(present->names, std::less<QByteArrayView>());
    const auto isPresent = [&](QByteArrayView name) {
        const auto it = std::lower_bound(presentOrder.begin(), presentOrder.end(), name,
                                         [&](int k, QByteArrayView n) { return present->names.at(k) < n; });
        return it != presentOrder.end() && present->names.at(*it) == name;
    };
    // A name wanted twice (a property a superclass has too) takes the place of the first.
    std::vector<bool> first(size_t(wanted.size()), false);
    const std::vector<int> wantedOrder = sortedNumbers(wanted, std::less<QByteArrayView>());
    for (size_t k = 0; k < wantedOrder.size(); ++k) {
        steps::step();
        first[size_t(wantedOrder[k])] = k == 0 || wanted.at(wantedOrder[k - 1]) != wanted.at(wantedOrder[k]);
    }
    MemberNumbering numbering = MemberNumbering::after(*data);
    numbering.note(walk.highestLetGo(data.get()));
    StorageValues values{data, present->next, numbering, {}, {}};
    for (int k = 0; k < wanted.size(); ++k) {
        steps::step();
        if (first[size_t(k)] && !isPresent(wanted.at(k)))
            values.names.push_back(k);
    }
    values.wanted = std::move(wanted);
    return values;
}

bool ClassCompiler::writeStorageValues(Context &ctx, StorageValues &values)
{
    int next = values.first;
    for (const int name : values.names) {
        {
            steps::NoYield whole; // a value's nodes in one slice
            DictObjectP v = DictObject::make(ctx, KindId::StorageDataValue, QByteArray::number(next++));
            v->setKeyword("Value", values.wanted.at(name).toByteArray());
            values.numbering.place(*v, false);
            values.data->writeMember(ctx, "Values", v, 0);
        }
        // Only another request writes while the server is handed on.
        const quint64 before = FStore.generation(FNameSpace, DefinitionGlobal);
        steps::step();
        if (FStore.generation(FNameSpace, DefinitionGlobal) != before)
            return false;
    }
    return true;
}

void ClassCompiler::storeReports(const QByteArray &className, DictObject &def)
{
    // The design's pieces in order: DesignDefinition, DesignDefinition1, ...
    QHash<QByteArray, DictObjectP> methods;
    for (const DictObjectP &m : def.members("Methods"))
        methods.insert(m->name(), m);
    QList<QList<QByteArray>> pieces;
    for (int n = 0;; ++n) {
        const QByteArray name = n == 0 ? QByteArray("DesignDefinition") : "DesignDefinition" + QByteArray::number(n);
        const DictObjectP m = methods.value(name);
        if (!m)
            break;
        QList<QByteArray> lines = m->streamData("Implementation")->text.split('\n');
        for (QByteArray &line : lines)
            if (line.endsWith('\r'))
                line.chop(1);
        pieces.append(lines);
    }
    if (!pieces.isEmpty())
        library::storeFormReports(FStore, FNameSpace, className, library::storedDesignLines(pieces));
}

QList<QByteArray> ClassCompiler::includeFiles(const QByteArray &className) const
{
    QList<QByteArray> files, visited, pending{className};
    while (!pending.isEmpty() && visited.size() < 256) {
        const QByteArray c = pending.takeFirst();
        if (visited.contains(c) || !classDefined(FStore, FNameSpace, c))
            continue;
        visited.append(c);
        for (const QByteArray &name : classKeyword(FStore, FNameSpace, c, node::IncludeCode).split(',')) {
            const QByteArray file = name.trimmed();
            if (!file.isEmpty() && !files.contains(file))
                files.append(file);
        }
        pending += superclasses(FStore, FNameSpace, c);
    }
    return files;
}

} // namespace devserver
