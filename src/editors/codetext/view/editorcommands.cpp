/*
 * Gives a code editor its ObjectScript keys through an event filter that is a child of the editor,
 * and offers the same commands as static functions for any editor. A key press goes to BeforeKey
 * first, then to the comment toggle, then to the line continuation, and what none of them takes
 * reaches the editor as usual. The commands read lines and caret from the editor, let free
 * functions work out the result and write it back. Caret places are 1-based, while setSelection
 * and the brace search count from 0.
 */
#include "editors/codetext/view/editorcommands.h"

#include "editors/codetext/codetext.h"
#include "editors/lexers/objectscriptlexer.h"

#include "platform/gui/codeeditor.h"

#include <QFontInfo>
#include <QKeyEvent>

#include <algorithm>

TEditorCommands::TEditorCommands(TCodeEditor *editor, bool continueWithShift)
    : QObject(editor), FEditor(editor), FContinueWithShift(continueWithShift)
{
    // Of finds the object by this name among the editor's direct children, which is how Attach
    // avoids installing a second filter.
    setObjectName(QStringLiteral("EditorCommands"));
    editor->installEventFilter(this);
}

TEditorCommands *TEditorCommands::Attach(TCodeEditor *editor, bool continueWithShift)
{
    if (TEditorCommands *existing = Of(editor))
        return existing;
    return new TEditorCommands(editor, continueWithShift);
}

TEditorCommands *TEditorCommands::Of(const TCodeEditor *editor)
{
    return editor ? editor->findChild<TEditorCommands *>(QStringLiteral("EditorCommands"), Qt::FindDirectChildrenOnly)
                  : nullptr;
}

bool TEditorCommands::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FEditor && (event->type() == QEvent::KeyRelease || event->type() == QEvent::MouseButtonRelease))
        emit CaretMoved();
    if (watched != FEditor || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (BeforeKey && BeforeKey(*FEditor, key))
        return true;
    // Enter on the numeric pad carries the keypad modifier; without the mask it would not compare
    // as an unmodified key.
    const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
    if (CommentKey && key->key() == Qt::Key_C && mods == (Qt::ControlModifier | Qt::AltModifier)) {
        // The key is swallowed even when nothing was toggled, as without a selection.
        ToggleComment(*FEditor);
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
        && (FContinueWithShift || !(mods & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))))
        return ContinueLine(*FEditor);
    return false;
}

bool TEditorCommands::IsObjectScript(const TCodeEditor &editor)
{
    return qobject_cast<TObjectScriptLexer *>(editor.lexer()) != nullptr;
}

bool TEditorCommands::ToggleComment(TCodeEditor &editor)
{
    if (!editor.SelAvail() || editor.isReadOnly())
        return false;
    editor.SetSelText(ToggleLineComments(editor.SelText(), QStringLiteral(";")));
    return true;
}

bool TEditorCommands::ContinueLine(TCodeEditor &editor)
{
    if (!IsObjectScript(editor) || editor.isReadOnly() || editor.SelAvail())
        return false;
    const int line = editor.CaretLine();
    const QString text = editor.LineText(line);
    // The leading :: picks the free function; the plain name would find this member.
    const std::optional<TLineContinuation> next = ::ContinueLine(text, editor.CaretColumn());
    if (!next)
        return false;
    // The new break follows the editor's own mode, so the text does not get mixed line ends.
    QString eol = QStringLiteral("\n");
    if (editor.eolMode() == QsciScintilla::EolWindows)
        eol = QStringLiteral("\r\n");
    else if (editor.eolMode() == QsciScintilla::EolMac)
        eol = QStringLiteral("\r");
    editor.beginUndoAction();
    editor.setSelection(line - 1, 0, line - 1, int(text.size()));
    editor.replaceSelectedText(next->CaretLine + eol + next->NewLine);
    editor.endUndoAction();
    editor.SetCaret(line + 1, next->NewCaretColumn);
    return true;
}

bool TEditorCommands::JumpToMatchingBrace(TCodeEditor &editor)
{
    const std::optional<TTextPos> match =
        MatchingBrace(editor.Lines(), TTextPos{editor.CaretLine() - 1, editor.CaretColumn() - 1});
    if (!match)
        return false;
    editor.SetCaret(match->Line + 1, match->Column + 1);
    return true;
}

QString TEditorCommands::CaretStatus(const TCodeEditor &editor, bool countEmptyLines)
{
    return CaretStatusText(editor.Lines(), editor.CaretLine(), editor.CaretColumn(), countEmptyLines);
}

QStringList TEditorCommands::Labels(const TCodeEditor &editor) { return ExtractLabels(editor.Lines()); }

bool TEditorCommands::GotoLabel(TCodeEditor &editor, const QString &text)
{
    const int index = FindLabelLine(editor.Lines(), text);
    if (index < 0 || index >= editor.LineCount())
        return false;
    editor.SetCaret(index + 1, 1);
    const int visible = int(editor.SendScintilla(QsciScintillaBase::SCI_LINESONSCREEN));
    editor.setFirstVisibleLine(std::max(0, index - visible / 3));
    editor.ensureCursorVisible();
    return true;
}

void TEditorCommands::ApplyOptions(TCodeEditor &editor, const TEditorOptions &options)
{
    const auto withOptions = [&](QFont font) {
        // A family this machine cannot show in fixed pitch leaves the editor's own.
        QFont named = font;
        named.setFamily(options.FontName);
        // QFontInfo describes the font really used, so a missing family replaced by a proportional
        // one is turned down here.
        if (!options.FontName.isEmpty() && QFontInfo(named).fixedPitch())
            font = named;
        if (options.FontSize > 0)
            font.setPointSize(options.FontSize);
        return font;
    };
    // A highlighter draws with its own fonts: each style keeps its weight and slant.
    if (QsciLexer *lexer = editor.lexer()) {
        // A QScintilla lexer gives an empty description for a style it does not use, so those are
        // passed over.
        for (int style = 0; style < 128; ++style)
            if (!lexer->description(style).isEmpty())
                lexer->setFont(withOptions(lexer->font(style)), style);
        lexer->setDefaultFont(withOptions(lexer->defaultFont()));
    }
    editor.setFont(withOptions(editor.font()));
    // A tab size of 0 or less becomes 1.
    editor.setTabWidth(std::max(1, options.TabSize));
    editor.setAutoIndent(options.AutoIndent);
    editor.setTabIndents(options.SmartTab);
    editor.setIndentationsUseTabs(!options.TabsToSpaces);
    editor.setBackspaceUnindents(options.TabsToSpaces);
    editor.update();
}
