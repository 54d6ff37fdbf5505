/*
 * Splits ObjectScript into styled runs with one forward scan in which the meaning of a word
 * depends on its place in the line. Run first finishes a block comment left open by the text
 * before, then repeats Step to the end. Step looks at the current character and picks the helper
 * for that construct, which emits a run and advances FPos. FPhase and FDepth tell command words
 * from arguments, and blanks do much of the switching. Only FState outlives the call, through the
 * caller's variable.
 */
#include "editors/lexers/objectscripttokenizer.h"

#include <QSet>

bool IsObjectScriptCommand(const QString &Word)
{
    static const QSet<QString> commands = {
        "b",      "break",   "catch", "c",       "close",     "continue", "d",       "do",     "e",     "else",
        "elseif", "f",       "for",   "g",       "goto",      "h",        "halt",    "hang",   "i",     "if",
        "j",      "job",     "k",     "kill",    "l",         "lock",     "m",       "merge",  "n",     "new",
        "o",      "open",    "q",     "quit",    "r",         "read",     "ret",     "return", "s",     "set",
        "tc",     "tcommit", "throw", "tro",     "trollback", "try",      "ts",      "tstart", "u",     "use",
        "v",      "view",    "while", "w",       "write",     "x",        "xecute",  "zbreak", "zk",    "zkill",
        "zn",     "znspace", "zw",    "zwrite",  "zl",        "zload",    "zp",      "zprint", "zr",    "zremove",
        "zs",     "zsave",   "zi",    "zinsert", "ztrap",     "zzdump",   "zzwrite", "zu",     "zsync",
    };
    return commands.contains(Word.toLower());
}

namespace {

bool IsIdentStart(QChar c) { return c.isLetter() || c == u'%'; }
bool IsIdentChar(QChar c) { return c.isLetterOrNumber() || c == u'%'; }
bool IsBlank(QChar c) { return c == u' ' || c == u'\t'; }

// Where a line's command sequence stands.
enum class TPhase {
    Command, // a command word is expected next
    AfterCommand, // right after a command word (or its postcondition)
    PostCondition, // after ':' right behind a command word, up to the next blank
    Arguments, // inside a command's arguments
};

class TTokenizer
{
public:
    TTokenizer(const QString &text, int state) : FText(text), FState(state) {}

    TStyledRanges Run(int &state)
    {
        const int n = int(FText.size());
        FPos = 0;
        FLineStart = true;
        // Must come before the first Step, or the rest of the comment would be coloured as code.
        // For an empty text the state stays as it came.
        if (FState == ossBlockComment)
            BlockComment();
        while (FPos < n)
            Step();
        state = FState;
        return FRanges;
    }

private:
    // Lets the callers look ahead past the end: they get a null character, which matches nothing
    // they test for.
    QChar At(int i) const { return i < FText.size() ? FText[i] : QChar(); }

    void Emit(int start, int end, int style)
    {
        if (end <= start)
            return;
        // Neighbouring runs of one style merge, so "'=" becomes one operator run of length 2. Both
        // halves of a surrogate pair outside strings and comments come together the same way.
        if (!FRanges.isEmpty() && FRanges.last().Style == style
            && FRanges.last().Start + FRanges.last().Length == start)
            FRanges.last().Length += end - start;
        else
            FRanges.append({start, end - start, style});
    }

    int RestOfLine(int from) const
    {
        int i = from;
        while (i < FText.size() && !IsLineBreak(FText[i]))
            ++i;
        return i;
    }

    int IdentEnd(int from) const
    {
        int i = from;
        while (i < FText.size() && IsIdentChar(FText[i]))
            ++i;
        return i;
    }

    // From FPos inside a block comment: to its end marker, or to the end of the text.
    void BlockComment()
    {
        const int close = int(FText.indexOf(QStringLiteral("*/"), FPos));
        const int end = close < 0 ? int(FText.size()) : close + 2;
        Emit(FPos, end, osBlockComment);
        FState = close < 0 ? ossBlockComment : ossNormal;
        FPos = end;
        // Code behind the end marker is not in the first column, so it must not be taken for a
        // label.
        FLineStart = false;
    }

