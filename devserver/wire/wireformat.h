#pragma once

// Byte formats of the listener protocol, server side: the frames the listener writes and the
// helpers that read the studio's requests. Kept free of sockets so they are tested alone.

#include <QByteArray>
#include <QList>

namespace devserver::wire {

// The studio's receive buffer: a frame (header, NUL and payload) must fit in it.
constexpr int MaxFrameSize = 32768;

// Tags the listener answers with.
inline constexpr char TagOk[] = "<OK>";
inline constexpr char TagGoOn[] = "<GO ON>";
inline constexpr char TagCallback[] = "<CALLBACK>";
inline constexpr char TagServerEvent[] = "<ONMSGCALLBACK>";
inline constexpr char TagMaxString[] = "<MAXSTRING>";
// Refusals of the connect and logon replies; the studio maps each onto a connection error.
inline constexpr char TagInvalidType[] = "<INVALID TYPE>"; // not our protocol, unknown request
inline constexpr char TagNoJob[] = "<NO JOB>"; // no job in that namespace
inline constexpr char TagNoSession[] = "<NO SESSION>"; // bad login, no logon yet, bad key

// A header frame: the header bytes and the NUL. A NUL inside the text would cut the frame
// short on the studio's side, so it is dropped.
QByteArray headerFrame(const QByteArray &header);

// "<GO ON>:n", NUL, payload; empty when the frame would not fit MaxFrameSize.
QByteArray chunkFrame(const QByteArray &payload);

// "<CALLBACK>id:n" or "<ONMSGCALLBACK>id:n", NUL, payload.
QByteArray callbackFrame(const char *tag, int id, const QByteArray &payload);

// Whether a chunk of this size still fits one frame.
bool chunkFits(qsizetype payloadSize);

// A decimal length: digits only, at least one, at most 12.
bool parseLength(const QByteArray &text, qint64 &value);

// A request header "cmd:len" split into its command and the length of its argument list.
// False when the header is not of that form.
bool parseRequestHeader(const QByteArray &header, QByteArray &command, qint64 &length);

// A header "<TAG>id:len" of a callback answer; false when it is not of that form.
bool parseCallbackHeader(const QByteArray &header, int &id, qint64 &length);

// The elements of an argument list as text; false when the bytes are not a well-formed list.
bool decodeArguments(const QByteArray &list, QList<QByteArray> &arguments);

// Printable form of wire bytes for the log: NUL as \0, other control bytes and bytes above
// 126 as \xNN, backslash doubled; cut after maxBytes input bytes with a "...(n bytes)" note.
QByteArray printable(const QByteArray &bytes, int maxBytes = 512);

} // namespace devserver::wire
