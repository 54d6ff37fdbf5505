#pragma once

#include "projects/xmlelement.h"
#include "support/scopedenvdir.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

namespace xmltest {

using testsupport::ScopedEnv;

// The real export files of the shared corpus (read in place, never copied).
inline QString CorpusFolder(const QString &sub)
{
    const QByteArray root = qgetenv("KESTRIN_CORPUS");
    return (root.isEmpty() ? QStringLiteral("/work/shared/corpus") : QString::fromLocal8Bit(root)) + u'/' + sub;
}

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

} // namespace xmltest
