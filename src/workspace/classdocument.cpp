#include "classdocument.h"

#include "objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/horolog.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QScopeGuard>

namespace {

const QString StampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

} // namespace

TClassDocument::TClassDocument(std::unique_ptr<TCacheClass> Class, const TClassStore *Store, TObjectLocks *Locks)
    : FClass(std::move(Class)), FUndo(FClass.get(), TClassUndo::DefaultMaxCount), FStore(Store), FLocks(Locks)
{
    FClass->Undo = &FUndo;
}

TClassDocument::~TClassDocument()
{
    if (FClass)
        FClass->Undo = nullptr;
}

std::unique_ptr<TCacheClass> TClassDocument::TakeClass()
{
    FClass->Undo = nullptr;
    return std::move(FClass);
}

bool TClassDocument::Load(bool KeywordsOnly)
{
    if (!FStore || !FStore->Load(*FClass, KeywordsOnly))
        return false;
    // A whole read is the class as the server holds it: no edit of the copy before it is left to
    // undo, and the class is clean.
    if (!KeywordsOnly) {
        FUndo.Clear();
        FKeptOverServerChange = false;
    }
    return true;
}

void TClassDocument::Unload()
{
    FClass->Clear();
    FClass->Loaded = false;
    FUndo.Clear();
    FKeptOverServerChange = false;
}

QByteArray TClassDocument::Name() const { return FClass->Name; }

QByteArray TClassDocument::TimeStamp() const
{
    if (FClass->TimeChanged.isEmpty())
        return {};
    return DateTimeToQDateTime(HorologTextToDateTime(FClass->TimeChanged)).toString(StampFormat).toLatin1();
}

QByteArray TClassDocument::ServerTimeStamp()
{
    if (!FStore || !FStore->ServerTimeStamp)
        return {};
    return FStore->ServerTimeStamp((FClass->ServerName.isEmpty() ? FClass->Name : FClass->ServerName) + ".cls");
}

bool TClassDocument::Modified() const { return !FUndo.IsClean(); }

bool ClassModified(const TCacheClass &Class) { return Class.Undo && !Class.Undo->IsClean(); }

bool TClassDocument::ReadOnly() const
{
    return FClass->System || (FLocks && FLocks->Items().IndexOf(TObjectKind::Class, FClass->Name) >= 0);
}

void TClassDocument::ApplyPendingEdits()
{
    if (FEditor)
        FEditor->ApplyPendingEdits(*this);
}

bool TClassDocument::Save()
{
    try {
        ApplyPendingEdits();
        return Save(FEditor);
    } catch (const ETolvanException &e) {
        if (FStore)
            FStore->Connection().Notify().message(e.message());
        return false;
    }
}

bool TClassDocument::Save(TClassSaveHooks *Hooks)
{
    if (!FStore || FClass->System)
        return false;
    // The lock first: the editor's checks (the server's stamp above all) then see the class as
    // nobody else can change it any more.
    if (!HoldLockForWrite())
        return false;
    if (Hooks && !Hooks->BeforeSave(*this))
        return false;
    if (FLocks && !FLocks->LockOperation(THookEvent::PreSave, FClass->Name, TObjectKind::Class))
        return false;
    if (Hooks)
        Hooks->Writing(*this);
    bool saved = false;
    {
        // The editor hears of a write that failed (an exception passing through) as well.
        const auto failed = qScopeGuard([&] {
            if (Hooks && !saved)
                Hooks->Written(*this, false);
        });
        const bool created = !FClass->ExistsOnServer;
        if (!FStore->Save(*FClass))
            throw ETolvanUserError(QStringLiteral("Class '%1' was not saved.").arg(ToUnicode(FClass->Name)));
        // A class the server held before keeps its creation time through the save; a new one takes
        // the time the server gave it, which its later saves write again.
        if (created && FClass->TimeCreated.isEmpty())
            FClass->TimeCreated = FStore->TimeCreated(FClass->Name);
        FUndo.SetClean();
        if (FLocks)
            FLocks->LockOperation(THookEvent::PostSave, FClass->Name, TObjectKind::Class);
        saved = true;
    }
    ForgetEditLock();
    FKeptOverServerChange = false;
    // The editor reads the new stamp in its own way.
    if (Hooks)
        Hooks->Written(*this, true);
    else if (const QByteArray stamp = ServerTimeStamp(); !stamp.isEmpty())
        HoldServerStamp(stamp);
    return true;
}

