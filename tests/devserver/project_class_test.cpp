// The project class's objects: the lists and streams the studio fills, Save() into ^TLProject and
// the picture blobs, and the class methods that test and delete stored projects.
#include "lang_fixture.h"

using namespace devserver;

namespace {
using ProjectClass = langtest::LangFixture;

// The trailing blank lets a test append further commands to the same line.
const QByteArray NewProject = "s p=##class(%Library.TLProject).%New(\"P.1\") ";
}

TEST_F(ProjectClass, SaveWritesTheLayoutTheStudioReads)
{
    // Save stores these under other names: Title as AppTitle, LogoTime as AppLogoTime and
    // SingleInstance as RunSingleCopy, which read back joined as "T51".
    exec(NewProject + "s p.Title=\"T\",p.LogoTime=\"5\",p.SingleInstance=1,p.MainForm=\"A.Main\"");
    // The second element of a class entry may be left out; A.Aux is then stored with an empty
    // value, hence nothing after the slash in "F\G/".
    exec("d p.SetClassesList($lb($lb(\"A.Main\",\"F\\G\"),$lb(\"A.Aux\")))");
    exec("d p.SetAutoList($lb($lb(\"a.main\",\"M\"))),p.SetRoutinesList($lb(\"R.MAC\")),p.SetCSPList($lb($lb(\"/u\",\"C:\\u\")))");
    // SetPicturesList leaves a local array named stream with one element for each picture, and the
    // test fills the pictures through it. Only x.bmp is written, so y.bmp must get no blob.
    exec("d p.SetPicturesList($lb(\"x.bmp\",\"y.bmp\")) d stream(\"x.bmp\").Write(\"ab\"\"c\"),stream(\"x.bmp\").MoveToEnd()");
    exec("s arr=##class(%ArrayOfDataTypes).%New() d arr.SetAt(\"text\",\"id2\"),arr.SetAt(\"t1\",\"id1\")");
    exec("d p.StringTables.Clear(),p.StringTables.SetAt(arr,\"ru\") s sc=p.Save()");
    EXPECT_EQ(eval("sc"), QByteArray("1"));
    EXPECT_EQ(eval("$lg(^TLProject(\"P.1\"),1)_\"/\"_$lg(^TLProject(\"P.1\"),2)"), QByteArray("TLVP/P.1"));
    EXPECT_EQ(eval("$lg(^TLProject(\"P.1\",\"MainForm\"),2)"), QByteArray("M")) << "AUTO matched ignoring case";
    EXPECT_EQ(eval("^TLProject(\"P.1\",\"AppTitle\")_^TLProject(\"P.1\",\"AppLogoTime\")_^TLProject(\"P.1\",\"RunSingleCopy\")"),
              QByteArray("T51"));
    EXPECT_EQ(eval("^TLProject(\"P.1\",\"Classes\",\"A.Main\")_\"/\"_^TLProject(\"P.1\",\"Classes\",\"A.Aux\")"),
              QByteArray("F\\G/"));
    EXPECT_EQ(eval("^TLProject(\"P.1\",\"StringTables\",\"ru\",\"id1\")"), QByteArray("t1"));
    EXPECT_EQ(eval("^TLProject(\"P.1\",\"CSP pages\",\"/u\")"), QByteArray("C:\\u"));
    // A blob is stored in two steps: the node under "project.picture" holds an id as its next
    // subscript, and the content sits under that id.
    const QByteArray id = eval("$o(^BLOB(\"P.1.x.bmp\",\"\"))");
    EXPECT_EQ(eval("^BLOB(" + id + ",1)"), QByteArray("ab\"c"));
    EXPECT_EQ(eval("$d(^BLOB(\"P.1.y.bmp\"))"), QByteArray("0")) << "a stream never written leaves its blob alone";
    EXPECT_EQ(eval("##class(%TLProject).CheckExistsProject(\"P.1\")"), QByteArray("1"));
    // "P" is only the beginning of the stored name "P.1", so the check has to compare whole names.
    EXPECT_EQ(eval("##class(%TLProject).CheckExistsProject(\"P\")"), QByteArray("0"));

    exec("d ##class(%TLProject).Delete(\"P.1\")");
    // Delete has to clear the project, the blob's name entry and the content under its id; id was
    // read beforehand because the name entry is gone by now.
    EXPECT_EQ(eval("$d(^TLProject(\"P.1\"))_$d(^BLOB(\"P.1.x.bmp\"))_$d(^BLOB(" + id + "))"), QByteArray("000"));
    EXPECT_EQ(eval("##class(%TLProject).CheckExistsProject(\"P.1\")"), QByteArray("0"));
}

