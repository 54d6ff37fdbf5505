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
#include "devserver/store/steps.h"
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
// Elements of one document and attributes of one element: documents past them are refused
// before the work and memory they would take grow with them.
constexpr qint64 MaxElements = 2000000;
constexpr int MaxAttributes = 100;
// Bytes of the file read at a time.
constexpr qint64 ReadPiece = 64 * 1024;

// A fault that refuses the whole document.
struct Refusal : std::runtime_error
{
    explicit Refusal(const QByteArray &text) : std::runtime_error(text.toStdString()) {}
};

// One element of the document, its text already in the server's code page.
struct Element
{
    QString tag;
    QList<QPair<QString, QByteArray>> attributes;
    QByteArray text; // every character inside, CDATA included
    QList<QPair<qsizetype, qsizetype>> cdata; // where the CDATA sections lie in text
    std::vector<Element> children;
    qint64 line = 0;

    QByteArray attribute(const QString &name) const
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
    // A body's text: the CDATA sections only, apart from the layout around them.
    QByteArray body() const
    {
        if (cdata.isEmpty())
            return text;
        if (cdata.size() == 1)
            return text.mid(cdata[0].first, cdata[0].second);
        QByteArray out;
        for (const auto &[at, length] : cdata)
            out += QByteArrayView(text).sliced(at, length);
        return out;
    }
    const Element *child(const QString &name) const
    {
        for (const Element &c : children)
            if (c.tag == name)
                return &c;
        return nullptr;
    }
};

// Counts the start tags of the document and the attributes of each in the raw bytes, before the
// XML reader sees them, and refuses the document past the caps.
class MarkupCounter
{
public:
    void feed(const QByteArray &bytes)
    {
        for (const char c : bytes) {
            if (c == '\n')
                ++FLine;
            switch (FState) {
            case State::Text:
                if (c == '<')
                    FState = State::Open;
                break;
            case State::Open:
                if (c == '!') {
                    FState = State::Bang;
                    FBang.clear();
                } else if (c == '?') {
                    FState = State::Instruction;
                } else if (c == '/') {
                    FState = State::EndTag;
                } else {
                    if (++FElements > MaxElements)
                        throw Refusal("the document has more than " + QByteArray::number(MaxElements)
                                      + " elements; it is not loaded");
                    FAttributes = 0;
                    FState = c == '>' ? State::Text : State::Tag;
                }
                break;
            case State::Bang:
                FBang += c;
                if (FBang == "--") {
                    FState = State::Comment;
                    FMatched = 0;
                } else if (FBang == "[CDATA[") {
                    FState = State::CData;
                    FMatched = 0;
                } else if (!QByteArray("--").startsWith(FBang) && !QByteArray("[CDATA[").startsWith(FBang)) {
                    FState = c == '>' ? State::Text : State::Declaration;
                }
                break;
            case State::Tag:
                if (c == '"' || c == '\'') {
                    FQuote = c;
                    FState = State::Quoted;
                } else if (c == '=') {
                    if (++FAttributes > MaxAttributes)
                        throw Refusal("line " + QByteArray::number(FLine) + ": an element has more than "
                                      + QByteArray::number(MaxAttributes) + " attributes; the document is not loaded");
                } else if (c == '>') {
                    FState = State::Text;
                }
                break;
            case State::Quoted:
                if (c == FQuote)
                    FState = State::Tag;
                break;
            case State::EndTag:
            case State::Declaration:
                if (c == '>')
                    FState = State::Text;
                break;
            case State::Instruction: // ends at "?>"
                if (c == '>' && FMatched == 1)
                    FState = State::Text;
                FMatched = c == '?' ? 1 : 0;
                break;
            case State::Comment: // ends at "-->"
                if (c == '>' && FMatched >= 2)
                    FState = State::Text;
                FMatched = c == '-' ? FMatched + 1 : 0;
                break;
            case State::CData: // ends at "]]>"
                if (c == '>' && FMatched >= 2)
                    FState = State::Text;
                FMatched = c == ']' ? FMatched + 1 : 0;
                break;
            }
        }
    }

private:
    enum class State { Text, Open, Bang, Tag, Quoted, EndTag, Declaration, Instruction, Comment, CData };
    State FState = State::Text;
    QByteArray FBang;
    char FQuote = 0;
    int FMatched = 0;
    int FAttributes = 0;
    qint64 FElements = 0;
    qint64 FLine = 1;
};

