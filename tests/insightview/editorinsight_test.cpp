// Code insight on a code editor, offscreen: the completion list, code templates and the parameter
// hint, opened by their keys and typed characters, over a small class model.
#include "editors/insight/templates.h"
#include "editors/insight/view/editorinsight.h"
#include "editors/insight/view/completionpopup.h"
#include "editors/insight/view/popupcachehint.h"
#include "editors/lexers/basiclexer.h"
#include "editors/lexers/objectscriptlexer.h"
#include "platform/gui/codeeditor.h"

#include <Qsci/qscilexerhtml.h>
#include <Qsci/qscilexerxml.h>

#include <QApplication>
#include <QListWidget>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// A model of one class, Sample.Person, answered by lambdas without a server. Any other class name
// is unknown to it, which the lookups report as nullopt.
TInsightModel PersonModel()
{
    TInsightModel m;
    m.OpenClass = [](const QString &name) { return name == "Sample.Person"; };
    // The class argument is ignored here, so Name has the type %String whatever class is asked
    // about.
    m.PropertyType = [](const QString &, const QString &name) -> std::optional<QString> {
        return name == "Name" ? std::optional<QString>("%String") : std::nullopt;
    };
    m.FindMethod = [](const QString &cls, const QString &name) -> std::optional<TInsightModel::Method> {
        if (cls != "Sample.Person")
            return std::nullopt;
        // %New answers with Sample.Person itself. That is how a variable set from
        // ##class(Sample.Person).%New() gets a type in the tests below.
        if (name == "%New")
            return TInsightModel::Method{"Sample.Person", ""};
        if (name == "Print")
            return TInsightModel::Method{"", ""};
        return std::nullopt;
    };
    // Members feeds the list after a dot, while FindMethod resolves a single call. %New is known
    // to FindMethod alone, so the tests can use it to type a variable without seeing it listed.
    m.Members = [](const QString &cls) -> std::optional<TInsightModel::ClassMembers> {
        if (cls != "Sample.Person")
            return std::nullopt;
        TInsightModel::ClassMembers members;
        members.OwnProperties = {{"Name", "%String", {}, false, false}};
        members.OwnMethods = {{"Print", "", "", true, false}};
        return members;
    };
    return m;
}

// Each test gets a fresh editor with insight installed, the class model above and a small template
// store. Tests send keys through Key and then look at the popup, the hint or the text.
class EditorInsightView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The services are one object shared by the whole program, so they are reset before they
        // are filled; nothing set by an earlier test carries over.
        TCodeInsightServices &s = CodeInsightServices();
        s = TCodeInsightServices();
        s.Model = [] { return PersonModel(); };
        s.Templates = &store;
        // A setting counts as on unless its name is in off, so a test switches one off by adding
        // the name.
        s.Setting = [this](const QString &name) { return !off.contains(name); };
        // With no delay, a list opened by a typed character comes up during the short qWait that
        // follows the key.
        s.CompletionDelay = [] { return 0; };
        TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "for", "loop", "for i=1:1:|n {\n}");
        TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "foreach", "each", "x");
        TCodeInsightAdaptor::AddTemplate(store.CSPTemplates, "csp", "page", "<csp:if>");
        // The lexer decides which language insight works in, and tests swap it later on the same
        // editor.
        editor.setLexer(new TObjectScriptLexer(&editor));
        insight = TEditorInsight::Install(&editor, TEditorInsight::RoutineEditor);
        editor.resize(600, 300);
        editor.show();
        // Popups and key handling depend on an active window and focus, which an offscreen window
        // does not get by being shown.
        QApplication::setActiveWindow(&editor);
        editor.setFocus();
    }
    // The services hold lambdas that capture this fixture and a pointer to its store. They must be
    // cleared before the fixture is destroyed, or they would point at dead objects.
    void TearDown() override { CodeInsightServices() = TCodeInsightServices(); }

    // Sets the text with the caret at the "|" of the last line.
    void Type(QStringList lines)
    {
        // The marker's index counts from 0 while SetCaret counts lines and columns from 1: in " w
        // $zd|" the marker is at 6 and the caret goes to column 7. The last line must contain a
        // marker.
        const int column = int(lines.last().indexOf(u'|'));
        lines.last().remove(column, 1);
        editor.SetLines(lines);
        editor.SetCaret(int(lines.size()), column + 1);
    }
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        // The event goes straight to the editor and is handled before sendEvent returns. The text
        // argument carries the typed character; the key code alone inserts nothing.
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(&editor, &press);
    }
    QString CaretLine() const { return editor.LineText(editor.CaretLine()); }

    // Members are destroyed in reverse order, so the store outlives the editor declared after it.
    // Its path is a dummy, as no test here loads or saves it.
    TCodeInsightAdaptor store{"unused"};
    QStringList off;
    TCodeEditor editor;
    TEditorInsight *insight = nullptr;
};

} // namespace

