#pragma once

// A project in memory: the pieces of one client application on the server (classes in folders,
// include files, routines, CSP pages, globals, pictures, icons, string tables per locale, the
// forms created at start) and its application settings. It is filled from the server by Open and
// written back by Save into its two stores: the global ^TLProject (one subtree per project, read
// back by Open) and the server's project class, written through a temporary object. Pictures live
// in named blobs "<project>.<picture>".
//
// Every store request is checked: a step the server refuses raises ECacheObjectError with the
// server's text, and a save that raises leaves Modified as it was and the stored project as it
// was before the save (the new nodes are written aside and put in place in one request).

#include "projects/projectitems.h"

#include <QByteArray>
#include <QList>

#include <functional>

class TMConnect;
class TClassRequests;

class TTolvanProject
{
public:
    // Sender, the project's Name, and Allow (True on entry) for the events that may refuse.
    using TProjectAllowEvent = std::function<void(TTolvanProject &sender, const QByteArray &name, bool &allow)>;
    using TProjectEvent = std::function<void(TTolvanProject &sender, const QByteArray &name)>;

    // Nothing is read from the server. connection is not owned.
    TTolvanProject(TMConnect *connection, const QByteArray &name, bool hasProjectClass);
    ~TTolvanProject();
    TTolvanProject(const TTolvanProject &) = delete;
    TTolvanProject &operator=(const TTolvanProject &) = delete;

    QByteArray Description;
    bool Modified = false;
    bool RunSingleCopy = false;
    // -1 when the store holds no number for it.
    qint32 AppLogoTime = 0;
    QByteArray MainLocale;
    QByteArray HelpFile;
    QByteArray AppTitle;
    QByteArray HookRoutine;
    QByteArray MainIcon;
    QByteArray PrePostRoutine;
    QByteArray AppLogo;
    QByteArray Name;
    QByteArray MainForm;
    // The name under which the project was created, opened or last saved.
    QByteArray OldName;
    TCSPItems CSP;
    TFormsItems Classes;
    TGlobalsItems Globals;
    TProjectAllowEvent OnBeforeOpen;
    TProjectAllowEvent OnBeforeSave;
    TProjectEvent OnAfterSave;
    TProjectEvent OnAfterOpen;
    TProjectEvent OnDestroy;
    TImageItems Images;
    TImageItems Icons;
    TRoutineItems Includes;
    TRoutineItems Routines;
    // The forms created when the application starts: "class=variable" lines in order.
    QList<QByteArray> AUTO;
    TStringTableItems StringTables;
    // The server has the project class: ProjectExists asks it, and Save writes it.
    bool HasProjectClass = false;
    // A whole project node set aside on the server (a scratch node of the job, such as the kpf
    // import restores a file's node into), or empty. When set, Open reads the project from it
    // instead of ^TLProject(Name) (its pictures still from their blobs), and Save replaces the
    // stored node with it, in the one request that puts the save in place, before the save's own
    // nodes go over it; the staged node is gone afterwards.
    QByteArray StagedNode;

    TMConnect *Connection() const { return FConnection; }

    // Loads the stored project named Name. False when OnBeforeOpen refused (nothing loaded).
    bool Open();
    // Writes both stores. Without force, a project renamed onto a stored one is saved only when
    // the user agrees to overwrite it.
    void Save(bool force = false);
    void SaveAs(const QByteArray &newName);

    bool ProjectExists(const QByteArray &name);
    static void DeleteProject(TMConnect &connection, const QByteArray &name, bool hasProjectClass);

