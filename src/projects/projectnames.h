#pragma once

// Checks of the names that enter a project, made before a name is stored in the project or reaches
// server code: routines and include files, globals, CSP page URLs, and the project's own routines
// (the pre/post-action and hook routines, whose names later go unquoted into calls such as
// $$PreExport^Name(...)).

#include <QByteArray>

// A routine or include file: a routine base name and one of ".MAC", ".INT", ".BAS", ".INC"
// (upper case, as the studio writes them).
bool IsValidProjectRoutineName(const QByteArray &name);
// A routine the project may call: as above, with ".MAC", ".INT" or ".BAS".
bool IsValidProjectActionRoutine(const QByteArray &name);
// A global as the project stores it: a global reference beginning with '^'.
bool IsValidProjectGlobal(const QByteArray &name);
// A CSP page URL: a path beginning with '/', without "..", backslashes or control characters.
bool IsValidCspUrl(const QByteArray &url);

// The name under which a picked global is stored: '^' put in front when missing; empty for a name
// to skip (empty or "^" alone).
QByteArray ProjectGlobalName(const QByteArray &picked);

// The checks raising ETolvanUserError with a message naming what was refused.
void CheckProjectRoutineName(const QByteArray &name);
void CheckProjectActionRoutine(const QByteArray &name);
void CheckProjectGlobal(const QByteArray &name);
void CheckCspUrl(const QByteArray &url);
