#pragma once

#include <QByteArray>
#include <QList>

// The client side of $PIECE: a text split on one delimiter into pieces numbered from 0.
class TCachePiece
{
public:
    TCachePiece(const QByteArray &text, char delimiter);

    QByteArray Piece(int i) const; // empty outside 0..Count-1
    void SetPiece(int i, const QByteArray &value); // appends empty pieces up to i
    int Count() const { return int(FPieces.size()); }
    const QList<QByteArray> &Pieces() const { return FPieces; }
    QByteArray Text() const { return FText; } // the text it was made from

private:
    QByteArray FText;
    QList<QByteArray> FPieces;
};