// A list too long for one request comes in parts: a second argument 1 appends, none replaces.
TEST_F(ProjectClass, ListsInPartsAppendAndAFreshCallReplaces)
{
    exec(NewProject + "d p.SetClassesList($lb($lb(\"Old.One\")))");
    // The first call has no second argument and drops Old.One; the second passes 1 and keeps A.One
    // beside A.Two.
    exec("d p.SetClassesList($lb($lb(\"A.One\",\"F\"))),p.SetClassesList($lb($lb(\"A.Two\")),1)");
    exec("d p.SetGlobalsList($lb(\"^G1\")),p.SetGlobalsList($lb(\"^G2\",\"^G3\"),1)");
    exec("d p.SetPicturesList($lb(\"a.bmp\")),p.SetPicturesList($lb(\"b.bmp\"),1)");
    // Both streams can still be written, so appending b.bmp did not discard the stream made for
    // a.bmp.
    exec("d stream(\"a.bmp\").Write(\"A\"),stream(\"b.bmp\").Write(\"B\") s sc=p.Save()");
    ASSERT_EQ(eval("sc"), QByteArray("1"));
    EXPECT_EQ(eval("$d(^TLProject(\"P.1\",\"Classes\",\"Old.One\"))"), QByteArray("0"));
    // A.One's value "F" is followed by $d of A.Two, which is 1 because the node exists even though
    // its value is empty.
    EXPECT_EQ(eval("^TLProject(\"P.1\",\"Classes\",\"A.One\")_$d(^TLProject(\"P.1\",\"Classes\",\"A.Two\"))"),
              QByteArray("F1"));
    // Each $o steps on from the item before it, so the joined result proves that all three globals
    // are there and in this order.
    EXPECT_EQ(eval("$o(^TLProject(\"P.1\",\"Globals\",\"\"))_$o(^TLProject(\"P.1\",\"Globals\",\"^G1\"))_"
                   "$o(^TLProject(\"P.1\",\"Globals\",\"^G2\"))"),
              QByteArray("^G1^G2^G3"));
    for (const char *picture : {"a.bmp", "b.bmp"}) {
        const QByteArray id = eval("$o(^BLOB(\"P.1." + QByteArray(picture) + "\",\"\"))");
        // Each stream was given the capital of its picture's first letter, so the expected content
        // is derived from the name: "a.bmp" gives "A".
        EXPECT_EQ(eval("^BLOB(" + id + ",1)"), QByteArray(picture).left(1).toUpper()) << picture;
    }
}

TEST_F(ProjectClass, SaveRefusesWhatItCannotStore)
{
    // An empty error text marks a case where Save must succeed.
    const struct
    {
        const char *setup;
        const char *error;
    } cases[] = {
        {"s p=##class(%Library.TLProject).%New(\"\")", "has no name"},
        {"d p.SetClassesList(\"not a list\")", "classes is not a valid list"},
        {"d p.SetAutoList($lb(\"flat\"))", "is not a valid list of pairs"},
        {"s a=##class(%ArrayOfDataTypes).%New() d p.StringTables.SetAt(a,\"\")", ""},
    };
    for (const auto &c : cases) {
        // Killing the whole global first, the seeded Demo project included, is what lets
        // $d(^TLProject)=0 prove that a refused Save wrote nothing. The first case then replaces p
        // with a nameless project.
        exec("k ^TLProject " + NewProject + c.setup);
        exec("s sc=p.Save()");
        if (*c.error) {
            EXPECT_TRUE(eval("$system.Status.GetErrorText(sc)").contains(c.error)) << c.setup;
            EXPECT_EQ(eval("$d(^TLProject)"), QByteArray("0")) << c.setup << ": nothing is written";
        } else {
            EXPECT_EQ(eval("sc"), QByteArray("1")) << c.setup << ": the empty key was refused by SetAt";
        }
    }
}

