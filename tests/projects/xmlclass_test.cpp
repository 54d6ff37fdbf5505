/*
 * Checks that a class survives the way from its XML element into the TCacheClass model and back,
 * and through a server's store. The corpus tests read real export files, write each class, read it
 * again and compare both the two models and the element paths of the two documents. A class built
 * by hand covers keywords that are easily lost or confused, and short XML bodies pin down single
 * decisions of the reader. The code page is set through an environment variable for the length of
 * a test, since it decides which files can be read at all.
 */
#include "xml_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "projects/xmlclass.h"

#include "connection/blob_devserver_fixture.h"

#include <QMap>
#include <QRegularExpression>
#include <QSet>

using namespace xmltest;

namespace {

// Which parts of two models differ: empty when they are equal field by field.
QStringList ModelDifferences(const TCacheClass &a, const TCacheClass &b)
{
    QStringList out;
    // The casts to the base compare just the header part of the two classes; without them the
    // operator for the whole class would be looked up.
    if (static_cast<const TCacheClassHeader &>(a) != static_cast<const TCacheClassHeader &>(b))
        out << QStringLiteral("header");
    if (a.Name != b.Name)
        out << QStringLiteral("name");
    // Each list is compared as a whole and reported under its label, so a failed round trip names
    // the kind of member that changed, such as "methods,triggers", but not the member itself.
    const std::pair<const char *, bool> lists[] = {
        {"properties", a.Properties == b.Properties},
        {"methods", a.Methods == b.Methods},
        {"queries", a.Queries == b.Queries},
        {"parameters", a.Parameters == b.Parameters},
        {"indices", a.Indices == b.Indices},
        {"foreign keys", a.ForeignKeys == b.ForeignKeys},
        {"triggers", a.Triggers == b.Triggers},
        {"xdata", a.XDatas == b.XDatas},
        {"projections", a.Projections == b.Projections},
        {"udl texts", a.UDLTexts == b.UDLTexts},
        {"storages", a.Storages == b.Storages},
        {"stream items", a.StreamItems == b.StreamItems},
    };
    for (const auto &[what, same] : lists)
        if (!same)
            out << QLatin1String(what);
    return out;
}

// Gives the named children in document order, as "Method Run". Class keywords such as Super carry
// no name attribute and are left out, so only the order of the members counts.
QStringList MemberOrder(const TXmlNode &cls)
{
    QStringList order;
    for (const TXmlNode *child : cls.ChildElements())
        if (child->HasAttribute(QStringLiteral("name")))
            order << child->Tag() + u' ' + child->Attribute(QStringLiteral("name"));
    return order;
}

// Hands back a class even when the import fails, and then it may be incomplete: callers look at ok
// before they use it. New messages land in the caller's list, which is why each read below gets a
// fresh one.
std::unique_ptr<TCacheClass> ReadClass(const TXmlNode &element, QStringList &messages, bool *ok = nullptr)
{
    auto cls = std::make_unique<TCacheClass>();
    const bool read = ImportClassFromXML(element, *cls, messages);
    if (ok)
        *ok = read;
    return cls;
}

// Counts files, not classes. A file that does not parse is in neither number, so passed plus
// refused equals the corpus size only when every file was well formed. A failed comparison does
// not lower passed; it fails the running test directly.
struct TCorpusOutcome
{
    int passed = 0;
    QStringList refused; // the files refused, with their messages
};

// Reads every Class of the corpus, writes it, reads it again and compares.
TCorpusOutcome RoundTripCorpus()
{
    TCorpusOutcome outcome;
    const QStringList files = CorpusFiles(QStringLiteral("xml"));
    // Without this check a missing corpus would look like a success: no files, none refused, and 0
    // passed out of 0.
    EXPECT_FALSE(files.isEmpty()) << "corpus not found at " << CorpusFolder(QStringLiteral("xml")).toStdString();
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        auto document = ParseOrFail(ReadFileBytes(path));
        if (!document)
            continue;
        // One refused class marks the whole file, and only the first refusal is recorded, so a
        // file with three refused classes still counts once. The file's other classes are still
        // compared.
        bool fileRefused = false;
        for (const TXmlNode *element : document->Root()->ChildElements(QStringLiteral("Class"))) {
            const QString className = element->Attribute(QStringLiteral("name"));
            SCOPED_TRACE(className.toStdString());
            QStringList messages;
            bool ok = false;
            auto first = ReadClass(*element, messages, &ok);
            if (!ok) {
                if (!fileRefused)
                    outcome.refused << path + u' ' + messages.join(u'|');
                fileRefused = true;
                continue;
            }
            // A class that was accepted must also be read without complaint, since an unknown tag
            // is reported as a message and does not make the import fail.
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

            // The second model comes from our own written text, so a keyword the writer drops or
            // the reader misreads shows up as a difference between first and second.
            auto written = ParseOrFail(WriteClassDocument(*first));
            if (!written)
                continue;
            const TXmlNode *again = written->Root()->FirstChildElement(QStringLiteral("Class"));
            QStringList secondMessages;
            auto second = ReadClass(*again, secondMessages, &ok);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(secondMessages.isEmpty()) << secondMessages.join(u'\n').toStdString();
            EXPECT_EQ(ModelDifferences(*first, *second).join(u',').toStdString(), "");

            // Comparing the models alone would miss what the first read already lost, since both
            // would lack it. The paths are therefore taken from the source element itself.
            TPathValues original, back;
            CollectPaths(*element, QStringLiteral("Class"), original);
            CollectPaths(*again, QStringLiteral("Class"), back);
            // This goes one way: every value in the source must turn up among the written values
            // of the same path, but additions, order and repeat counts are not looked at. An empty
            // <Super/> gives the path Class/Super with one slash and is skipped; an empty
            // Class/Method[Run]/Final has two and is checked.
            for (auto it = original.begin(); it != original.end(); ++it) {
                const auto &values = back.value(it.key());
                for (const QList<QByteArray> &value : it.value()) {
                    // An empty keyword element is the keyword not set; the model keeps no difference.
                    if (value.isEmpty() && !it.key().contains(u'@') && it.key().count(u'/') == 1)
                        continue;
                    EXPECT_TRUE(values.contains(value))
                        << it.key().toStdString() << " lost: " << QByteArrayList(value).join("\\n").toStdString();
                }
            }
            // Also catches a lost member that has no child elements: its path, such as
            // Class/Method[Run], has one slash and no text, so the loop above skips it.
            EXPECT_EQ(MemberOrder(*again), MemberOrder(*element));
        }
        if (!fileRefused)
            ++outcome.passed;
    }
    return outcome;
}

} // namespace

