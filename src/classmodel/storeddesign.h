#pragma once

#include <QByteArray>
#include <QList>

class TCacheClass;

// The design text of a form class as the class stores it: the comment lines of the method
// DesignDefinition, " ;" and a line of form text each, between "#if 0" and "#endif", continued
// in DesignDefinition1, 2, ... when longer than the method limit. The form code generator
// records where the hex text of each picture lies in it, and the generated LoadResources reads
// it back on the server from there, so both sides take the lines from here.
class TStoredDesign
{
public:
    // The lines of form text as they are stored: a binary design as form text, form text
    // written as the form text writer writes it (two blanks a level, so every stored line holds
    // whole hex pairs), and the first line "object DesignForm: TDesignForm". A text that is no
    // form keeps its lines.
    static QList<QByteArray> Lines(const QByteArray &design);

    // Where the lines land in the stored methods.
    explicit TStoredDesign(const QList<QByteArray> &lines);

    struct TPlace
    {
        int Piece = 0; // 0: DesignDefinition, n: DesignDefinition<n>
        qint64 Position = 0; // 1-based character position in that method's code
    };
    // The stored place of the character at Column (from 1) of Line (from 0).
    TPlace Place(int Line, qsizetype Column) const;
    // The position of the "#endif" that closes Piece: one past its last line's CR LF.
    qint64 PieceEnd(int Piece) const;
    int PieceCount() const { return int(FPieceEnds.size()); }
    // "DesignDefinition", "DesignDefinition1", ...
    static QByteArray MethodName(int Piece);
    // The continuations read back, and replaced by a save: DesignDefinition1 up to this one.
    static constexpr int MaxPieces = 1000;
    // The design text the class's methods hold: the comment lines (";" after trimming, without
    // it) of DesignDefinition and of its continuations up to the first one missing, each followed
    // by CR LF; a lone ";" is an empty line in a continuation and nothing in the first method.
    // Empty when the class has no DesignDefinition.
    static QByteArray Extract(TCacheClass &Class);

    // The longest method code, in characters (lines counted with their CR LF), before the design
    // text is split over continuation methods.
    static constexpr qsizetype MethodLimit = 10024000;
    // Characters of "#if 0" and its CR LF that open every piece.
    static constexpr qint64 OpeningLength = 7;

private:
    QList<int> FPieceOfLine;
    QList<qint64> FLineStart; // position of each line's " ;" in its piece
    QList<qint64> FPieceEnds;
};
