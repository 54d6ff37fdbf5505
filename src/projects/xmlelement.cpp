/*
 * Holds an XML tree as small numbered nodes in fixed blocks, with the text apart in chunks, and
 * reads, writes and lays out such trees. Nodes link to parent, child and sibling by number, and
 * the document turns numbers into addresses and text positions into strings. Reading and the
 * layout builders grow the tree through Append, which adds at the end of a parent. A node made on
 * its own, outside a document, is loose: it owns a private document and passes calls on to the
 * node inside. Writing walks the finished tree and adds no indentation, so the layout must already
 * be there as text nodes.
 */
#include "projects/xmlelement.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

// ---- The flat store

TXmlDocument::TXmlDocument()
{
    // The document node is the first one made, so it has number 0. It is the parent of the
    // top-level nodes, and ParentElement gives null there because it is no element.
    FDocumentNode = NewNode();
    FDocumentNode->FLengthKind = quint32(TXmlNodeKind::Document) << TXmlNode::KindShift;
}

TXmlDocument::~TXmlDocument()
{
    // Nodes hold plain numbers only: the blocks go without running anything.
    for (void *block : FBlocks)
        std::free(block);
}

// Inverse of TXmlNode::Number: the quotient picks the block and the remainder the slot in it.
// Apart from None, the number is not checked, so it must come from a node of this document.
TXmlNode *TXmlDocument::At(quint32 Number) const
{
    if (Number == TXmlNode::None)
        return nullptr;
    char *block = static_cast<char *>(FBlocks[Number / NodesPerBlock]);
    return reinterpret_cast<TXmlNode *>(block + NodesOffset) + Number % NodesPerBlock;
}

TXmlNode *TXmlDocument::NewNode()
{
    // None marks a missing link, so no node may ever get it as its number.
    if (FCount == TXmlNode::None - 1)
        throw std::length_error("too many XML nodes");
    if (FCount % NodesPerBlock == 0) {
        // The alignment must equal the block size: Document and Number clear the low bits of a
        // node's address to find the header at the start of its block.
        void *block = std::aligned_alloc(BlockBytes, BlockBytes);
        if (!block)
            throw std::bad_alloc();
        new (block) TBlockHeader{this, FCount};
        FBlocks.push_back(block);
    }
    char *block = static_cast<char *>(FBlocks.back());
    // FCount is the new node's number and, by its remainder, its slot; it rises only after the
    // slot has been computed.
    return new (reinterpret_cast<TXmlNode *>(block + NodesOffset) + FCount++ % NodesPerBlock) TXmlNode();
}

// Returns the position of Text in the chunks: the chunk number in the high bits, the offset in the
// low ChunkBits. Stored text is not altered afterwards; a changed value is stored anew, which is
// what lets several nodes share one position.
quint32 TXmlDocument::StoreText(QStringView Text)
{
    // Shared are texts of up to 16 characters, such as most tag names, and pure white space of up
    // to 64, such as indentation. A 40-character sentence is stored each time it occurs.
    const bool share = Text.size() <= 64 && (Text.size() <= 16 || Text.trimmed().isEmpty());
    if (share) {
        const auto it = FShared.constFind(Text);
        if (it != FShared.constEnd())
            return *it;
    }
    // A chunk must never grow past its reserved capacity: the keys of FShared are views into its
    // characters and would dangle if the append moved them. Moving the QString itself within
    // FChunks leaves the characters where they are.
    if (FChunks.empty() || FChunks.back().size() + Text.size() > FChunks.back().capacity()
        || FChunks.back().size() + Text.size() > ChunkChars) {
        // A text longer than a block gets one of its own; blocks grow to ChunkChars.
        if ((FChunks.size() >> (32 - ChunkBits)) != 0)
            throw std::length_error("too much XML text");
        QString chunk;
        chunk.reserve(std::max<qsizetype>(Text.size(), FNextChunkChars));
        FNextChunkChars = std::min(FNextChunkChars * 2, ChunkChars);
        FChunks.push_back(std::move(chunk));
    }
    QString &chunk = FChunks.back();
    const quint32 start = quint32((FChunks.size() - 1) << ChunkBits) | quint32(chunk.size());
    chunk.append(Text);
    // The table stops growing at 4096 entries. Later short texts are still stored correctly, only
    // no longer shared unless they are already in it.
    if (share && FShared.size() < 4096)
        FShared.insert(QStringView(chunk).mid(start & (ChunkChars - 1), Text.size()), start);
    return start;
}

