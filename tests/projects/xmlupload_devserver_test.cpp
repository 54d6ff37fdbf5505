// XML import through the server's loader, end to end: the file's bytes travel into ^import($job)
// in chunks of a hundred numbers, and the development server's loader reads the studio's own
// export documents and the real export files of the shared corpus into the namespace, each class
// equal to the studio's own reading of the element; refused documents write nothing.

#include "project_fixture.h"
#include "xml_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cachecsp.h"
#include "listcodec/tolvanerror.h"
#include "projects/xmlclass.h"
#include "projects/xmlitems.h"
#include "projects/xmlproject.h"
#include "projects/xmlupload.h"
#include "support/recordingnotifier.h"
#include "support/sentlog.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>

using namespace projecttest;

namespace {

// Importing XML through the server has two halves here: sending a file's bytes as numbered chunks,
// and having the server load the assembled document. The chunk lines are checked as plain text,
// then against a server through one fixture, with a device that breaks off halfway. A second
// fixture keeps one server session for its whole suite, gathers the loader's terminal lines and
// compares stored classes, routines, globals and pages with what the documents held. Later tests
// also copy classes into a second namespace and load documents that are refused wholly or item by
// item.
QByteArray EveryByte()
{
    QByteArray bytes;
    for (int b = 0; b < 256; ++b)
        bytes += char(b);
    return bytes;
}

// The numbers one chunk line sends.
int NumbersIn(const QByteArray &line)
{
    // Counting starts at the number list, so the comma after $job in the subscript is left out. A
    // line ending in $c(0,65,255) has two commas there and gives 3; a line without a list gives 0.
    const qsizetype open = line.indexOf("$c(");
    return open < 0 ? 0 : int(line.mid(open).count(',')) + 1;
}

TEST(XmlUploadLines, AreChunksOfAHundredNumbers)
{
    // Sizes around the limit of a hundred: 101 bytes need a second chunk for a single number,
    // exactly 100 do not start another, and no bytes give no line at all.
    const struct
    {
        int size;
        QList<int> numbers;
    } cases[] = {{250, {100, 100, 50}}, {100, {100}}, {101, {100, 1}}, {1, {1}}, {0, {}}};
    for (const auto &c : cases) {
        const QList<QByteArray> lines = UploadChunkLines(QByteArray(c.size, 'x'), "^import");
        QList<int> numbers;
        for (qsizetype n = 0; n < lines.size(); ++n) {
            // Chunks are numbered from 1, while the list index starts at 0.
            EXPECT_TRUE(lines[n].startsWith("  s ^import($job," + QByteArray::number(n + 1) + ")=$c(")) << lines[n].constData();
            EXPECT_TRUE(lines[n].endsWith(")  "));
            numbers << NumbersIn(lines[n]);
        }
        EXPECT_EQ(numbers, c.numbers) << c.size;
    }
    // The first byte is zero, so the length is passed. The last must come out as 255; a signed
    // char taken as it is would print -1.
    EXPECT_EQ(UploadChunkLines(QByteArray("\0A\xff", 3), "^import"), QList<QByteArray>{"  s ^import($job,1)=$c(0,65,255)  "});
    // Two calls in a row must give different names. The shared beginning is what the search for
    // leftover files goes by.
    EXPECT_NE(XmlTemporaryFileName(), XmlTemporaryFileName());
    EXPECT_TRUE(XmlTemporaryFileName().startsWith("TmpFile"));
}

// A file that fails to read after `good` bytes.
class FailingDevice : public QIODevice
{
public:
    // The device opens itself, so a test can hand it over at once.
    explicit FailingDevice(qint64 good) : FGood(good) { open(QIODevice::ReadOnly); }
    // A sequential device has no fixed size to ask for, so a reader meets the failure by reading
    // and not by comparing lengths.
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *data, qint64 max) override
    {
        // The error comes only after the good bytes are used up. With 150 good bytes, a request
        // for 16384 is given 150 and the next one gets -1, the value by which QIODevice learns of
        // an error.
        if (FAt >= FGood) {
            setErrorString(QStringLiteral("disk gone"));
            return -1;
        }
        const qint64 n = std::min(max, FGood - FAt);
        memset(data, 'z', size_t(n));
        FAt += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it has to exist even for a device that is only
    // read.
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    qint64 FGood;
    qint64 FAt = 0;
};

// Adds to the server fixture a short way to evaluate an expression and an upload that reports
// which chunk lines went over the connection. Tests can thus check both what was sent and what the
// server then holds.
class XmlUpload : public ServerTest
{
protected:
    QByteArray V(const QByteArray &expression) { return Conn().GetValue(expression); }
    QByteArrayList Upload(const QByteArray &bytes)
    {
        // The log is created before the upload so that it sees the lines sent by it.
        testsupport::SentLog log;
        QBuffer file;
        file.setData(bytes);
        file.open(QIODevice::ReadOnly);
        UploadToServer(Conn(), file, "^import");
        QByteArrayList chunks;
        // Other commands of the upload, such as the kill of earlier chunks, are filtered out, so
        // the size of the result is the number of chunks.
        for (const QByteArray &sent : log.Take())
            if (sent.contains("s ^import($job,"))
                chunks << sent;
        return chunks;
    }
};

TEST_F(XmlUpload, EveryByteArrivesInItsChunkAndAFailedUploadLeavesNothing)
{
    const QByteArray bytes = EveryByte();
    // 256 bytes make chunks of 100, 100 and 56 numbers.
    EXPECT_EQ(Upload(bytes).size(), 3);
    // Joining the nodes on the server and fetching the result checks that each byte value, zero
    // and control characters included, survives the way there and back.
    EXPECT_EQ(V("^import($j,1)_^import($j,2)_^import($j,3)"), bytes);
    EXPECT_EQ(V("$d(^import($j,4))"), "0");

    EXPECT_EQ(Upload(bytes.left(250)).size(), 3);
    EXPECT_EQ(V("$l(^import($j,1))_\",\"_$l(^import($j,2))_\",\"_$l(^import($j,3))_\",\"_$d(^import($j,4))"), "100,100,50,0");
    // A shorter upload follows a longer one on purpose: only chunk 1 is sent, so chunks 2 and 3 of
    // the 250 bytes would remain if they were not removed.
    EXPECT_EQ(Upload(bytes.left(100)).size(), 1);
    EXPECT_EQ(V("$d(^import($j,2))"), "0") << "chunks of an earlier upload are killed first";
    // With no bytes nothing is stored, yet the chunk of the previous upload must still disappear.
    EXPECT_TRUE(Upload({}).isEmpty());
    EXPECT_EQ(V("$d(^import($j))"), "0");

    // A file that cannot be read to its end: what was sent is killed again.
    FailingDevice broken(150);
    EXPECT_THROW(UploadToServer(Conn(), broken, "^import"), ETolvanUserError);
    EXPECT_EQ(V("$d(^import($j))"), "0");
    EXPECT_THROW(ImportXmlThroughServer(Conn(), "/nonexistent/file.xml"), ETolvanUserError);
}

// Names the element paths that a compile may add to a stored class. It excuses extra paths only; a
// path of the document that is missing or differs on the server still fails. Storage is matched by
// its beginning, since whole subtrees of it are filled in.
bool CompilerAdds(const QString &path)
{
    return path == QLatin1String("Class/ClientDataType") || path == QLatin1String("Class/OdbcType")
        || path == QLatin1String("Class/SqlCategory") || path.startsWith(QLatin1String("Class/Storage["));
}

// A server whose code page holds every corpus file, with the corpus's CSP application beside the
// namespace's own.
class XmlServerLoad : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The code page has to be in the environment before the server starts, and it is restored
        // only after the server has stopped.
        Env = new testsupport::ScopedEnv("KESTRIN_CODEPAGE", "UTF-8");
        Shared = new Session;
        // A failed start leaves the pointer null and the reason in StartError. Each test is then
        // skipped with that reason instead of failing.
        if (!Shared->Start(StartError)) {
            delete Shared;
            Shared = nullptr;
            return;
        }
        for (const char *app : {"user", "dev"})
            Shared->Connection->Execute(QByteArray("s ^|\"%SYS\"|%SYS(\"CSP\",\"Applications\",\"/csp/") + app
                                        + "/\")=\"USER\",^|\"%SYS\"|%SYS(\"CSP\",\"Applications\",\"/csp/" + app
                                        + "/\",\"Path\")=\"C:\\csp\\" + app + "\\\"");
    }
    static void TearDownTestSuite()
    {
        // The pointer is null after a failed start, and the environment still has to be restored
        // then.
        if (Shared)
            Shared->Stop();
        delete Shared;
        Shared = nullptr;
        delete Env;
        Env = nullptr;
    }
    void SetUp() override
    {
        if (!Shared)
            GTEST_SKIP() << "development server did not start: " << StartError.toStdString();
        // The connection outlives the test while this fixture object does not. The callback holds
        // a pointer to the object, so TearDown must take it off again.
        Conn().OnTerminalOutput = [this](const QByteArray &text) { Output += text; };
    }
    void TearDown() override
    {
        // Runs after a skipped test too, hence the check. Without the reset the next output would
        // be written into a destroyed fixture.
        if (Shared)
            Conn().OnTerminalOutput = {};
    }
    TMConnect &Conn() { return *Shared->Connection; }
    QByteArray V(const QByteArray &expression) { return Conn().GetValue(expression); }
    // Loads a local file through the server; the loader's lines.
    QByteArray Load(const QString &path)
    {
        // Emptied first, so the returned lines belong to this load alone. They arrive through the
        // terminal callback while the import runs.
        Output.clear();
        ImportXmlThroughServer(Conn(), path);
        return Output;
    }
    // Puts a document given as text through the same path as a real file. The temporary folder
    // lives until the function returns, which is after the load has finished.
    QByteArray LoadText(const QByteArray &document)
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("doc.xml");
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(document);
        // Closing writes out buffered data; otherwise the import could read a shorter file.
        file.close();
        return Load(path);
    }
    // The temporary files left in the server's working folder.
    QStringList LeftOver() const
    {
        return QDir(Shared->Server.dataDir() + "/files/Work").entryList({"TmpFile*"}, QDir::Files);
    }
    // The studio's reading of a stored class, as its XML element paths without the time stamps.
    xmltest::TPathValues StoredClass(const QByteArray &name)
    {
        TCacheClass cls;
        cls.SetName(name);
        // A class that cannot be loaded gives an empty map, which then fails against the expected
        // paths.
        if (!TClassStore(Conn()).Load(cls, false))
            return {};
        return Paths(cls);
    }
    // Both the document's reading and the server's go through this one function, so the stamps are
    // left out on both sides.
    static xmltest::TPathValues Paths(const TCacheClass &cls) { return xmltest::ClassPathsWithoutStamps(cls); }

    static inline Session *Shared = nullptr;
    static inline QString StartError;
    static inline testsupport::ScopedEnv *Env = nullptr;
    QByteArray Output;
};

