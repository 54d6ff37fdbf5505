/*
 * Decides whether an object may be edited and keeps the list of those held read-only.
 * LockOperation is the centre: it runs the hook routine for an event, then updates the list, takes
 * or releases the server lock, or refuses the step. Changes to the list are passed on to the
 * current object's editor and to the lock indicator through callbacks, which may be unset. Answers
 * about protection and about the presence of hook routines are remembered, and AskBeforeOpen can
 * fetch both in one request before they are needed singly.
 */
#include "objectlocks.h"

#include "connection/cacheobjecterror.h"
#include "connection/cacheroutine.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/routinefiles.h"
#include "connection/servernames.h"
#include "platform/codepage.h"

#include "listcodec/cachelist.h"

namespace {

// Depends on the order of the enumerators: a kind declared between Include and Bas is treated as a
// routine throughout.
bool IsRoutineKind(TObjectKind kind) { return kind >= TObjectKind::Include && kind <= TObjectKind::Bas; }

bool IsCspKind(TObjectKind kind) { return kind == TObjectKind::Csp || kind == TObjectKind::Csr; }

QByteArray Quoted(const QByteArray &text) { return ObjectScriptString(text); }

// A kind outside the three families gives an empty string, which SayLockRefused takes as nothing
// to show.
QString RefusedLockMessage(TObjectKind kind, const QByteArray &name)
{
    const char *format = nullptr;
    if (kind == TObjectKind::Class)
        format = "Can not edit class \"%1\" - it is being edited by another user.";
    else if (IsRoutineKind(kind))
        format = "Can not edit routine \"%1\" - it is being edited by another user.";
    else if (IsCspKind(kind))
        format = "Can not edit CSP File \"%1\" - it is being edited by another user.";
    return format ? QString::fromLatin1(format).arg(ToUnicode(name)) : QString();
}

} // namespace

TObjectLocks::TObjectLocks(TMConnect &connection) : FConnection(connection) {}

// ---------------------------------------------------------------- server locks

bool TObjectLocks::LockItem(const QByteArray &Name, TObjectKind Kind, TLockQuestion *With)
{
    // The class lock is incremental with a timeout of 0, so the server answers at once, and $T is
    // 1 when the lock was obtained and 0 when not. Being incremental, each lock obtained needs its
    // own UnlockItem.
    if (Kind == TObjectKind::Class) {
        // The answer stays in the job's variable until the next lock sets it again: killing it
        // would cost every lock a round trip more.
        FConnection.Execute("Lock +^oddDEF(" + Quoted(Name) + "):0 s lockresult=$T");
        if (With && !With->Question.isEmpty()) {
            // A question the server answers with an error leaves the lock's answer to be read alone.
            if (const std::optional<QByteArray> both =
                    FConnection.ProbeValue("$lb(lockresult," + With->Question + ')')) {
                // One reply carries both results: item 1 is the lock's, item 2 the answer to the
                // caller's question. The answer is filled in even when the lock was refused.
                const TCacheList answers(*both);
                With->Answer = answers.Item(2);
                return answers.Item(1) == "1";
            }
        }
        // Reached without a question or after one that failed; in the second case With keeps the
        // answer it came with.
        return FConnection.GetValue("lockresult") == "1";
    }
    // The second argument selects the direction: 1 takes the lock here, 0 gives it back in
    // UnlockItem.
    if (IsRoutineKind(Kind))
        return FConnection.GetValue("##class(%Routine).LockRoutine(" + Quoted(Name) + ",1)") == "1";
    if (IsCspKind(Kind))
        return FConnection.GetValue("##class(%CSP.Routine).LockRoutine(" + Quoted(Name) + ",1)") == "1";
    return false;
}

void TObjectLocks::UnlockItem(const QByteArray &Name, TObjectKind Kind)
{
    if (Kind == TObjectKind::Class)
        FConnection.Execute("Lock -^oddDEF(" + Quoted(Name) + ")");
    else if (IsRoutineKind(Kind))
        FConnection.Execute("d ##class(%Routine).LockRoutine(" + Quoted(Name) + ",0)");
    else if (IsCspKind(Kind))
        FConnection.Execute("d ##class(%CSP.Routine).LockRoutine(" + Quoted(Name) + ",0)");
}

