#pragma once

// Streams written as and read from lines of hexadecimal pairs.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>
#include <QList>

class QIODevice;

// ---- Streams as hexadecimal lines

// Appends the stream's bytes (from position 0) as upper-case hex pairs, a new line once a line
// holds lineWidth characters; the last line is always added, even when empty.
void StreamToHexLines(QIODevice &stream, QList<QByteArray> &lines, int lineWidth);
// Writes one byte per pair of characters of each line from stream position 0 (an odd last
// character is ignored, any character but 0-9 and A-F counts 0); the stream is not truncated.
void HexLinesToStream(QIODevice &stream, const QList<QByteArray> &lines);
