// Find, Search Again and Replace on their targets: one editor's text and the methods of a class,
// with a small document in place of the editor control.
#include "editors/codetext/searchtarget.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

// An editor's text with a caret and a selection, as the control keeps them.
class FakeDocument : public TSearchDocument
{
public:
    explicit FakeDocument(QString initial = {}) : text(std::move(initial)) {}
    QString Text() const override { return text; }
    int SelectionStart() const override { return length ? start : caret; }
    int SelectionLength() const override { return length; }
    void Select(int offset, int len, bool caretAtEnd) override
    {
        start = offset;
        length = len;
        caret = caretAtEnd ? offset + len : offset;
    }
    void ReplaceSelection(const QString &replacement) override
    {
        text.replace(SelectionStart(), length, replacement);
        caret = SelectionStart() + int(replacement.size());
        start = caret;
        length = 0;
    }
    QString Selected() const { return text.mid(start, length); }

    QString text;
    int caret = 0;
    int start = 0;
    int length = 0;
};

// A class whose methods keep their code; the selected one is shown in the editor.
class FakeMethods : public TMethodList
{
public:
    FakeMethods(QStringList methodNames, QStringList methodCodes)
        : names(std::move(methodNames)), codes(std::move(methodCodes))
    {}
    QString ClassName() const override { return QStringLiteral("Demo.Person"); }
    int MethodCount() const override { return int(names.size()); }
    QString MethodName(int index) const override { return names.at(index); }
    QString StoredCode(int index) const override { return codes.at(index); }
    int SelectedMethod() const override { return selected; }
    bool SelectMethod(int index) override
    {
        if (selected >= 0)
            codes[selected] = editor.text;  // leaving a method applies its edits
        selected = index;
        editor = FakeDocument(codes.at(index));
        ++switches;
        return true;
    }
    TSearchDocument &CodeEditor() override { return editor; }

    QStringList names;
    QStringList codes;
    int selected = -1;
    int switches = 0;
    FakeDocument editor;
};

TFindRec Rec(const char *text, bool wholeWord = false, bool caseSensitive = false, bool backward = false,
             int origin = 0)
{
    TFindRec rec;
    rec.Text = QString::fromLatin1(text);
    rec.WholeWord = wholeWord;
    rec.CaseSensitive = caseSensitive;
    rec.Backward = backward;
    rec.Origin = origin;
    return rec;
}

} // namespace

TEST(SearchTarget, FindAndSearchAgainInOneEditor)
{
    // Find from the caret, then Search Again forward and backward: each match is selected and
    // the caret stands past it in the search's direction.
    FakeDocument doc(QStringLiteral("\tset abc=1\r\nset xabc=2\r\n set Abc=3 ; abc"));
    TTextSearchTarget target(doc);
    TFindRec rec = Rec("abc", true);
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.Position, 5);  // after a tab: the selection lands on the match itself
    EXPECT_EQ(doc.Selected(), QStringLiteral("abc"));
    EXPECT_EQ(doc.caret, 8);
    ASSERT_TRUE(target.FindNext(rec));  // xabc is no whole word
    EXPECT_EQ(doc.Selected(), QStringLiteral("Abc"));
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.Position, int(doc.text.size()) - 3);  // at the very end of the text
    EXPECT_FALSE(target.FindNext(rec));

    // Backward after a match finds the one before it.
    rec.Backward = true;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(doc.Selected(), QStringLiteral("Abc"));
    EXPECT_EQ(doc.caret, rec.Position);
    rec.CaseSensitive = true;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.Position, 5);

    // The entire scope starts at the top whatever the caret.
    TFindRec whole = Rec("set", false, false, false, 1);
    ASSERT_TRUE(target.FindNext(whole));
    EXPECT_EQ(whole.Position, 1);
}

