/*
 * Watches one code editor through an event filter and opens completion lists, template lists and
 * parameter hints for it. A key acts at once or starts a single-shot timer; the Show methods then
 * read the caret's surroundings, ask the completion, template or hint logic what to show, and
 * place a window at the caret. One popup serves both lists, so FMode, set before it is filled,
 * decides what choosing an item does. ShowTemplates also leaves FTemplateWordStart for
 * InsertTemplate, which relies on the caret still being behind the same word.
 */
#include "editors/insight/view/editorinsight.h"

#include "editors/insight/templates.h"
#include "editors/insight/view/completionpopup.h"
#include "editors/insight/view/popupcachehint.h"
#include "editors/lexers/basiclexer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/codeeditor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

namespace {

// "%" and "$" count as word characters so that a name such as "%String" or "$$$Name" is matched
// against the list whole.
bool IsWordChar(QChar c) { return c == u'%' || c == u'$' || c.isLetterOrNumber(); }

} // namespace

// Built on first use and shared by every editor. The members are read again at each request, so a
// service set later also reaches editors that already exist.
TCodeInsightServices &CodeInsightServices()
{
    static TCodeInsightServices services;
    return services;
}

// A second call for the same editor returns the first object and ignores kind; two filters on one
// editor would both act on each key.
TEditorInsight *TEditorInsight::Install(TCodeEditor *editor, TKind kind)
{
    if (TEditorInsight *existing = Of(editor))
        return existing;
    return new TEditorInsight(editor, kind);
}

TEditorInsight *TEditorInsight::Of(const TCodeEditor *editor)
{
    return editor ? editor->findChild<TEditorInsight *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
}

TEditorInsight::TEditorInsight(TCodeEditor *editor, TKind kind) : QObject(editor), FEditor(editor), FKind(kind)
{
    setObjectName(QStringLiteral("EditorInsight"));
    // Keys and focus changes are handled for the editor itself, while mouse presses and the wheel
    // arrive at its viewport, so both need the filter.
    editor->installEventFilter(this);
    editor->viewport()->installEventFilter(this);
    for (QTimer *timer : {&FCompletionTimer, &FHintTimer, &FFollowTimer})
        timer->setSingleShot(true);
    // Read-only is tested when the timer fires, as the editor's state may have changed since the
    // key was typed.
    connect(&FCompletionTimer, &QTimer::timeout, this, [this] {
        if (!FEditor->isReadOnly())
            ShowCompletion();
    });
    connect(&FHintTimer, &QTimer::timeout, this, [this] {
        if (FEditor->hasFocus())
            ShowParamHint();
    });
    connect(&FFollowTimer, &QTimer::timeout, this, [this] {
        if (HintShown())
            FollowParamHint();
    });
    // The hint stands at a fixed screen point, so scrolling would leave it beside the wrong text.
    const auto hideHint = [this] {
        if (HintShown())
            FHint->HideHint();
    };
    connect(editor->verticalScrollBar(), &QScrollBar::valueChanged, this, hideHint);
    connect(editor->horizontalScrollBar(), &QScrollBar::valueChanged, this, hideHint);
}

TEditorInsight::~TEditorInsight()
{
    // Both are QPointers: a window the editor has already destroyed as its child reads null here
    // and is not deleted twice.
    delete FPopup;
    delete FHint;
}

// Creates the window on first use, and again if it was destroyed since, connecting Chosen each
// time. Code that uses FPopup directly must have called this first or tested the pointer.
TCompletionPopup *TEditorInsight::Popup()
{
    if (!FPopup) {
        FPopup = new TCompletionPopup(FEditor);
        connect(FPopup, &TCompletionPopup::Chosen, this, &TEditorInsight::ChooseItem);
    }
    return FPopup;
}

bool TEditorInsight::HintShown() const { return FHint && FHint->Shown; }

bool TEditorInsight::PopupShown() const { return FPopup && FPopup->isVisible(); }

void TEditorInsight::HidePopups()
{
    FCompletionTimer.stop();
    FHintTimer.stop();
    FFollowTimer.stop();
    if (FPopup)
        FPopup->hide();
    if (HintShown())
        FHint->HideHint();
}

bool TEditorInsight::Setting(const char *name) const
{
    const auto &setting = CodeInsightServices().Setting;
    return !setting || setting(QString::fromLatin1(name));
}

TInsightModel TEditorInsight::Model() const
{
    const auto &make = CodeInsightServices().Model;
    return make ? make() : TInsightModel();
}

