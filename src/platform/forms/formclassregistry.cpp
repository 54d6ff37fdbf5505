/*
 * Turns a text table of classes, types and events into lookup tables, and answers from them what a
 * class publishes, which value a property has and whether that value needs storing. Instance loads
 * the built-in table; LoadTable fills FTypes and FClasses and then resolves property kinds.
 * Published merges a class with its ancestors, and Create, Value and SetValue work from that
 * merged list. Class, type and property names are matched without regard to case but keep the
 * table's spelling. Bad table lines and unknown classes are reported as EFormError.
 */
#include "platform/forms/formclassregistry.h"

#include "platform/forms/formtext.h"

#include <QFile>

namespace {

// FTypes and FClasses are both keyed by this form, so an insert, lookup or removal with a raw name
// would miss its entry.
QByteArray Key(const QByteArray &name) { return name.toLower(); }

// Kinds of type names that need no line in the table. The kind resolution in LoadTable asks here
// first, so a table type under one of these names does not change a property's kind. Other names
// give nullopt: a "type" line then fails, while the resolution goes on to the table's types and
// classes.
std::optional<TFormTypeKind> BuiltInKind(const QByteArray &type)
{
    static const QHash<QByteArray, TFormTypeKind> kinds = {
        {"integer", TFormTypeKind::tkInteger},  {"cardinal", TFormTypeKind::tkInteger},
        {"longint", TFormTypeKind::tkInteger},  {"word", TFormTypeKind::tkInteger},
        {"byte", TFormTypeKind::tkInteger},     {"smallint", TFormTypeKind::tkInteger},
        {"shortint", TFormTypeKind::tkInteger}, {"int64", TFormTypeKind::tkInt64},
        {"char", TFormTypeKind::tkChar},        {"widechar", TFormTypeKind::tkChar},
        {"string", TFormTypeKind::tkString},    {"widestring", TFormTypeKind::tkString},
        {"single", TFormTypeKind::tkFloat},     {"double", TFormTypeKind::tkFloat},
        {"extended", TFormTypeKind::tkFloat},   {"currency", TFormTypeKind::tkFloat},
        {"tdatetime", TFormTypeKind::tkFloat},  {"boolean", TFormTypeKind::tkEnumeration},
        {"variant", TFormTypeKind::tkString},
    };
    const auto it = kinds.constFind(Key(type));
    if (it == kinds.constEnd())
        return std::nullopt;
    return *it;
}

[[noreturn]] void TableError(int line, const QString &what)
{
    throw EFormError(QStringLiteral("Class table, line %1: %2").arg(line).arg(what));
}

// Splits "Name: Type default V init V stored R readonly" into its words, keeping a bracketed
// or quoted value whole.
QByteArrayList Words(const QByteArray &text)
{
    QByteArrayList words;
    qsizetype i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ')
            ++i;
        if (i >= text.size())
            break;
        qsizetype end = i;
        // "TX default [a, b] readonly" gives TX, default, [a, b] and readonly: the blank inside
        // the brackets does not split. Without a closing bracket or quote the value runs to the
        // end of the text.
        if (text[i] == '[') {
            end = text.indexOf(']', i);
            end = end < 0 ? text.size() : end + 1;
        } else if (text[i] == '\'') {
            end = text.indexOf('\'', i + 1);
            end = end < 0 ? text.size() : end + 1;
        } else {
            while (end < text.size() && text[end] != ' ')
                ++end;
        }
        words.append(text.mid(i, end - i));
        i = end;
    }
    return words;
}

// Wraps the text as the one property of a minimal object, so that values in the table have exactly
// the syntax of form text and share its parser. The text must hold a value, because the first
// property is taken unchecked.
TFormValue ParseValue(const QByteArray &text)
{
    const TFormObject o = TFormText::Read("object X: T\r\nV = " + text + "\r\nend\r\n");
    return o.Properties.first().Value;
}

} // namespace

// The table is loaded on the first call and the registry is never deleted, so it can be used until
// the process ends. When loading throws, the static stays uninitialized and the next call tries
// again.
TFormClassRegistry &TFormClassRegistry::Instance()
{
    static TFormClassRegistry *registry = [] {
        auto *r = new TFormClassRegistry;
        const QByteArray table = BuiltInTable();
        QByteArrayList others;
        for (const QByteArray &line : table.split('\n'))
            if (line.startsWith("unit ")) {
                const QByteArray unit = line.mid(5).trimmed();
                if (unit != "studio" && !others.contains(unit))
                    others.append(unit);
            }
        // LoadTable ends by resolving every registered class, so a property type that just unit
        // studio declares raises already in this first pass.
        r->LoadTable(table, others);
        // The component library of designed forms has data-aware classes of its own under these
        // names.
        r->Unregister("TDBEdit");
        r->Unregister("TCustomDBGrid");
        r->LoadTable(table, {"studio"});
        return r;
    }();
    return *registry;
}

