/*
 * Answers the window's questions about open documents by reading the class explorer, the class
 * editor and the shell at the moment of the call. Nothing is cached here: the object holds two
 * references, so the area and the shell must outlive it. Edits still in the pages are a separate
 * matter from modified classes, and are asked about, applied or offered through the explorer's
 * current selection.
 */
#include "editors/classpages/view/classpagesdocuments.h"

#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/classpages/view/classpagesarea.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"

TClassPagesDocuments::TClassPagesDocuments(TClassPagesArea &area, TStudioShell &shell) : FArea(area), FShell(shell) {}

QList<TDocument *> TClassPagesDocuments::Documents() const
{
    QList<TDocument *> documents;
    TLoadedClasses &classes = FArea.Explorer().Classes();
    // A modified class is listed even when its Loaded flag is off, so Save All and the closing
    // questions do not miss its changes.
    for (int i = 0; i < classes.Count(); ++i)
        if (const TCacheClass *cls = classes.At(i); cls->Loaded || ClassModified(*cls))
            documents.append(&classes.DocumentAt(i));
    return documents;
}

TDocument *TClassPagesDocuments::ActiveDocument() const
{
    if (FShell.CurrentPage() != TNavigatorPage::Classes)
        return nullptr;
    const TClassNode *node = FArea.Explorer().CurrentClassNode();
    const TCacheClass *cls = node ? node->Data.Class : nullptr;
    if (!cls || !cls->Loaded || cls->Name.isEmpty() || FArea.Editor().Applying())
        return nullptr;
    // Without a connection there is no server to compare with (the failed command said so once).
    const TMConnect &connection = FArea.Explorer().Connection();
    return connection.Active() && !connection.IsBusy() ? FArea.Explorer().Classes().DocumentOf(cls) : nullptr;
}

bool TClassPagesDocuments::HasPendingEdits() const { return FArea.Explorer().PaneChanged(); }

void TClassPagesDocuments::ApplyPendingEdits() { FArea.ApplyPageEdits(FArea.Explorer().Selected()); }

bool TClassPagesDocuments::OfferPendingEdits()
{
    TClassExplorer &explorer = FArea.Explorer();
    bool allow = true;
    // The question is put as if the tree were about to leave the selected node; allow starts true,
    // so going on is permitted unless the handler clears it.
    explorer.ClassTreeChanging(explorer.Selected(), allow);
    return allow;
}