    void String()
    {
        const int start = FPos;
        int i = FPos + 1;
        while (i < FText.size() && !IsLineBreak(FText[i])) {
            if (FText[i] == u'"') {
                // A doubled quote is part of the string; a single one closes it.
                if (At(i + 1) == u'"') {
                    i += 2;
                    continue;
                }
                ++i;
                Emit(start, i, osString);
                FPos = i;
                return;
            }
            ++i;
        }
        // Unterminated: the string ends with its line.
        Emit(start, i, osString);
        FPos = i;
    }

    void Number()
    {
        int i = FPos;
        while (i < FText.size() && (FText[i].isDigit() || FText[i] == u'.'))
            ++i;
        // The exponent belongs to the number only with a digit behind it: 1.5E-3 is one run, while
        // the E of 2E is left to Word. The jump of two passes the E and the sign or first digit.
        if ((At(i) == u'E' || At(i) == u'e')
            && (At(i + 1).isDigit() || ((At(i + 1) == u'-' || At(i + 1) == u'+') && At(i + 2).isDigit()))) {
            i += 2;
            while (i < FText.size() && FText[i].isDigit())
                ++i;
        }
        Emit(FPos, i, osNumber);
        FPos = i;
    }

    // "##class(" Name ")": the reference as one run; without the closing parenthesis on the
    // line, up to the end of the name.
    bool ClassReference()
    {
        static const QString marker = QStringLiteral("##class(");
        // On a mismatch FPos is untouched, so Step can go on to treat the text as another "##"
        // word.
        if (FText.mid(FPos, marker.size()).compare(marker, Qt::CaseInsensitive) != 0)
            return false;
        int i = FPos + int(marker.size());
        while (i < FText.size() && (IsIdentChar(FText[i]) || FText[i] == u'.'))
            ++i;
        if (At(i) == u')')
            ++i;
        Emit(FPos, i, osClassRef);
        FPos = i;
        return true;
    }

    void Dollar()
    {
        int i = FPos;
        int dollars = 0;
        // At least one dollar is taken, so even a lone "$" advances; a fourth one starts a new
        // run.
        while (At(i) == u'$' && dollars < 3) {
            ++i;
            ++dollars;
        }
        if (dollars == 2 && At(i) == u'^') // $$^routine
            ++i;
        int end = IdentEnd(i);
        if (dollars >= 2) {
            // $$label^routine and $$$macro: the name may go on with '^' and a routine name.
            if (dollars == 2 && At(end) == u'^')
                end = IdentEnd(end + 1);
        }
        Emit(FPos, end, dollars == 3 ? osMacro : osFunction);
        FPos = end;
    }

    // Of ^|"A"|x only "^|" becomes a global run; the string, the second bar and the name come from
    // later steps.
    void Global()
    {
        int i = FPos + 1;
        if (At(i) == u'|' || At(i) == u'[') { // extended reference: leave the rest to the loop
            Emit(FPos, i, osGlobal);
            FPos = i;
            return;
        }
        while (i < FText.size() && (IsIdentChar(FText[i]) || FText[i] == u'.'))
            ++i;
        Emit(FPos, i, osGlobal);
        FPos = i;
    }

    void Word()
    {
        const int end = IdentEnd(FPos);
        const QString word = FText.mid(FPos, end - FPos);
        // A word is looked up only where a command is expected: in "s s=1" the first s is a
        // command, the second an identifier. An unknown word moves the phase on too, so what
        // follows it counts as its arguments.
        if (FPhase == TPhase::Command) {
            Emit(FPos, end, IsObjectScriptCommand(word) ? osCommand : osIdentifier);
            FPhase = TPhase::AfterCommand;
        } else {
            Emit(FPos, end, osIdentifier);
        }
        FPos = end;
    }

    // Blanks: their meaning depends on where the command sequence stands.
    void Blanks()
    {
        const int start = FPos;
        while (FPos < FText.size() && IsBlank(FText[FPos]))
            ++FPos;
        Emit(start, FPos, osDefault);
        // Inside parentheses a blank ends nothing: through all of "(a + b)" in "w (a + b)" the
        // phase stays Arguments.
        if (FDepth > 0)
            return;
        // In "s x=1 q" the first blank leads to Arguments and the second back to Command, so q is
        // looked up. In "q  s x=1" the two blanks lead straight to Command, and s is found.
        if (FPhase == TPhase::AfterCommand || FPhase == TPhase::PostCondition)
            // One blank and something: the arguments; more blanks: an argumentless command.
            FPhase = (FPos - start == 1 && FPos < FText.size() && !IsLineBreak(FText[FPos])) ? TPhase::Arguments
                                                                                             : TPhase::Command;
        else if (FPhase == TPhase::Arguments)
            FPhase = TPhase::Command;
    }

