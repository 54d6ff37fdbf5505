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
#include "mainwindow/findform.h"
#include "mainwindow/replaceform.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/lookupcombo.h"
#include "platform/gui/radiogroup.h"
#include "platform/gui/statusbarpanels.h"
#include "support/routinesource.h"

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

// Answers the dialogs the window runs with the request; records the scope the window preset.
void AnswerDialogs(TMainForm &form, const Request &r, int *presetScope = nullptr, bool *scopeFixed = nullptr)
{
    form.RunDialog = [&form, r, presetScope, scopeFixed](QDialog *dialog) {
        if (dialog == form.FindForm()) {
            TFindForm *f = form.FindForm();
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
            f->btnOKClick();
            return f->result();
        }
        TReplaceForm *f = form.ReplaceForm();
        if (presetScope)
            *presetScope = f->rgScope->ItemIndex();
        if (scopeFixed)
            *scopeFixed = !f->rgScope->isEnabled();
        f->TextCB->setEditText(r.text);
        f->ReplaceCB->setEditText(r.replacement);
        f->cbWholeWords->setChecked(r.wholeWord);
        f->cbCaseSensitive->setChecked(r.caseSensitive);
        f->rgDirection->SetItemIndex(r.backward ? 1 : 0);
        f->rgOrigin->SetItemIndex(r.origin);
        f->cbPrompt->setChecked(r.prompt);
        if (r.scope >= 0)
            f->rgScope->SetItemIndex(r.scope);
        f->btnOKClick(r.all);
        return f->result();
    };
}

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
    form.Command(QStringLiteral("btJumpNextBrance"))->trigger();
    EXPECT_EQ(editor->CaretLine(), 5);
    EXPECT_EQ(editor->CaretColumn(), 2);
    EXPECT_EQ(form.StatusBar()->PanelText(7), QStringLiteral("2:5"));

    // The label box lists the routine's labels and jumps to the chosen one.
    TLookUpComboBox *labels = form.LabelsList();
    form.FillLabelsList();
    ASSERT_EQ(labels->count(), 2);
    EXPECT_EQ(labels->itemText(0), QStringLiteral("EdCmd"));
    EXPECT_EQ(labels->itemText(1), QStringLiteral("Sub"));
    labels->setCurrentIndex(1);
    emit labels->activated(1);
    EXPECT_EQ(editor->CaretLine(), 6);
    EXPECT_EQ(editor->CaretColumn(), 1);
    labels->setEditText(QStringLiteral("EdCmd+2"));
    form.cbLabelsListClick();
    EXPECT_EQ(editor->CaretLine(), 3);

    // The context menu offers the bookmarks.
    ASSERT_NE(form.CodeEditorPopup(), nullptr);
    EXPECT_NE(form.CodeEditorPopup()->findChild<QMenu *>(QStringLiteral("CodeEditorPMGotoBookmarks")), nullptr);

    // Incremental search: typing a, b and Backspace searches a, then ab, and shows a.
    editor->SetCaret(1, 1);
    form.miIncrementalSearchClick();
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Search for: "));
    QTest::keyClicks(editor, QStringLiteral("s "));
    EXPECT_EQ(Where(editor), QStringLiteral("2:4 s "));
    QTest::keyClick(editor, Qt::Key_Y);
    EXPECT_EQ(Where(editor), QStringLiteral("4:6 s y"));
    QTest::keyClick(editor, Qt::Key_Backspace);
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Search for: s "));
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(form.IncrementalSearchOn());
    EXPECT_EQ(form.StatusBar()->PanelText(0), QStringLiteral("Ready"));
    EXPECT_EQ(editor->LineText(1), QStringLiteral("EdCmd ; commands")) << "the typed keys went to the search";
}