bool TEditorInsight::InsightLanguage() const
{
    QsciLexer *lexer = FEditor->lexer();
    return qobject_cast<TObjectScriptLexer *>(lexer) || qobject_cast<TBasicLexer *>(lexer);
}

int TEditorInsight::EditorLanguage() const
{
    if (FKind == CSPEditor)
        return tlCOS;
    QsciLexer *lexer = FEditor->lexer();
    if (qobject_cast<TBasicLexer *>(lexer))
        return tlBasic;
    // The XML lexer derives from the HTML one, so the HTML cast alone would also accept XML, which
    // belongs with the default below.
    if (qobject_cast<QsciLexerHTML *>(lexer) && !qobject_cast<QsciLexerXML *>(lexer))
        return tlCSP;
    return tlCOS;
}

TInsightEditor TEditorInsight::EditorState(TInsightModel &model) const
{
    TInsightEditor e;
    e.ClassMethodEditor = FKind == ClassMethodEditor;
    e.Basic = qobject_cast<TBasicLexer *>(FEditor->lexer()) != nullptr;
    e.Lines = FEditor->Lines();
    e.CaretLine = FEditor->CaretLine() - 1;
    e.CaretColumn = FEditor->CaretColumn() - 1;
    // The context callback may complete the model as well as the editor state, which is why
    // callers pass in the model they will use for the lookup.
    if (e.ClassMethodEditor && CodeInsightServices().ClassMethodContext)
        CodeInsightServices().ClassMethodContext(e, model);
    return e;
}

QPoint TEditorInsight::CaretScreenPos(bool belowLine) const
{
    const long pos = FEditor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const int x = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0, pos));
    const int y = int(FEditor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0, pos));
    const int height = int(FEditor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, FEditor->CaretLine() - 1));
    // Scintilla answers in viewport pixels, with y at the top of the line. Adding the line height
    // moves the point below it: y 40 with a height of 16 gives 56, so the window does not cover
    // the caret's line.
    return FEditor->viewport()->mapToGlobal(QPoint(x, y + (belowLine ? height : 0)));
}

bool TEditorInsight::ShowCompletion()
{
    if (!Setting("CodeComplete") || !InsightLanguage()) {
        if (FPopup)
            FPopup->hide();
        return false;
    }
    // The hint and the list both open just below the caret, so the hint gives way.
    if (HintShown())
        FHint->HideHint();
    TInsightModel model = Model();
    const TInsightEditor editor = EditorState(model);
    TCompletionList list;
    try {
        list = FCompletion.Build(editor, model);
    } catch (const std::exception &e) {
        // A class that cannot be read opens no list; include routines report their error.
        if (editor.TextBeforeCaret().contains(QStringLiteral("$$$")) && CodeInsightServices().ShowError)
            CodeInsightServices().ShowError(QString::fromUtf8(e.what()));
        list = TCompletionList();
    }
    if (!list.CanExecute) {
        if (FPopup)
            FPopup->hide();
        return false;
    }
    FMode = pmCompletion;
    Popup()->SetItems(list.Items, list.Inserts, TCompletionPopup::sCompletion);
    FPopup->SelectMatching(list.AString);
    FPopup->ShowAt(CaretScreenPos(true));
    return true;
}

// Walks back from the caret over letters and digits and returns a 0-based index: in "  for" with
// the caret at the end it goes from 5 to 2. The caret is first limited to the line's length, so
// the index stays inside the text.
int TEditorInsight::TemplateWordStart() const
{
    const QString line = FEditor->LineText(FEditor->CaretLine());
    int start = qMin(FEditor->CaretColumn() - 1, int(line.size()));
    while (start > 0 && line.at(start - 1).isLetterOrNumber())
        --start;
    return start;
}

// False does not always mean that nothing happened: when the choice is to insert directly, the
// template goes into the text and no list opens.
bool TEditorInsight::ShowTemplates()
{
    if (!Setting("CodeInsight") || !CodeInsightServices().Templates)
        return false;
    const TCodeInsightList &templates = CodeInsightServices().Templates->TemplatesOf(EditorLanguage());
    FTemplateWordStart = TemplateWordStart();
    const QString line = FEditor->LineText(FEditor->CaretLine());
    const QString word = line.mid(FTemplateWordStart, FEditor->CaretColumn() - 1 - FTemplateWordStart);
    const TTemplateChoice choice = ChooseTemplates(templates, word);
    if (choice.InsertDirectly) {
        InsertTemplate(choice.Code);
        return false;
    }
    if (choice.Items.isEmpty())
        return false;
    FMode = pmTemplates;
    Popup()->SetItems(choice.Items, choice.Inserts, TCompletionPopup::sTemplates);
    FPopup->SelectMatching(word);
    FPopup->ShowAt(CaretScreenPos(true));
    return true;
}

