/*
 * Loads, saves, copies, deletes and lists routines that the server keeps in globals, one node per
 * routine name. TRoutineName splits a name into base, extension and global, and Node and IndexNode
 * turn these into the references used in server commands. WriteRoutine and KillRoutine make the
 * bare changes; SaveRoutine, CopyRoutine and DeleteRoutine put hooks or locks from FLocks around
 * them. New text travels through the server local KRtnSave, so no other write may use the same
 * connection between filling that buffer and the command that reads it.
 */
#include "editors/routines/routinestore.h"

#include "workspace/objectlocks.h"
#include "connection/servernames.h"

#include "connection/cacheobjecterror.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/textmatching.h"
#include "connection/routinefiles.h"
#include "connection/routinesource.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

namespace {

// The server local that holds a routine's new lines until one request puts them in place.
const QByteArray SaveBuffer = "KRtnSave";

// Base "Foo" in global rMAC gives ^rMAC("Foo"), the root of everything stored for that routine.
QByteArray Node(const TRoutineName &r) { return '^' + r.Global + '(' + ObjectScriptString(r.Base) + ')'; }

QByteArray IndexNode(const TRoutineName &r)
{
    return "^rINDEX(" + ObjectScriptString(r.Base) + ',' + ObjectScriptString(r.IndexExt()) + ')';
}

} // namespace

// Splits at the last dot, and Ext keeps the dot: "A.B.MAC" becomes base "A.B" and extension
// ".MAC". The two image numbers are outputs the lookup insists on and are dropped here.
TRoutineName TRoutineName::Split(const QByteArray &name)
{
    TRoutineName r;
    const qsizetype dot = name.lastIndexOf('.');
    r.Ext = dot < 0 ? QByteArray() : name.mid(dot);
    r.Base = dot < 0 ? name : name.left(dot);
    int image = 0, selected = 0;
    r.Kind = RoutineKindOfFile(name, r.Global, image, selected);
    return r;
}

bool IsValidRoutineBase(const QByteArray &base) { return IsValidRoutineName(base); }

// Throws instead of returning a result, so callers can run it before any hook, lock or command and
// leave the server unchanged for a bad name.
void CheckRoutineName(const QByteArray &name)
{
    const TRoutineName r = TRoutineName::Split(name);
    if (!r.IsRoutine())
        throw ETolvanUserError(QStringLiteral("Unknown routine extension: %1").arg(ToUnicode(name)));
    if (!IsValidRoutineBase(r.Base))
        throw ETolvanUserError(QStringLiteral("\"%1\" is not a valid routine name.").arg(ToUnicode(name)));
}

TRoutineStore::TRoutineStore(TMConnect &connection, TObjectLocks &locks) : FConnection(connection), FLocks(locks) {}

int TRoutineStore::ServerMajorVersion() { return FConnection.GetServerVersion(); }

bool TRoutineStore::RoutineExists(const QByteArray &name)
{
    const TRoutineName r = TRoutineName::Split(name);
    if (!r.IsRoutine())
        return false;
    // $d answers 0 only for a node with neither a value nor descendants, so 1, 10 and 11 all count
    // as existing.
    return FConnection.GetValue("$d(" + Node(r) + ')') != "0";
}

bool TRoutineStore::RoutineExistsOfKind(const QByteArray &name)
{
    const TRoutineName r = TRoutineName::Split(name);
    if (!r.IsRoutine())
        throw ETolvanUserError(QStringLiteral("Unknown routine extension: %1").arg(ToUnicode(name)));
    // The parenthesis stays open so that further subscripts can be appended, as in ^rMAC("Foo",0).
    const QByteArray node = '^' + r.Global + '(' + ObjectScriptString(r.Base);
    bool ok = false;
    // The double negation reduces $D to 0 or 1. A reply that is not a number counts as not found.
    int found = FConnection.GetValue("''$D(" + node + ",0))").toInt(&ok);
    if (!ok)
        found = 0;
    if (r.Kind != TObjectKind::Bas)
        return found != 0;
    // WriteRoutine stores LANG 9 for Basic and 0 for the other kinds, so the node alone does not
    // prove a Basic routine. The second request is sent only when the node was found.
    return found != 0 && FConnection.GetValue("$G(" + node + ",\"LANG\"))") == "9";
}

