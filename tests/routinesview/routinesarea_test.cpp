// The routine tabs, the routine list and the dialog commands on the development server: open,
// edit, save and close with the question, new untitled routines, the MAC/INT switch, rename and
// delete, compile with the output and the jump to an error line, and the server dialog's names.
#include "editors/routines/routinestore.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"

#include "connection/blob_devserver_fixture.h"
#include "connection/cacheroutine.h"
#include "listcodec/tolvanerror.h"
#include "support/areashell.h"
#include "support/modalscript.h"
#include "support/routinesource.h"
#include "support/scopedenvdir.h"
#include "workspace/document.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <csignal>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Drives the routines area against a live server connection and checks both what the user sees
// (captions, list, messages) and what the server's globals then hold. Anything that would wait for
// a user is answered by the fixture: modal dialogs by a script, per-item questions by the shell's
// callback, notifier questions by the recorder. A test therefore sets its answers before it calls
// a command, since the dialogs run inside that call. Questions and messages pile up over the whole
// test, so a test that counts them later clears them first.
class RoutinesArea : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        // A fatal failure or a skip in the base set-up returns from that function alone, so it is
        // checked here before the connection is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        yes = true;
        // The area as the window builds it, on a shell of its own.
        shell = std::make_unique<TAreaShell>(conn);
        // The area is built on the shell, so the shell has to exist first and has to outlive it.
        area = std::make_unique<TRoutinesArea>(*shell);
        // Looked up by object name, and only after the area is built. This pointer and the list's
        // are borrowed: the fixture does not delete them.
        tabs = shell->EditorPages()->findChild<QTabWidget *>(QStringLiteral("RoutinesControl"));
        list = area->List();
        // Answers are used up from the front, one for each question. With none left the answer is
        // 3, which ends the run, so a question the test did not expect cannot delete anything.
        shell->ForEachItem = [this](const QString &q) {
            questions << q;
            return deleteAnswers.isEmpty() ? 3 : deleteAnswers.takeFirst();
        };
        // The server dialog, as the user answers it: the test's names typed into the name box,
        // then OK; cancelled when there are none.
        dialogs = std::make_unique<TModalScript>(TModalScript::TEvery{}, [this](QWidget *modal) {
            // This step sees every modal window, so an unexpected kind fails with its class name.
            // The assertion leaves just this lambda, not the test.
            auto *form = qobject_cast<TCacheDialogForm *>(modal);
            ASSERT_NE(form, nullptr) << modal->metaObject()->className();
            // Runs before the dialog is answered, so the test sees the form as it was opened.
            if (onDialog)
                onDialog(*form);
            if (dialogTyped.isEmpty()) {
                form->reject();
                return;
            }
            form->FileNameBox()->setEditText(dialogTyped);
            // A refused name leaves the dialog open, and its modal loop would keep the test
            // waiting; rejecting it lets the command return.
            if (!form->OKClick())
                form->reject();
        });
        // Server output becomes message lines as in the studio's message pane: "Bad.INT(3) x\r\n"
        // splits into "Bad.INT(3) x\r" and an empty rest. The first loses its "\r" and is kept,
        // the rest is dropped, as is any line with two characters or fewer after trimming. Leading
        // blanks of a kept line survive, because the trimmed copy serves only for the length test.
        conn.OnTerminalOutput = [this](const QByteArray &text) {
            for (const QByteArray &line : text.split('\n')) {
                const QByteArray trimmed = line.trimmed();
                if (trimmed.size() > 2)
                    shell->Messages << QString::fromLatin1(line.endsWith('\r') ? line.chopped(1) : line);
            }
        };
    }
    void TearDown() override
    {
        // The reverse of the building order: the dialog script goes first, and the area goes
        // before the shell it works on.
        dialogs.reset();
        area.reset();
        shell.reset();
    }
    TRoutineTabs &Tabs() { return area->Tabs(); }
    QStringList Captions()
    {
        // Captions come in tab order and include the " *" of a changed routine, so one comparison
        // checks order, names and markers.
        QStringList out;
        for (int i = 0; i < tabs->count(); ++i)
            out << tabs->tabText(i);
        return out;
    }
    QStringList Listed()
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }

    // Declared before the shell and the area, so the environment is in place before they are built
    // and outlasts them.
    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TAreaShell> shell;
    std::unique_ptr<TRoutinesArea> area;
    std::unique_ptr<TModalScript> dialogs;
    // Optional: an empty function is skipped when the dialog opens.
    std::function<void(TCacheDialogForm &)> onDialog;
    QTabWidget *tabs = nullptr;
    QTreeWidget *list = nullptr;
    // The area asks and tells through its connection's notifier, the fixture's recorder: its
    // questions (the shell's per-item questions among them, in order), its messages, the Yes/No
    // answer and the answer of the save questions.
    QStringList &questions = notes.questions;
    // A reference into the recorder, so clearing it empties the recorder's own messages. The base
    // class holds the recorder and is built first, which makes the binding valid.
    QStringList &shown = notes.messages;
    bool &yes = notes.answer;
    // As the delete test uses them: 1 is yes to all, 2 is no for this item, 3 is cancel.
    QList<int> deleteAnswers;
    TServerDocumentTabs::TAnswer &tabAnswer = notes.choice;
    // One plain name, or several in quotes with commas between them. Empty cancels the dialog.
    QString dialogTyped;
};

} // namespace