// Reads the document a piece of the file at a time and hands each item (each element directly
// below the root) to `item` as soon as it is read, so that only one item's elements are held at
// once; a step between tokens lets other jobs run.
class DocumentReader
{
public:
    explicit DocumentReader(QFile &file) : FFile(file), FEncoder(serverCodePage().constData())
    {
        FReader.setEntityExpansionLimit(4096);
    }

    void read(const std::function<void(const Element &)> &item)
    {
        std::vector<Element> open; // the item being read and its open elements
        bool haveRoot = false;
        int depth = 0;
        for (;;) {
            steps::step();
            const QXmlStreamReader::TokenType token = FReader.readNext();
            ++FTokens;
            if (token == QXmlStreamReader::Invalid) {
                --FTokens;
                if (FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError && more())
                    continue;
                break;
            }
            switch (token) {
            case QXmlStreamReader::DTD:
                throw Refusal("line " + QByteArray::number(FReader.lineNumber())
                              + ": the document has a DOCTYPE, which is not loaded");
            case QXmlStreamReader::StartElement: {
                if (depth >= MaxDepth)
                    throw Refusal("line " + QByteArray::number(FReader.lineNumber()) + ": elements nest deeper than "
                                  + QByteArray::number(MaxDepth));
                ++depth;
                if (depth == 1) {
                    if (haveRoot)
                        throw Refusal("a second root element");
                    haveRoot = true;
                    if (FReader.name() != QLatin1String("Export"))
                        throw Refusal("the document is not an export: its root is not Export");
                    break;
                }
                Element e;
                e.tag = tag(FReader.name());
                e.line = FReader.lineNumber();
                for (const QXmlStreamAttribute &a : FReader.attributes())
                    e.attributes.append({tag(a.name()), text(a.value())});
                open.push_back(std::move(e));
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                if (open.size() == 1) {
                    item(open.back());
                    release(open.back());
                    open.pop_back();
                } else if (open.size() > 1) {
                    Element done = std::move(open.back());
                    open.pop_back();
                    open.back().children.push_back(std::move(done));
                }
                break;
            case QXmlStreamReader::Characters:
                if (!open.empty()) {
                    Element &e = open.back();
                    const QByteArray bytes = text(FReader.text());
                    if (FReader.isCDATA())
                        e.cdata.append({e.text.size(), bytes.size()});
                    e.text += bytes;
                }
                break;
            case QXmlStreamReader::EntityReference:
                throw Refusal("line " + QByteArray::number(FReader.lineNumber()) + ": the entity '"
                              + FReader.name().toUtf8() + "' is not defined");
            default:
                break;
            }
        }
        // Fed piece by piece, the reader cannot tell the end of the file from a pause: past the
        // root's end it is the end.
        const bool ended = haveRoot && depth == 0
            && FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        if (FReader.hasError() && !ended)
            throw Refusal("line " + QByteArray::number(FReader.lineNumber()) + ": " + FReader.errorString().toUtf8());
        if (!haveRoot)
            throw Refusal("the document is not an export: its root is not Export");
    }

private:
    // Frees a large item's elements a piece at a time.
    static void release(Element &e)
    {
        for (Element &child : e.children)
            if (!child.children.empty())
                release(child);
        steps::releaseInSteps(e.children);
    }
    // Gives the reader the next piece of the file; false at its end.
    // A token longer than a piece (a long body) makes the reader start it over with every piece:
    // the pieces grow while no token comes, so that costs a few passes, not one per piece.
    bool more()
    {
        FPiece = FTokens == 0 ? std::min(FPiece * 2, MaxDocumentBytes) : ReadPiece;
        FTokens = 0;
        const QByteArray piece = FFile.read(FPiece);
        if (piece.isEmpty())
            return false;
        FCounter.feed(piece);
        FReader.addData(piece);
        return true;
    }
    // Names come back often: one copy of each.
    QString tag(QStringView name)
    {
        const QString key = name.toString();
        auto it = FNames.constFind(key);
        if (it == FNames.constEnd())
            it = FNames.insert(key, key);
        return it.value();
    }
    // Text in the server's code page; a character it cannot hold refuses the document.
    QByteArray text(QStringView value)
    {
        if (!FEncoder.isValid())
            return value.toLatin1();
        QByteArray out = FEncoder.encode(value);
        if (FEncoder.hasError())
            throw Refusal("the text '" + value.left(40).toUtf8()
                          + "' holds characters the server's code page cannot hold");
        return out;
    }

    QFile &FFile;
    QXmlStreamReader FReader;
    QStringEncoder FEncoder;
    MarkupCounter FCounter;
    QHash<QString, QString> FNames;
    qint64 FPiece = ReadPiece / 2;
    qint64 FTokens = 1;
};

// The lines of a body, each ended by CR LF, LF or CR; a last line without an end counts too.
QList<QByteArray> bodyLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    qsizetype start = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] != '\r' && text[k] != '\n')
            continue;
        if (lines.size() % 4096 == 0)
            steps::step();
        lines.append(text.mid(start, k - start));
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
            ++k;
        start = k + 1;
    }
    if (start < text.size())
        lines.append(text.mid(start));
    return lines;
}

