// The search area as the window builds it, on a shell of its own with the class pages stood in
// for: Find, Search Again, Replace and the incremental search over the code editor in front and
// over a searched tree, each started by its command or key as a user starts it, and what the
// user is told when a text is not found.

#include "editors/search/view/findform.h"
#include "editors/search/view/replaceform.h"
#include "editors/search/view/searcharea.h"
#include "editors/lexers/objectscriptlexer.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/commandids.h"
#include "platform/gui/commandregistry.h"

#include "connection/mconnect.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/modalscript.h"
#include "support/scopedenvdir.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QComboBox>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

class SearchArea : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shell = std::make_unique<TAreaShell>(conn);
        // The Search menu's Replace item, as the window lays it out.
        shell->Commands().Register(CommandId::miReplace, QStringLiteral("&Replace..."), {}, &shell->Widget());
        pages = std::make_unique<TFakeClassPages>(shell->Workspace());
        area = std::make_unique<TSearchArea>(*shell, *pages, *pages);
        // An editor of its own on the Routines page, as a routine tab is.
        auto *page = new QWidget;
        page->setObjectName(QStringLiteral("tsCode"));
        shell->EditorPages()->addTab(page, QStringLiteral("Code"));
        editor = new TCodeEditor(page);
        editor->setLexer(new TObjectScriptLexer(editor));
        area->AttachCodeEditor(editor, false, true);
        editor->SetLines({" s abc=1", " w abc", " q abc+1"});
        editor->SetCaret(1, 1);
        shell->ShowNavigatorPage(TNavigatorPage::Routines);
        shell->Widget().resize(800, 600);
        shell->Widget().show();
        focusTarget = editor;
    }
    void TearDown() override
    {
        area.reset();
        pages.reset();
        shell.reset();
    }
    // The focus is back in the control the user works in (it went to each dialog and back).
    void Run(TCommandId id)
    {
        QApplication::setActiveWindow(&shell->Widget());
        focusTarget->setFocus();
        QApplication::processEvents();
        shell->UpdateCommands();
        QAction *action = shell->Command(id);
        ASSERT_NE(action, nullptr);
        ASSERT_TRUE(action->isEnabled()) << id.Name().toStdString();
        action->trigger();
    }
    // The find (or replace) dialog answered with text; the message boxes seen are kept.
    TModalScript::TStep Find(const QString &text, const QString &replacement = {}, bool all = false,
                             bool prompt = false)
    {
        return [=](QWidget *modal) {
            auto *form = qobject_cast<TSearchOptionsForm *>(modal);
            if (!form)
                return;
            form->TextCB->setCurrentText(text);
            if (auto *replace = qobject_cast<TReplaceForm *>(form)) {
                replace->ReplaceCB->setCurrentText(replacement);
                replace->cbPrompt->setChecked(prompt);
                (all ? replace->btnReplaceAll : replace->btnOK)->click();
                return;
            }
            form->btnOK->click();
        };
    }
    // A message box or question: its text kept, answered with button.
    TModalScript::TStep Told(QMessageBox::StandardButton button = QMessageBox::Ok)
    {
        return [this, button](QWidget *modal) {
            if (auto *box = qobject_cast<QMessageBox *>(modal)) {
                told << box->text();
                if (QAbstractButton *answer = box->button(button))
                    answer->click();
                else
                    box->accept();
            }
        };
    }
    // The line of the selection in the editor (1-based) and its text.
    QString Selection() const { return QStringLiteral("%1:%2").arg(editor->CaretLine()).arg(editor->SelText()); }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    TMConnect conn;
    std::unique_ptr<TAreaShell> shell;
    std::unique_ptr<TFakeClassPages> pages;
    std::unique_ptr<TSearchArea> area;
    TCodeEditor *editor = nullptr;
    QWidget *focusTarget = nullptr;
    QStringList told;
};

} // namespace

TEST_F(SearchArea, FindThenSearchAgainWalkTheEditorAndSayWhenNothingIsLeft)
{
    {
        TModalScript user({Find(QStringLiteral("abc"))});
        Run(CommandId::miFind);
        ASSERT_TRUE(user.Done());
    }
    EXPECT_EQ(Selection(), QStringLiteral("1:abc"));
    Run(CommandId::miSearchAgain);
    EXPECT_EQ(Selection(), QStringLiteral("2:abc"));
    Run(CommandId::miSearchAgain);
    EXPECT_EQ(Selection(), QStringLiteral("3:abc"));
    {
        TModalScript user({Told()});
        Run(CommandId::miSearchAgain);
        ASSERT_TRUE(user.Done());
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("Search string 'abc' not found")});
    EXPECT_EQ(Selection(), QStringLiteral("3:abc")) << "the last match stays selected";
}

