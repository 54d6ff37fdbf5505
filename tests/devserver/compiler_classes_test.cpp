// The class compiler as the studio runs it: CompileList^%apiOBJ in a terminal request, the
// result read from the third argument.

#include "dictionary_fixture.h"

#include "devserver/library/namedblobs.h"
#include "devserver/library/reportblobs.h"
#include "devserver/seed/classtext.h"

#include <algorithm>

namespace {

class CompilerTest : public dicttest::DictionaryFixture
{
protected:
    void define(const QByteArray &classText) { devserver::ClassText::write(*store, "USER", classText); }
    // Compiles as the studio does; returns the terminal text, the result in `result`.
    QByteArray compile(const QByteArray &classList, QByteArray &result)
    {
        const QByteArray text = terminal("d CompileList^%apiOBJ(\"" + classList + "\",\"ck\",.MArCompileResult)");
        result = eval("MArCompileResult");
        exec("k MArCompileResult");
        return text;
    }
    QList<QByteArray> storageValues(const QByteArray &cls)
    {
        QList<QByteArray> values;
        const QByteArray d =
            "##class(%Dictionary.ClassDefinition).%OpenId(\"" + cls + "\").Storages.GetAt(1).Data.GetAt(1)";
        const int n = eval(d + ".Values.Count()").toInt();
        for (int i = 1; i <= n; ++i)
            values.append(eval(d + ".Values.GetAt(" + QByteArray::number(i) + ").Value"));
        return values;
    }
};

TEST_F(CompilerTest, ErrorsAreReportedOneLineEachWithANonZeroResult)
{
    define(R"(
class Test.Orphan
  Super = Test.Nowhere
class Test.BadType
  Super = %Persistent
  property Owner
    Type = Test.Ghost
class Test.Twice
  Super = %RegisteredObject
  property Name
    Type = %String
  property NAME
    Type = %String
class Test.Fine
  Super = %RegisteredObject
)");
    const struct
    {
        const char *classes;
        const char *result;
        QList<QByteArray> lines;
    } cases[] = {
        {"Test.Orphan", "1", {"ERROR #5373: Class 'Test.Nowhere', used by 'Test.Orphan:superclass', does not exist"}},
        {"Test.BadType",
         "1",
         {"ERROR #5373: Class 'Test.Ghost', used by 'Test.BadType:property:Owner', does not exist"}},
        {"Test.Twice", "1", {"ERROR #5130: Member 'Name' of 'Properties' duplicates 'NAME' in class 'Test.Twice'"}},
        {"Test.Missing", "1", {"ERROR #5351: Class 'Test.Missing' does not exist"}},
        {"Test.Orphan,Test.Fine.cls", "1", {"Compiling class Test.Fine", "Detected 1 errors during compilation"}},
        {"Test.Fine", "0", {"Compiling class Test.Fine", "Compilation finished successfully"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.classes);
        QByteArray result;
        const QByteArray text = compile(c.classes, result);
        EXPECT_EQ(result, c.result);
        for (const QByteArray &line : c.lines)
            EXPECT_TRUE(text.contains("\r\n" + line)) << text.constData();
        // Every line goes out after CR LF: the studio starts a new line at each.
        EXPECT_TRUE(text.startsWith("\r\nCompilation started on ")) << text.constData();
    }
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Fine\"))"), "1");
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Orphan\"))"), "0");
}

