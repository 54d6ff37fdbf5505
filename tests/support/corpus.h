#pragma once

#include <QString>

namespace testsupport {

// The shared corpus of real-world export files, read in place and never copied into the
// repository: $KESTRIN_CORPUS when set, else the folder the build was configured with
// (../shared/corpus beside the source tree, or the CMake cache variable KESTRIN_CORPUS_DIR).
QString CorpusRoot();

// A folder of the corpus (the root itself for an empty sub). When it does not exist the calling
// test fails, with a message naming the folder looked in; the path is returned all the same.
QString CorpusFolder(const QString &sub);

} // namespace testsupport
