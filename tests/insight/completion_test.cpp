// Completion lists, the insertion of a chosen item, and parameter hint requests, over a small
// class model.
#include "editors/insight/completion.h"
#include "editors/insight/paramhint.h"

#include <QMap>
#include <gtest/gtest.h>

namespace {

using Member = TInsightModel::Member;

// Member is filled by position here and in Meth: name, type, formal spec, method flag, class
// method flag. A change to the order of its fields would mix up the two flags without a compile
// error.
Member Prop(const QString &name, const QString &type) { return {name, type, {}, false, false}; }
Member Meth(const QString &name, const QString &ret, const QString &spec, bool classMethod = false)
{
    return {name, ret, spec, true, classMethod};
}

// The groups of a class stand in the order own properties, own methods, inherited properties,
// inherited methods. "%SYSTEM.Util" has own methods only, one of them a class method and one not,
// so that a list limited to class methods can be told from a full one.
const QMap<QString, TInsightModel::ClassMembers> &Classes()
{
    // Own members are left unsorted on purpose of the checks: Name stands before Age and Print
    // before Count, while the expected list has them in order. AgeGet is there to be left out, as
    // the accessor of the property Age. Adding a member to Sample.Person changes the lists that
    // are compared whole.
    static const QMap<QString, TInsightModel::ClassMembers> classes = {
        {"Sample.Person",
         {{Prop("Name", "%String"), Prop("Age", "%Integer")},
          {Meth("AgeGet", "%Integer", ""), Meth("Greet", "%String", "greeting:%String"), Meth("Print", "", ""),
           Meth("Count", "%Integer", "", true)},
          {Prop("Created", "%TimeStamp")},
          {Meth("%Save", "%Status", ""), Meth("%OpenId", "Sample.Person", "id", true),
           Meth("%New", "Sample.Person", "", true)}}},
        {"%SYSTEM.Util", {{}, {Meth("Version", "%String", "", true), Meth("Inst", "", "")}, {}, {}}},
    };
    return classes;
}

// The model answers from the static table, so its callbacks stay valid after this function returns
// and in copies of the model. Tests that need other answers replace a callback or a field on their
// own copy.
TInsightModel Model()
{
    TInsightModel m;
    m.ServerMajorVersion = 5;
    m.CurrentClassName = "Sample.Person";
    // "%SYSTEM.Util.Sub" must not show up after "$SYSTEM.", where just the names one level below
    // are expected. "%SYSTEM.SQL" has no entry in Classes() and is still offered, because that
    // list rests on the loaded names. The expected order, Util before SQL, is the order given
    // here.
    m.LoadedClassNames = {"%SYSTEM.Util", "%SYSTEM.SQL", "%SYSTEM.Util.Sub", "Sample.Person"};
    m.OpenClass = [](const QString &name) { return Classes().contains(name); };
    // Own groups are searched before inherited ones, so an own member wins over an inherited one
    // of the same name. The method flag is compared too, which keeps a property from answering for
    // a method.
    const auto find = [](const QString &cls, const QString &name, bool method) -> std::optional<Member> {
        // For an unknown class value() gives an empty ClassMembers, so the loops find nothing and
        // the result is nullopt. The reference keeps that temporary alive until the lambda
        // returns.
        const auto &c = Classes().value(cls);
        for (const auto *group : {&c.OwnProperties, &c.OwnMethods, &c.InheritedProperties, &c.InheritedMethods})
            for (const Member &member : *group)
                if (member.Name == name && member.IsMethod == method)
                    return member;
        return std::nullopt;
    };
    // The helper is captured by copy because the local one is gone once Model() returns.
    m.PropertyType = [find](const QString &cls, const QString &name) -> std::optional<QString> {
        const auto p = find(cls, name, false);
        return p ? std::optional(p->Type) : std::nullopt;
    };
    // Just the return type and the formal spec are passed on. An empty type, as for Print, still
    // counts as a method that was found; nullopt is kept for a name that is missing.
    m.FindMethod = [find](const QString &cls, const QString &name) -> std::optional<TInsightModel::Method> {
        const auto p = find(cls, name, true);
        return p ? std::optional(TInsightModel::Method{p->Type, p->FormalSpec}) : std::nullopt;
    };
    // An unknown class gives nullopt, which differs from a known class whose groups are empty.
    m.Members = [](const QString &cls) -> std::optional<TInsightModel::ClassMembers> {
        if (!Classes().contains(cls))
            return std::nullopt;
        return Classes().value(cls);
    };
    // An include other than MyInc reads as an empty list, the same as a routine without lines.
    m.IncludeLines = [](const QString &name) {
        return name == "MyInc" ? QStringList{"#define Max(%a,%b) x", "#define DEBUG"} : QStringList();
    };
    return m;
}

// An editor whose caret stands at the "|" of the last line.
TInsightEditor Editor(QStringList lines, bool classEditor = false, bool basic = false)
{
    TInsightEditor e;
    e.ClassMethodEditor = classEditor;
    e.Basic = basic;
    // The caret line is the last one, so the lines before it are the text above the caret from
    // which variables and labels are taken. The list must not be empty, since last() needs an
    // element.
    e.CaretLine = int(lines.size()) - 1;
    // The column is taken before the mark is removed and is then the offset in the plain text: " w
    // p.|" becomes " w p." with the caret at 5. The last line must hold a "|", or indexOf gives
    // -1.
    e.CaretColumn = int(lines.last().indexOf(u'|'));
    lines.last().remove(e.CaretColumn, 1);
    e.Lines = lines;
    return e;
}

} // namespace

