#pragma once

// Long texts sent to the server piece by piece, each piece as one ObjectScript string literal
// inside a command line (blob blocks, server file writes).

#include <QByteArray>
#include <QList>

// Cuts text into consecutive pieces of at most maxRaw bytes and returns each as a complete
// string literal (ObjectScriptString: quotes doubled, CR and LF as $c()). A piece is cut shorter
// when its literal would grow past maxLiteral bytes, so that quote- or line-heavy text still
// fits one request. A CR LF pair is never split between two pieces. An empty text gives no
// piece.
QList<QByteArray> LiteralPieces(const QByteArray &text, int maxRaw, int maxLiteral);