// Q_INIT_RESOURCE declares a function of the global namespace and so must not be used inside
// another one; hence this helper stands outside the unnamed namespace. The call keeps the resource
// available when the code is linked from a static library.
static void InitFormClassesResource() { Q_INIT_RESOURCE(formclasses); }

QByteArray TFormClassRegistry::BuiltInTable()
{
    InitFormClassesResource();
    QFile file(QStringLiteral(":/forms/formclasses.txt"));
    if (!file.open(QIODevice::ReadOnly))
        throw EFormError(QStringLiteral("The class table of designed forms is missing."));
    return file.readAll();
}

// Takes the types, events and classes of the given units, or of all units when the list is empty,
// on top of what is already registered; an entry of the same name is replaced whole. The entries
// go in while the lines are read, so an error leaves the earlier lines registered.
void TFormClassRegistry::LoadTable(const QByteArray &table, const QByteArrayList &units)
{
    QHash<QByteArray, QList<TFormPropertyInfo>> groups;
    // Lines before the first "unit" header count as unit library.
    QByteArray unit = "library";
    // At most one of target and listTarget is set: the last unindented line decides where the
    // indented lines after it go.
    QList<TFormPropertyInfo> *target = nullptr; // property lines go here
    QByteArrayList *listTarget = nullptr;
    QByteArrayList dummyList;
    QList<TFormPropertyInfo> dummyProps; // a class of a unit not taken
    const QList<QByteArray> lines = table.split('\n');
    // Reads unit by reference, so the answer follows the latest "unit" header.
    auto taken = [&] { return units.isEmpty() || units.contains(unit); };
    for (int n = 0; n < lines.size(); ++n) {
        const QByteArray &raw = lines[n];
        if (raw.trimmed().startsWith('#'))
            continue;
        const bool indented = raw.startsWith(' ');
        // Trimming also drops the carriage return that splitting at the line feed leaves in a CRLF
        // table.
        const QByteArray line = raw.trimmed();
        if (line.isEmpty())
            continue;
        const int lineNo = n + 1;
        if (indented) {
            if (listTarget) {
                for (const QByteArray &w : line.simplified().split(' '))
                    listTarget->append(w);
                continue;
            }
            if (!target)
                TableError(lineNo, QStringLiteral("property outside a class"));
            if (line.startsWith("use ")) {
                const QByteArray g = line.mid(4).trimmed();
                if (!groups.contains(g))
                    TableError(lineNo, QStringLiteral("unknown group %1").arg(QString::fromLatin1(g)));
                // Copies the group as it stands now: a group must come before its use, and lines
                // added to it later do not reach this class.
                target->append(groups.value(g));
                continue;
            }
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0)
                TableError(lineNo, QStringLiteral("'Name: Type' expected"));
            TFormPropertyInfo p;
            p.Name = line.left(colon).trimmed();
            const QByteArrayList words = Words(line.mid(colon + 1));
            if (words.isEmpty())
                TableError(lineNo, QStringLiteral("type expected"));
            p.TypeName = words[0];
            // For "Integer default 100 stored always", i = 1 is "default" and takes 100, the extra
            // step and the loop's own step lead to i = 3, and "stored" takes "always". A
            // "default", "init" or "stored" with nothing after it ends up in the unknown word
            // error.
            for (qsizetype i = 1; i < words.size(); ++i) {
                const QByteArray &w = words[i];
                const QByteArray next = i + 1 < words.size() ? words[i + 1] : QByteArray();
                if (w == "default" && !next.isEmpty()) {
                    p.HasDefault = true;
                    p.Default = next;
                    ++i;
                } else if (w == "init" && !next.isEmpty()) {
                    p.Initial = next;
                    ++i;
                } else if (w == "stored" && !next.isEmpty()) {
                    if (next == "always")
                        p.Stored = TFormStoredRule::srAlways;
                    else if (next == "true")
                        p.Stored = TFormStoredRule::srWhenTrue;
                    else if (next == "never")
                        p.Stored = TFormStoredRule::srNever;
                    else
                        TableError(lineNo, QStringLiteral("unknown stored rule"));
                    ++i;
                } else if (w == "readonly") {
                    p.ReadOnly = true;
                } else {
                    TableError(lineNo, QStringLiteral("unknown word %1").arg(QString::fromLatin1(w)));
                }
            }
            target->append(p);
            continue;
        }
        // An unindented line closes the class, group or list before it. This also drops the
        // pointer before a new header inserts into groups or FClasses, which could move the list
        // it points to.
        target = nullptr;
        listTarget = nullptr;
        const QByteArrayList words = line.simplified().split(' ');
        const QByteArray &word = words[0];
        if (word == "unit" && words.size() == 2) {
            unit = words[1];
        } else if (word == "group" && words.size() == 2) {
            // Groups are read whatever the unit, so that a class of a taken unit can use a group
            // declared under another one. A second header of the same name adds to the group.
            target = &groups[words[1]];
        } else if (word == "list" && words.size() == 2) {
            listTarget = &dummyList; // the lists are read by name, see the class lists below
            dummyList.clear();
        } else if (word == "type" && words.size() == 3) {
            if (!taken())
                continue;
            const auto kind = BuiltInKind(words[2]);
            if (!kind)
                TableError(lineNo, QStringLiteral("unknown kind"));
            FTypes.insert(Key(words[1]), {words[1], *kind, {}, {}, {}});
        } else if (word == "enum" && words.size() >= 3) {
            if (taken())
                FTypes.insert(Key(words[1]), {words[1], TFormTypeKind::tkEnumeration, words.mid(2), {}, {}});
        } else if (word == "set" && words.size() == 4 && words[2] == "of") {
            if (taken())
                FTypes.insert(Key(words[1]), {words[1], TFormTypeKind::tkSet, {}, words[3], {}});
        } else if (word == "event" && words.size() >= 2) {
            if (!taken())
                continue;
            // The name ends at the first blank, so the opening parenthesis has to be set off from
            // it by one.
            TFormTypeInfo type{words[1], TFormTypeKind::tkMethod, {}, {}, {}};
            const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
            if (open >= 0 && close > open) {
                // Splitting an empty text still gives one empty group, which has no colon and
                // raises; an event without parameters is therefore written without parentheses.
                for (const QByteArray &group : line.mid(open + 1, close - open - 1).split(';')) {
                    const qsizetype colon = group.indexOf(':');
                    if (colon < 0)
                        TableError(lineNo, QStringLiteral("'Name: Type' expected"));
                    QByteArray names = group.left(colon).trimmed();
                    QByteArray modifier;
                    for (const char *m : {"var ", "const ", "out "})
                        if (names.startsWith(m)) {
                            modifier = QByteArray(m).trimmed();
                            names = names.mid(modifier.size()).trimmed();
                        }
                    // "var X, Y: Integer" gives two parameters, X and Y, both with the modifier
                    // var and the type Integer.
                    for (const QByteArray &name : names.split(','))
                        type.Parameters.append({modifier, name.trimmed(), group.mid(colon + 1).trimmed()});
                }
            }
            FTypes.insert(Key(words[1]), type);
        } else if (word == "class" && words.size() >= 2) {
            if (!taken()) {
                // The property lines of a skipped class are still parsed, so their syntax errors
                // are reported, but they land in a list that is thrown away.
                target = &dummyProps;
                dummyProps.clear();
                continue;
            }
            TFormClassDescriptor d;
            d.Name = words[1];
            d.Unit = unit;
            // The words after the name come in pairs: "class TA : TB collection TC" sets Parent to
            // TB and ItemClass to TC. The colon needs a blank on both sides. Parent is not checked
            // here, so a class may precede its parent in the table.
            for (qsizetype i = 2; i + 1 < words.size(); i += 2) {
                if (words[i] == ":")
                    d.Parent = words[i + 1];
                else if (words[i] == "collection")
                    d.ItemClass = words[i + 1];
                else
                    TableError(lineNo, QStringLiteral("unknown word %1").arg(QString::fromLatin1(words[i])));
            }
            auto &slot = FClasses[Key(d.Name)];
            slot = d;
            // Points into FClasses and holds until the next class header inserts there.
            target = &slot.Own;
        } else {
            TableError(lineNo, QStringLiteral("unknown line"));
        }
    }
    // Kinds are resolved once every type and class is known.
    for (TFormClassDescriptor &d : FClasses) {
        // Runs over classes of earlier calls too, since this table may have replaced a type or
        // class they refer to.
        for (TFormPropertyInfo &p : d.Own) {
            if (const auto kind = BuiltInKind(p.TypeName)) {
                p.Kind = *kind;
            } else if (const TFormTypeInfo *t = Type(p.TypeName)) {
                p.Kind = t->Kind;
            } else if (Find(p.TypeName)) {
                p.Kind = TFormTypeKind::tkClass;
                // A result of an earlier call must not survive when no class in the chain names an
                // item class any more.
                p.ItemClass.clear();
                QByteArray c = p.TypeName;
                // Takes the item class of the nearest class in the parent chain that has one. The
                // guard ends the walk when parents form a circle.
                for (int guard = 0; guard < FormMaxDepth && !c.isEmpty(); ++guard) {
                    const TFormClassDescriptor *cd = Find(c);
                    if (!cd)
                        break;
                    if (!cd->ItemClass.isEmpty()) {
                        p.ItemClass = cd->ItemClass;
                        break;
                    }
                    c = cd->Parent;
                }
            } else {
                throw EFormError(QStringLiteral("Class table: type %1 of %2.%3 not found")
                                     .arg(QString::fromLatin1(p.TypeName), QString::fromLatin1(d.Name),
                                          QString::fromLatin1(p.Name)));
            }
        }
    }
}

