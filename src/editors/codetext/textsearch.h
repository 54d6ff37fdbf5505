#pragma once

#include <QString>
#include <QStringList>

// Text search of the code editors and the global viewer tree. Everything works on the editor's
// real text (tabs and line breaks as they stand), so a found offset is the offset to select.

// The search state shared by Find, Search Again, Replace and the incremental search.
struct TFindRec
{
    int Origin = 0; // 0 from the caret, 1 the entire scope
    bool WholeWord = false;
    bool CaseSensitive = false;
    bool SelectedMethodOnly = false;
    bool Backward = false;
    int CaretOffset = 0; // 0-based offset of the caret in the searched text
    QString Text; // the text searched for (also the incremental search text)
    QString FoundClass;
    QString FoundMethod;
    int Position = -1; // 0-based offset of the last match in the whole text, -1 none
};

// The 1-based position of Find in Text, 0 when there is none. Backward returns the last match.
// With WholeWord a match counts only when neither neighbour is a digit or a Latin letter; the
// start and the end of the text count as boundaries.
int SearchText(const QString &find, const QString &text, bool wholeWord, bool caseSensitive, bool backward);

// The same over the part [from, to) of Text; the result is the 0-based offset in the whole text,
// -1 when there is none. Word boundaries are judged on the whole text, so a cut at the caret
// does not make the inside of a word look like its start.
int SearchTextRange(const QString &find, const QString &text, int from, int to, bool wholeWord, bool caseSensitive,
                    bool backward);

// Searches Text as the editor's Find and Search Again do: with Origin 0 forward after the caret
// or backward before it, otherwise the whole text. Sets rec.Position; true when found.
bool FindInEditorText(const QString &text, TFindRec &rec);

// Where the editor puts the caret after a match at rec.Position: its end for a forward search,
// its start for a backward one.
int FoundCaretOffset(const TFindRec &rec);

// Replaces every match after the caret (before it, backward) or in the whole text, the way
// "Replace All" without prompting does; each search continues after the previous replacement.
// Returns the number of replacements.
int ReplaceAllInText(QString &text, const TFindRec &rec, const QString &replacement);

// Node captions of the global viewer tree: Find occurs in Text; with whole words an occurrence
// counts when a blank or the start or end of the caption stands on each side of it.
bool TextMatches(const QString &text, const QString &find, bool caseSensitive, bool wholeWord);

// The walk of the global viewer tree's search over its captions in display order: the index of
// the first caption from From on (from From back to the first, backward) that TextMatches; -1
// when there is none or From lies outside the list.
int FindCaption(const QStringList &captions, int from, const QString &find, bool caseSensitive, bool wholeWord,
                bool backward);