QStringView TXmlDocument::TextAt(quint32 Start, quint32 Length) const
{
    // Empty text has no place of its own: SetText gives it start 0, which may belong to another
    // text, so the length has to decide.
    if (Length == 0)
        return {};
    const QString &chunk = FChunks[Start >> ChunkBits];
    return QStringView(chunk).mid(Start & (ChunkChars - 1), Length);
}

QString TXmlDocument::TextOf(const TXmlNode &Node) const
{
    return TextAt(Node.FText, Node.FLengthKind & TXmlNode::LengthMask).toString();
}

// Replaces the text position and length but keeps the kind and the flags, which share FLengthKind
// with the length. The limit check keeps a long text from spilling into those bits.
void TXmlDocument::SetText(TXmlNode &Node, QStringView Text)
{
    if (quint64(Text.size()) > TXmlNode::LengthMask)
        throw std::length_error("XML text too long");
    Node.FText = Text.isEmpty() ? 0 : StoreText(Text);
    Node.FLengthKind = (Node.FLengthKind & ~TXmlNode::LengthMask) | quint32(Text.size());
}

// Valid only for a node inside a block. A loose node lies elsewhere, so masking its address would
// give garbage; methods test IsLoose before they come here.
TXmlDocument &TXmlNode::Document() const
{
    const auto block = reinterpret_cast<quintptr>(this) & ~quintptr(TXmlDocument::BlockBytes - 1);
    return *reinterpret_cast<const TXmlDocument::TBlockHeader *>(block)->Document;
}

// The header holds the number of the block's first node; the distance from the first slot, in
// nodes, is added. The third slot of a block whose First is 1000 gives 1002.
quint32 TXmlNode::Number() const
{
    const auto self = reinterpret_cast<quintptr>(this);
    const auto block = self & ~quintptr(TXmlDocument::BlockBytes - 1);
    const auto *header = reinterpret_cast<const TXmlDocument::TBlockHeader *>(block);
    return header->First + quint32((self - block - TXmlDocument::NodesOffset) / sizeof(TXmlNode));
}

TXmlChildIterator &TXmlChildIterator::operator++()
{
    FNode = FNode->NextSibling();
    return *this;
}

// ---- Nodes

TXmlNode::TXmlNode(TXmlNodeKind AKind, const QString &AValue)
{
    auto *document = new TXmlDocument;
    document->Node().Append(AKind, AValue);
    static_assert(sizeof(document) <= sizeof(FParent) + sizeof(FNext));
    // The pointer to the private document lies across FParent and FNext, so in a loose node
    // neither may be read as a number. The kind is kept here too, while the text lives only in the
    // inner node.
    std::memcpy(&FParent, &document, sizeof(document));
    FLengthKind = (quint32(AKind) << KindShift) | LooseFlag;
}

// Only a loose node owns something. Nodes in blocks are freed with their document, which does not
// run this destructor.
TXmlNode::~TXmlNode()
{
    if (!IsLoose())
        return;
    TXmlDocument *document = nullptr;
    std::memcpy(&document, &FParent, sizeof(document));
    delete document;
}

// Gives the inner node, the first child of the private document. Call it only on a loose node, as
// otherwise the bytes it copies are node numbers.
TXmlNode &TXmlNode::Delegate() const
{
    TXmlDocument *document = nullptr;
    std::memcpy(&document, &FParent, sizeof(document));
    return *document->Node().FirstChild();
}

QString TXmlNode::Value() const { return IsLoose() ? Delegate().Value() : Document().TextOf(*this); }

bool TXmlNode::ValueIs(const QString &AText) const
{
    if (IsLoose())
        return Delegate().ValueIs(AText);
    return Document().TextAt(FText, FLengthKind & LengthMask) == AText;
}

void TXmlNode::SetValue(const QString &AValue)
{
    if (IsLoose())
        Delegate().SetValue(AValue);
    else
        Document().SetText(*this, AValue);
}

