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

// The editor that shows the loaded classes, installed on them (TLoadedClasses::SetEditor) and so
// given to every class document: its part of each save, the edits still in its controls, and how
// it reads a class again and shows it. The document keeps the contract (modified, save, the
// closing question, reload, the lock); the editor only adds its own steps.
class TClassEditorHooks : public TClassSaveHooks
{
public:
    // The edits of Document's class still in the editor's controls go into the class; nothing
    // when the editor shows another class. An exception refuses them: they stay in the controls.
    virtual void ApplyPendingEdits(TClassDocument &Document) = 0;
    // The document dropped its edits and emptied its class: the editor reads it again as it opens
    // a class (between the read hooks) and shows it as read.
    virtual void ReadAgain(TClassDocument &Document) = 0;
};

// One class the studio holds, as a document: it owns the class model and its undo stack (the
// class's Undo points at it, so that every edit records its entry there), whose clean state is
// "modified"; the lock its first edit took; and it reads and writes the class through the store
// it is given, setting the clean state as it does. The loaded classes keep one document for each
// class; it is the only document of its class: the window's Save All, closing questions and change
// check, the class pages and the explorer all reach the class through it. The editor's part goes
// through the TClassEditorHooks its owner gives it.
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
    // The editor showing the class; null when none is installed (the document alone then).
    void SetEditor(TClassEditorHooks *Editor) { FEditor = Editor; }
    // The edits of the class still in the editor's controls go into it (see TClassEditorHooks).
    void ApplyPendingEdits();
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
    // A system class, or one in the lock list (another user holds it, it is mapped from another
    // namespace, a hook opened it read-only): the class pages show it read-only alike.
    bool ReadOnly() const override;
    // The editor's pending edits applied, then the save with the editor's part: a save that
    // failed is shown through the connection's notifier and answers false, as every document's
    // save does.
    bool Save() override;
    // Between the PreSave and PostSave hooks, with the editor's part around it (Hooks may be null:
    // the save alone); the class is clean afterwards and keeps the stamp the server gave the new
    // text. False when a hook refused; ETolvanUserError when the store wrote nothing.
    bool Save(TClassSaveHooks *Hooks);
    // The question at closing, before a reconnect, a refresh or forgetting the class, about a
    // modified class that is not a system class: ChangedQuestion with Yes, No and Cancel through
    // the connection's notifier. Yes saves (false when that failed), Cancel answers false, No gives
    // the edit lock back and keeps the edits: the class stays modified here until the caller drops
    // it (closing, reconnecting and refreshing all do), so a later Cancel loses nothing.
    bool OfferSave() override;
    // Reads the class again, its edits and their undo entries dropped and its edit lock given back:
    // through the editor (ReadAgain) when one is installed.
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
    TClassEditorHooks *FEditor = nullptr;
    bool FEditLockHeld = false;
    int FEditLockLogon = 0; // the connection's logon the lock was taken on
    bool FKeptOverServerChange = false;
    std::optional<QByteArray> FLockStamp; // the server's stamp read with the edit lock's answer
};

// Whether the document holding Class has edits the server does not hold: its undo stack is not
// clean. False for a class no document holds.
bool ClassModified(const TCacheClass &Class);
