/*
 * Runs a small, read-only subset of SQL SELECT over the class objects kept in a store's globals.
 * The text is cut into tokens and parsed into a Statement, whose column paths are then bound to
 * class definitions. One pass over the table's global tests each row against the WHERE tree, and
 * the rows kept are sorted and projected. Columns travel as indices into Statement::refs, and the
 * Evaluator's bound columns share that numbering. A syntax error or an unknown field is thrown as
 * SqlError before the first row is read. An empty value stands for NULL.
 */
#include "devserver/sql/select.h"

#include "devserver/lang/number.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/limits.h"
#include "devserver/store/collation.h"
#include "devserver/store/depth.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <algorithm>
#include <deque>
#include <functional>
#include <memory>
#include <optional>

namespace devserver::sql {

using namespace dictionary;

namespace {

// Being noreturn lets lookups such as property() and classOfTable() end in a call to it without a
// return value.
[[noreturn]] void fail(const QByteArray &message) { throw SqlError{message}; }

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok { End, Word, Number, String, Host, Op };

// A default-made Token is the end marker, so tokenize() can close its list with Token{}.
struct Token
{
    Tok kind = Tok::End;
    QByteArray text; // a word as written, a string's value, an operator
    QByteArray upper; // words: upper case
};

// A percent sign may only begin a word, as in %ID or %STARTSWITH, and an underscore may only
// continue one. An embedded path such as Home_City therefore arrives as a single word, which
// column() splits.
bool wordStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '%'; }
bool wordChar(char c) { return wordStart(c) || (c >= '0' && c <= '9') || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// The list ends with an End token even for empty text, so the parser can peek without checking the
// length first.
QList<Token> tokenize(const QByteArray &s)
{
    QList<Token> out;
    int i = 0;
    const int n = int(s.size());
    while (i < n) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
            ++i;
            continue;
        }
        Token t;
        if (wordStart(c)) {
            int j = i + 1;
            while (j < n && wordChar(s[j]))
                ++j;
            t.kind = Tok::Word;
            t.text = s.mid(i, j - i);
            t.upper = t.text.toUpper();
            i = j;
        } else if (digit(c) || (c == '.' && i + 1 < n && digit(s[i + 1]))) {
            // A literal may begin or end with its point (.5 or 5.). It has no sign: a minus is
            // known only as part of "->", so a lone one is reported as an unsupported character.
            int j = i;
            while (j < n && digit(s[j]))
                ++j;
            if (j < n && s[j] == '.')
                for (++j; j < n && digit(s[j]);)
                    ++j;
            t.kind = Tok::Number;
            try {
                t.text = Number::canonical(s.mid(i, j - i));
            } catch (const NumberError &) {
                // At most 40 characters of the literal are quoted, so a very long one does not
                // fill the message.
                fail("numeric literal out of range: " + s.mid(i, std::min(j - i, 40)));
            }
            i = j;
        } else if (c == '\'') {
            QByteArray v;
            int j = i + 1;
            // A doubled quote stands for one quote: 'O''Brien' yields O'Brien. A single quote ends
            // the literal and leaves j on it, hence the j + 1 below.
            for (;; ++j) {
                if (j >= n)
                    fail("unterminated string literal");
                if (s[j] == '\'') {
                    if (j + 1 < n && s[j + 1] == '\'') {
                        v += '\'';
                        ++j;
                        continue;
                    }
                    break;
                }
                v += s[j];
            }
            t.kind = Tok::String;
            t.text = v;
            i = j + 1;
        } else if (c == ':' && i + 1 < n && wordStart(s[i + 1])) {
            int j = i + 2;
            while (j < n && wordChar(s[j]))
                ++j;
            t.kind = Tok::Host;
            // The colon is dropped and the name keeps its case, because select() looks it up
            // exactly as written among the host variables.
            t.text = s.mid(i + 1, j - i - 1);
            i = j;
        } else {
            // The first match wins, so the two-character operators must stay ahead of their
            // one-character beginnings. With "<" listed first, "<=" would come out as two tokens
            // and the comparison would not parse.
            static const char *const ops[] = {"->", "<>", "!=", "<=", ">=", "=", "<", ">", "[", "(", ")", ",", ".", "*"};
            bool found = false;
            for (const char *op : ops) {
                const QByteArray o(op);
                if (s.mid(i, o.size()) == o) {
                    t.kind = Tok::Op;
                    t.text = o;
                    i += int(o.size());
                    found = true;
                    break;
                }
            }
            if (!found)
                fail("unsupported character '" + QByteArray(1, c) + "'");
        }
        out.append(t);
    }
    out.append(Token{});
    return out;
}

// ---------------------------------------------------------------------------------------------
// Statement

