// The server classes of designed forms' controls, seeded from the class table of designed forms.

#include "dictionary_fixture.h"

#include "devserver/seed/classtext.h"
#include "devserver/seed/formserverclasses.h"
#include "platform/forms/formobject.h"

#include <gtest/gtest.h>

namespace {

// Adds one helper to the dictionary fixture, so that the tests read the seeded classes back
// through server expressions and see what a studio would see, not the text they were made from.
class FormServerClasses : public dicttest::DictionaryFixture
{
protected:
    QByteArray property(const QByteArray &cls, const QByteArray &name, const char *keyword)
    {
        // The id joins class and property with "||": for "%Library.TMEdit", "Text" and "Type" the
        // server evaluates %OpenId("%Library.TMEdit||Text").Type. The names go into the expression
        // unescaped, so they must hold no quotes.
        return eval("##class(%Dictionary.PropertyDefinition).%OpenId(\"" + cls + "||" + name + "\")." + keyword);
    }
};

TEST(FormServerClassText, PaletteClassesGetTheirPublishedPropertiesWithGroupsAndInheritance)
{
    // CEdit declares Static and becomes TMEdit, while CHelper only inherits from TControl and
    // yields no class. TMenuItem has no Static either, yet TMMenuItem is expected.
    const QByteArray table = R"(
unit library
type TColor Integer
enum TAlign alNone alClient
set TAnchors of TAnchorKind
event TNotifyEvent (Sender: TObject)
group Visual
  Align: TAlign default alNone
  Color: TColor
class TControl
  use Visual
  Tag: Integer default 0
class TEdit : TControl
  Text: String
  Anchors: TAnchors default [akLeft, akTop]
  Tag: Integer default 1
class CEdit : TEdit
  OnClick: TNotifyEvent
  Static: Boolean default False
class CHelper : TControl
class TMenuItem
  Caption: String
)";
    const QByteArray text = devserver::seed::formServerClasses(table);
    EXPECT_TRUE(text.contains("\nclass %Library.TMEdit\n")) << text.constData();
    EXPECT_TRUE(text.contains("\nclass %Library.TMMenuItem\n"));
    EXPECT_FALSE(text.contains("TMHelper")) << "a class without Static is no palette class";
    // The slice ends where TMMenuItem begins, so it relies on TMEdit being written before it.
    // Without the cut, properties of the later class would be counted as TMEdit's.
    const QByteArray edit = text.mid(text.indexOf("class %Library.TMEdit"), text.indexOf("class %Library.TMMenuItem") -
                                                                               text.indexOf("class %Library.TMEdit"));
    // Ancestors first, a group in place, a property published again at its new place.
    QList<QByteArray> names;
    // The prefix "  property " is 11 characters long, so mid(11) leaves the bare name.
    for (const QByteArray &line : edit.split('\n'))
        if (line.startsWith("  property "))
            names << line.mid(11);
    // Tag is first published in TControl, right after Color, but TEdit publishes it again after
    // Anchors. It is therefore listed once, in fifth place, not third.
    EXPECT_EQ(names, (QList<QByteArray>{"Align", "Color", "Text", "Anchors", "Tag", "OnClick", "Static"}));
    // Each string spans two lines, which ties the type to its own property: the alias TColor
    // resolves to Integer, an enum is stored as String and a set as List. Tag shows the default 1
    // of TEdit, not the 0 of TControl.
    for (const char *expected :
         {"    Type = %Library.Integer\n    Description = Color of type TColor.",
          "    Type = %Library.String\n    Description = Align of type TAlign, default alNone.",
          "    Type = %Library.List\n    Description = Anchors of type TAnchors, default [akLeft, akTop].",
          "    Type = %Library.Integer\n    Description = Tag of type Integer, default 1.",
          "    Type = %Library.Boolean\n    Description = Static of type Boolean, default False."})
        EXPECT_TRUE(edit.contains(expected)) << expected << "\n" << edit.constData();
    EXPECT_TRUE(edit.contains("  Super = %Library.TMPersistent\n"));
}

