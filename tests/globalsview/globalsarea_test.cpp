// The globals list and the global viewer on the development server: the list and its keys, the
// tree's pages and marker, the value renderings, Set and Kill, Delete and Save As.
#include "editors/globals/view/globalsarea.h"

#include "connection/blob_devserver_fixture.h"
#include "connection/vregistry.h"
#include "shell/projectservice.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/scopedenvdir.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Each test runs against a live server connection from the base fixture, with a fresh shell and
// area built on it. Tests drive the widgets the way a user would, then check the server's data
// through Get as well as the widgets' text. Globals outlive a test on the server, so each body
// first kills the names it uses.
class GlobalsArea : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        // The base connects first. A fatal failure or a skip in there only returns from that call,
        // so the state is tested next; otherwise the area would be built on a missing connection.
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The area as the window builds it, on a shell of its own with the project area stood in
        // for.
        shell = std::make_unique<TAreaShell>(conn);
        projectLink.Provide(projects);
        area = std::make_unique<TGlobalsArea>(*shell, projectLink);
        list = area->List();
        // The area asks and tells through its connection's notifier: the recorder says Yes.
        notes.answer = true;
    }
    void TearDown() override
    {
        // The area was built on a reference to the shell, so it has to go first. From here on list
        // points at nothing.
        area.reset();
        shell.reset();
    }
    // The answer of the server's save dialog.
    void SaveAs(const QString &name) { shell->SaveName = name.toLatin1(); }
    void Show(const QString &reference)
    {
        // Setting the text alone shows nothing; Return in the line edit does. Tests rely on that
        // difference when they type over the box without entering it.
        area->ReferenceBox()->setEditText(reference);
        QTest::keyClick(area->ReferenceBox()->lineEdit(), Qt::Key_Return);
    }
    // Null when the tree is empty, which is how the tests recognise that no reference is shown.
    QTreeWidgetItem *Top() { return area->Tree()->topLevelItem(0); }
    static QStringList Texts(const QTreeWidgetItem *parent)
    {
        QStringList out;
        for (int i = 0; i < parent->childCount(); ++i)
            out << parent->child(i)->text(0);
        return out;
    }
    QStringList Listed()
    {
        QStringList out;
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            out << list->topLevelItem(i)->text(0);
        return out;
    }
    QTreeWidgetItem *ListItem(const QString &name)
    {
        // The match is exact and case-sensitive, caret included. An empty result makes value(0) a
        // null pointer, so a missing global can be compared with nullptr.
        const QList<QTreeWidgetItem *> found = list->findItems(name, Qt::MatchExactly);
        return found.value(0);
    }
    // Evaluates on the server, past the area, so a wrong widget text can't hide a wrong stored
    // value.
    QByteArray Get(const QByteArray &expression) { return conn.GetValue(expression); }

    // Declared before the shell, so the variable is redirected before any shell exists and stays
    // so until after it is destroyed.
    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TAreaShell> shell;
    TFakeProjects projects;
    TServiceLink<TProjectService> projectLink;
    // Borrowed from the area, valid only from SetUp until TearDown resets the area.
    QTreeWidget *list = nullptr;
    std::unique_ptr<TGlobalsArea> area;
};

} // namespace

TEST_F(GlobalsArea, ListFiltersAndShowsAGlobalOnEnter)
{
    conn.Execute("k ^LA,^LB s ^LA(1)=\"one\",^LB=2,^%LSYS=3");
    area->LoadGlobalList();
    EXPECT_TRUE(Listed().contains("^LA"));
    EXPECT_FALSE(Listed().contains("^%LSYS"));

    // Typed without the caret and in lower case, yet it finds ^%LSYS, which the unfiltered list
    // leaves out.
    area->Filter()->setEditText(QStringLiteral("%lsys"));
    QTest::keyClick(area->Filter()->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Listed(), QStringList{"^%LSYS"}) << "a global %SYS lists too comes once";
    EXPECT_EQ(area->Filter()->itemText(0), "%lsys") << "the filter goes into its history";

    // An empty filter brings the ordinary list back; the items looked up next depend on it.
    area->Filter()->setEditText(QString());
    QTest::keyClick(area->Filter()->lineEdit(), Qt::Key_Return);
    // Escape keeps the last selected of several; Enter shows it.
    list->setCurrentItem(ListItem("^LA"));
    // Adds ^LB to the selection while ^LA stays current, so Escape has two items to choose
    // between.
    ListItem("^LB")->setSelected(true);
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_EQ(list->selectedItems(), QList<QTreeWidgetItem *>{ListItem("^LB")});
    // Another page is put in front first, otherwise the check after Return would pass without any
    // switch.
    shell->EditorPages()->setCurrentWidget(shell->EditorPage(QStringLiteral("tsProjOptions")));
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(shell->EditorPages()->currentWidget(), shell->EditorPage(QStringLiteral("tsGlobalView")))
        << "the viewer's page comes to the front";
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->text(0), "^LB=2");
    EXPECT_EQ(area->ReferenceBox()->currentText(), "^LB");
}

