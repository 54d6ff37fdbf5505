// String list wrappers: list calls by name, stream and blob transfers against a development
// server, and files confined to the application folder.
#include "formdesign/components/wrappers/stringlistwrappers.h"
#include "support/devserver.h"
#include "support/wrapperdriver.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Runs the string list wrapper through its calls by name and then moves its text to and from
// files, server streams and blobs. Answers come back as text, with an empty one for a call that
// returns nothing or fails, so failures are told apart by the recorded events and messages. The
// text form ends every line with a carriage return and line feed, the last one too. The server
// tests also check that a transfer leaves none of its temporary variables in the session, even
// when it breaks.
TEST(StringListWrapper, CallsByName)
{
    TWrapperDriver driver;
    TMStringList list, other;
    list.AfterConstruction();
    other.AfterConstruction();
    // One call by name: the method, its arguments and the answer expected as text.
    struct Step
    {
        const char *name;
        QList<TListValue> args;
        QByteArray want;
    };
    const QByteArray otherHandle = TWrapperDriver::Handle(&other);
    other.SetText("b\r\n");
    // The steps run on one list and depend on their order. Insert drops its surplus third
    // argument, so the object stays 0. After Exchange the lines are first, k=w, a, b; Move 3 to 0
    // gives b, first, k=w, a; Delete 1 takes out "first". Searches ignore case, and Equals with an
    // unknown handle answers neither True nor False.
    const Step steps[] = {
        {"Add", {"a"}, "0"},
        {"AddObject", {"b", 77}, "1"},
        {"GetObjects", {0}, "0"},
        {"GetObjects", {1}, "77"},
        {"IndexOf", {"zz"}, "-1"},
        {"IndexOf", {"B"}, "1"},
        {"IndexOfObject", {77}, "1"},
        {"Insert", {0, "first", 99}, ""},
        {"GetObjects", {0}, "0"},
        {"InsertObject", {0, "k=v", 5}, ""},
        {"GetObjects", {0}, "5"},
        {"GetNames", {0}, "k"},
        {"GetValues", {"k"}, "v"},
        {"IndexOfName", {"K"}, "0"},
        {"SetValues", {"k", "w"}, ""},
        {"GetStrings", {0}, "k=w"},
        {"Exchange", {0, 1}, ""},
        {"GetText", {}, "first\r\nk=w\r\na\r\nb\r\n"},
        {"Move", {3, 0}, ""},
        {"GetStrings", {0}, "b"},
        {"Delete", {1}, ""},
        {"SetStrings", {0, "c"}, ""},
        {"SetObjects", {0, 8}, ""},
        {"GetObjects", {0}, "8"},
        {"Append", {"d"}, ""},
        {"Equals", {otherHandle}, "False"},
        {"Equals", {"424242"}, ""},
        {"AddStrings", {otherHandle}, ""},
        {"GetText", {}, "c\r\nk=w\r\na\r\nd\r\nb\r\n"},
        {"Assign", {otherHandle}, ""},
        {"Equals", {otherHandle}, "True"},
        {"SetText", {"x\ny\r\nz"}, ""},
        {"GetText", {}, "x\r\ny\r\nz\r\n"},
        {"Clear", {}, ""},
        {"GetText", {}, ""},
    };
    for (const Step &s : steps)
        EXPECT_EQ(driver.Call(&list, s.name, s.args), s.want) << s.name;
    // Even the unknown handle given to Equals raises no message.
    EXPECT_TRUE(driver.Messages.isEmpty()) << driver.Messages.join('\n').toStdString();

}