TEST(XmlClass, EveryCorpusClassRoundTripsUnderUtf8)
{
    ScopedEnv env("KESTRIN_CODEPAGE", "UTF-8");
    const TCorpusOutcome outcome = RoundTripCorpus();
    EXPECT_EQ(outcome.refused, QStringList());
    // Compared with the full file count, because a file that failed to parse would be missing from
    // the refused list as well.
    EXPECT_EQ(outcome.passed, CorpusFiles(QStringLiteral("xml")).size());
}

TEST(XmlClass, TheDefaultCodePageRefusesFilesItCannotHoldNamingTheCharacters)
{
    ScopedEnv env("KESTRIN_CODEPAGE", "windows-1251");
    const TCorpusOutcome outcome = RoundTripCorpus();
    // The corpus holds five files with Japanese, Chinese or other text outside windows-1251.
    EXPECT_EQ(outcome.refused.size(), 5) << outcome.refused.join(u'\n').toStdString();
    EXPECT_EQ(outcome.passed, CorpusFiles(QStringLiteral("xml")).size() - 5);
    for (const QString &refusal : outcome.refused) {
        EXPECT_TRUE(refusal.contains(QLatin1String("cannot hold"))) << refusal.toStdString();
        // The message names characters, and none of them is a stand-in question mark.
        const QString named = refusal.section(QLatin1String("cannot hold: "), 1);
        // The section is everything after the first "cannot hold: ", and it is empty if the
        // message lacks that text or names nothing after it.
        EXPECT_FALSE(named.isEmpty()) << refusal.toStdString();
        // A question mark exists in the code page, so a text in which the characters had been
        // replaced by question marks would give an empty result here.
        EXPECT_FALSE(UnmappableCharacters(named).isEmpty()) << refusal.toStdString();
    }
}