// Builds the expression without sending it, so that it can be asked alone or as part of a joint
// question. An empty result, for CSP files and for servers before 5.0, means there is nothing to
// ask, and IsProtected then reports the object as not protected.
QByteArray TObjectLocks::ProtectionQuestion(const QByteArray &Name, TObjectKind Kind)
{
    if (Kind != TObjectKind::Class && !IsRoutineKind(Kind))
        return {};
    if (!FConnection.ServerVersion().AtLeast(5, 0))
        return {};
    return Kind == TObjectKind::Class ? "$$CheckProtect^%qccServer(" + Quoted(Name) + ")"
                                      : "##class(%Routine).CheckProtect(" + Quoted(Name) + ")";
}

bool TObjectLocks::IsProtected(const QByteArray &Name, TObjectKind Kind)
{
    const QByteArray question = ProtectionQuestion(Name, Kind);
    if (question.isEmpty())
        return false;
    const QByteArray key = HeldKey(Name, Kind);
    // A remembered answer, whether yes or no, saves the request; AskBeforeOpen may have stored it
    // already.
    const auto known = FProtected.constFind(key);
    if (known != FProtected.constEnd())
        return *known;
    // A probe: a server without the check answers an error, and the object is not protected. An
    // error answer is not remembered: the next question asks again.
    const std::optional<QByteArray> answer = FConnection.ProbeValue(question);
    const bool isProtected = answer == "1";
    if (answer)
        FProtected.insert(key, isProtected);
    return isProtected;
}

// ---------------------------------------------------------------- hooks

THookResult TObjectLocks::CallHook(THookEvent Event, const QByteArray &Routine, const QByteArray &User,
                                   const QByteArray &Name, TObjectKind Kind, int Mode, const QByteArray &Message)
{
    // The caller's mode and message are the starting result, so a hook file that has no routine
    // kind or is not on the server returns them unchanged.
    THookResult r;
    r.Mode = Mode;
    r.Message = Message;

    QByteArray global;
    int image = 0, selected = 0;
    if (RoutineKindOfFile(Routine, global, image, selected) == TObjectKind::None)
        return r;
    // Only the part after the last dot is cut off: "A.B.MAC" gives "A.B".
    const QByteArray routine = Routine.left(Routine.lastIndexOf('.'));
    if (!IsValidRoutineName(routine)) {
        // The name goes unquoted into the call: a name outside the grammar is never sent.
        r.Failed = true;
        r.Message = "Hook routine \"" + Routine + "\" is not a valid routine name.";
        return r;
    }
    if (!HookRoutinePresent(global, routine))
        return r;

    // Set before the call, so a hook that fails is still reported as having run.
    r.Ran = true;
    // The hook receives mode and message by reference, which needs variables in the server job:
    // they are set before the call and read back after it.
    FConnection.Execute(QByteArray("s ") + OpenModeVar + '=' + QByteArray::number(Mode));
    FConnection.Execute(QByteArray("s ") + MessageVar + '=' + Quoted(Message));
    try {
        // The hook's error answer is its failure: the user is told the server's text.
        const QByteArray status = FConnection.GetValue("$$" + HookEventName(Event) + '^' + routine + '(' + Quoted(User)
                                                       + ", " + Quoted(Name) + ", " + Quoted(ObjectKindExtension(Kind))
                                                       + ", ." + OpenModeVar + ", ." + MessageVar + ')');
        // An empty status counts as a failure, and neither variable is read back.
        if (status.isEmpty()) {
            r.Failed = true;
            r.Message = "Hook routine \"" + Routine + "\" gave no answer.";
        } else {
            r.Status = status;
            bool ok = false;
            r.Mode = FConnection.GetValue(OpenModeVar).toInt(&ok);
            // Text that is not an integer, an empty value included, becomes mode 0.
            if (!ok)
                r.Mode = 0;
            r.Message = FConnection.GetValue(MessageVar);
        }
    } catch (const ECacheObjectError &e) {
        r.Failed = true;
        // Without any reply the exception has no server text to offer, so the wording for an empty
        // status is used again.
        r.Message = FConnection.LastReplyKind() == TReplyKind::rkNone
            ? "Hook routine \"" + Routine + "\" gave no answer."
            : FromUnicode(e.message());
    }
    // The variables would stay in the server job, so they are killed after an error answer as
    // well; the handler above ends the exception for that reason too.
    FConnection.KillVar(OpenModeVar);
    FConnection.KillVar(MessageVar);
    return r;
}

