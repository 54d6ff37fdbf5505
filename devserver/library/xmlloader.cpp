#include "devserver/library/xmlloader.h"

#include "devserver/lang/interpreter.h"
#include "devserver/lang/intrinsics.h"
#include "devserver/lang/job.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/fileroot.h"
#include "devserver/library/importguard.h"
#include "devserver/library/library.h"
#include "devserver/library/literalreference.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QXmlStreamReader>

#include <functional>
#include <stdexcept>
#include <vector>

namespace devserver::library {

using namespace dictionary;

namespace {

constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;
constexpr int MaxDepth = 128;

// One element of the document.
struct Element
{
    QString tag;
    QList<QPair<QString, QString>> attributes;
    QString text; // every character inside, CDATA included
    QString cdata; // the CDATA sections only: a body's text, apart from the layout around it
    bool hasCData = false;
    std::vector<Element> children;
    qint64 line = 0;

    QString attribute(const QString &name) const
    {
        for (const auto &a : attributes)
            if (a.first == name)
                return a.second;
        return {};
    }
    bool hasAttribute(const QString &name) const
    {
        for (const auto &a : attributes)
            if (a.first == name)
                return true;
        return false;
    }
    const QString &body() const { return hasCData ? cdata : text; }
    const Element *child(const QString &name) const
    {
        for (const Element &c : children)
            if (c.tag == name)
                return &c;
        return nullptr;
    }
};

// A fault that refuses the whole document.
struct Refusal : std::runtime_error
{
    explicit Refusal(const QByteArray &text) : std::runtime_error(text.toStdString()) {}
};

Element parse(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    reader.setEntityExpansionLimit(4096);
    Element root;
    std::vector<Element *> open;
    bool haveRoot = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            throw Refusal("line " + QByteArray::number(reader.lineNumber())
                          + ": the document has a DOCTYPE, which is not loaded");
        case QXmlStreamReader::StartElement: {
            if (open.size() >= size_t(MaxDepth))
                throw Refusal("line " + QByteArray::number(reader.lineNumber()) + ": elements nest deeper than "
                              + QByteArray::number(MaxDepth));
            Element *e = nullptr;
            if (open.empty()) {
                if (haveRoot)
                    throw Refusal("a second root element");
                haveRoot = true;
                e = &root;
            } else {
                open.back()->children.emplace_back();
                e = &open.back()->children.back();
            }
            e->tag = reader.name().toString();
            e->line = reader.lineNumber();
            for (const QXmlStreamAttribute &a : reader.attributes())
                e->attributes.append({a.name().toString(), a.value().toString()});
            open.push_back(e);
            break;
        }
        case QXmlStreamReader::EndElement:
            open.pop_back();
            break;
        case QXmlStreamReader::Characters:
            if (!open.empty()) {
                open.back()->text += reader.text();
                if (reader.isCDATA()) {
                    open.back()->cdata += reader.text();
                    open.back()->hasCData = true;
                }
            }
            break;
        case QXmlStreamReader::EntityReference:
            throw Refusal("line " + QByteArray::number(reader.lineNumber()) + ": the entity '"
                          + reader.name().toUtf8() + "' is not defined");
        default:
            break;
        }
    }
    if (reader.hasError())
        throw Refusal("line " + QByteArray::number(reader.lineNumber()) + ": " + reader.errorString().toUtf8());
    if (!haveRoot || root.tag != QLatin1String("Export"))
        throw Refusal("the document is not an export: its root is not Export");
    return root;
}

// Text in the server's code page; a character it cannot hold refuses the document.
QByteArray serverText(const QString &text)
{
    QStringEncoder encoder(serverCodePage().constData());
    if (!encoder.isValid())
        return text.toLatin1();
    QByteArray out = encoder.encode(text);
    if (encoder.hasError())
        throw Refusal("the text '" + text.left(40).toUtf8() + "' holds characters the server's code page cannot hold");
    return out;
}

