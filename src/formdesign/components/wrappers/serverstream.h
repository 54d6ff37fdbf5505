#pragma once

// Moving a whole text to and from a stream object on the server, in chunks of 16384 characters,
// through the server variables TmpVarName (the stream) and TmpVarName22 (a length or a chunk).
// Both variables are killed on every way out, a failed transfer's too.

#include <QByteArray>

class TMConnect;

constexpr int ServerStreamChunk = 0x4000;

QByteArray ReadServerStream(TMConnect &connection, const QByteArray &reference);
void WriteServerStream(TMConnect &connection, const QByteArray &reference, const QByteArray &data);