// Replaces the word between FTemplateWordStart and the caret with the template's text. Line and
// caret are read before the text changes, because the new caret is worked out from them.
void TEditorInsight::InsertTemplate(const QString &code)
{
    const int line = FEditor->CaretLine();
    const int caret = FEditor->CaretColumn() - 1;
    const TTemplateInsertion insertion = PrepareTemplateInsertion(code);
    QString text = insertion.Text;
    if (FEditor->eolMode() == QsciScintilla::EolWindows)
        text.replace(u'\n', QStringLiteral("\r\n"));
    FEditor->SetSelection(FEditor->OffsetOf(line, FTemplateWordStart + 1) + 1, caret - FTemplateWordStart);
    FEditor->SetSelText(text);
    // Counted in the text with plain "\n", so the added "\r" does not shift the caret. For "if x
    // {\n  \n}" with caret index 9, one line break precedes it and the column is 9 - 6 - 1 = 2.
    // Without a break, a word starting at 2 and index 4 give column 6.
    const QString before = insertion.Text.left(insertion.CaretIndex);
    const int lineDelta = int(before.count(u'\n'));
    const int column = lineDelta == 0 ? FTemplateWordStart + insertion.CaretIndex
                                      : int(before.size() - before.lastIndexOf(u'\n') - 1);
    FEditor->SetCaret(line + lineDelta, column + 1);
}

// Replaces the text of the whole line, not just the typed word, since CompletionInsertion returns
// a complete line. caretColumn counts from 0, SetCaret from 1.
void TEditorInsight::ReplaceCaretLine(const QString &text, int caretColumn)
{
    const int line = FEditor->CaretLine();
    FEditor->SetSelection(FEditor->OffsetOf(line, 1) + 1, int(FEditor->LineText(line).size()));
    FEditor->SetSelText(text);
    FEditor->SetCaret(line, caretColumn + 1);
}

void TEditorInsight::ChooseItem(const QString &itemText)
{
    if (FPopup)
        FPopup->hide();
    if (FMode == pmTemplates) {
        QString code;
        // The part before the first "=" is the template's name: "for=For loop" looks up "for".
        if (CodeInsightServices().Templates)
            CodeInsightServices().Templates->GetTemplateCode(EditorLanguage(), itemText.section(u'=', 0, 0), code);
        InsertTemplate(code);
        return;
    }
    const TCompletionInsertion insertion =
        CompletionInsertion(FEditor->LineText(FEditor->CaretLine()), FEditor->CaretColumn() - 1, itemText);
    ReplaceCaretLine(insertion.Line, insertion.CaretColumn);
}

bool TEditorInsight::ShowParamHint()
{
    if (!InsightLanguage() || !Setting("ParametersHint")) {
        if (HintShown())
            FHint->HideHint();
        return false;
    }
    TInsightModel model = Model();
    const TInsightEditor editor = EditorState(model);
    const TParamHint hint = FHints.Request(editor, model);
    if (!hint.Show) {
        if (HintShown())
            FHint->HideHint();
        return false;
    }
    if (!FHint)
        FHint = new TPopupCacheHint(FEditor);
    // The order matters: SetParams splits at ParamSeparator and measures the window, and ShowHint
    // places it at Position with that size.
    FHint->ParamSeparator = hint.Separator;
    FHint->SetParams(hint.Text);
    FHint->Position = CaretScreenPos(true);
    FHint->ShowHint(hint.Highlight);
    // ShowHint can hide the window instead when the index is past the last parameter, so the
    // result is read back from it.
    return FHint->Shown;
}

void TEditorInsight::FollowParamHint()
{
    if (!HintShown())
        return;
    // Follow takes only the editor state, so an empty model will do and the Model service is not
    // asked again while the user types.
    TInsightModel model;
    const TInsightEditor editor = EditorState(model);
    const int index = FHints.Follow(editor);
    if (index < 0)
        FHint->HideHint();
    else
        FHint->ShowHint(index);
}

