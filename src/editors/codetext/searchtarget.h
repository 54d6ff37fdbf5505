#pragma once

#include "editors/codetext/textsearch.h"

#include <QString>

#include <functional>

// Where Find, Search Again and Replace act, below any widget: one editor's text, the methods of
// a class, or (built elsewhere) the nodes of the global viewer tree. The search area picks the
// target by the focused control and hands it the shared find record.

// The text of one code editor as the find commands see it: lines joined by CR LF, so an offset is
// the editor's own character offset (0-based here).
class TSearchDocument
{
public:
    virtual ~TSearchDocument() = default;
    virtual QString Text() const = 0;
    // The selection's start and length; the caret and 0 without a selection.
    virtual int SelectionStart() const = 0;
    virtual int SelectionLength() const = 0;
    // Selects [offset, offset + length) with the caret at its end or its start, makes the caret
    // visible and focuses the editor.
    virtual void Select(int offset, int length, bool caretAtEnd) = 0;
    // Replaces the selection; the caret ends after the new text.
    virtual void ReplaceSelection(const QString &text) = 0;
};

class TSearchTarget
{
public:
    virtual ~TSearchTarget() = default;
    // Finds the next match of rec.Text from where the target stands (the caret, or the whole
    // scope with rec.Origin 1), in rec's direction; a match is shown selected and rec.Position
    // (and, for methods, FoundClass and FoundMethod) name it. False when there is none.
    virtual bool FindNext(TFindRec &rec) = 0;
    // Replaces the match FindNext showed; false where nothing can be replaced (a tree).
    virtual bool ReplaceFound(const TFindRec &, const QString &) { return false; }
    // Leaves the match FindNext showed as it is: the next search starts past it.
    virtual void SkipFound(const TFindRec &) {}
};

// One editor's text (a routine, include or CSP editor, or one method's code).
class TTextSearchTarget : public TSearchTarget
{
public:
    explicit TTextSearchTarget(TSearchDocument &document) : FDocument(document) {}
    bool FindNext(TFindRec &rec) override;
    bool ReplaceFound(const TFindRec &rec, const QString &replacement) override;
    void SkipFound(const TFindRec &rec) override;

private:
    TSearchDocument &FDocument;
};

// The methods of the current class, as the window sees them.
class TMethodList
{
public:
    virtual ~TMethodList() = default;
    virtual QString ClassName() const = 0;
    virtual int MethodCount() const = 0;
    virtual QString MethodName(int index) const = 0;
    // The stored code of a method, lines joined by CR LF.
    virtual QString StoredCode(int index) const = 0;
    // The method the code editor shows; -1 when none is selected.
    virtual int SelectedMethod() const = 0;
    // Selects the method so that the code editor shows it; false when that was refused.
    virtual bool SelectMethod(int index) = 0;
    // The code editor of the selected method.
    virtual TSearchDocument &CodeEditor() = 0;
};

// The methods of a class: with SelectedMethodOnly the selected method's code alone; otherwise,
// from the caret, the rest of the selected method and then the methods after it (before it,
// backward); with the entire scope every method from the first (the last, backward). The selected
// method is searched in the editor, with its edits; the others in their stored code.
class TMethodsSearchTarget : public TSearchTarget
{
public:
    explicit TMethodsSearchTarget(TMethodList &methods) : FMethods(methods), FEditor(methods.CodeEditor()) {}
    bool FindNext(TFindRec &rec) override;
    bool ReplaceFound(const TFindRec &rec, const QString &replacement) override;
    void SkipFound(const TFindRec &rec) override;

private:
    bool FoundAt(TFindRec &rec, int method);

    TMethodList &FMethods;
    TTextSearchTarget FEditor;
};

// ---- Replace

enum class TReplaceAnswer { Yes, YesToAll, No, Cancel };

struct TReplaceRequest
{
    QString Replacement;
    // "Replace All": every match, each search going on after the previous one.
    bool All = false;
    bool Prompt = false;
    // The question may offer Yes to All.
    bool OfferYesToAll = false;
};

struct TReplaceResult
{
    int Replaced = 0;
    // A single replace found nothing (the caller says so; Replace All stays silent).
    bool NotFound = false;
};

// The question before each replacement: "Replace this occurrence of \"%s\"".
QString ReplaceQuestion(const QString &text);

// Runs Replace on a target. A single replace stops after its first match whatever the answer;
// Replace All goes on until no match is left or the user cancels. Ask is called only with Prompt.
TReplaceResult RunReplace(TSearchTarget &target, TFindRec &rec, const TReplaceRequest &request,
                          const std::function<TReplaceAnswer(const QString &question, bool offerYesToAll)> &ask);