TEST(StringListWrapper, PropertiesEventsAndIndexErrors)
{
    TWrapperDriver driver;
    TMStringList list;
    list.AfterConstruction();
    driver.Drive(&list, "2@L");
    list.setProperty("Strings", QByteArray("one\r\ntwo"));
    EXPECT_EQ(list.property("Text").toByteArray(), list.property("Strings").toByteArray());
    EXPECT_EQ(list.Count(), 2);
    // Quotes keep the space in one item, and a doubled quote inside them stands for one, so the
    // third item is d"e. Read back, only the items that need quotes have them.
    list.SetCommaText("a,\"b c\",\"d\"\"e\"");
    EXPECT_EQ(list.Text(), "a\r\nb c\r\nd\"e\r\n");
    EXPECT_EQ(list.CommaText(), "a,\"b c\",\"d\"\"e\"");
    // Two texts were set, one as a property and one as comma text. Each raises one pair of events,
    // however many lines it brings.
    EXPECT_EQ(driver.Named("OnChanging").size(), 2);
    ASSERT_EQ(driver.Named("OnChange").size(), 2);
    EXPECT_EQ(driver.Named("OnChange")[0].Args, QList<QByteArray>{"2"});

    EXPECT_EQ(driver.Call(&list, "GetStrings", {9}), "");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    // The first argument is left out of the comparison; the rest are the method, the error class
    // and its message.
    EXPECT_EQ(driver.Named("OnException")[0].Args.mid(1),
              (QList<QByteArray>{"GetStrings", "EStringListError", "List index out of bounds (9)"}));

    // A list that belongs to another object is taken, never freed.
    auto *owned = new TStringListObject;
    {
        // The inner block destroys the wrapper first, so reading and deleting the list afterwards
        // shows that it was not freed with it.
        TMStrings strings;
        strings.AttachObject(owned);
        driver.Call(&strings, "Add", {"hint"});
    }
    EXPECT_EQ(owned->Text(), "hint\r\n");
    delete owned;
}

TEST(StringListWrapper, FilesStayInTheApplicationFolder)
{
    QTemporaryDir root, outside;
    ASSERT_TRUE(root.isValid() && outside.isValid());
    SetApplicationFolder(root.path());
    // A link inside the folder that points out of it: "out/x" looks confined as text, and only
    // resolving the link shows where it leads.
    ASSERT_TRUE(QFile::link(outside.path(), root.filePath("out")));
    TWrapperDriver driver;
    TMStringList list;
    list.AfterConstruction();
    list.SetText("kept");
    // An absolute path is refused even when it lies in the folder, as "abs" does. "sub/../../x"
    // goes down one level and up two, and an empty name names no file.
    for (const QByteArray &name : {QByteArray("../x"), QByteArray("/etc/passwd"), root.filePath("abs").toLocal8Bit(),
                                  QByteArray("out/x"), QByteArray("sub/../../x"), QByteArray("")}) {
        driver.Messages.clear();
        EXPECT_EQ(driver.Call(&list, "SaveToFile", {name}), "");
        ASSERT_EQ(driver.Messages.size(), 1) << name.constData();
        EXPECT_EQ(driver.Messages[0], "MethodName: SaveToFile ExceptionMessage: File name outside the application "
                                      "folder: " + QString::fromLocal8Bit(name));
    }
    // The message alone would not prove that nothing was written, so the two places a file could
    // have landed are checked too.
    EXPECT_FALSE(QFile::exists(outside.filePath("x")));
    EXPECT_FALSE(QFile::exists(root.filePath("abs")));

    driver.Messages.clear();
    driver.Call(&list, "SaveToFile", {"lines.txt"});
    EXPECT_TRUE(driver.Messages.isEmpty()) << driver.Messages.join('\n').toStdString();
    QFile written(root.filePath("lines.txt"));
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), "kept\r\n");
    // Emptied first, so the text compared next can only come from the file.
    list.Lines()->Clear();
    driver.Call(&list, "LoadFromFile", {"lines.txt"});
    EXPECT_EQ(list.Text(), "kept\r\n");
    driver.Call(&list, "LoadFromFile", {"../lines.txt"});
    // The messages were cleared before the first save, so this one belongs to the refused load.
    EXPECT_EQ(driver.Messages.size(), 1);
    // The setting outlives the test, and its temporary folder does not.
    SetApplicationFolder({});
}