struct ColumnRef
{
    QList<QByteArray> names; // property names along the path; empty for the row id
    // Entry k tells how name k + 1 is reached from name k. Employer->Home_City gives the names
    // Employer, Home, City and the flags true, false.
    QList<bool> viaReference; // per name after the first: reached through "->" (else "_")
    // The path joined again from its words; it finds repeated columns and names the path in
    // errors.
    QByteArray text;
};

struct Operand
{
    enum Kind { Column, Literal, Host } kind = Literal;
    int column = -1; // index into Statement::refs
    QByteArray value; // literal value or host variable name
    bool numericLiteral = false;
};

// AND and OR use terms, NOT uses left, and a comparison uses a, op and b. Parentheses leave no
// node of their own, as the shape of the tree already holds the grouping.
struct Condition
{
    enum Kind { And, Or, Not, Compare } kind = Compare;
    // The terms of an AND or OR, held side by side so that a long chain does not nest.
    std::vector<std::unique_ptr<Condition>> terms;
    std::unique_ptr<Condition> left; // NOT's operand
    Operand a, b;
    QByteArray op; // = <> < <= > >= %STARTSWITH [
};

struct OrderTerm
{
    // Index into Statement::refs, also when the query gave a position in the select list.
    int column = -1;
    bool descending = false;
};

struct Statement
{
    QList<ColumnRef> refs; // every column the statement reads
    // Indices into refs in the order of the select list. A column named twice has one entry in
    // refs but appears twice here.
    QList<int> selected;
    QByteArray table;
    std::unique_ptr<Condition> where;
    QList<OrderTerm> order;
};

// SQL words outside the subset. The parser refuses them as names, and unexpected() uses the list
// to say which feature is missing instead of reporting a general syntax error.
const QList<QByteArray> &unsupportedWords()
{
    static const QList<QByteArray> words = {
        "DISTINCT", "TOP",    "ALL",    "AS",     "GROUP", "HAVING", "JOIN",   "INNER",  "LEFT",   "RIGHT",
        "OUTER",    "FULL",   "CROSS",  "UNION",  "LIKE",  "IN",     "BETWEEN", "IS",    "NULL",   "EXISTS",
        "INTO",     "INSERT", "UPDATE", "DELETE", "SET",   "VALUES", "CASE",   "WHEN",   "%EXACT", "%SQLUPPER",
        "%SQLSTRING", "%UPPER", "%ALPHAUP", "%INLIST", "%MATCHES", "%PATTERN", "%FOR", "%NOLOCK", "%NOINDEX",
        "FOR", "WITH", "LIMIT", "OFFSET", "ON", "USING"};
    return words;
}

// Recursive descent over the token list, for a single parse() call. Each column met in the select
// list, the conditions or the sort terms is registered in the statement's refs, and only its index
// is kept.
class Parser
{
public:
    explicit Parser(const QByteArray &text) : FTokens(tokenize(text)) {}

    Statement parse()
    {
        Statement st;
        // column() adds to the refs of this local statement, so the pointer has to be set before
        // the first column is read.
        FStatement = &st;
        expectWord("SELECT");
        if (peek().kind == Tok::Op && peek().text == "*")
            fail("SELECT * is not supported; name the columns");
        do {
            st.selected.append(column());
        } while (acceptOp(","));
        expectWord("FROM");
        st.table = tableReference();
        if (acceptWord("WHERE"))
            st.where = orExpression();
        if (acceptWord("ORDER")) {
            expectWord("BY");
            do {
                OrderTerm term;
                if (peek().kind == Tok::Number) {
                    // Positions count from 1: in SELECT Name, DOB ... ORDER BY 2 the term sorts by
                    // DOB. Text that is no whole number, such as 1.5, converts to 0 and is refused
                    // by the range check.
                    const int n = int(next().text.toInt());
                    if (n < 1 || n > st.selected.size())
                        fail("ORDER BY column number out of range");
                    term.column = st.selected[n - 1];
                } else {
                    term.column = column();
                }
                if (acceptWord("DESC"))
                    term.descending = true;
                else
                    acceptWord("ASC");
                st.order.append(term);
            } while (acceptOp(","));
        }
        // Without this check, text after a complete statement would be ignored silently.
        if (peek().kind != Tok::End)
            unexpected();
        return st;
    }

private:
    const Token &peek() const { return FTokens[FPos]; }
    // Callers look at a token's kind before they take it and never take the End token, so FPos
    // stays inside the list for the next peek().
    const Token &next() { return FTokens[std::min<qsizetype>(FPos++, FTokens.size() - 1)]; }
    bool isWord(const char *w) const { return peek().kind == Tok::Word && peek().upper == w; }
    bool acceptWord(const char *w)
    {
        if (!isWord(w))
            return false;
        ++FPos;
        return true;
    }
    void expectWord(const char *w)
    {
        if (!acceptWord(w)) {
            if (peek().kind == Tok::End)
                fail(QByteArray(w) + " expected at the end of the statement");
            unexpected(QByteArray(w) + " expected");
        }
    }
    bool acceptOp(const char *o)
    {
        if (peek().kind != Tok::Op || peek().text != o)
            return false;
        ++FPos;
        return true;
    }

