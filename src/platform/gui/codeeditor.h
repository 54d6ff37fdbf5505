#pragma once

#include <Qsci/qsciscintilla.h>

#include <QString>
#include <QStringList>

#include <functional>

// How a search in the editor runs.
struct TEditorSearchOptions
{
    bool CaseSensitive = false;
    // A match counts only between characters that are not Latin letters or digits.
    bool WholeWords = false;
    bool Backward = false;
    // From the caret (or the current match); otherwise from the start, or the end backward.
    bool FromCaret = true;
};

// The code editor that every editor of the studio builds on: line numbers, a monospace font,
// caret and selection in the studio's terms, search helpers and ten bookmarks (0 to 9) shown
// as numbered markers in their own margin. Highlighters, completion and parameter hints are
// added by subclasses or by attaching a lexer.
//
// Lines and columns are 1-based. A character offset counts each line's characters plus 2 for
// its line break, whatever line breaks the text really has; selection starts given as offsets
// are 1-based in that count, the caret offset 0-based.
class TCodeEditor : public QsciScintilla
{
    Q_OBJECT
public:
    static constexpr int BookmarkCount = 10;
    enum { LineNumberMargin = 0, BookmarkMargin = 1 };

    explicit TCodeEditor(QWidget *parent = nullptr);
    ~TCodeEditor() override;

    QStringList Lines() const;
    void SetLines(const QStringList &lines);
    int LineCount() const { return lines(); }
    QString LineText(int line) const;

    // Caret.
    int CaretLine() const;
    int CaretColumn() const;
    void SetCaret(int line, int column);
    int CaretOffset() const;

    // Offsets in the count above; out-of-range places are clamped to the text.
    int OffsetOf(int line, int column) const;
    void PlaceOfOffset(int offset, int &line, int &column) const;

    // Selection.
    bool SelAvail() const { return hasSelectedText(); }
    int SelStart() const; // 1-based offset of the selection's start (the caret's without one)
    int SelLength() const; // in characters, line breaks counted as 2
    void SetSelection(int selStart, int length);
    QString SelText() const { return selectedText(); }
    void SetSelText(const QString &text) { replaceSelectedText(text); }

    // Search: a match becomes the selection; the caret goes to its end forward, to its start
    // backward. FindAgain repeats the last search from the current match.
    bool Find(const QString &text, const TEditorSearchOptions &options);
    bool FindAgain();
    // Replaces every match in the text as one undo step; returns how many.
    int ReplaceAll(const QString &text, const QString &replacement, const TEditorSearchOptions &options);

    // Bookmarks follow their line as text is inserted or removed above them.
    bool SetBookmark(int number, int line, int column = 1);
    void ClearBookmark(int number);
    void ClearBookmarks();
    bool HasBookmark(int number) const;
    bool GetBookmark(int number, int &line, int &column) const;
    bool GotoBookmark(int number);
    // The first bookmark on the line, -1 when none.
    int BookmarkAtLine(int line) const;
    // Ctrl+Shift+digit: toggles the bookmark at the caret (moves it there, or clears it when
    // it is on the caret line already). Ctrl+digit: goes to it.
    void ToggleBookmarkAtCaret(int number);

    // Ctrl+digit (Set false) and Ctrl+Shift+digit (Set true) are offered here first; a hook that
    // answers true has carried the command out for the editor (a table of bookmarks shared by
    // several editors keeps them).
    std::function<bool(int number, bool set)> BookmarkCommand;

    bool LineNumbersVisible() const { return FLineNumbers; }
    void SetLineNumbersVisible(bool visible);

signals:
    // Before the editor toggles a bookmark at the caret; the owner keeps a wider table.
    void PlaceBookmark(int number);
    void BookmarkJumped(int number);

protected:
    // The clipboard keys are the editor's own, before any window shortcut of the same keys.
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // The digit of a bookmark key (Ctrl or Ctrl+Shift with a digit), -1 for other keys.
    static int BookmarkDigit(const QKeyEvent *event);

private:
    void UpdateLineNumberWidth();
    // The selection's ends as line and index (0-based); false when nothing is selected.
    bool SelectionBounds(int &lineFrom, int &indexFrom, int &lineTo, int &indexTo) const;
    void DefineBookmarkMarkers();
    long PositionOf(int line, int column) const;
    int LineChars(int line) const;

    struct TBookmark
    {
        int Handle = -1;
        int Column = 1;
    };
    TBookmark FBookmarks[BookmarkCount];
    bool FLineNumbers = true;
    QString FLastText;
    TEditorSearchOptions FLastOptions;
};