TEST_F(RoutinesArea, OpenEditSaveAndCloseWithTheQuestion)
{
    PutMacroRoutine(conn, "EDIT", {"EDIT ; first", " q"});
    Tabs().OpenRoutine("EDIT.MAC", true);
    ASSERT_EQ(Captions(), QStringList{"EDIT.MAC"});
    TCodeEditor *editor = Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->Lines(), (QStringList{"EDIT ; first", " q"}));
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::South) << "tabs at the bottom while some are open";

    // Replaces the whole text, which counts as a change just as typing does.
    editor->setText(QStringLiteral("EDIT ; second\n q"));
    EXPECT_EQ(Captions(), QStringList{"EDIT.MAC *"});
    // The first change took the edit lock: another studio cannot take it.
    TMConnect other;
    // A connection of its own, because a lock has to be tried from a second session to be seen as
    // held. LockRoutine answers "0" when refused and "1" when granted.
    Open(other);
    EXPECT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"EDIT.MAC\",1)"), "0");

    ASSERT_TRUE(Tabs().SaveActive());
    EXPECT_EQ(Captions(), QStringList{"EDIT.MAC"});
    // In ^rMAC(name,0,n) the subscript n is the line number, so this reads the first line as
    // stored.
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"EDIT\",0,1)"), "EDIT ; second");
    EXPECT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"EDIT.MAC\",1)"), "1") << "the save gave it back";
    // The check above took the lock for the other session. It is released here, or the next edit
    // in the tab could not get it.
    other.ExecuteRaw("d ##class(%Routine).LockRoutine(\"EDIT.MAC\",0)");

    // Edit again and close: No drops the edit and gives back this tab's own lock.
    editor->setText(QStringLiteral("EDIT ; third\n q"));
    // Cancel is tried first because it must leave the tab and its edit in place for the No that
    // follows.
    tabAnswer = TServerDocumentTabs::TAnswer::Cancel;
    EXPECT_FALSE(Tabs().CloseActive());
    EXPECT_EQ(tabs->count(), 1);
    tabAnswer = TServerDocumentTabs::TAnswer::No;
    EXPECT_TRUE(Tabs().CloseActive());
    EXPECT_EQ(questions.last(), QStringLiteral("Routine 'EDIT.MAC' was changed. Do\r\nyou want to save changes?"));
    EXPECT_EQ(tabs->count(), 0);
    EXPECT_EQ(tabs->tabPosition(), QTabWidget::North);
    // Still the second text: neither the cancelled close nor the No wrote the third one.
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"EDIT\",0,1)"), "EDIT ; second");
    EXPECT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"EDIT.MAC\",1)"), "1");
}

