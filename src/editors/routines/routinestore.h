#pragma once

// Routines and include files in the server's routine globals: names and kinds, reading, writing,
// existence, copying, renaming and deleting, each through the source-control hooks and the edit
// locks of TObjectLocks. No widgets; questions go through the hooks below.

#include "connection/objectkind.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>

class TMConnect;
class TObjectLocks;

// A routine name split: ABC.MAC -> base "ABC", extension ".MAC", global "rMAC", kind Mac. The
// extension is compared as written (upper case); any other extension gives kind None and an
// empty global.
struct TRoutineName
{
    QByteArray Base;
    QByteArray Ext;
    QByteArray Global;
    TObjectKind Kind = TObjectKind::None;

    static TRoutineName Split(const QByteArray &name);
    bool IsRoutine() const { return Kind != TObjectKind::None; }
    // The extension without its dot, as ^rINDEX keys it ("MAC").
    QByteArray IndexExt() const { return Ext.mid(1); }
};

// A routine base name as the server accepts it: '%' optional, then ASCII letters and digits
// beginning with a letter, dot-separated parts of letters and digits.
bool IsValidRoutineBase(const QByteArray &base);
// Raises ETolvanUserError unless name is base + one of the four routine extensions with a valid
// base.
void CheckRoutineName(const QByteArray &name);

class TRoutineStore
{
public:
    TRoutineStore(TMConnect &connection, TObjectLocks &locks);

    // The server's major version: the connection's, asked once per logon (4 when the answer holds
    // none).
    int ServerMajorVersion();

    // The time stamp the editor keeps to notice changes made by others; unset: none.
    std::function<QByteArray(const QByteArray &name)> ObjectTimeStamp;

    // True for one of the four extensions when "$d(^global(base))" answers non-zero. The
    // existence test is a checked request: no answer is an error, never "exists".
    bool RoutineExists(const QByteArray &name);
    // The compiler-output jump's test: raises "Unknown routine extension: %s" for any other
    // extension; a Basic routine also needs LANG 9.
    bool RoutineExistsOfKind(const QByteArray &name);

    // Reads a routine between the PreRead and PostRead hooks; false, lines untouched, when the
    // PreRead hook refuses. A routine mapped from another namespace is reported and held
    // read-only.
    bool LoadRoutineText(const QByteArray &name, QList<QByteArray> &lines);

    // Writes the routine's lines and its $H, LANG, SIZE (Basic) and ^rINDEX (from version 5)
    // nodes. The lines go to a server local first; one request then replaces the stored routine,
    // so a failure never leaves it truncated or gone. Raises ECacheObjectError when the server
    // refuses a step or does not answer.
    void WriteRoutine(const QByteArray &name, const QList<QByteArray> &lines);
    // Save with the PreSave and PostSave hooks: false when PreSave refuses (nothing written).
    // Raises as WriteRoutine does; PostSave then does not run and the lock stays.
    bool SaveRoutine(const QByteArray &name, const QList<QByteArray> &lines);

    // Copies Source (its stored text, or sourceLines when given: the unsaved text of an editor)
    // to Target: the target is written first and the source removed only after that succeeded.
    // False with errorText on failure; never raises.
    bool CopyRoutine(const QByteArray &source, const QByteArray &target, bool deleteSource, QString &errorText,
                     const QList<QByteArray> *sourceLines = nullptr);

    // Removes a routine through the hooks and its edit lock: PreSave must allow it and the lock
    // must be granted, else false with errorText. A routine that does not exist is no error.
    bool DeleteRoutine(const QByteArray &name, QString &errorText);

    // ---- The routine list of the navigator
    struct TListItem
    {
        QByteArray Name; // with extension
        int Image = 0;
    };
    // Macro routines, then include files, each in the server's order. A non-empty filter is
    // matched case-insensitively as a part of name + extension, or as a mask of the whole of it
    // when it holds '*' or '?'; without a filter, names with '%' are left out.
    QList<TListItem> ListRoutines(const QByteArray &filter);

private:
    void KillRoutine(const TRoutineName &r);

    TMConnect &FConnection;
    TObjectLocks &FLocks;
};

// The routine name for a new untitled editor: "Noname" and the smallest number from 1 that no
// open name uses.
QByteArray NextUntitledName(const QList<QByteArray> &openNames);