// The table is read by the studio's reader: what it refuses is never half read into classes.
TEST(FormServerClassText, ATableTheStudioRefusesSeedsNothing)
{
    // The valid table comes first to show that the header lines are accepted, so each refusal
    // below is due to the one line that differs.
    const QByteArray good = "unit library\nclass CEdit\n  Static: Boolean default False\n";
    EXPECT_TRUE(devserver::seed::formServerClasses(good).contains("class %Library.TMEdit"));
    // In turn: a misspelt keyword, an unknown type, a missing colon and an unknown group.
    for (const char *broken : {"  Static: Boolean defualt False\n", "  Static: TNoSuchType\n", "  Static Boolean\n",
                               "  use NoSuchGroup\n"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(devserver::seed::formServerClasses("unit library\nclass CEdit\n" + QByteArray(broken)),
                     EFormError);
    }
}

TEST_F(FormServerClasses, TheSeededControlClassesAreDefinedAndCompiled)
{
    for (const char *cls : {"%Library.TMEdit", "%Library.TMButton", "%Library.TMMenuItem", "%Library.TMPage",
                            "%Library.TMMainMenu", "%Library.TMLabel", "%Library.TMChart", "%Library.TMLineSeries",
                            "%Library.TMPieSeries", "%Library.TMBubbleSeries"}) {
        SCOPED_TRACE(cls);
        // $d gives 1 for a node with a value and nothing below it, so this asks for a compile
        // entry without subnodes.
        EXPECT_EQ(eval("$d(^oddCOM(\"" + QByteArray(cls) + "\"))"), "1");
        EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"" + QByteArray(cls) + "\").Super"),
                  "%Library.TMPersistent");
    }
    EXPECT_EQ(property("%Library.TMEdit", "Text", "Type"), "%Library.String");
    // A chart's series are created by the generated code: their classes have their properties.
    EXPECT_EQ(property("%Library.TMLineSeries", "SeriesColor", "Type"), "%Library.Integer");
    EXPECT_FALSE(property("%Library.TMEdit", "Text", "Description").isEmpty());
    // The generated code calls these on any control, so they are looked up on the common
    // superclass. $d may be 1, 10 or 11 here, hence the comparison with "0".
    for (const char *method : {"GetObjOref", "SetMultiProperty"})
        EXPECT_EQ(eval("$d(^oddDEF(\"%Library.TMPersistent\",\"m\",\"" + QByteArray(method) + "\"))") != "0", true)
            << method;
}

} // namespace

namespace {

TEST_F(FormServerClasses, FormClassesIncludeTheBindingMacrosAndDefinesAndTheCompilerChecksIncludes)
{
    // The include routine of form classes, named by the form base class, holds the binding
    // macros and the identifiers integer properties take.
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"%Library.TMFormClass\").IncludeCode"), "%TLVCL");
    QList<QByteArray> defined;
    // Node 0 holds the number of lines and the lines follow from 1. If the routine were absent,
    // toInt() would give 0, the loop would not run and every name below would be reported.
    const int count = eval("^|\"%SYS\"|rINC(\"%TLVCL\",0,0)").toInt();
    for (int i = 1; i <= count; ++i) {
        // A macro with parameters is cut at its bracket, so "#define NAME(x) ..." is recorded as
        // NAME. value() returns an empty word for a blank line, where an index would be out of
        // range.
        const QList<QByteArray> words = eval("^|\"%SYS\"|rINC(\"%TLVCL\",0," + QByteArray::number(i) + ")").split(' ');
        if (words.value(0) == "#define")
            defined << words.value(1).split('(').first();
    }
    for (const char *name : {"OK", "STARTBINDING", "CREATECONTROL", "FINISHBINDING", "TLVCLParentAddress",
                             "clBtnFace", "clWindowText", "DEFAULTCHARSET", "RUSSIANCHARSET", "crHandPoint"})
        EXPECT_TRUE(defined.contains(name)) << name;

    // A class below the form base compiles with the include it inherits; a class naming an
    // include that is not there gets one error line, also in the classes below it.
    devserver::ClassText::write(*store, "USER", R"(
class Test.Form
  Super = %Library.TMFormClass
class Test.Missing
  Super = %RegisteredObject
  IncludeCode = NoSuchInclude
class Test.BelowMissing
  Super = Test.Missing
)");
    // A null line means that no error may be printed at all. The last case inherits its include,
    // and the message must name the class being compiled, not the one that declares it.
    const struct
    {
        const char *cls;
        const char *result;
        const char *line;
    } cases[] = {
        {"Test.Form", "0", nullptr},
        {"Test.Missing", "1", "ERROR #5559: Include file 'NoSuchInclude', used by 'Test.Missing', does not exist"},
        {"Test.BelowMissing", "1",
         "ERROR #5559: Include file 'NoSuchInclude', used by 'Test.BelowMissing', does not exist"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cls);
        // The terminal text is cleared for each case, otherwise the error of one class could
        // satisfy or spoil the check of the next.
        out.terminal.clear();
        // The leading dot passes the variable by reference, which is how the result is still there
        // for the eval() that follows.
        exec("d CompileList^%apiOBJ(\"" + QByteArray(c.cls) + "\",\"ck\",.MArCompileResult)");
        EXPECT_EQ(eval("MArCompileResult"), c.result) << out.terminal.constData();
        if (c.line)
            EXPECT_TRUE(out.terminal.contains(c.line)) << out.terminal.constData();
        else
            EXPECT_FALSE(out.terminal.contains("ERROR")) << out.terminal.constData();
    }
}

} // namespace