namespace {

// A class with one member of every kind and the fields a careless writer or reader loses.
void FillMendedClass(TCacheClass &c)
{
    c.SetName("Demo.Mended");
    c.TimeCreated = "66000,1";
    c.ClassDefinitionError = true;
    TCacheParameter &limit = *c.AddParameter("LIMIT");
    limit.Internal = true;
    limit.Default = "5";
    c.UDLTexts.Add(TCacheClass::NewUDLText("T1"))->Lines = {"// a comment between members"};
    TCacheMethod &m = *c.AddMethod("Run");
    m.NotInheritable = true; // and not Final
    m.SqlProc = m.SqlProcListed = true;
    m.Internal = true;
    // The explicit "off" differs from an empty value, which means the keyword is not set. It has
    // to be written as 0, not left out.
    m.ProcedureBlock = "Not ProcedureBlock";
    // The empty first and third lines must come back as lines; trimming the text on either side
    // would lose the first one.
    m.Code = {"", " s x=1", "", " q x"};
    TCacheMethod &e = *c.AddMethod("Twice");
    e.CodeMode = "expression";
    e.Code = {"x*2"};
    TCacheProperty &p = *c.AddProperty("Items");
    // Two names that differ only in case, with different values, show whether a value is looked up
    // by name instead of taken from its own line. The third has a name and an empty value.
    p.Parameters = {"MAXLEN=50", "maxlen=80", "NOVALUE="};
    p.OnDelete = "cascade";
    p.Collection = pcList;
    p.UDLTexts.Add(TCacheClass::NewUDLText("T2"))->Lines = {"// about Items"};
    TCacheTrigger &t = *c.AddTrigger("Audit");
    // The model holds event and time in lower case, while the document carries the event as
    // INSERT, so writer and reader each have to convert.
    t.Event = "insert";
    t.Time = "after";
    t.Final = true;
    t.SqlName = "AuditTrigger";
    t.Foreach = "row/object";
    t.Language = "objectscript";
    t.Code = " s ^log($i(^log))=1\r\n q";
    TCacheIndex &i = *c.AddIndex("Geo");
    i.TypeClass = "Demo.GeoIndex";
    i.Parameters = {"Depth=3"};
    // The body below contains a CDATA section of its own. Its closing mark would end an enclosing
    // CDATA section early, so the writer cannot simply wrap the text as it stands.
    TCacheXData &x = *c.AddXData("Page");
    x.MimeType = "text/html";
    x.SchemaSpec = "s";
    x.XMLNamespace = "urn:x";
    x.Description = "a page";
    // As the server keeps an XData body: every line ends with CR LF, the last one too.
    x.Data = "<p>\r\n<![CDATA[ raw ]]>\r\n</p>\r\n";
    // This is the class's second text, at index 1: T2 above belongs to the property Items and is
    // not in the class's list.
    TCacheUDLTextDefinition &category = *c.UDLTexts.Add(TCacheClass::NewUDLText("T3"));
    category.Category = "error";
    category.Lines = {"Property Broken [", "];"};
    TStorageDefinition &s = *c.AddStorage("SQLStorage");
    s.Type = "%Library.CacheSQLStorage";
    s.StreamLocation = "^DemoS";
    s.SqlRowIdProperty = "Row";
    s.Final = true;
    s.ExtentSize = "1000";
    s.Properties.append({"Items", "10.0000%", "12", "50.0000%:\"\""});
    TSQLMapDefinition &map = *s.GetSQLDefinition()->Maps.Add();
    map.Name = "Master";
    map.Condition = "x>1";
    map.ConditionFields = "x";
    map.RowReference = "$p(d,1)";
    map.ConditionalWithHostVars = true;
    map.BlockCount = "-4";
    TSQLMapSubscriptDefinition &sub = *map.Subscripts.Add();
    sub.Name = "1";
    sub.AccessType = "sub";
    sub.DataAccess = "^Demo(L1)";
    sub.NullMarker = "-1";
    sub.Expression = "{ID}";
    // Only the name is set, so this checks that an entry with nothing else in it is still written
    // and read.
    TSQLMapInvalidCondition &invalid = *sub.InvalidConditions.Add();
    invalid.Name = "1";
    TSQLMapSubAccessvar &accessvar = *sub.Accessvars.Add();
    accessvar.Name = "1";
    accessvar.Code = "s x=1";
    accessvar.Variable = "x";
    // A second storage of another type, without any SQL maps, shows that the map data stays with
    // the storage it belongs to.
    TStorageDefinition &other = *c.AddStorage("Custom");
    other.Type = "Demo.CustomStorage";
    other.DataLocation = "^DemoC";
    c.AddQuery("ByName")->SqlQuery = "SELECT Name\r\nFROM Demo.Mended";
    c.AddProjection("J")->Parameters = {"ROOTDIR=c:\\java"};
    c.AddForeignKey("FK")->OnDelete = "setnull";
    // Source order: the members as numbered here, mixing the kinds.
    int n = 0;
    // The reader numbers members by their place in the document, and the comparison includes these
    // numbers, so they must run without gaps. Run gets 3, Items 4 and Twice 5: the second method
    // follows a property, which a writer that puts out one kind after another would get wrong.
    c.Parameters[0].SequenceNumber = ++n;
    c.UDLTexts[0].SequenceNumber = ++n;
    c.Methods[0].SequenceNumber = ++n;
    c.Properties[0].SequenceNumber = ++n;
    c.Methods[1].SequenceNumber = ++n;
    c.Triggers[0].SequenceNumber = ++n;
    c.Indices[0].SequenceNumber = ++n;
    c.XDatas[0].SequenceNumber = ++n;
    c.UDLTexts[1].SequenceNumber = ++n;
    c.Storages[0]->SequenceNumber = ++n;
    c.Storages[1]->SequenceNumber = ++n;
    c.Queries[0].SequenceNumber = ++n;
    c.Projections[0].SequenceNumber = ++n;
    c.ForeignKeys[0].SequenceNumber = ++n;
    // Numbering starts again inside a property: its text is 1 there, while the class's own texts
    // are 2 and 9.
    c.Properties[0].UDLTexts[0].SequenceNumber = 1;
}

std::unique_ptr<TXmlDocument> WrittenDocument(const TCacheClass &c) { return ParseOrFail(WriteClassDocument(c)); }

} // namespace