// Returns nullptr for an unknown class. The pointer refers into FClasses, so do not keep it across
// LoadTable or Unregister.
const TFormClassDescriptor *TFormClassRegistry::Find(const QByteArray &className) const
{
    const auto it = FClasses.constFind(Key(className));
    return it == FClasses.constEnd() ? nullptr : &*it;
}

const TFormClassDescriptor &TFormClassRegistry::Get(const QByteArray &className) const
{
    if (const TFormClassDescriptor *d = Find(className))
        return *d;
    throw EFormError(QStringLiteral("Class %1 not found").arg(QString::fromLatin1(className)));
}

// Descendants keep the removed name as their Parent; Published then starts at the class below the
// gap.
bool TFormClassRegistry::Unregister(const QByteArray &className) { return FClasses.remove(Key(className)) > 0; }

QByteArrayList TFormClassRegistry::ClassNames() const
{
    QByteArrayList names;
    for (const TFormClassDescriptor &d : FClasses)
        names.append(d.Name);
    std::sort(names.begin(), names.end());
    return names;
}

// An entry of the table wins over the built-in Boolean, which is there to supply the names False
// and True.
const TFormTypeInfo *TFormClassRegistry::Type(const QByteArray &typeName) const
{
    const auto it = FTypes.constFind(Key(typeName));
    if (it != FTypes.constEnd())
        return &*it;
    if (Key(typeName) == "boolean") {
        static const TFormTypeInfo boolean{"Boolean", TFormTypeKind::tkEnumeration, {"False", "True"}, {}, {}};
        return &boolean;
    }
    return nullptr;
}