TEST_F(XmlServerLoad, EveryCorpusFileLoadsAndEachClassEqualsTheStudiosReading)
{
    QStringList files = xmltest::CorpusFiles(QStringLiteral("xml")) + xmltest::CorpusFiles(QStringLiteral("other"));
    // Guards against a missing corpus folder, with which the loop would pass without testing
    // anything.
    ASSERT_GT(files.size(), 30) << "corpus not found";
    int classes = 0, routines = 0, pages = 0;
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        const QByteArray lines = Load(path);
        EXPECT_TRUE(lines.contains("Load finished with ")) << lines.constData();
        EXPECT_FALSE(lines.contains("nothing was loaded")) << lines.constData();
        // The file is parsed a second time on this side. The loader's result is thus compared with
        // an independent reading and not with its own output.
        auto document = xmltest::ParseOrFail(xmltest::ReadFileBytes(path));
        ASSERT_TRUE(document);
        for (const TXmlNode *element : document->Root()->ChildElements()) {
            const QString tag = element->Tag();
            const QByteArray name = element->Attribute(QStringLiteral("name")).toUtf8();
            SCOPED_TRACE(name.toStdString());
            if (tag == QLatin1String("Class")) {
                ++classes;
                EXPECT_TRUE(lines.contains("Loading class " + name));
                TCacheClass read;
                QStringList messages;
                ASSERT_TRUE(ImportClassFromXML(*element, read, messages)) << messages.join('\n').toStdString();
                const xmltest::TPathValues expected = Paths(read);
                const xmltest::TPathValues actual = StoredClass(name);
                // Each path of the document must be on the server with the same value. A missing
                // path reads as an empty default and so differs from any value that is not empty.
                for (auto it = expected.begin(); it != expected.end(); ++it)
                    EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
                // Compiling adds the class's client types and fills its storage.
                for (auto it = actual.begin(); it != actual.end(); ++it)
                    EXPECT_TRUE(expected.contains(it.key()) || CompilerAdds(it.key())) << "added: " << it.key().toStdString();
            } else if (tag == QLatin1String("Routine")) {
                ++routines;
                const QByteArray type = element->Attribute(QStringLiteral("type")).toUtf8();
                // Macro routines, includes and the remaining types are kept in different globals.
                // Node 0,0 under the routine's name holds its line count, so a value above zero
                // shows that text was stored.
                const QByteArray global = type == "MAC" ? "rMAC" : type == "INC" ? "rINC" : "ROUTINE";
                EXPECT_TRUE(lines.contains("Loading routine " + name + '.' + type));
                if (name.startsWith('%')) // the system's own: refused, the rest of the document loads
                    EXPECT_TRUE(lines.contains("ERROR: the routine " + name + '.' + type + " belongs to the system"));
                else
                    EXPECT_GT(V("$g(^" + global + "(\"" + name + "\",0,0))").toInt(), 0);
            } else if (tag == QLatin1String("CSP")) {
                ++pages;
                const QByteArray url = CSPUrlOfElement(*element);
                // The page is looked up by its URL as a browser would name it. An empty file name
                // would mean that no application covers the URL.
                const QByteArray file = TCacheCSP::GetFileNameByUrl(Conn(), url);
                ASSERT_FALSE(file.isEmpty()) << url.toStdString();
                QByteArray text;
                TCacheCSP::ReadFile(Conn(), file, text);
                EXPECT_TRUE(text.contains("CNA Registry Example"));
            }
        }
    }
    // The exact count shows that no class element was passed over, since an element with an
    // unexpected tag is simply ignored by the loop.
    EXPECT_EQ(classes, 51);
    EXPECT_GT(routines, 4);
    EXPECT_EQ(pages, 1);
    EXPECT_TRUE(LeftOver().isEmpty()) << LeftOver().join(' ').toStdString();
}

