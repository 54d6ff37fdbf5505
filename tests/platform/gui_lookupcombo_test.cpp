/*
 * Feeds key, mouse and focus events to a combo box that completes typed text from its items, and
 * checks the text, selection and current item that follow. The fixture's list drives the cases:
 * Alpha at 0, the delimiter at 1, Beta at 2 and Bravo at 3, with completion drawing only on the
 * items after the delimiter. Events go through sendEvent, so a key is fully handled before the
 * next check. Focus changes made with setFocus are followed by processEvents to let them settle.
 */
#include "platform/gui/lookupcombo.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <gtest/gtest.h>

namespace {

class LookUpComboTest : public ::testing::Test
{
protected:
    LookUpComboTest()
    {
        Window.resize(300, 200);
        Box = new TLookUpComboBox(&Window);
        Box->setGeometry(10, 10, 160, 24);
        Box->addItems({QStringLiteral("Alpha"), Box->Delimiter(), QStringLiteral("Beta"), QStringLiteral("Bravo")});
        // Adding items to an empty combo box makes the first one current, so this takes the choice
        // back.
        Box->setCurrentIndex(-1);
        Window.show();
        Box->setFocus();
        QApplication::processEvents();
    }

    // A line edit inserts the text an event carries, not its key code, so letters must pass text
    // while control keys leave it empty.
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString &text = {})
    {
        QKeyEvent press(QEvent::KeyPress, key, mods, text);
        QApplication::sendEvent(Box, &press);
        QKeyEvent release(QEvent::KeyRelease, key, mods, text);
        QApplication::sendEvent(Box, &release);
    }

    // Takes Latin letters only, as the key code is counted from Qt::Key_A: 'b' becomes 'B', 1 past
    // 'A', which gives Qt::Key_B. The event's text keeps the case as typed.
    void Type(const QString &text)
    {
        for (QChar ch : text)
            Key(Qt::Key_A + (ch.toUpper().unicode() - 'A'), Qt::NoModifier, QString(ch));
    }

    QWidget Window;
    // A child of Window, which deletes it.
    TLookUpComboBox *Box;
};

} // namespace

TEST_F(LookUpComboTest, TypingCompletesFromItemsAfterTheDelimiter)
{
    struct Case
    {
        QString Typed;
        QString Text;
        QString Selected;
        int Current;
    };
    // "b" fits Beta first, so "eta" is offered. Typing "r" then replaces that selection, and "br"
    // fits only Bravo, which leaves "avo". "BETA" has nothing left to offer and takes the item's
    // spelling.
    const Case cases[] = {
        // The typed letters stay as typed; the rest of the item is offered selected.
        {"b", "beta", "eta", 2}, {"br", "bravo", "avo", 3}, {"B", "Beta", "eta", 2},
        {"BETA", "Beta", "", 2}, {"a", "a", "", -1}, // Alpha stands before the delimiter
        {"x", "x", "", -1},
    };
    for (const Case &c : cases) {
        Box->setCurrentIndex(-1);
        // Text and current item are both reset, so no case starts from what the previous one left.
        Box->setEditText(QString());
        Type(c.Typed);
        EXPECT_EQ(Box->Text(), c.Text) << c.Typed.toStdString();
        EXPECT_EQ(Box->lineEdit()->selectedText(), c.Selected) << c.Typed.toStdString();
        EXPECT_EQ(Box->currentIndex(), c.Current) << c.Typed.toStdString();
        EXPECT_EQ(Box->LastTyped(), c.Typed);
    }
}

TEST_F(LookUpComboTest, BackspaceDoesNotComplete)
{
    Type(QStringLiteral("b"));
    ASSERT_EQ(Box->Text(), QStringLiteral("beta"));
    Key(Qt::Key_Backspace); // removes the offered "eta"
    // If deleting completed again, "b" would turn back into "beta" at once and the text could
    // never be shortened.
    EXPECT_EQ(Box->Text(), QStringLiteral("b"));
    Key(Qt::Key_Backspace);
    EXPECT_EQ(Box->Text(), QString());
}

TEST_F(LookUpComboTest, ShortcutTogglesTheDropDown)
{
    Key(Qt::Key_Down, Qt::AltModifier);
    EXPECT_TRUE(Box->view()->isVisible());
    // The list is closed again so that the next check for an open one can pass only through the
    // new shortcut.
    Box->hidePopup();
    EXPECT_FALSE(Box->view()->isVisible());

    // A sequence assigned after the box was built must work without any further call.
    Box->ShortCut = QKeySequence(Qt::CTRL | Qt::Key_Space);
    Key(Qt::Key_Space, Qt::ControlModifier);
    EXPECT_TRUE(Box->view()->isVisible());
    Box->hidePopup();
}

TEST_F(LookUpComboTest, ChoosingTheDelimiterBringsBackTheTypedText)
{
    Type(QStringLiteral("br"));
    Key(Qt::Key_Delete); // keep "br" only
    ASSERT_EQ(Box->Text(), QStringLiteral("br"));
    Box->setCurrentIndex(1);
    // Emitted by hand because Qt sends activated only for a user's choice; the handler then puts
    // the text from before in place of the delimiter.
    emit Box->activated(1);
    EXPECT_EQ(Box->Text(), QStringLiteral("br"));
    EXPECT_NE(Box->Text(), Box->Delimiter());

    // The typed letters stay as typed; a full match takes the item's own spelling.
    Type(QStringLiteral("a"));
    ASSERT_EQ(Box->Text(), QStringLiteral("bravo"));
    // "v" gives "brav" with "o" still offered, and typing "o" completes the match, so "bravo"
    // changes to "Bravo".
    Type(QStringLiteral("vo"));
    ASSERT_EQ(Box->Text(), QStringLiteral("Bravo"));
    Box->setCurrentIndex(1);
    emit Box->activated(1);
    EXPECT_EQ(Box->Text(), QStringLiteral("Bravo"));
    EXPECT_EQ(Box->currentIndex(), 3);
}

