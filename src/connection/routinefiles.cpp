/*
 * Maps a routine's file extension to its kind, source global and tree images through one table,
 * and finds the user-code block by comparing whole lines with marker texts. The two marker
 * functions share one search, and the emptiness test builds on the start search.
 */
#include "connection/routinefiles.h"

#include "connection/textfunctions.h"

// ---- Routines and user code

TObjectKind RoutineKindOfFile(const QByteArray &fileName, QByteArray &global, int &imageIndex, int &selectedIndex)
{
    struct Kind
    {
        const char *extension;
        TObjectKind kind;
        const char *global;
        int image;
    };
    static const Kind kinds[] = {
        {".INC", TObjectKind::Include, "rINC", 0},
        {".INT", TObjectKind::Int, "ROUTINE", 2},
        {".BAS", TObjectKind::Bas, "ROUTINE", 4},
        {".MAC", TObjectKind::Mac, "rMAC", 6},
    };
    const QByteArray extension = FileExtension(fileName);
    for (const Kind &k : kinds) {
        if (extension == k.extension) {
            global = k.global;
            imageIndex = k.image;
            // The selected image directly follows the normal one, so .MAC yields 6 and 7.
            selectedIndex = k.image + 1;
            return k.kind;
        }
    }
    global.clear();
    imageIndex = selectedIndex = -1;
    return TObjectKind::None;
}

namespace {

// The whole line must match, leading blank included; a marker with text after it is not found.
int indexOfLineIgnoringCase(const QList<QByteArray> &lines, const char *marker)
{
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].compare(marker, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

} // namespace

int FindUserCodeStart(const QList<QByteArray> &lines)
{
    const int start = indexOfLineIgnoringCase(lines, " ;Beginning of user code");
    return start >= 0 ? start : indexOfLineIgnoringCase(lines, " ;Begining of user code");
}

bool IsUserCodeEmpty(const QList<QByteArray> &lines)
{
    // Without a start marker there is no user code block to call empty.
    const int start = FindUserCodeStart(lines);
    // With the start at index 4, the end marker must be at 5. The start >= 0 test matters because
    // a missing start (-1) plus one would equal an end marker at index 0.
    return start >= 0 && indexOfLineIgnoringCase(lines, " ;End of user code") == start + 1;
}
