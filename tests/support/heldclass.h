#pragma once

#include "classmodel/cacheclass.h"
#include "workspace/classdocument.h"

#include <memory>

namespace testsupport {

// A class held by a document with no server, as the loaded classes hold each class: its edits
// record their undo entries on the document's stack. Used like the class's pointer.
class THeldClass
{
public:
    explicit THeldClass(std::unique_ptr<TCacheClass> Class = std::make_unique<TCacheClass>())
        : FDocument(std::move(Class), nullptr, nullptr)
    {}

    TClassDocument &Document() { return FDocument; }
    TCacheClass *get() const { return &FDocument.Class(); }
    TCacheClass *operator->() const { return get(); }
    TCacheClass &operator*() const { return *get(); }

private:
    TClassDocument FDocument;
};

} // namespace testsupport
