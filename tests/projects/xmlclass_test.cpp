#include "xml_fixture.h"

#include "classmodel/cacheclass.h"
#include "platform/codepage.h"
#include "projects/xmlclass.h"

#include <QMap>

using namespace xmltest;

namespace {

// Which parts of two models differ: empty when they are equal field by field.
QStringList ModelDifferences(const TCacheClass &a, const TCacheClass &b)
{
    QStringList out;
    if (static_cast<const TCacheClassHeader &>(a) != static_cast<const TCacheClassHeader &>(b))
        out << QStringLiteral("header");
    if (a.Name != b.Name)
        out << QStringLiteral("name");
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

// Every element, attribute and text below a Class element, by its path (members named by their
// name attribute): a leaf's text as lines, whitespace-only text as none.
using TPathValues = QMap<QString, QList<QList<QByteArray>>>;

void CollectPaths(const TXmlNode &element, const QString &path, TPathValues &out)
{
    for (const auto &[name, value] : element.Attributes())
        out[path + u'@' + name].append({value.toUtf8()});
    const QList<TXmlNode *> children = element.ChildElements();
    if (children.isEmpty()) {
        const QString text = element.TextContent();
        QList<QByteArray> lines;
        if (!text.trimmed().isEmpty())
            for (const QString &line : text.split(u'\n'))
                lines.append(line.toUtf8());
        if (!lines.isEmpty() && lines.last().isEmpty())
            lines.removeLast(); // a line end after the last line
        out[path].append(lines);
        return;
    }
    for (const TXmlNode *child : children) {
        QString childPath = path + u'/' + child->Tag();
        if (child->HasAttribute(QStringLiteral("name")))
            childPath += u'[' + child->Attribute(QStringLiteral("name")) + u']';
        CollectPaths(*child, childPath, out);
    }
}

QStringList MemberOrder(const TXmlNode &cls)
{
    QStringList order;
    for (const TXmlNode *child : cls.ChildElements())
        if (child->HasAttribute(QStringLiteral("name")))
            order << child->Tag() + u' ' + child->Attribute(QStringLiteral("name"));
    return order;
}

QByteArray WriteClassDocument(const TCacheClass &cls)
{
    TXmlDocument document;
    TXmlNode *root = document.CreateRoot(QStringLiteral("Export"));
    root->SetAttribute(QStringLiteral("generator"), QStringLiteral("Cache"));
    root->AppendText(QStringLiteral("\n"));
    ExportClassToXML(*root->AppendElement(QStringLiteral("Class")), cls);
    root->AppendText(QStringLiteral("\n"));
    return WriteXmlDocument(document);
}

std::unique_ptr<TCacheClass> ReadClass(const TXmlNode &element, QStringList &messages, bool *ok = nullptr)
{
    auto cls = std::make_unique<TCacheClass>();
    const bool read = ImportClassFromXML(element, *cls, messages);
    if (ok)
        *ok = read;
    return cls;
}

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
    EXPECT_FALSE(files.isEmpty()) << "corpus not found at " << CorpusFolder(QStringLiteral("xml")).toStdString();
    for (const QString &path : files) {
        SCOPED_TRACE(path.toStdString());
        auto document = ParseOrFail(ReadFileBytes(path));
        if (!document)
            continue;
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
            EXPECT_TRUE(messages.isEmpty()) << messages.join(u'\n').toStdString();

            auto written = ParseOrFail(WriteClassDocument(*first));
            if (!written)
                continue;
            const TXmlNode *again = written->Root()->FirstChildElement(QStringLiteral("Class"));
            QStringList secondMessages;
            auto second = ReadClass(*again, secondMessages, &ok);
            EXPECT_TRUE(ok);
            EXPECT_TRUE(secondMessages.isEmpty()) << secondMessages.join(u'\n').toStdString();
            EXPECT_EQ(ModelDifferences(*first, *second).join(u','), QString());

            TPathValues original, back;
            CollectPaths(*element, QStringLiteral("Class"), original);
            CollectPaths(*again, QStringLiteral("Class"), back);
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
        EXPECT_FALSE(named.isEmpty()) << refusal.toStdString();
        EXPECT_FALSE(UnmappableCharacters(named).isEmpty()) << refusal.toStdString();
    }
}