const TXmlNode::TAttributes &TXmlNode::Attributes() const
{
    static const TAttributes none;
    if (IsLoose())
        return Delegate().Attributes();
    // The flag spares nodes without attributes a lookup and, since SetAttribute sets it together
    // with the entry, guarantees that the lookup below finds one.
    if (!(FLengthKind & AttributesFlag))
        return none;
    return Document().FAttributes.at(Number());
}

// A missing attribute and an empty one both give an empty string; HasAttribute tells them apart.
QString TXmlNode::Attribute(const QString &AName) const
{
    for (const auto &attribute : Attributes())
        if (attribute.first == AName)
            return attribute.second;
    return {};
}

bool TXmlNode::HasAttribute(const QString &AName) const
{
    for (const auto &attribute : Attributes())
        if (attribute.first == AName)
            return true;
    return false;
}

// An existing name keeps its place in the order and gets the new value, so a name occurs once at
// most.
void TXmlNode::SetAttribute(const QString &AName, const QString &AValue)
{
    if (IsLoose())
        return Delegate().SetAttribute(AName, AValue);
    FLengthKind |= AttributesFlag;
    TAttributes &attributes = Document().FAttributes[Number()];
    for (auto &attribute : attributes)
        if (attribute.first == AName) {
            attribute.second = AValue;
            return;
        }
    attributes.append({AName, AValue});
}

// A loose node reports no parent. Its children report the inner node as theirs, so their Parent()
// is not the address of the loose object.
TXmlNode *TXmlNode::Parent() const { return IsLoose() ? nullptr : Document().At(FParent); }

TXmlNode *TXmlNode::ParentElement() const
{
    TXmlNode *parent = Parent();
    return parent && parent->IsElement() ? parent : nullptr;
}

TXmlNode *TXmlNode::FirstChild() const
{
    if (IsLoose())
        return Delegate().FirstChild();
    return FFirst == None ? nullptr : Document().At(FFirst);
}
TXmlNode *TXmlNode::LastChild() const
{
    if (IsLoose())
        return Delegate().LastChild();
    return FLast == None ? nullptr : Document().At(FLast);
}
TXmlNode *TXmlNode::NextSibling() const { return IsLoose() || FNext == None ? nullptr : Document().At(FNext); }

int TXmlNode::ChildCount() const
{
    int count = 0;
    for (const TXmlNode *child = FirstChild(); child; child = child->NextSibling())
        ++count;
    return count;
}

// Remembers the last child found, one per document, so that a loop over rising indexes takes one
// step a call instead of starting over. With index 5 remembered, 7 takes two steps, while 3 starts
// from the first child. An index past the end gives null and leaves the memory as it was. Though
// const, this writes to the document, so threads must not call it on one document at the same
// time.
TXmlNode *TXmlNode::Child(int Index) const
{
    if (IsLoose())
        return Delegate().Child(Index);
    if (Index < 0)
        return nullptr;
    TXmlDocument &document = Document();
    const quint32 self = Number();
    quint32 at = 0;
    TXmlNode *child = FirstChild();
    // The remembered position stays right when children are added, because Append puts them only
    // at the end.
    if (document.FCacheParent == self && document.FCacheIndex <= quint32(Index)) {
        at = document.FCacheIndex;
        child = document.At(document.FCacheChild);
    }
    for (; child && at < quint32(Index); ++at)
        child = child->NextSibling();
    if (child) {
        document.FCacheParent = self;
        document.FCacheIndex = at;
        document.FCacheChild = child->Number();
    }
    return child;
}

// Links a new node in as last child. Loose nodes hand this to the inner node, so the result always
// lives in a document's block and belongs to that document.
TXmlNode *TXmlNode::Append(TXmlNodeKind AKind, QStringView AText)
{
    if (IsLoose())
        return Delegate().Append(AKind, AText);
    TXmlDocument &document = Document();
    const quint32 self = Number();
    TXmlNode *child = document.NewNode();
    const quint32 number = child->Number();
    child->FLengthKind = quint32(AKind) << KindShift;
    // The kind must be set before this, as SetText keeps those bits. The linking comes after it,
    // so a text that is refused with an exception leaves the tree unchanged.
    document.SetText(*child, AText);
    child->FParent = self;
    // `this` stays valid: blocks never move.
    if (FLast == None)
        FFirst = number;
    else
        document.At(FLast)->FNext = number;
    FLast = number;
    return child;
}