// Each row runs one Build and compares the state, the typed text and the items. In the row on
// routine scope, "Run(a,b:%Date=1)" makes a a %String by default and b a %Date, "n x,y, z n w"
// adds four names across blanks and a second command, and the "n no" behind ";" adds none. The
// class method editor offers no labels after "$$", although a routine does.
TEST(Completion, Lists)
{
    const TInsightModel model = Model();
    struct Case {
        const char *what;
        TInsightEditor editor;
        bool can;
        // The text typed so far, which does not filter the list: after "p.Gr" it is "Gr", and the
        // items still begin with Age.
        QString aString;
        QStringList firstItems;  // the list's first items, or all of it when complete
        // A row that leaves this false checks a prefix only. Rows with an empty list set it to
        // true, because an empty prefix would match whatever was offered.
        bool complete = false;
    } cases[] = {
        {"members of an assigned variable: own sorted, then inherited sorted, no accessors",
         Editor({"Run", " s p=##class(Sample.Person).%New()", " w p.|"}), true, "",
         {"Age=property : %Integer", "Count=function ():%Integer", "Greet=function (greeting:%String):%String",
          "Name=property : %String", "Print=procedure ()", "%New=function ():Sample.Person",
          "%OpenId=function (id):Sample.Person",
          "%Save=function ():%Status", "Created=property : %TimeStamp"},
         true},
        {"a started member name keeps the variable's list", Editor({" s p=##class(Sample.Person).%New()", " w p.Gr|"}),
         true, "Gr", {"Age=property : %Integer"}},
        {"a member not known and nothing typed", Editor({" s p=##class(Sample.Person).%New()", " w p.Nope.|"}),
         false, "", {}, true},
        {"an untyped variable", Editor({" w q.|"}), false, "", {}, true},
        {"tabs and dots only", Editor({"\t..|"}), false, "", {}, true},
        {"%SYSTEM classes", Editor({" w $SYSTEM.|"}), true, "", {"Util=property : %SYSTEM.Util", "SQL=property : %SYSTEM.SQL"},
         true},
        {"class methods of a %SYSTEM class", Editor({" w $SYSTEM.Util.|"}), true, "",
         {"Version=function ():%String"}, true},
        {"system functions on a version 5 server", Editor({" w $zd|"}), true, "$zd", {"$SYSTEM=var ", "$ascii=function (expression,...)"}},
        {"routine labels after $$", Editor({"Fmt(v,n) q", "Run", " w $$|"}), true, "",
         {"$$Fmt=method (v,n)", "$$Run=method ()"}, true},
        {"no labels in the class method editor", Editor({" w $$|"}, true), false, "", {}, true},
        {"macros of the text and its includes", Editor({"#include MyInc", "#define Own 1", " w $$$|"}), true, "$$$",
         {"$$$Own=define     ", "$$$Max(%a,%b)=define    (MyInc)", "$$$DEBUG=define    (MyInc)"}, true},
        {"%this in a routine", Editor({" w %this.|"}), false, "", {}, true},
        {"nothing typed after a blank", Editor({" n x", " s |"}), false, "", {}, true},
        {"variables in scope of a routine", Editor({"Run(a,b:%Date=1)", " n x,y, z n w", " new v ; n no", " s ab|"}),
         true, "",
         {"a=var :%String", "b=var :%Date", "x=var ", "y=var ", "z=var ", "w=var ", "v=var ", "Run=method (a,b:%Date=1)"},
         true},
        {"variables in the class method editor", Editor({" n x", " s ab|"}, true), true, "",
         {"%MApplication=var :%TMApplication", "x=var "}, true},
        {"Basic Err members", Editor({"Err.|"}, false, true), true, "",
         {"Number=property ", "Description=property ", "Source=property ", "Clear=method ",
          "Raise=method (number,{description},{source})"},
         true},
        {"Basic object from a quoted class: class methods only", Editor({"x = \"Sample.Person\".|"}, false, true), true, "",
         {"Count=function ():%Integer", "%OpenId=function (id):Sample.Person", "%New=function ():Sample.Person"},
         true},
        {"Basic variables", Editor({" dim a, b", "x = |"}, false, true), true, "",
         {"Err=var ", "System=var ", "a=var ", "b=var ", "abs=function (number)"}},
    };
    for (Case &c : cases) {
        // A new object for each row keeps macros read for one editor from turning up in the next,
        // since a TCompletion holds on to them until DropDefines.
        TCompletion completion;
        const TCompletionList list = completion.Build(c.editor, model);
        EXPECT_EQ(list.CanExecute, c.can) << c.what;
        EXPECT_EQ(list.AString, c.aString) << c.what;
        // The two lists run in parallel: the entry at an index in Items is inserted as the text at
        // the same index in Inserts, so a difference in length would pair wrong texts.
        EXPECT_EQ(list.Items.size(), list.Inserts.size()) << c.what;
        if (c.complete)
            EXPECT_EQ(list.Items, c.firstItems) << c.what;
        else
            EXPECT_EQ(list.Items.mid(0, c.firstItems.size()), c.firstItems) << c.what;
    }
}

