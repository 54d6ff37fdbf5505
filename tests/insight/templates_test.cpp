// The code template store: its XML file, the old binary file's import and the Ctrl+J choice.
#include "editors/insight/templates.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Takes int values so that bytes above 0x7f, such as 0xff, can stand in a braced list without a
// narrowing error; each is then cast to char.
QByteArray Bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// A failed ASSERT_TRUE leaves this helper and not the calling test, which would go on without the
// file. The QFile closes as it goes out of scope, so the data is on disk before the caller reads
// it.
void WriteFile(const QString &path, const QByteArray &data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QStringList Names(const TCodeInsightList &list)
{
    QStringList names;
    for (const TCodeInsight &t : list)
        names << t.Name;
    return names;
}

} // namespace

TEST(CodeTemplates, OneCosTemplateWritesTheDocumentAndReadsBack)
{
    QTemporaryDir dir;
    TCodeInsightAdaptor store(dir.filePath("studio.dci"));
    // The code is trimmed at its outer ends as it is added: the two leading spaces and the last CR
    // LF go, while the CR LF inside the text stays.
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "for", "for loop", "  for i=1:1:|n {\r\n }\r\n");
    EXPECT_EQ(store.COSTemplates.at(0).Code, "for i=1:1:|n {\r\n }");

    // The code starts on a line of its own after the Code tag, so reading has to drop that line
    // break again. Languages without templates are still written, as empty elements.
    EXPECT_EQ(store.ToXml().toStdString(), std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                                        "<Templates>\n"
                                        "<COS>\n<Template>\n<Name>for</Name>\n<Description>for loop</Description>\n"
                                        "<Code>\nfor i=1:1:|n {\n }</Code>\n</Template>\n</COS>\n"
                                        "<Basic/>\n<CSP/>\n</Templates>\n"));

    ASSERT_TRUE(store.SaveTemplates());
    TCodeInsightAdaptor again(dir.filePath("studio.dci"));
    ASSERT_TRUE(again.LoadTemplates());
    // Stops the test here when nothing was read, because at(0) on an empty list would abort the
    // whole test program.
    ASSERT_EQ(again.COSTemplates.size(), 1);
    EXPECT_EQ(again.COSTemplates.at(0).Name, "for");
    EXPECT_EQ(again.COSTemplates.at(0).Description, "for loop");
    EXPECT_EQ(again.COSTemplates.at(0).Code, "for i=1:1:|n {\n }");  // CR LF comes back as LF
    EXPECT_TRUE(again.BasicTemplates.isEmpty());
    EXPECT_TRUE(again.CSPTemplates.isEmpty());
}

TEST(CodeTemplates, ReadingSkipsForeignElementsAndAppendsRepeatedLanguages)
{
    TCodeInsightAdaptor store("unused");
    // Two CSP sections fill one list in document order. Names are trimmed, entities are decoded,
    // and a template without a Name element is still kept, with an empty name.
    ASSERT_TRUE(store.FromXml("<Templates><Other/><CSP><Template><Name> a </Name><Code>x&lt;y</Code></Template>"
                              "<Junk/></CSP><CSP><Template><Description>d</Description></Template></CSP>"
                              "</Templates>"));
    ASSERT_EQ(store.CSPTemplates.size(), 2);
    EXPECT_EQ(store.CSPTemplates.at(0).Name, "a");
    EXPECT_EQ(store.CSPTemplates.at(0).Code, "x<y");
    EXPECT_EQ(store.CSPTemplates.at(1).Name, "");
    EXPECT_EQ(store.CSPTemplates.at(1).Description, "d");

    TCodeInsightAdaptor other("unused");
    // A well-formed document with another root counts as read successfully, yet its COS section
    // adds nothing.
    EXPECT_TRUE(other.FromXml("<Other><COS><Template><Name>a</Name></Template></COS></Other>"));
    EXPECT_TRUE(other.COSTemplates.isEmpty());
}

