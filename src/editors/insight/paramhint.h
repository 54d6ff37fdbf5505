#pragma once
// Parameter hints: which parameter list to show while the caret stands in a call's argument list
// (a system function's template, a method's argument list through type inference, a "$$$" macro's
// formal list or a routine label's), which part is current, and when to hide it again.

#include "editors/insight/completion.h"

#include <QString>
#include <QStringList>

struct TParamHint {
    bool Show = false;
    QString Text;  // the parameter text; empty shows "* No parameters expected *"
    QChar Separator = u',';
    int Highlight = 1;  // 1-based
};

// The parts of a parameter text: split at each separator outside parentheses; the rest after the
// last separator is the last part. An empty text has no parts.
QStringList SplitHintParams(const QString &text, QChar separator);

class TParamHints {
public:
    // The hint for the caret of editor; remembers the called expression and where its "(" is.
    TParamHint Request(const TInsightEditor &editor, const TInsightModel &model);
    // Following the caret: the parameter now current, or -1 when the hint is to hide (another
    // call, or the caret left this call's parentheses).
    int Follow(const TInsightEditor &editor) const;

    QString LastCallExpr;
    int CallStart = -1;
};