TEST_F(CompilerTest, PersistentClassGetsDefaultStorageThatGrowsWithItsProperties)
{
    define(R"(
class Test.Car
  Super = %Persistent
  property Make
    Type = %String
    SequenceNumber = 1
  property Year
    Type = %Integer
    SequenceNumber = 2
  property Age
    Type = %Integer
    Calculated = 1
  property Scratch
    Type = %String
    Transient = 1
)");
    exec("s ^oddDEF(\"Test.Car\",63)=\"60000,100\"");
    QByteArray result;
    compile("Test.Car", result);
    ASSERT_EQ(result, "0");
    const QByteArray s = "##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Car\").Storages.GetAt(1)";
    EXPECT_EQ(list("$lb(" + s + ".Name," + s + ".Type," + s + ".DataLocation," + s + ".IdLocation," + s
                   + ".IndexLocation," + s + ".StreamLocation," + s + ".DefaultData)"),
              (QList<QByteArray>{"Default", "%Library.CacheStorage", "^Test.CarD", "^Test.CarD", "^Test.CarI",
                                 "^Test.CarS", "CarDefaultData"}));
    EXPECT_EQ(storageValues("Test.Car"), (QList<QByteArray>{"%%CLASSNAME", "Make", "Year"}));
    // The compiler leaves the time stamp the studio compares alone.
    EXPECT_EQ(eval("^oddDEF(\"Test.Car\",63)"), "60000,100");

    // A new property joins at the end; the stored positions of the others stay.
    exec("s p=##class(%Dictionary.PropertyDefinition).%New(\"Test.Car:Color\"),p.Type=\"%String\" "
         "s c=##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Car\") d c.Properties.Insert(p) s sc=c.%Save()");
    ASSERT_EQ(eval("sc"), "1");
    compile("Test.Car", result);
    ASSERT_EQ(result, "0");
    EXPECT_EQ(storageValues("Test.Car"), (QList<QByteArray>{"%%CLASSNAME", "Make", "Year", "Color"}));
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Car\").Storages.Count()"), "1");
}

TEST_F(CompilerTest, NamesTakeTheLettersOfTheCodePage)
{
    // "\xE0ge" and "\xC2\xEE\xE7\xF0\xE0\xF1\xF2" are Cyrillic in windows-1251, the server's
    // code page: a property and a method named with them compile (the method's code reads the
    // property), and a local named with them is set and read.
    define("\nclass Test.Anketa\n  Super = %Persistent\n  property \xE0ge\n    Type = %Integer\n"
           "  method \xC2\xEE\xE7\xF0\xE0\xF1\xF2\n    ReturnType = %Integer\n    |  q ..\xE0ge+1\n");
    QByteArray result;
    compile("Test.Anketa", result);
    ASSERT_EQ(result, "0");
    EXPECT_EQ(storageValues("Test.Anketa"), (QList<QByteArray>{"%%CLASSNAME", "\xE0ge"}));
    exec("s \xE8\xEC\xFF=41");
    EXPECT_EQ(eval("\xE8\xEC\xFF+1"), "42");
    // A byte that is no letter there still ends a name.
    EXPECT_EQ(eval("\xE8\xEC\xFF_\"\xAB\""), "41\xAB");
    EXPECT_THROW(exec("s \xE8\xAB=1"), std::exception);
}

TEST_F(CompilerTest, SerialAndSqlStoragesAndInheritedProperties)
{
    define(R"(
class Test.Point
  Super = %SerialObject
  property X
    Type = %Integer
    SequenceNumber = 1
  property Y
    Type = %Integer
    SequenceNumber = 2
class Test.Base
  Super = %Persistent
  property Code
    Type = %String
class Test.Derived
  Super = Base
  property Where
    Type = Point
class Test.Mapped
  Super = %Persistent
  storage SqlStore
    Type = %CacheSQLStorage
)");
    QByteArray result;
    compile("Test.Point,Test.Base,Test.Derived,Test.Mapped", result);
    ASSERT_EQ(result, "0");
    const QByteArray point = "##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Point\").Storages.GetAt(1)";
    EXPECT_EQ(list("$lb(" + point + ".Type," + point + ".State)"),
              (QList<QByteArray>{"%Library.CacheSerialState", "PointState"}));
    EXPECT_EQ(storageValues("Test.Point"), (QList<QByteArray>{"X", "Y"}));
    EXPECT_EQ(storageValues("Test.Derived"), (QList<QByteArray>{"%%CLASSNAME", "Code", "Where"}));
    // A storage the class maps itself is not touched.
    const QByteArray mapped = "##class(%Dictionary.ClassDefinition).%OpenId(\"Test.Mapped\").Storages";
    EXPECT_EQ(list("$lb(" + mapped + ".Count()," + mapped + ".GetAt(1).Name," + mapped + ".GetAt(1).Data.Count())"),
              (QList<QByteArray>{"1", "SqlStore", "0"}));
}

