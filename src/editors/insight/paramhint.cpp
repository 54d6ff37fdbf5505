/*
 * Finds the parameter text for the call at the caret and the number of the argument the caret is
 * in. Request tries the function catalogue, then type inference, then macros or routine labels,
 * and leaves LastCallExpr and CallStart behind. Follow measures later caret moves against those
 * two fields, so its answer refers to the latest Request.
 */
#include "editors/insight/paramhint.h"

#include "editors/insight/exprsplit.h"
#include "editors/insight/funcinfo.h"
#include "editors/insight/labels.h"

QStringList SplitHintParams(const QString &text, QChar separator)
{
    QStringList parts;
    if (text.isEmpty())
        return parts;
    int depth = 0;
    QString part;
    // With "," as separator, "a,b(c,d),e" gives "a", "b(c,d)" and "e", as the inner comma is met
    // at depth 1. "a," gives "a" and an empty last part.
    for (QChar c : text) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == separator && depth == 0) {
            parts << part;
            part.clear();
        } else {
            part += c;
        }
    }
    parts << part;
    return parts;
}

TParamHint TParamHints::Request(const TInsightEditor &editor, const TInsightModel &model)
{
    TParamHint hint;
    const QString line = editor.CaretLineText();
    const SplitResult split = editor.Basic ? SplitBasicExpression(editor.TextBeforeCaret(), true)
                                           : SplitExpression(editor.TextBeforeCaret(), true);
    const QString &expr = split.Expr;
    LastCallExpr = expr;
    // Reset first, so that an early return leaves no position from an earlier call.
    CallStart = -1;
    if (!editor.Basic) {
        if (expr.isEmpty() || expr == QStringLiteral("##class"))
            return hint;
        if (expr.size() >= 2 && expr.startsWith(u'$') && !expr.startsWith(QStringLiteral("$$"))
            && !expr.startsWith(QStringLiteral("$system"), Qt::CaseInsensitive)) {
            static const TCacheFuncInfo catalogue;
            hint.Text = catalogue.FindArgs(expr);
            hint.Highlight = ParamIndex(line, editor.CaretColumn, CallStart);
            hint.Show = !hint.Text.isEmpty();
            return hint;
        }
    }
    const QString formalSpec = editor.ClassMethodEditor ? editor.FormalSpec : QString();
    // Inference gets the lines up to and including the caret's: with CaretLine 4, the first five.
    const QStringList scope = editor.Lines.mid(0, editor.CaretLine + 1);
    QStringList segments = split.Segments;
    TInferResult inferred;
    const bool typed = !segments.isEmpty()
        && (editor.Basic ? InferBasicType(segments, formalSpec, scope, model, inferred)
                         : InferType(segments, formalSpec, scope, model, inferred));
    QString text = inferred.Args;
    if (!typed) {
        QString macro;
        if (!editor.Basic && FindMacroCall(line, editor.CaretColumn, macro)) {
            // From here the text stays empty, and no hint is shown, unless the includes can be
            // searched for the macro.
            text.clear();
            const QString includes = CollectIncludes(editor.Lines);
            if (!editor.ClassMethodEditor && !includes.isEmpty()) {
                TCacheDefineInfo defines;
                defines.Fill([&model](const QString &name) { return model.IncludeLines ? model.IncludeLines(name) : QStringList(); },
                             includes, editor.Lines);
                text = defines.MacroFormalList(macro);
            }
        } else if (!expr.isEmpty() && line.startsWith(expr)) {
            return hint;  // the label's own definition
        } else {
            text = LabelHintText(RoutineLabels(editor.Lines), expr);
        }
    }
    if (text.isEmpty())
        return hint;
    // "none" marks a call known to take no arguments, which is shown with an empty text. An empty
    // text, handled just above, means nothing was found.
    hint.Text = text == QStringLiteral("none") ? QString() : text;
    hint.Highlight = ParamIndex(line, editor.CaretColumn, CallStart);
    hint.Show = true;
    return hint;
}

int TParamHints::Follow(const TInsightEditor &editor) const
{
    const SplitResult split = editor.Basic ? SplitBasicExpression(editor.TextBeforeCaret(), true)
                                           : SplitExpression(editor.TextBeforeCaret(), true);
    if (split.Expr != LastCallExpr)
        return -1;
    // ParamIndex works on a local copy, so following the caret leaves CallStart as Request set it.
    int start = CallStart;
    return ParamIndex(editor.CaretLineText(), editor.CaretColumn, start);
}
