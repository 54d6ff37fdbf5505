// The Tools menu on its own, against the development server, with the CSP area stood in for: each
// command from its action, its dialogs played as a user plays them, its result on the server, on
// the clipboard and in the message shown; a name refused before anything is sent, a cancelled
// dialog that does nothing, and the server's error that reaches the user.
#include "tools/view/toolsarea.h"

#include "platform/gui/duallistdialog.h"
#include "support/areasuite.h"

#include <QApplication>
#include <QClipboard>
#include <QInputDialog>
#include <QListWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class ToolsArea : public TAreaSuite<TToolsArea>
{
protected:
    std::unique_ptr<TToolsArea> MakeArea() override
    {
        conn.OnTerminalOutput = [this](const QByteArray &text) { terminal += text; };
        QApplication::clipboard()->clear();
        return std::make_unique<TToolsArea>(*shell, csp);
    }
    // The Tools menu acts on every page.
    void Trigger(TCommandId id) { TAreaSuite::Trigger(TNavigatorPage::Classes, id); }
    QString File(const QByteArray &bytes)
    {
        const QString path = folder.filePath(QStringLiteral("picture.jpg"));
        QFile file(path);
        if (file.open(QIODevice::WriteOnly))
            file.write(bytes);
        return path;
    }
    // Types text into the input box and accepts it.
    static TModalScript::TStep Answer(const QString &text)
    {
        return [text](QWidget *modal) {
            if (auto *box = qobject_cast<QInputDialog *>(modal)) {
                box->setTextValue(text);
                box->accept();
            }
        };
    }
    static QString Clipboard() { return QApplication::clipboard()->text(); }

    QTemporaryDir folder;
    TFakeCSP csp;
    QByteArray terminal;
};

} // namespace

