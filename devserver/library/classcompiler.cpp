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
#include <QSet>

#include <algorithm>
#include <optional>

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

QList<QByteArray> orderedMemberNames(const DictObject &def, const QByteArray &collection)
{
    std::vector<DictObjectP> list;
    if (const auto *m = def.membersIfAny(collection))
        list = *m;
    std::stable_sort(list.begin(), list.end(), [](const DictObjectP &a, const DictObjectP &b) {
        return a->keyword("SequenceNumber").toInt() < b->keyword("SequenceNumber").toInt();
    });
    QList<QByteArray> names;
    for (const DictObjectP &p : list)
        if (isStoredProperty(*p))
            names.append(p->name());
    return names;
}

QByteArray shortName(const QByteArray &className)
{
    const qsizetype dot = className.lastIndexOf('.');
    return dot < 0 ? className : className.mid(dot + 1);
}

} // namespace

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
    // checked again (after MaxCutChecks tries, in one slice); what the compiler writes then goes
    // in the slice of the last check, so its mark always belongs to the definition it checked.
    constexpr int MaxCutChecks = 2;
    for (int attempt = 0;; ++attempt) {
        std::optional<steps::NoYield> uncut;
        if (attempt >= MaxCutChecks)
            uncut.emplace();
        const quint64 generation = FStore.generation(FNameSpace, DefinitionGlobal);
        Context ctx = plainContext(FStore, FNameSpace);
        DictObjectP def = DictObject::open(ctx, KindId::Class, className, 0);
        if (!def) { // deleted meanwhile
            error("ERROR #5351: Class '" + className + "' does not exist");
            return false;
        }
        const QList<QByteArray> faults = check(className, *def);
        const QByteArray type = faults.isEmpty() ? effectiveClassType(FStore, FNameSpace, className) : QByteArray();
        const bool stored = (type == "persistent" || type == "serial") && def->keyword("Abstract") != "1";
        StorageValues values;
        if (stored)
            values = generateStorage(ctx, def, type);
        if (!uncut && FStore.generation(FNameSpace, DefinitionGlobal) != generation)
            continue;
        steps::NoYield writing;
        for (const QByteArray &fault : faults)
            error(fault);
        const QByteArray compiledKey = collation::encode({className});
        if (!faults.isEmpty()) {
            FStore.kill(FNameSpace, CompiledGlobal, compiledKey);
            return false;
        }
        if (stored) {
            def->save(ctx, false);
            writeStorageValues(ctx, values);
        }
        storeReports(className, *def);
        FStore.set(FNameSpace, CompiledGlobal, compiledKey, datetime::horolog());
        return true;
    }
}

