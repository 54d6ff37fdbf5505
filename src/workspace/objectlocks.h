#pragma once

#include "hookevent.h"
#include "lockitemslist.h"

#include "connection/objectkind.h"
#include "connection/servernames.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TMConnect;

// A question asked in the request that reads a class lock's answer, and its answer: none when the
// lock was not asked for or the server answered the question with an error.
struct TLockQuestion
{
    QByteArray Question;
    std::optional<QByteArray> Answer;
};

// What one call of a source-control hook gave back.
struct THookResult
{
    QByteArray Status = "0"; // the hook's return value; "0" is success
    int Mode = 0; // 0 writable, 1 read-only, 2 not opened (PreRead only)
    QByteArray Message; // shown to the user when not empty or when the hook failed
    bool Ran = false; // the routine exists, is compiled and was called
    bool Failed = false; // the server answered the call with an error (Message says which)
};

// Locks on edited objects: the list of objects this studio holds read-only (the "RO" mark), the
// server locks taken on an object's first change, the test for objects mapped from another
// namespace, and the calls of the site's source-control hook routine. Every open, first change,
// save and close of a class, routine, CSP page or project goes through LockOperation.
//
// The window side is reached through the hooks below; without them the lock list and the server
// requests still work (tests drive it so).
class TObjectLocks
{
public:
    // Routine used when no open project names one.
    static constexpr const char *DefaultHookRoutine = "KestrinHooks.MAC";
    // Server variables that carry the hook's by-reference arguments.
    static constexpr const char *OpenModeVar = "TLOpenMode";
    static constexpr const char *MessageVar = "TLMessage";

    explicit TObjectLocks(TMConnect &connection);

    TLockItemsList &Items() { return FItems; }

    // ---- The window side
    // The navigator's current object; false when its page has none.
    std::function<bool(QByteArray &Name, TObjectKind &Kind)> CurrentObject;
    // Switches the editor of that object to read-only or back.
    std::function<void(const QByteArray &Name, TObjectKind Kind, bool ReadOnly)> ApplyObjectReadOnly;
    // The lock panel's text: "RO" or empty.
    std::function<void(const QString &Text)> ShowLockIndicator;
    // Undoes the last change of the active code editor without its change event; false when no
    // code editor is active.
    std::function<bool()> UndoActiveCodeEditor;
    // The open project's hook routine setting; empty when no project is open or it names none.
    std::function<QByteArray()> ProjectHookRoutine;

    // ---- Server locks and protection
    // Kind 1 takes an incremental lock on the class definition, waiting 0 seconds; routines and
    // CSP pages ask their server classes. True when granted; other kinds are never granted. With
    // is asked along with a class lock's answer, in the same round trip.
    bool LockItem(const QByteArray &Name, TObjectKind Kind, TLockQuestion *With = nullptr);
    void UnlockItem(const QByteArray &Name, TObjectKind Kind);
    // Tells the user that another user holds the object's lock.
    void SayLockRefused(const QByteArray &Name, TObjectKind Kind);
    // Whether the object is mapped from another namespace (servers from 5.0 on; the version is the
    // connection's, asked once per logon). The answer is
    // kept per object until ForgetProtection, so hovering the lock panel does not ask again.
    bool IsProtected(const QByteArray &Name, TObjectKind Kind);
    void ForgetProtection() { FProtected.clear(); }

    // ---- Hooks
    // One user action (an open runs the read hooks before and after its load): while a scope
    // lives, whether the hook routine is there is asked of the server once. Scopes nest; the
    // answer is forgotten when the outermost ends, so a routine added later is found.
    class THookScope
    {
    public:
        explicit THookScope(TObjectLocks &locks) : FLocks(locks) { ++FLocks.FHookScopes; }
        ~THookScope()
        {
            if (--FLocks.FHookScopes == 0)
                FLocks.FHookRoutines.clear();
        }
        THookScope(const THookScope &) = delete;
        THookScope &operator=(const THookScope &) = delete;

    private:
        TObjectLocks &FLocks;
    };
    // What every open of an object asks, before its read (whether the hook routine is there) and
    // after it (whether the object is protected), asked together in one request while a scope
    // lives; the answers are kept as each question keeps its own. Nothing is asked when either
    // is known already. A server that refuses the joint question (it lacks the protection
    // check) is asked each question alone for the rest of its logon.
    void AskBeforeOpen(const QByteArray &Name, TObjectKind Kind);
    // True when the operation may go on. With rides on the lock a first change takes (LockItem).
    bool LockOperation(THookEvent Event, const QByteArray &Name, TObjectKind Kind, TLockQuestion *With = nullptr);
    THookResult RunHook(THookEvent Event, const QByteArray &Name, TObjectKind Kind, int Mode = 0);
    THookResult CallHook(THookEvent Event, const QByteArray &Routine, const QByteArray &User, const QByteArray &Name,
                         TObjectKind Kind, int Mode, const QByteArray &Message);
    // The routine-name grammar of connection/servernames.h.
    static bool IsValidRoutineName(const QByteArray &name) { return ::IsValidRoutineName(name); }

    // ---- The lock list and the current object
    bool GetCurrentObject(QByteArray &Name, TObjectKind &Kind) const;
    bool IsCurrentObjectLocked() const;
    void UpdateLockIndicator();
    void RefreshLockState();
    void SetObjectLocked(const QByteArray &Name, TObjectKind Kind, int Id);
    void SetObjectUnlocked(const QByteArray &Name, TObjectKind Kind);
    // The server refused the object's lock at its first change (another user edits it): it is
    // held read-only like a locked object, until RecheckHeldElsewhere finds the lock free.
    void SetHeldElsewhere(const QByteArray &Name, TObjectKind Kind);
    // For an object held so: asks for its lock again; granted, the lock is released at once (the
    // next change takes it) and the object is writable again. True when that happened.
    // RefreshLockState asks it for the current object.
    bool RecheckHeldElsewhere(const QByteArray &Name, TObjectKind Kind);
    QString GetLockHint();
    // The user's lock or unlock of the current object after a Yes/No question; the server is
    // not asked.
    void ToggleObjectLock(bool Locked);

private:
    bool IsCurrent(const QByteArray &Name, TObjectKind Kind) const;
    void ApplyReadOnly(const QByteArray &Name, TObjectKind Kind, bool ReadOnly);
    // Whether the hook routine (its source in global) exists and is compiled; an error answer
    // counts as absent.
    bool HookRoutinePresent(const QByteArray &global, const QByteArray &routine);
    // The hook routine the events run: the open project's, else the default.
    QByteArray HookRoutine() const;
    // The protection check of an object on this server, empty when it has none for that kind.
    QByteArray ProtectionQuestion(const QByteArray &Name, TObjectKind Kind);

    TMConnect &FConnection;
    static QByteArray HeldKey(const QByteArray &Name, TObjectKind Kind)
    {
        return QByteArray::number(int(Kind)) + ':' + Name;
    }

    TLockItemsList FItems;
    QHash<QByteArray, bool> FProtected;
    QSet<QByteArray> FHeldElsewhere;
    int FHookScopes = 0;
    QHash<QByteArray, bool> FHookRoutines; // routine -> present, while a THookScope lives
    int FJointRefusedInLogon = -1; // the logon whose server refused AskBeforeOpen's question
};