    // Picks the most telling message for the current token: the end of the text, then a known but
    // unsupported word, then a function call, and last the caller's expectation with the text
    // nearby. The order matters, since LIKE would otherwise be reported only as a missing
    // comparison.
    [[noreturn]] void unexpected(const QByteArray &what = {}) const
    {
        const Token &t = peek();
        if (t.kind == Tok::End)
            fail(what.isEmpty() ? QByteArray("unexpected end of the statement") : what);
        if (t.kind == Tok::Word && unsupportedWords().contains(t.upper))
            fail(t.upper + " is not supported");
        if (t.kind == Tok::Word && FPos + 1 < FTokens.size() && FTokens[FPos + 1].kind == Tok::Op
            && FTokens[FPos + 1].text == "(")
            fail("function " + t.text + "() is not supported");
        const QByteArray shown = t.kind == Tok::String ? "'" + t.text + "'" : t.text;
        fail((what.isEmpty() ? QByteArray("unsupported construct") : what) + " near " + shown);
    }

    QByteArray word()
    {
        // Reserved words are refused here too, so a forgotten column name in "SELECT FROM" is an
        // error at FROM and not a column called FROM.
        if (peek().kind != Tok::Word || unsupportedWords().contains(peek().upper) || isReserved())
            unexpected("name expected");
        // A name followed by a parenthesis is a function call, which unexpected() reports by its
        // name.
        if (FPos + 1 < FTokens.size() && FTokens[FPos + 1].kind == Tok::Op && FTokens[FPos + 1].text == "(")
            unexpected();
        return next().text;
    }
    bool isReserved() const
    {
        static const QList<QByteArray> reserved = {"SELECT", "FROM", "WHERE", "AND", "OR",         "NOT",
                                                   "ORDER",  "BY",   "ASC",   "DESC", "%STARTSWITH"};
        return reserved.contains(peek().upper);
    }

    // Name[_Name...][->Name...]: one path.
    int column()
    {
        // Both separators end up in one flat list of names, and viaReference records which of them
        // stood between two names. bind() later checks each against the property's class.
        ColumnRef ref;
        bool viaReference = false;
        for (;;) {
            const QByteArray w = word();
            ref.text += (ref.text.isEmpty() ? "" : viaReference ? "->" : "_") + w;
            const QList<QByteArray> parts = w.split('_');
            for (int k = 0; k < parts.size(); ++k) {
                // Catches a leading, trailing or doubled underscore, as in Home__City, which would
                // leave a nameless step in the path.
                if (parts[k].isEmpty())
                    fail("bad column name " + w);
                ref.names.append(parts[k]);
                // Only the first part of a word can follow an arrow; the parts after it were
                // joined by an underscore and are embedded. The very first name gets no flag,
                // having nothing before it.
                if (ref.names.size() > 1)
                    ref.viaReference.append(k == 0 && viaReference);
            }
            if (!acceptOp("->"))
                break;
            viaReference = true;
        }
        if (peek().kind == Tok::Word && !isReserved() && !isWord("FROM"))
            unexpected(); // an alias, or a word the subset does not know
        // An empty path means the row id. Only a lone ID or %ID is turned into one; within a
        // longer path the word stays a property name.
        if (ref.names.size() == 1 && (ref.names[0].toUpper() == "ID" || ref.names[0].toUpper() == "%ID"))
            ref.names.clear();
        // The same path in another case is the same column, so NAME and Name share one entry and
        // are bound once.
        for (int k = 0; k < FStatement->refs.size(); ++k)
            if (FStatement->refs[k].text.toUpper() == ref.text.toUpper())
                return k;
        FStatement->refs.append(ref);
        return int(FStatement->refs.size() - 1);
    }

    // The schema is optional here; classOfTable() supplies the default one. A comma or an alias
    // after the name is refused at once, so the message names the cause.
    QByteArray tableReference()
    {
        QByteArray name = word();
        if (acceptOp("."))
            name += '.' + word();
        if (peek().kind == Tok::Op && peek().text == ",")
            fail("more than one table is not supported");
        if (peek().kind == Tok::Word && !isReserved())
            unexpected();
        return name;
    }

