/*
 * Splits the text once at construction; later changes touch the list of pieces, not the kept text.
 */
#include "connection/delimitedtext.h"

TCachePiece::TCachePiece(const QByteArray &text, char delimiter) : FText(text)
{
    // Splitting an empty text would give one empty piece; skipping it keeps the count at 0.
    if (!text.isEmpty())
        FPieces = text.split(delimiter);
}

QByteArray TCachePiece::Piece(int i) const { return i >= 0 && i < FPieces.size() ? FPieces[i] : QByteArray(); }

void TCachePiece::SetPiece(int i, const QByteArray &value)
{
    if (i < 0)
        return;
    const int nul = int(value.indexOf('\0'));
    // A value is stored only up to its first NUL.
    const QByteArray stored = nul < 0 ? value : value.left(nul);
    if (i < FPieces.size()) {
        FPieces[i] = stored;
        return;
    }
    while (FPieces.size() < i)
        FPieces.append(QByteArray());
    FPieces.append(stored);
}