TEST_F(SearchArea, ReplaceAsksForEachMatchOrChangesAllAndATextNotThereIsTold)
{
    // Asked at each match: Yes, No, then Cancel ends it.
    {
        TModalScript user({Find(QStringLiteral("abc"), QStringLiteral("sum"), true, true), Told(QMessageBox::Yes),
                           Told(QMessageBox::No), Told(QMessageBox::Cancel)});
        Run(CommandId::miReplace);
        ASSERT_TRUE(user.Done());
    }
    EXPECT_EQ(told, QStringList(3, QStringLiteral("Replace this occurrence of \"abc\"")));
    EXPECT_EQ(editor->text(), QStringLiteral(" s sum=1\n w abc\n q abc+1"));
    told.clear();
    editor->SetCaret(1, 1);
    {
        TModalScript user({Find(QStringLiteral("abc"), QStringLiteral("total"), true)});
        Run(CommandId::miReplace);
        ASSERT_TRUE(user.Done());
    }
    EXPECT_EQ(editor->text(), QStringLiteral(" s sum=1\n w total\n q total+1"));
    EXPECT_TRUE(told.isEmpty());
    {
        TModalScript user({Find(QStringLiteral("nowhere"), QStringLiteral("x")), Told()});
        Run(CommandId::miReplace);
        ASSERT_TRUE(user.Done());
    }
    EXPECT_EQ(told, QStringList{QStringLiteral("Search string 'nowhere' not found")});
    EXPECT_EQ(editor->text(), QStringLiteral(" s sum=1\n w total\n q total+1"));
}

TEST_F(SearchArea, IncrementalSearchFollowsTheKeysAndShowsWhatIsSought)
{
    QAction *incremental = shell->Command(CommandId::miIncrementalSearch);
    ASSERT_NE(incremental, nullptr);
    EXPECT_EQ(incremental->shortcut(), QKeySequence(QStringLiteral("Ctrl+E")));
    Run(CommandId::miIncrementalSearch);
    ASSERT_TRUE(area->IncrementalSearchOn());
    QTest::keyClicks(editor, QStringLiteral("w a"));
    EXPECT_EQ(Selection(), QStringLiteral("2:w a"));
    ASSERT_FALSE(shell->Status.isEmpty());
    EXPECT_EQ(shell->Status.last(), QStringLiteral("Search for: w a"));
    // Escape ends it; the text typed next goes into the editor.
    QTest::keyClick(editor, Qt::Key_Escape);
    EXPECT_FALSE(area->IncrementalSearchOn());
}

TEST_F(SearchArea, FindInASearchedTreeSelectsTheMatchingNode)
{
    auto *tree = new QTreeWidget(shell->NavigatorTab(TNavigatorPage::Globals));
    tree->setObjectName(QStringLiteral("GlobalsTree"));
    for (const char *caption : {"Alpha", "Beta", "Gamma"})
        new QTreeWidgetItem(tree, {QString::fromLatin1(caption)});
    area->AddSearchedTree(tree);
    shell->ShowNavigatorPage(TNavigatorPage::Globals);
    focusTarget = tree;
    {
        TModalScript user({Find(QStringLiteral("gam"))});
        Run(CommandId::miFind);
        ASSERT_TRUE(user.Done());
    }
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Gamma"));
    {
        TModalScript user({Find(QStringLiteral("delta")), Told()});
        Run(CommandId::miFind);
        ASSERT_TRUE(user.Done());
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("delta"))) << told.first().toStdString();
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("Gamma"));
}

TEST_F(SearchArea, FindIsOffWithNothingToSearch)
{
    shell->ShowNavigatorPage(TNavigatorPage::Globals);
    QApplication::setActiveWindow(&shell->Widget());
    shell->Widget().setFocus();
    QApplication::processEvents();
    shell->UpdateCommands();
    EXPECT_FALSE(shell->Command(CommandId::miFind)->isEnabled());
    EXPECT_FALSE(shell->Command(CommandId::miSearchAgain)->isEnabled());
}