TXmlNode *TXmlNode::AppendElement(const QString &ATag) { return Append(TXmlNodeKind::Element, ATag); }
TXmlNode *TXmlNode::AppendText(const QString &AText) { return Append(TXmlNodeKind::Text, AText); }
TXmlNode *TXmlNode::AppendCData(const QString &AText) { return Append(TXmlNodeKind::CData, AText); }
TXmlNode *TXmlNode::AppendComment(const QString &AText) { return Append(TXmlNodeKind::Comment, AText); }

// An empty ATag matches any element; text, CDATA and comments are passed over. NextSiblingElement
// and ChildElements follow the same rule.
TXmlNode *TXmlNode::FirstChildElement(const QString &ATag) const
{
    for (TXmlNode *child = FirstChild(); child; child = child->NextSibling())
        if (child->IsElement() && (ATag.isEmpty() || child->ValueIs(ATag)))
            return child;
    return nullptr;
}

TXmlNode *TXmlNode::NextSiblingElement(const QString &ATag) const
{
    for (TXmlNode *sibling = NextSibling(); sibling; sibling = sibling->NextSibling())
        if (sibling->IsElement() && (ATag.isEmpty() || sibling->ValueIs(ATag)))
            return sibling;
    return nullptr;
}

QList<TXmlNode *> TXmlNode::ChildElements(const QString &ATag) const
{
    QList<TXmlNode *> elements;
    for (TXmlNode *child = FirstChild(); child; child = child->NextSibling())
        if (child->IsElement() && (ATag.isEmpty() || child->ValueIs(ATag)))
            elements.append(child);
    return elements;
}

// Joins text and CDATA of the whole subtree in document order, leaving out comments: x, an element
// holding y, then z gives "xyz".
QString TXmlNode::TextContent() const
{
    if (IsLoose())
        return Delegate().TextContent();
    if (Kind() == TXmlNodeKind::Text || Kind() == TXmlNodeKind::CData)
        return Value();
    QString text;
    // Iterative walk: a deep tree must not cost stack.
    std::vector<const TXmlNode *> stack{FirstChild()};
    while (!stack.empty()) {
        const TXmlNode *node = stack.back();
        if (!node) {
            stack.pop_back();
            continue;
        }
        // The next sibling is put on the stack before the children go on top, so nested text comes
        // out before the text that follows the element.
        stack.back() = node->NextSibling();
        if (node->Kind() == TXmlNodeKind::Text || node->Kind() == TXmlNodeKind::CData)
            text += Document().TextAt(node->FText, node->FLengthKind & LengthMask);
        else if (node->IsElement())
            stack.push_back(node->FirstChild());
    }
    return text;
}

// Joins the CDATA of direct children only, unlike TextContent, so a value split over several
// sections comes back whole and the layout text around them is left out.
QString TXmlNode::CDataContent() const
{
    if (IsLoose())
        return Delegate().CDataContent();
    QString text;
    for (const TXmlNode *child = FirstChild(); child; child = child->NextSibling())
        if (child->Kind() == TXmlNodeKind::CData)
            text += Document().TextAt(child->FText, child->FLengthKind & LengthMask);
    return text;
}

bool TXmlNode::HasCDataChild() const
{
    for (const TXmlNode *child = FirstChild(); child; child = child->NextSibling())
        if (child->Kind() == TXmlNodeKind::CData)
            return true;
    return false;
}

// Counts element ancestors only, so the root element has depth 0.
int TXmlNode::Depth() const
{
    int depth = 0;
    for (const TXmlNode *node = ParentElement(); node; node = node->ParentElement())
        ++depth;
    return depth;
}

TXmlNode *TXmlDocument::CreateRoot(const QString &ATag) { return FDocumentNode->AppendElement(ATag); }

// ---- Reading

std::unique_ptr<TXmlDocument> ReadXmlDocument(const QByteArray &Bytes, QString *Error)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadXmlDocument(buffer, Error);
}