// Method code is checked as a routine's lines are: macros of the inherited include files and
// of the method's own defines expand, `#if 0` blocks are left out, comments and strings may hold
// anything; each fault is one line naming the class, the method and the line within it.
TEST_F(CompilerTest, MethodCodeIsCheckedLineByLine)
{
    define(R"(
class Test.Sound
  Super = %Library.TMFormClass
  method Build
    | #define LOCAL(%a) s %a=$$$OK
    |  $$$STARTBINDING
    |  $$$CREATECONTROL(%TMEdit,..Edit1,..Form,$$$TLVCLParentAddress,0)
    |  $$$LOCAL(x) ; $$$NotUsedInAComment
    |  s y="$$$NotAMacroInAString (" w !,y
    | #if 0
    |  this is not code ((
    | #endif
    | lbl $$$FINISHBINDING q
  method Twice
    CodeMode = expression
    | $$$OK*2
class Test.Faults
  Super = %Library.TMFormClass
  method Unknown
    |  s x=1
    |  frobnicate x
  method Quote
    |  s x="abc
  method Paren
    |  s x=$l("abc"
  method Undefined
    |  q $$$Nowhere
  method Expression
    CodeMode = expression
    | 1+(2
  method Basic
    Language = basic
    | this is Basic code ((
)");
    QByteArray result;
    QByteArray text = compile("Test.Sound", result);
    EXPECT_EQ(result, "0") << text.constData();
    EXPECT_FALSE(text.contains("ERROR")) << text.constData();
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Sound\"))"), "1");

    text = compile("Test.Faults", result);
    EXPECT_EQ(result, "5") << text.constData();
    const struct
    {
        const char *place;
        const char *line;
    } faults[] = {
        {"Unknown+2", "frobnicate x"},
        {"Quote+1", "s x=\"abc"},
        {"Paren+1", "s x=$l(\"abc\""},
        {"Undefined+1", "q $$$Nowhere"},
        {"Expression+1", "1+(2"},
    };
    QList<QByteArray> errorLines;
    for (const QByteArray &line : text.split('\n'))
        if (line.startsWith("ERROR"))
            errorLines.append(line.trimmed());
    ASSERT_EQ(errorLines.size(), std::size(faults)) << text.constData();
    for (const auto &f : faults) {
        SCOPED_TRACE(f.place);
        const QByteArray prefix = "ERROR: Test.Faults.cls(" + QByteArray(f.place) + ") : ";
        const bool found = std::any_of(errorLines.begin(), errorLines.end(), [&](const QByteArray &l) {
            return l.startsWith(prefix) && l.endsWith(" : " + QByteArray(f.line));
        });
        EXPECT_TRUE(found) << text.constData();
    }
    EXPECT_TRUE(text.contains("Macro 'Nowhere' is not defined")) << text.constData();
    EXPECT_EQ(eval("$d(^oddCOM(\"Test.Faults\"))"), "0");
}

// A system class is mapped from a read-only database: Delete^%apiOBJ answers the write's error
// for it, leaves its definition and compiled form, and still deletes the other classes named.
TEST_F(CompilerTest, DeleteRefusesSystemClassesAndDeletesTheOthers)
{
    define("class Test.Gone\n  Super = %RegisteredObject\n");
    QByteArray result;
    compile("Test.Gone", result);
    ASSERT_EQ(result, QByteArray("0"));
    const QByteArray stored =
        "($d(^oddDEF(\"%Library.RegisteredObject\"))>0)_($d(^oddCOM(\"%Library.RegisteredObject\"))>0)";
    ASSERT_EQ(eval(stored), QByteArray("11"));
    for (const char *call : {"d Delete^%apiOBJ(\"%Library.RegisteredObject,Test.Gone\")",
                             "s sc=$$Delete^%apiOBJ(\"%RegisteredObject.cls\")"}) {
        SCOPED_TRACE(call);
        const QByteArray text = terminal(call);
        EXPECT_TRUE(text.contains("ERROR #5002: ObjectScript error: <PROTECT> ^oddDEF(\"%Library.RegisteredObject\")"))
            << text.constData();
        EXPECT_EQ(eval(stored), QByteArray("11"));
    }
    EXPECT_EQ(eval("$system.Status.IsOK(sc)"), QByteArray("0"));
    EXPECT_EQ(eval("$d(^oddDEF(\"Test.Gone\"))_$d(^oddCOM(\"Test.Gone\"))"), QByteArray("00"));
    // What extends it still compiles.
    define("class Test.After\n  Super = %RegisteredObject\n");
    compile("Test.After", result);
    EXPECT_EQ(result, QByteArray("0"));
}

TEST_F(CompilerTest, VersionTextCarriesTheConfiguredVersionAsFourthWord)
{
    for (const QByteArray &version : {QByteArray("5.0"), QByteArray("4.1")}) {
        env.serverVersion = version;
        EXPECT_EQ(eval("$p($$GetVersion^%apiOBJ(),\" \",4)"), version);
    }
}

} // namespace

TEST_F(CompilerTest, AFormClassKeepsEachReportOfItsDesignInANamedBlob)
{
    // Sales names its report by Data and spans two lines and two design pieces; Stock has none
    // and goes by its name; a string ReportForm and an empty block make no blob; "end" inside a
    // collection does not close the report component.
    define(R"(
class User.F
  Super = %Library.TMFormClass
  method DesignDefinition
    | #if 0
    |  ;object DesignForm: TDesignForm
    |  ;  object FReport1: CFReport
    |  ;    Data = 'Sales'
    |  ;    Items = <
    |  ;      item
    |  ;        Name = 'x'
    |  ;      end>
    |  ;    ReportForm = {
    |  ;      4B52
    | #endif
  method DesignDefinition1
    | #if 0
    |  ;      5054}
    |  ;  end
    |  ;  object Stock: CCompositeReport
    |  ;    ReportForm = {0102}
    |  ;  end
    |  ;  object Named: CFReport
    |  ;    ReportForm = 'Other'
    |  ;  end
    |  ;  object Empty: CFReport
    |  ;    ReportForm = {}
    |  ;  end
    |  ;end
    | #endif
)");
    QByteArray result;
    compile("User.F", result);
    EXPECT_EQ(result, "0");
    const auto blob = [&](const QByteArray &name) {
        return eval("$d(^BLOB(\"" + name + "\"))");
    };
    EXPECT_EQ(blob("User.F.TLVReport.Sales"), "10");
    EXPECT_EQ(blob("User.F.TLVReport.Stock"), "10");
    EXPECT_EQ(blob("User.F.TLVReport.Named"), "0");
    EXPECT_EQ(blob("User.F.TLVReport.Other"), "0");
    EXPECT_EQ(blob("User.F.TLVReport.Empty"), "0");
    const auto content = [&](const QByteArray &name) {
        const auto id = devserver::library::namedBlobId(*store, "USER", name);
        return id ? devserver::library::blobContent(*store, "USER", *id).value_or("?") : QByteArray("none");
    };
    EXPECT_EQ(content("User.F.TLVReport.Sales"), "KRPT");
    EXPECT_EQ(content("User.F.TLVReport.Stock"), QByteArray("\x01\x02", 2));
    const auto reports = devserver::library::designReports(
        {"object DesignForm: TDesignForm", "  object FReport1: CFReport", "    Data = 'It''s'",
         "    ReportForm = {", "      4B52", "      5054}", "  end", "end"});
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].first, "It's");
    EXPECT_EQ(reports[0].second, "KRPT");
}