namespace {

// Whether the source of the routine is there: its node in its storage global.
QByteArray HookSourceQuestion(const QByteArray &global, const QByteArray &routine)
{
    // $d gives 0 for a node that does not exist, and 1, 10 or 11 when it has a value, descendants
    // or both. HasSource therefore accepts anything but 0 and an empty answer.
    return "$d(^" + global + '(' + ObjectScriptString(routine) + "))";
}

// The answer of HookSourceQuestion: the source is there.
bool HasSource(const QByteArray &answer) { return !answer.isEmpty() && answer != "0"; }

} // namespace

bool TObjectLocks::HookRoutinePresent(const QByteArray &global, const QByteArray &routine)
{
    // The storage global is part of the key, so routines of the same name in different globals are
    // kept apart. Outside a hook scope the remembered answers are neither read nor added to, and
    // each call asks the server.
    const QByteArray key = global + ':' + routine;
    if (FHookScopes > 0)
        if (const auto known = FHookRoutines.constFind(key); known != FHookRoutines.constEnd())
            return *known;
    // A server that refuses the question has no hook routine; one that does not answer at all
    // stops the step that asked, as any read does.
    const std::optional<QByteArray> source = FConnection.ProbeValue(HookSourceQuestion(global, routine));
    if (!source)
        return false;
    // The source node alone is not enough. The second check is made only when the node was found,
    // so an absent hook costs a single request.
    const bool present = HasSource(*source) && TCacheRoutine::Exists(FConnection, routine);
    if (FHookScopes > 0)
        FHookRoutines.insert(key, present);
    return present;
}

QByteArray TObjectLocks::HookRoutine() const
{
    // An unset callback and an empty name from the project both lead to the default routine.
    const QByteArray routine = ProjectHookRoutine ? ProjectHookRoutine() : QByteArray();
    return routine.isEmpty() ? QByteArray(DefaultHookRoutine) : routine;
}

void TObjectLocks::AskBeforeOpen(const QByteArray &Name, TObjectKind Kind)
{
    // This step only saves requests: after an early return the single questions are asked later as
    // usual. It needs an open hook scope, because HookRoutinePresent reads the remembered answers
    // only inside one. A server that refused the joint question is not asked it again until the
    // logon count changes.
    if (FHookScopes == 0 || Kind == TObjectKind::None || FJointRefusedInLogon == FConnection.LogonCount())
        return;
    const QByteArray protection = ProtectionQuestion(Name, Kind);
    if (protection.isEmpty() || FProtected.contains(HeldKey(Name, Kind)))
        return;
    const QByteArray file = HookRoutine();
    QByteArray global;
    int image = 0, selected = 0;
    if (RoutineKindOfFile(file, global, image, selected) == TObjectKind::None)
        return;
    const QByteArray routine = file.left(file.lastIndexOf('.'));
    // Must be built exactly as in HookRoutinePresent, or the answer stored below would not be
    // found there.
    const QByteArray hookKey = global + ':' + routine;
    if (!IsValidRoutineName(routine) || FHookRoutines.contains(hookKey))
        return;
    // Every part answers without an error on a server that has the protection check, so an error
    // answer says the server lacks it.
    const std::optional<QByteArray> answer =
        FConnection.ProbeValue("$lb(" + HookSourceQuestion(global, routine) + ','
                               + TCacheRoutine::ExistsQuestion(routine) + ',' + protection + ')');
    if (!answer) {
        FJointRefusedInLogon = FConnection.LogonCount();
        return;
    }
    // The items follow the order of the question: source node, routine, protection. Answers of 10,
    // 1 and 0 store the hook as present and the object as not protected.
    const TCacheList answers(*answer);
    FHookRoutines.insert(hookKey, HasSource(answers.Item(1)) && answers.Item(2) == "1");
    FProtected.insert(HeldKey(Name, Kind), answers.Item(3) == "1");
}

