#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// Text operations of the ObjectScript code editors, below any editor control.

// ---- Caret status

// The status bar's caret text "column:line" (both 1-based). Without CountEmptyLines the line
// number leaves out the lines from the first to the caret line that are empty after trimming
// (when the caret line is within the text).
QString CaretStatusText(const QStringList &lines, int line, int column, bool countEmptyLines);

// ---- Enter continuation of comment (";") and dot-level (".") lines

// What Enter does to a line that continues a comment or a dot level.
struct TLineContinuation
{
    QString CaretLine;   // the caret line as it stays (cut before the caret when text moves on)
    QString NewLine;     // the line inserted after it
    int NewCaretColumn;  // 1-based caret column on the new line, just after indent and prefix
};

// Line is the caret line, CaretColumn the 1-based caret column (it may stand past the end of
// the line). No value: Enter acts as usual.
std::optional<TLineContinuation> ContinueLine(const QString &line, int caretColumn);

// ---- Comment toggle (Ctrl+Alt+C on a selection)

// When the first non-empty line is commented, every commented line loses its first Prefix;
// otherwise every line not commented gets Prefix before its first character that is not a blank
// or tab. Line breaks are kept as the text has them, the last one only when it had one.
QString ToggleLineComments(const QString &text, const QString &prefix = QStringLiteral(";"));

// ---- Labels

// The label at the start of a line: the run of "%", digits, Latin and Cyrillic letters; empty
// when the line is empty or begins with a blank or tab.
QString ExtractLabel(const QString &line);
// Every non-empty label, in line order.
QStringList ExtractLabels(const QStringList &lines);
// The 0-based line of "label" or "label+offset": the first line with that label (case-sensitive)
// plus the offset (0 when not a number); -1 when the label is empty or not found.
int FindLabelLine(const QStringList &lines, const QString &text);

// ---- Matching brace

struct TTextPos
{
    int Line;    // 0-based
    int Column;  // 0-based
    bool operator==(const TTextPos &) const = default;
};

// The brace matching the "{" or "}" at Pos, skipping braces in block comments and after ";"
// and "//" comments. No value when Pos holds no brace or there is no match.
std::optional<TTextPos> MatchingBrace(const QStringList &lines, TTextPos pos);
