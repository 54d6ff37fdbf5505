/*
 * Writes a whole stream as lines of hex digits and turns such lines back into bytes, with a table
 * of digits one way and a small lookup the other.
 */
#include "connection/hexlines.h"

#include <QIODevice>

// ---- Hexadecimal lines

void StreamToHexLines(QIODevice &stream, QList<QByteArray> &lines, int lineWidth)
{
    static const char digits[] = "0123456789ABCDEF";
    stream.seek(0);
    const QByteArray bytes = stream.readAll();
    QByteArray line;
    for (const char b : bytes) {
        // uchar keeps bytes from 0x80 up from giving a negative index.
        line += digits[uchar(b) >> 4];
        line += digits[uchar(b) & 0x0F];
        if (line.size() >= lineWidth) {
            lines.append(line);
            line.clear();
        }
    }
    // Four bytes at width 4 give two full lines and this empty one.
    lines.append(line);
}

void HexLinesToStream(QIODevice &stream, const QList<QByteArray> &lines)
{
    auto value = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return 0;
    };
    stream.seek(0);
    for (const QByteArray &line : lines) {
        QByteArray bytes;
        bytes.reserve(line.size() / 2);
        for (qsizetype i = 0; i + 1 < line.size(); i += 2)
            bytes.append(char(value(line[i]) << 4 | value(line[i + 1])));
        stream.write(bytes);
    }
}
