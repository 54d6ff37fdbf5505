/*
 * Checks the message box helpers, once with the answer given by code and once with a real modal
 * box. The fixture installs a responder that copies each box's properties into a list and returns
 * a preset button, so nothing waits for a user, and the test then compares that list with a table
 * in call order. The last test runs with no responder and lets a timer click the button, which is
 * why the fixture has to clear its responder when it is torn down.
 */
#include "platform/gui/messageboxes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

struct Seen
{
    QString text, caption;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    Qt::TextFormat format = Qt::AutoText;
    QPoint centre;
};

// Records every box instead of showing it, and answers with a fixed button.
class MessageBoxTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        QGuiApplication::setApplicationDisplayName("Kestrin");
        // The lambda holds a pointer to this fixture object, so it must not stay installed once
        // the test is over; TearDown replaces it with an empty responder.
        SetMessageBoxResponder([this](QMessageBox &box) {
            seen.push_back({box.text(), box.windowTitle(), box.icon(), box.standardButtons(), box.textFormat(),
                            box.geometry().center()});
            return int(answer);
        });
    }
    void TearDown() override
    {
        SetMessageBoxResponder({});
        QGuiApplication::setApplicationDisplayName(QString());
    }

    std::vector<Seen> seen;
    // Read through the captured pointer each time a box comes up, so a test changes it between
    // calls to answer the next box differently.
    QMessageBox::StandardButton answer = QMessageBox::Ok;
};

TEST_F(MessageBoxTest, BoxesTakeTheirKindButtonsAndCaption)
{
    ShowInfo("Saved.");
    answer = QMessageBox::Yes;
    EXPECT_TRUE(AskYesNo("Remove it?", "Project"));
    answer = QMessageBox::No;
    EXPECT_FALSE(AskYesNo("Remove it?"));
    answer = QMessageBox::Cancel;
    EXPECT_EQ(ShowMessageDialog("<b>not markup</b>", QMessageBox::Ok | QMessageBox::Cancel, TMsgDlgType::mtError),
              int(QMessageBox::Cancel));
    // The answer is still Cancel from the call before. It comes back although this box offers only
    // Ok, so the responder's result is passed on as given.
    EXPECT_EQ(ShowMessageDialog("Careful", QMessageBox::Ok, TMsgDlgType::mtWarning, "Own"), int(QMessageBox::Cancel));

    const struct
    {
        const char *text, *caption;
        QMessageBox::Icon icon;
        QMessageBox::StandardButtons buttons;
    } expected[] = {
        {"Saved.", "Kestrin", QMessageBox::Information, QMessageBox::Ok},
        {"Remove it?", "Project", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {"Remove it?", "Kestrin", QMessageBox::Question, QMessageBox::Yes | QMessageBox::No},
        {"<b>not markup</b>", "Kestrin", QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel},
        {"Careful", "Own", QMessageBox::Warning, QMessageBox::Ok},
    };
    // Must stop the test on a mismatch, since the loop below indexes the table by the number of
    // boxes seen.
    ASSERT_EQ(seen.size(), std::size(expected));
    const QPoint screenCentre = QGuiApplication::primaryScreen()->availableGeometry().center();
    for (size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].text, expected[i].text);
        EXPECT_EQ(seen[i].caption, expected[i].caption);
        EXPECT_EQ(seen[i].icon, expected[i].icon);
        EXPECT_EQ(seen[i].buttons, expected[i].buttons);
        EXPECT_EQ(seen[i].format, Qt::PlainText);
        // One pixel off both across and down adds up to 2, which leaves room for rounding when a
        // box is centred.
        EXPECT_LE((seen[i].centre - screenCentre).manhattanLength(), 2);
    }
}

TEST(MessageBoxShown, ModalBoxReturnsTheButtonClicked)
{
    // No responder: the box really runs modally and the answer comes from the clicked button.
    const struct
    {
        QMessageBox::StandardButton click;
        bool expected;
    } cases[] = {{QMessageBox::Yes, true}, {QMessageBox::No, false}};
    for (const auto &c : cases) {
        QString title;
        // Queued before AskYesNo blocks, so it fires inside the box's own event loop. The captured
        // references stay valid because AskYesNo returns only after the click.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr);
            title = box->windowTitle();
            box->button(c.click)->click();
        });
        EXPECT_EQ(AskYesNo("Proceed?", "Question"), c.expected);
        EXPECT_EQ(title, "Question");
    }
}

} // namespace