bool TRoutineStore::LoadRoutineText(const QByteArray &name, QList<QByteArray> &lines)
{
    const TRoutineName r = TRoutineName::Split(name);
    // Lives until the function returns, so both read hooks and the protection check fall within
    // one scope.
    const TObjectLocks::THookScope oneAction(FLocks);
    if (!FLocks.LockOperation(THookEvent::PreRead, name, r.Kind))
        return false;
    LoadRoutineSource(FConnection, name, lines);
    FLocks.LockOperation(THookEvent::PostRead, name, r.Kind);
    // A mapped routine still counts as loaded: the lines are filled and the result is true, but
    // the user is told and the name is marked as locked.
    if (FLocks.IsProtected(name, r.Kind)) {
        FConnection.Notify().message(QStringLiteral("Routine \"%1\" is mapped from another namespace.\r\n"
                                                    "It will be opened in Read Only mode.")
                                         .arg(ToUnicode(name)));
        FLocks.SetObjectLocked(name, r.Kind, 1);
    }
    return true;
}

void TRoutineStore::KillRoutine(const TRoutineName &r)
{
    // The index entry goes in the same request as the routine, under the same version condition
    // that WriteRoutine uses to create it; the two conditions must stay in step.
    QByteArray command = "k " + Node(r);
    if (ServerMajorVersion() >= 5)
        command += ',' + IndexNode(r);
    FConnection.Execute(command);
}

void TRoutineStore::WriteRoutine(const QByteArray &name, const QList<QByteArray> &lines)
{
    CheckRoutineName(name);
    const TRoutineName r = TRoutineName::Split(name);
    // The whole text with a CR LF after every line; replacing tabs keeps the length.
    qint64 size = 0;
    // Lines of 3 and 5 bytes give 5 + 7 = 12.
    for (const QByteArray &line : lines)
        size += line.size() + 2;

    // The new text first goes into a server local, line by line, as values that are never
    // parsed as code; the stored routine is untouched until all of it arrived.
    FConnection.KillVar(SaveBuffer);
    try {
        // Node (0,0) holds the line count and (0,1) onwards the lines, which is the layout the
        // merge below copies under the routine's node.
        FConnection.SetVar(SaveBuffer + "(0,0)", QByteArray::number(lines.size()));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            QByteArray line = lines[i];
            line.replace('\t', ' ');
            FConnection.SetVar(SaveBuffer + "(0," + QByteArray::number(i + 1) + ')', line);
        }
    } catch (const ETolvanException &) {
        // The failure goes on to the caller; the half-written buffer is cleared on the way.
        FConnection.KillVarRaw(SaveBuffer);
        throw;
    }

    // Then one request replaces it: kills, lines, $H, LANG, SIZE and the index entry.
    const bool indexed = ServerMajorVersion() >= 5;
    const QByteArray node = '^' + r.Global + '(' + ObjectScriptString(r.Base);
    QByteArray command = "k " + Node(r);
    if (indexed)
        command += ',' + IndexNode(r);
    // A merge adds to what is already there, so the kill has to come first; otherwise the last
    // lines of a longer old text would survive behind a shorter new one.
    command += " m " + Node(r) + '=' + SaveBuffer;
    command += " s " + node + ",0)=$H";
    if (r.Kind == TObjectKind::Bas) {
        command += " s " + node + ",\"LANG\")=9";
        // The subscript "0" in quotes is the same node as the number 0 used above.
        command += " s " + node + ",\"0\",\"SIZE\")=" + QByteArray::number(size);
    } else {
        command += " s " + node + ",\"LANG\")=0";
    }
    if (indexed)
        command += " s " + IndexNode(r) + "=$lb($zdt($h,3)," + QByteArray::number(size) + ')';
    command += " k " + SaveBuffer;
    FConnection.Execute(command);
}

// Returns false only when the PreSave hook refuses. A failed write leaves as an exception, and
// PostSave then does not run.
bool TRoutineStore::SaveRoutine(const QByteArray &name, const QList<QByteArray> &lines)
{
    CheckRoutineName(name);
    const TRoutineName r = TRoutineName::Split(name);
    if (!FLocks.LockOperation(THookEvent::PreSave, name, r.Kind))
        return false;
    WriteRoutine(name, lines);
    FLocks.LockOperation(THookEvent::PostSave, name, r.Kind);
    return true;
}