TEST_F(EditorInsightView, InstalledOnceWithAccessibleWidgets)
{
    // A second Install on the same editor hands back the first object, so keys are not handled
    // twice.
    EXPECT_EQ(TEditorInsight::Install(&editor, TEditorInsight::RoutineEditor), insight);
    EXPECT_EQ(TEditorInsight::Of(&editor), insight);
    Type({" w $zd|"});
    ASSERT_TRUE(insight->ShowCompletion());
    EXPECT_EQ(insight->Popup()->accessibleName(), "Completion list");
    EXPECT_EQ(insight->Popup()->List()->accessibleName(), "Completion items");
    Type({" s x=$piece(|"});
    ASSERT_TRUE(insight->ShowParamHint());
    EXPECT_EQ(insight->Hint()->accessibleName(), "Parameter hint");
}

TEST_F(EditorInsightView, CompletionCases)
{
    // The selected text is compared just for cases that show a list. After a dot nothing has been
    // typed yet to match, so the first item, Name, is selected.
    struct Case {
        const char *what;
        QStringList lines;
        int key;
        Qt::KeyboardModifiers mods;
        QString text;
        bool shown;
        QString selected;
    } cases[] = {
        {"Ctrl+Space after a system function's start selects its item", {" w $zd|"}, Qt::Key_Space,
         Qt::ControlModifier, "", true, "$zdate=function (Hdate,...)"},
        {"a typed $ opens the list whatever key carries it", {" w |"}, Qt::Key_4, Qt::ShiftModifier, "$", true,
         "$ascii=function (expression,...)"},
        {"a typed . after a typed variable", {" s p=##class(Sample.Person).%New()", " w p|"}, Qt::Key_Period,
         Qt::NoModifier, ".", true, "Name=property : %String"},
        {"a typed . after an untyped variable", {" w q|"}, Qt::Key_Period, Qt::NoModifier, ".", false, ""},
        {"tabs and dots only", {"\t.|"}, Qt::Key_Space, Qt::ControlModifier, "", false, ""},
    };
    for (const Case &c : cases) {
        // Closes the list of the previous case, which would otherwise make a case that opens
        // nothing look like one that does.
        insight->HidePopups();
        Type(c.lines);
        Key(c.key, c.mods, c.text);
        QTest::qWait(20);
        EXPECT_EQ(insight->PopupShown(), c.shown) << c.what;
        if (c.shown) {
            EXPECT_EQ(insight->Popup()->CurrentItem(), c.selected) << c.what;
        }
    }
}