    // The call chain sets the precedence: OR joins ANDs, and AND joins NOTs and comparisons. Thus
    // a = 1 OR b = 2 AND c = 3 becomes an OR of two terms, the second of them an AND.
    std::unique_ptr<Condition> orExpression() { return chain("OR", Condition::Or, &Parser::andExpression); }
    std::unique_ptr<Condition> andExpression() { return chain("AND", Condition::And, &Parser::notExpression); }
    // Terms joined by the word, side by side in one condition (one term is itself).
    std::unique_ptr<Condition> chain(const char *word, Condition::Kind kind, std::unique_ptr<Condition> (Parser::*term)())
    {
        auto first = (this->*term)();
        if (!acceptWord(word))
            return first;
        auto c = std::make_unique<Condition>();
        c->kind = kind;
        c->terms.push_back(std::move(first));
        do
            c->terms.push_back((this->*term)());
        while (acceptWord(word));
        return c;
    }
    std::unique_ptr<Condition> notExpression()
    {
        // NOT and parentheses are the ways a condition nests, and both pass through this function,
        // so counting its active calls bounds the depth of the tree. That also bounds the
        // recursion when select() tests a row. The destructor lowers the count on each way out.
        struct Depth
        {
            int &n;
            explicit Depth(int &d) : n(d)
            {
                if (++n > limits::MaxSqlNesting)
                    fail("conditions nested too deeply");
            }
            ~Depth() { --n; }
        } nesting(FDepth);
        // Held until this call returns. A level that cannot be had is reported as the same
        // SqlError as the fixed limit, so callers meet one kind of failure.
        std::optional<depth::Level> level;
        try {
            level.emplace();
        } catch (const depth::Exhausted &) {
            fail("conditions nested too deeply");
        }
        if (acceptWord("NOT")) {
            auto c = std::make_unique<Condition>();
            c->kind = Condition::Not;
            c->left = notExpression();
            return c;
        }
        // A parenthesis opens a condition, not a value: (a = 1) parses, while (a) = 1 fails for
        // want of a comparison inside.
        if (acceptOp("(")) {
            auto inner = orExpression();
            if (!acceptOp(")"))
                unexpected("')' expected");
            return inner;
        }
        auto c = std::make_unique<Condition>();
        c->a = operand();
        const Token &t = peek();
        if (t.kind == Tok::Op && QList<QByteArray>{"=", "<>", "!=", "<", "<=", ">", ">=", "["}.contains(t.text)) {
            // Both spellings of "not equal" are stored as <>, so the evaluation has one to handle.
            const QByteArray op = next().text;
            c->op = op == "!=" ? QByteArray("<>") : op;
        } else if (acceptWord("%STARTSWITH"))
            c->op = "%STARTSWITH";
        else
            unexpected("comparison expected");
        c->b = operand();
        return c;
    }

    Operand operand()
    {
        Operand o;
        const Token &t = peek();
        if (t.kind == Tok::String || t.kind == Tok::Number) {
            o.kind = Operand::Literal;
            o.numericLiteral = t.kind == Tok::Number;
            o.value = next().text;
        } else if (t.kind == Tok::Host) {
            o.kind = Operand::Host;
            o.value = next().text;
        } else {
            // Anything that is neither a literal nor a host variable has to be a column; column()
            // reports whatever cannot be one.
            o.kind = Operand::Column;
            o.column = column();
        }
        return o;
    }

    QList<Token> FTokens;
    qsizetype FPos = 0;
    Statement *FStatement = nullptr;
    int FDepth = 0;
};

// ---------------------------------------------------------------------------------------------
// Classes as tables

struct PropertyInfo
{
    QByteArray name;
    QByteArray type; // full class name
};

// Answers what the query needs to know about classes: property types, class kinds and storage
// positions. Definitions and layouts are cached for the life of the object, which is one select()
// run, so walking a path for each row does not open the class again.
class Schema
{
public:
    Schema(Store &store, const QByteArray &ns) : FStore(store), FNs(ns), FCtx{store, ns, plainFactory()} {}

    Store &store() { return FStore; }
    const QByteArray &nameSpace() const { return FNs; }

    DictObjectP definition(const QByteArray &cls)
    {
        auto it = FDefs.constFind(cls);
        if (it != FDefs.constEnd())
            return *it;
        // A class that cannot be opened is cached as null too, so it is looked up only once.
        // Callers have to test the result.
        DictObjectP def = isValidClassName(cls) ? DictObject::open(FCtx, KindId::Class, cls, 0) : nullptr;
        FDefs.insert(cls, def);
        return def;
    }

