/*
 * Looks up class queries in the dictionary, pairs each with a function that produces its rows, and
 * offers them to server code as result sets and query descriptions. A lookup walks from the asked
 * class through its superclasses; the first class defining the query decides whether a native
 * function, the SQL subset or an error answers it. A result set resolves its query anew at each
 * Execute, takes in all rows at once and then moves a cursor over them, so Execute must come
 * before Next, and Next before any column is read. Column names come from the row specification
 * and are matched to row values by position alone, so the two must keep the same order.
 */
#include "devserver/library/classqueries.h"

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/library.h"
#include "devserver/sql/select.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <QHash>

namespace devserver {

using namespace dictionary;

namespace {

// A built-in query. Its row specification is used only when the dictionary's query has no ROWSPEC
// of its own, and the values of each row must follow its column order.
struct NativeQuery
{
    QByteArray rowSpec;
    std::function<QList<QueryRow>(const QueryRun &)> run;
};

// Reduces a keyword to exactly "1" or "0" by the language's own truth rule, so callers can compare
// the column as text.
QByteArray flag(const QByteArray &v) { return Value(v).isTrue() ? "1" : "0"; }

QList<QueryRow> summary(const QueryRun &q)
{
    QList<QueryRow> rows;
    for (const QByteArray &c : definedClasses(q.store, q.nameSpace))
        rows.append({c, classKeyword(q.store, q.nameSpace, c, node::Super),
                     classKeyword(q.store, q.nameSpace, c, node::TimeChanged),
                     flag(classKeyword(q.store, q.nameSpace, c, node::System))});
    return rows;
}

// The third column (Hidden) tells the classes a foreign key should not offer.
QList<QueryRow> classInfo(const QueryRun &q)
{
    QList<QueryRow> rows;
    for (const QByteArray &c : definedClasses(q.store, q.nameSpace)) {
        // The type may be inherited, so a class that sets no ClassType itself still shows as
        // persistent, serial or datatype when its first superclasses make it so.
        const QByteArray type = effectiveClassType(q.store, q.nameSpace, c);
        // Eleven values in the order of the ClassInfo row specification in nativeQueries; a column
        // added or moved here must be changed there too.
        rows.append(
            {c, classKeyword(q.store, q.nameSpace, c, node::Super), flag(classKeyword(q.store, q.nameSpace, c, 32)),
             type == "datatype" ? "1" : "0", flag(classKeyword(q.store, q.nameSpace, c, node::System)),
             flag(classKeyword(q.store, q.nameSpace, c, node::Final)), type == "persistent" ? "1" : "0",
             type == "serial" ? "1" : "0", classKeyword(q.store, q.nameSpace, c, node::TimeChanged),
             classKeyword(q.store, q.nameSpace, c, 58), flag(classKeyword(q.store, q.nameSpace, c, node::Abstract))});
    }
    return rows;
}

// The indices of a class; the third column names the IDKEY index "idkey".
QList<QueryRow> indexInfo(const QueryRun &q)
{
    QList<QueryRow> rows;
    Context ctx{q.store, q.nameSpace, plainFactory()};
    const QByteArray cls = fullClassName(q.args.value(0));
    // An empty or malformed name never reaches the dictionary: the definition stays null and the
    // answer is an empty list, not an error.
    DictObjectP def = isValidClassName(cls) ? DictObject::open(ctx, KindId::Class, cls, 0) : nullptr;
    if (!def)
        return rows;
    for (const DictObjectP &i : def->members("Indices")) {
        QByteArray type = i->keyword("Type");
        // The strongest role wins over the index's own Type: one with both IdKey and Unique set is
        // reported as "idkey", while its Unique column still shows "1". Only an index without any
        // of these roles keeps its Type, or "index" when that is empty.
        if (i->keyword("IdKey") == "1")
            type = "idkey";
        else if (i->keyword("PrimaryKey") == "1")
            type = "primarykey";
        else if (i->keyword("Unique") == "1")
            type = "unique";
        else if (type.isEmpty())
            type = "index";
        rows.append({i->name(), i->keyword("Properties"), type, i->keyword("PrimaryKey"), i->keyword("Unique")});
    }
    return rows;
}

// Searches breadth first, so the class's own parameter overrides an inherited one and superclasses
// are tried from left to right. The first definition found ends the search even if its default is
// empty. At most 64 different classes are visited.
QByteArray inheritedParameter(Context &ctx, const QByteArray &className, const QByteArray &name)
{
    QList<QByteArray> todo{className};
    QList<QByteArray> seen;
    while (!todo.isEmpty() && seen.size() < 64) {
        const QByteArray c = todo.takeFirst();
        if (seen.contains(c))
            continue;
        seen.append(c);
        if (DictObjectP def = DictObject::open(ctx, KindId::Class, c, 0))
            if (DictObjectP p = def->member("Parameters", name))
                return p->keyword("Default");
        todo += superclasses(ctx.store, ctx.nameSpace, c);
    }
    return {};
}

// The ids of a persistent class's extent, with the properties its EXTENTQUERYSPEC names.
QList<QueryRow> extent(const QueryRun &q)
{
    QList<QueryRow> rows;
    Context ctx{q.store, q.nameSpace, plainFactory()};
    DictObjectP def = DictObject::open(ctx, KindId::Class, q.className, 0);
    if (!def || def->members("Storages").empty())
        return rows;
    DictObjectP storage = def->members("Storages").front();
    QByteArray global = storage->keyword("DataLocation");
    // Only a whole global such as ^User.PersonD is accepted. The loop below walks first-level
    // subscripts as ids, which would be wrong for a location inside a global, such as ^App(1).
    if (!global.startsWith('^') || global.contains('('))
        return rows;
    global = global.mid(1);
    // The class-name grammar doubles as the check of the global's name, now without its caret.
    if (!isValidClassName(global))
        return rows;
    const QList<QByteArray> columns = ClassQueries::columns(inheritedParameter(ctx, q.className, "EXTENTQUERYSPEC"));
    // Maps a property to its place in the stored list. In the storage definition a value's name is
    // its number and its Value keyword is the property: value 2 holding "Name" gives Name the
    // position 2.
    QHash<QByteArray, int> position;
    if (DictObjectP data = storage->member("Data", storage->keyword("DefaultData")))
        for (const DictObjectP &v : data->members("Values"))
            position.insert(v->keyword("Value"), v->name().toInt());
    // The data may be kept in another namespace than the class definition, so the order and get
    // calls below both use this one.
    const QByteArray ns = Store::globalNamespace(q.nameSpace, global);
    QByteArray child;
    while (auto next = q.store.order(ns, global, QByteArray(), child, 1)) {
        steps::step();
        child = *next;
        const QByteArray id = collation::decode(child).value(0);
        QueryRow row{id};
        if (!columns.isEmpty()) {
            const auto items = serverlist::items(q.store.get(ns, global, child).value_or(QByteArray()));
            for (const QByteArray &c : columns) {
                // A property without a stored position gets 0, which fails the range test and
                // gives an empty column, as does a list that is too short or a node that holds no
                // list. Each row thus keeps one value per column. Positions count from 1, the
                // items from 0.
                const int pos = position.value(c, 0);
                row.append(items && pos >= 1 && pos <= int(items->size()) ? (*items)[size_t(pos - 1)].value
                                                                          : QByteArray());
            }
        }
        rows.append(row);
    }
    return rows;
}

// Keyed by the class that defines the query, not the class asked for, and built once on first use.
// An entry alone does not make a query available: ClassQueries::find must first meet the query in
// a class definition.
const QHash<QByteArray, NativeQuery> &nativeQueries()
{
    static const QHash<QByteArray, NativeQuery> table = {
        {"%Dictionary.ClassDefinition:Summary",
         {"Name:%String,Super:%String,TimeChanged:%String,System:%Integer", summary}},
        {"%Library.ClassDefinition:ClassInfo",
         {"Name:%String,Super:%String,Hidden:%Boolean,Datatype:%Boolean,System:%Integer,Final:%Boolean,"
          "Persistent:%Boolean,Serial:%Boolean,TimeChanged:%String,SqlTableName:%String,Abstract:%Boolean",
          classInfo}},
        {"%Library.CompiledClass:IndexInfo",
         {"IndexName:%String,Properties:%String,Type:%String,PrimaryKey:%Boolean,Unique:%Boolean", indexInfo}},
        {"%Library.Persistent:Extent", {"ID:%String", extent}},
        {"%CSP.Apps:CSPAppList", {"AppUrl:%String,NameSpace:%String,Path:%String", library::cspAppList}},
        {"%CSP.Apps:CSPFileSet", {"Name:%String,Type:%String,Size:%Integer", library::cspFileSet}},
    };
    return table;
}

// A query the class defines itself: an SQL query runs through the SQL subset with its formal
// arguments bound as host variables; a query coded in Execute/Fetch/Close methods cannot run
// here, since the server does not run stored methods.
std::function<QList<QueryRow>(const QueryRun &)> definedQuery(const DictObject &query, const QByteArray &definedIn)
{
    // A short type is resolved against the package of the defining class, so "%SQLQuery" becomes
    // %Library.SQLQuery.
    const QByteArray type = fullClassName(query.keyword("Type"), packageOf(definedIn));
    const QByteArray name = query.name();
    if (type == "%Library.SQLQuery") {
        const QByteArray text = query.keyword("SqlQuery");
        const QList<sql::FormalArgument> formal = sql::formalArguments(query.keyword("FormalSpec"));
        // Text and arguments are captured by value because the function is called after the
        // query's definition object may be gone.
        return [text, formal](const QueryRun &q) {
            QHash<QByteArray, QByteArray> host;
            // Arguments are matched by position: with two formal arguments and one actual, the
            // second takes its default. Surplus actual arguments are ignored.
            for (int n = 0; n < formal.size(); ++n)
                host.insert(formal[n].name, n < q.args.size() ? q.args[n] : formal[n].defaultValue);
            try {
                return sql::select(q.store, q.nameSpace, text, host);
            } catch (const sql::SqlError &e) {
                // Translated because Execute catches only QueryError.
                throw QueryError{"<SQL ERROR>", e.message};
            }
        };
    }
    // The error is raised when the query is run, not when it is found, so its name and row
    // specification can still be read through %Library.CompiledQuery.
    if (type == "%Library.Query")
        return [name, definedIn](const QueryRun &) -> QList<QueryRow> {
            throw QueryError{"<UNIMPLEMENTED>", "query " + name + " of " + definedIn
                                                    + " is coded in methods and is not run by the development server"};
        };
    // An empty function marks a type with no way to run it; Execute tests for that before calling.
    return {};
}

} // namespace

QList<QByteArray> ClassQueries::columns(const QByteArray &rowSpec)
{
    QList<QByteArray> out;
    for (const QByteArray &spec : rowSpec.split(',')) {
        const QByteArray s = spec.trimmed();
        // "Name:%String" gives "Name", and a column without a type is kept whole. Empty pieces,
        // such as after a trailing comma, give no column.
        if (!s.isEmpty())
            out.append(s.left(s.indexOf(':') < 0 ? s.size() : s.indexOf(':')));
    }
    return out;
}

std::optional<ResolvedQuery> ClassQueries::find(const Store &store, const QByteArray &ns, const QByteArray &className,
                                                const QByteArray &queryName)
{
    const QByteArray cls = fullClassName(className);
    QList<QByteArray> todo{cls};
    QList<QByteArray> seen;
    // Context takes a writable store, hence the cast; the lookup itself only opens and reads
    // definitions.
    Context ctx{const_cast<Store &>(store), ns, plainFactory()};
    while (!todo.isEmpty() && seen.size() < 64) {
        const QByteArray c = todo.takeFirst();
        // Names come from Super keywords as well as from the caller, so each is checked before it
        // is opened. Skipped names do not count towards the limit of 64.
        if (seen.contains(c) || !isValidClassName(c))
            continue;
        seen.append(c);
        DictObjectP def = DictObject::open(ctx, KindId::Class, c, 0);
        if (!def)
            continue;
        if (DictObjectP query = def->member("Queries", queryName)) {
            ResolvedQuery r;
            r.className = cls;
            r.definedIn = c;
            r.name = queryName;
            r.rowSpec = query->parameter("ROWSPEC");
            r.containId = Value(query->parameter("CONTAINID")).isTrue();
            // The key uses the defining class. Extent asked of User.Person and found in
            // %Library.Persistent matches the native entry, while className stays User.Person. A
            // class that defines its own Extent misses the table and runs its own definition.
            auto it = nativeQueries().constFind(c + ':' + queryName);
            if (it != nativeQueries().constEnd()) {
                r.run = it->run;
                if (r.rowSpec.isEmpty())
                    r.rowSpec = it->rowSpec;
            } else {
                r.run = definedQuery(*query, c);
            }
            return r;
        }
        todo += superclasses(store, ns, c);
    }
    return std::nullopt;
}

namespace library {

namespace {

// %ResultSet over a class query named "Class:Query".
class ResultSetObject : public Object
{
public:
    using Object::Object;
    QByteArray className;
    QByteArray queryName;
    QList<QByteArray> columns;
    PackedRows rows;
    // The row being read, counted from 0; -1 stands before the first row and rows.size() after the
    // last.
    qsizetype current = -1;
};

// The cast holds because the class's create function makes a ResultSetObject, and these methods
// are registered on that class.
ResultSetObject &resultSet(CallContext &ctx) { return static_cast<ResultSetObject &>(*ctx.self); }

void addResultSet(ClassRegistry &registry)
{
    ClassDef c;
    c.name = "%Library.ResultSet";
    c.create = [](const ClassDef &cls) { return std::make_shared<ResultSetObject>(&cls); };
    c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
        ResultSetObject &rs = resultSet(ctx);
        const QByteArray spec = a.text(0);
        // "User.Person:Extent" splits into class and query. Nothing is looked up yet, so a wrong
        // name is reported by Execute and not on creation.
        const qsizetype colon = spec.indexOf(':');
        rs.className = fullClassName(colon < 0 ? spec : spec.left(colon));
        rs.queryName = colon < 0 ? QByteArray() : spec.mid(colon + 1);
        return Value(status::ok());
    });
    c.methods.insert("Execute", [](CallContext &ctx, MethodArgs &a) {
        ResultSetObject &rs = resultSet(ctx);
        Store &store = *ctx.interpreter.environment().store;
        const QByteArray ns = ctx.interpreter.nameSpace();
        auto q = ClassQueries::find(store, ns, rs.className, rs.queryName);
        // A query that is unknown and one that has no function to run it get the same status.
        if (!q || !q->run)
            return Value(
                status::error(5362, "Query '" + rs.queryName + "' of class '" + rs.className + "' does not exist"));
        QueryRun run{store, ns, rs.className, {}, ctx.interpreter.environment().fileRoot};
        for (int i = 0; i < a.size(); ++i)
            run.args.append(a.text(i));
        rs.columns = ClassQueries::columns(q->rowSpec);
        // Cleared before the run, so a query that fails with QueryError leaves no rows of the
        // previous execution behind.
        rs.rows.clear();
        rs.current = -1;
        QList<QueryRow> rows;
        try {
            rows = q->run(run);
        } catch (const QueryError &e) {
            return Value(status::error(5540, e.code + ' ' + e.detail));
        }
        rs.rows.takeInSteps(rows);
        return Value(status::ok());
    });
    c.methods.insert("Next", [](CallContext &ctx, MethodArgs &) {
        ResultSetObject &rs = resultSet(ctx);
        // The cursor stops one past the last row, so further calls keep answering false. With two
        // rows it goes from -1 to 0, 1 and 2, answering true, true, false.
        if (rs.current < rs.rows.size())
            ++rs.current;
        return Value::boolean(rs.current < rs.rows.size());
    });
    c.methods.insert("GetData", [](CallContext &ctx, MethodArgs &a) {
        ResultSetObject &rs = resultSet(ctx);
        // Callers count columns from 1, the packed rows from 0.
        return Value(rs.rows.value(rs.current, qsizetype(a.value(0).toInt()) - 1));
    });
    c.methods.insert("Get", [](CallContext &ctx, MethodArgs &a) {
        ResultSetObject &rs = resultSet(ctx);
        // The match is exact, including case; an unknown column gives an empty value instead of an
        // error.
        const qsizetype col = rs.columns.indexOf(a.text(0));
        return col < 0 ? Value("") : Value(rs.rows.value(rs.current, col));
    });
    c.methods.insert("GetColumnCount",
                     [](CallContext &ctx, MethodArgs &) { return Value::integer(resultSet(ctx).columns.size()); });
    c.methods.insert("GetColumnName", [](CallContext &ctx, MethodArgs &a) {
        return Value(resultSet(ctx).columns.value(int(a.value(0).toInt()) - 1));
    });
    // Only rows and cursor are reset. The class, query and column names remain, so the same object
    // can be executed again.
    c.methods.insert("Close", [](CallContext &ctx, MethodArgs &) {
        resultSet(ctx).rows.clear();
        resultSet(ctx).current = -1;
        return Value(status::ok());
    });
    registry.add(std::move(c));
}

bool isCompiled(Interpreter &i, const QByteArray &className)
{
    // The name is checked before it becomes a subscript. Any data at the class's node counts, with
    // or without a value at the node itself, unlike in classDefined.
    return isValidClassName(className)
        && i.environment().store->data(i.nameSpace(), CompiledGlobal, collation::encode({className})) != 0;
}

// "Class.Query" (or "Class||Query"): the class name keeps its own dots.
QPair<QByteArray, QByteArray> splitMemberId(const QByteArray &id)
{
    // Tried first, since a class name before "||" may contain dots that the second form would
    // split at.
    qsizetype at = id.indexOf("||");
    if (at >= 0)
        return {id.left(at), id.mid(at + 2)};
    // "User.Person.ByName" gives User.Person and ByName. Without a dot the query part is empty,
    // which resolve below treats as not found.
    at = id.lastIndexOf('.');
    return at < 0 ? QPair<QByteArray, QByteArray>{id, {}} : QPair<QByteArray, QByteArray>{id.left(at), id.mid(at + 1)};
}

void addCompiledClasses(ClassRegistry &registry)
{
    {
        ClassDef c;
        c.name = "%Library.CompiledClass";
        c.classMethods.insert("%ExistsId", [](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(isCompiled(ctx.interpreter, fullClassName(a.text(0))));
        });
        registry.add(std::move(c));
    }
    {
        ClassDef c;
        c.name = "%Library.CompiledQuery";
        for (const char *p : {"Name", "ClassName", "RowSpec", "ContainId", "Origin"})
            c.properties.insert(p, PropertyDef{});
        // Shared by %OpenId and %ExistsId so that both accept the same ids. The class asked for
        // must be marked compiled; a superclass that supplies the query is not checked for that.
        auto resolve = [](CallContext &ctx, const QByteArray &id) -> std::optional<ResolvedQuery> {
            const auto [cls, query] = splitMemberId(id);
            const QByteArray full = fullClassName(cls);
            if (query.isEmpty() || !isCompiled(ctx.interpreter, full))
                return std::nullopt;
            return ClassQueries::find(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace(), full, query);
        };
        c.classMethods.insert("%OpenId", [resolve](CallContext &ctx, MethodArgs &a) {
            auto q = resolve(ctx, a.text(0));
            // An id that does not resolve opens as an empty value, not as an error.
            if (!q)
                return Value("");
            auto o = ctx.interpreter.newObject(&ctx.cls);
            o->properties.insert("Name", Value(q->name));
            // ClassName is the class asked for and Origin the one whose definition holds the
            // query; they differ when the query is inherited.
            o->properties.insert("ClassName", Value(q->className));
            o->properties.insert("Origin", Value(q->definedIn));
            o->properties.insert("RowSpec", Value(q->rowSpec));
            o->properties.insert("ContainId", Value::boolean(q->containId));
            return Value::fromObject(o);
        });
        c.classMethods.insert("%ExistsId", [resolve](CallContext &ctx, MethodArgs &a) {
            return Value::boolean(resolve(ctx, a.text(0)).has_value());
        });
        registry.add(std::move(c));
    }
}

} // namespace

void registerQueryClasses(ClassRegistry &registry)
{
    addResultSet(registry);
    addCompiledClasses(registry);
}

} // namespace library

} // namespace devserver