// "A.B" with picture "C.bmp" and "A" with picture "B.C.bmp" name the same blob.
TEST_F(ProjectClass, ABlobTwoProjectsNameIsNeitherOverwrittenNorDeleted)
{
    exec("s p=##class(%Library.TLProject).%New(\"A.B\") d p.SetPicturesList($lb(\"C.bmp\")),stream(\"C.bmp\").Write(\"one\") s sc=p.Save()");
    ASSERT_EQ(eval("sc"), QByteArray("1"));
    exec("s p=##class(%Library.TLProject).%New(\"A\") d p.SetPicturesList($lb(\"B.C.bmp\")),stream(\"B.C.bmp\").Write(\"two\") s sc=p.Save()");
    const QByteArray error = eval("$system.Status.GetErrorText(sc)");
    EXPECT_TRUE(error.contains("\"A.B\"") && error.contains("\"A\"")) << error.constData();
    // The refused Save left no project "A" to delete, so its nodes are set by hand. They list the
    // shared picture, which makes Delete meet a blob that belongs to "A.B".
    exec("s ^TLProject(\"A\")=$lb(\"TLVP\",\"A\"),^TLProject(\"A\",\"Images\",\"B.C.bmp\")=\"\"");
    exec("d ##class(%TLProject).Delete(\"A\")");
    const QByteArray id = eval("$o(^BLOB(\"A.B.C.bmp\",\"\"))");
    // The id is pasted into the next expression, so an empty one would leave a malformed subscript
    // there.
    ASSERT_FALSE(id.isEmpty());
    EXPECT_EQ(eval("^BLOB(" + id + ",1)"), QByteArray("one"));
}

TEST_F(ProjectClass, ArrayOfDataTypesStandsAlone)
{
    exec("s a=##class(%ArrayOfDataTypes).%New() d a.SetAt(\"x\",\"b\"),a.SetAt(\"y\",\"a\"),a.SetAt(\"z\",2)");
    // Keys come back in global order, numbers before text: 2, a, b. With the count in front,
    // GetAt("b") giving x and IsDefined("c") giving 0, the result is "3/2ab/x0".
    EXPECT_EQ(eval("a.Count()_\"/\"_a.Next(\"\")_a.Next(2)_a.Next(\"a\")_\"/\"_a.GetAt(\"b\")_a.IsDefined(\"c\")"),
              QByteArray("3/2ab/x0"));
    exec("d a.RemoveAt(\"a\")");
    EXPECT_EQ(eval("a.Count()"), QByteArray("2"));
    EXPECT_NE(eval("a.SetAt(\"v\",\"\")"), QByteArray("1"));
}

// The picture streams sit in a local array: DO reaches their methods through the element.
TEST_F(ProjectClass, DoCallsAMethodOfAnObjectInAnArrayElement)
{
    // The quoted subscript contains parentheses, so finding the end of the subscript list must not
    // stop at the one inside the string.
    exec("s a(\"(x)\",2)=##class(%Library.GlobalBinaryStream).%New() d a(\"(x)\",2).Write(\"ab\"),a(\"(x)\",2).MoveToEnd()");
    EXPECT_EQ(eval("a(\"(x)\",2).Size"), QByteArray("2"));
    EXPECT_TRUE(errorOf([&] { exec("d b(1).Write(\"x\")"); }).startsWith("<UNDEFINED>"));
}

TEST_F(ProjectClass, TheDemoProjectNamesItsGlobalWithTheCaretAfterAnOlderSeedToo)
{
    EXPECT_EQ(eval("$o(^TLProject(\"Demo\",\"Globals\",\"\"))"), QByteArray("^Demo.PersonD"));
    // A store seeded before listed it without the caret: opening it renames the item.
    exec("k ^TLProject(\"Demo\",\"Globals\") s ^TLProject(\"Demo\",\"Globals\",\"Demo.PersonD\")=\"\"");
    // The lower seed version has to be set before the store is reopened, since opening is when the
    // rename happens.
    store->setSeedVersion(12);
    reopenStore();
    // Nothing follows the slash because no item comes after the renamed one: the entry without the
    // caret is gone, not kept beside it.
    EXPECT_EQ(eval("$o(^TLProject(\"Demo\",\"Globals\",\"\"))_\"/\"_$o(^TLProject(\"Demo\",\"Globals\",\"^Demo.PersonD\"))"),
              QByteArray("^Demo.PersonD/"));
}