// Copies a routine, or moves it when deleteSource is set. Refusals and exceptions alike end as
// false with errorText filled. If removing the source fails, the finished target stays, so the
// text is never lost but may exist twice.
bool TRoutineStore::CopyRoutine(const QByteArray &source, const QByteArray &target, bool deleteSource,
                                QString &errorText, const QList<QByteArray> *sourceLines)
{
    const TRoutineName from = TRoutineName::Split(source);
    if (!from.IsRoutine()) {
        errorText = QStringLiteral("Unknown routine format %1").arg(ToUnicode(source));
        return false;
    }
    bool lockedSource = false;
    try {
        CheckRoutineName(target);
        if (deleteSource) {
            // Removing the source is a change like any other: its hooks and its lock first.
            if (!FLocks.LockOperation(THookEvent::PreSave, source, from.Kind)) {
                errorText = QStringLiteral("Routine \"%1\" may not be changed now.").arg(ToUnicode(source));
                return false;
            }
            if (!FLocks.LockItem(source, from.Kind)) {
                errorText = QStringLiteral("Can not edit routine \"%1\" - it is being edited by another user.")
                                .arg(ToUnicode(source));
                return false;
            }
            // Remembers that the lock was gained, so the failure path releases only a lock taken
            // here.
            lockedSource = true;
        }
        QList<QByteArray> lines;
        // Lines handed in by the caller are used as they are, without reading the server or
        // running the read hooks. A refused read is thrown so that it reaches the shared unlocking
        // below.
        if (sourceLines)
            lines = *sourceLines;
        else if (!LoadRoutineText(source, lines))
            throw ETolvanUserError(QStringLiteral("Routine \"%1\" could not be read.").arg(ToUnicode(source)));
        // The target is complete before the source goes.
        WriteRoutine(target, lines);
        // When a routine is moved onto itself, the kill would remove the text just written.
        if (deleteSource && source != target)
            KillRoutine(from);
        if (lockedSource)
            FLocks.UnlockItem(source, from.Kind);
        return true;
    } catch (const ETolvanException &e) {
        errorText = e.message();
    } catch (const std::exception &e) {
        errorText = QString::fromLocal8Bit(e.what());
    }
    if (lockedSource) {
        try {
            FLocks.UnlockItem(source, from.Kind);
        } catch (const ETolvanException &) {
            // The copy's own failure is what the user is told; a lost connection drops the lock.
        }
    }
    return false;
}

// A routine that does not exist, or a name with an unknown extension, counts as deleted. False
// with errorText means a hook or a lock refused; a failing kill is rethrown after the lock is
// released.
bool TRoutineStore::DeleteRoutine(const QByteArray &name, QString &errorText)
{
    const TRoutineName r = TRoutineName::Split(name);
    if (!RoutineExists(name))
        return true;
    if (!FLocks.LockOperation(THookEvent::PreSave, name, r.Kind)) {
        errorText = QStringLiteral("Routine \"%1\" may not be changed now.").arg(ToUnicode(name));
        return false;
    }
    if (!FLocks.LockItem(name, r.Kind)) {
        errorText =
            QStringLiteral("Can not edit routine \"%1\" - it is being edited by another user.").arg(ToUnicode(name));
        return false;
    }
    try {
        KillRoutine(r);
    } catch (const ETolvanException &) {
        FLocks.UnlockItem(name, r.Kind);
        throw;
    }
    FLocks.UnlockItem(name, r.Kind);
    FLocks.LockOperation(THookEvent::PostClose, name, r.Kind);
    return true;
}

QList<TRoutineStore::TListItem> TRoutineStore::ListRoutines(const QByteArray &filter)
{
    QList<TListItem> items;
    const QByteArray wanted = filter.trimmed().toLower();
    // Without a mask the extension is searched too: "foo" finds "MyFoo.MAC", and ".inc" finds the
    // include files.
    const bool masked = wanted.contains('*') || wanted.contains('?');
    const struct
    {
        const char *global;
        const char *ext;
        int image, systemImage;
    } kinds[] = {{"rMAC", ".MAC", 6, 2}, {"rINC", ".INC", 5, 4}};
    for (const auto &k : kinds) {
        QByteArray name;
        for (;;) {
            // $O returns the name after the given one. The empty string starts before the first
            // name and comes back after the last, so each routine costs one request.
            name = FConnection.GetValue("$O(^" + QByteArray(k.global) + '(' + ObjectScriptString(name) + "))");
            if (name.isEmpty())
                break;
            const QByteArray full = name + k.ext;
            // A filter with '*' or '?' is a mask of the whole name (as the server dialogs take
            // one); any other text is looked for inside the name.
            if (!wanted.isEmpty()
                && !(masked ? MatchMask(full, wanted, false) : full.toLower().contains(wanted)))
                continue;
            // Names with '%' are listed only when a filter was given.
            if (wanted.isEmpty() && name.contains('%'))
                continue;
            items.append({full, name.contains('%') ? k.systemImage : k.image});
        }
    }
    return items;
}

// Takes the lowest free number, so gaps are reused: with Noname1 and Noname3 open the result is
// Noname2.
QByteArray NextUntitledName(const QList<QByteArray> &openNames)
{
    for (int n = 1;; ++n) {
        const QByteArray name = "Noname" + QByteArray::number(n);
        if (!openNames.contains(name))
            return name;
    }
}
