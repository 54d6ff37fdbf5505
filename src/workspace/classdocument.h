#pragma once

#include "document.h"

#include "classmodel/classundo.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>

class TCacheClass;
class TClassDocument;
class TClassStore;
class TObjectLocks;
struct TLockQuestion;

// What the editor showing a class does around the class's save: its checks before the save
// hooks are asked, its last changes before the store writes, and its own state after the write.
class TClassSaveHooks
{
public:
    virtual ~TClassSaveHooks() = default;
    // Before the PreSave hook: false keeps the class from being saved (it stays modified).
    virtual bool BeforeSave(TClassDocument &Document) = 0;
    // The PreSave hook consented; the store writes next. An exception stops the save.
    virtual void Writing(TClassDocument &Document) = 0;
    // The write ended, however it ended: Saved when the class is written, clean and past the
    // PostSave hook. With Saved the editor reads the server's new stamp for the class.
    virtual void Written(TClassDocument &Document, bool Saved) = 0;
};

// One class the studio holds, as a document: it owns the class model and its undo stack (the
// class's Undo points at it, so that every edit records its entry there), whose clean state is
// "modified"; the lock its first edit took; and it reads and writes the class through the store
// it is given, setting the clean state as it does. The loaded classes keep one document for each
// class.
class TClassDocument : public TDocument
{
public:
    // Store and Locks may be null (a class the studio holds without a server): Save and Reload
    // then do nothing, and no lock is taken.
    TClassDocument(std::unique_ptr<TCacheClass> Class, const TClassStore *Store, TObjectLocks *Locks);
    ~TClassDocument() override;
    TClassDocument(const TClassDocument &) = delete;
    TClassDocument &operator=(const TClassDocument &) = delete;

    TCacheClass &Class() const { return *FClass; }
    // Hands the model over without its undo stack; the document is empty afterwards and is
    // dropped by its owner.
    std::unique_ptr<TCacheClass> TakeClass();

    // ---- The undo stack: at most TClassUndo::DefaultMaxCount entries. Its clean state is the
    // class as the server holds it: a whole read empties it (clean), a save makes it clean, and a
    // class the server does not hold as it is here (new, copied, imported) is made unclean with
    // ResetClean until it is saved.
    TClassUndo &Undo() { return FUndo; }
    const TClassUndo &Undo() const { return FUndo; }
    // Reads the class through the store, its keywords and storages only when KeywordsOnly; a whole
    // read empties the undo stack. False when there is no store or the class could not be opened.
    bool Load(bool KeywordsOnly);
    // Empties the model and its undo stack and marks it not loaded: the server's class is read
    // again when next opened.
    void Unload();
    // The class as the studio holds it is not what the server holds (new, copied, imported): it
    // is modified, whatever is undone, until it is saved.
    void MarkNotOnServer() { FUndo.ResetClean(); }
    // The user gave up the class's edits (the class is forgotten next): nothing is left to save.
    void ForgetEdits() { FUndo.SetClean(); }

    // ---- TDocument
    QByteArray Name() const override;
    TDocumentKind Kind() const override { return TDocumentKind::Class; }
    QString KindWord() const override { return QStringLiteral("Class"); }
    // The class's TimeChanged as the server writes its stamps ("yyyy-mm-dd hh:mm:ss").
    QByteArray TimeStamp() const override;
    QByteArray ServerTimeStamp() override;
    bool Modified() const override;
    // A system class, or one another user holds.
    bool ReadOnly() const override;
    // Between the PreSave and PostSave hooks; the class is clean afterwards and keeps the stamp
    // the server gave the new text. False when the hook refused; ETolvanUserError when the store
    // wrote nothing.
    bool Save() override;
    // The same save with the editor's part around it (Hooks may be null: the save alone).
    bool Save(TClassSaveHooks *Hooks);
    // Asks through the connection's notifier (ChangedQuestion): Yes saves, No drops the edits (the
    // server's class is read again when next opened) and gives the edit lock back.
    bool OfferSave() override;
    // Reads the class again, its edits and their undo entries dropped and its edit lock given back.
    void Reload() override;
    // The question about a modified class at closing or before a reload.
    static QString ChangedQuestion(const QByteArray &ClassName);
    void KeepOverServerChange(const QByteArray &serverStamp) override;
    // The class's stamp becomes the server's Stamp ("yyyy-mm-dd hh:mm:ss"), converted here: the
    // server is not asked.
    void HoldServerStamp(const QByteArray &Stamp);
    // The server's stamp of the class as a save checks it before the write: the one read with the
    // answer of the edit lock held on the present logon (no other studio writes a class whose lock
    // this one holds), else asked now.
    QByteArray ServerStampBeforeWrite();
    // The edits were kept over a change on the server: the next save asks before it replaces
    // that change. A save, a whole read and the dropping of the edits end it.
    bool KeptOverServerChange() const { return FKeptOverServerChange; }

    // ---- The lock of the first edit
    // An edited class holds its lock (and had the PostModify hook's consent) from its first edit
    // on; a save ends that period (the lock stays with the saved class), as do a reload and the
    // user's dropping of the edits (which give it back). The lock is the logon's that took it: a
    // reconnect ends it with the old job. TakeEditLock asks for it once per period: true when
    // held (or when there is no connection to ask through), false when the hook refused.
    bool TakeEditLock();
    // A lock asked for before the edit was made (the pages ask at the first keystroke) becomes
    // the edit lock.
    void AdoptEditLock();
    // Gives the lock back when this document holds it.
    void ReleaseEditLock();
    // Ends the period without giving the lock back (saved, or the lock went with its connection).
    void ForgetEditLock()
    {
        FEditLockHeld = false;
        FLockStamp.reset();
    }
    // Held on the connection's present logon.
    bool EditLockHeld() const;

private:
    // Before anything is written the class's lock is held on the present logon: one taken on a
    // connection that is gone is asked for again. False (the user told who holds it) when refused.
    bool HoldLockForWrite();
    int Logon() const;
    // The stamp question that rides on the lock's request, and the lock it asked with becoming
    // the edit lock.
    TLockQuestion StampQuestion() const;
    void HoldEditLock(const TLockQuestion &Asked);

    std::unique_ptr<TCacheClass> FClass;
    TClassUndo FUndo;
    const TClassStore *FStore;
    TObjectLocks *FLocks;
    bool FEditLockHeld = false;
    int FEditLockLogon = 0; // the connection's logon the lock was taken on
    bool FKeptOverServerChange = false;
    std::optional<QByteArray> FLockStamp; // the server's stamp read with the edit lock's answer
};

// Whether the document holding Class has edits the server does not hold: its undo stack is not
// clean. False for a class no document holds.
bool ClassModified(const TCacheClass &Class);