TEST(Completion, ClassEditorFormalSpecAndThis)
{
    TInsightModel model = Model();
    // On a method code page ".." stands for the current class, here Sample.Person from the model.
    // Type inference gives no type for ".." when the flag is off.
    model.MethodCodePage = true;
    TInsightEditor editor = Editor({" s x=..|"}, true);
    TCompletion completion;
    TCompletionList list = completion.Build(editor, model);
    EXPECT_TRUE(list.CanExecute);
    EXPECT_TRUE(list.Items.contains("Name=property : %String"));

    editor = Editor({" d obj.|"}, true);
    // The type of obj comes from the method's declared arguments, as no line assigns it. The
    // default value after "=" and the untyped n behind the comma must not get into the class name.
    editor.FormalSpec = "obj:Sample.Person=\"\",n";
    list = completion.Build(editor, model);
    // Inserts holds the bare member name, while the matching entry in Items carries the whole
    // signature.
    EXPECT_TRUE(list.Inserts.contains("Greet"));
}

TEST(Completion, ClassEditorMacrosAreReadOnceUntilDropped)
{
    TInsightModel model = Model();
    // Counts calls of IncludeLines. The lambda below holds it by reference, so it has to live as
    // long as the model is used.
    int reads = 0;
    model.IncludeLines = [&reads](const QString &name) {
        ++reads;
        return name == "MyInc" ? QStringList{"#define A"} : name == "%Const" ? QStringList{"#define C"} : QStringList();
    };
    TInsightEditor editor = Editor({" w $$$|"}, true);
    // MyInc is the one include named, yet the list is expected to hold the macro of %Const as
    // well. One complete read therefore costs two calls of IncludeLines.
    editor.ClassIncludeCode = "MyInc";
    editor.ClassIsForm = true;
    TCompletion completion;
    EXPECT_EQ(completion.Build(editor, model).Items,
              (QStringList{"$$$A=define    (MyInc)", "$$$C=define    (%Const)"}));
    completion.Build(editor, model);
    // Still 2 after the second Build: both calls came from the first one, and the second used the
    // kept macros.
    EXPECT_EQ(reads, 2);
    completion.DropDefines();
    completion.Build(editor, model);
    // Once dropped, both includes are read again on the next Build, so 2 becomes 4.
    EXPECT_EQ(reads, 4);
}

// The part already typed is replaced by the item's name. A method gets "()" with the caret between
// them, so " d p.Pr" becomes " d p.Print()" with the caret at 11. A function in front of an
// existing "(" gets no second pair, and a macro gets none even when it takes arguments. An item
// without "=" is inserted whole.
TEST(Completion, Insertion)
{
    struct Case {
        QString line;
        int caret;
        QString item, result;
        // Counted in the new line: " s x=$piece" is 11 characters long, so the caret stands right
        // before the "(" that was there.
        int caretAfter;
    } cases[] = {
        {" s x=$pi(a)", 8, "$piece=function (plist,...)", " s x=$piece(a)", 11},
        {" d p.Pr", 7, "Print=procedure ()", " d p.Print()", 11},
        {" w p.Na", 7, "Name=property : %String", " w p.Name", 9},
        {" w p.", 10, "Age=property : %Integer", " w p.     Age", 13},  // padded to the caret
        {" w $$$M x", 7, "$$$Max(%a,%b)=define    (MyInc)", " w $$$Max x", 9},
        {" w ab", 5, "plainname", " w plainname", 12},
    };
    for (const Case &c : cases) {
        const TCompletionInsertion i = CompletionInsertion(c.line, c.caret, c.item);
        EXPECT_EQ(i.Line, c.result) << c.item.toStdString();
        EXPECT_EQ(i.CaretColumn, c.caretAfter) << c.item.toStdString();
    }
}