    // A property of the class or one of its superclasses, found by SQL's case-blind name.
    PropertyInfo property(const QByteArray &cls, const QByteArray &name)
    {
        // The class itself is searched before its superclasses, so a property it redefines wins
        // over the inherited one. The seen list skips a class reached by two ways, and the limit
        // of 64 classes ends the walk on a very large hierarchy.
        QList<QByteArray> todo{cls};
        QList<QByteArray> seen;
        while (!todo.isEmpty() && seen.size() < 64) {
            const QByteArray c = todo.takeFirst();
            if (seen.contains(c))
                continue;
            seen.append(c);
            if (DictObjectP def = definition(c)) {
                for (const DictObjectP &p : def->members("Properties")) {
                    if (p->name().toUpper() != name.toUpper())
                        continue;
                    // The evaluator reads single values from stored lists, so calculated and
                    // collection properties are refused while binding rather than read wrongly for
                    // each row.
                    if (p->keyword("Calculated") == "1")
                        fail("calculated property " + p->name() + " is not supported");
                    if (!p->keyword("Collection").isEmpty() || p->keyword("Cardinality") == "many"
                        || p->keyword("Cardinality") == "children")
                        fail("collection property " + p->name() + " is not supported");
                    QByteArray type = p->keyword("Type");
                    // A short type name is completed with the package of the class that declares
                    // the property, which may be a superclass in another package than cls. Without
                    // a type the property is a string.
                    type = type.isEmpty() ? QByteArray("%Library.String") : fullClassName(type, packageOf(c));
                    return {p->name(), type};
                }
            }
            todo += superclasses(FStore, FNs, c);
        }
        fail("field " + name + " not found in " + tableName(cls));
    }

    QByteArray classType(const QByteArray &cls) { return effectiveClassType(FStore, FNs, cls); }

    // Decides how a column compares and sorts. Types outside these families compare as text, where
    // "10" comes before "9".
    bool numeric(const QByteArray &type)
    {
        for (const char *t : {"%Library.Integer", "%Library.Numeric", "%Library.Float", "%Library.Date",
                              "%Library.Time", "%Library.Boolean", "%Library.Currency"})
            if (inherits(FStore, FNs, type, t))
                return true;
        return false;
    }

    // Where a class keeps its objects (persistent) or their fields (serial).
    struct Layout
    {
        QByteArray global; // persistent: data global without '^'
        // Positions count from 1, so the 0 that a failed lookup gives means the property has no
        // place in the list.
        QHash<QByteArray, int> position; // upper-case property name -> list position
    };
    const Layout &layout(const QByteArray &cls)
    {
        auto it = FLayouts.constFind(cls);
        if (it != FLayouts.constEnd())
            return *it;
        Layout l;
        DictObjectP def = definition(cls);
        if (!def || def->members("Storages").empty())
            fail(tableName(cls) + " has no storage");
        DictObjectP storage = def->members("Storages").front();
        // Only the first storage is read, and it must be default storage of the kind that fits the
        // class: serial state for embedded objects, a data global for persistent ones. Another
        // storage class could keep its data in a form the list positions do not describe.
        const QByteArray type = fullClassName(storage->keyword("Type"));
        const bool serial = classType(cls) == "serial";
        if (type != (serial ? "%Library.CacheSerialState" : "%Library.CacheStorage"))
            fail("the storage of " + cls + " is not default storage");
        if (!serial) {
            QByteArray global = storage->keyword("DataLocation");
            // The location has to be a whole global such as ^Demo.PersonD, stored here as
            // Demo.PersonD. One with subscripts is refused because rows are read as first-level
            // subscripts.
            if (!global.startsWith('^') || global.contains('(') || !isValidClassName(global.mid(1)))
                fail("the data location of " + cls + " is not supported");
            l.global = global.mid(1);
        }
        const QByteArray dataName = storage->keyword(serial ? "State" : "DefaultData");
        // Each entry's name is its position and its Value the property: an entry named 2 with the
        // Value Name gives NAME position 2. Without this data node no property has a position and
        // each reads as NULL.
        if (DictObjectP data = storage->member("Data", dataName))
            for (const DictObjectP &v : data->members("Values"))
                l.position.insert(v->keyword("Value").toUpper(), v->name().toInt());
        return *FLayouts.insert(cls, l);
    }

    // The persistent class whose table the name denotes.
    QByteArray classOfTable(const QByteArray &table)
    {
        // Names are compared without case, and one without a schema belongs to SQLUser: Person is
        // looked up as SQLUSER.PERSON, Demo.Person as DEMO.PERSON.
        QByteArray wanted = table.toUpper();
        if (!wanted.contains('.'))
            wanted = "SQLUSER." + wanted;
        for (const QByteArray &c : definedClasses(FStore, FNs)) {
            if (tableName(c).toUpper() != wanted)
                continue;
            // Serial or abstract classes also have a table name by this mapping, but no rows of
            // their own to read.
            if (classType(c) != "persistent")
                fail(table + " is not a persistent class's table");
            return c;
        }
        fail("table " + table + " not found");
    }

private:
    Store &FStore;
    QByteArray FNs;
    Context FCtx;
    QHash<QByteArray, DictObjectP> FDefs;
    QHash<QByteArray, Layout> FLayouts;
};

