// The code editors inside the main window, against the development server: the editor commands
// and the caret status on a routine tab, the label box, Find, Search Again and Replace on a
// routine editor and on class method code, and bookmarks across routine tabs and a method.
#include "mainform_fixture.h"

#include "classmodel/cachemembers.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classpages/classeditor.h"
#include "editors/codetext/textsearch.h"
#include "editors/codetext/view/editorbookmarks.h"
#include "editors/routines/view/routinesarea.h"
#include "editors/routines/view/routinetabs.h"
#include "editors/search/view/findform.h"
#include "editors/search/view/replaceform.h"
#include "editors/search/view/searcharea.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/helpviewer.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/radiogroup.h"
#include "platform/gui/statusbarpanels.h"
#include "support/routinesource.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QTabWidget>
#include <QTest>

using namespace mainformtest;

namespace {

using MainFormEditorsTest = MainFormWithServer;

// What the find and replace dialogs are answered with.
struct Request
{
    Request(const char *find = "", bool whole = false, bool matchCase = false, bool back = false, int from = 1,
            int scopeIndex = -1, const char *with = "", bool replaceAll = false, bool ask = false)
        : text(QString::fromLatin1(find)), wholeWord(whole), caseSensitive(matchCase), backward(back), origin(from),
          scope(scopeIndex), replacement(QString::fromLatin1(with)), all(replaceAll), prompt(ask)
    {}
    QString text;
    bool wholeWord;
    bool caseSensitive;
    bool backward;
    int origin; // 0 from the cursor, 1 the entire scope
    int scope;  // -1: as the window preset it
    QString replacement;
    bool all;
    bool prompt;
};

// The user's part in the find or replace dialog a command opens: fills it with the request and
// presses OK (or "Replace All"); records the scope the area preset and whether it was fixed.
TModalScript::TStep AnswerDialog(const Request &r, int *presetScope = nullptr, bool *scopeFixed = nullptr)
{
    return [r, presetScope, scopeFixed](QWidget *modal) {
        auto *f = qobject_cast<TSearchOptionsForm *>(modal);
        ASSERT_NE(f, nullptr) << modal->windowTitle().toStdString();
        auto *replace = qobject_cast<TReplaceForm *>(f);
        EXPECT_EQ(f->windowTitle(), replace ? QStringLiteral("Replace Text") : QStringLiteral("Find Text"));
        if (presetScope)
            *presetScope = f->rgScope->ItemIndex();
        if (scopeFixed)
            *scopeFixed = !f->rgScope->isEnabled();
        f->TextCB->setEditText(r.text);
        f->cbWholeWords->setChecked(r.wholeWord);
        f->cbCaseSensitive->setChecked(r.caseSensitive);
        f->rgDirection->SetItemIndex(r.backward ? 1 : 0);
        f->rgOrigin->SetItemIndex(r.origin);
        if (r.scope >= 0)
            f->rgScope->SetItemIndex(r.scope);
        if (!replace) {
            f->btnOK->click();
            return;
        }
        replace->ReplaceCB->setEditText(r.replacement);
        replace->cbPrompt->setChecked(r.prompt);
        (r.all ? replace->btnReplaceAll : replace->btnOK)->click();
    };
}

// Triggers a command as its menu item does, with the user's part in the modal windows it opens;
// false (with the reason) when the command is off or a window was left unanswered.
::testing::AssertionResult RunCommand(TMainForm &form, TCommandId name, QList<TModalScript::TStep> steps = {})
{
    QAction *action = form.Command(name);
    if (!action)
        return ::testing::AssertionFailure() << name << " is not registered";
    if (!action->isEnabled())
        return ::testing::AssertionFailure() << name << " is disabled";
    TModalScript script(steps);
    action->trigger();
    if (!script.Done())
        return ::testing::AssertionFailure() << name << ": " << script.Seen() << " of " << steps.size()
                                             << " modal windows opened";
    return ::testing::AssertionSuccess();
}

TLookUpComboBox *LabelsBox(TMainForm &form) { return form.findChild<TLookUpComboBox *>(QStringLiteral("cbLabelsList")); }

TCodeEditor *OpenRoutine(TMainForm &form, const QByteArray &name)
{
    form.Routines().Tabs().OpenRoutine(name, true);
    form.Routines().ShowRoutinesPage();
    return form.Routines().Tabs().ActiveEditor();
}

TClassNode *MethodNode(TClassExplorer &explorer, TClassNode *classNode, const QByteArray &name)
{
    TClassNode *group = explorer.Tree().FindGroup(classNode, ckMethodsGroup);
    for (int i = 0; group && i < group->ChildCount(); ++i)
        if (group->Child(i)->Data.Kind == ckMethod && group->Child(i)->Text == name)
            return group->Child(i);
    return nullptr;
}

// The demo's Person listed and selected, and its methods AgeGet and Greet (null when missing).
std::pair<TClassNode *, TClassNode *> PersonMethods(TMainForm &form)
{
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    if (!person)
        return {nullptr, nullptr};
    return {MethodNode(form.Explorer(), person, "AgeGet"), MethodNode(form.Explorer(), person, "Greet")};
}

// The caret's place and the selected text of an editor.
QString Where(const TCodeEditor *editor)
{
    return QStringLiteral("%1:%2 %3").arg(editor->CaretLine()).arg(editor->CaretColumn()).arg(editor->SelText());
}

} // namespace