    int IndexOfClass(const QByteArray &name) const { return Classes.IndexOfName(name); }
    int IndexOfImage(const QByteArray &name) const { return Images.IndexOfName(name); }
    int IndexOfIcon(const QByteArray &name) const { return Icons.IndexOfName(name); }
    int IndexOfStringTable(const QByteArray &locale) const;
    TFormItem *FindClass(const QByteArray &name) const { return Classes.FindName(name); }
    TImageItem *FindImage(const QByteArray &name) const { return Images.FindName(name); }
    TImageItem *FindIcon(const QByteArray &name) const { return Icons.FindName(name); }
    TRoutineItem *FindRoutine(const QByteArray &name) const { return Routines.FindName(name); }
    TRoutineItem *FindInclude(const QByteArray &name) const { return Includes.FindName(name); }
    TCSPItem *FindCSP(const QByteArray &name) const { return CSP.FindName(name); }
    TGlobalItem *FindGlobal(const QByteArray &name) const { return Globals.FindName(name); }
    TFormItem *AddClass(const QByteArray &name) { return Classes.AddName(name); }
    TImageItem *AddImage(const QByteArray &name) { return Images.AddName(name); }
    TImageItem *AddIcon(const QByteArray &name) { return Icons.AddName(name); }
    TRoutineItem *AddRoutine(const QByteArray &name) { return Routines.AddName(name); }
    TRoutineItem *AddInclude(const QByteArray &name) { return Includes.AddName(name); }
    TCSPItem *AddCSP(const QByteArray &name) { return CSP.AddName(name); }
    TGlobalItem *AddGlobal(const QByteArray &name) { return Globals.AddName(name); }
    int RemoveRoutine(const QByteArray &name) { return Routines.RemoveName(name); }
    int RemoveInclude(const QByteArray &name) { return Includes.RemoveName(name); }
    int RemoveCSP(const QByteArray &name) { return CSP.RemoveName(name); }
    int RemoveGlobal(const QByteArray &name) { return Globals.RemoveName(name); }

    // The pictures and icons whose blobs could not be read at the last Open.
    QList<QByteArray> UnreadPictures() const;

    // The store steps (projectstore.cpp), in the order Open and Save run them.
    // Raises ETolvanUserError "Invalid format of project global." unless the stored header is
    // $LB("TLVP",Name).
    void CheckHeader(TClassRequests &requests);
    void LoadFromGlobal(TClassRequests &requests, int serverVersion);
    void SaveToProjectClass(TClassRequests &requests, int serverVersion);
    // Writes the nodes of the project under the job's scratch node, for PutInPlace to move.
    void SaveToGlobal(TClassRequests &requests);
    // A picture's blob as a save writes it: its name, id, its number among the staged pictures
    // and the count of its blocks in the scratch node.
    struct TPictureBlob
    {
        QByteArray Name;
        qint32 Id = 0;
        int Index = 0;
        int Blocks = 0;
    };
    // Writes the blocks of the pictures and icons under the scratch node (unread ones are left
    // out: their blobs stay as they are).
    QList<TPictureBlob> StagePictures(TClassRequests &requests);
    // Finds or creates the staged pictures' blobs and takes their locks; a lock not obtained
    // raises ECacheObjectError.
    void LockPictureBlobs(TClassRequests &requests, QList<TPictureBlob> &blobs);
    // The class store's Save (when written), the kill of the old item nodes, the merge of the
    // scratch node into place and the pictures' blocks into their blobs: one request, so the
    // stored project changes all at once. Releases the blobs' locks.
    void PutInPlace(TClassRequests &requests, const QList<TPictureBlob> &blobs);
    // Sends the bytes of data into the server stream object named by var, in pieces.
    static void UploadPicture(TClassRequests &requests, const QByteArray &var, const QByteArray &data);

private:
    void ClearItems();
    // The node Open reads: the staged one, or the stored one.
    QByteArray ReadNode() const;
    // Releases the locks of the blobs a failed save took (when the connection still stands).
    void ReleasePictureBlobs(const QList<TPictureBlob> &blobs);
    // Raises ETolvanUserError naming what has an empty name, id or locale.
    void CheckNames() const;
    // Raises ETolvanUserError when a blob of this project's pictures is also listed by another.
    void CheckBlobOwners(TClassRequests &requests) const;

    TMConnect *FConnection;
};
