#pragma once

#include <QByteArray>
#include <QList>

class TMConnect;

// Appends the source lines of a routine (fileName with its .INC, .INT, .BAS or .MAC extension)
// read line by line from the routine's global on the server; tabs become single spaces. lines is
// not cleared first. Returns the count read. Any other extension raises ETolvanUserError
// "Unknown routine extension: <fileName>" before anything is sent.
int LoadRoutineSource(TMConnect &connection, const QByteArray &fileName, QList<QByteArray> &lines);