TEST_F(MainFormEditorsTest, FindSearchAgainAndReplaceInARoutineEditor)
{
    const QList<QByteArray> source = {"EdFind ;", " s abc=1,xabc=2", "\ts ABC=abc", " q abc"};
    PutMacroRoutine(connection, "EdFind", source);
    TMainForm form(connection, vr);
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
            if (step.command != Again)
                AnswerDialogs(form, step.request);
            switch (step.command) {
            case Find:
                form.miFindClick();
                break;
            case Again:
                form.miSearchAgainClick();
                break;
            case Replace:
                form.ReplaceText();
                break;
            }
            const QString context = QStringLiteral("%1: %2").arg(QString::fromLatin1(row.name), QString::fromLatin1(step.what));
            EXPECT_EQ(messages, step.notFound ? QStringList{QStringLiteral("Search string '%1' not found").arg(form.FindRec().Text)}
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
    QList<int> answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::YesToAll};
    QStringList questions;
    form.AskReplace = [&](const QString &question, bool offerYesToAll) {
        questions.append(question);
        EXPECT_TRUE(offerYesToAll) << "a routine editor is its whole scope";
        return answers.takeFirst();
    };
    int scope = -1;
    bool fixed = false;
    AnswerDialogs(form, {"abc", true, false, false, 0, -1, "n", true, true}, &scope, &fixed);
    form.ReplaceText();
    EXPECT_EQ(scope, 1);
    EXPECT_TRUE(fixed);
    EXPECT_EQ(questions.size(), 3);
    EXPECT_EQ(questions.value(0), QStringLiteral("Replace this occurrence of \"abc\""));
    EXPECT_EQ(editor->Lines().join(QLatin1Char('|')), QStringLiteral("EdFind ;| s n=1,xabc=2|\ts ABC=n| q n"));
}

TEST_F(MainFormEditorsTest, FindAndReplaceInClassMethodCode)
{
    TMainForm form(connection, vr);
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
    AnswerDialogs(form, {"dob", true, false, false, 0}, &scope, &fixed);
    form.miFindClick();
    EXPECT_EQ(scope, 1);
    EXPECT_FALSE(fixed);
    EXPECT_EQ(form.FindRec().FoundMethod, QStringLiteral("AgeGet"));
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    const int firstLine = code->CaretLine();
    form.miSearchAgainClick();
    EXPECT_GT(code->CaretLine(), firstLine);
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    messages.clear();
    form.miSearchAgainClick();
    EXPECT_EQ(messages, QStringList{QStringLiteral("Search string 'dob' not found")}) << "only the selected method";

    // Global: the search moves on to the next method that holds the text and selects it.
    AnswerDialogs(form, {"Name", true, true, false, 0, 0});
    form.miFindClick();
    EXPECT_EQ(form.FindRec().FoundMethod, QStringLiteral("Greet"));
    EXPECT_EQ(explorer.Selected(), greet);
    EXPECT_EQ(code->SelText(), QStringLiteral("Name"));
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), QStringLiteral("tsMethodCode"));

    // Backward from Greet, global: back in AgeGet, at its last DOB.
    AnswerDialogs(form, {"DOB", true, true, true, 0, 0});
    form.miFindClick();
    EXPECT_EQ(explorer.Selected(), ageGet);
    EXPECT_EQ(code->SelText(), QStringLiteral("DOB"));
    EXPECT_EQ(code->CaretLine(), code->LineCount());

    // Replace All in the selected method, whole word: each DOB, never inside another word.
    code->SetCaret(1, 1);
    AnswerDialogs(form, {"DOB", true, true, false, 1, 1, "Born", true});
    form.ReplaceText();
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
            ASSERT_EQ(form.Bookmarks().ShowOwner(form.Bookmarks().OwnerOf(code)), code);
        else
            tabs.Tabs()->setCurrentWidget(m.editor->parentWidget());
        m.editor->SetCaret(m.line, 3);
        QTest::keyClick(m.editor, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier | Qt::ShiftModifier);
    }
    EXPECT_EQ(form.Bookmarks().Table().Numbers().size(), 10);

    // Ctrl+digit from any editor shows the owner and puts the caret on the mark.
    for (int n = 9; n >= 0; --n) {
        TCodeEditor *from = n % 2 ? a : b;
        QTest::keyClick(from, Qt::Key(Qt::Key_0 + n), Qt::ControlModifier);
        const Mark &m = marks[n];
        EXPECT_EQ(m.editor->CaretLine(), m.line) << n;
        EXPECT_EQ(m.editor->CaretColumn(), 3) << n;
        if (m.editor == code) {
            EXPECT_EQ(explorer.Selected(), ageGet) << n;
            EXPECT_EQ(form.Navigator()->currentWidget()->objectName(), QStringLiteral("tsClasses")) << n;
        } else {
            EXPECT_EQ(tabs.ActiveEditor(), m.editor) << n;
            EXPECT_EQ(form.Navigator()->currentWidget()->objectName(), QStringLiteral("tsRoutinesList")) << n;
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
    EXPECT_FALSE(form.Bookmarks().Table().FindBookmark(0));

    // Closing the first tab drops its bookmarks; going to one of them changes nothing.
    ASSERT_TRUE(tabs.CloseTab(tabs.FindTab("EdMarkA.MAC")));
    const QList<int> left = form.Bookmarks().Table().Numbers();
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
    TLookUpComboBox *labels = form.LabelsList();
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