// A body's lines, each ended by CR LF, as one text.
QByteArray bodyStream(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    for (const QByteArray &line : bodyLines(text))
        out += line + "\r\n";
    return out;
}

// A body written after one line feed, as exports write CDATA sections: without it.
QByteArray bodyText(const QByteArray &text)
{
    if (text.startsWith("\r\n"))
        return text.mid(2);
    return text.startsWith('\n') || text.startsWith('\r') ? text.mid(1) : text;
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
            definition.setParameter(child.attribute("name"), child.attribute("value"));
            continue;
        }
        const QByteArray collection = memberCollection(definition.kindId(), child.tag);
        if (!collection.isEmpty() && child.hasAttribute("name")) {
            const QByteArray name = child.attribute("name");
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
            definition.streamData(tag)->text = bodyStream(child.body());
        } else if (k.keyword(tag)) {
            definition.setKeyword(tag, child.text);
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
    const QByteArray name = e.attribute("name");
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
    const QByteArray name = e.attribute("name");
    const QByteArray type = e.hasAttribute("type") ? e.attribute("type").toUpper() : QByteArray("MAC");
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
    const QByteArray name = e.attribute("name");
    QByteArray application = e.attribute("application");
    if (!application.isEmpty() && !application.endsWith('/'))
        application += '/';
    const QByteArray url = application.isEmpty() ? name : application + name;
    const auto file = url.startsWith('/') && !name.isEmpty() ? pageFile(i, url) : std::nullopt;
    if (!file)
        throw Refusal("line " + QByteArray::number(e.line) + ": no application serves the page '" + url
                      + "' inside its folder");
    const QByteArray text = bodyStream(bodyText(e.body()));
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
    return e.tag == QLatin1String("SubBase64") ? QByteArray::fromBase64(e.text.trimmed()) : e.text;
}

Item globalItem(Interpreter &i, const Element &e)
{
    const Element *top = e.child("Node");
    const Element *sub = top ? top->child("Sub") : nullptr;
    const QByteArray reference = sub ? sub->text : QByteArray();
    const auto ref = literalReference(reference, i.nameSpace());
    if (!ref || !ref->global)
        throw Refusal("line " + QByteArray::number(e.line) + ": '" + reference
                      + "' is not a global reference with literal subscripts");
    if (QByteArray why = refusedImportGlobal(ref->name); !why.isEmpty())
        return Item::failed("Loading global " + reference, why);
    auto nodes = std::make_shared<QList<std::pair<Ref, QByteArray>>>();
    std::function<void(const Element &, const Ref &, bool)> collect = [&](const Element &node, const Ref &at, bool isTop) {
        Ref own = at;
        steps::step();
        for (const Element &c : node.children) {
            if (!isTop && (c.tag == QLatin1String("Sub") || c.tag == QLatin1String("SubBase64"))) {
                own = at;
                own.subs.append(subscriptOf(c));
            } else if (c.tag == QLatin1String("Data") || c.tag == QLatin1String("DataBase64")) {
                nodes->append({own, c.tag == QLatin1String("Data") ? c.text : QByteArray::fromBase64(c.text.trimmed())});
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
        for (const auto &[node, value] : *nodes) {
            steps::step();
            i.set(node, Value(value));
        }
        steps::releaseInSteps(*nodes);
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
        // Every item is read before anything is written: a document that does not read writes
        // nothing. What the items write is held until the request ends, so no other job sees
        // part of the document while the loader hands the server on between slices.
        DocumentReader(file).read([&](const Element &e) {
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
        });
    } catch (const Refusal &refusal) {
        fail(QByteArray(refusal.what()) + "; nothing was loaded");
        return finish();
    }

    const bool compile = flags.contains('c') || flags.contains('C');
    QList<QByteArray> classes;
    for (Item &item : items) {
        steps::step();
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