// The lines of a body, each ended by CR LF, LF or CR; a last line without an end counts too.
QList<QByteArray> bodyLines(const QString &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] != u'\r' && text[k] != u'\n')
            continue;
        lines.append(serverText(text.mid(start, k - start)));
        if (text[k] == u'\r' && k + 1 < text.size() && text[k + 1] == u'\n')
            ++k;
        start = k + 1;
    }
    if (start < text.size())
        lines.append(serverText(text.mid(start)));
    return lines;
}

// A body written after one line feed, as exports write CDATA sections: without it.
QString bodyText(const QString &text)
{
    if (text.startsWith(QLatin1String("\r\n")))
        return text.mid(2);
    return text.startsWith(u'\n') || text.startsWith(u'\r') ? text.mid(1) : text;
}

// The collection a member element joins below a definition of each kind.
QByteArray memberCollection(KindId owner, const QString &tag)
{
    static const QHash<QString, QByteArray> classMembers = {
        {"Property", "Properties"},   {"Method", "Methods"},   {"Parameter", "Parameters"},
        {"Query", "Queries"},         {"Index", "Indices"},    {"ForeignKey", "ForeignKeys"},
        {"Trigger", "Triggers"},      {"XData", "XDatas"},     {"Projection", "Projections"},
        {"UDLText", "UDLTexts"},      {"Storage", "Storages"},
    };
    static const QHash<QString, QByteArray> storageMembers = {
        {"Data", "Data"}, {"Index", "Indices"}, {"SQLMap", "SQLMaps"}, {"Property", "Properties"}};
    static const QHash<QString, QByteArray> mapMembers = {
        {"Data", "Data"}, {"RowIdSpec", "RowIdSpecs"}, {"Subscript", "Subscripts"}};
    switch (owner) {
    case KindId::Class:
        return classMembers.value(tag);
    case KindId::Property:
        return tag == QLatin1String("UDLText") ? "UDLTexts" : QByteArray();
    case KindId::Storage:
        return storageMembers.value(tag);
    case KindId::StorageData:
        return tag == QLatin1String("Value") ? "Values" : QByteArray();
    case KindId::SQLMap:
        return mapMembers.value(tag);
    case KindId::SQLMapSub:
        return tag == QLatin1String("Invalidcondition") ? "Invalidconditions"
            : tag == QLatin1String("Accessvar")         ? "Accessvars"
                                                        : QByteArray();
    default:
        return {};
    }
}

KindId collectionKind(KindId owner, const QByteArray &collection)
{
    return kind(owner).collection(collection)->kind;
}

void fill(Context &ctx, DictObject &definition, const Element &element)
{
    const Kind &k = definition.kind();
    int position = 0;
    for (const Element &child : element.children) {
        if (k.hasParameters && child.tag == QLatin1String("Parameter")) {
            definition.setParameter(serverText(child.attribute("name")), serverText(child.attribute("value")));
            continue;
        }
        const QByteArray collection = memberCollection(definition.kindId(), child.tag);
        if (!collection.isEmpty() && child.hasAttribute("name")) {
            const QByteArray name = serverText(child.attribute("name"));
            if (name.isEmpty())
                throw Refusal("line " + QByteArray::number(child.line) + ": a " + child.tag.toUtf8() + " without a name");
            DictObjectP member = DictObject::make(ctx, collectionKind(definition.kindId(), collection), name);
            fill(ctx, *member, child);
            ++position;
            if (member->kind().keyword("SequenceNumber") && !child.child("SequenceNumber"))
                member->setKeyword("SequenceNumber", QByteArray::number(position));
            if (!definition.insertMember(collection, member))
                throw Refusal("line " + QByteArray::number(child.line) + ": " + child.tag.toUtf8() + " cannot stand here");
            continue;
        }
        const QByteArray tag = child.tag.toUtf8();
        if (k.stream(tag)) {
            QByteArray text;
            for (const QByteArray &line : bodyLines(child.body()))
                text += line + "\r\n";
            definition.streamData(tag)->text = text;
        } else if (k.keyword(tag)) {
            definition.setKeyword(tag, serverText(child.text));
        }
        // Anything else is a keyword this server does not keep.
    }
}

// What one item of the document does once the whole document was read.
struct Item
{
    QByteArray line; // "Loading class X" ...
    QByteArray failure; // why the item is not loaded (the rest of the document is)