TEST_F(XmlServerLoad, TheStudiosOwnExportDocumentsLoadBackAndCompile)
{
    const QByteArray url = "/csp/user/xlpage.csp";
    const QByteArray page = "<html>\r\n<body>#(\"x\")#</body>\r\n</html>\r\n";
    ASSERT_TRUE(TCacheCSP::WriteFile(Conn(), TCacheCSP::GetFileNameByUrl(Conn(), url), page));
    // Awkward values on purpose: bytes 0, 1, 2 and 255, a subscript with a quote in it, and text
    // made of markup characters.
    Conn().Execute("k ^XLData s ^XLData=\"top\",^XLData(1)=$c(0,1,2,255),^XLData(\"a\"\"b\",2)=\"<&>\"");
    auto routine = xmltest::ParseOrFail("<Routine name=\"XLRout\" type=\"MAC\"><![CDATA[\nXLRout ; test\n q 1\n]]></Routine>");
    QStringList messages;
    ASSERT_TRUE(ImportRoutineFromXML(Conn(), *routine->Root(), messages));

    TCacheClass person;
    person.SetName("Demo.Person");
    ASSERT_TRUE(TClassStore(Conn()).Load(person, false));
    // Taken before the definition is killed, as the measure for the class after it is loaded
    // again.
    const xmltest::TPathValues personBefore = Paths(person);

    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->SetAttribute(QStringLiteral("version"), QStringLiteral("25"));
    ExportClassToXML(*root->AppendElement(QStringLiteral("Class")), person);
    ASSERT_TRUE(ExportRoutineToXML(Conn(), *root->AppendElement(QStringLiteral("Routine")), "XLRout.MAC"));
    ASSERT_TRUE(ExportGlobalToXML(Conn(), *root->AppendElement(QStringLiteral("Global")), "^XLData"));
    ASSERT_TRUE(ExportCSPToXML(Conn(), *root->AppendElement(QStringLiteral("CSP")), url,
                               TCacheCSP::GetFileNameByUrl(Conn(), url)));
    // The document is turned to bytes before the stored items go, since it is their only remaining
    // copy.
    const QByteArray bytes = WriteXmlDocument(document);

    // Removing the stored items makes the later checks meaningful: whatever is found afterwards
    // came from the document. The page is overwritten with other text for the same reason.
    Conn().Execute("k ^oddDEF(\"Demo.Person\"),^oddCOM(\"Demo.Person\"),^XLData,^rMAC(\"XLRout\")");
    TCacheCSP::WriteFile(Conn(), TCacheCSP::GetFileNameByUrl(Conn(), url), "gone");
    const QByteArray lines = LoadText(bytes);
    for (const char *line : {"Loading class Demo.Person", "Loading routine XLRout.MAC", "Loading global ^XLData",
                             "Loading CSP page /csp/user/xlpage.csp", "Load finished with 0 error(s)."})
        EXPECT_TRUE(lines.contains(line)) << line << " in " << lines.constData();
    EXPECT_EQ(StoredClass("Demo.Person"), personBefore);
    EXPECT_EQ(V("$d(^oddCOM(\"Demo.Person\"))"), "1") << "compiled with the flags c";
    // The length is given because of the zero byte inside: four for the first value and its bar,
    // four for the bytes, one bar and three for the markup characters make 12.
    EXPECT_EQ(V("^XLData_\"|\"_^XLData(1)_\"|\"_^XLData(\"a\"\"b\",2)"), QByteArray("top|\0\1\2\xff|<&>", 12));
    // Node 0 holds the number of lines and the text follows from 1. The line breaks just inside
    // the CDATA section do not count as lines, so the result is 2.
    EXPECT_EQ(V("^rMAC(\"XLRout\",0,0)_\"|\"_^rMAC(\"XLRout\",0,1)_\"|\"_^rMAC(\"XLRout\",0,2)"), "2|XLRout ; test| q 1");
    EXPECT_EQ(V("$d(^rOBJ(\"XLRout\"))"), "1") << "checked with the flags c";
    QByteArray text;
    TCacheCSP::ReadFile(Conn(), TCacheCSP::GetFileNameByUrl(Conn(), url), text);
    EXPECT_EQ(text, page);
    EXPECT_TRUE(LeftOver().isEmpty());
}

