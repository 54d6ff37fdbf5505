#pragma once

// Loading a file into an XData block: a text file as it stands, or a binary file as lines that,
// evaluated on the server, write the file's bytes back out. Runs without a window.

#include "platform/gui/servertext.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class TMConnect;

// The bytes in blocks of BlockSize, the last one shorter; none for no bytes.
constexpr int XDataBlockSize = 50;
QList<QByteArray> XDataBlocks(const QByteArray &Bytes, int BlockSize = XDataBlockSize);
// The command that leaves a block's Base64 text in the server variable tmp.
QByteArray Base64EncodeCommand(const QByteArray &Block);
// The XData line that writes the bytes of one block's Base64 text.
QByteArray Base64DecodeLine(const QByteArray &Base64);

// Encodes Bytes block by block on the server, then hands every line to AppendLine. A refused or
// unanswered block raises ECacheObjectError with the server's (or the time-out's) message before
// any line is handed out: the file goes in whole or not at all.
void EncodeBinaryXData(TMConnect &Connection, const QByteArray &Bytes,
                       const std::function<void(const QByteArray &Line)> &AppendLine);

// The text of a UTF-8 file. Raises ETolvanUserError when the file cannot be read, is not UTF-8,
// or holds characters that the server's code page cannot hold (naming them).
QString ReadXDataTextFile(const QString &FileName);

// The highlighter the XData page uses for a MIME type box text (exact).
enum class TXDataSyntax { None, ObjectScript, Html, Css, Xml, JavaScript, Python, Php, Batch, Perl, Cpp, Pascal };
TXDataSyntax XDataSyntaxOf(const QString &MimeType);
// The items of the MIME type box, in order.
QStringList XDataMimeTypes();