// Passes the logged-on user and an empty starting message to the routine that HookRoutine chooses.
THookResult TObjectLocks::RunHook(THookEvent Event, const QByteArray &Name, TObjectKind Kind, int Mode)
{
    return CallHook(Event, HookRoutine(), FConnection.Authorization().UserName, Name, Kind, Mode, {});
}

// Returns whether the step may go on. For the read events mode 0 takes the object off the
// read-only list, 1 puts it there and 2 refuses a PreRead; for PreSave and PostModify mode 1
// refuses.
bool TObjectLocks::LockOperation(THookEvent Event, const QByteArray &Name, TObjectKind Kind, TLockQuestion *With)
{
    if (Kind == TObjectKind::None)
        return true;
    THookResult hook = RunHook(Event, Name, Kind);
    if (hook.Failed) {
        // A source-control check that could not run must not let an edit through: the user
        // sees why, and the object is held read-only (or the step refused).
        FConnection.Notify().message(ToUnicode(hook.Message));
        hook.Mode = 1;
    } else if (hook.Status != "0") {
        // The mode a hook returns counts only with status "0". With any other status its message
        // is shown and the mode is set to 0 before the switch.
        hook.Mode = 0;
        FConnection.Notify().message(ToUnicode(hook.Message));
    }

    bool result = true;
    switch (Event) {
    case THookEvent::PreRead:
    case THookEvent::PostRead:
        // Mode 2 on a PostRead matches no branch: the result stays true and the list is left
        // alone.
        if (hook.Mode == 0)
            SetObjectUnlocked(Name, Kind);
        else if (hook.Mode == 1)
            SetObjectLocked(Name, Kind, 1);
        else if (hook.Mode == 2 && Event == THookEvent::PreRead)
            result = false;
        break;
    case THookEvent::PreSave:
        if (hook.Mode == 1)
            result = false;
        break;
    case THookEvent::PostSave:
        // The lock is released whatever mode the hook gave; the next PostModify asks for it again.
        UnlockItem(Name, Kind);
        break;
    case THookEvent::PostModify:
        if (hook.Mode == 1)
            result = false;
        // The server lock is requested only when the hook did not refuse. When the server refuses
        // it, the undo callback runs before the message appears; a refusal by the hook skips both.
        if (result && !LockItem(Name, Kind, With)) {
            if (UndoActiveCodeEditor)
                UndoActiveCodeEditor();
            SayLockRefused(Name, Kind);
            result = false;
        }
        break;
    case THookEvent::PostClose:
        break;
    }
    return result;
}

void TObjectLocks::SayLockRefused(const QByteArray &Name, TObjectKind Kind)
{
    if (const QString text = RefusedLockMessage(Kind, Name); !text.isEmpty())
        FConnection.Notify().message(text);
}

// ---------------------------------------------------------------- lock list

bool TObjectLocks::GetCurrentObject(QByteArray &Name, TObjectKind &Kind) const
{
    // Reset first, so that both outputs hold defined values when no callback is set.
    Name.clear();
    Kind = TObjectKind::None;
    return CurrentObject && CurrentObject(Name, Kind);
}

bool TObjectLocks::IsCurrent(const QByteArray &Name, TObjectKind Kind) const
{
    QByteArray name;
    TObjectKind kind;
    return GetCurrentObject(name, kind) && name == Name && kind == Kind;
}

// Any lock type counts, since the lookup ignores it.
bool TObjectLocks::IsCurrentObjectLocked() const
{
    QByteArray name;
    TObjectKind kind;
    return GetCurrentObject(name, kind) && FItems.IndexOf(kind, name) >= 0;
}

void TObjectLocks::UpdateLockIndicator()
{
    if (ShowLockIndicator)
        ShowLockIndicator(IsCurrentObjectLocked() ? QStringLiteral("RO") : QString());
}

void TObjectLocks::ApplyReadOnly(const QByteArray &Name, TObjectKind Kind, bool ReadOnly)
{
    if (!Name.isEmpty() && ApplyObjectReadOnly)
        ApplyObjectReadOnly(Name, Kind, ReadOnly);
}