TEST_F(GlobalsArea, PagesShowTheMarkerOnlyWhenMoreNodesFollow)
{
    // The limit counts the nodes after the first: 40 gives a page of 41 nodes. Hence the two
    // globals, one that just fits and one with a single node too many.
    area->SetLimits(40, 200);
    conn.Execute("k ^P41,^P42 f i=1:1:41 s ^P41(i)=i,^P42(i)=i");
    conn.Execute("s ^P42(42)=42");

    Show(QStringLiteral("^P41"));
    ASSERT_NE(Top(), nullptr);
    EXPECT_EQ(Top()->text(0), "^P41");
    Top()->setExpanded(true);
    EXPECT_EQ(Top()->childCount(), 41);
    EXPECT_EQ(Top()->child(40)->text(0), "^P41(41)=41");
    EXPECT_FALSE(TGlobalsArea::IsMoreMarker(Top()->child(40)));

    Show(QStringLiteral("^P42"));
    Top()->setExpanded(true);
    // 41 nodes and the marker, which takes index 41.
    ASSERT_EQ(Top()->childCount(), 42);
    QTreeWidgetItem *marker = Top()->child(41);
    EXPECT_TRUE(TGlobalsArea::IsMoreMarker(marker));
    EXPECT_EQ(marker->text(0), "...");
    // Double-clicking the marker fetches the rest in its place and selects the first new node.
    emit area->Tree()->itemDoubleClicked(marker, 0);
    // One node is left and it replaces the marker, so the count stays at 42. Only the text checked
    // next tells the two apart.
    EXPECT_EQ(Top()->childCount(), 42);
    EXPECT_EQ(Top()->child(41)->text(0), "^P42(42)=42");
    EXPECT_EQ(area->Tree()->currentItem(), Top()->child(41));
    // The memos follow the selection made by the fetch. The number is quoted here because this
    // memo writes the value as a string expression.
    EXPECT_EQ(area->AsStringMemo()->toPlainText(), "\"42\"");

    // "Fetch next" does the same for the selected node's level.
    area->SetLimits(9, 200);
    // Showing the reference again rebuilds the tree under the new limit: 10 nodes and the marker
    // make 11 children.
    Show(QStringLiteral("^P42"));
    Top()->setExpanded(true);
    ASSERT_EQ(Top()->childCount(), 11);
    // An ordinary node in the middle of the level, to prove that the button needs no marker
    // selected.
    area->Tree()->setCurrentItem(Top()->child(3));
    area->NextButton()->click();
    // Ten more nodes take the marker's place and a new marker follows: 20 nodes and 1 marker.
    // Index 19 is ^P42(20), the last node of the page just fetched.
    EXPECT_EQ(Top()->childCount(), 21);
    EXPECT_EQ(area->Tree()->currentItem(), Top()->child(19));
}

