#include "classmodel/storeddesign.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classrequests.h"
#include "connection/textfunctions.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formtext.h"

QList<QByteArray> TStoredDesign::Lines(const QByteArray &design)
{
    QByteArray text = TBinaryForm::DesignToText(design);
    try {
        text = TFormText::Write(TFormText::Read(text));
    } catch (const EFormError &) {
        // Not a form: stored as it stands.
    }
    QList<QByteArray> lines = SplitServerLines(text);
    if (!lines.isEmpty())
        lines[0] = "object DesignForm: TDesignForm";
    return lines;
}

TStoredDesign::TStoredDesign(const QList<QByteArray> &lines)
{
    // As TCacheClass::SplitLongMethod cuts the method: a piece ends after the line that takes its
    // size past the limit.
    FPieceOfLine.reserve(lines.size());
    FLineStart.reserve(lines.size());
    int piece = 0;
    qint64 size = 0;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        FPieceOfLine << piece;
        FLineStart << OpeningLength + 1 + size;
        size += lines[i].size() + 4;
        if (size > MethodLimit && i + 1 < lines.size()) {
            FPieceEnds << OpeningLength + 1 + size;
            ++piece;
            size = 0;
        }
    }
    FPieceEnds << OpeningLength + 1 + size;
}

TStoredDesign::TPlace TStoredDesign::Place(int Line, qsizetype Column) const
{
    if (Line < 0 || Line >= FPieceOfLine.size())
        return {};
    return {FPieceOfLine[Line], FLineStart[Line] + 2 + Column - 1};
}

qint64 TStoredDesign::PieceEnd(int Piece) const
{
    return Piece >= 0 && Piece < FPieceEnds.size() ? FPieceEnds[Piece] : 0;
}

QByteArray TStoredDesign::MethodName(int Piece)
{
    return Piece == 0 ? QByteArray("DesignDefinition") : "DesignDefinition" + QByteArray::number(Piece);
}

QByteArray TStoredDesign::Extract(TCacheClass &Class)
{
    QList<QByteArray> lines;
    for (int piece = 0; piece <= MaxPieces; ++piece) {
        const TCacheMethod *method = Class.GetMethod(MethodName(piece));
        if (!method)
            break;
        for (const QByteArray &code : method->Code) {
            const QByteArray line = TrimBlanks(code);
            if (line.startsWith(';') && (piece > 0 || line.size() > 1))
                lines << line.mid(1);
        }
    }
    return JoinServerLines(lines);
}
