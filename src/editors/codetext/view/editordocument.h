#pragma once

#include "editors/codetext/searchtarget.h"

class TCodeEditor;

// A code editor as the find commands see it (offsets count a line break as 2).
class TCodeEditorDocument : public TSearchDocument
{
public:
    explicit TCodeEditorDocument(TCodeEditor &editor) : FEditor(editor) {}
    QString Text() const override;
    int SelectionStart() const override;
    int SelectionLength() const override;
    void Select(int offset, int length, bool caretAtEnd) override;
    void ReplaceSelection(const QString &text) override;

private:
    TCodeEditor &FEditor;
};