TEST_F(MainFormEditorsTest, RoutineEditorCommandsCaretStatusAndLabelBox)
{
    PutMacroRoutine(connection, "EdCmd", {"EdCmd ; commands", " s x=1", " if x {", "  s y=2", " }", "Sub q", " q"});
    TMainForm form(connection, vr);
    TCodeEditor *editor = OpenRoutine(form, "EdCmd.MAC");
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(form.ActiveCodeEditor(), editor);

    // The caret status reads "column:line".
    editor->SetCaret(2, 2);
    QTest::keyClick(editor, Qt::Key_Right);
    EXPECT_EQ(form.StatusBar()->PanelText(7), QStringLiteral("3:2"));

    // Ctrl+Alt+C on the selected lines, then Enter at the end of the comment continues it.
    editor->setSelection(1, 0, 3, 0);
    QTest::keyClick(editor, Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(editor->LineText(2), QStringLiteral(" ;s x=1"));
    EXPECT_EQ(editor->LineText(3), QStringLiteral(" ;if x {"));
    editor->SetCaret(2, 8);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(editor->LineText(3), QStringLiteral(" ;"));
    EXPECT_EQ(form.StatusBar()->PanelText(7), QStringLiteral("3:3"));
    editor->SetLines({"EdCmd ; commands", " s x=1", " if x {", "  s y=2", " }", "Sub q", " q"});

    // The brace jump from the toolbar lands on the partner and shows where.
    editor->SetCaret(3, 7);
    form.Command(CommandId::btJumpNextBrance)->trigger();
    EXPECT_EQ(editor->CaretLine(), 5);
    EXPECT_EQ(editor->CaretColumn(), 2);
    EXPECT_EQ(form.StatusBar()->PanelText(7), QStringLiteral("2:5"));

    // The label box lists the routine's labels and jumps to the chosen one.
    TLookUpComboBox *labels = LabelsBox(form);
    ASSERT_NE(labels, nullptr);
    // Its drop-down fills it.
    QTest::keyClick(labels, Qt::Key_F4);
    labels->hidePopup();
    ASSERT_EQ(labels->count(), 2);
    EXPECT_EQ(labels->itemText(0), QStringLiteral("EdCmd"));
    EXPECT_EQ(labels->itemText(1), QStringLiteral("Sub"));
    labels->setCurrentIndex(1);
    emit labels->activated(1);
    EXPECT_EQ(editor->CaretLine(), 6);
    EXPECT_EQ(editor->CaretColumn(), 1);
    labels->setEditText(QStringLiteral("EdCmd+2"));
    QTest::keyClick(labels->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(editor->CaretLine(), 3);

    // The context menu offers the bookmarks.
    auto *popup = form.findChild<QMenu *>(QStringLiteral("CodeEditorPopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_NE(popup->findChild<QMenu *>(QStringLiteral("CodeEditorPMGotoBookmarks")), nullptr);

    // Incremental search: typing a, b and Backspace searches a, then ab, and shows a.
    editor->SetCaret(1, 1);
    ASSERT_TRUE(RunCommand(form, CommandId::miIncrementalSearch));
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Search for: "));
    QTest::keyClicks(editor, QStringLiteral("s "));
    EXPECT_EQ(Where(editor), QStringLiteral("2:4 s "));
    QTest::keyClick(editor, Qt::Key_Y);
    EXPECT_EQ(Where(editor), QStringLiteral("4:6 s y"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Search for: s "));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(form.Search().IncrementalSearchOn());
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Ready"));
    EXPECT_EQ(editor->LineText(1), QStringLiteral("EdCmd ; commands")) << "the typed keys went to the search";
}

TEST_F(MainFormEditorsTest, FindSearchAgainAndReplaceInARoutineEditor)
{
    const QList<QByteArray> source = {"EdFind ;", " s abc=1,xabc=2", "\ts ABC=abc", " q abc"};
    PutMacroRoutine(connection, "EdFind", source);
    TMainForm form(connection, vr);
    // The Search menu's Replace item comes with the window's first showing.
    form.show();
    TCodeEditor *editor = OpenRoutine(form, "EdFind.MAC");
    ASSERT_NE(editor, nullptr);
    QStringList original;
    for (const QByteArray &line : source)
        original.append(QString::fromLatin1(line));

    enum Command { Find, Again, Replace };
    struct Step
    {
        Step(const char *name, Command c, Request r, const char *after, bool none = false)
            : what(name), command(c), request(r), expected(after), notFound(none)
        {}
        const char *what;
        Command command;
        Request request;
        // "line:column selection" after it, or the text after a replace ("|" between lines).
        const char *expected;
        bool notFound;
    };
    const struct Row
    {
        const char *name;
        int caretLine, caretColumn;
        QList<Step> steps;
    } rows[] = {
        {"whole words, forward, then again past each match",
         1,
         1,
         {{"find", Find, {"abc", true}, "2:7 abc"},
          {"again", Again, {}, "3:7 ABC"},
          {"again", Again, {}, "3:11 abc"},
          {"again: at the end of the text", Again, {}, "4:7 abc"},
          {"again: no more", Again, {}, "4:7 abc", true}}},
        {"case sensitive, backward from the caret", 4, 7,
         {{"find", Find, {"ABC", false, true, true, 0}, "3:4 ABC"}, {"again", Again, {}, "3:4 ABC", true}}},
        {"backward, then again finds the one before", 4, 7,
         {{"find", Find, {"abc", true, false, true, 0}, "4:4 abc"}, {"again", Again, {}, "3:8 abc"}}},
        {"OK replaces exactly one occurrence", 1, 1,
         {{"replace", Replace, {"abc", true, false, false, 0, -1, "n"}, "EdFind ;| s n=1,xabc=2|\ts ABC=abc| q abc"}}},
        {"Replace All after the caret, silently", 3, 1,
         {{"replace", Replace, {"abc", false, false, false, 0, -1, "n", true},
           "EdFind ;| s abc=1,xabc=2|\ts n=n| q n"}}},
        {"Replace All, entire scope, case sensitive", 4, 1,
         {{"replace", Replace, {"abc", false, true, false, 1, -1, "n", true}, "EdFind ;| s n=1,xn=2|\ts ABC=n| q n"}}},
        {"no match: one message", 1, 1, {{"replace", Replace, {"zzz", false, false, false, 0, -1, "n"}, "", true}}},
    };
    for (const Row &row : rows) {
        editor->SetLines(original);
        editor->SetCaret(row.caretLine, row.caretColumn);
        for (const Step &step : row.steps) {
            messages.clear();
            const QString context = QStringLiteral("%1: %2").arg(QString::fromLatin1(row.name), QString::fromLatin1(step.what));
            const TCommandId commands[] = {CommandId::miFind, CommandId::miSearchAgain, CommandId::miReplace};
            QList<TModalScript::TStep> dialogs;
            if (step.command != Again)
                dialogs << AnswerDialog(step.request);
            EXPECT_TRUE(RunCommand(form, commands[step.command], dialogs)) << context.toStdString();
            EXPECT_EQ(messages, step.notFound ? QStringList{QStringLiteral("Search string '%1' not found").arg(form.Search().FindRec().Text)}
                                              : QStringList{})
                << context.toStdString();
            if (step.command == Replace && !step.notFound) {
                EXPECT_EQ(editor->Lines().join(QLatin1Char('|')), QString::fromLatin1(step.expected))
                    << context.toStdString();
            } else if (step.command != Replace) {
                EXPECT_EQ(Where(editor), QString::fromLatin1(step.expected)) << context.toStdString();
            }
        }
    }

    // With the question, No leaves an occurrence and Replace All goes on with the next.
    editor->SetLines(original);
    editor->SetCaret(1, 1);
    QStringList questions;
    const auto press = [&questions](QMessageBox::StandardButton button) {
        return [&questions, button](QWidget *modal) {
            auto *box = qobject_cast<QMessageBox *>(modal);
            ASSERT_NE(box, nullptr);
            questions.append(box->text());
            EXPECT_NE(box->button(QMessageBox::YesToAll), nullptr) << "a routine editor is its whole scope";
            ASSERT_NE(box->button(button), nullptr);
            box->button(button)->click();
        };
    };
    int scope = -1;
    bool fixed = false;
    SetMessageBoxResponder({});
    EXPECT_TRUE(RunCommand(form, CommandId::miReplace,
                           {AnswerDialog({"abc", true, false, false, 0, -1, "n", true, true}, &scope, &fixed),
                            press(QMessageBox::Yes), press(QMessageBox::No), press(QMessageBox::YesToAll)}));
    EXPECT_EQ(scope, 1);
    EXPECT_TRUE(fixed);
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(questions.value(0), QStringLiteral("Replace this occurrence of \"abc\""));
    EXPECT_EQ(editor->Lines().join(QLatin1Char('|')), QStringLiteral("EdFind ;| s n=1,xabc=2|\ts ABC=n| q n"));
}

TEST_F(MainFormEditorsTest, FindAndReplaceInClassMethodCode)
{
    TMainForm form(connection, vr);
    form.show();
    TClassExplorer &explorer = form.Explorer();
    const auto [ageGet, greet] = PersonMethods(form);
    ASSERT_TRUE(ageGet && greet);
    ASSERT_TRUE(explorer.Select(ageGet));
    TCodeEditor *code = form.ClassEditor().CodeEditor();
    ASSERT_TRUE(code->text().contains(QStringLiteral("..DOB")));
    code->SetCaret(1, 1);

    // The scope starts as "Selected method" on a method and can be changed from the tree.
    int scope = -1;
    bool fixed = true;
    ASSERT_TRUE(RunCommand(form, CommandId::miFind, {AnswerDialog({"dob", true, false, false, 0}, &scope, &fixed)}));
    EXPECT_EQ(scope, 1);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(form.Search().FindRec().FoundMethod, QStringLiteral("AgeGet"));
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    const int firstLine = code->CaretLine();
    ASSERT_TRUE(RunCommand(form, CommandId::miSearchAgain));
    EXPECT_GT(code->CaretLine(), firstLine);
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    messages.clear();
    ASSERT_TRUE(RunCommand(form, CommandId::miSearchAgain));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Search string 'dob' not found")}) << "only the selected method";

    // Global: the search moves on to the next method that holds the text and selects it.
    ASSERT_TRUE(RunCommand(form, CommandId::miFind, {AnswerDialog({"Name", true, true, false, 0, 0})}));
    EXPECT_EQ(form.Search().FindRec().FoundMethod, QStringLiteral("Greet"));
    EXPECT_EQ(explorer.Selected(), greet);
    EXPECT_EQ(code->SelText(), QStringLiteral("Name"));
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsMethodCode"));

    // Backward from Greet, global: back in AgeGet, at its last DOB.
    ASSERT_TRUE(RunCommand(form, CommandId::miFind, {AnswerDialog({"DOB", true, true, true, 0, 0})}));
    EXPECT_EQ(explorer.Selected(), ageGet);
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    EXPECT_EQ(code->CaretLine(), code->LineCount());

    // Replace All in the selected method, whole word: each DOB, never inside another word.
    code->SetCaret(1, 1);
    ASSERT_TRUE(RunCommand(form, CommandId::miReplace, {AnswerDialog({"DOB", true, true, false, 1, 1, "Born", true})}));
    EXPECT_FALSE(code->text().contains(QStringLiteral("DOB")));
    EXPECT_EQ(code->text().count(QStringLiteral("..Born")), 2);
}

TEST_F(MainFormEditorsTest, BookmarksAcrossTwoRoutineTabsAndAMethod)
{
    PutMacroRoutine(connection, "EdMarkA", {"EdMarkA", " s a=1", " s a=2", " s a=3", " s a=4", " q"});
    PutMacroRoutine(connection, "EdMarkB", {"EdMarkB", " s b=1", " s b=2", " s b=3", " s b=4", " q"});
    TMainForm form(connection, vr);
    TClassExplorer &explorer = form.Explorer();
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    TClassNode *ageGet = MethodNode(explorer, person, "AgeGet");
    ASSERT_TRUE(ageGet && explorer.Select(ageGet));
    TCodeEditor *code = form.ClassEditor().CodeEditor();
    TCodeEditor *a = OpenRoutine(form, "EdMarkA.MAC");
    TCodeEditor *b = OpenRoutine(form, "EdMarkB.MAC");
    ASSERT_TRUE(a && b && a != b);
    TRoutineTabs &tabs = form.Routines().Tabs();

    // Bookmarks 0 to 9: four in each tab, two in the method, each set with Ctrl+Shift+digit.
    struct Mark
    {
        TCodeEditor *editor;
        int line;
    };
    const Mark marks[] = {{a, 2}, {a, 3}, {a, 4}, {a, 5}, {b, 2}, {b, 3}, {b, 4}, {b, 5}, {code, 1}, {code, 2}};
    for (int n = 0; n < 10; ++n) {
        const Mark &m = marks[n];
        if (m.editor == code)
            ASSERT_EQ(form.Search().Bookmarks().ShowOwner(form.Search().Bookmarks().OwnerOf(code)), code);
        else
            tabs.Tabs()->setCurrentWidget(m.editor->parentWidget());
        m.editor->SetCaret(m.line, 3);
        QTest::keyClick(m.editor, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(form.Search().Bookmarks().Table().Numbers().size(), 10);

    // Ctrl+digit from any editor shows the owner and puts the caret on the mark.
    for (int n = 9; n >= 0; --n) {
        TCodeEditor *from = n % 2 ? a : b;
        QTest::keyClick(from, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
        const Mark &m = marks[n];
        EXPECT_EQ(m.editor->CaretLine(), m.line) << n;
        EXPECT_EQ(m.editor->CaretColumn(), 3) << n;
        if (m.editor == code) {
            EXPECT_EQ(explorer.Selected(), ageGet) << n;
            EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), QStringLiteral("tsClasses")) << n;
        } else {
            EXPECT_EQ(tabs.ActiveEditor(), m.editor) << n;
            EXPECT_EQ(Navigator(form)->currentWidget()->objectName(), QStringLiteral("tsRoutinesList")) << n;
        }
        if (n == 9) {
            // Another method shows none of them; back on AgeGet its two are there again.
            TClassNode *greet = MethodNode(explorer, person, "Greet");
            ASSERT_TRUE(greet && explorer.Select(greet));
            EXPECT_EQ(code->BookmarkAtLine(1), -1);
            ASSERT_TRUE(explorer.Select(ageGet));
            EXPECT_EQ(code->BookmarkAtLine(1), 8);
        }
    }

    // Ctrl+Shift+0 on the line that holds 0 takes it away.
    form.Routines().ShowRoutinesPage();
    tabs.Tabs()->setCurrentWidget(a->parentWidget());
    a->SetCaret(2, 1);
    QTest::keyClick(a, Qt::Key_0, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(a->HasBookmark(0));
    EXPECT_FALSE(form.Search().Bookmarks().Table().FindBookmark(0));

    // Closing the first tab drops its bookmarks; going to one of them changes nothing.
    ASSERT_TRUE(tabs.CloseTab(tabs.FindTab("EdMarkA.MAC")));
    const QList<int> left = form.Search().Bookmarks().Table().Numbers();
    EXPECT_EQ(left, (QList<int>{4, 5, 6, 7, 8, 9}));
    b->SetCaret(1, 1);
    QTest::keyClick(b, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(tabs.ActiveEditor(), b);
    EXPECT_EQ(b->CaretLine(), 1);
}

TEST_F(MainFormEditorsTest, MacroRecorderStatusAndTheLabelBoxFollowTheEditors)
{
    PutMacroRoutine(connection, "MacLab", {"MacLab ; labels", " q", "Two q"});
    TMainForm form(connection, vr);
    form.show();
    QApplication::setActiveWindow(&form);
    TCodeEditor *editor = OpenRoutine(form, "MacLab.MAC");
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    QApplication::processEvents();
    TLookUpComboBox *labels = LabelsBox(form);
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(labels->count(), 2) << "entering the editor fills the label box";

    // Ctrl+Shift+R records, with "Recording" in the status bar until it is pressed again.
    editor->SetCaret(2, 2);
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Recording"));
    QTest::keyClicks(editor, QStringLiteral("w 1 "));
    QTest::keyClick(editor, Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Ready"));
    editor->SetCaret(3, 5);
    QTest::keyClick(editor, Qt::Key_P, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(editor->LineText(2), QStringLiteral(" w 1 q"));
    EXPECT_EQ(editor->LineText(3), QStringLiteral("Two w 1 q"));

    // Leaving the editors empties the label box; its drop-down fills it again.
    form.Output()->TerminalBox()->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(labels->count(), 0);
    QTest::keyClick(labels, Qt::Key_F4);
    EXPECT_EQ(labels->count(), 2);
    labels->hidePopup();
}

TEST_F(MainFormEditorsTest, TheCaretComesBackToAMethodShownAgain)
{
    TMainForm form(connection, vr);
    TClassExplorer &explorer = form.Explorer();
    const auto [ageGet, greet] = PersonMethods(form);
    ASSERT_TRUE(ageGet && greet);
    TCodeEditor *code = form.ClassEditor().CodeEditor();

    ASSERT_TRUE(explorer.Select(ageGet)); // " q:..DOB="" """, " q +$h-..DOB\365.25"
    code->SetCaret(2, 8);
    // Greet shown first: the caret keeps the editor's offset, within Greet's shorter text.
    ASSERT_TRUE(explorer.Select(greet)); // " q greeting_"", ""_..Name"
    EXPECT_EQ(code->SelText(), QString());
    const int greetLength = code->length();
    EXPECT_LE(int(code->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)), greetLength);
    code->SetCaret(1, 5);
    // Back to AgeGet: its caret where it was left; then Greet's.
    ASSERT_TRUE(explorer.Select(ageGet));
    EXPECT_EQ(code->CaretLine(), 2);
    EXPECT_EQ(code->CaretColumn(), 8);
    ASSERT_TRUE(explorer.Select(greet));
    EXPECT_EQ(code->CaretLine(), 1);
    EXPECT_EQ(code->CaretColumn(), 5);
    EXPECT_FALSE(form.ClassEditor().HasUnappliedChanges()) << "showing a method is no edit";
}

TEST_F(MainFormEditorsTest, ReplaceDialogHelpOpensItsTopicOnFirstUse)
{
    PutMacroRoutine(connection, "EdHelp", {"EdHelp ;", " q"});
    TMainForm form(connection, vr);
    form.show();
    ASSERT_NE(OpenRoutine(form, "EdHelp.MAC"), nullptr);
    ASSERT_EQ(HelpViewer(form), nullptr) << "no help window before it is asked for";
    // Help in the dialog, before Help > Contents was ever used, then Cancel.
    EXPECT_TRUE(RunCommand(form, CommandId::miReplace, {[](QWidget *modal) {
                               QPushButton *help = TModalScript::Button(modal, QStringLiteral("Help"));
                               ASSERT_NE(help, nullptr);
                               help->click();
                               TModalScript::Reject()(modal);
                           }}));
    ASSERT_NE(HelpViewer(form), nullptr);
    EXPECT_TRUE(HelpViewer(form)->isVisible());
    EXPECT_EQ(HelpViewer(form)->Source().fragment(), QStringLiteral("context-1066"));
    HelpViewer(form)->close();
}
