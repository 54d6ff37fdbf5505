// The class editor against the development server: a description edited on the pages reaches
// the class dictionary, and a binary file becomes XData lines encoded by the server.

#include "classeditor_fixture.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "classmodel/serverops_fixture.h"
#include "connection/mconnect.h"
#include "support/recordingnotifier.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

// Runs the class editor against a live development server session, so that edits made on its pages
// are checked by what the server stores or computes. SetUp starts the session and sets Connection
// before the base fixture's SetUp, then configures the pages for the server's version. TearDown
// drops the editor before stopping the session whose connection it worked with. The tests then go
// through page controls, the class objects and direct server expressions.
class ClassEditorOnServer : public ClassEditorTest
{
protected:
    void SetUp() override
    {
        KESTRIN_START_SESSION(Session);
        Connection = Session.Connection.get();
        notes.Attach(*Connection);
        ClassEditorTest::SetUp();
        Editor->ConfigureEditorPages({Connection->GetServerVersion(), {5, 2}});
    }
    void TearDown() override
    {
        Editor.reset();
        Session.Stop();
    }
    serverops::DevServerSession Session;
    testsupport::RecordingNotifier notes;
};

} // namespace

TEST_F(ClassEditorOnServer, ACyrillicDescriptionAppliedAndSavedReadsBackUnchanged)
{
    auto created = Session.NewClass("Fix.Pages");
    created->Super = "%Persistent";
    created->Description = "before";
    ASSERT_TRUE(TClassStore(*Connection).Save(*created));

    // A second object is loaded from the server, so the page shows the stored description and not
    // what is left in created.
    auto c = Session.NewClass("Fix.Pages");
    ASSERT_TRUE(TClassStore(*Connection).Load(*c, false));
    Editor->ShowClass(c.get());
    EXPECT_EQ(Control<QPlainTextEdit>("CDescriptionMemo")->toPlainText(), "before");
    // The letters ё and Ё lie outside the contiguous Unicode range А to я, and the straight quotes
    // and the line break must also survive the trip.
    const QString text = QString::fromUtf8("Описание класса: «ёЁ» и \"кавычки\"\nвторая строка");
    Control<QPlainTextEdit>("CDescriptionMemo")->setPlainText(text);
    // Save is given c and not the editor, so the page text has to reach c first.
    Editor->Apply();
    ASSERT_TRUE(TClassStore(*Connection).Save(*c));

    QString expected = text;
    expected.replace('\n', QStringLiteral("\r\n"));
    // Asking the server directly bypasses TClassStore, so an encoding mistake that Save and Load
    // make in opposite directions cannot cancel out. The stored text has CR LF where the page has
    // LF.
    EXPECT_EQ(Connection->GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Fix.Pages\").Description"),
              FromUnicode(expected));
    auto reloaded = Session.NewClass("Fix.Pages");
    ASSERT_TRUE(TClassStore(*Connection).Load(*reloaded, false));
    EXPECT_EQ(reloaded->Description, FromUnicode(expected));
    Editor->ShowClass(reloaded.get());
    EXPECT_EQ(Control<QPlainTextEdit>("CDescriptionMemo")->toPlainText(), text);
}

TEST_F(ClassEditorOnServer, ABinaryFileBecomesLinesThatWriteItsBytes)
{
    // The server must take the command as the studio sends it, blanks inside the parentheses.
    const QByteArray probe = Connection->ExecuteRaw("  s tmp= $system.Encryption.Base64Encode( $c(65) ) ");
    // Byte 65 is the letter A, whose Base64 form is QQ==.
    if (!probe.isEmpty() || Connection->GetValueRaw("tmp") != "QQ==")
        GTEST_SKIP() << "the development server does not encode Base64 yet: " << probe.toStdString();

    QTemporaryDir dir;
    QByteArray bytes;
    // The bytes run from 255 down to 155, all above the ASCII range. As 101 is prime, equal blocks
    // cannot divide it and the last line carries a shorter one.
    for (int i = 0; i < 101; ++i)
        bytes.append(char(255 - i));
    const QString path = dir.filePath("blob.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    auto c = Session.NewClass("Fix.Blob");
    TCacheXData *x = c->AddXData("Picture");
    x->ClassName = c->Name;
    Editor->ShowMember(c.get(), x);
    Editor->ChooseXDataFile = [&] { return path; };
    Editor->LoadXDataBinContent();
    const QStringList lines = Editor->XDataEditor()->text().split('\n');
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(Control<QComboBox>("MimeTypeXdata")->currentText(), "Cache");
    EXPECT_TRUE(Editor->HasUnappliedChanges());
    // Each line, run on the server, writes its block's bytes.
    QByteArray written;
    for (const QString &line : lines) {
        ASSERT_TRUE(line.startsWith("#( w ") && line.endsWith(" )#")) << line.toStdString();
        // Cuts the 5 characters in front and the 3 behind, 8 in all, leaving the expression: "#( w
        // X )#" has 9 characters and yields X.
        written += Connection->GetValueRaw(line.mid(5, line.size() - 8).toLatin1());
    }
    EXPECT_EQ(written, bytes);
}
