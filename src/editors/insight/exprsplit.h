#pragma once
// Cutting the dotted expression that ends at the caret out of an editor line, and finding where
// the caret stands in a call's argument list. Columns are 0-based character indexes into the
// line; a caret column is the number of characters left of the caret.

#include <QString>
#include <QStringList>

// The language of the code being completed.
enum class Dialect { ObjectScript, Basic };

// Appended after the last segment of every split expression.
inline constexpr char16_t kSegmentEndMark[] = u"%MApplication";

// The expression ending the text: its characters (Expr) and its segments, the text between the
// dots at parenthesis depth 0 with arguments kept, followed by the end mark. With skipToCall the
// expression is the one before the innermost "(" still open at the end of the text (the called
// name); when no "(" is open, Expr and the segments are empty.
struct SplitResult
{
    QString Expr;
    QStringList Segments;
};

SplitResult SplitExpression(const QString &text, bool skipToCall);
SplitResult SplitBasicExpression(const QString &text, bool skipToCall);

// Position of the ")" closing the parenthesis open at from, or -1 when the line ends first.
int FindClosingParen(const QString &line, int from);

// The 1-based number of the argument the caret is in, or -1. With callStart below 0 the call is
// found by walking back to the "(" open at the caret, which is stored into callStart. With a
// callStart already known (following the caret) the answer is -1 once the caret leaves that
// call's parentheses.
int ParamIndex(const QString &line, int caretColumn, int &callStart);

// Whether the caret is inside the argument list of a "$$$" macro call; name receives the macro
// ("$$$NAME").
bool FindMacroCall(const QString &line, int caretColumn, QString &name);