// One step of a column path, bound to the classes it walks through.
struct BoundStep
{
    QByteArray owner; // class holding the property
    QByteArray upperName;
    bool reference = false; // the value is an id of `type`, else an embedded list
};

// A ColumnRef after its names were checked against the classes. The numeric flag is settled here
// once, so comparing rows does not have to look at types.
struct BoundColumn
{
    QList<BoundStep> steps; // empty: the row id
    QByteArray type; // type of the last step
    bool numeric = false;
};

BoundColumn bind(Schema &schema, const QByteArray &table, const ColumnRef &ref)
{
    BoundColumn col;
    if (ref.names.isEmpty()) {
        // Row ids compare as numbers, so ORDER BY ID puts 9 before 10.
        col.numeric = true;
        return col;
    }
    QByteArray cls = table;
    for (int k = 0; k < ref.names.size(); ++k) {
        const PropertyInfo p = schema.property(cls, ref.names[k]);
        BoundStep step{cls, p.name.toUpper(), false};
        if (k + 1 < ref.names.size()) {
            const QByteArray kind = schema.classType(p.type);
            // The flag at k describes the step from name k to name k + 1, so it is checked against
            // the type of name k. An arrow needs a persistent class and an underscore a serial
            // one; the walk then goes on in that class.
            const bool viaReference = ref.viaReference[k];
            if (viaReference && kind != "persistent")
                fail(p.name + " is not a reference to a persistent object (" + ref.text + ")");
            if (!viaReference && kind != "serial")
                fail(p.name + " is not an embedded object (" + ref.text + ")");
            step.reference = viaReference;
            cls = p.type;
        }
        col.steps.append(step);
        col.type = p.type;
    }
    col.numeric = schema.numeric(col.type);
    return col;
}

// Reads the value of a bound column for one row. Its columns must be in the order of
// Statement::refs, since conditions, sort terms and the select list all hold indices into that
// list.
struct Evaluator
{
    Schema &schema;
    QByteArray table;
    QList<BoundColumn> columns;

    std::optional<QList<QByteArray>> fields(const QByteArray &list)
    {
        auto items = serverlist::items(list);
        if (!items)
            return std::nullopt;
        QList<QByteArray> out;
        for (const auto &i : *items)
            out.append(i.value);
        return out;
    }

    // Fetches a referenced object by its id. If none is stored, the data is empty and the rest of
    // the path reads as NULL instead of failing the query.
    QByteArray objectData(const QByteArray &cls, const QByteArray &id)
    {
        const Schema::Layout &l = schema.layout(cls);
        const QByteArray ns = Store::globalNamespace(schema.nameSpace(), l.global);
        return schema.store().get(ns, l.global, collation::encode({id})).value_or(QByteArray());
    }

    // Walks the path from the row's list. With Home at position 4 of the row and the next name at
    // position 2 of its class, the result is item 2 of the list held in item 4. An arrow instead
    // takes the item as an id and loads that object's list.
    QByteArray value(int column, const QByteArray &id, const QByteArray &rowData)
    {
        const BoundColumn &c = columns[column];
        if (c.steps.isEmpty())
            return id;
        QByteArray data = rowData;
        QByteArray cls = table;
        for (int k = 0; k < c.steps.size(); ++k) {
            const BoundStep &s = c.steps[k];
            const int pos = schema.layout(cls).position.value(s.upperName, 0);
            const auto items = fields(data);
            // Data that is no valid list, a property without a position and a list shorter than
            // the position all give NULL. Rows saved before a property was added thus still read.
            const QByteArray v = items && pos >= 1 && pos <= items->size() ? (*items)[pos - 1] : QByteArray();
            if (k + 1 == c.steps.size())
                return v;
            // A NULL reference or embedded object makes everything beyond it NULL, without a
            // lookup in the store.
            if (v.isEmpty())
                return {};
            const PropertyInfo p = schema.property(cls, s.upperName);
            cls = p.type;
            data = s.reference ? objectData(cls, v) : v;
        }
        return {};
    }
};

// SQL's truth values: a comparison with NULL is unknown.
enum class Truth { False, True, Unknown };

// Unknown stays Unknown, so NOT (Name = 'X') does not select rows whose Name is NULL.
Truth negate(Truth t) { return t == Truth::Unknown ? t : t == Truth::True ? Truth::False : Truth::True; }

// The default collation of string fields: upper case, trailing blanks dropped.
QByteArray sqlUpper(const QByteArray &v)
{
    QByteArray u = v.toUpper();
    while (!u.isEmpty() && (u.back() == ' ' || u.back() == '\t'))
        u.chop(1);
    return u;
}