TEST(ParamHints, SplitParts)
{
    EXPECT_EQ(SplitHintParams("plist,delimiter,{from},{to}", u','),
              (QStringList{"plist", "delimiter", "{from}", "{to}"}));
    // A comma inside nested parentheses does not split, so "f(b,c)" stays one parameter.
    EXPECT_EQ(SplitHintParams("a,f(b,c),d", u','), (QStringList{"a", "f(b,c)", "d"}));
    // A trailing comma opens one more, empty parameter, while an empty text gives no parameter at
    // all rather than one empty one.
    EXPECT_EQ(SplitHintParams("a,", u','), (QStringList{"a", ""}));
    EXPECT_TRUE(SplitHintParams("", u',').isEmpty());
}

// Show is separate from Text: Print and the label Run are found but take no arguments, so a hint
// is shown with an empty text. A system variable, a plain "##class(" and the line that declares
// the label show none.
TEST(ParamHints, Requests)
{
    const TInsightModel model = Model();
    struct Case {
        const char *what;
        TInsightEditor editor;
        bool show;
        QString text;
        // Counts arguments from 1, so the caret right behind "(" gives 1 and after one comma 2.
        int highlight;
    } cases[] = {
        {"$piece, first argument", Editor({" s x=$piece(|"}), true, "plist,delimiter,{from},{to}", 1},
        {"$p abbreviation, second argument", Editor({" s x=$p(a,|"}), true, "plist,delimiter,{from},{to}", 2},
        {"a system variable has no template", Editor({" s x=$horolog(|"}), false, "", 1},
        {"##class itself", Editor({" s x=##class(|"}), false, "", 1},
        {"a method through inference", Editor({" s x=##class(Sample.Person).Greet(|"}), true, "greeting:%String", 1},
        {"a method without arguments", Editor({" s p=##class(Sample.Person).%New()", " d p.Print(|"}), true, "", 1},
        {"a label", Editor({"Fmt(val,len) q", " w $$Fmt(1,|"}), true, "val,len", 2},
        {"a label with no formal list", Editor({"Run q", " d Run(|"}), true, "", 1},
        {"the label's own line", Editor({"Fmt(|"}), false, "", 1},
        {"a macro of an include", Editor({"#include MyInc", " w $$$Max(1,|"}), true, "%a,%b", 2},
        {"a macro without includes", Editor({"#define Max(%a) 1", " w $$$Max(|"}), false, "", 1},
        {"no open call", Editor({" w x|"}), false, "", 1},
    };
    for (const Case &c : cases) {
        TParamHints hints;
        const TParamHint hint = hints.Request(c.editor, model);
        EXPECT_EQ(hint.Show, c.show) << c.what;
        // Text and Highlight are compared for a shown hint only; in the other rows their values
        // have no effect.
        if (hint.Show) {
            EXPECT_EQ(hint.Text, c.text) << c.what;
            EXPECT_EQ(hint.Highlight, c.highlight) << c.what;
        }
    }
}

TEST(ParamHints, FollowingTheCaret)
{
    const TInsightModel model = Model();
    TParamHints hints;
    TInsightEditor editor = Editor({" s x=$piece(|) w 1"});
    // Request has to come first, since it records the start of the call that Follow measures from.
    // The ASSERT stops the test if there is no call to follow.
    ASSERT_TRUE(hints.Request(editor, model).Show);
    EXPECT_EQ(hints.CallStart, 11);

    // The text changes as if "a," had been typed, without a new Request. The "(" stays at column
    // 11, so the recorded start still fits.
    editor.Lines = {" s x=$piece(a,) w 1"};
    editor.CaretColumn = 14;
    // Column 14 is behind the comma at 13 and so in the second argument; column 12, right after
    // the "(", goes back to the first.
    EXPECT_EQ(hints.Follow(editor), 2);
    editor.CaretColumn = 12;
    EXPECT_EQ(hints.Follow(editor), 1);
    editor.CaretColumn = 16;  // past the closing parenthesis: another expression, or outside
    EXPECT_EQ(hints.Follow(editor), -1);
    editor.CaretColumn = 10;  // left of the "("
    EXPECT_EQ(hints.Follow(editor), -1);
}