TEST_F(LookUpComboTest, EnterAndEscape)
{
    // Focus entry remembers the text; Escape brings it back.
    Box->clearFocus();
    // The text is set while the box is out of focus, because the text found on entry is what
    // Escape restores.
    Box->SetText(QStringLiteral("Alpha"));
    Box->setFocus();
    QApplication::processEvents();
    Box->setEditText(QStringLiteral("something"));
    Key(Qt::Key_Escape);
    EXPECT_EQ(Box->Text(), QStringLiteral("Alpha"));

    // Enter picks the item equal to the text ignoring case.
    Box->setEditText(QStringLiteral("bravo"));
    Key(Qt::Key_Return);
    EXPECT_EQ(Box->currentIndex(), 3);
    EXPECT_EQ(Box->Text(), QStringLiteral("Bravo"));
    EXPECT_EQ(Box->lineEdit()->selectedText(), QStringLiteral("Bravo"));

    // Enter on the delimiter text restores the entry text.
    Box->setEditText(Box->Delimiter());
    Key(Qt::Key_Enter);
    // The entry text is still the one from the focus change, not the Bravo picked in between.
    EXPECT_EQ(Box->Text(), QStringLiteral("Alpha"));
}

TEST_F(LookUpComboTest, AutoDropListShowsTheMatches)
{
    Box->AutoDropList = true;
    Box->DropListCount = 1;
    QStringList offered;
    // The callback receives the matches already found and may add to them: Beta and Bravo come in,
    // and with Extra the list has three rows.
    Box->OnGetLookUpItems = [&](TLookUpComboBox *, QStringList &list) {
        offered = list;
        list << QStringLiteral("Extra");
    };
    Type(QStringLiteral("b"));
    EXPECT_EQ(offered, (QStringList{"Beta", "Bravo"}));
    QListWidget *list = Box->DropList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 3);
    // The list leaves out the button's width and so lines up with the text part of the box.
    EXPECT_EQ(list->width(), Box->width() - Box->ButtonWidth());
    EXPECT_EQ(list->height(), list->sizeHintForRow(0) + 5); // one row as DropListCount says
    // QRect::bottom() is the last row inside the rectangle: 10 + 24 - 1 = 33, so the list starts
    // at 34, directly under the box.
    EXPECT_EQ(list->y(), Box->geometry().bottom() + 1);

    // A click takes the selected item into the box and closes the list.
    list->setCurrentRow(1);
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &press);
    EXPECT_EQ(Box->Text(), QStringLiteral("Bravo"));
    // Closing also resets the pointer, so callers can take null as "no list is open".
    EXPECT_EQ(Box->DropList(), nullptr);
}

TEST_F(LookUpComboTest, AlwaysCompleteOnLeaving)
{
    struct Case
    {
        QString Text;
        QString After;
    };
    // Leaving is stricter than Enter: "beta" equals Beta only when case is ignored, so here it
    // falls back to the first item.
    const Case cases[] = {
        {"zzz", "Alpha"}, // no item: the first item
        {"beta", "Alpha"}, // an item only when case is ignored
        {"Bravo", "Bravo"}, // an item: kept
    };
    for (const Case &c : cases) {
        Box->AlwaysComplete = true;
        Box->setFocus();
        QApplication::processEvents();
        Box->setEditText(c.Text);
        // Sent directly to the box, so the code for leaving runs without depending on how the
        // window system moves the focus.
        QFocusEvent out(QEvent::FocusOut, Qt::OtherFocusReason);
        QApplication::sendEvent(Box, &out);
        EXPECT_EQ(Box->Text(), c.After) << c.Text.toStdString();
    }
}

TEST_F(LookUpComboTest, DelimiterRenamesTheSeparatorItem)
{
    Box->SetDelimiter(QStringLiteral("----"));
    EXPECT_EQ(Box->itemText(1), QStringLiteral("----"));
    // An empty delimiter is refused and the old one stays, as completion needs the separator to
    // know where its items begin.
    Box->SetDelimiter(QString());
    EXPECT_EQ(Box->Delimiter(), QStringLiteral("----"));
    Type(QStringLiteral("b"));
    EXPECT_EQ(Box->Text(), QStringLiteral("beta"));
}

TEST_F(LookUpComboTest, FlatShowsItsBorderOnlyWhenHot)
{
    Box->SetFlat(true);
    // The fixture gave the box the focus, which makes it hot, so the focus has to go before the
    // plain state can be checked.
    Box->clearFocus();
    QApplication::processEvents();
    EXPECT_FALSE(Box->IsHot());
    EXPECT_FALSE(Box->hasFrame());
    Box->setFocus();
    QApplication::processEvents();
    EXPECT_TRUE(Box->IsHot());
    EXPECT_TRUE(Box->hasFrame());

    const int wide = Box->ButtonWidth();
    Box->SetSlimButton(true);
    EXPECT_EQ(Box->ButtonWidth(), wide - 2);
}
