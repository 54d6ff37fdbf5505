/*
 * Runs find and replace over either one editor's text or the methods of a class, with a shared
 * replace loop on top. The search record carries the request in and the position found back out,
 * and a match is left selected in the editor. Replacing and skipping both act on that selection,
 * so it must not change between a find and the step that follows it. The methods target delegates
 * work in the shown method to its editor target and switches methods when the match lies
 * elsewhere.
 */
#include "editors/codetext/searchtarget.h"

// ---------------------------------------------------------------- one editor's text

bool TTextSearchTarget::FindNext(TFindRec &rec)
{
    // Past the shown match in the search's direction: Search Again never finds it again.
    const int start = FDocument.SelectionStart();
    // With a match of 3 characters selected at 10, a forward search goes on from 13 and a backward
    // one from 10.
    rec.CaretOffset = rec.Backward ? start : start + FDocument.SelectionLength();
    if (!FindInEditorText(FDocument.Text(), rec))
        return false;
    FDocument.Select(rec.Position, int(rec.Text.size()), !rec.Backward);
    return true;
}

bool TTextSearchTarget::ReplaceFound(const TFindRec &rec, const QString &replacement)
{
    // Taken before the replacement, which changes the selection.
    const int start = FDocument.SelectionStart();
    FDocument.ReplaceSelection(replacement);
    // Backward the next search ends where the replaced text began, so a replacement that holds
    // the searched text is not found again.
    if (rec.Backward)
        FDocument.Select(start, 0, false);
    return true;
}

void TTextSearchTarget::SkipFound(const TFindRec &rec)
{
    const int start = FDocument.SelectionStart();
    // Leaves an empty selection on the far side of the match, from which the next FindNext takes
    // its starting offset.
    FDocument.Select(rec.Backward ? start : start + FDocument.SelectionLength(), 0, true);
}

// ---------------------------------------------------------------- class methods

bool TMethodsSearchTarget::FoundAt(TFindRec &rec, int method)
{
    rec.FoundClass = FMethods.ClassName();
    rec.FoundMethod = FMethods.MethodName(method);
    return true;
}

bool TMethodsSearchTarget::FindNext(TFindRec &rec)
{
    rec.FoundClass.clear();
    rec.FoundMethod.clear();
    rec.Position = -1;
    const int selected = FMethods.SelectedMethod();
    if (rec.SelectedMethodOnly) {
        // The search runs on a copy, so a failure leaves the caller's record with the cleared
        // result set above.
        TFindRec inMethod = rec;
        if (selected < 0 || !FEditor.FindNext(inMethod))
            return false;
        rec = inMethod;
        return FoundAt(rec, selected);
    }

    const int count = FMethods.MethodCount();
    const int step = rec.Backward ? -1 : 1;
    int first = rec.Backward ? count - 1 : 0;
    if (rec.Origin == 0 && selected >= 0) {
        // From the caret: the rest of the selected method, then the methods past it.
        TFindRec inMethod = rec;
        if (FEditor.FindNext(inMethod)) {
            rec = inMethod;
            return FoundAt(rec, selected);
        }
        // The rest of the selected method held no match, so the loop starts at its neighbour: with
        // method 2 selected, at 3 forward or 1 backward. It stops at the end of the list and does
        // not wrap round.
        first = selected + step;
    }
    for (int i = first; i >= 0 && i < count; i += step) {
        TFindRec whole = rec;
        // Origin 0 would search from the caret, which belongs to the method now shown and means
        // nothing in another method's code.
        whole.Origin = 1;
        // The selected method is read from the editor, so the search sees its text as it stands
        // there rather than the stored code.
        const QString code = i == selected ? FMethods.CodeEditor().Text() : FMethods.StoredCode(i);
        if (!FindInEditorText(code, whole))
            continue;
        // If the switch to the method is refused, the whole search ends; later methods are not
        // tried.
        if (i != selected && !FMethods.SelectMethod(i))
            return false;
        // The editor now shows that method: the match is selected there.
        TFindRec shown = whole;
        if (!FEditor.FindNext(shown))
            return false;
        // Only the place is copied back, so the Origin of 1 used for this method does not reach
        // the caller's record.
        rec.Position = shown.Position;
        rec.CaretOffset = shown.CaretOffset;
        return FoundAt(rec, i);
    }
    return false;
}

bool TMethodsSearchTarget::ReplaceFound(const TFindRec &rec, const QString &replacement)
{
    return FEditor.ReplaceFound(rec, replacement);
}

void TMethodsSearchTarget::SkipFound(const TFindRec &rec) { FEditor.SkipFound(rec); }

// ---------------------------------------------------------------- replace

QString ReplaceQuestion(const QString &text)
{
    return QStringLiteral("Replace this occurrence of \"%1\"").arg(text);
}

TReplaceResult RunReplace(TSearchTarget &target, TFindRec &rec, const TReplaceRequest &request,
                          const std::function<TReplaceAnswer(const QString &question, bool offerYesToAll)> &ask)
{
    TReplaceResult result;
    bool prompt = request.Prompt;
    for (bool first = true;; first = false) {
        if (!target.FindNext(rec)) {
            // Only a single replace whose first search fails reports NotFound. Replace All without
            // a match returns a count of 0 instead.
            result.NotFound = first && !request.All;
            return result;
        }
        // Each further search goes on from the caret, past the previous match.
        rec.Origin = 0;
        TReplaceAnswer answer = TReplaceAnswer::Yes;
        if (prompt)
            answer = ask(ReplaceQuestion(rec.Text), request.All && request.OfferYesToAll);
        switch (answer) {
        case TReplaceAnswer::Cancel:
            return result;
        case TReplaceAnswer::No:
            target.SkipFound(rec);
            break;
        case TReplaceAnswer::YesToAll:
            // Stops the questions and falls through, so the match just asked about is replaced
            // too. With three matches answered No and then YesToAll, Replaced ends at 2.
            prompt = false;
            [[fallthrough]];
        case TReplaceAnswer::Yes:
            if (target.ReplaceFound(rec, request.Replacement))
                ++result.Replaced;
            else
                target.SkipFound(rec);
            break;
        }
        if (!request.All)
            return result;
    }
}