// Lists the properties from the topmost known ancestor down to the class itself; an unknown class
// raises. A missing parent or a circle of parents just ends the chain.
QList<TFormPropertyInfo> TFormClassRegistry::Published(const QByteArray &className) const
{
    QList<const TFormClassDescriptor *> chain;
    for (const TFormClassDescriptor *d = &Get(className); d; d = d->Parent.isEmpty() ? nullptr : Find(d->Parent)) {
        if (chain.size() >= FormMaxDepth || chain.contains(d))
            break;
        chain.prepend(d);
    }
    QList<TFormPropertyInfo> result;
    for (const TFormClassDescriptor *d : chain) {
        for (const TFormPropertyInfo &p : d->Own) {
            // A redeclared property replaces the inherited one whole and moves to the end: with A
            // and B in the parent and A again in the child, the result is B, A. Default, stored
            // rule and the rest are not merged.
            result.removeIf([&](const TFormPropertyInfo &q) { return q.Name.compare(p.Name, Qt::CaseInsensitive) == 0; });
            result.append(p);
        }
    }
    return result;
}

std::optional<TFormPropertyInfo> TFormClassRegistry::FindProperty(const QByteArray &className,
                                                                  const QByteArray &name) const
{
    for (const TFormPropertyInfo &p : Published(className))
        if (p.Name.compare(name, Qt::CaseInsensitive) == 0)
            return p;
    return std::nullopt;
}

