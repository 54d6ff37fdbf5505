// The routine area inside the main window, against the development server: its commands carry
// object names, a compile from the dialog fills the messages list, and a double click on the
// error line opens the routine at that line; the closing question covers modified routines.
#include "mainform_fixture.h"
#include "serverdialogstep.h"

#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "mainwindow/outputwindow.h"
#include "platform/gui/statusbarpanels.h"
#include "support/devserver.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormRoutinesTest = MainFormWithServer;

} // namespace

// Goes from a compile started in the dialog to the failing line in the editor, then uses the
// opened routine to test the closing question.
TEST_F(MainFormRoutinesTest, ACompileErrorInTheMessagesLeadsToItsLine)
{
    TMainForm form(connection, vr);
    // Each action must be a descendant of the form whose object name equals its command's name;
    // code that finds actions that way depends on it.
    for (const TCommandId name : {CommandId::miNewRoutine, CommandId::miSaveRoutine, CommandId::miSaveRoutineAs,
                                  CommandId::miCloseRoutine, CommandId::tbViewOther, CommandId::miCompileRoutines,
                                  CommandId::mmiDeleteRoutines, CommandId::miRoutineRename, CommandId::miRoutineDelete})
        EXPECT_NE(form.findChild<QAction *>(name.Name()), nullptr) << name;
    auto *viewSource = form.Output()->findChild<QAction *>(QStringLiteral("miViewSource"));
    ASSERT_NE(viewSource, nullptr);
    // No message is chosen: there is no line to look for.
    EXPECT_FALSE(viewSource->isEnabled());

    // The call to the absent label is the fourth line, counting "Faulty ;" as the first, which is
    // where the 4 in the expected message and caret position comes from.
    PutMacroRoutine(connection, "Faulty", {"Faulty ;", " s x=1", " s y=2", " d Missing", " q"});
    // The data module's part: terminal text into the messages list.
    connection.OnTerminalOutput = [&form](const QByteArray &text) {
        // One chunk of terminal text may hold several lines; it is cut at CR LF and empty pieces
        // are dropped, so blank lines do not become messages.
        form.Output()->AddMessages(QString::fromLatin1(text).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts));
    };
    {
        // The script has to exist before the trigger, because the server dialog is modal and is
        // answered while trigger() is still running.
        testsupport::TModalScript script({AnswerServerDialogStep(QStringLiteral("Faulty.MAC"))});
        form.findChild<QAction *>(CommandId::miCompileRoutines)->trigger();
        EXPECT_TRUE(script.Done());
    }
    // Flushed before the list is read, so that the checks see the messages added so far.
    form.Output()->FlushMessages();
    QListWidget *list = form.Output()->Messages();
    ASSERT_GT(list->count(), 0);
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("Compile Finished"));
    // The status bar does not go on saying that a compile runs.
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Ready"));
    QListWidgetItem *error = nullptr;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().startsWith(QStringLiteral("Faulty.INT(4)")))
            error = list->item(i);
    ASSERT_NE(error, nullptr);

    list->setCurrentItem(error);
    EXPECT_TRUE(viewSource->isEnabled());
    // The signal is emitted directly, which tests the reaction without depending on where the item
    // is drawn.
    emit list->itemDoubleClicked(error);
    TRoutineTabs &tabs = form.Routines().Tabs();
    ASSERT_NE(tabs.ActiveTab(), nullptr);
    EXPECT_EQ(tabs.ActiveTab()->Name(), QByteArray("Faulty.INT"));
    // Lines count from one here, matching the number in the message.
    EXPECT_EQ(tabs.ActiveEditor()->CaretLine(), 4);
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsRoutinesView"));
    EXPECT_TRUE(list->count() > 0);

    // A modified routine is asked about at closing; Cancel keeps the window.
    tabs.ActiveEditor()->setText(QStringLiteral("Faulty ; changed"));
    answer = QMessageBox::Cancel;
    // close() returns false when the window refuses to close. The same question answered with No
    // then lets it go.
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(list->count() > 0);
    answer = QMessageBox::No;
    EXPECT_TRUE(form.close());
}

// Types several masks into the filter and compares the list with the hint shown in its place when
// nothing matches.
TEST_F(MainFormRoutinesTest, TheRoutineListTakesAMaskAndSaysWhatItListsWhenEmpty)
{
    PutMacroRoutine(connection, "Listed", {"Listed ; a macro routine", " q"});
    TMainForm form(connection, vr);
    // The window must really be shown: isVisible() on the hint is false as long as one of its
    // parents is hidden.
    form.show();
    ShowPage(form, "tsRoutinesList");
    auto *list = form.findChild<QTreeWidget *>(QStringLiteral("RoutinesListView"));
    auto *filter = form.findChild<QComboBox *>(QStringLiteral("EditFiltrRoutines"));
    ASSERT_NE(list, nullptr);
    ASSERT_NE(filter, nullptr);
    // Works as a user would: empties the field, types the mask and applies it with Return, then
    // reads the names from the first column.
    const auto listed = [&](const QString &typed) {
        filter->lineEdit()->clear();
        QTest::keyClicks(filter->lineEdit(), typed);
        QTest::keyClick(filter->lineEdit(), Qt::Key_Return);
        QStringList names;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            names << list->topLevelItem(i)->text(0);
        return names;
    };
    auto *hint = list->findChild<QLabel *>(QStringLiteral("lblRoutinesEmpty"));
    const struct
    {
        const char *filter;
        bool listsIt;
    } cases[] = {{"*", true}, {"list*", true}, {"*.INC", false}, {"nothing such", false}, {"isted", true}};
    for (const auto &c : cases) {
        const QStringList names = listed(QString::fromLatin1(c.filter));
        EXPECT_EQ(names.contains(QStringLiteral("Listed.MAC")), c.listsIt) << c.filter;
        // Fetched anew in each round, and required to exist even while the list has entries and
        // the hint is hidden.
        hint = list->findChild<QLabel *>(QStringLiteral("lblRoutinesEmpty"));
        ASSERT_NE(hint, nullptr) << c.filter;
        // Compared with the actual list rather than with listsIt, since other routines on the
        // server may match a mask.
        EXPECT_EQ(hint->isVisible(), names.isEmpty()) << c.filter;
    }
    // Filters to nothing once more, because the last case left entries in the list and the hint's
    // text is wanted for the empty state.
    EXPECT_TRUE(listed(QStringLiteral("nothing such")).isEmpty());
    EXPECT_TRUE(hint->text().contains(QStringLiteral(".MAC"))) << hint->text().toStdString();
}
