#include "classmodel/storeddesign.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classrequests.h"
#include "connection/textfunctions.h"
#include "platform/forms/binaryform.h"
#include "platform/forms/formtext.h"

#include <algorithm>
#include <cstring>

namespace {

// The lines of a written form as SplitServerLines cuts its text: a CR or LF inside a written line
// (a value read with one) ends a line there too. Cutting each line with its CR LF cuts the whole
// text alike, as each cut ends at the CR LF.
QList<QByteArray> AsServerLines(QList<QByteArray> written)
{
    const auto breaks = [](const QByteArray &line) {
        return std::memchr(line.constData(), '\r', size_t(line.size()))
            || std::memchr(line.constData(), '\n', size_t(line.size()));
    };
    if (std::none_of(written.cbegin(), written.cend(), breaks))
        return written;
    QList<QByteArray> lines;
    lines.reserve(written.size());
    for (QByteArray &line : written) {
        if (breaks(line))
            lines << SplitServerLines(line + "\r\n");
        else
            lines << std::move(line);
    }
    return lines;
}

} // namespace

QList<QByteArray> TStoredDesign::Lines(const QByteArray &design)
{
    const QByteArray text = TBinaryForm::DesignToText(design);
    QList<QByteArray> lines;
    try {
        // Written straight into lines: the text of a large form is not held twice.
        lines = AsServerLines(TFormText::RelaidLines(text));
    } catch (const EFormError &) {
        // Not a form: stored as it stands.
        lines = SplitServerLines(text);
    }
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