TEST_F(RoutinesArea, NewRoutinesTakeTheNextFreeNonameAndSaveThroughTheDialog)
{
    Tabs().NewRoutine();
    Tabs().NewRoutine();
    EXPECT_EQ(Captions(), (QStringList{"Noname1 *", "Noname2 *"}));
    tabs->setCurrentIndex(0);
    // An untitled routine counts as changed from the start, as its " *" shows, so closing it asks
    // too.
    tabAnswer = TServerDocumentTabs::TAnswer::No;
    ASSERT_TRUE(Tabs().CloseActive());
    Tabs().NewRoutine();
    Tabs().NewRoutine();
    // Closing Noname1 freed its number. The next new routine takes 1 again, and the one after it
    // skips 2, still in use, and becomes Noname3.
    EXPECT_EQ(Captions(), (QStringList{"Noname2 *", "Noname1 *", "Noname3 *"})) << "no caption used twice";

    Tabs().ActiveEditor()->setText(QStringLiteral("Fresh ;\n q"));
    dialogTyped = QStringLiteral("Fresh");
    ASSERT_TRUE(Tabs().SaveActive());
    // The typed name had no extension; the routine was given .MAC.
    EXPECT_EQ(Captions().last(), QStringLiteral("Fresh.MAC"));
    // Node 0 holds the number of lines, here the two of the text just set.
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"Fresh\",0,0)"), "2");
    EXPECT_TRUE(Listed().contains("Fresh.MAC")) << "the list was reloaded";

    // A name outside the grammar never reaches the server.
    Tabs().NewRoutine();
    dialogTyped = QStringLiteral("Bad name");
    EXPECT_FALSE(Tabs().SaveActive());
    // The tab stays untitled, so its text can still be saved under another name.
    EXPECT_TRUE(Captions().last().startsWith(QStringLiteral("Noname")));
}

TEST_F(RoutinesArea, AFailedSaveAtExitStopsTheExitAndSaysSo)
{
    PutMacroRoutine(conn, "BIG", {"BIG ;"});
    Tabs().OpenRoutine("BIG.MAC", true);
    // One line of 40000 characters is what makes this save fail.
    Tabs().ActiveEditor()->setText(QString(40000, QLatin1Char('x')));
    tabAnswer = TServerDocumentTabs::TAnswer::Yes;
    // False covers a failed save as well as a cancelled question, so the caller has one result to
    // check before it lets the studio close.
    EXPECT_FALSE(Tabs().SaveModified());
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("\"BIG.MAC\" was not saved; the studio stays open."));
    EXPECT_EQ(Captions(), QStringList{"BIG.MAC *"}) << "the marker stays";
    // The stored routine still has its old line: the failed save did not replace it.
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"BIG\",0,1)"), "BIG ;");
}

TEST_F(RoutinesArea, MacroAndIntermediateCodeSwitch)
{
    PutMacroRoutine(conn, "SW", {"SW ; switch", " q"});
    // The intermediate code exists only after a compile, so without this step there would be
    // nothing to switch to.
    ASSERT_TRUE(TCacheRoutine::Compile(conn, "SW.MAC"));
    Tabs().OpenRoutine("SW.MAC", true);
    Tabs().ViewOther();
    EXPECT_EQ(Captions(), (QStringList{"SW.MAC", "SW.INT"}));
    Tabs().ViewOther();
    // Switching back from the INT tab brings the open MAC tab to the front instead of opening a
    // third.
    EXPECT_EQ(tabs->currentIndex(), 0);
    PutMacroRoutine(conn, "SB", {"x = 1"});
    // Copies the macro lines into ^ROUTINE and sets the LANG node, which gives the test its Basic
    // routine.
    conn.ExecuteRaw("m ^ROUTINE(\"SB\")=^rMAC(\"SB\") s ^ROUTINE(\"SB\",\"LANG\")=9");
    Tabs().OpenRoutine("SB.BAS", true);
    Tabs().ViewOther();
    // The three are SW.MAC, SW.INT and SB.BAS; the switch added none.
    EXPECT_EQ(tabs->count(), 3) << "a Basic routine has no other code";
}

