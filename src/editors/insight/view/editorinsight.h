#pragma once
// Code insight attached to a code editor from outside: the completion list (Ctrl+Space, a typed
// "$", a typed "." while automatic completion is on), code templates (Ctrl+J) and parameter hints
// (a typed "(", Ctrl+Shift+Space), through an event filter on the editor. The editor's own key
// handling is left alone. What the studio knows (classes, settings, the template store, the class
// method editor's situation) comes from the services the main window sets once.

#include "editors/insight/completion.h"
#include "editors/insight/paramhint.h"
#include "editors/insight/view/completionpopup.h"
#include "editors/insight/view/popupcachehint.h"

#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class TCodeEditor;
class TCodeInsightAdaptor;

struct TCodeInsightServices {
    // The lookups of one request (classes of the server); an empty model when unset.
    std::function<TInsightModel()> Model;
    // The template store; no templates when unset.
    TCodeInsightAdaptor *Templates = nullptr;
    // A Boolean setting ("CodeComplete", "ParametersHint", "CodeInsight"); on when unset.
    std::function<bool(const QString &name)> Setting;
    // Milliseconds from a typed "." or "$" to the list.
    std::function<int()> CompletionDelay;
    // Fills in what the class method editor is about: the method code page, the current class,
    // the method's argument list, the class's include list and form flag.
    std::function<void(TInsightEditor &editor, TInsightModel &model)> ClassMethodContext;
    // A server error met while reading classes or include routines.
    std::function<void(const QString &message)> ShowError;
};

// The one set of services every code insight uses.
TCodeInsightServices &CodeInsightServices();

class TEditorInsight : public QObject
{
    Q_OBJECT
public:
    // A CSP page editor takes only the code templates, from the ObjectScript list whatever its
    // highlighter (a page mixes HTML and ObjectScript).
    enum TKind { RoutineEditor, ClassMethodEditor, XDataEditor, CSPEditor };

    // Attaches code insight to editor (owned by it); one call where an editor is created.
    static TEditorInsight *Install(TCodeEditor *editor, TKind kind);
    static TEditorInsight *Of(const TCodeEditor *editor);

    TEditorInsight(TCodeEditor *editor, TKind kind);
    ~TEditorInsight() override;

    // Each answers whether a list or hint is now showing.
    bool ShowCompletion();
    bool ShowTemplates();
    bool ShowParamHint();
    // Moves the hint's bold parameter with the caret, or hides it.
    void FollowParamHint();
    void HidePopups();
    // Inserts the chosen list item (a completion item or a template) as the list would.
    void ChooseItem(const QString &itemText);

    TCompletionPopup *Popup();
    TPopupCacheHint *Hint() const { return FHint; }
    bool HintShown() const;
    bool PopupShown() const;
    // The template language of the editor: 1 Basic, 2 HTML, otherwise 0.
    int EditorLanguage() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum TPopupMode { pmCompletion, pmTemplates };
    bool InsightLanguage() const;  // the ObjectScript or the Basic highlighter
    TInsightEditor EditorState(TInsightModel &model) const;
    TInsightModel Model() const;
    bool Setting(const char *name) const;
    QPoint CaretScreenPos(bool belowLine) const;
    void ReplaceCaretLine(const QString &line, int caretColumn);
    void InsertTemplate(const QString &code);
    void AfterTypedKey();
    // The letters and digits before the caret: the word a template replaces.
    int TemplateWordStart() const;

    TCodeEditor *FEditor;
    TKind FKind;
    TCompletion FCompletion;
    TParamHints FHints;
    QPointer<TCompletionPopup> FPopup;
    QPointer<TPopupCacheHint> FHint;
    TPopupMode FMode = pmCompletion;
    int FTemplateWordStart = 0;
    QTimer FCompletionTimer, FHintTimer, FFollowTimer;
};