// Gives below, equal or above 0. As text, 'Smith ' and 'SMITH' are equal because both are folded
// first; as numbers, 10 is above 9.
int compareValues(const QByteArray &a, const QByteArray &b, bool numeric)
{
    if (numeric)
        return Number::parse(a).compare(Number::parse(b));
    const QByteArray ua = sqlUpper(a), ub = sqlUpper(b);
    return ua < ub ? -1 : ua == ub ? 0 : 1;
}

} // namespace

// The package becomes the schema, with its dots turned into underscores: A.B.C is table A_B.C. The
// package User, or no package at all, gives the schema SQLUser.
QByteArray tableName(const QByteArray &className)
{
    const qsizetype dot = className.lastIndexOf('.');
    if (dot < 0)
        return "SQLUser." + className;
    QByteArray schema = className.left(dot);
    schema.replace('.', '_');
    if (schema == "User")
        schema = "SQLUser";
    return schema + '.' + className.mid(dot + 1);
}

// Splits an argument list at the commas outside quotes and keeps each name and default; the type
// is dropped. For a:%String="x,y",&b it gives a with the default x,y and b without one. Empty
// pieces add no entry.
QList<FormalArgument> formalArguments(const QByteArray &formalSpec)
{
    QList<FormalArgument> out;
    QByteArray piece;
    bool quoted = false;
    auto flush = [&] {
        QByteArray p = piece.trimmed();
        piece.clear();
        if (p.isEmpty())
            return;
        FormalArgument a;
        const qsizetype eq = p.indexOf('=');
        QByteArray head = eq < 0 ? p : p.left(eq);
        if (eq >= 0) {
            a.defaultValue = p.mid(eq + 1);
            // The default is kept as a value and not as source text: the outer quotes go and each
            // doubled quote inside becomes one.
            if (a.defaultValue.size() >= 2 && a.defaultValue.startsWith('"') && a.defaultValue.endsWith('"'))
                a.defaultValue = a.defaultValue.mid(1, a.defaultValue.size() - 2).replace("\"\"", "\"");
        }
        const qsizetype colon = head.indexOf(':');
        a.name = (colon < 0 ? head : head.left(colon)).trimmed();
        // Leading & and * marks are how an argument is passed, not part of its name.
        while (a.name.startsWith('&') || a.name.startsWith('*'))
            a.name.remove(0, 1);
        out.append(a);
    };
    for (char c : formalSpec) {
        // A doubled quote flips the flag twice, so a comma after it is still seen as quoted.
        if (c == '"')
            quoted = !quoted;
        if (c == ',' && !quoted)
            flush();
        else
            piece += c;
    }
    // The last argument has no comma after it to flush it.
    flush();
    return out;
}

