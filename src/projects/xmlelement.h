#pragma once

// The small element tree behind every XML document the studio reads or writes: elements with
// ordered attributes, text, CDATA sections and comments, read with QXmlStreamReader and written
// with QXmlStreamWriter. Whitespace text, CDATA, comments and attribute order are kept as read.
//
// Writing: UTF-8 with the declaration, line feeds only; characters below 32 other than tab, LF
// and CR are left out; a CR in plain text or an attribute goes out as a character reference so
// that it reads back as CR; "]]>" inside a CDATA section is split over two sections.
// Reading: a document holding a DOCTYPE is refused, entity expansion stops at 4096 characters and
// elements nest at most XmlMaxDepth deep, so no document can exhaust memory or the stack.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <QHash>
#include <QStringView>

#include <memory>
#include <unordered_map>
#include <vector>

class QIODevice;

enum class TXmlNodeKind { Document, Element, Text, CData, Comment };

inline constexpr int XmlMaxDepth = 1000;
inline constexpr int XmlEntityExpansionLimit = 4096;

class TXmlDocument;
class TXmlNode;

// What iterating a node's children gives: the child, used as a pointer.
struct TXmlNodeHandle
{
    TXmlNode *Node;
    TXmlNode *operator->() const { return Node; }
    TXmlNode &operator*() const { return *Node; }
    TXmlNode *get() const { return Node; }
    operator TXmlNode *() const { return Node; }
};

class TXmlChildIterator
{
public:
    explicit TXmlChildIterator(TXmlNode *ANode) : FNode(ANode) {}
    TXmlNodeHandle operator*() const { return {FNode}; }
    TXmlChildIterator &operator++();
    bool operator==(const TXmlChildIterator &Other) const { return FNode == Other.FNode; }
    bool operator!=(const TXmlChildIterator &Other) const { return FNode != Other.FNode; }

private:
    TXmlNode *FNode;
};

// A node of a document. Nodes live in their document's flat store (blocks of fixed-size records
// linked by number, their texts in shared text blocks), so a large document costs a few times
// its size; a node is valid as long as its document.
class TXmlNode
{
public:
    // A node of its own, outside any document (it keeps its children in a document it owns).
    explicit TXmlNode(TXmlNodeKind AKind, const QString &AValue = {});
    ~TXmlNode();
    TXmlNode(const TXmlNode &) = delete;
    TXmlNode &operator=(const TXmlNode &) = delete;

    TXmlNodeKind Kind() const { return TXmlNodeKind(FLengthKind >> KindShift); }
    bool IsElement() const { return Kind() == TXmlNodeKind::Element; }
    // An element's tag; the text of a text, CDATA or comment node.
    QString Tag() const { return Value(); }
    QString Value() const;
    void SetValue(const QString &AValue);

    // Attributes in the order they were set or read; a missing attribute reads as empty.
    using TAttributes = QList<QPair<QString, QString>>;
    const TAttributes &Attributes() const;
    QString Attribute(const QString &AName) const;
    bool HasAttribute(const QString &AName) const;
    // Replaces the value in place, or appends a new attribute.
    void SetAttribute(const QString &AName, const QString &AValue);

    TXmlNode *Parent() const;
    TXmlNode *ParentElement() const;
    // Children by position: walking them in order costs one step each.
    int ChildCount() const;
    TXmlNode *Child(int Index) const;
    TXmlNode *FirstChild() const;
    TXmlNode *LastChild() const;
    TXmlNode *NextSibling() const;
    TXmlChildIterator begin() const { return TXmlChildIterator(FirstChild()); }
    TXmlChildIterator end() const { return TXmlChildIterator(nullptr); }

    // Each returns the new last child.
    TXmlNode *AppendElement(const QString &ATag);
    TXmlNode *AppendText(const QString &AText);
    TXmlNode *AppendCData(const QString &AText);
    TXmlNode *AppendComment(const QString &AText);

    TXmlNode *FirstChildElement(const QString &ATag = {}) const;
    TXmlNode *NextSiblingElement(const QString &ATag = {}) const;
    // Child elements in order (all, or those with this tag).
    QList<TXmlNode *> ChildElements(const QString &ATag = {}) const;
    // All text and CDATA below this node in document order; comments left out.
    QString TextContent() const;
    // The CDATA sections directly inside this element, joined; used where a body is CDATA only.
    QString CDataContent() const;
    bool HasCDataChild() const;
    // Element ancestors of this node.
    int Depth() const;

private:
    friend class TXmlDocument;
    TXmlNode() = default;
    bool IsLoose() const { return FLengthKind & LooseFlag; }
    // What a loose node stands for: the root element of the document it owns.
    TXmlNode &Delegate() const;
    TXmlDocument &Document() const;
    quint32 Number() const;
    bool ValueIs(const QString &AText) const;
    TXmlNode *Append(TXmlNodeKind AKind, QStringView AText);

