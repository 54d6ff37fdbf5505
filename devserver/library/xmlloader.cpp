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
#include "devserver/limits.h"
#include "devserver/store/collation.h"
#include "devserver/store/steps.h"
#include "devserver/store/store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringEncoder>
#include <QXmlStreamReader>
#include <QtEndian>

#include <functional>
#include <memory>
#include <optional>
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
// Bytes of the file read at a time: the reader decodes what it is given on its next token, and
// a try at a token the piece ends inside is lost work, so a piece is kept to about a slice's.
constexpr qint64 ReadPiece = 16 * 1024;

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
    // A Global item's nodes, read as they come rather than kept as elements (GlobalNodes).
    std::shared_ptr<struct GlobalNodes> nodes;
    // A Class item's definition, filled as its elements come (ClassReader).
    std::shared_ptr<struct ClassContent> content;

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
    void appendText(const QByteArray &bytes, bool isCData)
    {
        // Adjacent sections are one (a long section comes in pieces, see MarkupScanner).
        if (isCData && !cdata.isEmpty() && cdata.back().first + cdata.back().second == text.size())
            cdata.back().second += bytes.size();
        else if (isCData)
            cdata.append({text.size(), bytes.size()});
        text += bytes;
    }
    // A body's text: the CDATA sections only, apart from the layout around them.
    QByteArray body() const
    {
        if (cdata.isEmpty())
            return text;
        if (cdata.size() == 1)
            return text.mid(cdata[0].first, cdata[0].second); // shared when it is all the text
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

// Reads the raw bytes of the document as markup: counts the start tags and the attributes of each,
// and the length of each attribute value, and refuses the document past the caps (the whole file
// is counted before the XML reader sees any of it). Fed to the reader, it also cuts long runs of
// text into pieces the reader holds one at a time: a CDATA section is closed and opened again, a
// run of other text gets an empty comment, at a plain ASCII character (never inside a character's
// bytes, an entity or a line end), which changes no text the reader reports.
class MarkupScanner
{
public:
    // Cuts only documents in an encoding where ASCII stands for itself (not UTF-16 or UTF-32).
    explicit MarkupScanner(bool cut = false) : FCut(cut) {}

    void feed(const QByteArray &bytes) { scan(bytes, nullptr); }
    QByteArray cut(const QByteArray &bytes)
    {
        QByteArray out;
        out.reserve(bytes.size() + bytes.size() / CutBytes * 16 + 16);
        scan(bytes, &out);
        return out;
    }
    // Whether text in this encoding may be cut at ASCII bytes: not when the document starts with a
    // UTF-16 or UTF-32 byte order mark or a zero byte.
    static bool asciiCompatible(const QByteArray &start)
    {
        const QByteArray head = start.left(4);
        return !head.contains('\0') && !head.startsWith("\xFE\xFF") && !head.startsWith("\xFF\xFE");
    }

private:
    // The reader decodes a run of text and the loader encodes it in one go between two steps, so
    // the run is kept short.
    static constexpr qint64 CutBytes = 8 * 1024;
    static constexpr qsizetype ScanStepBytes = 4096;

    void scan(const QByteArray &bytes, QByteArray *out)
    {
        qsizetype from = 0;
        const qsizetype n = bytes.size();
        for (qsizetype k = 0; k < n; ++k) {
            // A byte at a time takes a good part of a slice for a piece of the file.
            if ((k & (ScanStepBytes - 1)) == ScanStepBytes - 1)
                steps::step();
            const char c = bytes[k];
            if (c == '\n')
                ++FLine;
            step(c);
            if (!out || !FCut)
                continue;
            const char *piece = nullptr;
            if (FState == State::CData && FMatched == 0 && c != ']') {
                if (++FRun >= CutBytes && uchar(c) < 0x80 && c != '\r')
                    piece = "]]><![CDATA[";
            } else if (FState == State::Text && FSeenMarkup) {
                if (c == '&')
                    FInEntity = true;
                else if (c == ';')
                    FInEntity = false;
                if (++FRun >= CutBytes && !FInEntity && c != ';' && uchar(c) < 0x80 && c != '\r' && c != '<')
                    piece = "<!---->";
            } else {
                FRun = 0;
            }
            if (piece) {
                out->append(bytes.constData() + from, k + 1 - from);
                out->append(piece);
                from = k + 1;
                FRun = 0;
            }
        }
        if (out)
            out->append(bytes.constData() + from, n - from);
    }

    void step(char c)
    {
        switch (FState) {
        case State::Text:
            if (c == '<') {
                FState = State::Open;
                FSeenMarkup = true;
                FInEntity = false;
            }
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
                FRun = 0;
            } else if (!QByteArray("--").startsWith(FBang) && !QByteArray("[CDATA[").startsWith(FBang)) {
                FState = c == '>' ? State::Text : State::Declaration;
            }
            break;
        case State::Tag:
            if (c == '"' || c == '\'') {
                FQuote = c;
                FState = State::Quoted;
                FValue = 0;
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
            else if (++FValue > limits::MaxStringLength)
                throw Refusal("line " + QByteArray::number(FLine) + ": an attribute value is longer than "
                              + QByteArray::number(limits::MaxStringLength) + " bytes; the document is not loaded");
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

    enum class State { Text, Open, Bang, Tag, Quoted, EndTag, Declaration, Instruction, Comment, CData };
    const bool FCut;
    State FState = State::Text;
    QByteArray FBang;
    char FQuote = 0;
    int FMatched = 0;
    int FAttributes = 0;
    qint64 FElements = 0;
    qint64 FLine = 1;
    qint64 FValue = 0; // bytes of the attribute value being read
    qint64 FRun = 0; // bytes of text since the last cut
    bool FSeenMarkup = false;
    bool FInEntity = false;
};

// The nodes of a Global item, read as its elements end: the literal reference of its first Node's
// first Sub, then each Data's value under the subscripts of the Node elements around it, packed
// (key length, key below the reference, value length, value), about as large as the data itself.
// A reference the guard refuses or a node past the limits fails the item, which is read on.
struct GlobalNodes
{
    std::optional<Ref> root;
    QByteArray reference;
    QByteArray failure; // why the item is not loaded
    // In blocks of about a megabyte: one growing block would copy all of itself each time it
    // grew, with the server held for tens of milliseconds.
    std::vector<QByteArray> packed;
    qint64 count = 0;

    static void putLength(QByteArray &out, qsizetype n)
    {
        char length[4];
        qToLittleEndian<qint32>(qint32(n), length);
        out.append(length, 4);
    }
    void add(const QByteArray &key, const QByteArray &value)
    {
        if (!failure.isEmpty())
            return;
        const qsizetype n = 8 + key.size() + value.size();
        if (packed.empty() || packed.back().size() + n > packed.back().capacity()) {
            packed.emplace_back();
            packed.back().reserve(std::max(BlockBytes, n));
        }
        QByteArray &block = packed.back();
        putLength(block, key.size());
        block += key;
        putLength(block, value.size());
        block += value;
        ++count;
    }
    void clear() { std::vector<QByteArray>().swap(packed); }
    // Calls write(key, value) for each node in document order.
    template <typename F>
    void forEach(F &&write) const
    {
        for (const QByteArray &block : packed) {
            qsizetype at = 0;
            const auto field = [&] {
                const qsizetype n = qFromLittleEndian<qint32>(block.constData() + at);
                const QByteArrayView bytes(block.constData() + at + 4, n);
                at += 4 + n;
                return bytes;
            };
            while (at < block.size()) {
                const QByteArrayView key = field();
                write(key, field());
            }
        }
    }

private:
    static constexpr qsizetype BlockBytes = 1 << 20;
};

// Reads a Global item's elements as they come (see GlobalNodes); only the Node, Sub, SubBase64,
// Data and DataBase64 elements below Node elements count, in document order.
class GlobalReader
{
public:
    GlobalReader(const QByteArray &nameSpace, GlobalNodes &nodes) : FNs(nameSpace), FNodes(nodes) {}

    void start(QStringView tag, qint64 line)
    {
        Frame f;
        f.line = line;
        const Frame *parent = FFrames.empty() ? nullptr : &FFrames.back();
        if (tag == QLatin1String("Node")) {
            if (!parent && !FSeenTop) { // the item's first Node: the reference's
                FSeenTop = true;
                f.kind = Frame::Node;
                f.top = true;
            } else if (parent && parent->kind == Frame::Node) {
                f.kind = Frame::Node;
                f.at = f.own = parent->own;
            }
        } else if (parent && parent->kind == Frame::Node) {
            if (tag == QLatin1String("Sub"))
                f.kind = Frame::Sub;
            else if (tag == QLatin1String("SubBase64"))
                f.kind = Frame::SubBase64;
            else if (tag == QLatin1String("Data"))
                f.kind = Frame::Data;
            else if (tag == QLatin1String("DataBase64"))
                f.kind = Frame::DataBase64;
        }
        FFrames.push_back(std::move(f));
    }
    void text(const QByteArray &bytes)
    {
        if (!FFrames.empty() && FFrames.back().kind >= Frame::Sub)
            FFrames.back().text += bytes;
    }
    void end()
    {
        Frame f = std::move(FFrames.back());
        FFrames.pop_back();
        if (FFrames.empty() || f.kind < Frame::Sub)
            return;
        Frame &node = FFrames.back();
        if (node.top && f.kind == Frame::Sub) {
            if (!FNodes.root && FNodes.reference.isNull())
                setReference(f.text, f.line);
            return;
        }
        if (f.kind == Frame::Sub || f.kind == Frame::SubBase64) {
            if (node.top)
                return;
            const QByteArray sub = f.kind == Frame::SubBase64 ? QByteArray::fromBase64(f.text.trimmed()) : f.text;
            node.own = node.at + collation::encode({sub});
            return;
        }
        if (!FNodes.root) {
            if (FNodes.failure.isEmpty())
                throw Refusal("line " + QByteArray::number(f.line) + ": a global's node comes before its reference");
            return;
        }
        const QByteArray value = f.kind == Frame::Data ? f.text : QByteArray::fromBase64(f.text.trimmed());
        if (FRootKey.size() + node.own.size() > limits::MaxSubscriptLength && FNodes.failure.isEmpty())
            FNodes.failure = "line " + QByteArray::number(f.line) + ": a node's subscripts are longer than "
                + QByteArray::number(limits::MaxSubscriptLength) + " bytes";
        else if (value.size() > limits::MaxStringLength && FNodes.failure.isEmpty())
            FNodes.failure = "line " + QByteArray::number(f.line) + ": a value is longer than "
                + QByteArray::number(limits::MaxStringLength) + " bytes";
        FNodes.add(node.own, value);
        if (!FNodes.failure.isEmpty())
            FNodes.clear();
    }

private:
    struct Frame
    {
        enum Kind { Other, Node, Sub, SubBase64, Data, DataBase64 } kind = Other;
        bool top = false;
        QByteArray at, own; // a Node's subscripts below the reference, as a key: its parent's, its own
        QByteArray text;
        qint64 line = 0;
    };

    void setReference(const QByteArray &reference, qint64 line)
    {
        FNodes.reference = reference.isNull() ? QByteArray("") : reference;
        const auto ref = literalReference(reference, FNs);
        if (!ref || !ref->global)
            throw Refusal("line " + QByteArray::number(line) + ": '" + reference
                          + "' is not a global reference with literal subscripts");
        if (QByteArray why = refusedImportGlobal(ref->name); !why.isEmpty()) {
            FNodes.failure = why;
            return;
        }
        FNodes.root = *ref;
        FRootKey = ref->key();
    }

    const QByteArray FNs;
    GlobalNodes &FNodes;
    std::vector<Frame> FFrames;
    QByteArray FRootKey;
    bool FSeenTop = false;
};

// Calls line(view) for each line of a body, each ended by CR LF, LF or CR; a last line without an
// end counts too.
template <typename F>
void forEachBodyLine(const QByteArray &text, F &&line)
{
    qsizetype start = 0, lines = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        if (text[k] != '\r' && text[k] != '\n')
            continue;
        if (++lines % 4096 == 0)
            steps::step();
        line(QByteArrayView(text).sliced(start, k - start));
        if (text[k] == '\r' && k + 1 < text.size() && text[k + 1] == '\n')
            ++k;
        start = k + 1;
    }
    if (start < text.size())
        line(QByteArrayView(text).sliced(start));
}

// A body's lines, each ended by CR LF, as one text.
QByteArray bodyStream(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size() + text.size() / 16);
    forEachBodyLine(text, [&](QByteArrayView line) {
        out += line;
        out += "\r\n";
    });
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
        {"Property", "Properties"},    {"Method", "Methods"},         {"Parameter", "Parameters"}, {"Query", "Queries"},
        {"Index", "Indices"},          {"ForeignKey", "ForeignKeys"}, {"Trigger", "Triggers"},     {"XData", "XDatas"},
        {"Projection", "Projections"}, {"UDLText", "UDLTexts"},       {"Storage", "Storages"},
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

KindId collectionKind(KindId owner, const QByteArray &collection) { return kind(owner).collection(collection)->kind; }

// A Class item as it was read and written: failure says why it is not loaded.
struct ClassContent
{
    QByteArray name;
    QByteArray failure;
};

// Reads a Class item's elements as they come, straight into the definition objects of
// %Dictionary, so that no element is kept once it ended: a member element with a `name` goes
// into its collection when it ends, a child element into the keyword or stream of its name,
// `Parameter` children into the parameters of a definition that has them (by their `name` and
// `value`), members without a `SequenceNumber` child numbered in document order, each the next
// after the highest so far (MemberNumbering). Anything else,
// and everything inside it, is a keyword this server does not keep and is passed over.
// The class's own members are written as they end and dropped, the class itself when its
// element ends (finish()), so a class of very many members is never held whole: the request
// holds the writes back until it ends, and the loader gives them up if the document then fails.
class ClassReader
{
public:
    ClassReader(Interpreter &i, const QByteArray &name, qint64 line) : FContent(std::make_shared<ClassContent>())
    {
        if (!isValidClassName(name))
            throw Refusal("line " + QByteArray::number(line) + ": '" + name + "' is not a class name");
        FContent->name = name;
        // A class earlier in the document, written by now, may be this one's case twin.
        FContent->failure = refusedImportClass(*i.environment().store, i.nameSpace(), name);
        Frame top;
        if (FContent->failure.isEmpty()) {
            // The definitions are never handed to ObjectScript, so they take no object reference:
            // the interpreter's table of references would keep the memory of every member until
            // it next sweeps, long after the class is saved.
            FCtx = std::make_unique<Context>(contextFor(i));
            FCtx->make = plainFactory();
            FClass = DictObject::make(*FCtx, KindId::Class, name);
            top.kind = Frame::Definition;
            top.definition = FClass;
        }
        FFrames.push_back(std::move(top));
    }
    std::shared_ptr<ClassContent> content() const { return FContent; }

    // The class's element ended: writes what is left of it.
    void finish()
    {
        if (!FClass || !begin())
            return;
        FClass->endWrite(*FCtx);
        FClass.reset();
    }

    // An element below the class, with the values of its `name` and `value` attributes (null
    // when it has none).
    void start(const QString &tag, const QByteArray &name, const QByteArray &value, qint64 line)
    {
        Frame &parent = FFrames.back();
        Frame f;
        f.line = line;
        if (parent.kind != Frame::Definition) {
            FFrames.push_back(std::move(f));
            return;
        }
        if (tag == QLatin1String("SequenceNumber"))
            parent.numbered = true;
        const Kind &k = parent.definition->kind();
        if (k.hasParameters && tag == QLatin1String("Parameter")) {
            parent.definition->setParameter(name, value);
            FFrames.push_back(std::move(f));
            return;
        }
        const QByteArray collection = memberCollection(parent.definition->kindId(), tag);
        if (!collection.isEmpty() && !name.isNull()) {
            if (name.isEmpty())
                throw Refusal("line " + QByteArray::number(line) + ": a " + tag.toUtf8() + " without a name");
            f.kind = Frame::Definition;
            f.definition = DictObject::make(*FCtx, collectionKind(parent.definition->kindId(), collection), name);
            f.collection = collection;
            f.tag = tag.toUtf8();
        } else if (const QByteArray t = tag.toUtf8(); k.stream(t) || k.keyword(t)) {
            f.kind = k.stream(t) ? Frame::Stream : Frame::Keyword;
            f.tag = t;
        }
        FFrames.push_back(std::move(f));
    }
    // A keyword is one value: one longer than a string can hold refuses the document as an
    // attribute value of that length does, as soon as the text passes the limit (a stream's text
    // is kept line by line and may be longer).
    void text(const QByteArray &bytes, bool isCData)
    {
        Frame &f = FFrames.back();
        if (f.kind != Frame::Keyword && f.kind != Frame::Stream)
            return;
        if (f.kind == Frame::Stream) {
            f.text.appendText(bytes, isCData);
            return;
        }
        if (f.length + bytes.size() > limits::MaxStringLength)
            throw Refusal("line " + QByteArray::number(f.line) + ": the " + f.tag + " of " + FContent->name
                          + " is longer than " + QByteArray::number(limits::MaxStringLength) + " bytes");
        f.pieces.push_back(bytes);
        f.length += bytes.size();
    }
    // A keyword's pieces as one value, a step between pieces (a long value's fresh pages cost
    // more than its copy).
    static QByteArray joined(std::vector<QByteArray> &pieces, qsizetype length)
    {
        if (pieces.size() == 1)
            return std::move(pieces.front());
        QByteArray value;
        value.reserve(length);
        for (QByteArray &piece : pieces) {
            steps::step();
            value += piece;
            piece = QByteArray();
        }
        return value;
    }
    void end()
    {
        Frame f = std::move(FFrames.back());
        FFrames.pop_back();
        if (FFrames.empty())
            return;
        Frame &owner = FFrames.back();
        switch (f.kind) {
        case Frame::Keyword:
            owner.definition->setKeyword(f.tag, joined(f.pieces, f.length));
            break;
        case Frame::Stream:
            owner.definition->streamData(f.tag)->text = bodyStream(f.text.body());
            break;
        case Frame::Definition: {
            owner.numbering.place(*f.definition, f.numbered);
            const bool placed = owner.definition != FClass ? owner.definition->insertMember(f.collection, f.definition)
                                                           : writeMember(f);
            if (!placed)
                throw Refusal("line " + QByteArray::number(f.line) + ": " + f.tag + " cannot stand here");
            break;
        }
        case Frame::Other:
            break;
        }
    }

private:
    struct Frame
    {
        enum Kind { Other, Definition, Keyword, Stream } kind = Other;
        DictObjectP definition; // a definition: the class or a member
        QByteArray collection; // a member: where it goes in its owner
        QByteArray tag; // a member, keyword or stream: the element's name
        Element text; // a stream: its text
        // A keyword: its text in the pieces the reader gave, joined once the element ends, so
        // that a long one is never copied as it grows (nor built at all when it is refused).
        std::vector<QByteArray> pieces;
        qsizetype length = 0;
        qint64 line = 0;
        MemberNumbering numbering; // a definition: the numbers of its members ended so far
        bool numbered = false; // a definition: it has a SequenceNumber element
    };

    // Clears the class's nodes before its first write; false when the class cannot be written
    // (its failure says why, and nothing more of it is written).
    bool begin()
    {
        if (FBegun)
            return FContent->failure.isEmpty();
        FBegun = true;
        const QByteArray sc = FClass->beginWrite(*FCtx);
        if (!status::isOk(sc)) {
            FContent->failure = status::errorText(sc);
            return false;
        }
        FCtx->store.kill(FCtx->nameSpace, CompiledGlobal, collation::encode({FContent->name}));
        return true;
    }
    // A member of the class ended: written now, dropped with its frame.
    bool writeMember(const Frame &f)
    {
        if (!begin())
            return true; // the class fails as a whole
        const int before = f.definition->kindId() == KindId::UDLText ? FTextsNamed[f.definition->name()]++ : 0;
        return FClass->writeMember(*FCtx, f.collection, f.definition, before);
    }

    std::shared_ptr<ClassContent> FContent;
    std::unique_ptr<Context> FCtx;
    DictObjectP FClass; // until it is written whole
    bool FBegun = false;
    QHash<QByteArray, int> FTextsNamed; // UDL texts written so far, by name
    std::vector<Frame> FFrames;
};

// Reads the document a piece of the file at a time and hands each item (each element directly
// below the root) to `item` as soon as it is read, so that only one item's elements are held at
// once; a step between tokens lets other jobs run.
class DocumentReader
{
public:
    DocumentReader(QFile &file, Interpreter &i)
        : FFile(file), FInterpreter(i), FNs(i.nameSpace()), FEncoder(serverCodePage().constData())
    {
        FReader.setEntityExpansionLimit(4096);
    }

    void read(const std::function<void(const Element &)> &item)
    {
        count();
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
                if (FGlobal) {
                    FGlobal->start(FReader.name(), FReader.lineNumber());
                    break;
                }
                Element e;
                e.tag = tag(FReader.name());
                e.line = FReader.lineNumber();
                for (const QXmlStreamAttribute &a : FReader.attributes()) {
                    QByteArray value = text(a.value());
                    if (value.isNull())
                        value = QByteArray(""); // there, if empty
                    e.attributes.append({tag(a.name()), value});
                }
                if (FClass) { // not kept: it goes into the definition
                    FClass->start(e.tag, e.attribute("name"), e.attribute("value"), e.line);
                    break;
                }
                if (depth == 2 && e.tag == QLatin1String("Global")) {
                    e.nodes = std::make_shared<GlobalNodes>();
                    FGlobal = std::make_unique<GlobalReader>(FNs, *e.nodes);
                } else if (depth == 2 && e.tag == QLatin1String("Class")) {
                    FClass = std::make_unique<ClassReader>(FInterpreter, e.attribute("name"), e.line);
                    e.content = FClass->content();
                }
                open.push_back(std::move(e));
                break;
            }
            case QXmlStreamReader::EndElement:
                --depth;
                if (FGlobal && depth >= 2) {
                    FGlobal->end();
                } else if (FClass && depth >= 2) {
                    FClass->end();
                } else if (open.size() == 1) {
                    FGlobal.reset();
                    if (FClass)
                        FClass->finish();
                    FClass.reset();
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
                if (FGlobal && depth > 2)
                    FGlobal->text(text(FReader.text()));
                else if (FClass && depth > 2)
                    FClass->text(text(FReader.text()), FReader.isCDATA());
                else if (FClass)
                    text(FReader.text()); // the layout around the class's elements: checked only
                else if (!open.empty())
                    open.back().appendText(text(FReader.text()), FReader.isCDATA());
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
        const bool ended = haveRoot && depth == 0 && FReader.error() == QXmlStreamReader::PrematureEndOfDocumentError;
        if (FReader.hasError() && !ended)
            throw Refusal("line " + QByteArray::number(FReader.lineNumber()) + ": " + FReader.errorString().toUtf8());
        if (!haveRoot)
            throw Refusal("the document is not an export: its root is not Export");
    }

private:
    // Counts the whole file's markup against the caps before the reader works on any of it.
    void count()
    {
        MarkupScanner counter;
        for (;;) {
            steps::step();
            const QByteArray piece = FFile.read(ReadPiece);
            if (piece.isEmpty())
                break;
            counter.feed(piece);
        }
        if (!FFile.seek(0))
            throw Refusal("the file cannot be read again");
    }
    // Frees a large item's elements a piece at a time.
    static void release(Element &e)
    {
        for (Element &child : e.children)
            if (!child.children.empty())
                release(child);
        steps::releaseInSteps(e.children);
    }
    // Gives the reader the next piece of the file; false at its end.
    // A token longer than a piece (a long name or attribute value) makes the reader start it over
    // with every piece: the pieces grow while no token comes, so that costs a few passes, not one
    // per piece.
    bool more()
    {
        FPiece = FTokens == 0 ? std::min(FPiece * 2, MaxDocumentBytes) : ReadPiece;
        FTokens = 0;
        const QByteArray piece = FFile.read(FPiece);
        if (piece.isEmpty())
            return false;
        steps::step(); // the reader's try at the end of the last piece and the read were one stretch
        if (!FCutter)
            FCutter.emplace(MarkupScanner::asciiCompatible(piece));
        FReader.addData(FCutter->cut(piece));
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
    Interpreter &FInterpreter;
    const QByteArray FNs;
    QXmlStreamReader FReader;
    QStringEncoder FEncoder;
    std::optional<MarkupScanner> FCutter;
    std::unique_ptr<GlobalReader> FGlobal;
    std::unique_ptr<ClassReader> FClass;
    QHash<QString, QString> FNames;
    qint64 FPiece = ReadPiece / 2;
    qint64 FTokens = 1;
};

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
    QByteArray routineText; // a routine's body: its lines are written from it
};

// A class is written as it is read (ClassReader): its item only reports it.
Item classItem(const Element &e)
{
    const std::shared_ptr<ClassContent> content = e.content;
    const QByteArray name = content->name;
    if (!content->failure.isEmpty())
        return Item::failed("Loading class " + name, content->failure);
    Item item;
    item.line = "Loading class " + name;
    item.className = name;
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
    Item item;
    item.line = "Loading routine " + name + '.' + type;
    item.routine = name;
    item.extension = type;
    item.routineText = bodyText(e.body());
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

Item globalItem(Interpreter &i, const Element &e)
{
    const std::shared_ptr<GlobalNodes> nodes = e.nodes;
    if (nodes->failure.isEmpty() && !nodes->root)
        throw Refusal("line " + QByteArray::number(e.line) + ": '" + nodes->reference
                      + "' is not a global reference with literal subscripts");
    if (!nodes->failure.isEmpty())
        return Item::failed("Loading global " + nodes->reference, nodes->failure);
    Item item;
    item.line = "Loading global " + nodes->reference;
    item.write = [&i, nodes] {
        const Ref &root = *nodes->root;
        const QByteArray rootKey = root.key();
        Store &store = *i.environment().store;
        i.kill(root);
        qint64 written = 0;
        nodes->forEach([&](QByteArrayView key, QByteArrayView value) {
            if (++written % 8 == 0)
                steps::step();
            store.set(root.ns, root.name, rootKey + key.toByteArray(), value.toByteArray());
        });
        nodes->clear();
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
    // A document that does not read writes nothing: the classes written as they were read are
    // given up with the rest of what the request held when the load started. Everything the
    // load writes is held until the request ends, so no other job sees part of the document
    // while the loader hands the server on between slices.
    Store &store = *i.environment().store;
    const bool held = store.holdsWrites(); // a request always holds its writes
    Store::KeptWrites before = held ? store.copyOfWrites() : Store::KeptWrites();
    try {
        // The other items are written once every item is read.
        DocumentReader(file, i).read([&](const Element &e) {
            if (e.tag == QLatin1String("Class"))
                items.push_back(classItem(e));
            else if (e.tag == QLatin1String("Routine"))
                items.push_back(routineItem(e));
            else if (e.tag == QLatin1String("CSP"))
                items.push_back(cspItem(i, e));
            else if (e.tag == QLatin1String("Global"))
                items.push_back(globalItem(i, e));
            else
                throw Refusal("line " + QByteArray::number(e.line) + ": " + e.tag.toUtf8()
                              + " elements are not loaded");
        });
    } catch (const Refusal &refusal) {
        if (held)
            store.holdWrites(std::move(before));
        fail(QByteArray(refusal.what()) + "; nothing was loaded");
        return finish();
    }
    before = Store::KeptWrites();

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
                const QByteArray text = std::exchange(item.routineText, {});
                const auto lines = [&text](const std::function<void(QByteArrayView)> &line) {
                    forEachBodyLine(text, line);
                };
                errors += loadRoutine(i, item.routine, item.extension, lines, compile, output);
                for (const QByteArray &line : output)
                    say(i, line);
            } else {
                if (item.write)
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