TEST_F(RoutinesArea, TheListFiltersRenamesAndDeletesThroughTheLock)
{
    PutMacroRoutine(conn, "Ren", {"Ren ;"});
    PutMacroRoutine(conn, "Other", {"Other ;"});
    area->LoadRoutinesList();
    EXPECT_TRUE(Listed().contains("Ren.MAC"));
    // The filter ignores case: "ren" finds Ren.MAC and leaves Other.MAC out. It takes effect with
    // the reload below, and the first item is then sure to be Ren.MAC.
    area->Filter()->setEditText(QStringLiteral("ren"));
    area->LoadRoutinesList();
    EXPECT_EQ(Listed(), QStringList{"Ren.MAC"});

    list->setCurrentItem(list->topLevelItem(0));
    // Saved long ago, so that the renamed routine's stamp differs.
    conn.ExecuteRaw("s ^rMAC(\"Ren\",0)=\"60000,1\"");
    Tabs().OpenRoutine("Ren.MAC", true);
    // A name without an extension keeps the routine's own.
    QStringList answers{"Ren.mac", "Ren.MAC", "Renamed"};
    // Stands in for the text prompt. Returning false means cancelled, so the rename cannot go on
    // asking once the answers run out.
    area->InputQuery = [&](const QString &caption, const QString &, QString &text) {
        questions << caption;
        if (answers.isEmpty())
            return false;
        text = answers.takeFirst();
        return true;
    };
    area->RenameSelected();
    EXPECT_EQ(questions.count(QStringLiteral("Save \"Ren.MAC\" routine as")), 3)
        << "asked again for .mac and the old name";
    const QString why = QStringLiteral("\"%1\" cannot be the new name: a routine name ends in .MAC, .INT, .INC or .BAS "
                                       "and differs from \"Ren.MAC\".");
    // Two refusals and no third message: "Renamed" was accepted. "Ren.mac" is refused although it
    // differs in case from the old name.
    EXPECT_EQ(shown, (QStringList{why.arg("Ren.mac"), why.arg("Ren.MAC")}));
    // The filter "ren" is still set, and the new name passes it too.
    EXPECT_EQ(Listed(), QStringList{"Renamed.MAC"});
    EXPECT_EQ(Captions(), QStringList{"Renamed.MAC"});
    // $d gives 0 for a node that does not exist, 1 for a value alone and 10 for subnodes without a
    // value of its own.
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"Ren\"))"), "0");
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"Renamed\",0,1)"), "Ren ;");
    // The tab holds the renamed routine as the server has it: nothing to reload.
    TDocument &renamed = Tabs().FindTab("Renamed.MAC")->Document();
    // Checked first, because two empty stamps would also compare equal below.
    EXPECT_FALSE(renamed.TimeStamp().isEmpty());
    EXPECT_EQ(renamed.TimeStamp(), renamed.ServerTimeStamp());

    // Delete is refused while another studio edits the routine, and asks first.
    TMConnect other;
    Open(other);
    ASSERT_EQ(other.GetValueRaw("##class(%Routine).LockRoutine(\"Renamed.MAC\",1)"), "1");
    list->setCurrentItem(list->topLevelItem(0));
    area->DeleteSelected();
    // The confirmation is answered with yes, so the refusal that follows comes from the lock and
    // not from the user.
    EXPECT_EQ(questions.last(), QStringLiteral("Are you sure you want to remove routine \"Renamed.MAC\"?"));
    EXPECT_EQ(shown.last(),
              QStringLiteral("Can not edit routine \"Renamed.MAC\" - it is being edited by another user."));
    // 10 means that the routine's subnodes are still there, so the refused delete removed nothing.
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"Renamed\"))"), "10");
    other.ExecuteRaw("d ##class(%Routine).LockRoutine(\"Renamed.MAC\",0)");
    // The refused delete left the item selected, so the same command works once the other session
    // has let go.
    area->DeleteSelected();
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"Renamed\"))"), "0");
    EXPECT_TRUE(Listed().isEmpty());
    EXPECT_EQ(tabs->count(), 0) << "its tab went with it";
}