// Builds the tree from the reader's tokens, with current as the innermost open element. A
// non-empty failure ends the loop, and the first reason found is the one reported. On failure the
// result is null and the partial tree is dropped; Error is written only then, and may be null.
std::unique_ptr<TXmlDocument> ReadXmlDocument(QIODevice &Device, QString *Error)
{
    auto document = std::make_unique<TXmlDocument>();
    QXmlStreamReader reader(&Device);
    // Names are kept as written, prefix included, and a prefix that was never declared is no
    // error.
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(XmlEntityExpansionLimit);
    TXmlNode *current = &document->Node();
    int depth = 0;
    QString failure;
    auto appendText = [&current](TXmlNodeKind kind, QStringView text) {
        // The reader may hand one text over in several pieces; keep it as one node.
        TXmlNode *last = kind == TXmlNodeKind::Text ? current->LastChild() : nullptr;
        if (last && last->Kind() == TXmlNodeKind::Text) {
            QString joined = last->Value();
            joined.append(text);
            last->SetValue(joined);
            return;
        }
        if (kind == TXmlNodeKind::Text)
            current->AppendText(text.toString());
        else
            current->AppendCData(text.toString());
    };
    while (failure.isEmpty() && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            failure = QStringLiteral("A document with a DOCTYPE is not accepted.");
            break;
        case QXmlStreamReader::StartElement: {
            // The element that would be level XmlMaxDepth + 1 is refused; exactly XmlMaxDepth
            // levels pass.
            if (++depth > XmlMaxDepth) {
                failure = QStringLiteral("Elements nest deeper than %1 levels.").arg(XmlMaxDepth);
                break;
            }
            TXmlNode *element = current->AppendElement(reader.qualifiedName().toString());
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes)
                element->SetAttribute(attribute.qualifiedName().toString(), attribute.value().toString());
            current = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
            // The reader reports a wrong end tag as an error instead of a token, so current never
            // climbs above the document node.
            current = current->Parent();
            break;
        case QXmlStreamReader::Characters:
            if (depth == 0)
                break; // white space between the top-level nodes: the writer lays that out
            appendText(reader.isCDATA() ? TXmlNodeKind::CData : TXmlNodeKind::Text, reader.text());
            break;
        case QXmlStreamReader::Comment:
            current->AppendComment(reader.text().toString());
            break;
        // Character references and the predefined entities such as &amp; arrive as characters;
        // only names the reader cannot resolve get here.
        case QXmlStreamReader::EntityReference:
            failure = QStringLiteral("Unknown entity &%1;.").arg(reader.name());
            break;
        default:
            break;
        }
    }
    // A syntax error or a truncated input ends the loop through atEnd with failure still empty, so
    // it is picked up here.
    if (failure.isEmpty() && reader.hasError())
        failure = reader.errorString();
    if (failure.isEmpty() && !document->Root())
        failure = QStringLiteral("The document has no root element.");
    if (!failure.isEmpty()) {
        if (Error)
            *Error = QStringLiteral("%1 (line %2)").arg(failure).arg(reader.lineNumber());
        return nullptr;
    }
    return document;
}

// ---- Writing

namespace {

// Characters below 32 other than tab, LF and CR cannot stand in an XML 1.0 document.
QString WithoutControls(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text)
        if (ch.unicode() >= 32 || ch == u'\t' || ch == u'\n' || ch == u'\r')
            out += ch;
    return out;
}

// Splits the text at each CR: "a", CR, LF, "b" is written as a, then &#13;, then LF and b, and
// reads back unchanged.
void WritePlainText(QXmlStreamWriter &writer, const QString &text)
{
    // The stream writer puts a CR out raw, and a reader turns it into LF: send it as &#13;.
    const QString clean = WithoutControls(text);
    qsizetype start = 0;
    for (qsizetype cr = clean.indexOf(u'\r'); cr >= 0; cr = clean.indexOf(u'\r', start)) {
        if (cr > start)
            writer.writeCharacters(clean.mid(start, cr - start));
        writer.writeEntityReference(QStringLiteral("#13"));
        start = cr + 1;
    }
    if (start < clean.size())
        writer.writeCharacters(clean.mid(start));
}