// Starts a server for each test, logs on and creates an empty character stream in the session
// variable st. The tests use it in two ways: through its reference, handed to the wrapper, and
// directly by commands on st.
class StringListServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        KESTRIN_START_DEVSERVER(server);
        ASSERT_TRUE(driver.LogOn(server.port()));
        list.AfterConstruction();
        driver.Drive(&list, "3@Form");
        driver.Connection.Execute(" s st=##class(%Library.GlobalCharacterStream).%New()");
        reference = driver.Connection.GetValue("st");
        // An object reference has the form number@class; without the "@" the stream was not
        // created and the tests would run against nothing.
        ASSERT_TRUE(reference.contains('@')) << reference.constData();
    }
    // Reads from the stream's current position, so after a save the stream must be rewound first.
    QByteArray ServerText() { return driver.Connection.GetValue("st.Read(1000000)"); }
    void ExpectTransferVariablesGone()
    {
        // $d answers 0 for a variable that has neither a value nor anything below it.
        EXPECT_EQ(driver.Connection.GetValue("$d(TmpVarName)"), "0");
        EXPECT_EQ(driver.Connection.GetValue("$d(TmpVarName22)"), "0");
    }

    DevServer server;
    TWrapperDriver driver;
    TMStringList list;
    QByteArray reference;
};

TEST_F(StringListServer, StreamsBothWays)
{
    // Exactly one chunk, then a line break: two reads with text and an empty one.
    const QByteArray chunk(16384, 'q');
    driver.Connection.Execute(" d st.Write(\"" + chunk + "\"),st.Write($c(13,10)_\"tail\")");
    EXPECT_EQ(driver.Call(&list, "LoadFromStream", {reference}), "");
    for (const auto &e : driver.Named("OnException"))
        ADD_FAILURE() << e.Args.join(' ').constData();
    ASSERT_EQ(list.Count(), 2);
    // The line break comes right after the chunk border, so the first line must end there, with
    // the break neither lost nor doubled.
    EXPECT_EQ(list.Lines()->Get(0), chunk);
    EXPECT_EQ(list.Lines()->Get(1), "tail");
    ExpectTransferVariablesGone();

    list.SetText("x\r\ny");
    driver.Call(&list, "SaveToStream", {reference});
    // Saving leaves the position behind the written text. Reading from the start must give only
    // the new lines, with the long text loaded before gone.
    driver.Connection.Execute(" d st.Rewind()");
    EXPECT_EQ(ServerText(), "x\r\ny\r\n");
    ExpectTransferVariablesGone();

    // An empty list clears the stream and writes nothing.
    list.Lines()->Clear();
    driver.Call(&list, "SaveToStream", {reference});
    EXPECT_EQ(driver.Connection.GetValue("st.Size"), "0");
}

TEST_F(StringListServer, BrokenTransferLeavesNoVariables)
{
    // A text to lose: a load that fails must leave the list as it was.
    list.SetText("keep");
    // The quote inside the reference must not break the commands that clean up after the failure.
    EXPECT_EQ(driver.Call(&list, "LoadFromStream", {"999@No\"Such"}), "");
    ASSERT_EQ(driver.Named("OnException").size(), 1);
    EXPECT_EQ(list.Text(), "keep\r\n");
    ExpectTransferVariablesGone();
    driver.Call(&list, "SaveToStream", {"12345@Nothing"});
    // The count runs on from the failed load, so the save added exactly one.
    EXPECT_EQ(driver.Named("OnException").size(), 2);
    ExpectTransferVariablesGone();
}

TEST_F(StringListServer, Blobs)
{
    const qint32 id = driver.Connection.CreateBlob("Resources");
    ASSERT_GT(id, 0);
    list.SetText("in a blob");
    driver.Call(&list, "SaveToBLOB", {id});
    // A second list takes the text, so it can only have come through the blob.
    TMStringList copy;
    copy.AfterConstruction();
    driver.Drive(&copy, "4");
    driver.Call(&copy, "LoadFromBLOB", {id});
    EXPECT_EQ(copy.Text(), "in a blob\r\n");
}

} // namespace