TEST_F(RoutinesArea, CompilingFromTheDialogShowsTheOutputAndJumpsToTheErrorLine)
{
    PutMacroRoutine(conn, "Good", {"Good ;", " q"});
    // The third line calls a label that is not defined, which gives a compile error with a known
    // line number.
    PutMacroRoutine(conn, "Bad", {"Bad ;", " s a=1", " d Nowhere", " q"});
    dialogTyped = QStringLiteral("\"Good.MAC\", \"Bad.MAC\"");
    // With no routine selected in the list, the names can come only from the dialog.
    list->clearSelection();
    area->CompileRoutines();
    ASSERT_FALSE(shell->Messages.isEmpty());
    EXPECT_EQ(shell->Messages.last(), QStringLiteral("Compile Finished"));
    // -1 stands for no such message. If several lines match, the last one counts.
    int errorLine = -1;
    for (int i = 0; i < shell->Messages.size(); ++i)
        if (shell->Messages[i].startsWith(QStringLiteral("Bad.INT(3)")))
            errorLine = i;
    // Has to be fatal, because the index is used on the message list right after.
    ASSERT_GE(errorLine, 0) << shell->Messages.join('\n').toStdString();
    EXPECT_TRUE(shell->Messages[errorLine].contains(QStringLiteral("Nowhere")))
        << shell->Messages[errorLine].toStdString();
    EXPECT_EQ(conn.GetValueRaw("$d(^rOBJ(\"Good\"))"), "1");
    // The error stopped only its own routine: Good has object code, Bad has none, though both were
    // compiled in one run.
    EXPECT_EQ(conn.GetValueRaw("$d(^rOBJ(\"Bad\"))"), "0");

    // Bad.INT is not open yet, so the jump has to open it from the name in the message and then
    // move the caret to the line in brackets.
    area->JumpToMessageSource(shell->Messages, errorLine);
    ASSERT_EQ(Captions(), QStringList{"Bad.INT"});
    EXPECT_EQ(Tabs().ActiveEditor()->CaretLine(), 3);
    EXPECT_TRUE(shown.isEmpty()) << shown.join('\n').toStdString();
}

TEST_F(RoutinesArea, DeletingFromTheDialogAsksAndYesToAllCoversOnlyTheChosen)
{
    for (const char *name : {"D1", "D2", "D3", "Keep"})
        PutMacroRoutine(conn, name, {QByteArray(name) + " ;"});
    dialogTyped = QStringLiteral("\"D1.MAC\", \"D2.MAC\", \"D3.MAC\"");
    // D1 gets 2 and is kept, D2 gets 3 and ends the run, so D3 is never asked about: two questions
    // for three names.
    deleteAnswers = {2, 3};
    area->DeleteRoutines();
    EXPECT_EQ(questions,
              (QStringList{"Are you sure you want to delete routine \"D1.MAC\"?",
                           "Are you sure you want to delete routine \"D2.MAC\"?"}));
    // Each routine that is still there gives 10, so 30 means that all three survived.
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"D1\"))+$d(^rMAC(\"D2\"))+$d(^rMAC(\"D3\"))"), "30") << "No, then Cancel";

    questions.clear();
    // A single 1 at D1 covers D2 and D3 as well, so one question is expected. The dialog picks the
    // same three names again, since the typed text is unchanged.
    deleteAnswers = {1};
    area->DeleteRoutines();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"D1\"))+$d(^rMAC(\"D2\"))+$d(^rMAC(\"D3\"))"), "0");
    // Keep was not among the names chosen, so yes to all must not reach it.
    EXPECT_EQ(conn.GetValueRaw("$d(^rMAC(\"Keep\"))"), "10");
    EXPECT_TRUE(Listed().contains(QStringLiteral("Keep.MAC"))) << "the list was refreshed";
    EXPECT_FALSE(Listed().contains(QStringLiteral("D1.MAC")));

    dialogTyped.clear();
    // Stored after the last refresh, so it can show up in the list only if the cancelled command
    // reloads it.
    PutMacroRoutine(conn, "Late", {"Late ;"});
    area->DeleteRoutines();
    EXPECT_TRUE(Listed().contains("Late.MAC")) << "a cancelled dialog still refreshes the list";
}

TEST_F(RoutinesArea, SaveAsCopiesTheActiveTabWithItsUnsavedEdits)
{
    PutMacroRoutine(conn, "Orig", {"Orig ;", " q"});
    Tabs().OpenRoutine("Orig.MAC", true);
    Tabs().ActiveEditor()->setText(QStringLiteral("Orig ; edited\n q"));
    // The extension is typed in lower case; the copy's tab nevertheless reads Copy.MAC.
    dialogTyped = QStringLiteral("Copy.mac");
    ASSERT_TRUE(Tabs().SaveActiveAs());
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"Copy\",0,1)"), "Orig ; edited");
    EXPECT_EQ(conn.GetValueRaw("^rMAC(\"Orig\",0,1)"), "Orig ;") << "the source stays as stored";
    // The source tab keeps its edit and its marker, while the copy opens beside it as a saved
    // routine.
    EXPECT_EQ(Captions(), (QStringList{"Orig.MAC *", "Copy.MAC"}));
}

