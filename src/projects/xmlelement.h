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

#include <memory>
#include <vector>

class QIODevice;

enum class TXmlNodeKind { Document, Element, Text, CData, Comment };

inline constexpr int XmlMaxDepth = 1000;
inline constexpr int XmlEntityExpansionLimit = 4096;

class TXmlNode
{
public:
    explicit TXmlNode(TXmlNodeKind AKind, QString AValue = {});
    TXmlNode(const TXmlNode &) = delete;
    TXmlNode &operator=(const TXmlNode &) = delete;

    TXmlNodeKind Kind() const { return FKind; }
    bool IsElement() const { return FKind == TXmlNodeKind::Element; }
    // An element's tag; the text of a text, CDATA or comment node.
    const QString &Tag() const { return FValue; }
    const QString &Value() const { return FValue; }
    void SetValue(const QString &AValue) { FValue = AValue; }

    // Attributes in the order they were set or read; a missing attribute reads as empty.
    using TAttributes = QList<QPair<QString, QString>>;
    const TAttributes &Attributes() const;
    QString Attribute(const QString &AName) const;
    bool HasAttribute(const QString &AName) const;
    // Replaces the value in place, or appends a new attribute.
    void SetAttribute(const QString &AName, const QString &AValue);

    TXmlNode *Parent() const { return FParent; }
    TXmlNode *ParentElement() const;
    int ChildCount() const { return int(FChildren.size()); }
    TXmlNode *Child(int Index) const { return FChildren[size_t(Index)].get(); }
    auto begin() const { return FChildren.begin(); }
    auto end() const { return FChildren.end(); }

    // Takes ownership; returns the child.
    TXmlNode *Append(std::unique_ptr<TXmlNode> Child);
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
    TXmlNodeKind FKind;
    QString FValue;
    // Most nodes have no attributes: the list is made for the first one (keeps nodes small).
    std::unique_ptr<TAttributes> FAttributes;
    std::vector<std::unique_ptr<TXmlNode>> FChildren;
    TXmlNode *FParent = nullptr;
};

// A document: top-level comments and whitespace, and its root element.
class TXmlDocument
{
public:
    TXmlDocument();
    TXmlNode &Node() { return *FNode; }
    const TXmlNode &Node() const { return *FNode; }
    // The first top-level element, or null.
    TXmlNode *Root() const { return FNode->FirstChildElement(); }
    // Makes a root element (with a line feed after the declaration) and returns it.
    TXmlNode *CreateRoot(const QString &ATag);

private:
    std::unique_ptr<TXmlNode> FNode;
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
