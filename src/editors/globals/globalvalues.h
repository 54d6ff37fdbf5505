#pragma once

// The global viewer's logic without widgets: the checks of a reference typed into the reference
// box, the three renderings of a node's value, node texts, and the walk that fetches one page of
// a node's children. Server access goes through an evaluate callback, so the walk is tested
// against a plain map.

#include <QByteArray>
#include <QList>

#include <functional>

// ---- Renderings of a value

// Display form: every character below code 32 becomes code 127; with limited only the first
// maxLen characters are kept and "..." marks a cut.
QByteArray GlobalDisplayText(const QByteArray &text, bool limited, int maxLen);
// The value as an ObjectScript expression: printable runs in double quotes (quotes doubled),
// runs of control characters as $C(codes), joined with '_'; an empty value gives "".
QByteArray FormatStringValue(const QByteArray &value);
// A non-empty $LISTBUILD value as $LB(...) with each element rendered again (nested lists nest,
// elements stored as numbers appear as numbers); anything else as FormatStringValue.
QByteArray FormatListValue(const QByteArray &value);
// The request that asks the server for a value's bit-string form, and the shown text of its
// answer (a list: bit count N first, text third; N > 0 shows the first N characters bracketed).
QByteArray BitStringRequest(const QByteArray &value);
QByteArray BitStringText(const QByteArray &answer);

// The expression to store after the user edited the "As list" text of a value: elements that
// were numbers in the stored value and are still written as a lone quoted number go back
// unquoted, so Set keeps them numbers. Text that is not a $LB(...) of literals comes back as is.
QByteArray KeepListNumbers(const QByteArray &storedValue, const QByteArray &editedExpression);

// ---- References

// A '*' or '?' outside double quotes.
bool HasWildcard(const QByteArray &reference);

enum class TReferenceCheck {
    Empty, // nothing typed: the viewer is cleared silently
    Illegal, // not a plain global reference: the illegal-reference message, nothing is sent
    Wildcard, // a pattern: the viewer is cleared and shows nothing
    Incomplete, // an opening parenthesis without the closing one: nothing happens
    Valid
};
inline constexpr char IllegalReferenceMessage[] =
    "Illegal reference expression.\r\nEmpty string or not global reference or direct namespace reference.";

// Checks the reference box's text (trimmed by the caller). A valid reference also passes the
// strict grammar of IsValidGlobalReference; stem receives its stem: the reference without its
// closing parenthesis, or a whole global followed by '('.
TReferenceCheck CheckViewerReference(const QByteArray &reference, QByteArray *stem = nullptr);
// The reference a stem stands for: ^A( gives ^A, ^A("x" gives ^A("x").
QByteArray StemReference(const QByteArray &stem);
// The stem of a child: a subscript in canonical number form travels as the number, any other
// as a quoted string.
QByteArray ChildStem(const QByteArray &stem, const QByteArray &subscript);
// What "Set node" stores in the server variable tmp before "s @tmp".
QByteArray SetNodeAssignment(const QByteArray &reference, const QByteArray &expression);
// The expression "Set node" stores for what the user typed as the value: an ObjectScript
// expression (a quoted text, $C(...), a number, $LB(...)) as it stands; text that begins with a
// letter is the text itself, quoted. Nothing typed stores the empty string.
QByteArray TypedValueExpression(const QByteArray &typed);

// ---- Nodes and pages

using TGlobalEvaluate = std::function<QByteArray(const QByteArray &expression)>;

struct TGlobalNode
{
    QByteArray Subscript; // empty for the top node
    QByteArray Stem;
    QByteArray Value;
    bool HasValue = false;
    bool HasChildren = false;
};

// The node text: reference, and "=" and the value (limited) when it has one.
QByteArray GlobalNodeText(const TGlobalNode &node, int maxLen);

// Reads $D of a stem's reference and its value; false when the node does not exist ("0").
bool ReadGlobalNode(const QByteArray &stem, const TGlobalEvaluate &evaluate, TGlobalNode &node);

struct TGlobalPage
{
    QList<TGlobalNode> Children;
    bool More = false; // a further subscript follows the page: show the "..." marker
};

// One page of the children of stem after the subscript after (empty: from the first): up to
// fetchTimes + 1 children. More is set only when the server holds a further subscript.
TGlobalPage FetchGlobalPage(const QByteArray &stem, const QByteArray &after, int fetchTimes,
                            const TGlobalEvaluate &evaluate);

// ---- Server access

// The requests the global list and the viewer send: evaluate, execute, kill a variable and set a
// variable. Each raises on a server error.
struct TGlobalServer
{
    TGlobalEvaluate Evaluate;
    std::function<void(const QByteArray &command)> Execute;
    std::function<void(const QByteArray &name)> Kill;
    std::function<void(const QByteArray &name, const QByteArray &value)> SetVar;
};

class TMConnect;
// The requests over a connection; a server error raises ECacheObjectError.
TGlobalServer GlobalServerOf(TMConnect &connection);

// ---- The globals list

// Whether the loader lists a global name: without a filter names holding '%' are left out; with
// one, names holding the filter text, case ignored.
bool GlobalListed(const QByteArray &name, const QByteArray &filter);

// The names ("^" and the global's name) the globals list shows: the namespace's globals, then
// those of %SYS (a name in both comes once), each kept by GlobalListed. The directory routines
// fill the local lvn; afterwards lvn is killed and the job is switched back to nameSpace, also
// when a request on the way failed (the failure then reaches the caller).
QList<QByteArray> LoadGlobalNames(const TGlobalServer &server, const QByteArray &filter, const QByteArray &nameSpace);

// ---- Setting, killing, copying (Save As) and deleting

// "Set node": the server evaluates expression and stores it at reference (through the variable
// tmp and "s @tmp"). The caller has checked the reference.
void SetGlobalNode(const TGlobalServer &server, const QByteArray &reference, const QByteArray &expression);

// Kills a whole global when it exists; false when the name is not a plain global reference
// (nothing is sent then).
bool DeleteGlobal(const TGlobalServer &server, const QByteArray &name);

enum class TGlobalCopyResult {
    Copied,
    TargetExists, // nothing done: the caller asks the user and calls again with replace set
    Failed // nothing more done; errorText says why
};

// Copies the global or subtree source to dest with a merge. An existing dest is replaced (killed
// first) only with replace set. With killSource the source is killed after the copy was checked
// (dest holds the source's $D answer and value). A copy into the source's own tree or the
// reverse is refused, since a replace or the kill would take the other with it.
TGlobalCopyResult CopyGlobal(const QByteArray &source, const QByteArray &dest, bool replace, bool killSource,
                             const TGlobalServer &server, QByteArray &errorText);