TEST_F(RoutinesArea, TheDialogTakesChosenNamesAndKeepsItsHistory)
{
    PutMacroRoutine(conn, "Aa", {"Aa ;"});
    PutMacroRoutine(conn, "Bb", {"Bb ;"});
    // Used directly, without the area. RunModal takes the place of showing the window, so the
    // callback plays the user on the form and returns what the dialog would.
    TCacheOpenDialog dialog(conn);
    dialog.Filter = QStringLiteral("All files (*.*)|*.*");
    // Filter entries count from 1, so this picks the first.
    dialog.FilterIndex = 1;
    QStringList listed;
    dialog.RunModal = [&](TCacheDialogForm &form) {
        for (int i = 0; i < form.Items()->topLevelItemCount(); ++i)
            listed << form.Items()->topLevelItem(i)->text(0);
        // Two items selected: the name box quotes them, and OK takes them without the quotes.
        for (int i = 0; i < form.Items()->topLevelItemCount(); ++i) {
            QTreeWidgetItem *item = form.Items()->topLevelItem(i);
            item->setSelected(item->text(0) == QLatin1String("Aa.MAC") || item->text(0) == QLatin1String("Bb.MAC"));
        }
        // The names appear in list order, whatever was selected before.
        EXPECT_EQ(form.FileNameBox()->currentText(), QStringLiteral("\"Aa.MAC\", \"Bb.MAC\""));
        return form.OKClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    ASSERT_TRUE(dialog.Execute());
    EXPECT_TRUE(listed.contains(QStringLiteral("Aa.MAC"))) << "\"*.*\" lists every kind";
    EXPECT_EQ(dialog.Files(), (QList<QByteArray>{"Aa.MAC", "Bb.MAC"}));

    // A typed name that does not exist is reported and the window stays.
    TCacheOpenDialog missing(conn);
    missing.Filter = QStringLiteral("Macro routines (*.MAC)|*.MAC");
    missing.FilterIndex = 1;
    // Leaves just the message of the dialog below to compare.
    shown.clear();
    missing.RunModal = [&](TCacheDialogForm &form) {
        form.FileNameBox()->setEditText(QStringLiteral("Nope"));
        return form.OKClick() ? int(QDialog::Accepted) : int(QDialog::Rejected);
    };
    EXPECT_FALSE(missing.Execute());
    // The name was typed without an extension; the filter's .MAC was added before the look-up.
    EXPECT_EQ(shown, QStringList{"File Nope.MAC does not exist."});
    // The newest entry comes first and is kept as typed, even though the name was refused.
    EXPECT_EQ(TCacheDialogModel::ReadHistory().first(), QStringLiteral("Nope"));
}

TEST_F(RoutinesArea, CtrlEnterOnAnIncludeLineOpensTheIncludeFile)
{
    Tabs().Store().WriteRoutine("DemoInc.INC", {"#define ANSWER 42"});
    PutMacroRoutine(conn, "USES", {"#include DemoInc", "#include NoSuchInc", " q"});
    shell->Widget().show();
    Tabs().OpenRoutine("USES.MAC", true);
    TCodeEditor *editor = Tabs().ActiveEditor();
    ASSERT_NE(editor, nullptr);

    // A missing include opens nothing, and the key does not reach the text.
    editor->SetCaret(2, 12);
    // "#include " takes nine characters, so column 12 lies inside the file name NoSuchInc.
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Captions(), QStringList{"USES.MAC"});
    // A Return that reached the text would have split the line and made four.
    EXPECT_EQ(editor->Lines().size(), 3);

    editor->SetCaret(1, 12);
    QTest::keyClick(editor, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(Captions(), (QStringList{"USES.MAC", "DemoInc.INC"}));
    ASSERT_NE(Tabs().ActiveEditor(), nullptr);
    EXPECT_EQ(Tabs().ActiveEditor()->Lines(), QStringList{"#define ANSWER 42"});
}

TEST_F(RoutinesArea, TheListShowsImagesAndTakesEnterAndEscape)
{
    PutMacroRoutine(conn, "LISTA", {"LISTA ; a", " q"});
    PutMacroRoutine(conn, "LISTB", {"LISTB ; b", " q"});
    Tabs().Store().WriteRoutine("LISTC.INC", {"#define C 1"});
    // A widget gets the keyboard focus only in a window that is shown, and the keys below go to
    // the list.
    shell->Widget().show();
    area->LoadRoutinesList();
    QList<QTreeWidgetItem *> items;
    for (const char *name : {"LISTA.MAC", "LISTB.MAC", "LISTC.INC"}) {
        const QList<QTreeWidgetItem *> found = list->findItems(QString::fromLatin1(name), Qt::MatchExactly);
        // Fatal, because the first match is used next and an empty result has none.
        ASSERT_EQ(found.size(), 1) << name;
        items << found.first();
        EXPECT_FALSE(found.first()->icon(0).isNull()) << name;
    }
    // QIcon has no comparison of its own, so the cache keys stand in for the pictures.
    EXPECT_NE(items[0]->icon(0).cacheKey(), items[2]->icon(0).cacheKey()) << "a routine and an include look apart";

    // Escape keeps only the current routine selected.
    list->setFocus();
    items[0]->setSelected(true);
    items[2]->setSelected(true);
    // The Select flag adds LISTB to the selection; without it, setting the current item would
    // clear the other two. Three are now selected, with LISTB current.
    list->setCurrentItem(items[1], 0, QItemSelectionModel::Select);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{items[1]});

    // Enter opens every selected routine in turn.
    items[0]->setSelected(true);
    QTest::keyClick(list, Qt::Key_Return);
    // LISTB was still selected after Escape, so two routines open, in list order. LISTC is not
    // among them.
    EXPECT_EQ(Captions(), (QStringList{"LISTA.MAC", "LISTB.MAC"}));

    // The list's pop-up offers each of its commands once.
    QStringList popup;
    for (QAction *action : list->actions())
        popup << action->objectName();
    // The exact list also fixes the order, and a command added twice would show as a fifth entry.
    EXPECT_EQ(popup, (QStringList{"miOpenRoutine", "miRoutineRename", "miRoutineDelete", "miRefreshRoutines"}));
}