TEST(XmlClass, WritesAndReadsEveryKeywordAsItself)
{
    ScopedEnv env("KESTRIN_CODEPAGE", "UTF-8");
    TCacheClass original;
    FillMendedClass(original);
    auto document = WrittenDocument(original);
    ASSERT_TRUE(document);
    const TXmlNode *element = document->Root()->FirstChildElement(QStringLiteral("Class"));
    QStringList messages;
    bool ok = false;
    auto back = ReadClass(*element, messages, &ok);
    ASSERT_TRUE(ok) << messages.join(u'\n').toStdString();
    EXPECT_EQ(messages, QStringList());
    // Members read carry their document position; the original's numbers were made to match.
    EXPECT_EQ(ModelDifferences(original, *back).join(u',').toStdString(), "");

    EXPECT_EQ(MemberOrder(*element),
              (QStringList{"Parameter LIMIT", "UDLText T1", "Method Run", "Property Items", "Method Twice",
                           "Trigger Audit", "Index Geo", "XData Page", "UDLText T3", "Storage SQLStorage",
                           "Storage Custom", "Query ByName", "Projection J", "ForeignKey FK"}));
    const TXmlNode *run = element->FirstChildElement(QStringLiteral("Method"));
    // NotInheritable was set and Final was not; the one must not be written as the other.
    EXPECT_FALSE(run->FirstChildElement(QStringLiteral("Final")));
    EXPECT_EQ(run->FirstChildElement(QStringLiteral("ProcedureBlock"))->TextContent(), QStringLiteral("0"));
    const TXmlNode *twice = run->NextSiblingElement(QStringLiteral("Method"));
    EXPECT_EQ(twice->FirstChildElement(QStringLiteral("Implementation"))->TextContent(), QStringLiteral("x*2"));
    const TXmlNode *trigger = element->FirstChildElement(QStringLiteral("Trigger"));
    EXPECT_EQ(trigger->FirstChildElement(QStringLiteral("Event"))->TextContent(), QStringLiteral("INSERT"));
    // Each parameter line keeps its own value; an empty value is no value attribute.
    const QList<TXmlNode *> parameters =
        element->FirstChildElement(QStringLiteral("Property"))->ChildElements(QStringLiteral("Parameter"));
    // Stops the test before the indexing below if a parameter line was lost or two were merged.
    ASSERT_EQ(parameters.size(), 3);
    EXPECT_EQ(parameters[1]->Attribute(QStringLiteral("value")), QStringLiteral("80"));
    EXPECT_FALSE(parameters[2]->HasAttribute(QStringLiteral("value")));
}