    static Item failed(const QByteArray &line, const QByteArray &why)
    {
        Item item;
        item.line = line;
        item.failure = why;
        return item;
    }
    std::function<void()> write;
    QByteArray className; // to compile
    QByteArray routine, extension; // to check
    QList<QByteArray> routineLines;
};

Item classItem(Interpreter &i, const Element &e)
{
    const QByteArray name = serverText(e.attribute("name"));
    if (!isValidClassName(name))
        throw Refusal("line " + QByteArray::number(e.line) + ": '" + name + "' is not a class name");
    if (QByteArray why = refusedImportClass(*i.environment().store, i.nameSpace(), name); !why.isEmpty())
        return Item::failed("Loading class " + name, why);
    auto ctx = std::make_shared<Context>(contextFor(i));
    DictObjectP definition = DictObject::make(*ctx, KindId::Class, name);
    fill(*ctx, *definition, e);
    Item item;
    item.line = "Loading class " + name;
    item.className = name;
    item.write = [ctx, definition, name] {
        // A class earlier in the document may be this one's case twin.
        if (QByteArray why = refusedImportClass(ctx->store, ctx->nameSpace, name); !why.isEmpty())
            throw std::runtime_error(why.toStdString());
        ctx->store.kill(ctx->nameSpace, DefinitionGlobal, collation::encode({name}));
        ctx->store.kill(ctx->nameSpace, CompiledGlobal, collation::encode({name}));
        const QByteArray sc = definition->save(*ctx);
        if (!status::isOk(sc))
            throw std::runtime_error(status::errorText(sc).toStdString());
    };
    return item;
}

Item routineItem(const Element &e)
{
    const QByteArray name = serverText(e.attribute("name"));
    const QByteArray type = e.hasAttribute("type") ? serverText(e.attribute("type")).toUpper() : QByteArray("MAC");
    if (!isRoutineFile(name, type))
        throw Refusal("line " + QByteArray::number(e.line) + ": '" + name + '.' + type + "' is not a routine");
    if (QByteArray why = refusedImportRoutine(name, type); !why.isEmpty())
        return Item::failed("Loading routine " + name + '.' + type, why);
    QList<QByteArray> lines = bodyLines(bodyText(e.body()));
    Item item;
    item.line = "Loading routine " + name + '.' + type;
    item.routine = name;
    item.extension = type;
    item.routineLines = lines;
    return item;
}

Item cspItem(Interpreter &i, const Element &e)
{
    const QByteArray name = serverText(e.attribute("name"));
    QByteArray application = serverText(e.attribute("application"));
    if (!application.isEmpty() && !application.endsWith('/'))
        application += '/';
    const QByteArray url = application.isEmpty() ? name : application + name;
    const auto file = url.startsWith('/') && !name.isEmpty() ? pageFile(i, url) : std::nullopt;
    if (!file)
        throw Refusal("line " + QByteArray::number(e.line) + ": no application serves the page '" + url
                      + "' inside its folder");
    QByteArray text;
    for (const QByteArray &line : bodyLines(bodyText(e.body())))
        text += line + "\r\n";
    const QString local = file->local;
    Item item;
    item.line = "Loading CSP page " + url;
    item.write = [local, text, url] {
        QDir().mkpath(QFileInfo(local).path());
        QFile out(local);
        if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size())
            throw std::runtime_error(("cannot write the page " + url).toStdString());
    };
    return item;
}

QByteArray subscriptOf(const Element &e)
{
    return e.tag == QLatin1String("SubBase64") ? QByteArray::fromBase64(e.text.trimmed().toLatin1()) : serverText(e.text);
}

