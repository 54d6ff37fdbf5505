#pragma once

#include <QByteArrayList>

class TMConnect;

// Reads the names of every class of the namespace: the server writes them into a character
// stream one per line, and the stream is read back chunk by chunk until it reports its end.
// A chunk boundary never splits or joins names. An error answer ends the reading: the server
// variables are cleaned up and ECacheObjectError says what the server answered.
QByteArrayList ReadClassList(TMConnect &connection);
