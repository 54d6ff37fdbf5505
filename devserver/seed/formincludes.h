#pragma once

// The include routine of designed forms' classes (%TLVCL.INC): the binding macros generated form
// code uses and a define for every identifier an integer property of a designed form takes
// (colours, character sets without their "_", cursors).

#include <QByteArray>
#include <QList>

namespace devserver {
class Store;
}

namespace devserver::seed {

constexpr const char *FormIncludeName = "%TLVCL";

QList<QByteArray> formIncludeLines();
// Writes the include routine into ^rINC of %SYS, where routines named with '%' live, with the
// system include files %occInclude, %occStatus and %occErrors.
void writeFormInclude(Store &store);

} // namespace devserver::seed
