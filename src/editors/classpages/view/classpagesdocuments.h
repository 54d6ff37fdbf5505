#pragma once

// The loaded classes as documents for the window's Save All, closing questions and change
// check: the workspace's own class documents (TClassDocument, one per class, which the class
// pages are installed on as their editor), and the pages' edits not yet applied to their class.

#include "workspace/documents.h"

class TClassPagesArea;
class TStudioShell;

class TClassPagesDocuments : public TDocumentSource
{
public:
    TClassPagesDocuments(TClassPagesArea &area, TStudioShell &shell);

    QList<TDocument *> Documents() const override;
    // The class shown while the Classes page is in front, to be compared with the server: null
    // while the pages apply their edits or with no connection.
    TDocument *ActiveDocument() const override;
    bool HasPendingEdits() const override;
    void ApplyPendingEdits() override;
    bool OfferPendingEdits() override;

private:
    TClassPagesArea &FArea;
    TStudioShell &FShell;
};
