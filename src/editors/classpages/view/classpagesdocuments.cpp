#include "editors/classpages/view/classpagesdocuments.h"

#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/classpages/view/classpagesarea.h"

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"

// One loaded class, found by its name at every call: a reload or a reconnect may replace the
// model the explorer holds.
class TClassPagesDocuments::TClassDocument : public TDocument
{
public:
    TClassDocument(TClassPagesArea &area, const QByteArray &name) : FArea(area), FName(name) {}

    QByteArray Name() const override { return FName; }
    TDocumentKind Kind() const override { return TDocumentKind::Class; }
    QString KindWord() const override { return QStringLiteral("Class"); }
    QByteArray TimeStamp() const override
    {
        // The class document's stamp, converted here.
        const TCacheClass *cls = Class();
        const ::TClassDocument *document = cls && cls->Loaded ? FArea.Explorer().Classes().DocumentOf(cls) : nullptr;
        return document ? document->TimeStamp() : QByteArray();
    }
    QByteArray ServerTimeStamp() override { return FArea.Explorer().GetObjectTimeStamp(FName + ".cls"); }
    bool Modified() const override
    {
        const TCacheClass *cls = Class();
        return cls && ClassModified(*cls);
    }
    bool ReadOnly() const override
    {
        const TCacheClass *cls = Class();
        return !cls || cls->System;
    }
    bool Save() override { return FArea.SaveClass(FName); }
    bool OfferSave() override
    {
        TCacheClass *cls = Class();
        return !cls || FArea.Explorer().ResolveModifiedClass(*cls);
    }
    void Reload() override
    {
        if (TCacheClass *cls = Class())
            FArea.Commands().ReloadClass(cls);
    }
    void KeepOverServerChange(const QByteArray &serverStamp) override
    {
        if (TCacheClass *cls = Class())
            FArea.Commands().KeepOverServerChange(cls, serverStamp);
    }

private:
    TCacheClass *Class() const { return FArea.Explorer().FindLoadedClass(FName); }

    TClassPagesArea &FArea;
    QByteArray FName;
};

TClassPagesDocuments::TClassPagesDocuments(TClassPagesArea &area, TStudioShell &shell) : FArea(area), FShell(shell) {}

TClassPagesDocuments::~TClassPagesDocuments() = default;

TDocument *TClassPagesDocuments::DocumentOf(const QByteArray &name) const
{
    std::unique_ptr<TDocument> &document = FDocuments[name];
    if (!document)
        document = std::make_unique<TClassDocument>(FArea, name);
    return document.get();
}

TDocument *TClassPagesDocuments::Find(const QByteArray &name) const
{
    return FArea.Explorer().FindLoadedClass(name) ? DocumentOf(name) : nullptr;
}

TDocument *TClassPagesDocuments::ToCheck(const TCacheClass *cls) const
{
    if (!cls || !cls->Loaded || cls->Name.isEmpty() || FArea.Editor().Applying())
        return nullptr;
    // Without a connection there is no server to compare with (the failed command said so once).
    const TMConnect &connection = FArea.Explorer().Connection();
    return connection.Active() && !connection.IsBusy() ? Find(cls->Name) : nullptr;
}

QList<TDocument *> TClassPagesDocuments::Documents() const
{
    QList<TDocument *> documents;
    TLoadedClasses &classes = FArea.Explorer().Classes();
    for (int i = 0; i < classes.Count(); ++i)
        if (const TCacheClass *cls = classes.At(i); cls->Loaded || ClassModified(*cls))
            documents.append(DocumentOf(cls->Name));
    return documents;
}

TDocument *TClassPagesDocuments::ActiveDocument() const
{
    if (FShell.CurrentPage() != TNavigatorPage::Classes)
        return nullptr;
    const TClassNode *node = FArea.Explorer().CurrentClassNode();
    return node ? ToCheck(node->Data.Class) : nullptr;
}

bool TClassPagesDocuments::HasPendingEdits() const { return FArea.Explorer().PaneChanged(); }

void TClassPagesDocuments::ApplyPendingEdits()
{
    TClassExplorer &explorer = FArea.Explorer();
    explorer.ApplyNodeChanges(explorer.Selected());
}

bool TClassPagesDocuments::OfferPendingEdits()
{
    TClassExplorer &explorer = FArea.Explorer();
    bool allow = true;
    explorer.ClassTreeChanging(explorer.Selected(), allow);
    return allow;
}