#include "devserver/library/formdesignerconverter.h"

namespace {

TEST_F(FormServerClasses, TheConversionReadsAndWritesTheScratchGlobalItIsGiven)
{
    // gl holds the name of a global node with the job number as subscript, and @gl reaches that
    // node. The variable stays set for the later exec() calls.
    exec("s gl=\"^mtempTest(\"_$job_\")\" k @gl");
    exec("s @gl@(\"src\",0)=\"object DesignForm: TDesignForm\",@gl@(\"src\",1)=\"  Left = 3\"");
    exec("s @gl@(\"src\",2)=\"end\",@gl@(\"dst\",9)=\"stale\"");
    exec("d ##class(%Library.TLProject).GetWebFormDesignerFromDFM(gl)");
    // $o from "" finds the first subscript and $o from 1 the one after it, so "1" and then "" mean
    // that node 1 is the only one and the stale node 9 is gone.
    EXPECT_EQ(eval("$o(@gl@(\"dst\",\"\"))"), "1");
    EXPECT_EQ(eval("$o(@gl@(\"dst\",1))"), "") << "the nodes of an earlier run go";
    EXPECT_EQ(eval("@gl@(\"dst\",1)").toStdString(), " s MApplication.ClientState=\"Loading\", %MApplication=MApplication \r\n"
                                       " d ..LoadResources()\r\n"
                                       " s ..Form=##class(%Library.TMForm).%New(initvalue)\r\n"
                                       " s MApplication.ClientState=\"NoWait\"\r\n"
                                       " d ..Form.SetMultiProperty($lb(\"Left\"),$lb(3),$lb(0))\r\n"
                                       " s MApplication.ClientState=\"Wait\"");
    // A text the generator refuses raises its message and leaves no node; the class named with
    // the text keys the resources.
    exec("k @gl s @gl@(\"src\",0)=\"object DesignForm: TDesignForm\",@gl@(\"src\",1)=\"  Color = 1) k ^X\"");
    exec("s @gl@(\"src\",2)=\"end\"");
    // Copied as it stands, the value "1) k ^X" would close the list and add a kill command to the
    // generated code.
    EXPECT_TRUE(errorOf([&] { exec("d ##class(%Library.TLProject).GetWebFormDesignerFromDFM(gl)"); })
                    .contains("cannot be written as server code"));
    EXPECT_EQ(eval("$d(@gl@(\"dst\"))"), "0");
    // The resource key is built from the class node, the object's name and the property:
    // User.Pictures, ImageList1 and Bitmap.
    exec("k @gl s @gl@(\"class\")=\"User.Pictures\",@gl@(\"src\",0)=\"object DesignForm: TDesignForm\"");
    exec("s @gl@(\"src\",1)=\"  object ImageList1: CImageList\",@gl@(\"src\",2)=\"    Bitmap = {0A0B}\"");
    exec("s @gl@(\"src\",3)=\"  end\",@gl@(\"src\",4)=\"end\"");
    exec("d ##class(%Library.TLProject).GetWebFormDesignerFromDFM(gl)");
    EXPECT_TRUE(eval("@gl@(\"dst\",1)").contains("..Resources.GetAt(\"User.Pictures.ImageList1.Bitmap\")"))
        << eval("@gl@(\"dst\",1)").constData();
    // A name that is not a plain global reference is refused before anything runs.
    EXPECT_FALSE(errorOf([&] { exec("d ##class(%Library.TLProject).GetWebFormDesignerFromDFM(\"^x(1) k ^y\")"); })
                     .isEmpty());
}

} // namespace