QString TClassDocument::ChangedQuestion(const QByteArray &ClassName)
{
    return QStringLiteral("Class '%1' was changed. Do\r\nyou want to save changes?").arg(ToUnicode(ClassName));
}

bool TClassDocument::OfferSave()
{
    if (!Modified() || FClass->System || !FStore)
        return true;
    const TNotifier::TAnswer answer = FStore->Connection().Notify().askYesNoCancel(ChangedQuestion(FClass->Name));
    if (answer == TNotifier::TAnswer::Cancel)
        return false;
    if (answer == TNotifier::TAnswer::Yes)
        return Save();
    // Left unsaved: the lock taken at the first change is not held for it any longer.
    ReleaseEditLock();
    return true;
}

void TClassDocument::Reload()
{
    if (!FStore)
        return;
    ReleaseEditLock();
    Unload();
    if (FEditor)
        FEditor->ReadAgain(*this);
    else
        Load(false);
}

void TClassDocument::KeepOverServerChange(const QByteArray &serverStamp)
{
    HoldServerStamp(serverStamp);
    FKeptOverServerChange = true;
}

QByteArray TClassDocument::ServerStampBeforeWrite()
{
    // A renamed class is checked under the name the server holds it by, which is not the lock's.
    const bool renamed = !FClass->ServerName.isEmpty() && FClass->ServerName != FClass->Name;
    if (FLockStamp && EditLockHeld() && !renamed)
        return *FLockStamp;
    return ServerTimeStamp();
}

void TClassDocument::HoldServerStamp(const QByteArray &Stamp)
{
    const QDateTime at = QDateTime::fromString(QString::fromLatin1(Stamp).left(StampFormat.size()), StampFormat);
    if (at.isValid())
        FClass->TimeChanged = DateTimeToHorolog(QDateTimeToDateTime(at));
}

int TClassDocument::Logon() const { return FStore ? FStore->Connection().LogonCount() : 0; }

bool TClassDocument::EditLockHeld() const { return FEditLockHeld && FEditLockLogon == Logon(); }

void TClassDocument::AdoptEditLock()
{
    FEditLockHeld = true;
    FEditLockLogon = Logon();
    FLockStamp.reset();
}

TLockQuestion TClassDocument::StampQuestion() const
{
    TLockQuestion question;
    if (FStore && FStore->ServerTimeStampQuestion)
        question.Question = FStore->ServerTimeStampQuestion(FClass->Name + ".cls");
    return question;
}

void TClassDocument::HoldEditLock(const TLockQuestion &Asked)
{
    AdoptEditLock();
    FLockStamp = Asked.Answer;
}

bool TClassDocument::TakeEditLock()
{
    if (EditLockHeld() || !FLocks || !FStore || !FStore->Connection().Active())
        return true;
    FEditLockHeld = false;
    TLockQuestion stamp = StampQuestion();
    if (!FLocks->LockOperation(THookEvent::PostModify, FClass->Name, TObjectKind::Class, &stamp))
        return false;
    HoldEditLock(stamp);
    return true;
}

bool TClassDocument::HoldLockForWrite()
{
    if (EditLockHeld() || !FLocks || !FStore || !FStore->Connection().Active())
        return true;
    TLockQuestion stamp = StampQuestion();
    if (!FLocks->LockItem(FClass->Name, TObjectKind::Class, &stamp)) {
        FLocks->SayLockRefused(FClass->Name, TObjectKind::Class);
        return false;
    }
    HoldEditLock(stamp);
    return true;
}

void TClassDocument::ReleaseEditLock()
{
    // A lock of an earlier logon ended with its job: there is nothing to give back.
    const bool held = EditLockHeld();
    ForgetEditLock();
    if (!held || !FLocks)
        return;
    if (FStore && FStore->Connection().Active() && !FStore->Connection().IsBusy())
        FLocks->UnlockItem(FClass->Name, TObjectKind::Class);
}
