/*
 * Runs the opening and saving of a project held in memory and leaves the single store requests to
 * the step methods it calls. Open empties the item lists, checks the stored header and loads; Save
 * checks names and blob owners, stages all its writes aside in a batch, locks the picture blobs
 * and then puts everything in place. A handler may refuse either run before anything is touched.
 * Name compared with OldName tells a rename from a plain save.
 */
#include "projects/tolvanproject.h"

#include "classmodel/classrequests.h"
#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

TTolvanProject::TTolvanProject(TMConnect *connection, const QByteArray &name, bool hasProjectClass)
    : Name(name), OldName(name), HasProjectClass(hasProjectClass), FConnection(connection)
{
}

TTolvanProject::~TTolvanProject()
{
    // The members are destroyed only after this body, so the handler can still read the project's
    // items.
    if (OnDestroy)
        OnDestroy(*this, Name);
}

int TTolvanProject::IndexOfStringTable(const QByteArray &locale) const
{
    return StringTables.IndexOf(locale, [](const TStringTableItem &t) -> const QByteArray & { return t.Locale; });
}

QList<QByteArray> TTolvanProject::UnreadPictures() const
{
    QList<QByteArray> names;
    for (const TImageItems *pictures : {&Images, &Icons})
        for (const auto &item : *pictures)
            if (item->Unread())
                names.append(item->Name);
    return names;
}

void TTolvanProject::ClearItems()
{
    AUTO.clear();
    CSP.Clear();
    Classes.Clear();
    Globals.Clear();
    Images.Clear();
    Icons.Clear();
    Includes.Clear();
    Routines.Clear();
    StringTables.Clear();
}

bool TTolvanProject::Open()
{
    // A refusal comes before ClearItems, so the items already in memory survive it.
    if (OnBeforeOpen) {
        bool allow = true;
        OnBeforeOpen(*this, Name, allow);
        if (!allow)
            return false;
    }
    // From here on the former items are gone, even when a later step raises.
    ClearItems();
    if (!FConnection)
        throw ETolvanUserError(QStringLiteral("There is no connection to the server."));
    TClassRequests requests(FConnection);
    CheckHeader(requests);
    // Asked once: every class name and the project class's name are qualified for it.
    LoadFromGlobal(requests, FConnection->GetServerVersion());
    const QList<QByteArray> unread = UnreadPictures();
    if (!unread.isEmpty())
        FConnection->Notify().message(
            QStringLiteral("These pictures of project \"%1\" could not be read because their blobs are in use: %2. "
                           "Saving the project leaves them as they are on the server.")
                .arg(ToUnicode(Name), ToUnicode(unread.join(", "))));
    if (OnAfterOpen)
        OnAfterOpen(*this, Name);
    // Cleared after OnAfterOpen, so whatever the handler changes in the project does not leave it
    // marked as modified.
    Modified = false;
    return true;
}

void TTolvanProject::Save(bool force)
{
    if (OnBeforeSave) {
        bool allow = true;
        OnBeforeSave(*this, Name, allow);
        if (!allow)
            return;
    }
    // Runs after OnBeforeSave, so names changed by the handler are checked too.
    CheckNames();
    if (!FConnection)
        throw ETolvanUserError(QStringLiteral("There is no connection to the server."));
    // Only a rename can raise the question: "A" opened and saved as "A" goes straight on, while
    // "A" renamed to a stored "B" asks first.
    if (!force && Name != OldName && ProjectExists(Name)
        && !FConnection->Notify().ask(QStringLiteral("Project '%1' already exists. Overwrite?").arg(ToUnicode(Name))))
        return;
    TClassRequests requests(FConnection);
    const int version = FConnection->GetServerVersion();
    CheckBlobOwners(requests);
    // Nothing stored changes before PutInPlace: the class object and the scratch node are the
    // job's own. The pictures' blobs are written in place, under their locks.
    requests.BeginBatch();
    QList<TPictureBlob> blobs;
    try {
        if (HasProjectClass)
            SaveToProjectClass(requests, version);
        SaveToGlobal(requests);
        blobs = StagePictures(requests);
        requests.EndBatch();
        LockPictureBlobs(requests, blobs);
        PutInPlace(requests, blobs);
        // PutInPlace has used the staged node up; were its name kept, the next Open would try to
        // read from it instead of the stored project.
        StagedNode.clear();
    } catch (const std::exception &) {
        requests.DiscardBatch();
        // blobs is still empty when the failure came before StagePictures returned, and then no
        // lock has been asked for.
        if (!blobs.isEmpty())
            ReleasePictureBlobs(blobs);
        throw;
    }
    Modified = false;
    if (OnAfterSave)
        OnAfterSave(*this, Name);
    // Updated last, so OnAfterSave can still compare the former name with the new one.
    OldName = Name;
}

void TTolvanProject::SaveAs(const QByteArray &newName)
{
    Name = newName;
    OldName = newName;
    Save(false);
}

void TTolvanProject::CheckNames() const
{
    const auto refuse = [this](const QString &what) {
        throw ETolvanUserError(QStringLiteral("Project \"%1\" cannot be saved: %2.").arg(ToUnicode(Name), what));
    };
    if (Name.isEmpty())
        throw ETolvanUserError(QStringLiteral("The project has no name: enter one before saving."));
    const auto checkNames = [&](const auto &items, const char *what) {
        for (const auto &item : items)
            if (item->Name.isEmpty())
                refuse(QStringLiteral("one of its %1 has no name").arg(QLatin1String(what)));
    };
    checkNames(Classes, "classes");
    checkNames(Images, "pictures");
    checkNames(Icons, "icons");
    checkNames(Includes, "include files");
    checkNames(Routines, "routines");
    checkNames(Globals, "globals");
    checkNames(CSP, "CSP pages");
    // Only the part before the first "=" is needed: "TMain=Main" and "TMain" pass, "=Main" is
    // refused.
    for (const QByteArray &line : AUTO)
        if (line.split('=').value(0).isEmpty())
            refuse(QStringLiteral("a form created at start has no class name"));
    for (const auto &table : StringTables) {
        if (table->Locale.isEmpty())
            refuse(QStringLiteral("a string table has no locale"));
        for (const QByteArray &line : table->Strings)
            if (line.split('=').value(0).isEmpty())
                refuse(QStringLiteral("a string of the table \"%1\" has no id").arg(ToUnicode(table->Locale)));
    }
}