// A text keyword is written only when it holds something: a class read from a server that stores
// none of these keywords has them empty, and a method's default CodeMode is no element either.
TEST(XmlClass, EmptyAndDefaultKeywordsWriteNoElement)
{
    // The three keywords are cleared by hand because a new model may start with defaults in them,
    // unlike a class loaded from a server that stores none.
    TCacheClass cls;
    cls.SetName("Demo.Bare");
    cls.SqlCategory.clear();
    cls.ClientDataType.clear();
    cls.OdbcType.clear();
    // Both forms of the default are covered, the word "code" and the empty text; neither may
    // produce an element.
    cls.AddMethod("Run")->CodeMode = "code";
    cls.AddMethod("Plain")->CodeMode.clear();
    auto document = WrittenDocument(cls);
    ASSERT_TRUE(document);
    const TXmlNode *element = document->Root()->FirstChildElement(QStringLiteral("Class"));
    ASSERT_TRUE(element);
    for (const char *tag : {"SqlCategory", "ClientDataType", "OdbcType"})
        EXPECT_FALSE(element->FirstChildElement(QString::fromLatin1(tag))) << tag;
    for (const TXmlNode *method : element->ChildElements(QStringLiteral("Method")))
        EXPECT_FALSE(method->FirstChildElement(QStringLiteral("CodeMode")))
            << method->Attribute(QStringLiteral("name")).toStdString();

    // Set to other than the model's default, they are written as they stand.
    cls.SqlCategory = "INTEGER";
    cls.AddMethod("Twice")->CodeMode = "expression";
    document = WrittenDocument(cls);
    // The earlier pointer belonged to the document just replaced, so the element has to be looked
    // up again.
    element = document->Root()->FirstChildElement(QStringLiteral("Class"));
    EXPECT_EQ(element->FirstChildElement(QStringLiteral("SqlCategory"))->TextContent(), QStringLiteral("INTEGER"));
    // Run and Plain still write no CodeMode, so the loop finds the element only on Twice.
    bool expression = false;
    for (const TXmlNode *method : element->ChildElements(QStringLiteral("Method")))
        if (const TXmlNode *mode = method->FirstChildElement(QStringLiteral("CodeMode")))
            expression = mode->TextContent() == QLatin1String("expression");
    EXPECT_TRUE(expression);
}