TEST_F(EditorInsightView, ChoosingItems)
{
    // Typing stopped at Pr, which selects Print. Choosing it replaces the started word and adds
    // parentheses.
    Type({" s p=##class(Sample.Person).%New()", " d p.Pr|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    EXPECT_EQ(insight->Popup()->CurrentItem(), "Print=procedure ()");
    Key(Qt::Key_Return);
    EXPECT_FALSE(insight->PopupShown());
    EXPECT_EQ(CaretLine(), " d p.Print()");
    EXPECT_EQ(editor.CaretColumn(), 12);  // between the parentheses

    // A parenthesis already follows the caret, so the chosen function brings none of its own. Down
    // and Up end on the same item, and Tab chooses as Return does.
    Type({" s x=$pi|(a)"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    EXPECT_EQ(insight->Popup()->CurrentItem(), "$piece=function (plist,delimiter,...)");
    Key(Qt::Key_Down);
    Key(Qt::Key_Up);
    Key(Qt::Key_Tab);
    EXPECT_EQ(CaretLine(), " s x=$piece(a)");

    // Escape closes the list and leaves the text.
    Type({" w $zd|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    Key(Qt::Key_Escape);
    EXPECT_FALSE(insight->PopupShown());
    EXPECT_EQ(CaretLine(), " w $zd");
}

TEST_F(EditorInsightView, SettingsAndLanguages)
{
    // CodeComplete switches off both ways in: Ctrl+Space and the typed $.
    off << "CodeComplete";
    Type({" w $zd|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(insight->PopupShown());
    Key(Qt::Key_4, Qt::ShiftModifier, "$");
    QTest::qWait(20);
    EXPECT_FALSE(insight->PopupShown());
    off.clear();

    // No completion in an editor of another language.
    editor.setLexer(new QsciLexerXML(&editor));
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_FALSE(insight->PopupShown());
    // The language reads tlCOS under an XML lexer although completion stays closed, so this value
    // alone does not tell whether completion is available.
    EXPECT_EQ(insight->EditorLanguage(), tlCOS);
    editor.setLexer(new QsciLexerHTML(&editor));
    EXPECT_EQ(insight->EditorLanguage(), tlCSP);
    editor.setLexer(new TBasicLexer(&editor));
    EXPECT_EQ(insight->EditorLanguage(), tlBasic);
    Type({"Err.|"});
    Key(Qt::Key_Space, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    // Basic offers the Err object after its dot: three properties and two methods.
    EXPECT_EQ(insight->Popup()->Items().size(), 5);
}

TEST_F(EditorInsightView, Templates)
{
    Type({" fo|"});
    Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    EXPECT_EQ(insight->Popup()->Items(), (QStringList{"for=loop", "foreach=each"}));
    // Down moves from for to foreach, whose code x then replaces the typed fo.
    Key(Qt::Key_Down);
    Key(Qt::Key_Return);
    EXPECT_EQ(CaretLine(), " x");

    // An exact name (any case) inserts at once; the caret lands at the marker.
    Type({" s a=1 FOR| q"});
    Key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(insight->PopupShown());
    EXPECT_EQ(editor.Lines(), (QStringList{" s a=1 for i=1:1:n {", "} q"}));
    // The line break in the template splits the line, and the rest, " q", moves down behind the
    // closing brace. Seven characters stand before the template and ten before its marker, so the
    // caret is at column 18.
    EXPECT_EQ(editor.CaretLine(), 1);
    EXPECT_EQ(editor.CaretColumn(), 18);

    // The HTML highlighter lists the CSP templates.
    editor.setLexer(new QsciLexerHTML(&editor));
    // No CSP template starts with zz, so all of them are listed; the COS templates do not show up.
    Type({"zz|"});
    Key(Qt::Key_J, Qt::ControlModifier);
    ASSERT_TRUE(insight->PopupShown());
    EXPECT_EQ(insight->Popup()->Items(), QStringList{"csp=page"});

    off << "CodeInsight";
    // The list from the step before is still open and has to be closed, or the check below would
    // see it.
    insight->HidePopups();
    Key(Qt::Key_J, Qt::ControlModifier);
    EXPECT_FALSE(insight->PopupShown());
}

TEST_F(EditorInsightView, PieceHintFollowsTheCaret)
{
    Type({" s x=$piece|"});
    Key(Qt::Key_ParenLeft, Qt::ShiftModifier, "(");
    EXPECT_EQ(CaretLine(), " s x=$piece(");
    // The hint is not expected right after the key; the wait runs the event loop until it has come
    // up.
    QTest::qWait(600);
    ASSERT_TRUE(insight->HintShown());
    TPopupCacheHint *hint = insight->Hint();
    // The hint names all four parameters, where the completion item for $piece shortens them to
    // two and dots. Highlight counts from 1.
    EXPECT_EQ(hint->Params, (QStringList{"plist", "delimiter", "{from}", "{to}"}));
    EXPECT_EQ(hint->Highlight, 1);
    EXPECT_TRUE(hint->isVisible());

    Type({" s x=$piece(a|)"});
    Key(Qt::Key_Comma, Qt::NoModifier, ",");
    EXPECT_EQ(CaretLine(), " s x=$piece(a,)");
    QTest::qWait(600);
    // One comma stands before the caret, so the second parameter is marked, and the hint opened
    // earlier is still the one in use.
    EXPECT_EQ(hint->Highlight, 2);

    // Past the closing parenthesis the hint goes.
    Type({" s x=$piece(a,) |"});
    // The caret was moved by code and not by a key, so the test asks for the update itself.
    insight->FollowParamHint();
    EXPECT_FALSE(insight->HintShown());

    // Escape hides it; so does a click.
    Type({" s x=$piece(|"});
    ASSERT_TRUE(insight->ShowParamHint());
    Key(Qt::Key_Escape);
    EXPECT_FALSE(insight->HintShown());
    ASSERT_TRUE(insight->ShowParamHint());
    QTest::mouseClick(editor.viewport(), Qt::LeftButton);
    EXPECT_FALSE(insight->HintShown());

    off << "ParametersHint";
    EXPECT_FALSE(insight->ShowParamHint());
}

TEST_F(EditorInsightView, HintCases)
{
    // Highlight is the number of commas before the caret in the call, plus one: "Fmt(1,2," gives
    // 3. An empty parameter list still shows a hint, whereas $horolog shows none even with a
    // parenthesis behind it.
    struct Case {
        const char *what;
        QStringList lines;
        bool shown;
        QStringList params;
        int highlight;
    } cases[] = {
        {"a method's argument list", {" s p=##class(Sample.Person).%New()", " d p.Print(|"}, true, {}, 1},
        {"a label with no formal list", {"Run q", " d Run(|"}, true, {}, 1},
        {"a label's formal list, third argument", {"Fmt(a,b,c) q", " w $$Fmt(1,2,|"}, true, {"a", "b", "c"}, 3},
        {"a system variable", {" w $horolog(|"}, false, {}, 1},
    };
    for (const Case &c : cases) {
        insight->HidePopups();
        Type(c.lines);
        EXPECT_EQ(insight->ShowParamHint(), c.shown) << c.what;
        if (!c.shown) {
            continue;
        }
        EXPECT_EQ(insight->Hint()->Params, c.params) << c.what;
        EXPECT_EQ(insight->Hint()->Highlight, c.highlight) << c.what;
        if (c.params.isEmpty()) {
            // With no parameters the hint shows a fixed text, measured in bold with 10 pixels to
            // spare.
            QFont bold = insight->Hint()->Font;
            bold.setBold(true);
            const QFontMetrics fm(bold);
            EXPECT_EQ(insight->Hint()->HintWidth, fm.horizontalAdvance(TPopupCacheHint::NoParametersText) + 10)
                << c.what;
        }
    }
}

TEST(PopupCacheHint, MeasuringWrappingAndScreenEdge)
{
    TPopupCacheHint hint;
    // A fixed width replaces the real screen's, so the expected numbers hold on any machine.
    hint.ScreenWidth = [] { return 800; };
    // Parts are measured in bold whichever is highlighted, so the window keeps its size as the
    // highlight moves.
    QFont bold = hint.Font;
    bold.setBold(true);
    const QFontMetrics fm(bold);
    const int a = fm.horizontalAdvance("alpha"), b = fm.horizontalAdvance("beta"), g = fm.horizontalAdvance("gamma");

    // The comma inside f(x,y) does not split it; commas outside parentheses do.
    hint.SetParams("alpha,f(x,y),beta");
    EXPECT_EQ(hint.Params, (QStringList{"alpha", "f(x,y)", "beta"}));
    EXPECT_EQ(hint.MaxWidth, 800);
    EXPECT_EQ(hint.HintWidth, a + 4 + fm.horizontalAdvance("f(x,y)") + 4 + b + 4 + 4);
    EXPECT_EQ(hint.HintHeight, fm.height() + 4);

    // Narrower than two parts: one per line, as wide as the widest line.
    hint.MaxWidth = std::max({a, b, g}) + 5;
    hint.SetParams("alpha,beta,gamma");
    EXPECT_EQ(hint.HintHeight, 3 * (fm.height() + 4));
    EXPECT_EQ(hint.HintWidth, std::max({a + 4, b + 4, g + 8}));

    // Near the right edge the window moves left to end at it.
    hint.MaxWidth = 800;
    // The size is worked out in SetParams, so it has to be called again after MaxWidth changes.
    hint.SetParams("alpha,beta");
    hint.Position = QPoint(790, 100);
    hint.ShowHint(1);
    EXPECT_TRUE(hint.Shown);
    // The right edge is kept at 800 by moving x left from 790; y lies 2 below the given position.
    EXPECT_EQ(hint.geometry(), QRect(800 - hint.HintWidth, 102, hint.HintWidth, hint.HintHeight));

    // An index past the last part hides it.
    hint.ShowHint(3);
    EXPECT_FALSE(hint.Shown);
}