TEST(SearchTarget, ReplaceCases)
{
    struct Case
    {
        const char *name;
        const char *text;
        int caret;
        TFindRec rec;
        const char *replacement;
        bool all;
        bool prompt;
        QList<TReplaceAnswer> answers;
        const char *expected;
        int replaced;
        bool notFound;
    };
    using A = TReplaceAnswer;
    const Case cases[] = {
        {"OK replaces exactly one", "a b a b a", 0, Rec("a"), "x", false, false, {}, "x b a b a", 1, false},
        {"OK from the caret", "a b a b a", 1, Rec("a"), "x", false, false, {}, "a b x b a", 1, false},
        {"OK with no match", "a b", 0, Rec("c"), "x", false, false, {}, "a b", 0, true},
        {"All replaces after the caret, silently", "a b a b a", 1, Rec("a"), "x", true, false, {}, "a b x b x", 2, false},
        {"All over the entire scope", "a b a b a", 4, Rec("a", false, false, false, 1), "x", true, false, {}, "x b x b x",
         3, false},
        {"All finds nothing: no message", "a b", 0, Rec("c"), "x", true, false, {}, "a b", 0, false},
        {"All with a replacement holding the text", "a a", 0, Rec("a"), "aa", true, false, {}, "aa aa", 2, false},
        {"All backward", "a a a", 5, Rec("a", false, false, true), "aa", true, false, {}, "aa aa aa", 3, false},
        {"All by whole word and case", "ab AB Ab x AB", 0, Rec("AB", true, true), "y", true, false, {}, "ab y Ab x y",
         2, false},
        {"No leaves one and goes on", "a a a", 0, Rec("a"), "x", true, true, {A::Yes, A::No, A::Yes}, "x a x", 2, false},
        {"Yes to All ends the questions", "a a a", 0, Rec("a"), "x", true, true, {A::No, A::YesToAll}, "a x x", 2, false},
        {"Cancel stops", "a a a", 0, Rec("a"), "x", true, true, {A::Yes, A::Cancel}, "x a a", 1, false},
        {"OK stops after its match whatever the answer", "a a", 0, Rec("a"), "x", false, true, {A::No}, "a a", 0, false},
    };
    for (const Case &c : cases) {
        FakeDocument doc(QString::fromLatin1(c.text));
        doc.caret = c.caret;
        TTextSearchTarget target(doc);
        TFindRec rec = c.rec;
        QList<TReplaceAnswer> answers = c.answers;
        int asked = 0;
        const QString replacement = QString::fromLatin1(c.replacement);
        const TReplaceResult result =
            RunReplace(target, rec, {replacement, c.all, c.prompt, true}, [&](const QString &question, bool) {
                ++asked;
                EXPECT_EQ(question, QStringLiteral("Replace this occurrence of \"%1\"").arg(rec.Text));
                return answers.isEmpty() ? A::Cancel : answers.takeFirst();
            });
        EXPECT_EQ(doc.text, QString::fromLatin1(c.expected)) << c.name;
        EXPECT_EQ(result.Replaced, c.replaced) << c.name;
        EXPECT_EQ(result.NotFound, c.notFound) << c.name;
        EXPECT_EQ(asked, c.prompt ? int(c.answers.size()) : 0) << c.name;
    }
}

TEST(SearchTarget, MethodsOfAClass)
{
    FakeMethods methods({"Alpha", "Beta", "Gamma"}, {" q abc", " s x=1", " d abc(1)\r\n q abc"});
    methods.SelectMethod(0);
    methods.switches = 0;
    TMethodsSearchTarget target(methods);

    // The selected method alone: found there, and nowhere else.
    TFindRec rec = Rec("abc", true);
    rec.SelectedMethodOnly = true;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.FoundMethod, QStringLiteral("Alpha"));
    EXPECT_EQ(rec.FoundClass, QStringLiteral("Demo.Person"));
    EXPECT_FALSE(target.FindNext(rec));
    EXPECT_EQ(methods.switches, 0);

    // Global: Search Again moves on to the next method that holds the text and selects it there.
    rec.SelectedMethodOnly = false;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.FoundMethod, QStringLiteral("Gamma"));
    EXPECT_EQ(methods.selected, 2);
    EXPECT_EQ(rec.Position, 3);
    EXPECT_EQ(methods.editor.Selected(), QStringLiteral("abc"));
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.Position, 14);
    EXPECT_FALSE(target.FindNext(rec));

    // Backward from the first match of Gamma goes back to Alpha, passing Beta.
    methods.editor.Select(3, 0, false);
    rec.Backward = true;
    ASSERT_TRUE(target.FindNext(rec));
    EXPECT_EQ(rec.FoundMethod, QStringLiteral("Alpha"));

    // The entire scope starts with the first method, the selected one searched with its edits.
    methods.editor.text = QStringLiteral(" q 1");
    TFindRec whole = Rec("abc", true, false, false, 1);
    ASSERT_TRUE(target.FindNext(whole));
    EXPECT_EQ(whole.FoundMethod, QStringLiteral("Gamma"));

    // Replace All over every method of the class.
    methods.SelectMethod(0);
    TFindRec all = Rec("abc", true, false, false, 1);
    EXPECT_EQ(RunReplace(target, all, {QStringLiteral("xyz"), true, false, false}, {}).Replaced, 2);
    methods.SelectMethod(0);
    // Alpha's edit was kept when the search left it.
    EXPECT_EQ(methods.codes, (QStringList{" q 1", " s x=1", " d xyz(1)\r\n q xyz"}));
}