TEST(CodeTemplates, MalformedStoreIsReportedAndReadsNothing)
{
    QTemporaryDir dir;
    // The closing Templates tag is missing, so the error comes up after one complete template has
    // been passed. The lists must still stay empty, not half filled.
    WriteFile(dir.filePath("studio.dci"), "<Templates><COS><Template><Name>a</Name></Template></COS>");
    TCodeInsightAdaptor store(dir.filePath("studio.dci"));
    QString error;
    EXPECT_FALSE(store.LoadTemplates(&error));
    EXPECT_TRUE(error.startsWith(dir.filePath("studio.dci"))) << error.toStdString();
    EXPECT_TRUE(store.COSTemplates.isEmpty());

    // A store file that does not exist is no error: loading succeeds, as on a first start with
    // nothing saved yet.
    TCodeInsightAdaptor missing(dir.filePath("none.dci"));
    EXPECT_TRUE(missing.LoadTemplates());
}

TEST(CodeTemplates, WrittenCopyIsReadBeforeTheProgramFoldersOne)
{
    QTemporaryDir program, data;
    TCodeInsightAdaptor shipped(program.filePath("studio.dci"));
    TCodeInsightAdaptor::AddTemplate(shipped.COSTemplates, "shipped", "", "q");
    ASSERT_TRUE(shipped.SaveTemplates());

    // The second path is where the store is written and the first place it is read from. The data
    // folder is still empty here, so loading falls back to the program folder's file.
    TCodeInsightAdaptor store(program.filePath("studio.dci"), data.filePath("studio.dci"));
    ASSERT_TRUE(store.LoadTemplates());
    EXPECT_EQ(Names(store.COSTemplates), QStringList{"shipped"});
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "mine", "", "q");
    ASSERT_TRUE(store.SaveTemplates());

    // Both files exist now. The written copy already holds the shipped template and the added one,
    // so each name appears once.
    TCodeInsightAdaptor next(program.filePath("studio.dci"), data.filePath("studio.dci"));
    ASSERT_TRUE(next.LoadTemplates());
    EXPECT_EQ(Names(next.COSTemplates), (QStringList{"shipped", "mine"}));
}

TEST(CodeTemplates, OldFileRecords)
{
    // name "x", empty description, code "a"
    EXPECT_EQ(Names(ReadOldTemplates(Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61}))), QStringList{"x"});
    // A record is three fields in the order name, description, code. Each is a four-byte length,
    // low byte first, followed by that many bytes, so this record takes 4+1 + 4+0 + 4+1 = 14
    // bytes.
    const TCodeInsightList one = ReadOldTemplates(Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61}));
    EXPECT_EQ(one.at(0).Description, "");
    EXPECT_EQ(one.at(0).Code, "a");

    // This record of 14 bytes is the base of the cases below: left(13) cuts off its single code
    // byte, and appended bytes start a second record.
    const QByteArray good = Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61});
    struct Case {
        const char *what;
        QByteArray data;
        QStringList names;
    } cases[] = {
        {"empty", {}, {}},
        {"code cut short", good.left(13), {}},
        {"length lies past the end", Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 9, 0, 0, 0, 0x61}), {}},
        {"length beyond 2 GB", Bytes({0xff, 0xff, 0xff, 0xff, 0x78}), {}},
        {"a complete record, then a partial length", good + Bytes({1, 0}), {"x"}},
        {"two records", good + Bytes({1, 0, 0, 0, 0x59, 0, 0, 0, 0, 0, 0, 0, 0}), {"x", "Y"}},
    };
    // Reading stops at the first record that is not complete and keeps those before it, so a
    // damaged tail costs no earlier template.
    for (const Case &c : cases)
        EXPECT_EQ(Names(ReadOldTemplates(c.data)), c.names) << c.what;
}