QList<Row> select(Store &store, const QByteArray &nameSpace, const QByteArray &text,
                  const QHash<QByteArray, QByteArray> &hostVariables)
{
    const Statement st = Parser(text).parse();
    Schema schema(store, nameSpace);
    Evaluator ev{schema, schema.classOfTable(st.table), {}};
    // Binding in the order of refs keeps the column indices valid in both lists, and reports a bad
    // path even when the table is empty.
    for (const ColumnRef &ref : st.refs)
        ev.columns.append(bind(schema, ev.table, ref));
    const Schema::Layout &layout = schema.layout(ev.table);

    auto operandValue = [&](const Operand &o, const QByteArray &id, const QByteArray &data) {
        switch (o.kind) {
        case Operand::Column:
            return ev.value(o.column, id, data);
        case Operand::Host:
            // A host variable that was not supplied gives an empty value, so its comparison is
            // Unknown like one with NULL.
            return hostVariables.value(o.value);
        case Operand::Literal:
            break;
        }
        return o.value;
    };
    std::function<Truth(const Condition &, const QByteArray &, const QByteArray &)> test =
        [&](const Condition &c, const QByteArray &id, const QByteArray &data) -> Truth {
        switch (c.kind) {
        case Condition::And:
        case Condition::Or: {
            // Three-valued: a deciding term (False for AND, True for OR) ends the walk; else
            // any Unknown term makes the whole Unknown.
            const Truth decides = c.kind == Condition::And ? Truth::False : Truth::True;
            Truth result = c.kind == Condition::And ? Truth::True : Truth::False;
            for (const auto &term : c.terms) {
                const Truth t = test(*term, id, data);
                if (t == decides)
                    return t;
                if (t == Truth::Unknown)
                    result = Truth::Unknown;
            }
            return result;
        }
        case Condition::Not:
            return negate(test(*c.left, id, data));
        case Condition::Compare:
            break;
        }
        const QByteArray a = operandValue(c.a, id, data);
        const QByteArray b = operandValue(c.b, id, data);
        if (a.isEmpty() || b.isEmpty())
            return Truth::Unknown; // NULL
        // One numeric column is enough to compare both sides as numbers. A numeric column holding
        // 51000 is then above the literal '9999', which as text would sort after it.
        const bool numeric = (c.a.kind == Operand::Column && ev.columns[c.a.column].numeric)
                          || (c.b.kind == Operand::Column && ev.columns[c.b.column].numeric);
        bool r = false;
        // %STARTSWITH ignores case and trailing blanks as = does, while [ looks for the exact
        // bytes and so is case-sensitive.
        if (c.op == "%STARTSWITH")
            r = sqlUpper(a).startsWith(sqlUpper(b));
        else if (c.op == "[")
            r = a.contains(b);
        else {
            const int cmp = compareValues(a, b, numeric);
            r = c.op == "=" ? cmp == 0 : c.op == "<>" ? cmp != 0 : c.op == "<" ? cmp < 0 : c.op == "<=" ? cmp <= 0
                : c.op == ">" ? cmp > 0 : cmp >= 0;
        }
        return r ? Truth::True : Truth::False;
    };

    struct Candidate
    {
        QByteArray id;
        QByteArray data;
    };
    // Lists whose length is not known ahead grow in blocks rather than moving every row to a
    // larger array, and every list of the run is freed a piece at a time: no stretch of the
    // query's work without a step grows with the number of rows.
    std::deque<Candidate> found;
    // The walk starts from an empty subscript and follows the first-level subscripts, each of
    // which is one row. The value at the global's root, where the demo data keeps its count, is
    // not visited.
    const QByteArray ns = Store::globalNamespace(nameSpace, layout.global);
    QByteArray child;
    while (auto next = store.order(ns, layout.global, QByteArray(), child, 1)) {
        steps::step();
        child = *next;
        Candidate c{collation::decode(child).value(0), store.get(ns, layout.global, child).value_or(QByteArray())};
        // Only True keeps a row; False and Unknown both drop it.
        if (!st.where || test(*st.where, c.id, c.data) == Truth::True)
            found.push_back(std::move(c));
    }

    if (!st.order.isEmpty()) {
        // Sort keys are read once per row. Row numbers are sorted, ties in row (id) order, so
        // the sort moves plain numbers and needs no buffer of rows.
        std::vector<QList<QByteArray>> keys;
        keys.reserve(found.size());
        std::vector<qsizetype> order;
        order.reserve(found.size());
        for (const Candidate &c : found) {
            steps::step();
            QList<QByteArray> k;
            for (const OrderTerm &t : st.order)
                k.append(ev.value(t.column, c.id, c.data));
            order.push_back(qsizetype(keys.size()));
            keys.push_back(std::move(k));
        }
        // Terms are compared in the order written, and the first that differs decides. The final
        // comparison of row numbers leaves no two rows equal, so the result does not depend on how
        // std::sort treats ties.
        std::sort(order.begin(), order.end(), [&](qsizetype x, qsizetype y) {
            steps::step();
            for (int k = 0; k < st.order.size(); ++k) {
                const QByteArray &a = keys[size_t(x)][k], &b = keys[size_t(y)][k];
                int cmp = 0;
                // Settled before compareValues(), so NULL does not compare as zero or as an
                // ordinary text. The direction below applies to it as well: NULLs come first
                // ascending and last descending.
                if (a.isEmpty() || b.isEmpty())
                    cmp = a.isEmpty() == b.isEmpty() ? 0 : a.isEmpty() ? -1 : 1; // NULL first
                else
                    cmp = compareValues(a, b, ev.columns[st.order[k].column].numeric);
                if (cmp != 0)
                    return st.order[k].descending ? cmp > 0 : cmp < 0;
            }
            // Not turned round by DESC: rows with equal keys keep ascending row order in both
            // directions.
            return x < y;
        });
        // The keys have done their work once the row numbers are in order, and they are freed
        // before the second list of rows is built.
        steps::releaseInSteps(keys);
        std::deque<Candidate> sorted;
        for (const qsizetype r : order) {
            steps::step();
            // Rows are moved, not copied, so found holds only emptied entries afterwards. They are
            // released before the swap puts the sorted rows in their place.
            sorted.push_back(std::move(found[size_t(r)]));
        }
        steps::releaseInSteps(found);
        found.swap(sorted);
    }

    QList<Row> rows;
    rows.reserve(qsizetype(found.size()));
    for (const Candidate &c : found) {
        steps::step();
        Row row;
        // Values are read from the kept row data in select-list order, so a column named twice
        // fills two cells and a NULL one gives an empty cell.
        for (int col : st.selected)
            row.append(ev.value(col, c.id, c.data));
        rows.append(std::move(row));
    }
    steps::releaseInSteps(found);
    return rows;
}

} // namespace devserver::sql