TEST_F(GlobalsArea, ValuesRenderInTheMemos)
{
    conn.Execute("k ^RV s ^RV(\"tab\")=\"a\"_$C(9)_\"b\",^RV(\"lf\")=$C(10),^RV(\"list\")=$lb(1,\"a\"),^RV=\"q\"\"\"");
    area->SetBitStringAvailable(true);
    // The two memos differ only for the list: one shows its raw bytes, the other the $LB call that
    // builds it. For other values both give the same string expression, with control characters as
    // $C and quotes doubled.
    const struct
    {
        const char *reference, *asString, *asList;
    } cases[] = {
        {"^RV(\"tab\")", "\"a\"_$C(9)_\"b\"", "\"a\"_$C(9)_\"b\""},
        {"^RV(\"lf\")", "$C(10)", "$C(10)"},
        {"^RV(\"list\")", "$C(3,4,1,3,1)_\"a\"", "$LB(1,\"a\")"},
        {"^RV", "\"q\"\"\"", "\"q\"\"\""},
    };
    for (const auto &c : cases) {
        Show(QString::fromLatin1(c.reference));
        ASSERT_NE(Top(), nullptr) << c.reference;
        EXPECT_EQ(area->AsStringMemo()->toPlainText(), QString::fromLatin1(c.asString)) << c.reference;
        EXPECT_EQ(area->AsListMemo()->toPlainText(), QString::fromLatin1(c.asList)) << c.reference;
    }
    Show(QStringLiteral("^RV(\"lf\")"));
    // Bits run from the lowest up: 10 is 2 + 8, so the second and the fourth are set.
    EXPECT_EQ(area->AsBitStringMemo()->toPlainText(), "[0,1,0,1,0,0,0,0]");
    // The node text shows control characters as code 127.
    EXPECT_EQ(Top()->text(0), QStringLiteral("^RV(\"lf\")=\x7f"));
}

TEST_F(GlobalsArea, ReferencesThatAreNotShown)
{
    conn.Execute("k ^RF s ^RF(1)=1");
    Show(QStringLiteral("^RF"));
    ASSERT_NE(Top(), nullptr);
    notes.messages.clear();
    Show(QStringLiteral("^RF(1"));
    EXPECT_EQ(Top(), nullptr) << "an unfinished reference is not shown";
    EXPECT_EQ(notes.messages.size(), 1) << "and the user is told why";
    Show(QStringLiteral("^RF(*)"));
    EXPECT_EQ(Top(), nullptr);
    // A namespace in bars, a reference with an expression behind it, and a name without its caret.
    // ^RF is shown before each one, so an empty tree afterwards is the refusal's doing and not
    // left over from the previous round.
    for (const char *refused : {"^|\"USER\"|RF", "^RF(1)+$$X^Y()", "RF"}) {
        Show(QStringLiteral("^RF"));
        notes.messages.clear();
        Show(QString::fromLatin1(refused));
        EXPECT_EQ(Top(), nullptr) << refused;
        EXPECT_EQ(notes.messages, QStringList{QString::fromLatin1(IllegalReferenceMessage)}) << refused;
    }
    // The history keeps each reference once, ignoring case, sorted.
    Show(QStringLiteral("^rf"));
    QStringList history;
    for (int i = 0; i < area->ReferenceBox()->count(); ++i)
        history << area->ReferenceBox()->itemText(i);
    // The spelling entered first wins: ^rf adds no entry and doesn't replace ^RF.
    EXPECT_EQ(history.count(QStringLiteral("^RF")), 1);
    EXPECT_EQ(history.count(QStringLiteral("^rf")), 0);
    QStringList sorted = history;
    sorted.sort();
    EXPECT_EQ(history, sorted);
}

TEST_F(GlobalsArea, SetStoresTheMemoExpression)
{
    conn.Execute("k ^SN s ^SN(\"l\")=$lb(1,\"a\"),^SN(\"s\")=\"x\"");
    Show(QStringLiteral("^SN(\"l\")"));
    // Set reads the memo on the page in front, so the page is chosen before the button is clicked.
    area->ValuePages()->setCurrentWidget(area->AsListMemo());
    area->AsListMemo()->setPlainText(QStringLiteral("$LB(\"1\",\"b\")"));
    area->SetButton()->click();
    EXPECT_EQ(Get("$LB(1,\"b\")=^SN(\"l\")"), "1") << "the number stays a number";
    // Five control bytes precede the b, each shown as code 127. The literal is split because b is
    // a hex digit and would otherwise be read as part of the escape.
    EXPECT_EQ(Top()->text(0), QStringLiteral("^SN(\"l\")=\x7f\x7f\x7f\x7f\x7f" "b"));

    // A reference typed into the box that is not the node shown: the box's reference is shown anew.
    area->ValuePages()->setCurrentWidget(area->AsStringMemo());
    // Return is not pressed, so the tree still shows ^SN("l") when Set is clicked; the value must
    // go to the box's reference.
    area->ReferenceBox()->setEditText(QStringLiteral("^SN(\"new\")"));
    area->AsStringMemo()->setPlainText(QStringLiteral("\"a\"_$C(9)_\"b\""));
    area->SetButton()->click();
    EXPECT_EQ(Get("^SN(\"new\")"), "a\tb");
    EXPECT_EQ(Top()->text(0), QStringLiteral("^SN(\"new\")=a\x7f" "b"));

    area->ValuePages()->setCurrentWidget(area->AsBitStringMemo());
    // Bit strings can be viewed but not stored from their page.
    EXPECT_FALSE(area->SetButton()->isEnabled());
}