TEST(CodeTemplates, ImportMergesSavesThenDeletesTheOldFile)
{
    QTemporaryDir dir;
    const QString old = dir.filePath("tlvdev.dci");
    // Two records, named x and Y. The store below already has X, and names are compared without
    // regard to case, so x is passed over and Y is added.
    WriteFile(old, Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61, 1, 0, 0, 0, 0x59, 0, 0, 0, 0, 0, 0, 0, 0}));
    TCodeInsightAdaptor store(dir.filePath("studio.dci"));
    TCodeInsightAdaptor::AddTemplate(store.COSTemplates, "X", "kept", "mine");
    ASSERT_TRUE(store.ImportOldTemplates(old));
    EXPECT_EQ(Names(store.COSTemplates), (QStringList{"X", "Y"}));
    // The user's own template wins over the imported one of the same name.
    EXPECT_EQ(store.COSTemplates.at(0).Code, "mine");
    EXPECT_FALSE(QFile::exists(old));

    // The merged templates are already in the store file.
    TCodeInsightAdaptor reread(dir.filePath("studio.dci"));
    ASSERT_TRUE(reread.LoadTemplates());
    EXPECT_EQ(Names(reread.COSTemplates), (QStringList{"X", "Y"}));

    // Nothing new: the old file still goes.
    WriteFile(old, Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61}));
    // With no template to add, the import still reports success, which is what lets the old file
    // be deleted.
    ASSERT_TRUE(store.ImportOldTemplates(old));
    EXPECT_FALSE(QFile::exists(old));
}

TEST(CodeTemplates, ImportKeepsTheOldFileWhenTheStoreCannotBeSaved)
{
    QTemporaryDir dir;
    const QString old = dir.filePath("tlvdev.dci");
    WriteFile(old, Bytes({1, 0, 0, 0, 0x78, 0, 0, 0, 0, 1, 0, 0, 0, 0x61}));
    // The folder of the write path does not exist, so saving fails. The old file must then
    // survive, since it still holds the sole saved copy of its templates.
    TCodeInsightAdaptor store(dir.filePath("studio.dci"), dir.filePath("no/such/folder/studio.dci"));
    QString error;
    EXPECT_FALSE(store.ImportOldTemplates(old, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_TRUE(QFile::exists(old));
    // The failed import also leaves the list in memory as it was, so a later try starts from the
    // same state.
    EXPECT_TRUE(store.COSTemplates.isEmpty());
}

TEST(CodeTemplates, CtrlJChoice)
{
    TCodeInsightList list;
    TCodeInsightAdaptor::AddTemplate(list, "for", "loop", "for |");
    TCodeInsightAdaptor::AddTemplate(list, "foreach", "each", "x");
    TCodeInsightAdaptor::AddTemplate(list, "if", "cond", "if |");

    // Two names start with fo, so there is a choice to offer and nothing is inserted directly.
    TTemplateChoice fo = ChooseTemplates(list, "fo");
    EXPECT_FALSE(fo.InsertDirectly);
    EXPECT_EQ(fo.Items, (QStringList{"for=loop", "foreach=each"}));
    EXPECT_EQ(fo.Inserts, (QStringList{"for", "foreach"}));

    // A word that starts no template name brings up the whole list instead of an empty one.
    EXPECT_EQ(ChooseTemplates(list, "zz").Inserts, (QStringList{"for", "foreach", "if"}));

    // The whole name in another case counts as exact, and it inserts directly although foreach
    // starts with the same letters.
    TTemplateChoice exact = ChooseTemplates(list, "FOR");
    EXPECT_TRUE(exact.InsertDirectly);
    EXPECT_EQ(exact.Code, "for |");
}

TEST(CodeTemplates, CaretMarker)
{
    // The caret index is the position of the first marker, which is taken out: in "a|b|c" that is
    // 1. Without a marker the caret goes behind the text, at 5 for "plain".
    struct Case {
        QString code, text;
        int caret;
    } cases[] = {
        {"for |{\n}", "for {\n}", 4},
        {"a|b|c", "ab|c", 1},  // the second marker stays in the text
        {"plain", "plain", 5},
    };
    for (const Case &c : cases) {
        const TTemplateInsertion i = PrepareTemplateInsertion(c.code);
        EXPECT_EQ(i.Text, c.text);
        EXPECT_EQ(i.CaretIndex, c.caret);
    }
}
