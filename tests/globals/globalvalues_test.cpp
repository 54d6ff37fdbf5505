// The global viewer's renderings, reference checks, set expressions and paging.

#include "editors/globals/globalvalues.h"
#include "listcodec/cachelist.h"

#include <gtest/gtest.h>

#include <QMap>
#include <QSet>

namespace {

// Checks how global values are rendered, how references are checked and extended, and how paging
// and copying drive a server through callbacks. References travel as stems, which lack the closing
// parenthesis: the check yields a stem, ChildStem adds a subscript and StemReference closes it
// again. Paging, node reads and copies run against TFakeGlobal, a map in memory that answers the
// request texts and records them, so the tests can assert both the outcome and what was sent.
TEST(GlobalValues, StringRendering)
{
    // Printable runs are quoted with their quotes doubled, and neighbouring control bytes share
    // one $C: CR, LF, x, byte 1 becomes $C(13,10)_"x"_$C(1).
    const struct
    {
        QByteArray value, expected;
    } cases[] = {
        {"", "\"\""},
        {"abc", "\"abc\""},
        {"a\tb", "\"a\"_$C(9)_\"b\""},
        {"\n", "$C(10)"},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"\r\nx\x01", "$C(13,10)_\"x\"_$C(1)"},
        {"\"", "\"\"\"\""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FormatStringValue(c.value), c.expected) << c.value.toHex().constData();
}

TEST(GlobalValues, ListRendering)
{
    // Elements stored as numbers show as numbers; a number stored as a string stays quoted.
    EXPECT_EQ(FormatListValue(TCacheList::Build({1, "a"})), "$LB(1,\"a\")");
    EXPECT_EQ(FormatListValue(TCacheList::Build({-3, 1.5, "q\"t", "7"})), "$LB(-3,1.5,\"q\"\"t\",\"7\")");
    // An element that is itself a list is rendered as a nested $LB, not as a string of control
    // bytes.
    EXPECT_EQ(FormatListValue(TCacheList::Build({1, TCacheList::Build({"x", 2})})), "$LB(1,$LB(\"x\",2))");
    // Not a list: the string rendering.
    EXPECT_EQ(FormatListValue("abc"), "\"abc\"");
    // An empty value shows as an empty string, not as an empty $LB().
    EXPECT_EQ(FormatListValue(""), "\"\"");
    // A list seen as a string shows its control bytes as $C(...).
    EXPECT_TRUE(FormatStringValue(TCacheList::Build({1, "a"})).startsWith("$C("));
}

TEST(GlobalValues, DisplayAndNodeText)
{
    // Each control byte becomes one \x7f. The expected literal is split because "b" is a hex digit
    // and would otherwise be read as part of the escape.
    EXPECT_EQ(GlobalDisplayText("a\tb\n", false, 200),
              "a\x7f"
              "b\x7f");
    // The dots appear only when the flag is on and the text exceeds the limit; three characters at
    // a limit of 3 stay whole.
    EXPECT_EQ(GlobalDisplayText("abcdef", true, 3), "abc...");
    EXPECT_EQ(GlobalDisplayText("abc", true, 3), "abc");
    EXPECT_EQ(GlobalDisplayText("abcdef", false, 3), "abcdef");

    TGlobalNode node;
    node.Stem = "^A(1";
    node.HasChildren = true;
    // Without a value there is no "=" part, only the closed reference.
    EXPECT_EQ(GlobalNodeText(node, 3), "^A(1)");
    node.HasValue = true;
    node.Value = "x\ty long";
    // The limit of 3 applies to the value alone: x, the replaced tab and y remain, and the
    // reference is never cut.
    EXPECT_EQ(GlobalNodeText(node, 3), "^A(1)=x\x7fy...");
    node.Stem = "^A(";
    node.Value = "v";
    EXPECT_EQ(GlobalNodeText(node, 3), "^A=v");
}

TEST(GlobalValues, BitString)
{
    // The first element says how many bits to show, so 3 with "1010" gives three of the four.
    EXPECT_EQ(BitStringText(TCacheList::Build({3, "", "1010"})), "[1,0,1]");
    // A count of 0 means there are no bits, and the third element is passed on as the message to
    // show.
    EXPECT_EQ(BitStringText(TCacheList::Build({0, "", "not a bit string"})), "not a bit string");
    // The value reaches the server as an expression: a quote or a line break cannot end the
    // literal or the command.
    EXPECT_EQ(BitStringRequest("a\"b\nc"),
              "##class(%Library.TLProject).GetGlobalNodeAsBitString(\"a\"\"b\"_$C(10)_\"c\")");
}

TEST(GlobalValues, EditedListKeepsNumbers)
{
    const QByteArray numberAndText = TCacheList::Build({1, "a"});
    const struct
    {
        // The stored list decides by position which elements are numbers, and the edited text is
        // what the user typed. In the row with "-7" and "1" only the first loses its quotes,
        // because the second stored element is the string "a". An omitted element still takes up
        // its position. One element that is not a plain literal, such as x, leaves the whole text
        // as it was, including a "1" that would otherwise be unquoted.
        QByteArray stored, edited, expected;
    } cases[] = {
        // Shown quoted because it is a number: stored as a number again, also when changed.
        {numberAndText, "$LB(\"1\",\"a\")", "$LB(1,\"a\")"},
        {numberAndText, "$LB(\"2\",\"b\")", "$LB(2,\"b\")"},
        {numberAndText, "  $lb(\"-7\",\"1\")  ", "$lb(-7,\"1\")"},
        {TCacheList::Build({1.5}), "$LB(\"2.25\")", "$LB(2.25)"},
        // Text that only looks like a number stays text.
        {TCacheList::Build({"1", 2}), "$LB(\"1\",\"2\")", "$LB(\"1\",2)"},
        // The user made the number text, or built it from pieces: kept as written.
        {numberAndText, "$LB(\"x\",\"a\")", "$LB(\"x\",\"a\")"},
        {numberAndText, "$LB(\"1\"_\"2\",\"a\")", "$LB(\"1\"_\"2\",\"a\")"},
        {numberAndText, "$LB(\"1.\",\"a\")", "$LB(\"1.\",\"a\")"},
        // Nested lists, omitted elements and control characters.
        {TCacheList::Build({TCacheList::Build({5, "x"}), 6}), "$LB($LB(\"5\",\"x\"),\"6\")", "$LB($LB(5,\"x\"),6)"},
        {TCacheList::Build({1, 2}), "$LB(,\"2\")", "$LB(,2)"},
        {numberAndText, "$LB(\"1\",\"a\"_$C(9))", "$LB(1,\"a\"_$C(9))"},
        // Anything else goes as the user wrote it.
        {numberAndText, "\"plain\"", "\"plain\""},
        {numberAndText, "$LB(\"1\")_$$X^Y()", "$LB(\"1\")_$$X^Y()"},
        {numberAndText, "$LB(\"1\",x)", "$LB(\"1\",x)"},
        {"plain", "$LB(\"1\")", "$LB(\"1\")"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(KeepListNumbers(c.stored, c.edited), c.expected) << c.edited.constData();
}

TEST(GlobalReferences, ViewerChecks)
{
    // A wildcard counts only outside quotes, so ^A("*") is valid while ^A(*) is not. Every result
    // but Valid leaves the stem empty.
    const struct
    {
        QByteArray reference;
        TReferenceCheck result;
        QByteArray stem;
    } cases[] = {
        {"", TReferenceCheck::Empty, ""},
        {"^ABC", TReferenceCheck::Valid, "^ABC("},
        {"^%Sys.X", TReferenceCheck::Valid, "^%Sys.X("},
        {"^A(1,\"x\")", TReferenceCheck::Valid, "^A(1,\"x\""},
        {"^A(\"a\"\"b\",-1.5)", TReferenceCheck::Valid, "^A(\"a\"\"b\",-1.5"},
        {"^A(\"*\")", TReferenceCheck::Valid, "^A(\"*\""},
        {"^A(1", TReferenceCheck::Incomplete, ""},
        {"^A(*)", TReferenceCheck::Wildcard, ""},
        {"^A?", TReferenceCheck::Wildcard, ""},
        {"^|\"USER\"|A", TReferenceCheck::Illegal, ""},
        {"A(1)", TReferenceCheck::Illegal, ""},
        {"^", TReferenceCheck::Illegal, ""},
        // Code in any form is refused before anything is sent.
        {"^A(1)+$$X^Y()", TReferenceCheck::Illegal, ""},
        {"^A(1)_$$X^Y(2)", TReferenceCheck::Illegal, ""},
        {"^A(x)", TReferenceCheck::Illegal, ""},
        {"^A(@x)", TReferenceCheck::Illegal, ""},
        {"^A(1),^B(1)", TReferenceCheck::Illegal, ""},
        {"^A(\"x\")) k ^B(1)", TReferenceCheck::Illegal, ""},
        {"^A(\"x\")) k ^B(", TReferenceCheck::Incomplete, ""},
        {"^A b", TReferenceCheck::Illegal, ""},
        {"^A()", TReferenceCheck::Illegal, ""},
    };
    for (const auto &c : cases) {
        // Fresh for each row, so a stem written for a refused reference shows up as a mismatch and
        // none is carried over from the row before.
        QByteArray stem;
        EXPECT_EQ(CheckViewerReference(c.reference, &stem), c.result) << c.reference.constData();
        EXPECT_EQ(stem, c.stem) << c.reference.constData();
    }
}

TEST(GlobalReferences, StemsAndChildren)
{
    // A stem without subscripts loses its open parenthesis; any other stem gains a closing one.
    EXPECT_EQ(StemReference("^A("), "^A");
    EXPECT_EQ(StemReference("^A(\"x\""), "^A(\"x\")");
    EXPECT_EQ(ChildStem("^A(", "x\"y"), "^A(\"x\"\"y\"");
    // A subscript in canonical number form is the number; any other text is a string.
    const struct
    {
        // Canonical form has no zero before the point, no trailing zero or point, no plus sign, no
        // exponent and no negative zero: .5 stays a number, 0.5 becomes a string. The 19-digit row
        // is quoted too, although it has none of these flaws.
        QByteArray subscript;
        QByteArray stem;
    } children[] = {
        {"1", "^A(\"x\",1"},       {"-12", "^A(\"x\",-12"},      {".5", "^A(\"x\",.5"},
        {"-1.25", "^A(\"x\",-1.25"}, {"0", "^A(\"x\",0"},        {"01", "^A(\"x\",\"01\""},
        {"0.5", "^A(\"x\",\"0.5\""}, {"1.50", "^A(\"x\",\"1.50\""}, {"-0", "^A(\"x\",\"-0\""},
        {"1.", "^A(\"x\",\"1.\""},   {"+1", "^A(\"x\",\"+1\""},   {"1e3", "^A(\"x\",\"1e3\""},
        {"1234567890123456789", "^A(\"x\",\"1234567890123456789\""},
    };
    for (const auto &c : children) {
        EXPECT_EQ(ChildStem("^A(\"x\"", c.subscript), c.stem) << c.subscript.constData();
        // The stem argument may be null when only the verdict is wanted.
        EXPECT_EQ(CheckViewerReference(StemReference(c.stem), nullptr), TReferenceCheck::Valid) << c.subscript.constData();
    }
    // A child's reference passes the strict grammar again, however odd its subscript.
    EXPECT_EQ(CheckViewerReference(StemReference(ChildStem("^A(", ")) k ^B(\"")), nullptr), TReferenceCheck::Valid);
    EXPECT_EQ(SetNodeAssignment("^A(1)", "$LB(1,\"a\")"), "^A(1)=$LB(1,\"a\")");
}

// Globals held in a map keyed by name and subscripts, answering the viewer's $O, $D, value, kill
// and merge requests the way the server does for string subscripts.
class TFakeGlobal
{
public:
    // The first key entry is the name without its caret, followed by the subscripts: ^G("b","x")
    // is {"G", "b", "x"}.
    QMap<QList<QByteArray>, QByteArray> Nodes;
    QList<QByteArray> Commands;

    // Records every command, but only those starting with "k " or "m " change the nodes.
    void Execute(const QByteArray &command)
    {
        Commands += command;
        if (command.startsWith("k ")) {
            // A key that starts with this prefix is the killed node or one of its descendants. The
            // comparison goes by whole subscripts, so killing ^S("a") leaves ^S("ab") alone.
            const QList<QByteArray> prefix = Subscripts(command.mid(2));
            // keys() returns a separate list, so removing nodes inside the loop does not disturb
            // the iteration.
            for (const QList<QByteArray> &key : Nodes.keys())
                if (key.mid(0, prefix.size()) == prefix)
                    Nodes.remove(key);
        } else if (command.startsWith("m ")) {
            // The first "=" ends the target, so a target subscript used with this fake must not
            // contain one.
            const qsizetype eq = command.indexOf('=');
            const QList<QByteArray> dest = Subscripts(command.mid(2, eq - 2)), source = Subscripts(command.mid(eq + 1));
            // Source nodes are moved under the target's prefix: merging ^S("a") into ^N("z") turns
            // {"S", "a", "b"} into {"N", "z", "b"}. Target nodes that are not overwritten stay, as
            // a merge requires.
            for (const QList<QByteArray> &key : Nodes.keys())
                if (key.mid(0, source.size()) == source)
                    Nodes[dest + key.mid(source.size())] = Nodes.value(key);
        }
    }
    QList<QByteArray> Requests;
    QSet<QList<QByteArray>> Vanished; // listed by $O but gone by the time $D asks

    // Answers $O and $D; any other expression is taken as a plain reference and gives the node's
    // value, empty if there is none.
    QByteArray Evaluate(const QByteArray &expression)
    {
        Requests += expression;
        if (expression.toUpper().startsWith("$O(")) {
            // Dropping four characters removes "$O(" and the last parenthesis: $O(^G("")) has ten,
            // which leaves the six of ^G("").
            QList<QByteArray> subs = Subscripts(expression.mid(3, expression.size() - 4));
            // The last subscript is where the search starts and the rest name the parent. An empty
            // start sorts before every other subscript, so it finds the first child.
            const QByteArray from = subs.takeLast();
            QByteArray best;
            // Looks at all deeper nodes, not just direct children, so "b" is found through {"G",
            // "b", "x"} even when it has no value of its own. An empty result means nothing
            // follows.
            for (auto it = Nodes.keyBegin(); it != Nodes.keyEnd(); ++it)
                if (it->size() > subs.size() && it->mid(0, subs.size()) == subs) {
                    // Subscripts compare as bytes, not as numbers, so "10" sorts before "9" here.
                    const QByteArray s = it->at(subs.size());
                    if (s > from && (best.isEmpty() || s < best))
                        best = s;
                }
            return best;
        }
        if (expression.toUpper().startsWith("$D(")) {
            const QList<QByteArray> subs = Subscripts(expression.mid(3, expression.size() - 4));
            // Asked before the map, so a node can still be listed by $O and yet be reported as
            // gone.
            if (Vanished.contains(subs))
                return "0";
            bool children = false;
            for (auto it = Nodes.keyBegin(); it != Nodes.keyEnd(); ++it)
                children = children || (it->size() > subs.size() && it->mid(0, subs.size()) == subs);
            const bool value = Nodes.contains(subs);
            // The ones digit tells of a value and the tens digit of children, so 11 means both.
            return value ? (children ? "11" : "1") : (children ? "10" : "0");
        }
        return Nodes.value(Subscripts(expression));
    }

private:
    // ^G or ^G("a","b") with quoted subscripts only: the name, then the subscripts.
    static QList<QByteArray> Subscripts(const QByteArray &reference)
    {
        const qsizetype open = reference.indexOf('(');
        // Skips the caret; a length of -1 takes the rest of the text when there are no subscripts.
        QList<QByteArray> result{reference.mid(1, open < 0 ? -1 : open - 1)};
        if (open < 0)
            return result;
        QByteArray current;
        bool quoted = false;
        // Stops before the last character, which is taken to be the closing parenthesis.
        for (qsizetype i = open + 1; i < reference.size() - 1; ++i) {
            const char c = reference[i];
            // Inside quotes a doubled quote stands for one: "q""t" yields q"t. The second is
            // skipped so that it does not end the literal.
            if (c == '"' && quoted && i + 1 < reference.size() && reference[i + 1] == '"') {
                current += '"';
                ++i;
            } else if (c == '"') {
                quoted = !quoted;
            } else if (c == ',' && !quoted) {
                result += current;
                current.clear();
            } else {
                current += c;
            }
        }
        // No comma follows the last subscript, so it is added here. This also keeps an empty one,
        // which a $O request from the start relies on.
        result += current;
        return result;
    }
};

// Adding 1000 gives all subscripts used here four digits, so that byte order and count order
// agree.
QByteArray Sub(int i) { return QByteArray::number(1000 + i); }

TEST(GlobalPaging, MoreMarkerOnlyWhenNodesFollow)
{
    // A page size of 40 may show 41 nodes, since a marker standing for a single node would save
    // nothing. With 41 nodes there is no marker, with 42 there is one, and 83 take three pages of
    // 41, 41 and 1.
    for (const int count : {0, 40, 41, 42, 83}) {
        TFakeGlobal g;
        for (int i = 0; i < count; ++i)
            g.Nodes[{"G", Sub(i)}] = "v";
        const auto evaluate = [&g](const QByteArray &e) { return g.Evaluate(e); };
        TGlobalPage page = FetchGlobalPage("^G(", "", 40, evaluate);
        EXPECT_EQ(page.Children.size(), qMin(count, 41)) << count;
        EXPECT_EQ(page.More, count > 41) << count;
        int shown = page.Children.size();
        while (page.More) {
            // The next page starts after the last subscript already shown, so nothing is repeated
            // or left out.
            page = FetchGlobalPage("^G(", Sub(shown - 1), 40, evaluate);
            ASSERT_FALSE(page.Children.isEmpty()) << "a marker with nothing after it";
            EXPECT_EQ(page.Children.first().Subscript, Sub(shown));
            shown += page.Children.size();
        }
        EXPECT_EQ(shown, count);
    }
}

TEST(GlobalPaging, NodesOfAPage)
{
    TFakeGlobal g;
    g.Nodes[{"G", "a"}] = "1";
    g.Nodes[{"G", "b", "x"}] = "deep";
    g.Nodes[{"G", "c"}] = "top";
    g.Nodes[{"G", "c", "y"}] = "under";
    g.Nodes[{"G", "d"}] = "gone";
    g.Nodes[{"G", "q\"t"}] = "quoted";
    // "d" stays in the map, so $O still lists it, but $D answers 0. The page must skip it and go
    // on to the node after it.
    g.Vanished.insert({"G", "d"});
    const auto evaluate = [&g](const QByteArray &e) { return g.Evaluate(e); };

    const TGlobalPage page = FetchGlobalPage("^G(", "", 40, evaluate);
    // Five subscripts are listed and four remain, without "d". "b" and "c" appear once each,
    // however many nodes lie below them.
    ASSERT_EQ(page.Children.size(), 4);
    EXPECT_FALSE(page.More);
    EXPECT_EQ(g.Requests.first(), "$O(^G(\"\"))");
    const TGlobalNode &a = page.Children[0], &b = page.Children[1], &c = page.Children[2], &q = page.Children[3];
    EXPECT_TRUE(a.HasValue && !a.HasChildren);
    EXPECT_EQ(a.Value, "1");
    EXPECT_TRUE(!b.HasValue && b.HasChildren);
    EXPECT_EQ(b.Stem, "^G(\"b\"");
    EXPECT_TRUE(c.HasValue && c.HasChildren);
    EXPECT_EQ(c.Value, "top");
    EXPECT_EQ(q.Subscript, "q\"t");
    EXPECT_EQ(q.Stem, "^G(\"q\"\"t\"");
    EXPECT_EQ(q.Value, "quoted");

    g.Requests.clear();
    // A child's stem serves unchanged as the parent for the next level down.
    const TGlobalPage deeper = FetchGlobalPage(b.Stem, "", 40, evaluate);
    ASSERT_EQ(deeper.Children.size(), 1);
    EXPECT_EQ(g.Requests.first(), "$O(^G(\"b\",\"\"))");
    EXPECT_EQ(GlobalNodeText(deeper.Children.first(), 200), "^G(\"b\",\"x\")=deep");

    TGlobalNode top;
    // A stem without subscripts reads the global itself, which exists through its children even
    // without a value. A node with neither gives false.
    EXPECT_TRUE(ReadGlobalNode("^G(", evaluate, top));
    EXPECT_TRUE(!top.HasValue && top.HasChildren);
    EXPECT_FALSE(ReadGlobalNode("^G(\"zz\"", evaluate, top));
}

TEST(GlobalCopy, SaveAs)
{
    TFakeGlobal g;
    // Only Evaluate and Execute are set; the copy sends its kills as "k " commands through
    // Execute, where the fake records them.
    TGlobalServer server;
    server.Evaluate = [&g](const QByteArray &e) { return g.Evaluate(e); };
    server.Execute = [&g](const QByteArray &c) { g.Execute(c); };
    // Gives the source a value at three levels and the target one unrelated node, so leftovers
    // after a replace can be noticed.
    const auto reset = [&g] {
        g.Nodes.clear();
        g.Commands.clear();
        g.Nodes[{"S"}] = "top";
        g.Nodes[{"S", "a"}] = "1";
        g.Nodes[{"S", "a", "b"}] = "2";
        g.Nodes[{"T", "old"}] = "x";
    };
    QByteArray error;

    reset();
    EXPECT_EQ(CopyGlobal("^S", "^N", false, false, server, error), TGlobalCopyResult::Copied);
    EXPECT_TRUE(error.isEmpty());
    EXPECT_EQ(g.Nodes.value({"N", "a", "b"}), "2");
    EXPECT_EQ(g.Nodes.value({"S", "a", "b"}), "2");

    // An existing target is left alone until the user agrees; replacing kills it first.
    reset();
    // The first flag allows replacing an existing target and the second deletes the source
    // afterwards. Without the first, an existing target stops the copy before any command is sent.
    EXPECT_EQ(CopyGlobal("^S", "^T", false, true, server, error), TGlobalCopyResult::TargetExists);
    EXPECT_EQ(g.Commands, QList<QByteArray>{});
    EXPECT_EQ(CopyGlobal("^S", "^T", true, true, server, error), TGlobalCopyResult::Copied);
    // The order matters: the target is cleared before the merge so no old nodes survive, and the
    // source is killed last, once its nodes have been copied.
    EXPECT_EQ(g.Commands, (QList<QByteArray>{"k ^T", "m ^T=^S", "k ^S"}));
    EXPECT_FALSE(g.Nodes.contains({"T", "old"}));
    EXPECT_EQ(g.Nodes.value({"T"}), "top");
    EXPECT_FALSE(g.Nodes.contains({"S"}));

    // A subtree.
    reset();
    // The subtree takes the target as its new root, so ^S("a","b") arrives as ^N("z","b").
    EXPECT_EQ(CopyGlobal("^S(\"a\")", "^N(\"z\")", false, false, server, error), TGlobalCopyResult::Copied);
    EXPECT_EQ(g.Nodes.value({"N", "z", "b"}), "2");

    // Refused before anything is sent or changed.
    const struct
    {
        // Besides a missing source and malformed references, overlapping trees are refused in both
        // directions. With ^S("a") going to ^S, clearing the target would remove the source before
        // it was copied.
        QByteArray source, dest;
    } refused[] = {
        {"^Missing", "^N"},      {"^S", "^S"},    {"^S", "^S(\"a\")"}, {"^S(\"a\")", "^S"},
        {"^S", "^N(1)+$$X^Y()"}, {"^S(*)", "^N"}, {"S", "^N"},
    };
    for (const auto &c : refused) {
        reset();
        const auto before = g.Nodes;
        // Both flags are on, so neither an existing target nor a kept source can hide a kill that
        // should not have been sent.
        EXPECT_EQ(CopyGlobal(c.source, c.dest, true, true, server, error), TGlobalCopyResult::Failed)
            << c.source.constData() << " " << c.dest.constData();
        EXPECT_FALSE(error.isEmpty());
        EXPECT_TRUE(g.Commands.isEmpty());
        EXPECT_EQ(g.Nodes, before);
    }
    // Neighbours by name or subscript are not each other's trees.
    reset();
    // "a" is the beginning of "ab" as text but not its parent as a subscript, so this move is
    // allowed.
    EXPECT_EQ(CopyGlobal("^S(\"a\")", "^S(\"ab\")", false, true, server, error), TGlobalCopyResult::Copied);
    EXPECT_EQ(g.Nodes.value({"S", "ab", "b"}), "2");
    EXPECT_FALSE(g.Nodes.contains({"S", "a"}));

    // A merge that did not arrive keeps the source.
    reset();
    TGlobalServer broken = server;
    // Drops merges but still carries out kills, so a source deleted without checking the copy
    // would really be lost.
    broken.Execute = [&g](const QByteArray &c) {
        if (!c.startsWith("m "))
            g.Execute(c);
    };
    EXPECT_EQ(CopyGlobal("^S", "^N", false, true, broken, error), TGlobalCopyResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(g.Nodes.value({"S", "a", "b"}), "2");
}

TEST(GlobalList, NameFilter)
{
    // Without a filter, names starting with "%" are hidden. With one, the text must occur in the
    // name, case ignored and "%" taken literally, so "%sys" does not find MySysData.
    EXPECT_TRUE(GlobalListed("ABC", ""));
    EXPECT_FALSE(GlobalListed("%SYS.X", ""));
    EXPECT_TRUE(GlobalListed("%SYS.X", "%sys"));
    EXPECT_FALSE(GlobalListed("MySysData", "%sys"));
    EXPECT_TRUE(GlobalListed("MySysData", "SYS"));
    EXPECT_FALSE(GlobalListed("ABC", "x"));
}

} // namespace
