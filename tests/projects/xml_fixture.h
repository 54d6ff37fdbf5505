#pragma once

#include "classmodel/cacheclass.h"
#include "projects/xmlclass.h"
#include "projects/xmlelement.h"
#include "support/corpus.h"
#include "support/scopedenvdir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QMap>
#include <QStringList>

#include <gtest/gtest.h>

namespace xmltest {

using testsupport::ScopedEnv;

// The real export files of the shared corpus (read in place, never copied).
using testsupport::CorpusFolder;

inline QStringList CorpusFiles(const QString &sub)
{
    QDir dir(CorpusFolder(sub));
    QStringList files;
    for (const QString &name : dir.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        files << dir.filePath(name);
    return files;
}

inline QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

inline std::unique_ptr<TXmlDocument> ParseOrFail(const QByteArray &bytes)
{
    QString error;
    auto document = ReadXmlDocument(bytes, &error);
    EXPECT_TRUE(document) << error.toStdString();
    return document;
}

// Every element, attribute and text below a Class element, by its path (members named by their
// name attribute): a leaf's text as lines, whitespace-only text as none.
using TPathValues = QMap<QString, QList<QList<QByteArray>>>;

inline void CollectPaths(const TXmlNode &element, const QString &path, TPathValues &out)
{
    for (const auto &[name, value] : element.Attributes())
        out[path + u'@' + name].append({value.toUtf8()});
    const QList<TXmlNode *> children = element.ChildElements();
    if (children.isEmpty()) {
        const QString text = element.TextContent();
        QList<QByteArray> lines;
        if (!text.trimmed().isEmpty())
            for (const QString &line : text.split(u'\n'))
                lines.append(line.toUtf8());
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // a line end after the last line
        out[path].append(lines);
        return;
    }
    for (const TXmlNode *child : children) {
        QString childPath = path + u'/' + child->Tag();
        if (child->HasAttribute(QStringLiteral("name")))
            childPath += u'[' + child->Attribute(QStringLiteral("name")) + u']';
        CollectPaths(*child, childPath, out);
    }
}

inline QByteArray WriteClassDocument(const TCacheClass &cls)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->AppendText(QStringLiteral("\n"));
    ExportClassToXML(*root->AppendElement(QStringLiteral("Class")), cls);
    root->AppendText(QStringLiteral("\n"));
    return WriteXmlDocument(document);
}

// Every path of the class's written Class element but the time stamps the server sets.
inline TPathValues ClassPathsWithoutStamps(const TCacheClass &cls)
{
    TPathValues paths;
    auto document = ParseOrFail(WriteClassDocument(cls));
    if (!document)
        return paths;
    CollectPaths(*document->Root()->FirstChildElement(), QStringLiteral("Class"), paths);
    paths.remove(QStringLiteral("Class/TimeChanged"));
    paths.remove(QStringLiteral("Class/TimeCreated"));
    return paths;
}

} // namespace xmltest
