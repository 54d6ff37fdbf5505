// The globals area inside the main window, against the development server: the list loads when
// its page is first shown, a double click shows the global on the "View Global" page, and Save
// As and Delete run from the shell's commands on the Globals page only.
#include "mainform_fixture.h"
#include "serverdialogstep.h"

#include "editors/codetext/textsearch.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/search/view/findform.h"
#include "editors/search/view/searcharea.h"
#include "platform/gui/radiogroup.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormGlobalsTest = MainFormWithServer;

// Looks for the whole name in the first column of the top-level items. value(0) on an empty result
// gives null, so the tests also use this to check that a global is gone from the list.
QTreeWidgetItem *Item(QTreeWidget *list, const QString &name)
{
    return list->findItems(name, Qt::MatchExactly).value(0);
}

} // namespace

TEST_F(MainFormGlobalsTest, ListViewerSaveAsAndDeleteOnTheGlobalsPage)
{
    // The kill removes what an earlier run may have left. The root, (1) and (1,2) all have values,
    // so a copy or a delete can be checked at every depth.
    connection.Execute("k ^MWa,^MWcopy s ^MWa=0,^MWa(1)=\"one\",^MWa(1,2)=\"two\"");
    TMainForm form(connection, vr);
    TGlobalsArea &area = form.Globals();
    QTreeWidget *list = area.List();
    EXPECT_EQ(list->objectName(), "GlobalsListView");
    EXPECT_FALSE(area.ListLoaded());

    // Showing the page is what loads the list; the check above makes sure it was not loaded
    // before.
    Navigator(form)->setCurrentWidget(Navigator(form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    ASSERT_TRUE(area.ListLoaded());
    ASSERT_NE(Item(list, "^MWa"), nullptr);

    // Save As and Delete need a selected global.
    QAction *saveAs = form.Command(CommandId::miSaveAs);
    QAction *remove = form.Command(CommandId::tbDelete);
    list->clearSelection();
    form.UpdateCommands();
    EXPECT_FALSE(saveAs->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    list->setCurrentItem(Item(list, "^MWa"));
    // UpdateCommands() is not called here: the change of selection alone must enable both actions.
    EXPECT_TRUE(saveAs->isEnabled());
    EXPECT_TRUE(remove->isEnabled());

    // A double click shows the global in the viewer.
    emit list->itemDoubleClicked(Item(list, "^MWa"), 0);
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), "tsGlobalView");
    ASSERT_EQ(area.Tree()->topLevelItemCount(), 1);
    // The caption joins the reference and its value, and the number 0 appears without quotes.
    EXPECT_EQ(area.Tree()->topLevelItem(0)->text(0), "^MWa=0");

    // Save As through the server dialog copies the whole tree.
    QStringList captions;
    {
        // The script must exist before trigger(), which waits for the modal dialog. The braces end
        // it before Delete asks its own question.
        testsupport::TModalScript script({AnswerServerDialogStep(QStringLiteral("^MWcopy.glb"), &captions)});
        saveAs->trigger();
        EXPECT_TRUE(script.Done());
    }
    EXPECT_EQ(captions, QStringList{"Save Global ^MWa As"});
    // The deepest node is read, since a copy of the root value alone would miss it.
    EXPECT_EQ(connection.GetValue("^MWcopy(1,2)"), "two");
    ASSERT_NE(Item(list, "^MWcopy"), nullptr);

    // Delete, after the question.
    answer = QMessageBox::Yes;
    list->setCurrentItem(Item(list, "^MWcopy"));
    remove->trigger();
    // The whole list is compared, so this also shows that no earlier step put up a message.
    EXPECT_EQ(messages, QStringList{"Are you sure you want to remove global \"^MWcopy\"?"});
    // $D gives 0 when a global has neither a value nor nodes below it.
    EXPECT_EQ(connection.GetValue("$D(^MWcopy)"), "0");
    EXPECT_EQ(Item(list, "^MWcopy"), nullptr);

    // Elsewhere the commands are not the globals'.
    list->setCurrentItem(Item(list, "^MWa"));
    Navigator(form)->setCurrentIndex(0);
    // Again without UpdateCommands(): leaving the Globals page must disable the actions by itself,
    // although ^MWa is still the list's current item.
    EXPECT_FALSE(saveAs->isEnabled());
    EXPECT_FALSE(remove->isEnabled());
    remove->trigger();
    // $D gives 1 for a value plus 10 for nodes below, so 11 means that the disabled Delete left
    // ^MWa with both.
    EXPECT_EQ(connection.GetValue("$D(^MWa)"), "11");
}

TEST_F(MainFormGlobalsTest, FindAndSearchAgainWalkTheViewerTreesCaptions)
{
    // Two values hold the search text with one between them that does not, so Search Again has
    // something to skip.
    connection.Execute("k ^MWf s ^MWf(1)=\"apple\",^MWf(2)=\"pear\",^MWf(3)=\"apple pie\"");
    TMainForm form(connection, vr);
    TGlobalsArea &area = form.Globals();
    Navigator(form)->setCurrentWidget(Navigator(form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    ASSERT_TRUE(area.ListLoaded());
    area.List()->setCurrentItem(Item(area.List(), "^MWf"));
    emit area.List()->itemDoubleClicked(Item(area.List(), "^MWf"), 0);
    QTreeWidget *tree = area.Tree();
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    tree->expandItem(tree->topLevelItem(0));
    ASSERT_EQ(tree->topLevelItem(0)->childCount(), 3);
    // The search goes on from the current item. Starting at the root, the hits must come in the
    // order (1), then (3).
    tree->setCurrentItem(tree->topLevelItem(0));
    form.UpdateCommands();
    QAction *find = form.Command(CommandId::miFind);
    QAction *again = form.Command(CommandId::miSearchAgain);
    ASSERT_TRUE(find->isEnabled());
    // Nothing was looked for yet: Search Again has no text to look for.
    EXPECT_FALSE(again->isEnabled());

    bool groupsDisabled = false;
    TModalScript script({[&groupsDisabled](QWidget *modal) {
        auto *f = qobject_cast<TFindForm *>(modal);
        ASSERT_NE(f, nullptr);
        // Read while the dialog is open and kept in a variable, because the form is not at hand
        // once trigger() has returned.
        groupsDisabled = !f->rgScope->isEnabled() && !f->rgOrigin->isEnabled();
        f->TextCB->setEditText(QStringLiteral("apple"));
        // Captions separate words by blanks only: `="apple"` is no whole word.
        f->cbWholeWords->setChecked(false);
        // Index 0 has to be the direction down the tree, as the hits expected below come in that
        // order.
        f->rgDirection->SetItemIndex(0);
        f->btnOK->click();
    }});
    find->trigger();
    EXPECT_TRUE(script.Done());
    EXPECT_TRUE(groupsDisabled);
    EXPECT_TRUE(tree->currentItem()->text(0).contains("apple")) << tree->currentItem()->text(0).toStdString();
    // "apple pie" contains "apple" too, so only this second check tells node (1) from node (3).
    EXPECT_FALSE(tree->currentItem()->text(0).contains("pie"));
    again->trigger();
    EXPECT_TRUE(tree->currentItem()->text(0).contains("apple pie")) << tree->currentItem()->text(0).toStdString();
    // The find record of the code editors is not the tree's.
    EXPECT_TRUE(form.Search().FindRec().Text.isEmpty());
    // No hit is left after (3). The search does not wrap round to (1); it reports the text as not
    // found and leaves the current item where it was.
    again->trigger();
    EXPECT_EQ(messages, QStringList{"Search string 'apple' not found"});
    EXPECT_TRUE(tree->currentItem()->text(0).contains("apple pie"));
}

TEST_F(MainFormGlobalsTest, SetNodeTakesTypedTextAndTheViewerSaysWhyItStaysEmpty)
{
    connection.Execute("k ^MWset s ^MWset(1)=\"old\"");
    TMainForm form(connection, vr);
    // This test sends real key and mouse events to the widgets, unlike the two before it, so the
    // window is shown.
    form.show();
    Navigator(form)->setCurrentWidget(Navigator(form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    QTreeWidget *list = form.Globals().List();
    ASSERT_NE(Item(list, "^MWset"), nullptr);
    list->setCurrentItem(Item(list, "^MWset"));
    emit list->itemDoubleClicked(Item(list, "^MWset"), 0);
    auto *reference = form.findChild<QComboBox *>(QStringLiteral("ReferenceEdit"));
    auto *asString = form.findChild<QPlainTextEdit *>(QStringLiteral("AsStringMemo"));
    auto *set = form.findChild<QPushButton *>(QStringLiteral("SetBtn"));
    ASSERT_NE(reference, nullptr);
    ASSERT_NE(asString, nullptr);
    ASSERT_NE(set, nullptr);
    // Selecting everything first makes the typed text replace the old reference, and Return then
    // shows it.
    const auto enter = [&](const QString &typed) {
        reference->lineEdit()->selectAll();
        QTest::keyClicks(reference->lineEdit(), typed);
        QTest::keyClick(reference->lineEdit(), Qt::Key_Return);
    };

    // The value typed on "As String": text that begins with a letter is the text; an expression
    // stays one.
    const struct
    {
        // What does not begin with a letter is evaluated: the quoted string loses its quotes,
        // $C(65)_1 joins "A" and 1 to A1, and 6*7 becomes 42.
        const char *typed;
        const char *stored;
    } values[] = {
        {"hello", "hello"},
        {"two words, \"quoted\"", "two words, \"quoted\""},
        {"\"in quotes\"", "in quotes"},
        {"$C(65)_1", "A1"},
        {"6*7", "42"},
        {"", ""},
    };
    for (const auto &v : values) {
        messages.clear();
        enter(QStringLiteral("^MWset(1)"));
        asString->selectAll();
        QTest::keyClicks(asString, QString::fromLatin1(v.typed));
        // keyClicks() with an empty string sends no key, so the selected text would stay in the
        // memo and be set again; it is cleared by hand.
        if (QString::fromLatin1(v.typed).isEmpty())
            asString->clear();
        QTest::mouseClick(set, Qt::LeftButton);
        EXPECT_TRUE(messages.isEmpty()) << v.typed << ": " << messages.join('\n').toStdString();
        // $g gives an empty string for a missing node as well, so the last row accepts either an
        // empty or an absent value.
        EXPECT_EQ(connection.GetValue("$g(^MWset(1))"), QByteArray(v.stored)) << v.typed;
    }

    // A reference that cannot be shown says why.
    const struct
    {
        // Three different failures: a reference that cannot be parsed, a global that does not
        // exist, and a missing node in a global that does.
        const char *typed;
        const char *message;
    } references[] = {
        {"^MWset((", "The reference ^MWset(( is not complete: it lacks its closing parenthesis."},
        {"^MWnone", "^MWnone does not exist."},
        {"^MWset(2)", "^MWset(2) does not exist."},
    };
    for (const auto &r : references) {
        messages.clear();
        enter(QString::fromLatin1(r.typed));
        EXPECT_EQ(messages, QStringList{QString::fromLatin1(r.message)}) << r.typed;
        // The tree must be emptied too, so that nodes of the reference shown before do not stand
        // under the new one.
        EXPECT_EQ(form.Globals().Tree()->topLevelItemCount(), 0) << r.typed;
    }
    messages.clear();
    enter(QStringLiteral("^MWset"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    // The root has no value of its own, only node (1) was set, yet the global must be shown. It
    // also proves that the viewer recovers after the failed references.
    EXPECT_EQ(form.Globals().Tree()->topLevelItemCount(), 1);
}