TEST_F(GlobalsArea, KillActsOnTheSelectedNodeAfterTheQuestion)
{
    conn.Execute("k ^KN s ^KN(1)=1,^KN(2)=2,^KN(3)=3");
    Show(QStringLiteral("^KN"));
    Top()->setExpanded(true);
    ASSERT_EQ(Top()->childCount(), 3);
    area->Tree()->setCurrentItem(Top()->child(1));
    // The box is typed over: the selected node is still the one killed.
    area->ReferenceBox()->setEditText(QStringLiteral("^KN(3)"));
    notes.answer = false;
    area->KillButton()->click();
    EXPECT_EQ(notes.questions, QStringList{"Are you sure you want to delete node?"});
    // $D gives 1 for a node with a value and no descendants, 0 once it is gone.
    EXPECT_EQ(Get("$D(^KN(2))"), "1") << "No kills nothing";

    notes.answer = true;
    area->KillButton()->click();
    EXPECT_EQ(Get("$D(^KN(2))"), "0");
    EXPECT_EQ(Get("$D(^KN(3))"), "1");
    EXPECT_EQ(Texts(Top()), (QStringList{"^KN(1)=1", "^KN(3)=3"}));
    // With ^KN(2) removed, ^KN(3) moves up to index 1 and becomes the next node to be killed.
    EXPECT_EQ(area->Tree()->currentItem(), Top()->child(1)) << "the next sibling is selected";

    // Without the question when the setting is off.
    notes.questions.clear();
    // Written after the area was built, so the setting has to be read when the button is clicked.
    shell->Settings().WriteValue(QStringLiteral("GlobalConfirmNodeDelete"), false);
    area->KillButton()->click();
    EXPECT_TRUE(notes.questions.isEmpty());
    EXPECT_EQ(Get("$D(^KN(3))"), "0");
    EXPECT_EQ(area->Tree()->currentItem(), Top()->child(0)) << "then the previous one";
}

