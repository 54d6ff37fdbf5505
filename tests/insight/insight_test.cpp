// The system function catalogues, expression splitting and the argument position of the caret
// that completion and parameter hints are built on.

#include "editors/insight/exprsplit.h"
#include "editors/insight/funcinfo.h"

#include <gtest/gtest.h>

namespace {

// The mark that the splitters put behind the last segment, so an expected list ends with it unless
// no expression was found.
const QString kEnd = QString::fromUtf16(kSegmentEndMark);

TEST(FuncCatalogue, ObjectScriptEntriesInOrder)
{
    TCacheFuncInfo info;
    const auto &e = info.Entries();
    // There are 107 functions followed by 37 variables. The loop below relies on that border at
    // index 107, and an added entry moves the counts and the fixed indexes.
    ASSERT_EQ(e.size(), 107u + 37u);
    for (size_t i = 0; i < e.size(); ++i)
        EXPECT_EQ(e[i].IsVariable, i >= 107) << e[i].Name.toStdString();
    EXPECT_EQ(e[0].Name, "$ascii");
    EXPECT_EQ(e[106].Name, "$zzhex");
    EXPECT_EQ(e[107].Name, "$device");
    EXPECT_EQ(e.back().Name, "$zversion");
    EXPECT_EQ(e.back().ShortName, "$zv");
}

TEST(FuncCatalogue, ItemAndInsertTexts)
{
    TCacheFuncInfo info;
    // The insert list asked first builds both lists.
    const QStringList inserts = info.InsertList();
    const QStringList items = info.ItemList();
    // Both lists must have the same length, since the loop looks up an index in one and uses it in
    // the other.
    ASSERT_EQ(items.size(), inserts.size());
    ASSERT_EQ(items.size(), 144);

    struct Case {
        QString Item, Insert;
    };
    // The insert text is the abbreviation where there is one, as "$a" for $ascii, and otherwise
    // the full name, as for $bitlogic. Variables carry "=var " with a trailing blank and no
    // parentheses.
    const Case cases[] = {
        {"$ascii=function (expression,...)", "$a"},
        {"$bitlogic=function (string_expression)", "$bitlogic"},
        {"$zabs=function (n)", "$zabs"},
        {"$case=function (expression,case:value,...)", "$case"},
        {"$query=function (reference,[...)", "$q"},
        {"$zf=function (\"function_name\",...)", "$zf"},
        {"$ziswide=function (\"char\")", "$zis"},
        {"$zdh=function (date,...)", "$zdh"},
        {"$horolog=var ", "$h"},
        {"$x=var ", "$x"},
        {"$zparent=var ", "$zp"},
    };
    for (const Case &c : cases) {
        const qsizetype at = items.indexOf(c.Item);
        // Stops before at() is called with -1, which is out of range.
        ASSERT_GE(at, 0) << c.Item.toStdString();
        EXPECT_EQ(inserts.at(at), c.Insert) << c.Item.toStdString();
    }
    // $STACK and $ZORDER stand both as function and as variable.
    EXPECT_TRUE(items.contains("$stack=function (context_level,...)"));
    EXPECT_TRUE(items.contains("$stack=var "));
    EXPECT_TRUE(items.contains("$zorder=function (variable)"));
    EXPECT_TRUE(items.contains("$zorder=var "));
}

TEST(FuncCatalogue, FindArgs)
{
    TCacheFuncInfo info;
    // Names match in any letter case, by full name or abbreviation, and the first match in
    // catalogue order wins. A variable and an unknown name both give an empty text, so the result
    // alone does not tell them apart.
    const std::pair<QString, QString> cases[] = {
        {"$ZP", "expression,field,{pitch}"},  // first of $ZPOSITION, $ZPREVIOUS, $ZPARENT
        {"$PIECE", "plist,delimiter,{from},{to}"},
        {"$p", "plist,delimiter,{from},{to}"},  // $PIECE stands before the variable $PRINCIPAL
        {"$HOROLOG", ""},
        {"$zdth", "datetime,{dformat},{tformat},{monthlist},{yearopt},{startwin},{endwin},{mindate},{maxdate},{erropt}"},
        {"$zf", "\"function_name\",{args}"},
        {"$LB", "element,{...}"},
        {"$nosuch", ""},
        {"", ""},
    };
    for (const auto &[name, args] : cases)
        EXPECT_EQ(info.FindArgs(name), args) << name.toStdString();
}

TEST(FuncCatalogue, Basic)
{
    TCacheBasicFuncInfo info;
    const QStringList items = info.ItemList();
    const QStringList inserts = info.InsertList();
    ASSERT_EQ(items.size(), 69);
    ASSERT_EQ(inserts.size(), 69);
    EXPECT_EQ(items.first(), "abs=function (number)");
    EXPECT_EQ(items.last(), "year=function (date)");
    EXPECT_TRUE(items.contains("date=function ()"));
    EXPECT_TRUE(items.contains("instr=function (start,...)"));
    // The Basic entries have no abbreviation to insert, but the list still has one empty text per
    // item, so indexes keep matching.
    for (const QString &insert : inserts)
        EXPECT_TRUE(insert.isEmpty());
    // WeekdayName stands twice; the first template wins.
    EXPECT_EQ(items.count("weekdayname=function (weekday,...)"), 2);
    EXPECT_EQ(info.FindArgs("WEEKDAYNAME"), "weekday,{firstdayofweek}");
    EXPECT_EQ(info.FindArgs("Mid"), "string,start,{length}");
    // An empty name matches none of the empty abbreviations.
    EXPECT_EQ(info.FindArgs(""), "");
}

struct SplitCase {
    const char *Text;
    // When true, the split looks for the call that is still open at the end of the text and
    // returns what stands before its "(".
    bool SkipToCall;
    const char *Expr;
    QStringList Segments;
};

// Takes the splitter as a function pointer, so both languages are checked by the same comparison
// and must keep the same signature.
void CheckSplits(const std::vector<SplitCase> &cases, SplitResult (*split)(const QString &, bool))
{
    for (const SplitCase &c : cases) {
        const SplitResult r = split(QString::fromUtf8(c.Text), c.SkipToCall);
        EXPECT_EQ(r.Expr, QString::fromUtf8(c.Expr)) << c.Text;
        EXPECT_EQ(r.Segments, c.Segments) << c.Text;
    }
}

// The expression reaches back from the end of the text to the nearest operator or blank. A blank
// ends it even inside parentheses, so "do obj.Meth(a, b)." leaves "b).". A leading ".." becomes
// "##this.". With an open call, "s x=$p(a,$e(b),c" skips the closed $e and gives "$p"; "s
// x=a.b(1)" has no open call and gives no segments, not even the end mark.
TEST(SplitExpression, ObjectScript)
{
    CheckSplits(
        {
            {" s x=..Name", false, "##this.Name", {"##this", "Name", kEnd}},
            {"do obj.Meth(a, b).", false, "b).", {"b)", kEnd}},
            {"s x=a_b.c", false, "b.c", {"b", "c", kEnd}},
            {"set p=##class(A.B).M(x).N(y)", false, "##class(A.B).M(x).N(y)", {"##class(A.B)", "M(x)", "N(y)", kEnd}},
            {"s x=obj.Meth(a,b).Prop", false, "obj.Meth(a,b).Prop", {"obj", "Meth(a,b)", "Prop", kEnd}},
            {"w obj.Name.", false, "obj.Name.", {"obj", "Name", kEnd}},
            {"w 'obj.x", false, "obj.x", {"obj", "x", kEnd}},
            {"s x=a+b", false, "b", {"b", kEnd}},
            {"if x:y", false, "y", {"y", kEnd}},
            {"", false, "", {kEnd}},
            {"s x=$piece(a", true, "$piece", {"$piece", kEnd}},
            {"s x=$p(a,$e(b),c", true, "$p", {"$p", kEnd}},
            {"d ..Save(a,f(b,", true, "f", {"f", kEnd}},
            {"d obj.Do(1).Go(", true, "obj.Do(1).Go", {"obj", "Do(1)", "Go", kEnd}},
            {"s x=a.b(1)", true, "", {}},
        },
        SplitExpression);
}

// Unlike in ObjectScript, "_" belongs to a name, so "a_b.c" stays whole. Blanks and parentheses
// within quotes do not count: "(" as a string argument of f opens no call, and "a b" does not
// break the expression.
TEST(SplitExpression, Basic)
{
    CheckSplits(
        {
            {"x = a ' comment", false, "", {}},
            {"x = a '", false, "'", {"'", kEnd}},  // a quote just typed is no comment yet
            {"x = s.Meth(\"a b\").P", false, "s.Meth(\"a b\").P", {"s", "Meth(\"a b\")", "P", kEnd}},
            {"x = a_b.c", false, "a_b.c", {"a_b", "c", kEnd}},
            {"x = a+b.c", false, "b.c", {"b", "c", kEnd}},
            {"y = \"Demo.P\".Open(", true, "\"Demo.P\".Open", {"\"Demo.P\"", "Open", kEnd}},
            {"y = f(\"(\", ", true, "f", {"f", kEnd}},
            {"x = ''obj.Name", false, "''obj.Name", {"''obj", "Name", kEnd}},
        },
        SplitBasicExpression);
}

TEST(ParamPosition, FindClosingParen)
{
    // The "(" at 1 closes at 9 and the inner one at 4 closes at 6, so the nested pair has to be
    // counted on the way.
    const QString line = "f(a,(b),c)";
    EXPECT_EQ(FindClosingParen(line, 1), 9);
    EXPECT_EQ(FindClosingParen(line, 4), 6);
    EXPECT_EQ(FindClosingParen("f(a,(b", 1), -1);
    // Position 9 holds a ")" and 40 lies behind the text; both give -1, the same as a call that is
    // not closed.
    EXPECT_EQ(FindClosingParen(line, 9), -1);
    EXPECT_EQ(FindClosingParen(line, 40), -1);
}

TEST(ParamPosition, FirstRequestFindsTheCall)
{
    struct Case {
        QString Line;
        int Caret, Index, CallStart;
    };
    // In "s x=$p(a,$e(b,c),d" the comma inside the closed $e call is not counted, which gives
    // argument 3 of the call at 6. Without the ")" the caret is still in $e, so the call starts at
    // 11 and the index is 2. "abc,d" has no call: the comma counts, but the start stays -1. A
    // caret behind the end is taken as the end of the line.
    const Case cases[] = {
        {"s x=$piece(a,b,c)", 11, 1, 10},
        {"s x=$piece(a,b,c)", 13, 2, 10},
        {"s x=$p(a,$e(b,c),d", 18, 3, 6},
        {"s x=$p(a,$e(b,c", 15, 2, 11},
        {"abc,d", 5, 2, -1},
        {"f(a", 99, 1, 1},
    };
    for (const Case &c : cases) {
        // A start of -1 asks ParamIndex to search for the call itself and to store its position
        // here.
        int callStart = -1;
        EXPECT_EQ(ParamIndex(c.Line, c.Caret, callStart), c.Index) << c.Line.toStdString() << " @" << c.Caret;
        EXPECT_EQ(callStart, c.CallStart) << c.Line.toStdString() << " @" << c.Caret;
    }
}

TEST(ParamPosition, FollowingTheCaret)
{
    const QString line = "s x=$piece(a,f(b,c),d)";  // "(" at 10, ")" of f at 19, closing ")" at 21
    const std::pair<int, int> cases[] = {
        {10, -1},  // on the "(": left the call
        {5, -1},   {11, 1}, {12, 1}, {13, 2},
        {17, 2},   // inside the nested call: still the second argument
        {20, 3},   {21, 3},
        {22, -1},  // past the closing ")"
    };
    for (const auto &[caret, index] : cases) {
        // A known start is kept: ParamIndex counts from it and does not search for the nested
        // call. That is why caret 17, inside f(b,c), still gives 2.
        int callStart = 10;
        EXPECT_EQ(ParamIndex(line, caret, callStart), index) << caret;
        // The start is not reset when the result is -1, so the caller has to end the hint itself.
        EXPECT_EQ(callStart, 10);
    }
    // A start behind the end of the line, as after the text got shorter, counts as having left the
    // call.
    int beyond = 40;
    EXPECT_EQ(ParamIndex(line, 22, beyond), -1);
}

TEST(ParamPosition, PieceHintFollowsTyping)
{
    TCacheFuncInfo info;
    QString line = "s x=$piece(";
    const SplitResult call = SplitExpression(line, true);
    ASSERT_EQ(call.Expr, "$piece");
    EXPECT_EQ(info.FindArgs(call.Expr), "plist,delimiter,{from},{to}");
    // The first call below sets this to 10, the position of the "(". The second call, after "a,"
    // was added, counts from there and finds the second argument.
    int callStart = -1;
    EXPECT_EQ(ParamIndex(line, int(line.size()), callStart), 1);
    line += "a,";
    // The same call is found after typing, so the template looked up before still applies.
    EXPECT_EQ(SplitExpression(line, true).Expr, call.Expr);
    EXPECT_EQ(ParamIndex(line, int(line.size()), callStart), 2);
}

TEST(ParamPosition, FindMacroCall)
{
    struct Case {
        QString Line;
        int Caret;
        bool Found;
        QString Name;
    };
    // The name needs three "$" before it: "$$Lbl(" is a label call, and "$$M(" at the start of a
    // line must not be read past the beginning. A caret at 8 in "s x=$$$M(" stands before the "("
    // and already counts. Carets below 0 or behind the text give no match.
    const Case cases[] = {
        {"s x=$$$Fmt(a,b", 14, true, "$$$Fmt"},
        {"s x=$$$M(", 8, true, "$$$M"},  // caret right before the "("
        {"s x=$$$M(", 4, false, ""},
        {"s x=$p(a", 8, false, ""},
        {"s x=$$Lbl(a", 11, false, ""},
        {"s x=abc", 7, false, ""},
        {"$$M(a", 5, false, ""},
        {"", 5, false, ""},
        {"s x=$$$M(a", -3, false, ""},
    };
    for (const Case &c : cases) {
        QString name;
        EXPECT_EQ(FindMacroCall(c.Line, c.Caret, name), c.Found) << c.Line.toStdString();
        // Compared for the failing rows too: without a match the name has to stay empty.
        EXPECT_EQ(name, c.Name) << c.Line.toStdString();
    }
}

} // namespace