    void NewLine()
    {
        const int start = FPos;
        if (FText[FPos] == u'\r' && At(FPos + 1) == u'\n')
            FPos += 2;
        else
            ++FPos;
        Emit(start, FPos, osDefault);
        FLineStart = true;
        // A parenthesis left open must not reach into the next line, where it would keep Blanks
        // from changing the phase.
        FDepth = 0;
    }

    void Step()
    {
        const QChar c = FText[FPos];
        if (IsLineBreak(c)) {
            NewLine();
            return;
        }
        if (FLineStart) {
            // Cleared by whatever comes first, so an indented word is no label. In "loop s x=1"
            // the blank after the label leaves the phase at Command, and s is still looked up.
            FLineStart = false;
            FPhase = TPhase::Command;
            if (IsIdentStart(c) || c.isDigit()) { // a label in the first column
                int end = IdentEnd(FPos);
                Emit(FPos, end, osLabel);
                FPos = end;
                return;
            }
        }
        if (IsBlank(c)) {
            Blanks();
            return;
        }
        if (c == u'/' && At(FPos + 1) == u'*') {
            BlockComment();
            return;
        }
        // In arguments "//" stays two operators, but the blank in "s x=1 // note" has already led
        // back to Command, so the comment is found. This test must precede the "##" branch, which
        // would otherwise take "##;".
        if (c == u';' || (c == u'/' && At(FPos + 1) == u'/' && FPhase != TPhase::Arguments)
            || (c == u'#' && At(FPos + 1) == u';') || (c == u'#' && At(FPos + 1) == u'#' && At(FPos + 2) == u';')) {
            const int end = RestOfLine(FPos);
            Emit(FPos, end, osComment);
            FPos = end;
            return;
        }
        if (c == u'"') {
            String();
            return;
        }
        if (c == u'#' && At(FPos + 1) == u'#') {
            if (ClassReference())
                return;
            const int end = IdentEnd(FPos + 2); // ##super, ##this, ##expression ...
            Emit(FPos, qMax(end, FPos + 2), osPreprocessor);
            FPos = qMax(end, FPos + 2);
            return;
        }
        // A directive is recognised only where a command could stand; in the arguments of "w a#b"
        // the "#" is an operator.
        if (c == u'#' && FPhase == TPhase::Command && IsIdentStart(At(FPos + 1))) {
            const int end = IdentEnd(FPos + 1);
            Emit(FPos, end, osPreprocessor);
            FPos = end;
            FPhase = TPhase::Arguments;
            return;
        }
        if (c == u'$') {
            Dollar();
            return;
        }
        if (c == u'^' && (IsIdentStart(At(FPos + 1)) || At(FPos + 1) == u'|' || At(FPos + 1) == u'[')) {
            Global();
            return;
        }
        if (c.isDigit() || (c == u'.' && At(FPos + 1).isDigit())) {
            Number();
            return;
        }
        if (IsIdentStart(c)) {
            Word();
            return;
        }
        // Punctuation and operators.
        if (c == u'(')
            ++FDepth;
        else if (c == u')' && FDepth > 0)
            --FDepth;
        else if (c == u'{' || c == u'}')
            FPhase = TPhase::Command;
        else if (c == u':' && FPhase == TPhase::AfterCommand)
            FPhase = TPhase::PostCondition;
        // Whatever no branch above has claimed ends here as a single operator character, so each
        // Step moves forward.
        Emit(FPos, FPos + 1, osOperator);
        ++FPos;
    }

    // A reference, not a copy: the text must outlive the tokenizer, as it does in
    // TokenizeObjectScript.
    const QString &FText;
    int FState;
    int FPos = 0;
    bool FLineStart = true;
    int FDepth = 0;
    TPhase FPhase = TPhase::Command;
    TStyledRanges FRanges;
};

} // namespace

TStyledRanges TokenizeObjectScript(const QString &Text, int &State)
{
    TTokenizer tokenizer(Text, State);
    return tokenizer.Run(State);
}
