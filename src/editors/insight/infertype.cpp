/*
 * Finds the type of a split expression in two stages: a starting type for the first segment, then
 * a walk along the remaining members through the class model. The starting type comes from fixed
 * names, then declared arguments, then a literal class reference, then an assignment in the given
 * lines, whose right-hand side may be typed by recursion. Both public functions run the same
 * routine and alter the caller's segment list. The model's OpenClass, PropertyType and FindMethod
 * must be set, as they are called without a check.
 */
#include "editors/insight/infertype.h"

#include "editors/insight/exprsplit.h"
#include "editors/insight/systemobjects.h"

#include <QRegularExpression>

namespace {

QRegularExpressionMatch Search(const QString &pattern, const QString &line)
{
    // Inverted greediness makes plain quantifiers take as little as possible, so a captured class
    // name ends at the first ")" that lets the pattern match. The search is not anchored to the
    // line start.
    const QRegularExpression re(
        pattern, QRegularExpression::DotMatchesEverythingOption | QRegularExpression::InvertedGreedinessOption);
    return re.match(line);
}

bool Infer(QStringList &segments, const QString &formalSpec, const QStringList &lines, const TInsightModel &model,
           TInferResult &result, Dialect dialect, int depth)
{
    result = TInferResult();
    if (segments.isEmpty())
        return false;
    // Public calls start at 0 and each right-hand side adds 1, so depths 0 to 16 run and 17 gives
    // up with the result already reset.
    if (depth > kMaxInferDepth)
        return false;
    const bool basic = dialect == Dialect::Basic;
    const Qt::CaseSensitivity cs = basic ? Qt::CaseInsensitive : Qt::CaseSensitive;
    const QString end = QString::fromUtf16(kSegmentEndMark);
    bool ok = false;
    QString t;
    const QString first = segments.first();

    if (model.MethodCodePage
        && (basic ? first.compare(QStringLiteral("me"), cs) == 0
                  : (first == QStringLiteral("%this") || first == QStringLiteral("##this")))) {
        t = result.TypeName = model.CurrentClassName;
        ok = true;
    } else if (model.MethodCodePage && first.compare(end, cs) == 0) {
        t = result.TypeName = QStringLiteral("%TMApplication");
        ok = true;
    } else if (first.compare(basic ? QStringLiteral("system") : QStringLiteral("$SYSTEM"), cs) == 0
               && segments.size() >= 2) {
        t = result.TypeName = TCacheSystemObjectSystem(model.LoadedClassNames).PropertyType(segments.at(1));
        ok = true;
        // The system object becomes segment 0, matching the type just found, so the member loop
        // can start at 1 as in the other cases.
        segments.removeFirst();
    } else if (basic && first.compare(QStringLiteral("err"), Qt::CaseInsensitive) == 0) {
        return true;
    }

    if (t.isEmpty()) {
        for (const QString &entry : formalSpec.split(u',')) {
            // The default value is dropped before the colon is sought: "a:%String=1" gives name
            // "a" and type "%String". Arguments without a type are passed over.
            const QString spec = entry.section(u'=', 0, 0);
            const qsizetype colon = spec.indexOf(u':');
            if (colon >= 0 && spec.left(colon).trimmed().compare(segments.first(), cs) == 0) {
                t = spec.mid(colon + 1).trimmed();
                break;
            }
        }
    }
    const QString head = segments.first();
    if (t.isEmpty()) {
        if (!basic && head.startsWith(QStringLiteral("##class(")) && head.size() > 8)
            t = head.mid(8, head.size() - 9);
        if (basic && head.size() >= 2 && head.startsWith(u'"') && head.endsWith(u'"')) {
            t = head.mid(1, head.size() - 2);
            result.IsClassRef = true;
        }
    }
    if (t.isEmpty()) {
        const QString v = QRegularExpression::escape(head);
        const QString assignment = QStringLiteral("\\s*%1\\s*\\=\\s*").arg(v);
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // ObjectScript looks from the last line upwards, Basic from the first line downwards.
            const qsizetype at = basic ? n : lines.size() - 1 - n;
            const QString &line = lines.at(at);
            if (!Search(assignment, line).hasMatch())
                continue;
            if (basic) {
                const auto ctor =
                    Search(QStringLiteral("\\s*%1\\s*\\=\\s*\\S+\\s+(\\S+\\.\\S+)\\s*\\(.*\\)").arg(v), line);
                if (ctor.hasMatch()) {
                    t = ctor.captured(1);
                    break;
                }
            } else {
                const auto ctor =
                    Search(QStringLiteral("\\s*%1\\s*\\=\\s*\\#\\#class\\((\\S+)\\).(\\S+)\\(").arg(v), line);
                if (ctor.hasMatch()) {
                    const QString cls = ctor.captured(1), method = ctor.captured(2);
                    if (!model.OpenClass(cls))
                        return ok;
                    // The class is known, so the answer is true from here on, even if the method
                    // is not found and no type results.
                    ok = true;
                    const auto m = model.FindMethod(cls, method);
                    if (!m)
                        return ok;
                    // These three methods yield an instance of the class they are called on, so
                    // the class name is used instead of the declared return type.
                    t = (method == QStringLiteral("%New") || method == QStringLiteral("%OpenId")
                         || method == QStringLiteral("%Open"))
                        ? cls
                        : m->ReturnType;
                    break;
                }
            }
            // Blanks after "=" may stay in the capture; the splitter stops at them when it scans
            // back.
            const QString rhs = Search(QStringLiteral("=\\s*(.*)$"), line).captured(1);
            QStringList rhsSegments = SplitExpression(rhs, false).Segments;
            TInferResult inner;
            // The right-hand side is typed over the lines up to its own; a chain of assignments
            // leading back to itself ends at the depth limit without a type.
            Infer(rhsSegments, formalSpec, lines.mid(0, at + 1), model, inner, dialect, depth + 1);
            t = inner.TypeName;
            break;
        }
    }
    if (t.isEmpty())
        return ok;

