/*
 * Translates between global nodes and ObjectScript text, and runs the reads and changes of globals
 * through the TGlobalServer callbacks. CheckViewerReference turns a typed reference into a stem, a
 * reference left open at its end; ChildStem extends it, StemReference closes it, and
 * ReadGlobalNode and FetchGlobalPage build their requests from it. Values are rendered by the
 * Format functions, and an edited list goes through KeepListNumbers before it is stored.
 * LoadGlobalNames and SetGlobalNode also use the variables lvn and tmp of the server's job, so
 * calls on one connection share them and must not interleave.
 */
#include "editors/globals/globalvalues.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "listcodec/cachelist.h"

namespace {

// The cast matters where char is signed: bytes from 128 up would be negative there and count as
// control characters.
bool IsControl(char c) { return uchar(c) < 32; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A number as the list codec writes it: optional '-', digits with an optional fraction.
bool IsNumberText(const QByteArray &text)
{
    // Accepts "-1.5" and ".5"; refuses "5.", a lone "-" and "1.2.3", whose second point makes dots
    // 2 and falls through to the refusal.
    qsizetype i = text.startsWith('-') ? 1 : 0;
    qsizetype digits = 0, dots = 0;
    for (; i < text.size(); ++i) {
        if (IsDigit(text[i]))
            ++digits;
        else if (text[i] == '.' && ++dots == 1)
            continue;
        else
            return false;
    }
    return digits > 0 && !text.endsWith('.');
}

// A number in the canonical form the server gives it (no '+', no leading zero before the digits of
// the whole part, no trailing zero after the point, no "-0"): such a subscript is the number, and
// is written without quotes.
bool IsCanonicalNumber(const QByteArray &text)
{
    // The limit of 18 counts the sign and the point as well; longer text is treated as a string
    // and gets quotes.
    if (!IsNumberText(text) || text.size() > 18)
        return false;
    const QByteArray body = text.startsWith('-') ? text.mid(1) : text;
    const qsizetype dot = body.indexOf('.');
    const QByteArray whole = dot < 0 ? body : body.left(dot);
    if (whole.size() > 1 && whole.startsWith('0'))
        return false;
    // A fraction is canonical without a zero before the point: ".5" has an empty whole part and
    // passes, while "0.5" and "1.50" do not. Without a point a final zero is fine, as in "10".
    if (dot >= 0 && (whole == "0" || body.endsWith('0')))
        return false;
    return !(text.startsWith('-') && body == "0");
}

// Only the text is put in upper case, so word has to be given in upper case. Past the end of the
// text mid gives nothing, and the answer is false.
bool StartsWithNoCase(const QByteArray &text, qsizetype at, const char *word)
{
    const QByteArray w(word);
    return text.mid(at, w.size()).toUpper() == w;
}

// A string literal at i (on its opening quote); i ends after it, content receives the text.
bool ParseLiteral(const QByteArray &t, qsizetype &i, QByteArray &content)
{
    content.clear();
    if (i >= t.size() || t[i] != '"')
        return false;
    // A doubled quote stands for one quote and does not end the literal: "a""b" gives a"b as
    // content. Text that runs out before the closing quote is refused.
    for (++i; i < t.size(); ++i) {
        if (t[i] != '"') {
            content += t[i];
            continue;
        }
        if (i + 1 < t.size() && t[i + 1] == '"') {
            content += '"';
            ++i;
            continue;
        }
        ++i;
        return true;
    }
    return false;
}

// Literals and $C(codes) joined with '_'. lone is set when the expression is one literal.
bool ParseStringExpression(const QByteArray &t, qsizetype &i, bool &lone, QByteArray &content)
{
    // content is cleared by each literal and so holds the last one; it is of use only while lone
    // is true. A single $C(...) leaves lone true as well, but adds nothing to content, so a caller
    // that passes it empty does not take it for a number.
    lone = true;
    for (int terms = 0;; ++terms) {
        if (terms > 0)
            lone = false;
        if (i < t.size() && t[i] == '"') {
            if (!ParseLiteral(t, i, content))
                return false;
        } else if (StartsWithNoCase(t, i, "$C(")) {
            i += 3;
            for (;;) {
                const qsizetype start = i;
                while (i < t.size() && IsDigit(t[i]))
                    ++i;
                // Every code needs at least one digit, which refuses "$C()" and "$C(9,)".
                if (i == start || i >= t.size())
                    return false;
                if (t[i] == ')')
                    break;
                if (t[i] != ',')
                    return false;
                ++i;
            }
            ++i;
        } else {
            return false;
        }
        // Success means only that a whole expression ended here; the caller has to check the
        // character that follows.
        if (i >= t.size() || t[i] != '_')
            return true;
        ++i;
    }
}

// A $LB(...) at i, copied to out with the numbers of stored restored; false for other text.
bool RewriteList(const QByteArray &t, qsizetype &i, const TCacheList *stored, QByteArray &out)
{
    if (!StartsWithNoCase(t, i, "$LB("))
        return false;
    out += t.mid(i, 4);
    i += 4;
    if (i < t.size() && t[i] == ')') {
        out += ')';
        ++i;
        return true;
    }
    for (int k = 1;; ++k) {
        // Elements are matched with the stored list by position, counted from 1, so an element
        // inserted at the front compares each later one with its former neighbour.
        const bool storedNumber = stored && stored->ItemIsNumber(k);
        if (StartsWithNoCase(t, i, "$LB(")) {
            TCacheList nested;
            // The nested list is compared with the stored element at the same place. When that
            // element is a number or holds no list, null is passed down and quoted numbers inside
            // stay quoted.
            if (stored && !storedNumber)
                nested.SetData(stored->Item(k));
            if (!RewriteList(t, i, nested.Count() > 0 ? &nested : nullptr, out))
                return false;
        } else if (i < t.size() && (t[i] == ',' || t[i] == ')')) {
            // an omitted element
        } else {
            const qsizetype start = i;
            bool lone = false;
            QByteArray content;
            if (!ParseStringExpression(t, i, lone, content))
                return false;
            // All three conditions are needed: a quoted number whose stored element was a string
            // keeps its quotes, and so does text that is no longer a number.
            if (lone && storedNumber && IsNumberText(content))
                out += content;
            else
                out += t.mid(start, i - start);
        }
        if (i >= t.size())
            return false;
        // Copies the ',' or ')' that ends the element, also after an omitted one. Another
        // character lands in out too, but the false that follows makes KeepListNumbers drop out.
        out += t[i];
        if (t[i++] == ')')
            return true;
        if (t[i - 1] != ',')
            return false;
    }
}

} // namespace

QByteArray GlobalDisplayText(const QByteArray &text, bool limited, int maxLen)
{
    // The cut is taken in bytes and before the marker is added: "abcdef" with maxLen 3 gives
    // "abc...". A negative maxLen counts as 0, and maxLen has no effect unless limited is set.
    QByteArray result = limited && text.size() > maxLen ? text.left(qMax(0, maxLen)) : text;
    const bool cut = result.size() < text.size();
    for (char &c : result)
        if (IsControl(c))
            c = char(127);
    if (cut)
        result += "...";
    return result;
}

// Each pass takes the longest run of one sort: a, tab, line feed, b gives "a"_$C(9,10)_"b".
// ParseStringExpression reads this same form back, so the two have to change together.
QByteArray FormatStringValue(const QByteArray &value)
{
    if (value.isEmpty())
        return "\"\"";
    QByteArray result;
    qsizetype i = 0;
    while (i < value.size()) {
        if (!result.isEmpty())
            result += '_';
        if (IsControl(value[i])) {
            result += "$C(";
            for (bool first = true; i < value.size() && IsControl(value[i]); ++i, first = false) {
                if (!first)
                    result += ',';
                result += QByteArray::number(uchar(value[i]));
            }
            result += ')';
        } else {
            const qsizetype start = i;
            while (i < value.size() && !IsControl(value[i]))
                ++i;
            result += '"' + DoubleQuotes(value.mid(start, i - start)) + '"';
        }
    }
    return result;
}

QByteArray FormatListValue(const QByteArray &value)
{
    const TCacheList list(value);
    const int count = list.Count();
    if (count == 0)
        return FormatStringValue(value);
    QByteArray result = "$LB(";
    for (int i = 1; i <= count; ++i) {
        if (i > 1)
            result += ',';
        // Each element that is not a number is tried as a list in turn; the recursion ends where
        // Count is 0 and the element is written as a string. A list of the number 5 and the text a
        // gives $LB(5,"a").
        result += list.ItemIsNumber(i) ? list.Item(i) : FormatListValue(list.Item(i));
    }
    return result + ')';
}

QByteArray BitStringRequest(const QByteArray &value)
{
    // The value goes as an expression of literals and $C(...), so no character of it can end the
    // literal or the command line.
    return "##class(%Library.TLProject).GetGlobalNodeAsBitString(" + FormatStringValue(value) + ")";
}

QByteArray BitStringText(const QByteArray &answer)
{
    const TCacheList list(answer);
    const qint64 bits = list.ItemAsInteger(1);
    const QByteArray text = list.Item(3);
    if (bits <= 0)
        return text;
    QByteArray result = "[";
    // The smaller of both lengths is used, so a text shorter than the bit count is not read past
    // its end: count 3 with "10100" gives [1,0,1].
    for (qsizetype i = 0; i < qMin<qint64>(bits, text.size()); ++i) {
        if (i > 0)
            result += ',';
        result += text[i];
    }
    return result + ']';
}

QByteArray KeepListNumbers(const QByteArray &storedValue, const QByteArray &editedExpression)
{
    const QByteArray edited = editedExpression.trimmed();
    const TCacheList stored(storedValue);
    QByteArray out;
    qsizetype i = 0;
    // The rewrite counts only when it used up the whole text, so anything after the closing
    // parenthesis returns the edit untouched. With $LB(5,"a") stored, the edit $LB("7","a")
    // becomes $LB(7,"a").
    if (!RewriteList(edited, i, stored.Count() > 0 ? &stored : nullptr, out) || i != edited.size())
        return editedExpression;
    return out;
}

bool HasWildcard(const QByteArray &reference)
{
    bool quoted = false;
    for (char c : reference) {
        // A doubled quote inside a literal flips the flag twice and leaves it as it was, so the
        // '*' in ^A("a""*") still counts as quoted.
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '*' || c == '?'))
            return true;
    }
    return false;
}