QList<QByteArray> ClassCompiler::check(const QByteArray &className, const DictObject &def) const
{
    QList<QByteArray> faults;
    const QByteArray package = packageOf(className);
    for (const QByteArray &super : superclasses(FStore, FNameSpace, className)) {
        if (!isValidClassName(super) || !classDefined(FStore, FNameSpace, super))
            faults.append("ERROR #5373: Class '" + super + "', used by '" + className + ":superclass', does not exist");
        else if (super == className || inherits(FStore, FNameSpace, super, className))
            faults.append("ERROR #5374: Class '" + className + "' inherits from itself through '" + super + "'");
    }
    static const std::vector<DictObjectP> none;
    const auto membersOf = [&](const QByteArray &collection) -> const std::vector<DictObjectP> & {
        const auto *list = def.membersIfAny(collection);
        return list ? *list : none;
    };
    for (const DictObjectP &p : membersOf("Properties")) {
        steps::step();
        const QByteArray type = fullClassName(p->keyword("Type"), package);
        if (!type.isEmpty() && (!isValidClassName(type) || !classDefined(FStore, FNameSpace, type)))
            faults.append("ERROR #5373: Class '" + type + "', used by '" + className + ":property:" + p->name()
                          + "', does not exist");
    }
    // Names differing only in case cannot live side by side: the generated code and SQL
    // would not tell them apart.
    for (const Collection &col : kind(KindId::Class).collections) {
        if (col.kind == KindId::UDLText) // comments: the server names them alike
            continue;
        QHash<QByteArray, QByteArray> seen;
        for (const DictObjectP &m : membersOf(col.name)) {
            steps::step();
            const QByteArray lower = m->name().toLower();
            if (seen.contains(lower))
                faults.append("ERROR #5130: Member '" + m->name() + "' of '" + col.name + "' duplicates '"
                              + seen.value(lower) + "' in class '" + className + "'");
            else
                seen.insert(lower, m->name());
        }
    }

    // The include files of the class and its superclasses must be there: their macros are what
    // the method code is written with.
    MethodCodeCheck methodCheck(FStore, FNameSpace);
    for (const QByteArray &include : includeFiles(className)) {
        if (!isValidClassName(include) || !methodCheck.addInclude(include))
            faults.append("ERROR #5559: Include file '" + include + "', used by '" + className + "', does not exist");
    }
    const QByteArray classLanguage = def.keyword("Language").toLower();
    for (const DictObjectP &m : membersOf("Methods")) {
        steps::step();
        // A method whose stored code is damaged cannot be read, so the class does not compile.
        if (const QByteArray missing = m->unreadableLine("Implementation"); !missing.isEmpty()) {
            faults.append("ERROR #5002: ObjectScript error: <UNDEFINED> *" + missing);
            continue;
        }
        QByteArray language = m->keyword("Language").toLower();
        if (language.isEmpty())
            language = classLanguage;
        if (!language.isEmpty() && language != "cache" && language != "objectscript")
            continue;
        faults +=
            methodCheck.check(className, m->name(), m->streamData("Implementation")->text, m->keyword("CodeMode"));
    }
    return faults;
}

ClassCompiler::StorageValues ClassCompiler::generateStorage(Context &ctx, const DictObjectP &def,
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
        def->insertMember("Storages", storage);
        MemberNumbering::placeAfter(*def, *storage);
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
    QList<QByteArray> wanted;
    if (!serial)
        wanted.append(ClassNameMarker);
    // Inherited stored properties first, then the class's own.
    QList<QByteArray> ancestors;
    for (QList<QByteArray> todo = superclasses(FStore, FNameSpace, className); !todo.isEmpty();) {
        const QByteArray c = todo.takeFirst();
        if (ancestors.contains(c) || c == className || ancestors.size() > 64)
            continue;
        ancestors.prepend(c);
        todo += superclasses(FStore, FNameSpace, c);
    }
    for (const QByteArray &a : ancestors)
        if (DictObjectP ad = DictObject::open(ctx, KindId::Class, a, 0))
            wanted += orderedMemberNames(*ad, "Properties");
    wanted += orderedMemberNames(*def, "Properties");

    int next = 1;
    QSet<QByteArray> present;
    for (const DictObjectP &v : data->members("Values")) {
        steps::step();
        present.insert(v->keyword("Value"));
        next = std::max(next, v->name().toInt() + 1);
    }
    // Numbered once for the run: reading the values again for each new one would be quadratic in
    // a class of many properties.
    StorageValues values{data, next, MemberNumbering::after(*data), {}};
    for (const QByteArray &w : wanted) {
        steps::step();
        if (present.contains(w))
            continue;
        values.names.append(w);
        present.insert(w);
    }
    return values;
}

void ClassCompiler::writeStorageValues(Context &ctx, StorageValues &values)
{
    int next = values.first;
    for (const QByteArray &name : std::as_const(values.names)) {
        DictObjectP v = DictObject::make(ctx, KindId::StorageDataValue, QByteArray::number(next++));
        v->setKeyword("Value", name);
        values.numbering.place(*v, false);
        values.data->writeMember(ctx, "Values", v, 0);
    }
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