TEST_F(RoutinesArea, SelectRoutineDialogPicksOrNamesARoutine)
{
    PutMacroRoutine(conn, "PICK", {"PICK ;"});
    // The rows cover an existing routine, a name that is new on the server but allowed when
    // creating, and a cancelled dialog. A result of 1 means that a name was taken, 2 that the
    // dialog was cancelled.
    const struct
    {
        bool createNew;
        QString typed; // empty: cancelled
        QByteArray name;
        int result;
        QString caption;
    } cases[] = {
        {false, QStringLiteral("PICK.MAC"), "PICK.MAC", 1, QStringLiteral("Open routine")},
        {true, QStringLiteral("FRESH.MAC"), "FRESH.MAC", 1, QStringLiteral("Create routine")},
        {false, QString(), "", 2, QStringLiteral("Open routine")},
    };
    for (const auto &c : cases) {
        QString caption, type;
        dialogTyped = c.typed;
        // Set anew for each row, since it captures that row's local variables by reference.
        onDialog = [&](TCacheDialogForm &form) {
            caption = form.windowTitle();
            type = form.FileTypes()->currentText();
        };
        // Starts with a name of its own, so that the cancelled case shows the name being emptied
        // and not merely left alone.
        QByteArray name = "START.MAC";
        EXPECT_EQ(area->SelectRoutineDialog(name, c.createNew), c.result) << c.name.constData();
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(caption, c.caption);
        EXPECT_EQ(type, QStringLiteral("Macro routines (*.MAC)"));
    }
}

