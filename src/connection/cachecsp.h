#pragma once

// Server pages as files on the server: the file behind a page's URL, and reading and writing
// such a file as text through the server's %File class.

#include <QByteArray>

class TMConnect;

class TCacheCSP
{
public:
    // Longest piece of a line read or written in one request.
    static constexpr int PieceSize = 16000;

    // The server file path of a page URL, or what the server answers.
    static QByteArray GetFileNameByUrl(TMConnect &connection, const QByteArray &url);
    // The file's text, every line ended by CR LF as it was ended in the file; empty for an empty
    // path or a missing file. Anything that stops the read before the file's end (an error
    // answer, a time-out, the connection lost) raises ECacheObjectError (or the connection's
    // error) after the file is closed, and text stays empty: no part is handed out as the whole.
    static void ReadFile(TMConnect &connection, const QByteArray &path, QByteArray &text);
    // Writes text as the whole new content of the file. False for an empty path, and (reported
    // through the notifier) when the server could not open or write the file. Connection errors
    // pass to the caller after the file is closed.
    static bool WriteFile(TMConnect &connection, const QByteArray &path, const QByteArray &text);
};