// Runs after the editor has handled a key. A template list closes on further typing, while a
// completion list narrows to the word before the caret: "Do ..Na" selects by "Na".
void TEditorInsight::AfterTypedKey()
{
    if (!PopupShown())
        return;
    if (FMode == pmTemplates) {
        FPopup->hide();
        return;
    }
    const QString line = FEditor->LineText(FEditor->CaretLine());
    int start = qMin(FEditor->CaretColumn() - 1, int(line.size()));
    const int caret = start;
    while (start > 0 && IsWordChar(line.at(start - 1)))
        --start;
    // Right after a "." the word is empty but the list stays open; after a blank, say, it closes.
    // Testing caret == 0 first keeps line.at(caret - 1) inside the line.
    if (caret == 0 || (start == caret && line.at(caret - 1) != u'.'))
        FPopup->hide();
    else
        FPopup->SelectMatching(line.mid(start, caret - start));
}

bool TEditorInsight::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress: {
        if (watched != FEditor)
            break;
        auto *key = static_cast<QKeyEvent *>(event);
        // The keypad flag is dropped so that a key reported with it still compares equal to the
        // plain combinations below.
        const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
        // While the list is open these keys belong to it. Returning true keeps them from the
        // editor, where Enter would break the line and the arrows would move the caret.
        if (PopupShown()) {
            switch (key->key()) {
            case Qt::Key_Up: FPopup->MoveSelection(-1); return true;
            case Qt::Key_Down: FPopup->MoveSelection(1); return true;
            case Qt::Key_PageUp: FPopup->MoveSelection(-FPopup->VisibleRows()); return true;
            case Qt::Key_PageDown: FPopup->MoveSelection(FPopup->VisibleRows()); return true;
            case Qt::Key_Return:
            case Qt::Key_Enter:
            case Qt::Key_Tab: ChooseItem(FPopup->CurrentItem()); return true;
            case Qt::Key_Escape: FPopup->hide(); return true;
            default: break;
            }
        }
        // Leaving here for other keys means that this kind never starts the completion or hint
        // timers.
        if (FKind == CSPEditor) {
            if (key->key() != Qt::Key_J || mods != Qt::ControlModifier)
                break;
            if (!FEditor->isReadOnly())
                ShowTemplates();
            return true;
        }
        // There is no return here: the hint closes and the key still does its usual work in the
        // editor.
        if (HintShown() && mods == Qt::NoModifier
            && (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down || key->key() == Qt::Key_Escape))
            FHint->HideHint();
        if (key->key() == Qt::Key_Space && mods == (Qt::ControlModifier | Qt::ShiftModifier)) {
            ShowParamHint();
            return true;
        }
        if (key->key() == Qt::Key_Space && mods == Qt::ControlModifier) {
            if (!FEditor->isReadOnly())
                ShowCompletion();
            return true;
        }
        if (key->key() == Qt::Key_J && mods == Qt::ControlModifier) {
            if (!FEditor->isReadOnly())
                ShowTemplates();
            return true;
        }
        const QString text = key->text();
        // Any other key press cancels the waiting hint, so it opens only after a pause of half a
        // second behind "(".
        if (text == QStringLiteral("("))
            FHintTimer.start(500);
        else
            FHintTimer.stop();
        if (text == QStringLiteral("$") || (text == QStringLiteral(".") && Setting("CodeComplete"))) {
            const auto &delay = CodeInsightServices().CompletionDelay;
            FCompletionTimer.start(delay ? delay() : 1000);
        } else {
            FCompletionTimer.stop();
        }
        // Each key restarts the wait, so the bold parameter is updated once typing pauses.
        if (HintShown())
            FFollowTimer.start(500);
        // The filter sees the key before the editor does; the zero timer waits until the character
        // is in the text and the caret has moved. Keys without text, such as the arrows, leave the
        // list alone.
        if (!text.isEmpty() || key->key() == Qt::Key_Backspace)
            QTimer::singleShot(0, this, &TEditorInsight::AfterTypedKey);
        break;
    }
    case QEvent::FocusOut:
        if (watched == FEditor) {
            HidePopups();
            // The QPointer turns null with the deletion, so the next ShowParamHint builds a new
            // window.
            delete FHint;
            if (FKind != RoutineEditor)
                FCompletion.DropDefines();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::Wheel:
    case QEvent::Resize:
    case QEvent::Move:
        // The event is not consumed: after the windows close, the click, wheel turn or size change
        // still reaches the editor.
        HidePopups();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