void TObjectLocks::RefreshLockState()
{
    QByteArray name;
    TObjectKind kind;
    if (GetCurrentObject(name, kind)) {
        // Held by another user when last asked: the read-only state ends with that lock.
        RecheckHeldElsewhere(name, kind);
        // Looked up after the recheck, which may just have taken the object off the list.
        ApplyReadOnly(name, kind, FItems.IndexOf(kind, name) >= 0);
    }
    UpdateLockIndicator();
}

void TObjectLocks::SetHeldElsewhere(const QByteArray &Name, TObjectKind Kind)
{
    // This mark sets the entry apart from one made by a hook or by the user: RecheckHeldElsewhere
    // tests only marked objects.
    FHeldElsewhere.insert(HeldKey(Name, Kind));
    SetObjectLocked(Name, Kind, 1);
}

// Finds out by trying to take the lock, and returns true only when that worked and the object was
// set unlocked. After a false result a marked object keeps its mark and its read-only entry.
bool TObjectLocks::RecheckHeldElsewhere(const QByteArray &Name, TObjectKind Kind)
{
    // Never inside a running request: this is reached from the window's events.
    if (!FHeldElsewhere.contains(HeldKey(Name, Kind)) || !FConnection.Active() || FConnection.IsBusy())
        return false;
    try {
        if (!LockItem(Name, Kind))
            return false;
        // Free again: nothing is changed yet, so the lock is not kept; the next change takes it.
        UnlockItem(Name, Kind);
    } catch (const ETolvanException &) {
        // Asked again at the next chance; the object stays read-only meanwhile.
        return false;
    }
    SetObjectUnlocked(Name, Kind);
    return true;
}

void TObjectLocks::SetObjectLocked(const QByteArray &Name, TObjectKind Kind, int Id)
{
    if (IsCurrent(Name, Kind))
        ApplyReadOnly(Name, Kind, true);
    // A repeated call adds no second entry of the same type. The indicator is updated afterwards
    // because it reads this list.
    FItems.Add(Kind, Name, Id, {});
    UpdateLockIndicator();
}

void TObjectLocks::SetObjectUnlocked(const QByteArray &Name, TObjectKind Kind)
{
    // The mark goes together with the entries, otherwise a later recheck would still test an
    // object that is no longer listed. Entries of both lock types are removed, version control's
    // included.
    FHeldElsewhere.remove(HeldKey(Name, Kind));
    if (IsCurrent(Name, Kind))
        ApplyReadOnly(Name, Kind, false);
    FItems.Remove(Kind, Name);
    UpdateLockIndicator();
}

QString TObjectLocks::GetLockHint()
{
    QByteArray name;
    TObjectKind kind;
    if (!GetCurrentObject(name, kind) || name.isEmpty())
        return {};
    // Protection takes precedence and hides the lock hints. Building the hint can cost a request
    // when the answer is not yet remembered.
    if (IsProtected(name, kind))
        return QStringLiteral("Object is mapped from another namespace");
    // An object can be listed under both types at once; the hint then has a line for each.
    QString hint;
    if (FItems.IndexOfId(kind, name, 1) >= 0)
        hint += QStringLiteral("Object is locked by another user");
    if (FItems.IndexOfId(kind, name, 2) >= 0)
        hint += QStringLiteral("\r\nObject is locked by version control");
    return hint;
}

void TObjectLocks::ToggleObjectLock(bool Locked)
{
    QByteArray name;
    TObjectKind kind;
    if (!GetCurrentObject(name, kind) || name.isEmpty())
        return;
    // Locked is the present state, not the wanted one: true offers to unlock. Both branches change
    // only the local list and what is shown from it; no server lock is taken or released, and
    // locking here sets no mark for a recheck.
    if (Locked) {
        if (FConnection.Notify().ask(QStringLiteral("Do you really want to unlock object?")))
            SetObjectUnlocked(name, kind);
    } else if (FConnection.Notify().ask(QStringLiteral("Do you really want to lock object?"))) {
        SetObjectLocked(name, kind, 1);
    }
}
