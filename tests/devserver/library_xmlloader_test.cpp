// The XML loader against large and wide documents: it refuses shapes past its caps before their
// work grows with them, and hands the server on to other jobs while it reads and writes a long
// document, whose writes they see only whole.

#include "lang_fixture.h"

#include <QDir>
#include <QFile>

#include <atomic>
#include <future>

using namespace devserver;
using langtest::ExpectOldThenWhole;
using langtest::RecordingOutput;

namespace {

class XmlLoader : public langtest::LangFixture
{
protected:
    void SetUp() override
    {
        LangFixture::SetUp();
        env.fileRoot = dir.path() + "/files";
        ASSERT_TRUE(QDir().mkpath(env.fileRoot));
    }
    // Writes the document into the file root and loads it: the loader's terminal text.
    QByteArray load(const QByteArray &document, Job &by)
    {
        QFile file(env.fileRoot + "/doc.xml");
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(document);
        file.close();
        RecordingOutput output;
        by.execute("d $system.OBJ.Load(\"C:\\doc.xml\",\"\")", output);
        return output.terminal;
    }
};

// A global of n nodes with a value of 60 bytes each.
QByteArray GlobalDocument(int n)
{
    QByteArray out = "<?xml version=\"1.0\"?><Export><Global><Node><Sub>^XLBig</Sub>";
    const QByteArray value(60, 'v');
    for (int k = 1; k <= n; ++k)
        out += "<Node><Sub>" + QByteArray::number(k) + "</Sub><Data>" + value + "</Data></Node>";
    return out + "</Node></Global></Export>";
}

TEST_F(XmlLoader, DocumentsPastTheCapsAreRefusedWithTheirReason)
{
    QByteArray wide = "<Class name=\"XL.Wide\"";
    for (int k = 0; k < 101; ++k)
        wide += " a" + QByteArray::number(k) + "=\"\"";
    wide += "/>";
    const struct
    {
        const char *label;
        QByteArray item;
        const char *reason;
    } cases[] = {
        {"attributes", wide, "an element has more than 100 attributes"},
        {"elements", "<Global>" + QByteArray("<a/>").repeated(2000001) + "</Global>",
         "the document has more than 2000000 elements"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        const QByteArray lines =
            load("<?xml version=\"1.0\"?><Export><Class name=\"XL.Before\"/>" + c.item + "</Export>", *job);
        EXPECT_TRUE(lines.contains(c.reason)) << lines.left(400).constData();
        EXPECT_TRUE(lines.contains("Load finished with 1 error(s).")) << lines.left(400).constData();
        EXPECT_EQ(eval("$d(^oddDEF(\"XL.Before\"))"), "0");
    }
}

// A <Global> item never writes the server's own globals or any job's scratch data (the studio's
// XML upload and transfer, another job's work): each such item fails with its reason and the
// stored nodes stay as they were, while the rest of the document loads.
TEST_F(XmlLoader, GlobalItemsOfTheServersOwnAndScratchGlobalsAreRefused)
{
    const struct
    {
        const char *global;
        const char *reason;
    } cases[] = {
        {"mtempKestrinXML", "holds the scratch data of running jobs"},
        {"mtempKestrinTransfer", "holds the scratch data of running jobs"},
        {"mtempTolvanProject", "holds the scratch data of running jobs"},
        {"mtempOtherTool", "holds the scratch data of running jobs"},
        {"CacheTempX", "holds the scratch data of running jobs"},
        {"rBAS", "holds code, class definitions or the server's working data"},
        {"oddPKG", "holds code, class definitions or the server's working data"},
        {"oddSQL", "holds code, class definitions or the server's working data"},
        {"oddEXT", "holds code, class definitions or the server's working data"},
        {"oddDEF", "holds code, class definitions or the server's working data"},
        {"import", "holds code, class definitions or the server's working data"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.global);
        const QByteArray global = QByteArray("^") + c.global;
        // Another job's work in flight.
        exec("k " + global + "(7),^XLFine s " + global + "(7,\"C\")=\"in flight\"");
        const QByteArray lines = load("<?xml version=\"1.0\"?><Export><Global><Node><Sub>" + global
                                          + "</Sub><Data>x</Data></Node></Global><Global><Node><Sub>^XLFine</Sub>"
                                            "<Data>1</Data></Node></Global></Export>",
                                      *job);
        EXPECT_TRUE(lines.contains("ERROR: ") && lines.contains(global + ' ' + c.reason)) << lines.constData();
        EXPECT_TRUE(lines.contains("Load finished with 1 error(s).")) << lines.constData();
        EXPECT_EQ(eval("$d(" + global + ")#10_$g(" + global + "(7,\"C\"))_\"|\"_$g(^XLFine)"), "0in flight|1");
        exec("k " + global + "(7)");
    }
}

// A routine line no string can hold is refused when the routine is loaded, naming the line, and
// the routine keeps the source it had; a line of the longest string loads.
TEST_F(XmlLoader, ARoutineLineLongerThanTheStringLimitIsRefusedWithItsNumber)
{
    const auto routine = [](const QByteArray &body) {
        return "<?xml version=\"1.0\"?><Export><Routine name=\"XLLong\" type=\"MAC\"><![CDATA[\n" + body
            + "]]></Routine></Export>";
    };
    QByteArray lines = load(routine(" q\r\n"), *job);
    ASSERT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.constData();
    lines = load(routine("XLLong ;\r\n s x=\"" + QByteArray(3641144, 'a') + "\"\r\n q\r\n"), *job);
    EXPECT_TRUE(
        lines.contains("ERROR: routine XLLong.MAC: line 2 is longer than 3641144 bytes; the routine is not loaded"))
        << lines.left(400).constData();
    EXPECT_EQ(eval("^rMAC(\"XLLong\",0,0)_\"|\"_^rMAC(\"XLLong\",0,1)"), QByteArray("1| q"));
    // The longest string is a line like any other.
    lines = load(routine("XLLong ;\r\n ;" + QByteArray(3641142, 'a') + "\r\n q\r\n"), *job);
    EXPECT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.left(400).constData();
    EXPECT_EQ(eval("$l(^rMAC(\"XLLong\",0,2))_\"|\"_^rMAC(\"XLLong\",0,0)"), QByteArray("3641144|3"));
}

TEST_F(XmlLoader, OtherJobsAreServedWhileALongDocumentLoadsAndSeeItOnlyWhole)
{
    constexpr int Nodes = 100000;
    exec("s ^XLBig=\"old\"");
    std::atomic<bool> done{false};
    auto loading = std::async(std::launch::async, [&] {
        const QByteArray lines = load(GlobalDocument(Nodes), *job);
        done = true;
        return lines;
    });
    Job other(env, 2, "USER");
    QList<QByteArray> whileLoading, seen;
    while (!done) {
        RecordingOutput otherOut;
        const bool before = !done;
        const QByteArray answer = other.evaluate("$g(^XLBig)_\"/\"_$o(^XLBig(\"\"),-1)", otherOut);
        seen.append(answer);
        if (before && !done)
            whileLoading.append(answer);
    }
    const QByteArray lines = loading.get();
    EXPECT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.constData();
    EXPECT_TRUE(whileLoading.contains("old/")) << "no other request was served while the document loaded";
    const QByteArray whole = "/" + QByteArray::number(Nodes);
    ExpectOldThenWhole(seen, "old", "", "", QByteArray::number(Nodes));
    EXPECT_EQ(eval("$g(^XLBig)_\"/\"_$o(^XLBig(\"\"),-1)"), whole);
}

// A class goes into its definition as its elements come, none of them kept: members, keywords,
// streams and parameters where they belong, whatever lies inside an element the definition does
// not keep passed over with it, a member without a number given the next after the highest
// before it in document order.
TEST_F(XmlLoader, AClassIsReadStraightIntoItsDefinition)
{
    const QByteArray document =
        "<?xml version=\"1.0\"?><Export><Class name=\"XL.Read\">\n"
        "<Description>one<b>inner</b> two</Description>\n"
        "<Unknown k=\"1\"><Property name=\"Hidden\"/><Description>not the class's</Description></Unknown>\n"
        + QByteArray("<a x=\"1\" y=\"2\"/>\n").repeated(1000)
        + "<Property name=\"First\"><Type>%String</Type><Parameter name=\"MAXLEN\" value=\"50\"/></Property>\n"
          "<Property name=\"Second\"><SequenceNumber>9</SequenceNumber></Property>\n"
          "<Method name=\"Run\"><Implementation><![CDATA[ q 1\n q 2]]></Implementation></Method>\n"
          "<UDLText name=\"T\"><Content>// one</Content></UDLText><UDLText name=\"T\"><Content>// two</Content></UDLText>\n"
          "<UDLText name=\"T\"><Content>// three</Content></UDLText>\n"
          "</Class></Export>";
    const QByteArray lines = load(document, *job);
    ASSERT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.constData();
    exec("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Read\")");
    const struct
    {
        QByteArray expression, value;
    } cases[] = {
        {"c.Description", "one two"},
        {"c.Properties.Count()", "2"},
        {"$d(^oddDEF(\"XL.Read\",\"a\",\"Hidden\"))", "0"},
        {"##class(%Dictionary.PropertyDefinition).%OpenId(\"XL.Read||First\").Type", "%String"},
        {"##class(%Dictionary.PropertyDefinition).%OpenId(\"XL.Read||First\").Parameters.GetAt(\"MAXLEN\")", "50"},
        {"##class(%Dictionary.PropertyDefinition).%OpenId(\"XL.Read||First\").SequenceNumber", "1"},
        {"##class(%Dictionary.PropertyDefinition).%OpenId(\"XL.Read||Second\").SequenceNumber", "9"},
        {"##class(%Dictionary.MethodDefinition).%OpenId(\"XL.Read||Run\").SequenceNumber", "10"},
        {"c.UDLTexts.GetAt(1).SequenceNumber_\",\"_c.UDLTexts.GetAt(3).SequenceNumber", "11,13"},
        {"##class(%Dictionary.MethodDefinition).%OpenId(\"XL.Read||Run\").Implementation.Size", "12"},
        // UDL texts share their name: each is kept apart.
        {"c.UDLTexts.Count()", "3"},
        {"c.UDLTexts.GetAt(3).Content.Read()", "// three\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(eval(c.expression), c.value) << c.expression.constData();

    // A member named by an empty name refuses the document.
    const QByteArray refused = load("<?xml version=\"1.0\"?><Export><Class name=\"XL.Nameless\">"
                                    "<Property name=\"\"/></Class></Export>",
                                    *job);
    EXPECT_TRUE(refused.contains("a Property without a name")) << refused.constData();
    EXPECT_EQ(eval("$d(^oddDEF(\"XL.Nameless\"))"), "0");
}

// A keyword is one string: one of the longest string loads and reads back whole, in the class or
// in a member, while one a byte longer refuses the document, naming its line, before the loader
// holds more of it than a string; the class keeps what it had.
TEST_F(XmlLoader, AKeywordLongerThanTheStringLimitRefusesTheDocument)
{
    exec("s c=##class(%Dictionary.ClassDefinition).%New(\"XL.Described\"),c.Description=\"old\" d c.%Save()");
    const auto document = [](const QByteArray &description, bool inMember) {
        // Split over CDATA sections and plain text, as long texts arrive.
        const QByteArray element =
            "<Description>" + description.left(10) + "<![CDATA[" + description.mid(10) + "]]></Description>";
        return "<?xml version=\"1.0\"?><Export><Class name=\"XL.Described\">\n"
            + (inMember ? "<Property name=\"P\">\n" + element + "</Property>" : element) + "</Class></Export>";
    };
    const struct
    {
        const char *label;
        bool inMember;
        const char *description; // read back from the class c
    } cases[] = {
        {"the class's description", false, "c.Description"},
        {"a property's description", true, "c.Properties.GetAt(1).Description"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QByteArray lines = load(document(QByteArray(3641143, 'd') + 'z', c.inMember), *job);
        ASSERT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.left(400).constData();
        exec("s c=##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Described\"),d=" + QByteArray(c.description));
        EXPECT_EQ(eval("$l(d)_\"|\"_$e(d,$l(d))_\"|\"_$l($tr(d,\"d\"))"), "3641144|z|1");

        exec("k ^oddDEF(\"XL.Described\") "
             "s c=##class(%Dictionary.ClassDefinition).%New(\"XL.Described\"),c.Description=\"old\" d c.%Save()");
        lines = load(document(QByteArray(3641145, 'd'), c.inMember), *job);
        EXPECT_TRUE(
            lines.contains(QByteArray("line ") + (c.inMember ? "3" : "2")
                           + ": the Description of XL.Described is longer than 3641144 bytes; nothing was loaded"))
            << lines.left(400).constData();
        EXPECT_TRUE(lines.contains("Load finished with 1 error(s).")) << lines.left(400).constData();
        EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Described\").Description"), "old");
        EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Described\").Properties.Count()"), "0");
    }
}

// A class is written as it is read, member by member; a document refused after it gives the class
// up with everything else the load wrote, and leaves what the request wrote before the load and
// the class the document would have replaced.
TEST_F(XmlLoader, AClassWrittenAsItIsReadIsGivenUpWhenTheDocumentIsRefused)
{
    exec("s c=##class(%Dictionary.ClassDefinition).%New(\"XL.Kept\"),c.Description=\"old\" "
         "s p=##class(%Dictionary.PropertyDefinition).%New(\"XL.Kept:Old\") d c.Properties.Insert(p) d c.%Save()");
    const QByteArray members = "<Property name=\"P\"/><Property name=\"Q\"/><Method name=\"M\"/>";
    const QByteArray classes = "<Class name=\"XL.Kept\"><Description>new</Description>" + members
        + "</Class><Class name=\"XL.Added\">" + members + "</Class>";
    const struct
    {
        const char *label;
        QByteArray after; // what follows the classes and refuses the document
        const char *reason;
    } cases[] = {
        {"an element the loader does not load", "<Bogus/>", "Bogus elements are not loaded"},
        {"a member without a name", "<Class name=\"XL.Bad\"><Property name=\"\"/></Class>", "a Property without a name"},
        {"a broken document", "<Class name=\"XL.Cut\"><Property name=\"R\">", "nothing was loaded"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.label);
        QFile file(env.fileRoot + "/doc.xml");
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<?xml version=\"1.0\"?><Export>" + classes + c.after + (c.after.endsWith("\">") ? "" : "</Export>"));
        file.close();
        RecordingOutput output;
        job->execute("s ^XLMark=1 d $system.OBJ.Load(\"C:\\doc.xml\",\"\")", output);
        EXPECT_TRUE(output.terminal.contains(c.reason)) << output.terminal.constData();
        EXPECT_TRUE(output.terminal.contains("nothing was loaded")) << output.terminal.constData();
        EXPECT_EQ(eval("$g(^XLMark)"), "1");
        EXPECT_EQ(eval("$d(^oddDEF(\"XL.Added\"))"), "0");
        EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Kept\").Description"), "old");
        EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Kept\").Properties.Count()"), "1");
        exec("k ^XLMark");
    }
    // Read whole, the same classes replace and add.
    const QByteArray lines = load("<?xml version=\"1.0\"?><Export>" + classes + "</Export>", *job);
    ASSERT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.constData();
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Kept\").Description"), "new");
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Kept\").Properties.Count()"), "2");
    EXPECT_EQ(eval("##class(%Dictionary.ClassDefinition).%OpenId(\"XL.Added\").Methods.Count()"), "1");
}

} // namespace

