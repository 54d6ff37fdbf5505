/*
 * Lets the find commands work on a code editor by translating between their 0-based offsets and
 * the editor's 1-based places. Lines are joined by CR LF so that offsets into Text() agree with
 * the editor's, where a break counts as 2.
 */
#include "editors/codetext/view/editordocument.h"

#include "platform/gui/codeeditor.h"

QString TCodeEditorDocument::Text() const { return FEditor.Lines().join(QStringLiteral("\r\n")); }

int TCodeEditorDocument::SelectionStart() const { return FEditor.SelStart() - 1; }

int TCodeEditorDocument::SelectionLength() const { return FEditor.SelLength(); }

void TCodeEditorDocument::Select(int offset, int length, bool caretAtEnd)
{
    int fromLine = 1, fromColumn = 1, toLine = 1, toColumn = 1;
    FEditor.PlaceOfOffset(offset, fromLine, fromColumn);
    FEditor.PlaceOfOffset(offset + length, toLine, toColumn);
    // The caret stands at the selection's second end.
    if (caretAtEnd)
        FEditor.setSelection(fromLine - 1, fromColumn - 1, toLine - 1, toColumn - 1);
    else
        FEditor.setSelection(toLine - 1, toColumn - 1, fromLine - 1, fromColumn - 1);
    FEditor.ensureCursorVisible();
    FEditor.setFocus();
}

void TCodeEditorDocument::ReplaceSelection(const QString &text) { FEditor.SetSelText(text); }