TReferenceCheck CheckViewerReference(const QByteArray &reference, QByteArray *stem)
{
    if (reference.isEmpty())
        return TReferenceCheck::Empty;
    if (!reference.startsWith('^') || (reference.size() > 1 && reference[1] == '|'))
        return TReferenceCheck::Illegal;
    // Patterns and half-typed references are sorted out before the strict grammar check, which
    // would otherwise report them as Illegal and bring up the message.
    if (HasWildcard(reference))
        return TReferenceCheck::Wildcard;
    const bool subscripted = reference.contains('(');
    if (subscripted && !reference.endsWith(')'))
        return TReferenceCheck::Incomplete;
    // The reference is sent in place inside $D(...), $O(...) and "s @tmp": nothing but a
    // global and literal subscripts may pass.
    if (!IsValidGlobalReference(reference))
        return TReferenceCheck::Illegal;
    // stem is written only for a valid reference: ^A gives ^A( and ^A(1) gives ^A(1 so that a
    // child can be appended to either.
    if (stem)
        *stem = subscripted ? reference.chopped(1) : reference + '(';
    return TReferenceCheck::Valid;
}

QByteArray StemReference(const QByteArray &stem) { return stem.endsWith('(') ? stem.chopped(1) : stem + ')'; }

QByteArray ChildStem(const QByteArray &stem, const QByteArray &subscript)
{
    // From ^A( the subscript 5 gives ^A(5 and then x gives ^A(5,"x". An empty subscript becomes
    // "", the value $O starts from.
    const QByteArray written = IsCanonicalNumber(subscript) ? subscript : '"' + DoubleQuotes(subscript) + '"';
    return stem + (stem.endsWith('(') ? "" : ",") + written;
}

