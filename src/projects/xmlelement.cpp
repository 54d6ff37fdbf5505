#include "projects/xmlelement.h"

#include "connection/tolvanerror.h"
#include "platform/codepage.h"

#include <QBuffer>
#include <QHash>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

TXmlNode::TXmlNode(TXmlNodeKind AKind, QString AValue) : FKind(AKind), FValue(std::move(AValue)) {}

const TXmlNode::TAttributes &TXmlNode::Attributes() const
{
    static const TAttributes none;
    return FAttributes ? *FAttributes : none;
}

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

void TXmlNode::SetAttribute(const QString &AName, const QString &AValue)
{
    if (!FAttributes)
        FAttributes = std::make_unique<TAttributes>();
    for (auto &attribute : *FAttributes)
        if (attribute.first == AName) {
            attribute.second = AValue;
            return;
        }
    FAttributes->append({AName, AValue});
}

TXmlNode *TXmlNode::ParentElement() const { return FParent && FParent->IsElement() ? FParent : nullptr; }

TXmlNode *TXmlNode::Append(std::unique_ptr<TXmlNode> Child)
{
    Child->FParent = this;
    FChildren.push_back(std::move(Child));
    return FChildren.back().get();
}

TXmlNode *TXmlNode::AppendElement(const QString &ATag)
{
    return Append(std::make_unique<TXmlNode>(TXmlNodeKind::Element, ATag));
}

TXmlNode *TXmlNode::AppendText(const QString &AText)
{
    return Append(std::make_unique<TXmlNode>(TXmlNodeKind::Text, AText));
}

TXmlNode *TXmlNode::AppendCData(const QString &AText)
{
    return Append(std::make_unique<TXmlNode>(TXmlNodeKind::CData, AText));
}

TXmlNode *TXmlNode::AppendComment(const QString &AText)
{
    return Append(std::make_unique<TXmlNode>(TXmlNodeKind::Comment, AText));
}

TXmlNode *TXmlNode::FirstChildElement(const QString &ATag) const
{
    for (const auto &child : FChildren)
        if (child->IsElement() && (ATag.isEmpty() || child->FValue == ATag))
            return child.get();
    return nullptr;
}

TXmlNode *TXmlNode::NextSiblingElement(const QString &ATag) const
{
    if (!FParent)
        return nullptr;
    bool after = false;
    for (const auto &sibling : FParent->FChildren) {
        if (after && sibling->IsElement() && (ATag.isEmpty() || sibling->FValue == ATag))
            return sibling.get();
        if (sibling.get() == this)
            after = true;
    }
    return nullptr;
}

QList<TXmlNode *> TXmlNode::ChildElements(const QString &ATag) const
{
    QList<TXmlNode *> elements;
    for (const auto &child : FChildren)
        if (child->IsElement() && (ATag.isEmpty() || child->FValue == ATag))
            elements.append(child.get());
    return elements;
}

QString TXmlNode::TextContent() const
{
    if (FKind == TXmlNodeKind::Text || FKind == TXmlNodeKind::CData)
        return FValue;
    QString text;
    // Iterative walk: a deep tree must not cost stack.
    std::vector<std::pair<const TXmlNode *, size_t>> stack{{this, 0}};
    while (!stack.empty()) {
        auto &[node, next] = stack.back();
        if (next == node->FChildren.size()) {
            stack.pop_back();
            continue;
        }
        const TXmlNode *child = node->FChildren[next++].get();
        if (child->FKind == TXmlNodeKind::Text || child->FKind == TXmlNodeKind::CData)
            text += child->FValue;
        else if (child->IsElement())
            stack.push_back({child, 0});
    }
    return text;
}

QString TXmlNode::CDataContent() const
{
    QString text;
    for (const auto &child : FChildren)
        if (child->FKind == TXmlNodeKind::CData)
            text += child->FValue;
    return text;
}

bool TXmlNode::HasCDataChild() const
{
    for (const auto &child : FChildren)
        if (child->FKind == TXmlNodeKind::CData)
            return true;
    return false;
}

int TXmlNode::Depth() const
{
    int depth = 0;
    for (const TXmlNode *node = ParentElement(); node; node = node->ParentElement())
        ++depth;
    return depth;
}

TXmlDocument::TXmlDocument() : FNode(std::make_unique<TXmlNode>(TXmlNodeKind::Document)) {}

TXmlNode *TXmlDocument::CreateRoot(const QString &ATag) { return FNode->AppendElement(ATag); }

// ---- Reading