TEST_F(RoutinesArea, TheDialogsViewMenuSwitchesTheListStyle)
{
    PutMacroRoutine(conn, "Vw", {"Vw ;"});
    TCacheOpenDialog dialog(conn);
    dialog.Filter = QStringLiteral("Macro routines (*.MAC)|*.MAC");
    dialog.FilterIndex = 1;
    struct Seen
    {
        // Joins the names of all checked entries, so two checked at once would give something like
        // "miListmiDetails" and fail the comparison.
        QString checked;
        bool header;
        int iconSize;
    };
    QList<Seen> seen;
    dialog.RunModal = [&](TCacheDialogForm &form) {
        QMenu *menu = form.ViewTypeButton()->menu();
        EXPECT_EQ(form.ViewTypeButton()->accessibleName(), QStringLiteral("View Menu"));
        const auto look = [&] {
            QString checked;
            for (QAction *a : menu->actions())
                if (a->isChecked())
                    checked += a->objectName();
            // The header counts as visible only if the second column is shown as well, which is
            // what sets the details style apart.
            seen << Seen{checked, !form.Items()->isHeaderHidden() && !form.Items()->isColumnHidden(1),
                         form.Items()->iconSize().height()};
        };
        look(); // the list style at start
        for (const char *name : {"miDetails", "miLargeIcons", "miSmallIcons"}) {
            // Triggers the menu's own action, so the handler and the check marks change as they do
            // for a user.
            for (QAction *a : menu->actions())
                if (a->objectName() == QLatin1String(name))
                    a->trigger();
            look();
        }
        return int(QDialog::Rejected);
    };
    EXPECT_FALSE(dialog.Execute());
    // Fatal, because the loop below reads four entries: the style at start and one for each menu
    // choice.
    ASSERT_EQ(seen.size(), 4);
    const Seen expected[] = {
        {"miList", false, 16}, {"miDetails", true, 16}, {"miLargeIcons", false, 32}, {"miSmallIcons", false, 16}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(seen[i].checked, expected[i].checked) << i;
        EXPECT_EQ(seen[i].header, expected[i].header) << i;
        // The icon size is compared only after a choice from the menu, not for the style at start.
        if (i > 0) {
            EXPECT_EQ(seen[i].iconSize, expected[i].iconSize) << i;
        }
    }
}

// A server that stops answering while a routine loads: the load ends with the time-out's message
// alone, a new routine opens no tab, and an open one keeps its text, clean, so that a save can
// never write a short routine over the server's.
TEST_F(RoutinesArea, AStoppedServerOpensNothingPartial)
{
    PutMacroRoutine(conn, "KEEP", {"KEEP ; first", " q"});
    PutMacroRoutine(conn, "OTHER", {"OTHER ; one", " q"});
    // Loaded while the server still answers, so that opening it again below is a reload of an open
    // tab.
    Tabs().OpenRoutine("KEEP.MAC", true);
    ASSERT_EQ(Captions(), QStringList{"KEEP.MAC"});
    conn.SetNotifier(&notes);
    // A short limit, so each of the two loads below fails after about half a second instead of the
    // usual wait.
    conn.SetTimeOutMilliseconds(500);
    // SIGSTOP freezes the process without closing its sockets, so a request is neither refused nor
    // answered and only the time-out can end it.
    server.signal(SIGSTOP);
    const struct
    {
        const char *name;
        QByteArray routine;
    } cases[] = {{"reloading the open routine", "KEEP.MAC"}, {"opening another routine", "OTHER.MAC"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        try {
            Tabs().OpenRoutine(c.routine, true);
            // Reached only if the load returned normally, which would mean that it passed off a
            // partial routine as complete.
            ADD_FAILURE() << "the load did not fail";
        } catch (const ETolvanException &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Server does not response.")) << e.message().toStdString();
        }
        // The same check serves both cases: the reload keeps the one tab, and the other routine
        // adds none.
        EXPECT_EQ(Captions(), QStringList{"KEEP.MAC"});
        EXPECT_EQ(Tabs().ActiveEditor()->Lines(), (QStringList{"KEEP ; first", " q"}));
        EXPECT_FALSE(Tabs().ActiveEditor()->isModified());
    }
    // The exception is the only report; a message as well would tell the user twice.
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    // A stopped process stays stopped until it gets SIGCONT, so the server is set running again
    // before the test ends.
    server.signal(SIGCONT);
}