// The stored definition of a class as "reference=value" lines, its time stamps aside.
QStringList DefinitionNodes(TMConnect &connection, const QByteArray &name)
{
    static const QByteArray stamps[] = {"63", "64"}; // TimeChanged, TimeCreated
    // The name's closing quote is part of the prefix, so a class whose name merely begins with
    // this one does not match.
    const QByteArray root = "^oddDEF(\"" + name + "\"";
    QStringList nodes;
    QByteArray ref = "^oddDEF(\"" + name + "\")";
    for (;;) {
        // $q gives the next node that has a value, in the order of the subscripts. Each answer is
        // the starting point of the next question.
        ref = connection.GetValue("$q(" + ref + ')');
        // The walk ends once the reference leaves this class, or is empty at the end of the
        // global.
        if (!ref.startsWith(root + ',') && !ref.startsWith(root + ')'))
            return nodes;
        const QByteArray quoted = ref;
        // The whole reference is compared, so only the two nodes directly under the class are left
        // out. A deeper node that has 63 or 64 as its last subscript is kept.
        const bool stamp = std::any_of(std::begin(stamps), std::end(stamps),
                                       [&](const QByteArray &n) { return quoted == root + ',' + n + ')'; });
        if (stamp)
            continue;
        // A long value (a stream's text) is read in pieces that each fit one answer.
        const int length = connection.GetValue("$l(" + ref + ')').toInt();
        QByteArray value;
        // Pieces run from 1 to 16000, from 16001 to 32000 and so on. A value of 40000 characters
        // takes three, the last one giving 8000. An empty value takes none and leaves just the
        // reference and the equals sign.
        for (int from = 1; from <= length; from += 16000)
            value += connection.GetValue("$e(" + ref + ',' + QByteArray::number(from) + ','
                                         + QByteArray::number(from + 15999) + ')');
        nodes << QString::fromUtf8(ref + '=' + value);
    }
}

