#pragma once

// Long texts sent to the server chunk by chunk, each chunk as one ObjectScript string literal
// inside a command line (blob blocks, server file writes).

#include <QByteArray>
#include <QList>

// Cuts text into consecutive chunks of at most maxRaw bytes and returns each as a complete
// string literal (ObjectScriptString: quotes doubled, CR and LF as $c()). A chunk is cut shorter
// when its literal would grow past maxLiteral bytes, so that quote- or line-heavy text still
// fits one request. A CR LF pair is never split between two chunks. An empty text gives no
// chunk.
QList<QByteArray> LiteralChunks(const QByteArray &text, int maxRaw, int maxLiteral);