// Both items load a file into the global the user names (the default offered), with the page
// class that serves it on the clipboard; a name outside the grammar is refused before anything is
// sent, and a cancelled dialog does nothing.
TEST_F(ToolsArea, AFileGoesIntoTheGlobalNamed)
{
    const QByteArray bytes = QByteArray(5001, 'x') + QByteArray("\x00\xff", 2);
    const QString path = File(bytes);
    conn.ExecuteRaw("k ^BLOB");
    const struct
    {
        TCommandId id;
        QString global;
        QByteArray first, second; // its nodes
    } cases[] = {{CommandId::Bin1, QStringLiteral("^KTools(\"a\")"), "^KTools(\"a\",1)", "^KTools(\"a\",2)"},
                 {CommandId::BinCachel1, QStringLiteral("^KTools2"), "^KTools2(1)", "^KTools2(2)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.id.Name().toStdString());
        boxes.Texts.clear();
        QString offered;
        TModalScript script({TModalScript::ChooseFile(path), [&offered, &c](QWidget *modal) {
                                 offered = qobject_cast<QInputDialog *>(modal)->textValue();
                                 Answer(c.global)(modal);
                             }});
        Trigger(c.id);
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(offered, QStringLiteral("^BLOB(\"image.jpg\")"));
        EXPECT_EQ(conn.GetValueRaw(c.first) + conn.GetValueRaw(c.second), bytes);
        // The name inside the page class's string literals, its quotes doubled.
        EXPECT_TRUE(Clipboard().contains(QString(c.global).replace('"', QStringLiteral("\"\""))))
            << Clipboard().toStdString();
        EXPECT_TRUE(Clipboard().contains(QStringLiteral("\r\n")));
        EXPECT_EQ(boxes.Texts,
                  QStringList{QStringLiteral("Файл загружен в глобал. Код для получения данных находится в буфере.")});
    }

    // A name that would run code is refused with the reason; nothing reaches the server.
    boxes.Texts.clear();
    QApplication::clipboard()->clear();
    {
        TModalScript script({TModalScript::ChooseFile(path), Answer(QStringLiteral("^X($$F^R())"))});
        Trigger(CommandId::Bin1);
        EXPECT_TRUE(script.Done());
    }
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_FALSE(boxes.Texts.first().contains(QStringLiteral("загружен"))) << boxes.Texts.first().toStdString();
    EXPECT_EQ(conn.GetValueRaw("$d(^X)"), "0");
    EXPECT_TRUE(Clipboard().isEmpty());

    // Cancelled at the file or at the name: nothing is written, nothing said.
    boxes.Texts.clear();
    for (const QList<TModalScript::TStep> &steps :
         {QList<TModalScript::TStep>{TModalScript::Reject()},
          QList<TModalScript::TStep>{TModalScript::ChooseFile(path), TModalScript::Reject()},
          QList<TModalScript::TStep>{TModalScript::ChooseFile(path), Answer(QString())}}) {
        TModalScript script(steps);
        Trigger(CommandId::Bin1);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(boxes.Texts.isEmpty()) << boxes.Texts.join('|').toStdString();
    EXPECT_EQ(conn.GetValueRaw("$d(^BLOB)"), "0");
    EXPECT_TRUE(Clipboard().isEmpty());
}

// A file as code, the CSP export script over the pages the CSP area lists, and the stream test:
// each result where the user is told it is.
TEST_F(ToolsArea, CodeScriptAndStreamTestReachTheUser)
{
    const QByteArray bytes = QByteArray("\x01\x02 binary \xfe", 11).repeated(6);
    const QString path = File(bytes);
    {
        TModalScript script({TModalScript::ChooseFile(path)});
        Trigger(CommandId::Cache1);
        EXPECT_TRUE(script.Done());
    }
    const QStringList lines = Clipboard().split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 2) << "50 bytes a line";
    QByteArray decoded;
    for (const QString &line : lines)
        decoded += QByteArray::fromBase64(line.section('"', 1, 1).toLatin1());
    EXPECT_EQ(decoded, bytes);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Загрузка прошла успешно. Результат работы в буфере обмена.")});

    csp.Known = {QStringLiteral("/csp/user/a.csp"), QStringLiteral("/csp/user/sub/b.csp")};
    boxes.Texts.clear();
    Trigger(CommandId::CSP1);
    EXPECT_TRUE(Clipboard().contains(QStringLiteral("/csp/user/a.csp"))) << Clipboard().toStdString();
    EXPECT_TRUE(Clipboard().contains(QStringLiteral("/csp/user/sub/b.csp")));
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("Список CSP страниц находится в буфере.")});

    boxes.Texts.clear();
    Trigger(CommandId::N19);
    EXPECT_EQ(boxes.Texts, QStringList{QStringLiteral("ffffffffff\r\nf-----\r\nffffffffff\r\n")});

    // A file gone between the dialog and the read is said so; the clipboard keeps what it had.
    boxes.Texts.clear();
    const QString gone = folder.filePath(QStringLiteral("gone.bin"));
    area->Prompts.OpenFile = [gone] { return gone; };
    Trigger(CommandId::Cache1);
    ASSERT_EQ(boxes.Texts.size(), 1);
    EXPECT_TRUE(boxes.Texts.first().startsWith(QStringLiteral("Cannot open file \"%1\": ").arg(gone)))
        << boxes.Texts.first().toStdString();
    EXPECT_TRUE(Clipboard().contains(QStringLiteral("/csp/user/a.csp")));
}

// The Java export: classes chosen from the server's class list, then a folder; the server's
// answer is what the user sees. Without classes, or without a folder, nothing is sent.
TEST_F(ToolsArea, JavaExportOfTheChosenClasses)
{
    const auto chooseClass = [](QWidget *modal) {
        auto *dialog = qobject_cast<TDualListDialog *>(modal);
        ASSERT_NE(dialog, nullptr);
        const QList<QListWidgetItem *> found = dialog->OfferedList()->findItems(QStringLiteral("Demo.Person"), Qt::MatchExactly);
        ASSERT_EQ(found.size(), 1);
        found.first()->setSelected(true);
        dialog->MoveRight();
        dialog->accept();
    };
    const QString out = folder.path();
    for (const QList<TModalScript::TStep> &steps :
         {QList<TModalScript::TStep>{TModalScript::Reject()}, QList<TModalScript::TStep>{TModalScript::Accept()},
          QList<TModalScript::TStep>{chooseClass, TModalScript::Reject()}}) {
        TModalScript script(steps);
        Trigger(CommandId::ExportJAVA);
        EXPECT_TRUE(script.Done());
    }
    EXPECT_TRUE(terminal.isEmpty()) << terminal.constData();

    TModalScript script({chooseClass, TModalScript::ChooseFile(out)});
    Trigger(CommandId::ExportJAVA);
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(terminal.contains("no Java")) << terminal.constData();
    EXPECT_TRUE(terminal.contains(out.toLocal8Bit())) << terminal.constData();
}