// Every class of the corpus, as the server's loader stored it in the first namespace, goes through
// the studio's XML project document into the second namespace and is stored there node for node
// as in the first, its time stamps aside.
TEST_F(XmlServerLoad, CorpusClassesArriveInASecondNamespaceNodeForNode)
{
    const QStringList files = xmltest::CorpusFiles(QStringLiteral("xml"));
    ASSERT_GT(files.size(), 30) << "corpus not found";
    QList<QByteArray> names;
    for (const QString &path : files) {
        const QByteArray lines = Load(path);
        // Some classes name superclasses this server lacks: their compile fails, their definition stays.
        ASSERT_TRUE(lines.contains("Load finished with ")) << path.toStdString() << lines.constData();
        ASSERT_FALSE(lines.contains("nothing was loaded")) << path.toStdString() << lines.constData();
        auto document = xmltest::ParseOrFail(xmltest::ReadFileBytes(path));
        ASSERT_TRUE(document);
        for (const TXmlNode *element : document->Root()->ChildElements(QStringLiteral("Class")))
            names << element->Attribute(QStringLiteral("name")).toUtf8();
    }
    // The comparison further down loops over these names, so a short list would silently test
    // less.
    ASSERT_EQ(names.size(), 51);

    TTolvanProject project(&Conn(), "CorpusTrip", true);
    // Owns the classes for as long as the export needs them, because the options hold plain
    // pointers. Each class has its own heap block, so those pointers stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<TCacheClass>> loaded;
    TXmlProjectExport options;
    for (const QByteArray &name : names) {
        project.AddClass(name);
        auto cls = std::make_unique<TCacheClass>();
        cls->SetName(name);
        ASSERT_TRUE(TClassStore(Conn()).Load(*cls, false)) << name.constData();
        // Must come before the move, after which cls is null.
        options.Classes << cls.get();
        loaded.push_back(std::move(cls));
    }
    testsupport::RecordingNotifier notes;
    QBuffer file;
    file.open(QIODevice::WriteOnly);
    ExportXmlProject(file, Conn(), project, options, notes);
    const auto document = ReadXmlProjectDocument(file.data());
    ASSERT_TRUE(document);
    QStringList skipped;
    TXmlProjectImport choice;
    // The names found in the document are assigned to the base part of the import options, which
    // selects everything that was listed. The callbacks are set separately on the rest of the
    // object.
    static_cast<TXmlProjectNames &>(choice) = ReadXmlProjectContents(*document, skipped);
    EXPECT_EQ(skipped, QStringList());
    QStringList status;
    choice.OnStatusLine = [&status](const QString &line) { status << line; };
    // A class whose member names the studio will not send (outside the name grammar: under this
    // suite's UTF-8 code page a Cyrillic letter is two bytes, not one letter of an 8-bit code
    // page) is refused with its reason before anything of it reaches the server; every other
    // class is saved.
    QList<QByteArray> refused;
    const std::unique_ptr<TMConnect> second = Shared->Connect(Shared->Server.port(), "SECOND");
    // Stores each class in the second namespace and answers with an empty text on success or the
    // reason on failure. An exception is caught here and noted, so one refused class does not end
    // the import of the others.
    choice.OnClassImported = [&refused, &second](TTolvanProject &, std::unique_ptr<TCacheClass> cls, int) -> QString {
        cls->Loaded = true;
        try {
            return TClassStore(*second).Save(*cls) ? QString() : QStringLiteral("not saved");
        } catch (const ETolvanException &e) {
            refused << cls->Name;
            return e.message();
        }
    };
    ASSERT_NO_THROW(ImportXmlProject(*second, *document, choice, notes));
    // Exactly one refusal is expected, by name. Another refused class would otherwise just be
    // skipped in the loop below.
    EXPECT_EQ(refused, QList<QByteArray>{"Form.Test.Person"}) << status.join('\n').toStdString();

    for (const QByteArray &name : names) {
        if (refused.contains(name))
            continue;
        SCOPED_TRACE(name.toStdString());
        QStringList source, copy;
        ASSERT_NO_THROW(source = DefinitionNodes(Conn(), name));
        ASSERT_NO_THROW(copy = DefinitionNodes(*second, name));
        // Without this, a class absent from both sides would count as equal.
        ASSERT_FALSE(source.isEmpty());
        // The two loops check both directions: the first finds nodes the copy has gained or
        // changed, the second nodes it has lost. A changed value shows up in both, since a node
        // and its value form one line.
        for (const QString &node : copy)
            EXPECT_TRUE(source.contains(node)) << "only in the copy: " << node.toStdString();
        for (const QString &node : source)
            EXPECT_TRUE(copy.contains(node)) << "only in the source: " << node.toStdString();
    }
    second->SetActive(false);
}

