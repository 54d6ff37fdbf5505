/*
 * Checks the ObjectScript that TDFMAnalyzer writes into a class: creation lines, property
 * assignments, handler stubs, fixed members and the splitting of a long Initialization. Typically
 * a test builds an in-memory class, joins form lines with Text, runs Generate and reads the result
 * back through Code, PropertyLines or the member lists. Expected lines are compared as exact text,
 * so even a changed space fails. Generate changes the class it is given, so members that should be
 * kept, replaced or removed must be added before the call. The splitting and report tests call
 * their analyzer methods directly, without Generate.
 */
#include "formdesign/generator/dfmanalyzer.h"

#include "classmodel/cacheclass.h"
#include "formgenerator/generatortext.h"

#include <gtest/gtest.h>

namespace {


// The class is marked as loaded and has no method loader, so a test works with the members it adds
// itself. The version shows in the output: with 5 the form's class is written as %Library.TMForm,
// with 3 as %TMForm.
std::unique_ptr<TCacheClass> FormClass(int version = 5)
{
    auto cls = std::make_unique<TCacheClass>();
    cls->SetName("Demo.Sample");
    cls->CacheVersion = version;
    cls->Loaded = true;
    cls->MethodLoader = nullptr;
    return cls;
}


// The property lines of Initialization: between the creation section and the closing lines.
TByteLines PropertyLines(TCacheClass &cls)
{
    TByteLines code = Code(cls, "Initialization");
    // A missing line makes indexOf return -1, which + 1 turns into 0, so from > 0 also proves that
    // the opening line was found. For SampleForm in the macro layout the opening line has index 13
    // and the closing one 16, so from is 14 and mid(14, 2) gives the two property lines.
    const qsizetype from = code.indexOf(" s MApplication.ClientState=\"NoWait\"") + 1;
    // If the closing line is missing, to is -1 and the marker is returned. Equal from and to is a
    // valid layout without property lines and gives an empty list, so a case that expects no lines
    // cannot pass on a broken Initialization. When the analyzer's third argument is false, the Add
    // lines of menu items also follow NoWait and would fall into this slice.
    const qsizetype to = code.lastIndexOf(" s MApplication.ClientState=\"Wait\"");
    return from > 0 && to >= from ? code.mid(from, to - from) : TByteLines{"<layout broken>"};
}

// Each object stands for one rule: Edit1 is a plain control with a property, Panel1 has none of
// its own and so gets a creation line but no assignment, Label1 is static inside a parent other
// than the form, and N2 is a menu item nested in another.
const QByteArrayList SampleForm = {
    "object DesignForm: TDesignForm",
    "  Left = 10",
    "  object Edit1: CEdit",
    "    Left = 8",
    "  end",
    "  object Panel1: CPanel",
    "    object Label1: CLabel",
    "      Static = True",
    "    end",
    "  end",
    "  object MainMenu1: CMainMenu",
    "    object N1: TMenuItem",
    "      object N2: TMenuItem",
    "      end",
    "    end",
    "  end",
    "end",
};

TEST(FormGenerator, SampleFormGivesTheCreationSectionLineForLine)
{
    {
        // The third constructor argument picks the layout: true gives the $$$CREATECONTROL macros
        // between STARTBINDING and FINISHBINDING, false gives plain %New calls.
        auto cls = FormClass(5);
        TDFMAnalyzer(Text(SampleForm), true, true).Generate(*cls);
        // Menu items are created with the form as parent even when nested, so N2 names ..Form and
        // not ..N1; the nesting comes afterwards from the Add lines, which need both objects to
        // exist. Label1 is created under Panel1 as an element of StaticControl, and its last macro
        // argument is 1 where the other controls have 0. Its Static = True gives no assignment.
        const TByteLines expected = {
            " s MApplication.ClientState=\"Loading\", %MApplication=MApplication ",
            " d ..LoadResources()",
            " $$$STARTBINDING",
            " $$$CREATECONTROL(%Library.TMForm,..Form,0,TLVCLParentAddress,0)",
            " $$$CREATECONTROL(%TMEdit,..Edit1,..Form,0,0)",
            " $$$CREATECONTROL(%TMPanel,..Panel1,..Form,0,0)",
            " $$$CREATECONTROL(%TMLabel,..StaticControl(\"Label1\"),..Panel1,0,1)",
            " $$$CREATECONTROL(%TMMainMenu,..MainMenu1,..Form,0,0)",
            " $$$CREATECONTROL(%TMMenuItem,..N1,..Form,0,0)",
            " $$$CREATECONTROL(%TMMenuItem,..N2,..Form,0,0)",
            " $$$FINISHBINDING",
            " d ..MainMenu1.Items.Add(..N1)",
            " d ..N1.Add(..N2)",
            " s MApplication.ClientState=\"NoWait\"",
            " d ..Form.SetMultiProperty($lb(\"Left\"),$lb(10),$lb(0))",
            " d ..Edit1.SetMultiProperty($lb(\"Left\"),$lb(8),$lb(0))",
            " s MApplication.ClientState=\"Wait\"",
            " q",
        };
        EXPECT_EQ(Code(*cls, "Initialization"), expected);
        EXPECT_EQ(cls->Methods.FindName("Initialization")->FormalSpec, "initvalue:%String=\"\"");
        EXPECT_EQ(cls->Methods.FindName("Initialization")->PublicList, "MApplication");
        EXPECT_EQ(cls->Properties.FindName("Form")->Type, "%Library.TMForm");
        EXPECT_EQ(cls->Properties.FindName("Edit1")->Type, "%TMEdit");
        EXPECT_EQ(cls->Properties.FindName("N2")->Type, "%TMMenuItem");
        EXPECT_EQ(cls->Properties.FindName("Label1"), nullptr) << "a static control has no property";
        // Static controls share this one multidimensional property, with the control's name as the
        // subscript, which is why Label1 needs no property of its own.
        EXPECT_TRUE(cls->Properties.FindName("StaticControl")->MultiDimensional);
        EXPECT_EQ(cls->Properties.FindName("KestrinDesignVersion")->InitialExpression, "3");
    }
    {
        auto cls = FormClass(5);
        TDFMAnalyzer(Text(SampleForm), true, false).Generate(*cls);
        // Here NoWait comes directly after the last %New, ahead of the Add lines, while the macro
        // layout puts it after them. A child is passed its parent's Address, so the parent must be
        // created first.
        const TByteLines expected = {
            " s MApplication.ClientState=\"Loading\", %MApplication=MApplication ",
            " d ..LoadResources()",
            " s ..Form=##class(%Library.TMForm).%New(initvalue)",
            " s ..Edit1=##class(%TMEdit).%New($lb(..Form.Address,0))",
            " s ..Panel1=##class(%TMPanel).%New($lb(..Form.Address,0))",
            " s ..StaticControl(\"Label1\")=##class(%TMLabel).%New($lb(..Panel1.Address,0))",
            " s ..MainMenu1=##class(%TMMainMenu).%New($lb(..Form.Address,0))",
            " s ..N1=##class(%TMMenuItem).%New($lb(..Form.Address,0))",
            " s ..N2=##class(%TMMenuItem).%New($lb(..Form.Address,0))",
            " s MApplication.ClientState=\"NoWait\"",
            " d ..MainMenu1.Items.Add(..N1)",
            " d ..N1.Add(..N2)",
            " d ..Form.SetMultiProperty($lb(\"Left\"),$lb(10),$lb(0))",
            " d ..Edit1.SetMultiProperty($lb(\"Left\"),$lb(8),$lb(0))",
            " s MApplication.ClientState=\"Wait\"",
            " q",
        };
        EXPECT_EQ(Code(*cls, "Initialization"), expected);
    }
    {
        auto cls = FormClass(3);
        TDFMAnalyzer(Text(SampleForm), true, false).Generate(*cls);
        // Index 2 is the form's creation line, because this layout has no STARTBINDING line after
        // LoadResources.
        EXPECT_EQ(Code(*cls, "Initialization")[2], " s ..Form=##class(%TMForm).%New(initvalue)");
        EXPECT_EQ(cls->Properties.FindName("Form")->Type, "%TMForm");
        EXPECT_EQ(cls->Properties.FindName("KestrinDesignVersion")->Type, "%String");
    }
}

TEST(FormGenerator, FixedMembers)
{
    auto cls = FormClass();
    // The class starts with a mix of members: an OnCreate with user code, which must survive, and
    // Initialization3 and NotebookPage7, whose numbered names belong to the generator. The new
    // form needs neither of those two, so both must be gone afterwards.
    TCacheMethod *onCreate = cls->AddMethod("OnCreate");
    onCreate->Code = {" s x=1", " q $$$OK"};
    cls->AddMethod("Initialization3")->Code = {" q"};
    cls->AddProperty("NotebookPage7");
    TDFMAnalyzer(Text({"object DesignForm: TDesignForm", "end"}), true, true).Generate(*cls);

    EXPECT_EQ(Code(*cls, "OnCreate"), TByteLines({" s x=1", " q $$$OK"})) << "an existing OnCreate stays";
    EXPECT_EQ(cls->Methods.FindName("Initialization3"), nullptr);
    EXPECT_EQ(cls->Properties.FindName("NotebookPage7"), nullptr);
    EXPECT_EQ(Code(*cls, "Destroy"), TByteLines{" q"});
    // The generated constructor returns at once if initvalue is undefined or empty, so the form is
    // built only for a real value. Initialization must run before OnCreate, since user code there
    // may use the controls. SetContainer runs only when OnCreate returned $$$OK, and the status is
    // passed on to the caller.
    EXPECT_EQ(Code(*cls, "%OnNew"),
              TByteLines({" ; n result", " i $d(initvalue)=0 q $$$OK", " i initvalue=\"\" q $$$OK",
                          " d ..Initialization(initvalue)", " s result=..OnCreate(initvalue)",
                          " i result'=$$$OK  d", " e  d ..Form.SetContainer(+##this)", " q result"}));
    EXPECT_EQ(cls->Methods.FindName("%OnNew")->ReturnType, "%Status");
    // A form without properties still gets both ClientState lines, now next to each other.
    EXPECT_EQ(Code(*cls, "Initialization"),
              TByteLines({" s MApplication.ClientState=\"Loading\", %MApplication=MApplication ",
                          " d ..LoadResources()", " $$$STARTBINDING",
                          " $$$CREATECONTROL(%Library.TMForm,..Form,0,TLVCLParentAddress,0)", " $$$FINISHBINDING",
                          " s MApplication.ClientState=\"NoWait\"", " s MApplication.ClientState=\"Wait\"", " q"}));
    // Initialization calls LoadResources on its second line, so the method must exist even for an
    // empty form.
    EXPECT_NE(cls->Methods.FindName("LoadResources"), nullptr);

    // Without its own OnCreate the class gets one.
    auto fresh = FormClass();
    TDFMAnalyzer(Text({"object DesignForm: TDesignForm", "end"}), true, true).Generate(*fresh);
    EXPECT_EQ(Code(*fresh, "OnCreate"), TByteLines{" q $$$OK"});
}

TEST(FormGenerator, FormTextWithFontGivesTwoBatchesAndTwoWarnings)
{
    auto cls = FormClass();
    TDFMAnalyzer analyzer(Text({"object DesignForm: TDesignForm", "  Caption = 'Main'", "  ClientHeight = 200",
                                "  Font.Charset = DEFAULT_CHARSET", "  Font.Color = clWindowText",
                                "  Font.Height = -11", "  Font.Name = 'MS Sans Serif'", "  Font.Style = []", "end"}),
                          true, true);
    analyzer.Generate(*cls);
    // Names are grouped by the path before the last dot: the five Font lines become one call on
    // ..Form.Font, which here has no third list. DEFAULT_CHARSET loses its underscore in the macro
    // name, as an underscore is the concatenation operator in ObjectScript. An empty set becomes
    // an empty $lb().
    EXPECT_EQ(PropertyLines(*cls),
              TByteLines({" d ..Form.SetMultiProperty($lb(\"Caption\",\"ClientHeight\"),$lb(\"Main\",200),$lb(0,0))",
                          " d ..Form.Font.SetMultiProperty($lb(\"Charset\",\"Color\",\"Height\",\"Name\",\"Style\"),"
                          "$lb($$$DEFAULTCHARSET,$$$clWindowText,-11,\"MS Sans Serif\",$lb()))"}));
    // ASSERT stops the test on a wrong count. The loop then checks only the start of each warning
    // and the property prefix, so the position within Initialization may change without breaking
    // the test.
    ASSERT_EQ(analyzer.Warnings().size(), 2);
    for (const QByteArray &w : analyzer.Warnings())
        EXPECT_TRUE(w.startsWith("[Warning]Initialization(") && w.contains(") Value of property TFont."))
            << w.constData();
}

// One property block of Edit1 (a CEdit) or another control, and the lines it gives.
struct ValueCase
{
    const char *what;
    QByteArrayList block;     // lines inside "object X: Class"
    const char *objectLine;
    TByteLines expected;      // property lines; empty with refused = true
    bool refused = false;
};

TEST(FormGenerator, PropertyValuesByKind)
{
    // Text from the form must never become code. Strings are rebuilt as literals: double quotes
    // are doubled, and 'Line1'#13#10'Line2' becomes "Line1"_$c(13,10)_"Line2". Values that do not
    // fit their kind have two outcomes. An unknown property, a reference to an absent component, a
    // bad float or a bad column width is left out and the rest is generated; a bad integer,
    // colour, enumeration, set member, handler, string, character or object name stops the whole
    // generation. Batches go out by path, so ..Chart1.BottomAxis comes before
    // ..Chart1.BottomAxis.Title although Increment is last in the form.
    const QList<ValueCase> cases = {
        {"integer and enumeration", {"Tag = 5", "Align = alClient"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Tag","Align"),$lb(5,"alClient"),$lb(0,0)))"}},
        {"colour identifier becomes a define", {"Color = clBtnFace"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Color"),$lb($$$clBtnFace),$lb(0)))"}},
        {"Boolean on a control", {"Visible = True"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Visible"),$lb("True"),$lb(0)))"}},
        {"set", {"Anchors = [akLeft, akTop]"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Anchors"),$lb($lb("akLeft","akTop")),$lb(0)))"}},
        {"string with codes", {"Text = 'Line1'#13#10'Line2'"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb("Line1"_$c(13,10)_"Line2"),$lb(0)))"}},
        {"string with double quotes", {R"(Text = 'Say "hi"')"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb("Say ""hi"""),$lb(0)))"}},
        {"empty string", {"Text = ''"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb(""),$lb(0)))"}},
        {"doubled apostrophe", {"Text = 'It''s'"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb("It's"),$lb(0)))"}},
        {"continued string", {"Text = ", "'Line1'#13#10 +", "'Line2'"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb("Line1"_$c(13,10)_"Line2"),$lb(0)))"}},
        {"hostile string stays a literal", {R"(Text = 'a" k ^X s b="')"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("Text"),$lb("a"" k ^X s b="""),$lb(0)))"}},
        {"character as code", {"PasswordChar = #42"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("PasswordChar"),$lb($c(42)),$lb(0)))"}},
        {"character quoted", {"PasswordChar = '\"'"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("PasswordChar"),$lb(""""),$lb(0)))"}},
        {"float", {"Value = 1.5"}, "object Num1: CNumberEdit",
         {R"( d ..Num1.SetMultiProperty($lb("Value"),$lb(1.5),$lb(0)))"}},
        {"handler", {"OnClick = Edit1Click"}, "object Edit1: CEdit",
         {R"( d ..Edit1.SetMultiProperty($lb("OnClick"),$lb($lb(##this,"Edit1Click")),$lb(0)))"}},
        {"unknown property is skipped", {"Nonsense = 1"}, "object Edit1: CEdit", {}},
        {"string list with a long last item",
         {"Items.Strings = (", "'a'", "'b''c'", "", "'long' +", "'er')"}, "object List1: CListBox",
         {R"( d ..List1.Items.SetMultiProperty($lb("Strings"),$lb("a"_$C(13,10)_"b'c"_$C(13,10)_"long"_"er")))"}},
        {"three dots grouped by the path before the last",
         {"BottomAxis.Title.Caption = 'Year'", "BottomAxis.Title.Angle = 90", "BottomAxis.Increment = 2"},
         "object Chart1: CChart",
         {R"( d ..Chart1.BottomAxis.SetMultiProperty($lb("Increment"),$lb(2)))",
          R"( d ..Chart1.BottomAxis.Title.SetMultiProperty($lb("Caption","Angle"),$lb("Year",90)))"}},
        {"collection", {"Columns = <", "item", "Width = 50", "end", "item", "Width = 80", "end>"},
         "object ListView1: CListView",
         {" n item s item=..ListView1.Columns.Add()", R"( d item.SetMultiProperty($lb("Width"),$lb(50),$lb(0)))",
          " n item s item=..ListView1.Columns.Add()", R"( d item.SetMultiProperty($lb("Width"),$lb(80),$lb(0)))"}},
        {"empty collection", {"Columns = <>"}, "object ListView1: CListView", {}},
        {"column widths", {"ColWidths = (", "64", "64", "64)"}, "object Grid1: CStringGrid",
         {R"( d ..Grid1.SetMultiProperty($lb("ColWidths"),$lb($lb(64,64,64)),$lb(0)))"}},
        {"hostile column widths are not assigned", {"ColWidths = (", "64", "1) k ^X)"}, "object Grid1: CStringGrid",
         {}},
        {"reference to a component outside the form is not assigned", {"PopupMenu = Elsewhere"},
         "object Edit1: CEdit", {}},
        {"hostile float is not assigned", {"Value = 1) k ^X"}, "object Num1: CNumberEdit", {}},
        {"hostile integer", {"Color = 1) k ^X"}, "object Edit1: CEdit", {}, true},
        {"hostile define", {"Color = cl\"X"}, "object Edit1: CEdit", {}, true},
        {"hostile enumeration", {"Align = al\") k ^X"}, "object Edit1: CEdit", {}, true},
        {"hostile set member", {"Anchors = [akLeft, \") k ^X]"}, "object Edit1: CEdit", {}, true},
        {"hostile handler", {"OnClick = X\") k ^X"}, "object Edit1: CEdit", {}, true},
        {"handler with underscore", {"OnClick = Edit_Click"}, "object Edit1: CEdit", {}, true},
        {"not a string", {"Text = abc"}, "object Edit1: CEdit", {}, true},
        {"object name with underscore", {}, "object Edit_1: CEdit", {}, true},
        {"hostile character", {"PasswordChar = #4x"}, "object Edit1: CEdit", {}, true},
    };
    for (const ValueCase &c : cases) {
        SCOPED_TRACE(c.what);
        QByteArrayList lines = {"object DesignForm: TDesignForm", c.objectLine};
        for (const QByteArray &line : c.block)
            lines << "  " + line;
        // The first end closes the control, the second the form.
        lines << "end" << "end";
        auto cls = FormClass();
        // Keep and the old Initialization give a refused run something to damage. In a successful
        // run the old Initialization body must be replaced, which PropertyLines would show as a
        // broken layout if it were not.
        cls->AddMethod("Keep")->Code = {" q 1"};
        cls->AddMethod("Initialization")->Code = {" s old=1", " q"};
        // The copy has to be taken before Generate, because it is the reference for the unchanged
        // class.
        auto before = FormClass();
        before->CopyFrom(*cls);
        TDFMAnalyzer analyzer(Text(lines), true, true);
        if (c.refused) {
            try {
                analyzer.Generate(*cls);
                // Reached only when Generate did not throw. The catch then also pins the message,
                // so an EFormError raised for another reason does not count as the expected
                // refusal.
                ADD_FAILURE() << "generated";
            } catch (const EFormError &e) {
                EXPECT_TRUE(e.message().contains(QStringLiteral("cannot be written as server code"))) << e.what();
            }
            // Refusal is all or nothing: no method may be added, lost or altered. The count is
            // asserted first because the loop indexes both lists with the same i.
            ASSERT_EQ(cls->Methods.Count(), before->Methods.Count());
            for (int i = 0; i < cls->Methods.Count(); ++i)
                EXPECT_EQ(cls->Methods[i], before->Methods[i]);
            EXPECT_EQ(cls->Properties.Count(), before->Properties.Count());
            continue;
        }
        analyzer.Generate(*cls);
        EXPECT_EQ(PropertyLines(*cls), c.expected);
    }
}

TEST(FormGenerator, HandlerMethods)
{
    auto cls = FormClass();
    // OldClick is already in the class, so naming it as a handler must leave its body alone; only
    // the missing Button1Click is generated.
    TCacheMethod *existing = cls->AddMethod("OldClick");
    existing->FormalSpec = "Args:%String";
    existing->Code = {" s ^done=1", " q"};
    TDFMAnalyzer(Text({"object DesignForm: TDesignForm", "  object Button1: CButton", "    OnClick = Button1Click",
                       "  end", "  object Button2: CButton", "    OnClick = OldClick", "  end", "end"}),
                 true, true)
        .Generate(*cls);
    TCacheMethod *handler = cls->Methods.FindName("Button1Click");
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->FormalSpec, "Args:%String");
    // The stub takes its arguments packed in one list: it resolves Sender from element 1, leaves a
    // marked place for user code, then packs Sender into Args again before returning.
    EXPECT_EQ(handler->Code, TByteLines({" ; Args format: $lb(Sender)", " ; n Sender",
                                         " s Sender=##class(%TMPersistent).GetObjOref($lg(Args,1))",
                                         " ;Beginning of user code", " ;End of user code", " s Args=$lb(Sender)",
                                         " q"}));
    EXPECT_EQ(Code(*cls, "OldClick"), TByteLines({" s ^done=1", " q"}));
}

TEST(FormGenerator, StaticControlsAndNotebookPages)
{
    auto cls = FormClass();
    // This property is as it would be if Label1 had not been static before. Static = True moves
    // the control into StaticControl, so the property has to go.
    cls->AddProperty("Label1")->Type = "%TMLabel";
    TDFMAnalyzer(Text({"object DesignForm: TDesignForm", "  object Label1: CLabel", "    Static = True",
                       "    object Edit1: CEdit", "    end", "  end", "  object Label2: CLabel", "    Static = False",
                       "  end", "  object Book1: CNotebook", "    object TPage", "      Caption = ",
                       "        'a' +", "        'b'", "    end", "    object TPage", "    end", "  end",
                       "  object Book2: CNotebook", "    object TPage", "    end", "  end", "end"}),
                 true, false)
        .Generate(*cls);
    EXPECT_EQ(cls->Properties.FindName("Label1"), nullptr) << "an existing property of a static control goes";
    const TByteLines code = Code(*cls, "Initialization");
    // A child of a static control must reach its parent through the StaticControl element, as
    // there is no ..Label1. Static = False on Label2 keeps an ordinary control, and the value is
    // then assigned like other properties.
    EXPECT_TRUE(code.contains(" s ..Edit1=##class(%TMEdit).%New($lb(..StaticControl(\"Label1\").Address,0))"));
    EXPECT_TRUE(code.contains(R"( d ..Label2.SetMultiProperty($lb("Static"),$lb("False"),$lb(0)))"));
    // Pages have no name in the form text, so they are numbered through the whole form and not per
    // notebook: Book1 takes 1 and 2, and the first page of Book2 is 3. Starting again at 1 would
    // make two pages share a property.
    for (const char *page : {"NotebookPage1", "NotebookPage2", "NotebookPage3"}) {
        ASSERT_NE(cls->Properties.FindName(page), nullptr) << page;
        EXPECT_EQ(cls->Properties.FindName(page)->Type, "%TMPage");
    }
    EXPECT_EQ(cls->Properties.FindName("NotebookPage4"), nullptr);
    EXPECT_TRUE(code.contains(" s ..NotebookPage3=##class(%TMPage).%New($lb(..Book2.Address,0))"));
    EXPECT_TRUE(code.contains(R"( d ..NotebookPage1.SetMultiProperty($lb("Caption"),$lb("ab"),$lb(0)))"));
}

TEST(FormGenerator, ComponentReferences)
{
    auto cls = FormClass();
    TDFMAnalyzer(Text({"object DesignForm: TDesignForm", "  object Popup1: CPopupMenu", "  end",
                       "  object Label1: CLabel", "    Static = True", "  end", "  object Edit1: CEdit",
                       "    PopupMenu = Popup1", "  end", "  object Edit2: CEdit", "    PopupMenu = Label1", "  end",
                       "end"}),
                 true, true)
        .Generate(*cls);
    const TByteLines code = Code(*cls, "Initialization");
    // A reference is written as the object's number with a unary plus, and its flag in the third
    // list is 1 where plain values have 0. The target is found by name among the form's objects; a
    // static one is addressed through StaticControl.
    EXPECT_TRUE(code.contains(R"( d ..Edit1.SetMultiProperty($lb("PopupMenu"),$lb(+..Popup1),$lb(1)))"));
    EXPECT_TRUE(
        code.contains(R"( d ..Edit2.SetMultiProperty($lb("PopupMenu"),$lb(+..StaticControl("Label1")),$lb(1)))"));
}

TEST(FormGenerator, SplittingAtTheLimit)
{
    // 10,024 lines of 998 characters: each counts 1,000 with its line break.
    const QByteArray line(998, 'x');
    // Exactly at the limit, and one character past it on the last line (which never ends a part).
    for (const int extra : {0, 1}) {
        // The limit is 10,024 x 1,000 = 10,024,000 characters. With extra 0 the code reaches it
        // exactly; with extra 1 the last line has 999 characters and the total is 10,024,001.
        // Neither may be split, as there would be nothing left for a second part.
        SCOPED_TRACE(extra);
        auto cls = FormClass();
        TCacheMethod *init = cls->AddMethod("Initialization");
        for (int i = 0; i < 10024; ++i)
            init->Code << line;
        init->Code.last() += QByteArray(extra, 'y');
        const TByteLines before = init->Code;
        TDFMAnalyzer::SplitInitialization(*cls, *init, "initvalue");
        EXPECT_EQ(init->Code, before);
        EXPECT_EQ(cls->Methods.FindName("Initialization1"), nullptr);
    }
    // One more line past the limit closes the part and the rest goes on in Initialization1.
    auto cls = FormClass();
    TCacheMethod *init = cls->AddMethod("Initialization");
    init->FormalSpec = "initvalue:%String=\"\"";
    // The 10,025th line brings the count to 10,025,000 and closes the part, but stays in it. The q
    // added after the loop is the only line left for the next method.
    for (int i = 0; i < 10025; ++i)
        init->Code << line;
    init->Code << " q";
    TDFMAnalyzer::SplitInitialization(*cls, *init, "initvalue");
    // The two extra lines are the call of the next part and a closing q.
    ASSERT_EQ(init->Code.size(), 10025 + 2);
    EXPECT_EQ(init->Code.at(10025), " d ..Initialization1(initvalue)");
    EXPECT_EQ(init->Code.last(), " q");
    TCacheMethod *next = cls->Methods.FindName("Initialization1");
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->Code, TByteLines{" q"});
    EXPECT_EQ(next->FormalSpec, "initvalue:%String=\"\"");
    // The test never set a PublicList on the first method, so the splitter supplies it. The new
    // part needs it as well as the formal spec, because MApplication and initvalue must also be
    // visible there.
    EXPECT_EQ(next->PublicList, "MApplication");
}

TEST(FormGenerator, ReportNamesAndFormClassName)
{
    TDFMAnalyzer analyzer(Text({"object MyForm: TMyForm", "  object Report1: CFReport", "    ReportForm = 'Sales'",
                                "  end", "  object Report2: CFReport", "    ReportForm = {", "      0A0B}", "  end",
                                "  object Edit1: CEdit", "    ReportForm = 'NotAReport'", "  end", "end"}),
                          true, false);
    QByteArrayList names;
    analyzer.GetReportNames(names);
    // Only CFReport objects count, so the ReportForm of Edit1 is ignored. Report2 holds binary
    // data instead of a name and still gives an entry, an empty one, so the list has one element
    // per report in form order.
    EXPECT_EQ(names, QByteArrayList({"Sales", ""}));
    // The class name comes from the form's own object line, not from a control.
    EXPECT_EQ(analyzer.GetFormClassName(), "TMyForm");
}

} // namespace
