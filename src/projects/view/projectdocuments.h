#pragma once

// The open project as a document for the window's Save All and closing questions. A project
// keeps no server time stamp: the check for changes on the server passes it by.

#include "workspace/documents.h"

#include <memory>

class TCommandRegistry;
class TProjectArea;

class TProjectDocuments : public TDocumentSource
{
public:
    // The closing question runs inside the registry's wrapper, which shows what the save throws.
    TProjectDocuments(TProjectArea &area, TCommandRegistry &commands);
    ~TProjectDocuments() override;

    // The open project; none while no project is open.
    QList<TDocument *> Documents() const override;
    TDocument *ActiveDocument() const override { return nullptr; }

private:
    class TProjectDocument;
    TProjectArea &FArea;
    std::unique_ptr<TProjectDocument> FDocument;
};
