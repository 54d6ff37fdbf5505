#pragma once

// The loaded classes as documents for the window's Save All, closing questions and change
// check: the workspace's own class documents (TClassDocument, one per class, which the class
// pages are installed on as their editor), and the pages' edits not yet applied to their class.

#include "workspace/documents.h"

#include <QByteArray>

class TCacheClass;
class TClassDocument;
class TClassPagesArea;
class TStudioShell;

class TClassPagesDocuments : public TDocumentSource
{
public:
    TClassPagesDocuments(TClassPagesArea &area, TStudioShell &shell);

    // The document of a loaded class; null when none is loaded under that name.
    TClassDocument *Find(const QByteArray &name) const;
    // The class the pages show, to be compared with the server: null while the pages apply
    // their edits or with no connection.
    TClassDocument *ToCheck(const TCacheClass *cls) const;

    QList<TDocument *> Documents() const override;
    // The class shown while the Classes page is in front.
    TDocument *ActiveDocument() const override;
    bool HasPendingEdits() const override;
    void ApplyPendingEdits() override;
    bool OfferPendingEdits() override;

private:
    TClassPagesArea &FArea;
    TStudioShell &FShell;
};
