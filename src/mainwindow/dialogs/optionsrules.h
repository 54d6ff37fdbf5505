#pragma once

#include <QList>
#include <QString>

// The rules of the options dialogs that need no window: the compile flags and their text, and
// the code completion delay's positions.

struct TCompileFlag
{
    const char *Box; // the check box's object name
    const char *Caption; // its caption
    const char *Letters; // the letters it stands for in "CompileOptions"
};

class TOptionsRules
{
public:
    // The 18 compile flags in the order their letters are written.
    static const QList<TCompileFlag> &CompileFlags();
    // Whether a flag's letters occur in the stored text.
    static bool FlagSet(const QString &compileOptions, const TCompileFlag &flag);
    // The letters of the checked flags (checked[i] for CompileFlags()[i]) in table order, after
    // the prefix.
    static QString CompileOptionsText(const QList<bool> &checked, const QString &prefix);
    // The prefix the options dialog writes in front of the letters.
    static constexpr const char *OptionsPrefix = "c";
    // The prefix the compile options dialog writes: none, unless the stored text starts with the
    // options dialog's prefix, which is kept so the two dialogs do not take it away from each other.
    static QString CompileDialogPrefix(const QString &stored);

    // The completion delay is kept in milliseconds and edited as a position from 1 to 5.
    static constexpr int MinDelayPosition = 1;
    static constexpr int MaxDelayPosition = 5;
    // round((ms - 500) / 250) + 1, halves to even, held to 1 ... 5.
    static int DelayPosition(int milliseconds);
    // 250 * position + 250.
    static int DelayOfPosition(int position) { return 250 * position + 250; }

    // The integer in text, or old when the text is not one.
    static int IntegerOr(const QString &text, int old);
};
