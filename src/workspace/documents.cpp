/*
 * Runs the window's loops over the documents of the registered sources, in the order the sources
 * were added. No document list is kept between calls: the sources are asked afresh, so documents
 * opened or closed meanwhile are accounted for. The server check compares time stamps, lets the
 * user choose, and then restores the lock mark.
 */
#include "workspace/documents.h"

#include "workspace/objectlocks.h"

#include "connection/notifier.h"

#include "platform/codepage.h"

TDocuments::TDocuments(TObjectLocks &locks, TNotifier &notifier) : FLocks(locks), FNotifier(notifier) {}

// Only the address is kept, so the source must live as long as these loops may run.
void TDocuments::AddSource(TDocumentSource &source) { FSources.append(&source); }

QList<TDocument *> TDocuments::All() const
{
    QList<TDocument *> all;
    for (const TDocumentSource *source : FSources)
        all += source->Documents();
    return all;
}

TDocument *TDocuments::Active() const
{
    for (const TDocumentSource *source : FSources)
        if (TDocument *document = source->ActiveDocument())
            return document;
    return nullptr;
}

bool TDocuments::AnyUnsaved() const
{
    for (const TDocumentSource *source : FSources) {
        if (source->HasPendingEdits())
            return true;
        for (const TDocument *document : source->Documents())
            if (document->Modified())
                return true;
    }
    return false;
}

bool TDocuments::SaveAll()
{
    for (TDocumentSource *source : FSources)
        if (source->HasPendingEdits())
            source->ApplyPendingEdits();
    // A modified document that is read-only is passed over and does not make the result false.
    bool all = true;
    // The list is taken first: a save may close or rename documents of its own editor.
    for (TDocument *document : All())
        if (document->Modified() && !document->ReadOnly() && !document->Save())
            all = false;
    return all;
}

bool TDocuments::AskClose(const std::function<bool(TDocumentKind kind)> &asked)
{
    bool cancelled = false;
    for (TDocumentSource *source : FSources) {
        // A cancel here also skips the questions about this source's documents; the loop goes on
        // with the next source.
        if (!asked && source->HasPendingEdits() && !source->OfferPendingEdits()) {
            cancelled = true;
            continue;
        }
        // The pending edits may have made a document modified: the list is read again.
        for (TDocument *document : source->Documents()) {
            if (asked && !asked(document->Kind()))
                continue;
            if (document->Modified() && !document->OfferSave()) {
                cancelled = true;
                break;
            }
        }
    }
    return !cancelled;
}

void TDocuments::CheckActive()
{
    if (TDocument *document = Active())
        CheckServerChange(*document);
}

void TDocuments::CheckServerChange(TDocument &document)
{
    const QByteArray held = document.TimeStamp();
    if (FChecking || held.isEmpty())
        return;
    FChecking = true;
    // Clears the flag on every way out, the early return below and an exception from the server
    // call or the reload included. A flag left set would turn off all later checks.
    struct TReset
    {
        bool &Flag;
        ~TReset() { Flag = false; }
    } reset{FChecking};

    const QByteArray server = document.ServerTimeStamp();
    if (server.isEmpty() || server == held)
        return;
    // Name and lock state are read before the question, because the current object may be a
    // different one afterwards.
    const QByteArray name = document.Name();
    const bool locked = FLocks.IsCurrentObjectLocked();
    const QString question = QStringLiteral("%1 \"%2\" has changed, would you like to reload it?")
                                 .arg(document.KindWord(), ToUnicode(name));
    if (FNotifier.ask(question))
        document.Reload();
    else
        document.KeepOverServerChange(server);
    // The question box took the focus: an object another user holds stays marked so.
    if (locked) {
        // The mark is set again only if the current object is still the one asked about.
        QByteArray current;
        TObjectKind kind = TObjectKind::None;
        if (FLocks.GetCurrentObject(current, kind) && current == name)
            FLocks.SetObjectLocked(name, kind, 1);
    }
}