std::unique_ptr<TXmlDocument> ReadXmlDocument(const QByteArray &Bytes, QString *Error)
{
    QBuffer buffer;
    buffer.setData(Bytes);
    buffer.open(QIODevice::ReadOnly);
    return ReadXmlDocument(buffer, Error);
}

std::unique_ptr<TXmlDocument> ReadXmlDocument(QIODevice &Device, QString *Error)
{
    auto document = std::make_unique<TXmlDocument>();
    QXmlStreamReader reader(&Device);
    reader.setNamespaceProcessing(false);
    reader.setEntityExpansionLimit(XmlEntityExpansionLimit);
    TXmlNode *current = &document->Node();
    int depth = 0;
    // Tags, attribute names and the short white space between elements repeat throughout a
    // document: each distinct text is kept once and shared by every node that holds it.
    QHash<QString, QString> shared;
    auto intern = [&shared](QStringView text) {
        QString key = text.toString();
        auto it = shared.constFind(key);
        if (it != shared.constEnd())
            return *it;
        if (shared.size() < 4096)
            shared.insert(key, key);
        return key;
    };
    QString failure;
    auto appendText = [&current, &intern](TXmlNodeKind kind, QStringView text) {
        // The reader may hand one text over in several pieces; keep it as one node.
        if (kind == TXmlNodeKind::Text && current->ChildCount() > 0) {
            TXmlNode *last = current->Child(current->ChildCount() - 1);
            if (last->Kind() == TXmlNodeKind::Text) {
                last->SetValue(last->Value() + text.toString());
                return;
            }
        }
        const bool blank = text.size() <= 64 && text.trimmed().isEmpty();
        current->Append(std::make_unique<TXmlNode>(kind, blank ? intern(text) : text.toString()));
    };
    while (failure.isEmpty() && !reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::DTD:
            failure = QStringLiteral("A document with a DOCTYPE is not accepted.");
            break;
        case QXmlStreamReader::StartElement: {
            if (++depth > XmlMaxDepth) {
                failure = QStringLiteral("Elements nest deeper than %1 levels.").arg(XmlMaxDepth);
                break;
            }
            TXmlNode *element = current->AppendElement(intern(reader.qualifiedName()));
            const QXmlStreamAttributes attributes = reader.attributes();
            for (const QXmlStreamAttribute &attribute : attributes)
                element->SetAttribute(intern(attribute.qualifiedName()), attribute.value().toString());
            current = element;
            break;
        }
        case QXmlStreamReader::EndElement:
            --depth;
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
        case QXmlStreamReader::EntityReference:
            failure = QStringLiteral("Unknown entity &%1;.").arg(reader.name());
            break;
        default:
            break;
        }
    }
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
    // Iterative: the depth of a tree built in code is not capped like a read one.
    std::vector<std::pair<const TXmlNode *, int>> stack;
    auto open = [&writer, &stack](const TXmlNode *child) {
        switch (child->Kind()) {
        case TXmlNodeKind::Element:
            writer.writeStartElement(child->Tag());
            for (const auto &[name, value] : child->Attributes())
                writer.writeAttribute(name, WithoutControls(value));
            stack.push_back({child, 0});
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
        if (next == node->ChildCount()) {
            if (node->IsElement())
                writer.writeEndElement();
            stack.pop_back();
            continue;
        }
        open(node->Child(next++));
    }
}

} // namespace

bool WriteXmlDocument(const TXmlDocument &Document, QIODevice &Device)
{
    QXmlStreamWriter writer(&Device);
    writer.setAutoFormatting(false);
    writer.writeStartDocument(QStringLiteral("1.0"));
    // Each top-level node on a line of its own; the end of the document writes the last LF.
    for (const auto &child : Document.Node()) {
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

TXmlNode *AddElement(TXmlNode &Parent, const QString &Name)
{
    Parent.AppendText(QLatin1Char('\n') + IndentText(Parent, 1));
    return Parent.AppendElement(Name);
}

TXmlNode *AddTextElement(TXmlNode &Parent, const QString &Name, const QString &Text)
{
    TXmlNode *element = AddElement(Parent, Name);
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

void EndElement(TXmlNode &Element, const QString &Text) { Element.AppendText(Text + IndentText(Element, 0)); }

// ---- Code page

QString XmlTextOf(const QByteArray &ServerText) { return ToUnicode(ServerText); }

QByteArray ServerTextOf(const QString &XmlText)
{
    const QString unmappable = UnmappableCharacters(XmlText);
    if (!unmappable.isEmpty())
        throw ETolvanUserError(QStringLiteral("The code page %1 cannot hold the characters \"%2\" of the document.")
                                   .arg(QString::fromLatin1(CodePageName()), unmappable));
    return FromUnicode(XmlText);
}