TEST_F(GlobalsArea, DeleteAndSaveAs)
{
    // ^DSCOPY must not exist, or the first Save As would ask before copying. ^DSX must exist for
    // the second.
    conn.Execute("k ^DS,^DSCOPY,^DSX s ^DS=0,^DS(1)=\"one\",^DS(1,\"a\")=2,^DSX=9");
    area->LoadGlobalList();
    list->setCurrentItem(ListItem("^DS"));

    // Save As copies the whole tree under the chosen name, the list gains it.
    SaveAs(QStringLiteral("DSCOPY.GLB"));
    area->SaveSelectedGlobalAs();
    EXPECT_EQ(shell->ServerDialogs, QStringList{"Save Global ^DS As|Global Node (*.glb)|*.glb|^DS.glb"});
    EXPECT_EQ(Get("^DSCOPY(1,\"a\")"), "2");
    EXPECT_EQ(Get("^DSCOPY"), "0");
    EXPECT_EQ(Get("$D(^DS(1,\"a\"))"), "1") << "the source stays";
    EXPECT_EQ(Listed().count("^DSCOPY"), 1);

    // An existing target is replaced only when the user agrees.
    SaveAs(QStringLiteral("^DSX"));
    notes.answer = false;
    area->SaveSelectedGlobalAs();
    EXPECT_EQ(notes.questions, QStringList{"^DSX already exists.\r\nDo you want to replace it?"});
    // After No the target keeps its own value; after Yes its 9 gives way to the 0 of ^DS.
    EXPECT_EQ(Get("^DSX"), "9");
    notes.answer = true;
    area->SaveSelectedGlobalAs();
    EXPECT_EQ(Get("^DSX(1)"), "one");
    EXPECT_EQ(Get("^DSX"), "0");
    EXPECT_EQ(Listed().count("^DSX"), 1);

    // A blank name counts as no choice, and a name that is no plain global is refused, with one
    // message each.
    SaveAs(QStringLiteral("  "));
    area->SaveSelectedGlobalAs();
    EXPECT_EQ(notes.messages, QStringList{"No Files Selected"});
    notes.messages.clear();
    SaveAs(QStringLiteral("^DS(1)+$$X^Y()"));
    area->SaveSelectedGlobalAs();
    EXPECT_EQ(notes.messages.size(), 1);

    // Delete asks, kills the global and clears the viewer.
    Show(QStringLiteral("^DS"));
    notes.questions.clear();
    list->setCurrentItem(ListItem("^DS"));
    area->DeleteSelectedGlobal();
    EXPECT_EQ(notes.questions, QStringList{"Are you sure you want to remove global \"^DS\"?"});
    EXPECT_EQ(Get("$D(^DS)"), "0");
    EXPECT_EQ(ListItem("^DS"), nullptr);
    // The area reports the deletion to the project service, here the fake handed over in SetUp.
    EXPECT_EQ(projects.DeletedGlobals, QByteArrayList{"^DS"}) << "the project drops it";
    EXPECT_EQ(Top(), nullptr);
    EXPECT_TRUE(area->ReferenceBox()->currentText().isEmpty());
}

TEST_F(GlobalsArea, DeleteGlobalsChosenInTheDialog)
{
    conn.Execute("k ^DG1,^DG2,^DG3 s ^DG1=1,^DG2=2,^DG3(1)=3");
    area->LoadGlobalList();
    list->setCurrentItem(ListItem("^DG1"));
    QStringList asked;
    QList<int> answers;
    // Answers come from the script: 1 is Yes to All, 2 is No, 3 is Cancel. An empty script gives
    // Cancel, so a question nobody planned for deletes nothing. The function captures locals of
    // this body and must not be called once the test returns.
    shell->ForEachItem = [&](const QString &q) {
        asked << q;
        return answers.isEmpty() ? 3 : answers.takeFirst();
    };
    shell->OpenNames = QList<QByteArray>{"^DG1.glb", "DG2.GLB", "^DG3.glb"};
    // A reference, so dialogs opened later show up in it too.
    const QStringList &dialogs = shell->ServerDialogs;

    // No for the first, Cancel on the second: nothing is deleted, the list is reloaded.
    answers = {2, 3};
    area->DeleteGlobals(true);
    EXPECT_EQ(dialogs, QStringList{"Delete globals...|Delete|Global Node (*.glb)|*.glb|^DG1.glb"});
    EXPECT_EQ(asked, (QStringList{"Are you sure you want to delete global \"^DG1\"?",
                                  "Are you sure you want to delete global \"^DG2\"?"}));
    // 1 + 1 + 10: ^DG3 has a descendant but no value of its own, for which $D gives 10.
    EXPECT_EQ(Get("$D(^DG1)+$D(^DG2)+$D(^DG3)"), "12");

    // Yes to All on the first deletes all three without further questions.
    asked.clear();
    answers = {1};
    area->DeleteGlobals(false);
    // Without the list's page in front the dialog offers no name, although ^DG1 was the selected
    // item.
    EXPECT_EQ(dialogs.last(), "Delete globals...|Delete|Global Node (*.glb)|*.glb|");
    EXPECT_EQ(asked.size(), 1);
    EXPECT_EQ(Get("$D(^DG1)+$D(^DG2)+$D(^DG3)"), "0");
    EXPECT_EQ(projects.DeletedGlobals, (QByteArrayList{"^DG1", "^DG2", "^DG3"})) << "the project drops them";
    EXPECT_NE(ListItem("^DG2"), nullptr) << "the list is reloaded only while its page shows";
    // The script is used up, so any question is answered with Cancel; the list is reloaded all the
    // same and loses the deleted names.
    area->DeleteGlobals(true);
    EXPECT_EQ(ListItem("^DG2"), nullptr);
}