TEST(XmlClass, ReaderCases)
{
    ScopedEnv env("KESTRIN_CODEPAGE", "UTF-8");
    // Each body is placed inside a Class element named Demo.C, and check receives the model and
    // the messages of that read. An ASSERT inside a check leaves only that check, so the remaining
    // cases still run.
    struct Case
    {
        const char *what;
        const char *body;
        std::function<void(const TCacheClass &, const QStringList &)> check;
    };
    const Case cases[] = {
        {"a capitalised class type is reported and sets no flag", "<ClassType>Persistent</ClassType>",
         [](const TCacheClass &c, const QStringList &m) {
             // Values are matched by case: "Persistent" is not "persistent". The message names the
             // tag as unknown although it is the value that was not recognised.
             EXPECT_FALSE(c.Persistent || c.Serial || c.DataType || c.View);
             EXPECT_EQ(m, QStringList{"Unknown tag ClassType of tag Class, skipped."});
         }},
        {"the last class type wins", "<ClassType>persistent</ClassType><ClassType>serial</ClassType>",
         [](const TCacheClass &c, const QStringList &) {
             // The second type also clears the flag set by the first; the types do not add up.
             EXPECT_TRUE(c.Serial);
             EXPECT_FALSE(c.Persistent);
         }},
        {"trigger event and time read lower case",
         "<Trigger name=\"T\"><Event>INSERT</Event><Time>AFTER</Time></Trigger>",
         [](const TCacheClass &c, const QStringList &) {
             ASSERT_EQ(c.Triggers.Count(), 1);
             EXPECT_EQ(c.Triggers[0].Event, QByteArray("insert"));
             EXPECT_EQ(c.Triggers[0].Time, QByteArray("after"));
         }},
        {"the old misspelling sets MultiDimensional",
         "<Property name=\"P\"><MultiDimansional>1</MultiDimansional></Property>",
         [](const TCacheClass &c, const QStringList &) { EXPECT_TRUE(c.Properties[0].MultiDimensional); }},
        {"ProcedureBlock values",
         "<Method name=\"A\"><ProcedureBlock>2</ProcedureBlock></Method>"
         "<Method name=\"B\"><ProcedureBlock>1</ProcedureBlock></Method>"
         "<Method name=\"C\"><ProcedureBlock>x</ProcedureBlock></Method>",
         [](const TCacheClass &c, const QStringList &) {
             // 2 leaves the keyword unset, 1 turns it on, and another value such as x turns it
             // off.
             EXPECT_EQ(c.Methods[0].ProcedureBlock, QByteArray());
             EXPECT_EQ(c.Methods[1].ProcedureBlock, QByteArray("ProcedureBlock"));
             EXPECT_EQ(c.Methods[2].ProcedureBlock, QByteArray("Not ProcedureBlock"));
         }},
        {"a collection named none keeps no collection", "<Property name=\"P\"><Collection>none</Collection></Property>",
         [](const TCacheClass &c, const QStringList &) { EXPECT_EQ(c.Properties[0].Collection, int(pcNone)); }},
        {"unknown member keywords are reported in order",
         "<Method name=\"M\"><Bogus/></Method><Storage name=\"S\"><SQLMap name=\"X\"><Odd/></SQLMap></Storage>",
         [](const TCacheClass &, const QStringList &m) {
             // Messages follow the document and name the direct parent, so Odd is reported under
             // SQLMap and not under Storage.
             EXPECT_EQ(
                 m,
                 (QStringList{"Unknown tag Bogus of tag Method, skipped.", "Unknown tag Odd of tag SQLMap, skipped."}));
         }},
        {"a report resource comment becomes a stream item",
         "<!-- Kestrin Report Resource Begin: {Logo}\n\\0A0B\nFF/ -->"
         "<!-- another comment -->",
         [](const TCacheClass &c, const QStringList &) {
             // The hex digits run from the backslash to the slash, and the line break between them
             // is skipped: 0A0B and FF give three bytes. The second comment adds no item.
             ASSERT_EQ(c.StreamItems.Count(), 1);
             EXPECT_EQ(c.StreamItems[0].Name, QByteArray("Logo"));
             EXPECT_EQ(c.StreamItems[0].Data, QByteArray("\x0a\x0b\xff", 3));
         }},
        {"a resource comment without its end mark gives an empty item",
         "<!-- Kestrin Report Resource Begin: {Empty}\n\\0A0B -->",
         [](const TCacheClass &c, const QStringList &) {
             // Without the closing slash the digits already seen are dropped, not kept as a
             // partial item; the item itself remains under its name.
             ASSERT_EQ(c.StreamItems.Count(), 1);
             EXPECT_TRUE(c.StreamItems[0].Data.isEmpty());
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto document = ParseOrFail(QByteArray("<Class name=\"Demo.C\">") + c.body + "</Class>");
        ASSERT_TRUE(document);
        QStringList messages;
        bool ok = false;
        auto cls = ReadClass(*document->Root(), messages, &ok);
        // Holds for the cases with unknown tags too: they are skipped with a message and do not
        // refuse the class.
        EXPECT_TRUE(ok);
        c.check(*cls, messages);
    }
    QStringList messages;
    auto unnamed = ParseOrFail("<Class><Super>X</Super></Class>");
    TCacheClass cls;
    // A class without a name is refused, and its Super does not reach the model either.
    EXPECT_FALSE(ImportClassFromXML(*unnamed->Root(), cls, messages));
    EXPECT_TRUE(cls.Super.isEmpty());
}

namespace {

// Gives the server test its own suite; the connection it saves and loads through comes from the
// base fixture.
class XmlClassServer : public testsupport::ConnectedDevServer
{};

// Every element path and value of a written Class element but the time stamps the server sets.
// UDL texts of one name (the server names them all "T") are kept apart by the server and come
// back in their order.
TPathValues PathsWithoutStamps(const TXmlNode &cls)
{
    TPathValues paths;
    CollectPaths(cls, QStringLiteral("Class"), paths);
    // Only the stamps directly below Class are taken out, by their exact path; removing a path
    // that is not there changes nothing.
    paths.remove(QStringLiteral("Class/TimeChanged"));
    paths.remove(QStringLiteral("Class/TimeCreated"));
    return paths;
}

} // namespace

TEST_F(XmlClassServer, CorpusClassesLoseNothingThroughTheServer)
{
    // The server's text is 8-bit: the classes the default code page holds.
    ScopedEnv env("KESTRIN_CODEPAGE", "windows-1251");
    int saved = 0;
    for (const QString &path : CorpusFiles(QStringLiteral("xml"))) {
        auto document = ParseOrFail(ReadFileBytes(path));
        ASSERT_TRUE(document);
        for (const TXmlNode *element : document->Root()->ChildElements(QStringLiteral("Class"))) {
            SCOPED_TRACE((path + u' ' + element->Attribute(QStringLiteral("name"))).toStdString());
            QStringList messages;
            bool ok = false;
            auto first = ReadClass(*element, messages, &ok);
            // Classes with text outside windows-1251 are passed over here; their refusal has its
            // own test above.
            if (!ok)
                continue;
            try {
                ASSERT_TRUE(TClassStore(conn).Save(*first));
            } catch (const ETolvanUserError &error) {
                // A member name outside the server's name grammar (a Cyrillic letter among Latin
                // ones) is refused before anything is sent; the class is not compared.
                EXPECT_TRUE(error.message().contains(QLatin1String("name"))) << error.message().toStdString();
                continue;
            }
            ++saved;
            // Loads into a new object that knows only the name, so whatever it holds afterwards
            // came from the server.
            TCacheClass loaded;
            loaded.SetName(first->Name);
            ASSERT_TRUE(TClassStore(conn).Load(loaded, false));
            // Both sides go through the same writer, so a difference comes from the save and load
            // and not from how the source file was formatted.
            auto written = ParseOrFail(WriteClassDocument(*first));
            auto again = ParseOrFail(WriteClassDocument(loaded));
            ASSERT_TRUE(written && again);
            const TPathValues expected = PathsWithoutStamps(*written->Root()->FirstChildElement());
            const TPathValues actual = PathsWithoutStamps(*again->Root()->FirstChildElement());
            // Stricter than the corpus round trip: the whole list of values for a path must match,
            // in order and number. A path that is missing gives an empty list, which never equals
            // an expected one, as each collected path has at least one entry.
            for (auto it = expected.begin(); it != expected.end(); ++it)
                EXPECT_EQ(actual.value(it.key()), it.value()) << it.key().toStdString();
            // The other direction finds paths that the server or the load added.
            for (auto it = actual.begin(); it != actual.end(); ++it)
                EXPECT_TRUE(expected.contains(it.key())) << "added: " << it.key().toStdString();
        }
    }
    // Classes can be skipped above for two reasons, so this makes sure that enough of them were
    // really saved and compared.
    EXPECT_GT(saved, 30);
}