    static constexpr quint32 None = 0xFFFFFFFFu;
    static constexpr int KindShift = 29;
    static constexpr quint32 AttributesFlag = 1u << 28;
    static constexpr quint32 LooseFlag = 1u << 27;
    static constexpr quint32 LengthMask = LooseFlag - 1;

    // A loose node keeps the address of its document in FParent and FNext.
    quint32 FParent = None;
    quint32 FNext = None;
    quint32 FFirst = None;
    quint32 FLast = None;
    quint32 FText = 0; // where the value starts in the document's text blocks
    quint32 FLengthKind = 0; // kind, the attributes flag, the value's length
};

// A document: top-level comments and whitespace, and its root element. It owns every node.
class TXmlDocument
{
public:
    TXmlDocument();
    ~TXmlDocument();
    TXmlDocument(const TXmlDocument &) = delete;
    TXmlDocument &operator=(const TXmlDocument &) = delete;

    TXmlNode &Node() { return *FDocumentNode; }
    const TXmlNode &Node() const { return *FDocumentNode; }
    // The first top-level element, or null.
    TXmlNode *Root() const { return FDocumentNode->FirstChildElement(); }
    // Makes a root element (with a line feed after the declaration) and returns it.
    TXmlNode *CreateRoot(const QString &ATag);

private:
    friend class TXmlNode;
    struct TBlockHeader
    {
        TXmlDocument *Document;
        quint32 First; // number of the block's first node
    };
    static constexpr size_t BlockBytes = 1u << 16;
    static constexpr size_t NodesOffset = (sizeof(TBlockHeader) + alignof(TXmlNode) - 1) / alignof(TXmlNode)
        * alignof(TXmlNode);
    static constexpr quint32 NodesPerBlock = quint32((BlockBytes - NodesOffset) / sizeof(TXmlNode));
    static constexpr int ChunkBits = 20; // text offsets within a block of text
    static constexpr qsizetype ChunkChars = qsizetype(1) << ChunkBits;

    TXmlNode *At(quint32 Number) const;
    TXmlNode *NewNode();
    // Stores a text; answers where it starts.
    quint32 StoreText(QStringView Text);
    QStringView TextAt(quint32 Start, quint32 Length) const;
    QString TextOf(const TXmlNode &Node) const;
    void SetText(TXmlNode &Node, QStringView Text);

    std::vector<void *> FBlocks;
    quint32 FCount = 0;
    std::vector<QString> FChunks;
    qsizetype FNextChunkChars = 4096;
    std::unordered_map<quint32, TXmlNode::TAttributes> FAttributes;
    // Short texts that repeat (tags, names, the white space between elements) are stored once.
    // Keys view texts in the blocks, which never move.
    QHash<QStringView, quint32> FShared;
    // The last child looked up by position, so that a walk by position goes one step at a time.
    mutable quint32 FCacheParent = TXmlNode::None, FCacheIndex = 0, FCacheChild = TXmlNode::None;
    TXmlNode *FDocumentNode = nullptr;
};

// Reads a document; on failure null, with the reason (and the line) in *Error.
std::unique_ptr<TXmlDocument> ReadXmlDocument(const QByteArray &Bytes, QString *Error);
std::unique_ptr<TXmlDocument> ReadXmlDocument(QIODevice &Device, QString *Error);

// Writes the document as UTF-8 with the declaration; false when the device refuses a write.
bool WriteXmlDocument(const TXmlDocument &Document, QIODevice &Device);
QByteArray WriteXmlDocument(const TXmlDocument &Document);

// Layout builders shared by every writer of the studio. IndentText gives two blanks for each
// element level below the root "Export" element, plus Extra.
QString IndentText(const TXmlNode &Element, int Extra);
// Line feed and indentation, then a new element Name: the element is returned.
TXmlNode *AddElement(TXmlNode &Parent, const QString &Name);
TXmlNode *AddTextElement(TXmlNode &Parent, const QString &Name, const QString &Text);
TXmlNode *AddCDataElement(TXmlNode &Parent, const QString &Name, const QString &Text);
// Text followed by the element's own indentation: puts its end tag under its start tag.
void EndElement(TXmlNode &Element, const QString &Text);

// Text between the studio's 8-bit server text and XML, through the code page. ServerTextOf
// refuses (ETolvanUserError) text the code page cannot hold, naming those characters; nothing is
// ever replaced by "?".
QString XmlTextOf(const QByteArray &ServerText);
QByteArray ServerTextOf(const QString &XmlText);
