#pragma once

// Routines on the server: whether a routine's object code exists, and compiling a routine.

#include <QByteArray>
#include <QList>

class TMConnect;

class TCacheRoutine
{
public:
    // True when ^rOBJ holds the object code of the routine (name with or without extension): a
    // node with data and no descendants.
    static bool Exists(TMConnect &connection, const QByteArray &routineName);
    // The expression Exists asks: "1" when the routine is compiled.
    static QByteArray ExistsQuestion(const QByteArray &routineName);
    // Compiles a routine given with its extension ("ABC.MAC"). From server version 4 on the
    // compiler's output goes to the connection's terminal-output handler; on older servers its
    // error lines are appended to errors when given. True when the compile succeeded; a routine
    // that cannot be opened, a compile that failed or a failed request give False (request
    // failures are reported through the notifier). Never raises.
    static bool Compile(TMConnect &connection, const QByteArray &routineName, QList<QByteArray> *errors = nullptr);
};
