#pragma once

// Routine files by their extension, and the user-code markers of generated routines.
// Server text is QByteArray; file names and text for the user are QString.

#include "connection/objectkind.h"

#include <QByteArray>
#include <QList>

// ---- Routines and generated code

// The kind of a routine file by its case-sensitive extension (.INC, .INT, .BAS, .MAC), with the
// global that holds its source and its tree images; None, '' and -1 for anything else.
TObjectKind RoutineKindOfFile(const QByteArray &fileName, QByteArray &global, int &imageIndex, int &selectedIndex);
// Index of the line " ;Beginning of user code" (or its old misspelling " ;Begining of user
// code"), compared ignoring case; -1 when there is none.
int FindUserCodeStart(const QList<QByteArray> &lines);
// True when the line " ;End of user code" directly follows the start marker.
bool IsUserCodeEmpty(const QList<QByteArray> &lines);
