/*
 * Presents whichever project the project area has open as a single document. The document object
 * is created once and holds no project itself: name and modified state are read from FArea at each
 * call, so it stays usable while projects are opened and closed. Documents() lists it only while a
 * project is open.
 */
#include "projects/view/projectdocuments.h"

#include "projects/tolvanproject.h"
#include "projects/view/projectarea.h"

#include "platform/gui/commandregistry.h"

class TProjectDocuments::TProjectDocument : public TDocument
{
public:
    TProjectDocument(TProjectArea &area, TCommandRegistry &commands) : FArea(area), FCommands(commands) {}

    QByteArray Name() const override { return FArea.GetProject() ? FArea.GetProject()->Name : QByteArray(); }
    TDocumentKind Kind() const override { return TDocumentKind::Project; }
    QString KindWord() const override { return QStringLiteral("Project"); }
    QByteArray TimeStamp() const override { return {}; }
    QByteArray ServerTimeStamp() override { return {}; }
    bool Modified() const override { return FArea.GetProject() && FArea.GetProject()->Modified; }
    bool ReadOnly() const override { return false; }
    bool Save() override
    {
        FArea.SaveProject();
        // Success is judged by the flag: a save that leaves the project marked as modified counts
        // as not done.
        return !Modified();
    }
    // Yes saves the project with its classes, as closing it does.
    bool OfferSave() override
    {
        // Stays false when the save throws inside Run, so a failed save is not reported as done.
        bool saved = false;
        FCommands.Run([this, &saved] { saved = FArea.QuerySaveProject(); });
        return saved;
    }
    void Reload() override {}
    void KeepOverServerChange(const QByteArray &) override {}

private:
    TProjectArea &FArea;
    TCommandRegistry &FCommands;
};

TProjectDocuments::TProjectDocuments(TProjectArea &area, TCommandRegistry &commands)
    : FArea(area), FDocument(std::make_unique<TProjectDocument>(area, commands))
{}

TProjectDocuments::~TProjectDocuments() = default;

QList<TDocument *> TProjectDocuments::Documents() const
{
    if (!FArea.GetProject())
        return {};
    return {FDocument.get()};
}
