#pragma once

#include <QByteArray>
#include <QList>

class TMConnect;

// Appends the source lines of a routine (fileName with its .INC, .INT, .BAS or .MAC extension)
// read line by line from the routine's global on the server; tabs become single spaces. lines is
// not cleared first. Returns the count read. Any other extension raises ETolvanUserError
// "Unknown routine extension: <fileName>" before anything is sent. A read the server refuses or
// never answers raises ECacheObjectError with its message and appends nothing: no part of a
// routine is ever handed out as the whole.
int LoadRoutineSource(TMConnect &connection, const QByteArray &fileName, QList<QByteArray> &lines);
