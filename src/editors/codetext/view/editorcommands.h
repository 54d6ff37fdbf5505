#pragma once

#include <QFont>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QKeyEvent;
class TCodeEditor;

// The editor settings every code editor takes (the options dialog writes them).
struct TEditorOptions
{
    QString FontName = QStringLiteral("Courier New");
    int FontSize = 10;
    int TabSize = 4;
    bool AutoIndent = true;
    bool SmartTab = false;
    bool TabsToSpaces = true;
    // The caret line counts empty lines.
    bool CalculateEmptyLines = true;
};

// The commands of an ObjectScript code editor beyond typing: the comment toggle (Ctrl+Alt+C),
// the continuation of ";" and "." lines on Enter, the jump to the matching brace, the caret
// status, labels and the editor settings. Attach puts the keys on an editor; the rest work on any
// editor.
class TEditorCommands : public QObject
{
    Q_OBJECT
public:
    // The keys on editor (the object lives as long as the editor). Enter with a shift key
    // continues a line only where ContinueWithShift is set (the class editors).
    static TEditorCommands *Attach(TCodeEditor *editor, bool continueWithShift);
    static TEditorCommands *Of(const TCodeEditor *editor);

    // Sees every key of the editor first; true swallows it (the incremental search).
    std::function<bool(TCodeEditor &editor, QKeyEvent *event)> BeforeKey;
    // Ctrl+Alt+C toggles comments; the CSP editors leave the key alone.
    bool CommentKey = true;

    // Comments or uncomments the selected lines with ";"; false without a selection.
    static bool ToggleComment(TCodeEditor &editor);
    // Enter on a comment or dot-level line: the new line continues it. False when Enter is to
    // act as usual (also for an editor whose highlighter is not the ObjectScript one).
    static bool ContinueLine(TCodeEditor &editor);
    // From the "{" or "}" at the caret to its partner; false when there is none.
    static bool JumpToMatchingBrace(TCodeEditor &editor);
    // "column:line" of the caret.
    static QString CaretStatus(const TCodeEditor &editor, bool countEmptyLines);
    static QStringList Labels(const TCodeEditor &editor);
    // "label" or "label+offset": the caret goes to column 1 of that line, a third of the view
    // below the top. False when there is no such label.
    static bool GotoLabel(TCodeEditor &editor, const QString &text);
    static void ApplyOptions(TCodeEditor &editor, const TEditorOptions &options);
    static bool IsObjectScript(const TCodeEditor &editor);

signals:
    // A key went up or a mouse button was released in the editor: the caret may have moved.
    void CaretMoved();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TEditorCommands(TCodeEditor *editor, bool continueWithShift);
    TCodeEditor *FEditor;
    bool FContinueWithShift;
};