void WriteNode(QXmlStreamWriter &writer, const TXmlNode &top)
{
    // Iterative: the depth of a tree built in code is not capped like a read one. Each entry is
    // an open element and its next child to write.
    std::vector<std::pair<const TXmlNode *, const TXmlNode *>> stack;
    auto open = [&writer, &stack](const TXmlNode *child) {
        switch (child->Kind()) {
        case TXmlNodeKind::Element:
            writer.writeStartElement(child->Tag());
            for (const auto &[name, value] : child->Attributes())
                writer.writeAttribute(name, WithoutControls(value));
            stack.push_back({child, child->FirstChild()});
            break;
        case TXmlNodeKind::Text:
            WritePlainText(writer, child->Value());
            break;
        case TXmlNodeKind::CData:
            writer.writeCDATA(WithoutControls(child->Value()));
            break;
        case TXmlNodeKind::Comment:
            writer.writeComment(WithoutControls(child->Value()));
            break;
        case TXmlNodeKind::Document:
            break;
        }
    };
    open(&top);
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        if (!next) {
            if (node->IsElement())
                writer.writeEndElement();
            stack.pop_back();
            continue;
        }
        const TXmlNode *child = next;
        // Step to the next sibling before calling open: it may push onto the stack, and a growing
        // vector moves its entries, leaving node and next dangling.
        next = child->NextSibling();
        open(child);
    }
}

} // namespace

bool WriteXmlDocument(const TXmlDocument &Document, QIODevice &Device)
{
    QXmlStreamWriter writer(&Device);
    // Automatic formatting would add white space to that in the tree, and a second reading would
    // take it for text.
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    // Each top-level node on a line of its own; the end of the document writes the last LF.
    for (const auto &child : Document.Node()) {
        // Top-level text is skipped, since only white space could stand there and the line feeds
        // are written here.
        if (child->Kind() == TXmlNodeKind::Text)
            continue;
        writer.writeCharacters(QStringLiteral("\n"));
        WriteNode(writer, *child);
    }
    writer.writeEndDocument();
    return !writer.hasError();
}

QByteArray WriteXmlDocument(const TXmlDocument &Document)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    WriteXmlDocument(Document, buffer);
    return buffer.data();
}

// ---- Layout builders

QString IndentText(const TXmlNode &Element, int Extra)
{
    int levels = 0;
    bool underExport = false;
    for (const TXmlNode *node = Element.ParentElement(); node; node = node->ParentElement()) {
        if (node->Tag() == QLatin1String("Export")) {
            underExport = true;
            break;
        }
        ++levels;
    }
    if (!underExport)
        levels += 1;
    return QString(2 * (levels + Extra), u' ');
}

// The line feed and indentation go in as a text node of Parent before the new element. Once the
// last child is added, EndElement has to place the end tag.
TXmlNode *AddElement(TXmlNode &Parent, const QString &Name)
{
    Parent.AppendText(QLatin1Char('\n') + IndentText(Parent, 1));
    return Parent.AppendElement(Name);
}

TXmlNode *AddTextElement(TXmlNode &Parent, const QString &Name, const QString &Text)
{
    TXmlNode *element = AddElement(Parent, Name);
    // Empty text adds no node, so the element stays without children. AddCDataElement differs: it
    // adds its section even when empty, so HasCDataChild is true.
    if (!Text.isEmpty())
        element->AppendText(Text);
    return element;
}

TXmlNode *AddCDataElement(TXmlNode &Parent, const QString &Name, const QString &Text)
{
    TXmlNode *element = AddElement(Parent, Name);
    element->AppendCData(Text);
    return element;
}

// Puts the end tag at the element's own indentation. Text goes in front of it and must bring the
// line feed itself, as none is added here.
void EndElement(TXmlNode &Element, const QString &Text) { Element.AppendText(Text + IndentText(Element, 0)); }

// ---- Code page

QString XmlTextOf(const QByteArray &ServerText) { return ToUnicode(ServerText); }

// Refuses text the code page cannot hold, naming the characters, instead of letting the conversion
// lose them. Callers must expect the exception.
QByteArray ServerTextOf(const QString &XmlText)
{
    const QString unmappable = UnmappableCharacters(XmlText);
    if (!unmappable.isEmpty())
        throw ETolvanUserError(QStringLiteral("The code page %1 cannot hold the characters \"%2\" of the document.")
                                   .arg(QString::fromLatin1(CodePageName()), unmappable));
    return FromUnicode(XmlText);
}