Item globalItem(Interpreter &i, const Element &e)
{
    const Element *top = e.child("Node");
    const Element *sub = top ? top->child("Sub") : nullptr;
    const QByteArray reference = sub ? serverText(sub->text) : QByteArray();
    const auto ref = literalReference(reference, i.nameSpace());
    if (!ref || !ref->global)
        throw Refusal("line " + QByteArray::number(e.line) + ": '" + reference
                      + "' is not a global reference with literal subscripts");
    if (QByteArray why = refusedImportGlobal(ref->name); !why.isEmpty())
        return Item::failed("Loading global " + reference, why);
    auto nodes = std::make_shared<QList<std::pair<Ref, QByteArray>>>();
    std::function<void(const Element &, const Ref &, bool)> collect = [&](const Element &node, const Ref &at, bool isTop) {
        Ref own = at;
        for (const Element &c : node.children) {
            if (!isTop && (c.tag == QLatin1String("Sub") || c.tag == QLatin1String("SubBase64"))) {
                own = at;
                own.subs.append(subscriptOf(c));
            } else if (c.tag == QLatin1String("Data") || c.tag == QLatin1String("DataBase64")) {
                nodes->append({own, c.tag == QLatin1String("Data") ? serverText(c.text)
                                                                   : QByteArray::fromBase64(c.text.trimmed().toLatin1())});
            } else if (c.tag == QLatin1String("Node")) {
                collect(c, own, false);
            }
        }
    };
    collect(*top, *ref, true);
    const Ref root = *ref;
    Item item;
    item.line = "Loading global " + reference;
    item.write = [&i, root, nodes] {
        i.kill(root);
        for (const auto &[node, value] : *nodes)
            i.set(node, Value(value));
    };
    return item;
}

void say(Interpreter &i, const QByteArray &line) { i.write("\r\n" + line); }

} // namespace

int loadXmlFile(Interpreter &i, const QByteArray &fileName, const QByteArray &flags)
{
    int errors = 0;
    const auto fail = [&](const QByteArray &text) {
        say(i, "ERROR: " + text);
        ++errors;
    };
    const auto finish = [&] {
        say(i, "Load finished with " + QByteArray::number(errors) + " error(s).");
        return errors;
    };
    say(i, "Load started: " + fileName);
    const auto path = files::resolve(i.environment().fileRoot, fileName);
    QFile file(path ? path->local : QString());
    if (!path || !QFileInfo(path->local).isFile() || !file.open(QIODevice::ReadOnly)) {
        fail("the file '" + fileName + "' does not exist");
        return finish();
    }
    if (file.size() > MaxDocumentBytes) {
        fail("the file '" + fileName + "' is larger than " + QByteArray::number(MaxDocumentBytes) + " bytes");
        return finish();
    }
    std::vector<Item> items;
    try {
        const Element root = parse(file.readAll());
        for (const Element &e : root.children) {
            if (e.tag == QLatin1String("Class"))
                items.push_back(classItem(i, e));
            else if (e.tag == QLatin1String("Routine"))
                items.push_back(routineItem(e));
            else if (e.tag == QLatin1String("CSP"))
                items.push_back(cspItem(i, e));
            else if (e.tag == QLatin1String("Global"))
                items.push_back(globalItem(i, e));
            else
                throw Refusal("line " + QByteArray::number(e.line) + ": " + e.tag.toUtf8() + " elements are not loaded");
        }
    } catch (const Refusal &refusal) {
        fail(QByteArray(refusal.what()) + "; nothing was loaded");
        return finish();
    }

    const bool compile = flags.contains('c') || flags.contains('C');
    QList<QByteArray> classes;
    for (Item &item : items) {
        say(i, item.line);
        if (!item.failure.isEmpty()) {
            fail(item.failure);
            continue;
        }
        try {
            if (!item.routine.isEmpty()) {
                QList<QByteArray> output;
                errors += loadRoutine(i, item.routine, item.extension, item.routineLines, compile, output);
                for (const QByteArray &line : output)
                    say(i, line);
            } else {
                item.write();
                if (!item.className.isEmpty())
                    classes.append(item.className);
            }
        } catch (const ObjectScriptError &error) {
            if (error.text().startsWith("<INTERRUPT>"))
                throw;
            fail(item.line.mid(8) + ": " + error.text());
        } catch (const std::runtime_error &error) {
            fail(item.line.mid(8) + ": " + error.what());
        }
    }
    if (compile && !classes.isEmpty()) {
        ClassCompiler compiler(*i.environment().store, i.nameSpace(), [&i](const QByteArray &line) { say(i, line); });
        errors += compiler.compile(classes, flags);
    }
    return finish();
}

} // namespace devserver::library