QByteArray SetNodeAssignment(const QByteArray &reference, const QByteArray &expression)
{
    return reference + '=' + expression;
}

QByteArray TypedValueExpression(const QByteArray &typed)
{
    // A letter cannot begin an expression that means anything here (locals of the server's job
    // are not the user's): such text is the value itself.
    const QByteArray text = typed.trimmed();
    if (text.isEmpty())
        return "\"\"";
    const uchar first = uchar(text.at(0));
    const bool letter = (first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z') || first >= 0x80;
    // Trimming serves only the test; the returned text keeps the spaces as typed. Bytes from 128
    // up count as letters, so abc is quoted while 5+3 is left for the server to evaluate.
    return letter ? ObjectScriptString(typed) : typed;
}

QByteArray GlobalNodeText(const TGlobalNode &node, int maxLen)
{
    const QByteArray reference = StemReference(node.Stem);
    if (!node.HasValue)
        return GlobalDisplayText(reference, false, maxLen);
    // The value is limited on its own first, so the reference is never cut; the outer call then
    // replaces control characters in the reference.
    return GlobalDisplayText(reference + '=' + GlobalDisplayText(node.Value, true, maxLen), false, maxLen);
}

bool ReadGlobalNode(const QByteArray &stem, const TGlobalEvaluate &evaluate, TGlobalNode &node)
{
    const QByteArray reference = StemReference(stem);
    const QByteArray data = evaluate("$D(" + reference + ')');
    node.Stem = stem;
    // $D answers 0 for no node, 1 for a value, 10 for descendants and 11 for both.
    node.HasValue = data == "1" || data == "11";
    node.HasChildren = data == "10" || data == "11";
    if (!node.HasValue && !node.HasChildren)
        return false;
    // The value is asked for only when there is one, since reading an undefined node is a server
    // error.
    node.Value = node.HasValue ? evaluate(reference) : QByteArray();
    return true;
}

TGlobalPage FetchGlobalPage(const QByteArray &stem, const QByteArray &after, int fetchTimes,
                            const TGlobalEvaluate &evaluate)
{
    // The child stem is still open, so two parentheses are needed, one for the reference and one
    // for $O: stem ^A( and subscript 5 send $O(^A(5)).
    const auto next = [&](const QByteArray &subscript) { return evaluate("$O(" + ChildStem(stem, subscript) + "))"); };
    TGlobalPage page;
    QByteArray current = after;
    // The bound is inclusive: fetchTimes 2 reads up to three children. A node that vanished uses
    // up its turn, so a page can be shorter and still have More set.
    for (int n = 0; n <= fetchTimes; ++n) {
        current = next(current);
        if (current.isEmpty())
            return page;
        TGlobalNode child;
        child.Subscript = current;
        // A node removed meanwhile answers "0" and is left out.
        if (ReadGlobalNode(ChildStem(stem, current), evaluate, child))
            page.Children += child;
    }
    // One more step past the last subscript tells whether another page exists; its answer is not
    // added to the page.
    page.More = !next(current).isEmpty();
    return page;
}

// The callbacks hold a reference to the connection, which must therefore outlive the returned
// object and its copies.
TGlobalServer GlobalServerOf(TMConnect &connection)
{
    TGlobalServer server;
    server.Evaluate = [&connection](const QByteArray &expression) { return connection.GetValue(expression); };
    server.Execute = [&connection](const QByteArray &command) { connection.Execute(command); };
    server.Kill = [&connection](const QByteArray &name) { connection.KillVar(name); };
    server.SetVar = [&connection](const QByteArray &name, const QByteArray &value) {
        connection.SetVar(name, value);
    };
    return server;
}

bool GlobalListed(const QByteArray &name, const QByteArray &filter)
{
    if (filter.isEmpty())
        return !name.contains('%');
    return name.toLower().contains(filter.toLower());
}

namespace {

// The names the directory routine left in lvn, walked in order.
void WalkDirectory(const TGlobalServer &server, const QByteArray &filter, QList<QByteArray> &names)
{
    // $O with an empty subscript gives the first name, each name then leads to the next, and an
    // empty answer ends the walk.
    for (QByteArray name = server.Evaluate("$O(lvn(\"\"))"); !name.isEmpty();
         name = server.Evaluate("$O(lvn(\"" + DoubleQuotes(name) + "\"))")) {
        const QByteArray shown = '^' + name;
        // A global the namespace shares with %SYS is listed once.
        if (GlobalListed(shown, filter) && !names.contains(shown))
            names.append(shown);
    }
}

} // namespace

QList<QByteArray> LoadGlobalNames(const TGlobalServer &server, const QByteArray &filter, const QByteArray &nameSpace)
{
    QList<QByteArray> names;
    const auto restore = [&] {
        server.Kill("lvn");
        server.Execute("zn \"" + DoubleQuotes(nameSpace) + '"');
    };
    try {
        // Entries left in lvn from earlier would be walked as global names, so it is emptied
        // before each listing.
        server.Kill("lvn");
        server.Execute("D GetDirNSP^%SYS.GD($ZU(5),\"lvn\")");
        WalkDirectory(server, filter, names);
        server.Kill("lvn");
        server.Execute("D GetDir^%GD(\"%SYS\",\"lvn\")");
        WalkDirectory(server, filter, names);
    } catch (const std::exception &) {
        // The listing of %SYS may have left the job there: it goes back before the error is told.
        try {
            restore();
        } catch (const ETolvanException &) {
        }
        // The inner handler has ended here, so this passes on the first failure and not an
        // ETolvanException raised by restore.
        throw;
    }
    // This call stands outside the try block, so a failure to switch back reaches the caller and
    // does not run restore a second time.
    restore();
    return names;
}

void SetGlobalNode(const TGlobalServer &server, const QByteArray &reference, const QByteArray &expression)
{
    // The whole assignment travels as the value of tmp, for example ^A(1)=$LB(5), and the
    // indirection in "s @tmp" makes the server carry it out as the argument of Set.
    server.SetVar("tmp", SetNodeAssignment(reference, expression));
    server.Execute("s @tmp");
}

bool DeleteGlobal(const TGlobalServer &server, const QByteArray &name)
{
    // A parenthesis is refused first because a single node such as ^A(1) is a valid reference too,
    // and this function kills whole globals only.
    if (name.contains('(') || CheckViewerReference(name) != TReferenceCheck::Valid)
        return false;
    if (server.Evaluate("$d(" + name + ')') != "0")
        server.Kill(name);
    return true;
}

namespace {

// One reference lies in the tree of the other (or they are the same node).
bool Overlapping(const QByteArray &a, const QByteArray &b)
{
    // Both references must have passed CheckViewerReference, as CopyGlobal sees to; otherwise the
    // stems stay empty and the comparison means nothing.
    QByteArray stemA, stemB;
    CheckViewerReference(a, &stemA);
    CheckViewerReference(b, &stemB);
    const auto within = [](const QByteArray &inner, const QByteArray &outer) {
        // The character after the shared part decides: ^A(1,2 lies within ^A(1 because a ','
        // follows, but ^A(12 does not. A whole global's stem ends with '(' and takes in everything
        // that starts with it.
        return inner == outer || (inner.startsWith(outer) && (outer.endsWith('(') || inner.at(outer.size()) == ','));
    };
    return within(stemA, stemB) || within(stemB, stemA);
}

} // namespace

TGlobalCopyResult CopyGlobal(const QByteArray &source, const QByteArray &dest, bool replace, bool killSource,
                             const TGlobalServer &server, QByteArray &errorText)
{
    errorText.clear();
    for (const QByteArray &reference : {source, dest})
        if (HasWildcard(reference) || CheckViewerReference(reference) != TReferenceCheck::Valid) {
            errorText = "Not a global reference: " + reference;
            return TGlobalCopyResult::Failed;
        }
    // Replacing or killing would take the copy or the source with it.
    if (Overlapping(source, dest)) {
        errorText = "Cannot copy " + source + " into its own tree: " + dest;
        return TGlobalCopyResult::Failed;
    }
    // The answer is kept because the check after the merge compares the target with it.
    const QByteArray sourceData = server.Evaluate("$d(" + source + ')');
    if (sourceData == "0" || sourceData.isEmpty()) {
        errorText = "Global " + source + " does not exist";
        return TGlobalCopyResult::Failed;
    }
    if (server.Evaluate("$d(" + dest + ')') != "0") {
        if (!replace)
            return TGlobalCopyResult::TargetExists;
        // A merge only adds and overwrites nodes, so without this kill the old nodes of dest that
        // source lacks would remain.
        server.Execute("k " + dest);
    }
    server.Execute("m " + dest + '=' + source);
    const bool hasValue = sourceData == "1" || sourceData == "11";
    // Compares the $D answer and the value of the top node, not the descendants. The values are
    // read only when the source has one, as reading an undefined node would fail.
    if (server.Evaluate("$d(" + dest + ')') != sourceData
        || (hasValue && server.Evaluate(dest) != server.Evaluate(source))) {
        errorText = "Copy of " + source + " to " + dest + " could not be verified";
        return TGlobalCopyResult::Failed;
    }
    // Reached only after the check passed; a failed check returns earlier and leaves the source in
    // place.
    if (killSource)
        server.Execute("k " + source);
    return TGlobalCopyResult::Copied;
}