// The demo classes, exported to XML from USER by the studio and loaded by the server into SECOND
// as the studio's XML import loads them (compiled), are stored there node for node as in USER,
// their time stamps aside: the export writes members in SequenceNumber order without the
// numbers, and the loader gives them back the numbers the dictionary's save gave them.
TEST_F(XmlServerLoad, DemoClassesExportedFromUserReadBackInSecondNodeForNode)
{
    const QList<QByteArray> names = {"Demo.Person", "Demo.Company", "Demo.Employee", "Demo.Address", "Demo.Phone"};
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->SetAttribute(QStringLiteral("version"), QStringLiteral("25"));
    for (const QByteArray &name : names) {
        TCacheClass cls;
        cls.SetName(name);
        ASSERT_TRUE(TClassStore(Conn()).Load(cls, false)) << name.constData();
        ExportClassToXML(*root->AppendElement(QStringLiteral("Class")), cls);
    }
    QTemporaryDir dir;
    QFile file(dir.filePath("demo.xml"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(WriteXmlDocument(document));
    file.close();

    const std::unique_ptr<TMConnect> second = Shared->Connect(Shared->Server.port(), "SECOND");
    QByteArray lines;
    // The fixture's own callback listens to the first connection only, so this connection needs
    // its own to collect the loader's lines.
    second->OnTerminalOutput = [&lines](const QByteArray &text) { lines += text; };
    ImportXmlThroughServer(*second, file.fileName());
    EXPECT_TRUE(lines.contains("Load finished with 0 error(s).")) << lines.constData();
    for (const QByteArray &name : names) {
        SCOPED_TRACE(name.toStdString());
        QStringList source, copy;
        ASSERT_NO_THROW(source = DefinitionNodes(Conn(), name));
        ASSERT_NO_THROW(copy = DefinitionNodes(*second, name));
        ASSERT_FALSE(source.isEmpty());
        // The lists are compared whole, so order and number of nodes count too. Both come from the
        // same kind of walk and are therefore in subscript order.
        EXPECT_EQ(copy, source);
    }
    second->SetActive(false);
}

TEST_F(XmlServerLoad, RefusedDocumentsEndWithErrorLinesAndWriteNothing)
{
    // A valid class and a valid global stand before the refused part of each document. If the
    // loader stored items as it met them, these would be left behind.
    const QByteArray item = "<Class name=\"XL.Refused\"><Super>%Persistent</Super></Class>"
                            "<Global><Node><Sub>^XLFine</Sub><Data>1</Data></Node></Global>";
    // The five refusals are a document type with an entity, a global reference with an indirection
    // in its subscript, a page name that climbs out of its folder, an unknown routine type and a
    // root that is not closed.
    const QByteArray documents[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE Export [<!ENTITY e \"x\">]><Export>" + item + "</Export>",
        "<?xml version=\"1.0\"?><Export>" + item + "<Global><Node><Sub>^XL(@x)</Sub><Data>1</Data></Node></Global></Export>",
        "<?xml version=\"1.0\"?><Export>" + item + "<CSP name=\"../../x.csp\" application=\"/csp/user/\"/></Export>",
        "<?xml version=\"1.0\"?><Export>" + item + "<Routine name=\"XL\" type=\"EXE\"/></Export>",
        "<?xml version=\"1.0\"?><Export>" + item,
    };
    for (const QByteArray &document : documents) {
        SCOPED_TRACE(document.constData());
        const QByteArray lines = LoadText(document);
        EXPECT_TRUE(lines.contains("ERROR: ")) << lines.constData();
        EXPECT_TRUE(lines.contains("Load finished with 1 error(s).")) << lines.constData();
        // Three existence answers of 0 joined to one text, so any stored node would change one of
        // the digits.
        EXPECT_EQ(V("$d(^oddDEF(\"XL.Refused\"))_$d(^XLFine)_$d(^oddDEF(\"XL.Other\"))"), "000");
    }
    EXPECT_TRUE(LeftOver().isEmpty());
}

// Items that would write the system's objects or the server's working data fail one by one, each
// with its reason, while the rest of the document loads.
TEST_F(XmlServerLoad, HostileItemsFailWithTheirReasonAndTheRestLoads)
{
    const QByteArray fine = "<Class name=\"XL.Fine\"><Super>%RegisteredObject</Super></Class>"
                            "<Global><Node><Sub>^XLFine</Sub><Data>1</Data></Node></Global>";
    // Each case names an item, a part of the error line it must cause and an expression that is
    // read before and after the load. For %occStatus the expression reads a line of the text and
    // not mere existence, because overwriting an existing include would not change whether it
    // exists.
    const struct
    {
        const char *item;
        const char *reason;
        const char *untouched; // an expression the load must not change
    } cases[] = {
        {"<Routine name=\"%ZKHostile\" type=\"MAC\"><![CDATA[ q]]></Routine>",
         "routine %ZKHostile.MAC belongs to the system",
         "$d(^|\"%SYS\"|rMAC(\"%ZKHostile\"))_$d(^rMAC(\"%ZKHostile\"))"},
        {"<Routine name=\"%occStatus\" type=\"INC\"><![CDATA[#define OK 0]]></Routine>",
         "routine %occStatus.INC belongs to the system", "$g(^|\"%SYS\"|rINC(\"%occStatus\",0,1))"},
        {"<Global><Node><Sub>^import</Sub><Data>x</Data></Node></Global>", "^import holds code", "$d(^import)"},
        {"<Global><Node><Sub>^mtempTolvanProject</Sub><Data>x</Data></Node></Global>",
         "^mtempTolvanProject holds the scratch data of running jobs", "$d(^mtempTolvanProject)"},
        {"<Global><Node><Sub>^oddDEF</Sub><Node><Sub>XL.Other</Sub><Data>1</Data></Node></Node></Global>",
         "^oddDEF holds code", "$d(^oddDEF(\"XL.Other\"))"},
        {"<Global><Node><Sub>^%ZKHostile</Sub><Data>x</Data></Node></Global>", "^%ZKHostile belongs to the system",
         "$d(^%ZKHostile)"},
        {"<Class name=\"%XL.Sys\"/>", "class %XL.Sys belongs to %SYS", "$d(^oddDEF(\"%XL.Sys\"))"},
        {"<Class name=\"DEMO.PERSON\"><Super>%RegisteredObject</Super></Class>",
         "class DEMO.PERSON differs only in letter case from the class Demo.Person",
         "$d(^oddDEF(\"DEMO.PERSON\"))_$d(^oddDEF(\"Demo.Person\"))"},
        {"<Class name=\"XL.Twin\"/><Class name=\"xl.twin\"/>",
         "class xl.twin differs only in letter case from the class XL.Twin", "$d(^oddDEF(\"xl.twin\"))"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.item);
        // The valid items of the previous case are removed, so finding them at the end proves that
        // this load stored them. XL.Twin goes as well, as the last case stores the first of its
        // two classes.
        Conn().Execute("k ^XLFine,^oddDEF(\"XL.Fine\"),^oddDEF(\"XL.Twin\")");
        // What is there beforehand is recorded and not assumed to be absent, since some
        // expressions cover objects that already exist, such as Demo.Person.
        const QByteArray untouched = V(c.untouched);
        const QByteArray lines = LoadText("<?xml version=\"1.0\"?><Export>" + fine + c.item + "</Export>");
        EXPECT_TRUE(lines.contains("ERROR: ")) << lines.constData();
        EXPECT_TRUE(lines.contains(c.reason)) << lines.constData();
        EXPECT_TRUE(lines.contains("Load finished with 1 error(s).")) << lines.constData();
        EXPECT_EQ(V(c.untouched), untouched);
        // Operators are evaluated strictly from left to right. The comparison gives 1 first, and
        // the value 1 of ^XLFine is then appended, which makes 11.
        EXPECT_EQ(V("$d(^oddDEF(\"XL.Fine\"))>0_$g(^XLFine)"), "11") << "the rest of the document loaded";
    }
}

} // namespace