// A class counts as its own ancestor. Names are compared before the lookup, so this holds for an
// unregistered class too, and a missing parent still matches by name.
bool TFormClassRegistry::InheritsFrom(const QByteArray &className, const QByteArray &ancestor) const
{
    QByteArray c = className;
    for (int guard = 0; guard < FormMaxDepth && !c.isEmpty(); ++guard) {
        if (c.compare(ancestor, Qt::CaseInsensitive) == 0)
            return true;
        const TFormClassDescriptor *d = Find(c);
        if (!d)
            return false;
        c = d->Parent;
    }
    return false;
}

// Setting the initial values through SetValue applies the stored rules, so an initial value equal
// to the default leaves no entry in the object.
TFormObject TFormClassRegistry::Create(const QByteArray &className, const QByteArray &name) const
{
    TFormObject o;
    o.ClassName = Get(className).Name;
    o.Name = name;
    for (const TFormPropertyInfo &p : Published(className)) {
        if (!p.Initial.isEmpty())
            SetValue(o, p.Name, ParseValue(p.Initial));
    }
    return o;
}

// A value held by the object comes first and needs no registered class. Otherwise the class must
// be known, or FindProperty raises; without a default the result is an empty TFormValue.
TFormValue TFormClassRegistry::Value(const TFormObject &object, const QByteArray &name) const
{
    if (const TFormProperty *p = object.Property(name))
        return p->Value;
    const auto info = FindProperty(object.ClassName, name);
    if (info && info->HasDefault)
        return ParseValue(info->Default);
    return {};
}

void TFormClassRegistry::SetValue(TFormObject &object, const QByteArray &name, const TFormValue &value) const
{
    // FindProperty raises for an unknown class, so Find is asked first; properties of such an
    // object are then stored as given.
    const auto info = Find(object.ClassName) ? FindProperty(object.ClassName, name) : std::nullopt;
    bool stored = true;
    if (info) {
        switch (info->Stored) {
        case TFormStoredRule::srNever:
            stored = false;
            break;
        case TFormStoredRule::srWhenTrue:
            stored = value.Type == TFormValueType::fvTrue;
            break;
        case TFormStoredRule::srAlways:
            break;
        // With default 100, setting 100 removes the entry and Value answers 100 from the table,
        // while 120 is stored. A string without a declared default is left out when empty; other
        // kinds without one are stored.
        case TFormStoredRule::srDefault:
            if (info->HasDefault)
                stored = !(value == ParseValue(info->Default));
            else if (info->Kind == TFormTypeKind::tkString)
                stored = !value.Chars.isEmpty();
            break;
        }
    }
    if (stored) {
        object.SetProperty(info ? info->Name : name, value);
        return;
    }
    // An older entry has to go as well, or Value would keep returning it instead of the new state.
    object.Properties.removeIf([&](const TFormProperty &p) { return p.Name.compare(name, Qt::CaseInsensitive) == 0; });
}

// Raises at the first unknown class among the descendants, depth first. The object's own class is
// not checked, so a root of an unregistered class passes.
void TFormClassRegistry::CheckClasses(const TFormObject &object) const
{
    for (const TFormObject &child : object.Children) {
        Get(child.ClassName);
        CheckClasses(child);
    }
}

namespace {

// Collects the words under "list" headers of this name in table order, ignoring units. An unknown
// name gives an empty list.
QByteArrayList NamedList(const QByteArray &listName)
{
    QByteArrayList names;
    bool inList = false;
    for (const QByteArray &raw : TFormClassRegistry::BuiltInTable().split('\n')) {
        const QByteArray &line = raw;
        if (line.trimmed().isEmpty() || line.trimmed().startsWith('#'))
            continue;
        if (!line.startsWith(' ')) {
            // Any other unindented line ends the list.
            inList = line.simplified() == "list " + listName;
            continue;
        }
        if (inList)
            for (const QByteArray &w : line.simplified().split(' '))
                names.append(w);
    }
    return names;
}

} // namespace

// NamedList reads and scans the whole table, so the result is kept after the first call. The names
// come as the table spells them and are not checked against the registry.
QByteArrayList TFormClassRegistry::StartupClasses()
{
    static const QByteArrayList names = NamedList("startup");
    return names;
}

QByteArrayList TFormClassRegistry::PaletteModuleClasses()
{
    static const QByteArrayList names = NamedList("palettemodule");
    return names;
}

// Like the other two lists, this comes from the table text and not from FClasses, so LoadTable and
// Unregister do not change it.
QByteArrayList TFormClassRegistry::ChartModuleClasses()
{
    static const QByteArrayList names = NamedList("chartmodule");
    return names;
}
