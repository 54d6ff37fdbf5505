// Fuzz target of the XML element reader and the Class element reader: any bytes either read or
// are refused; what was read writes back and reads again, never nests past the depth cap, and
// every Class element in it reads into a class model that writes back.

#include "classmodel/cacheclass.h"
#include "projects/xmlclass.h"
#include "projects/xmlelement.h"
#include "projects/xmlitems.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

int DeepestElement(const TXmlNode &top)
{
    int deepest = 0;
    std::vector<std::pair<const TXmlNode *, int>> stack{{&top, 0}};
    while (!stack.empty()) {
        const auto [node, depth] = stack.back();
        stack.pop_back();
        deepest = std::max(deepest, depth);
        for (const auto &child : *node)
            if (child->IsElement())
                stack.push_back({child.get(), depth + 1});
    }
    return deepest;
}

void ReadItems(const TXmlNode &element)
{
    if (element.Tag() == QLatin1String("Class")) {
        TCacheClass cls;
        QStringList messages;
        if (ImportClassFromXML(element, cls, messages)) {
            TXmlDocument out;
            ExportClassToXML(*out.CreateRoot(QStringLiteral("Class")), cls);
            QString error;
            if (!ReadXmlDocument(WriteXmlDocument(out), &error))
                abort(); // a class that was read must write a readable document
        }
    } else if (element.Tag() == QLatin1String("Icon") || element.Tag() == QLatin1String("Image")) {
        QByteArray name, bytes;
        ImportPictureFromXML(element, name, bytes);
    } else if (element.Tag() == QLatin1String("Global")) {
        GetGlobalNameFromXML(element);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    QString error;
    const auto document = ReadXmlDocument(bytes, &error);
    if (!document)
        return 0;
    if (DeepestElement(document->Node()) > XmlMaxDepth)
        abort();
    const auto again = ReadXmlDocument(WriteXmlDocument(*document), &error);
    if (!again)
        abort(); // what was read must write back into a readable document
    const TXmlNode *root = document->Root();
    ReadItems(*root);
    for (const TXmlNode *child : root->ChildElements())
        ReadItems(*child);
    return 0;
}
