#pragma once

// The loaded classes as documents for the window's Save All, closing questions and change
// check: a thin adapter over the class pages' save, reload, modified state and time stamp, and
// the pages' edits not yet applied to their class.

#include "workspace/documents.h"

#include <QByteArray>

#include <map>
#include <memory>

class TCacheClass;
class TClassPagesArea;
class TStudioShell;

class TClassPagesDocuments : public TDocumentSource
{
public:
    TClassPagesDocuments(TClassPagesArea &area, TStudioShell &shell);
    ~TClassPagesDocuments() override;

    // The document of a loaded class; null when none is loaded under that name.
    TDocument *Find(const QByteArray &name) const;
    // The class the pages show, to be compared with the server: null while the pages apply
    // their edits or with no connection.
    TDocument *ToCheck(const TCacheClass *cls) const;

    QList<TDocument *> Documents() const override;
    // The class shown while the Classes page is in front.
    TDocument *ActiveDocument() const override;
    bool HasPendingEdits() const override;
    void ApplyPendingEdits() override;
    bool OfferPendingEdits() override;

private:
    class TClassDocument;
    TDocument *DocumentOf(const QByteArray &name) const;

    TClassPagesArea &FArea;
    TStudioShell &FShell;
    // One per class ever loaded, kept while the area lives: a loop may hold it over a reload.
    mutable std::map<QByteArray, std::unique_ptr<TDocument>> FDocuments;
};