    result.Resolved = 1;
    bool reachedEnd = false;
    for (qsizetype i = 1; i < segments.size(); ++i) {
        if (segments.at(i) == end) {
            reachedEnd = true;
            break;
        }
        // Arguments are cut off, "B(1,2)" to "B", and the bare name is written back for the
        // caller.
        const QString member = segments.at(i).section(u'(', 0, 0);
        segments[i] = member;
        if (!model.OpenClass(t))
            break;
        ok = true;
        const auto property = model.PropertyType(t, member);
        const auto method = model.FindMethod(t, member);
        // An unknown member ends the walk but keeps the last type: if "a" and "B" resolve and "C"
        // does not, Resolved is 2 and TypeName is the type of B.
        if (!property && !method)
            break;
        if (property) {
            t = *property;
        } else {
            t = method->ReturnType;
            // "none" keeps a method without arguments apart from an expression in which no method
            // was resolved, where Args stays empty.
            result.Args = method->FormalSpec.isEmpty() ? QStringLiteral("none") : method->FormalSpec;
        }
        ++result.Resolved;
    }
    result.TypeName = t;
    // Reaching the end mark counts as success by itself, so a lone variable with a declared type
    // succeeds without its class being opened.
    return ok || reachedEnd;
}

} // namespace

bool InferType(QStringList &segments, const QString &formalSpec, const QStringList &lines, const TInsightModel &model,
               TInferResult &result)
{
    return Infer(segments, formalSpec, lines, model, result, Dialect::ObjectScript, 0);
}

bool InferBasicType(QStringList &segments, const QString &formalSpec, const QStringList &lines,
                    const TInsightModel &model, TInferResult &result)
{
    return Infer(segments, formalSpec, lines, model, result, Dialect::Basic, 0);
}
