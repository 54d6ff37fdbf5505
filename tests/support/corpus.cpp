/*
 * Finds the corpus root, taking the environment's folder over the built-in one, and joins
 * sub-folders onto it.
 */
#include "support/corpus.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#ifndef KESTRIN_CORPUS_DIR
#define KESTRIN_CORPUS_DIR ""
#endif

namespace testsupport {

QString CorpusRoot()
{
    const QString fromEnv = qEnvironmentVariable("KESTRIN_CORPUS");
    return QDir::cleanPath(fromEnv.isEmpty() ? QStringLiteral(KESTRIN_CORPUS_DIR) : fromEnv);
}

QString CorpusFolder(const QString &sub)
{
    const QString root = CorpusRoot();
    const QString folder = sub.isEmpty() ? root : root + u'/' + sub;
    // ADD_FAILURE records a failure without leaving the function, so the caller still gets the
    // path and must cope with a folder that is not there.
    if (!QFileInfo(folder).isDir())
        ADD_FAILURE() << "the shared corpus folder " << folder.toStdString()
                      << " does not exist (the corpus is looked for in ../shared/corpus beside the source tree;"
                         " KESTRIN_CORPUS names another folder)";
    return folder;
}

} // namespace testsupport
