#pragma once

// The open documents of every editor and the loops the window runs over them: Save All, the
// questions about modified documents at closing, and the check for changes another user made
// on the server. Each editor offers its documents as a source; the loops never ask what kind
// of editor holds a document.

#include "workspace/document.h"

#include <QList>
#include <QString>

#include <functional>

class TNotifier;
class TObjectLocks;

// The documents one editor holds.
class TDocumentSource
{
public:
    virtual ~TDocumentSource() = default;

    // Every open document, in the order the user is asked about them.
    virtual QList<TDocument *> Documents() const = 0;
    // The document in front while its editor's page shows; null otherwise, or while the editor
    // cannot be asked (applying its controls' edits).
    virtual TDocument *ActiveDocument() const = 0;
    // Edits still in the editor's controls, not yet in their document.
    virtual bool HasPendingEdits() const { return false; }
    // Save All: the controls' edits go into their document; a refusal throws.
    virtual void ApplyPendingEdits() {}
    // Closing: the controls' edits are offered (kept, dropped); false when the user cancelled.
    virtual bool OfferPendingEdits() { return true; }
};

class TDocuments
{
public:
    // The change check asks its question through notifier.
    TDocuments(TObjectLocks &locks, TNotifier &notifier);

    // Sources are asked in the order they were added.
    void AddSource(TDocumentSource &source);

    QList<TDocument *> All() const;
    // The document in front on the page that shows; null when none.
    TDocument *Active() const;
    // A modified document or edits still in an editor's controls.
    bool AnyUnsaved() const;

    // Save All: each editor's pending edits applied (a refusal throws and nothing is saved),
    // then every modified document saved in turn without a question (one that was not saved
    // leaves the others to be saved). False when one was not saved.
    bool SaveAll();
    // The closing question: each source's pending edits, then each of its modified documents
    // offered for saving (OfferSave). A Cancel ends that source's questions and the others are
    // still asked; false when one was cancelled. asked picks the kinds asked about; with it the
    // pending edits are not offered (the caller dealt with them).
    bool AskClose(const std::function<bool(TDocumentKind kind)> &asked = {});
    // The active document against the server (see CheckServerChange).
    void CheckActive();
    // The server's stamp against the one the document last read or wrote, exactly: a
    // difference is another user's save, and the user is asked to reload. Yes reloads, No keeps
    // the edits, and the next save asks before it replaces the server's text; either way the
    // same change is reported once. A document locked by another user stays marked so.
    void CheckServerChange(TDocument &document);

private:
    TObjectLocks &FLocks;
    TNotifier &FNotifier;
    QList<TDocumentSource *> FSources;
    // A check runs once at a time (its question box may bring the window back to the front).
    bool FChecking = false;
};
