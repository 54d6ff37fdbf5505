// The class explorer inside the main window, against the development server: the first run
// fills the Classes page, the lock panel follows the current class, and its double click locks
// and unlocks after the question.
#include "mainform_fixture.h"

#include "editors/csp/view/csparea.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/view/classexplorerpanel.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/classexplorer/view/memberactions.h"
#include "editors/hierarchy/hierarchyview.h"
#include "editors/memberedit/view/memberarea.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/statusbarpanels.h"
#include "support/devserver.h"
#include "support/recordingnotifier.h"
#include "workspace/classdocument.h"
#include "workspace/objectlocks.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTreeWidget>

using namespace mainformtest;

namespace {

using MainFormClassesTest = MainFormWithServer;

QStringList TopLevelTexts(QTreeWidget *tree)
{
    QStringList out;
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        out.append(tree->topLevelItem(i)->text(0));
    return out;
}

// The class list read as at start-up, the compiler's output passed to Messages and a class
// selected; false when the class is not listed.
bool StartWithClassSelected(TMainForm &form, TMConnect &connection, const QByteArray &name)
{
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    PassTerminalOutput(connection, form);
    return form.Explorer().Select(form.Explorer().Tree().FindCaption(name));
}

} // namespace

TEST_F(MainFormClassesTest, FirstRunListsTheClassesAndTheLockPanelFollowsTheCurrentClass)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    const QStringList shown = TopLevelTexts(tree);
    EXPECT_TRUE(shown.contains(QStringLiteral("Demo.Person"))) << shown.join(' ').toStdString();
    EXPECT_FALSE(shown.join(' ').contains(QLatin1Char('%')));
    ASSERT_NE(tree->currentItem(), nullptr) << "the first class is selected";
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
    EXPECT_FALSE(form.ClassPages().Panel()->FilterBox()->accessibleName().isEmpty());

    // The class commands follow the tree.
    EXPECT_TRUE(form.Command(CommandId::tbShowDocumentation)->isEnabled());
    form.ClassPages().Panel()->FilterBox()->setEditText(QStringLiteral("no class is called so"));
    form.ClassPages().Panel()->ApplyFilter();
    EXPECT_EQ(tree->topLevelItemCount(), 0);
    EXPECT_FALSE(form.Command(CommandId::tbShowDocumentation)->isEnabled());
    form.ClassPages().Panel()->FilterBox()->setEditText(QStringLiteral("demo.person"));
    form.ClassPages().Panel()->ApplyFilter();
    // The filter is a part of the name: the demo form class matches too.
    ASSERT_EQ(TopLevelTexts(tree), (QStringList{QStringLiteral("Demo.Person"), QStringLiteral("Demo.PersonForm")}));
    tree->setCurrentItem(tree->topLevelItem(0));
    EXPECT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
    ASSERT_TRUE(form.ClassPages().Selection());
    EXPECT_EQ(form.ClassPages().Selection()->ClassName, QStringLiteral("Demo.Person"));
    EXPECT_TRUE(form.ClassPages().Selection()->Member.isEmpty());

    // Held read-only: the panel shows it; a double click and Yes unlock without asking the server.
    form.Locks().SetObjectLocked("Demo.Person", TObjectKind::Class, 1);
    EXPECT_EQ(form.StatusBar()->PanelText(5), QStringLiteral("RO"));
    testsupport::RecordingNotifier notes{connection, true}; // the connection's notifier asks the user; Yes here
    emit form.StatusBar()->PanelDoubleClicked(5);
    EXPECT_EQ(notes.questions, QStringList{QStringLiteral("Do you really want to unlock object?")});
    EXPECT_EQ(form.StatusBar()->PanelText(5), QString());
    EXPECT_EQ(form.Locks().Items().Count(), 0);
    emit form.StatusBar()->PanelDoubleClicked(5);
    EXPECT_EQ(form.StatusBar()->PanelText(5), QStringLiteral("RO"));

    // Another navigator page has no class as its object.
    Navigator(form)->setCurrentWidget(Navigator(form)->findChild<QWidget *>(QStringLiteral("tsGlobals")));
    EXPECT_EQ(form.StatusBar()->PanelText(5), QString());
}

TEST_F(MainFormClassesTest, CompileClassesAsksForTheNamesProposingTheCurrentClass)
{
    TMainForm form(connection, vr);
    ASSERT_TRUE(StartWithClassSelected(form, connection, "Demo.Person"));
    QAction *command = form.Command(CommandId::miCompileClasses);
    ASSERT_TRUE(command->isEnabled());
    QListWidget *list = form.Output()->Messages();
    using testsupport::TModalScript;

    // Cancel compiles nothing and leaves the messages as they were.
    list->clear();
    list->addItem(QStringLiteral("before"));
    QString proposed;
    {
        TModalScript script({[&proposed](QWidget *box) {
            auto *edit = box->findChild<QLineEdit *>();
            proposed = edit ? edit->text() : QStringLiteral("<no field>");
            TModalScript::Reject()(box);
        }});
        command->trigger();
        EXPECT_TRUE(script.Done());
        EXPECT_EQ(script.Titles(), QStringList{QStringLiteral("Cоmpile classes")});
    }
    EXPECT_EQ(proposed, QStringLiteral("Demo.Person.cls"));
    ASSERT_EQ(list->count(), 1);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("before"));

    // The names typed, with or without ".cls", go to one compiler run; its verdict ends Messages.
    const struct
    {
        const char *typed, *lastLine;
    } cases[] = {
        {"Demo.Person.cls, Demo.PersonForm", "Ready"},
        {"Demo.Person.CLS", "Ready"},
        {"No.SuchClass", "Cache' Compiler Errors!"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        TModalScript script({[&c](QWidget *box) {
            if (auto *edit = box->findChild<QLineEdit *>())
                edit->setText(QString::fromLatin1(c.typed));
            TModalScript::Accept()(box);
        }});
        command->trigger();
        EXPECT_TRUE(script.Done());
        ASSERT_GT(list->count(), 0);
        EXPECT_NE(list->item(0)->text(), QStringLiteral("before")) << "the run empties Messages first";
        EXPECT_EQ(list->item(list->count() - 1)->text(), QString::fromLatin1(c.lastLine));
    }
}

TEST_F(MainFormClassesTest, BackOnTheClassesPageShowsTheSelectedClassOrNoClassPageAtAll)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    TClassExplorerPanel *panel = form.ClassPages().Panel();
    QTreeWidget *tree = panel->Tree();
    QWidget *classes = Navigator(form)->findChild<QWidget *>(QStringLiteral("tsClasses"));
    const auto front = [&form] {
        QWidget *page = form.EditorPages()->currentWidget();
        return page ? page->objectName() : QString();
    };

    for (const char *away : {"tsGlobals", "tsRoutinesList"}) {
        SCOPED_TRACE(away);
        QWidget *other = Navigator(form)->findChild<QWidget *>(QString::fromLatin1(away));
        ASSERT_NE(other, nullptr);

        // No class selected (the filter matches none): nothing to show, and no error about it.
        panel->FilterBox()->setEditText(QStringLiteral("no class is called so"));
        panel->ApplyFilter();
        ASSERT_EQ(form.Explorer().Selected(), nullptr);
        Navigator(form)->setCurrentWidget(other);
        messages.clear();
        Navigator(form)->setCurrentWidget(classes);
        EXPECT_EQ(messages, QStringList());
        const QStringList shown = form.VisibleEditorPages();
        EXPECT_FALSE(shown.contains(QStringLiteral("tsDesign"))) << shown.join(' ').toStdString();
        EXPECT_FALSE(shown.contains(QStringLiteral("tsClass"))) << shown.join(' ').toStdString();

        // A class selected: its page comes to the front, and comes back after another page.
        panel->FilterBox()->setEditText(QStringLiteral("demo.person"));
        panel->ApplyFilter();
        QStringList passed;
        const auto watch =
            QObject::connect(form.EditorPages(), &QTabWidget::currentChanged, [&] { passed << front(); });
        tree->setCurrentItem(tree->topLevelItem(0));
        QObject::disconnect(watch);
        ASSERT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
        // Straight to the class's page: not through the Design page, not onto another class page.
        EXPECT_EQ(passed, QStringList{QStringLiteral("tsClass")});
        EXPECT_EQ(Navigator(form)->currentWidget(), classes);
        Navigator(form)->setCurrentWidget(other);
        EXPECT_NE(front(), QStringLiteral("tsClass")) << "the other page shows its own editor";
        messages.clear();
        Navigator(form)->setCurrentWidget(classes);
        EXPECT_EQ(messages, QStringList());
        EXPECT_EQ(front(), QStringLiteral("tsClass"));
        EXPECT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
    }
}

namespace {

// The first member node of a kind below the class node.
TClassNode *FirstMember(TClassExplorer &explorer, TClassNode *classNode, quint8 groupKind, quint8 memberKind)
{
    TClassNode *group = explorer.Tree().FindGroup(classNode, groupKind);
    if (!group)
        return nullptr;
    for (int i = 0; i < group->ChildCount(); ++i)
        if (group->Child(i)->Data.Kind == memberKind)
            return group->Child(i);
    return nullptr;
}

} // namespace

TEST_F(MainFormClassesTest, ASelectedClassFillsItsPagesAndAnAppliedCyrillicDescriptionReachesTheServer)
{
    TMainForm form(connection, vr);
    TClassExplorer &explorer = form.Explorer();
    TClassNode *person = ListAndSelectClass(form, "Demo.Person");
    ASSERT_NE(person, nullptr);
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    auto *name = form.EditorPages()->findChild<QLineEdit *>(QStringLiteral("CNameEdit"));
    ASSERT_TRUE(description && name);
    EXPECT_EQ(name->text(), QStringLiteral("Demo.Person"));
    EXPECT_EQ(description->toPlainText(), QStringLiteral("A person known to the demo application."));
    // A server of version 5 shows the Projections page with the class pages.
    EXPECT_EQ(
        form.VisibleEditorPages(),
        (QStringList{"tsClass", "tsClassIndex", "tsClassForeignKeys", "tsProjections", "ClassSQLSheet", "shStorage"}));
    EXPECT_FALSE(explorer.PaneChanged());

    // Each member kind shows its own pages, filled from its record.
    const struct
    {
        quint8 group, kind;
        const char *nameEdit;
        QStringList pages;
    } members[] = {
        {ckPropertiesGroup, ckProperty, "PNameEdit", {"tsProperty", "PSQLSheet"}},
        {ckMethodsGroup, ckMethod, "MNameEdit", {"tsMethod", "tsMethodCode"}},
        {ckParametersGroup, ckParameter, "ParamNameEdit", {"tsParameter"}},
        {ckQueriesGroup, ckQuery, "QNameEdit", {"tsQuery", "QTextSheet"}},
    };
    for (const auto &m : members) {
        SCOPED_TRACE(m.nameEdit);
        TClassNode *node = FirstMember(explorer, person, m.group, m.kind);
        ASSERT_NE(node, nullptr);
        ASSERT_TRUE(explorer.Select(node));
        EXPECT_EQ(form.VisibleEditorPages(), m.pages);
        auto *edit = form.EditorPages()->findChild<QLineEdit *>(QString::fromLatin1(m.nameEdit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(edit->text().toUtf8(), node->Text);
        EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), m.pages.first());
    }
    // An XData block shows its page alone.
    TClassNode *company = explorer.Tree().FindCaption("Demo.Company");
    ASSERT_NE(company, nullptr);
    ASSERT_TRUE(explorer.Select(company));
    TClassNode *notes = FirstMember(explorer, company, ckXDatasGroup, ckXData);
    ASSERT_NE(notes, nullptr);
    ASSERT_TRUE(explorer.Select(notes));
    EXPECT_EQ(form.VisibleEditorPages(), QStringList{"tsXData"});
    auto *xdataName = form.EditorPages()->findChild<QLineEdit *>(QStringLiteral("XDataName"));
    ASSERT_NE(xdataName, nullptr);
    EXPECT_EQ(xdataName->text(), QStringLiteral("Notes"));
    ASSERT_TRUE(explorer.Select(person));

    // A property's type class is opened with its superclasses, and its parameters are listed
    // with the values the property sets.
    TClassNode *nameProperty = nullptr;
    TClassNode *properties = explorer.Tree().FindGroup(person, ckPropertiesGroup);
    ASSERT_NE(properties, nullptr);
    for (int i = 0; i < properties->ChildCount(); ++i)
        if (properties->Child(i)->Text == "Name")
            nameProperty = properties->Child(i);
    ASSERT_NE(nameProperty, nullptr);
    ASSERT_TRUE(explorer.Select(nameProperty));
    ASSERT_NE(explorer.FindLoadedClass("%Library.String"), nullptr);
    EXPECT_TRUE(explorer.FindLoadedClass("%Library.String")->Loaded);
    EXPECT_TRUE(explorer.FindLoadedClass("%Library.DataType")->Loaded) << "the superclass was opened too";
    auto *parameters = form.EditorPages()->findChild<QTreeWidget *>(QStringLiteral("ParamsView"));
    ASSERT_NE(parameters, nullptr);
    const QList<QTreeWidgetItem *> maxlen = parameters->findItems(QStringLiteral("MAXLEN"), Qt::MatchExactly, 0);
    ASSERT_EQ(maxlen.size(), 1);
    EXPECT_EQ(maxlen[0]->text(1), QStringLiteral("80"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

    // A group shows its member list.
    ASSERT_TRUE(explorer.Select(explorer.Tree().FindGroup(person, ckMethodsGroup)));
    EXPECT_EQ(form.VisibleEditorPages(), QStringList{"MethodsSheet"});
    auto *methods = form.EditorPages()->findChild<QTreeWidget *>(QStringLiteral("MethodsView"));
    ASSERT_NE(methods, nullptr);
    EXPECT_GE(methods->topLevelItemCount(), 2);

    // An edit on the class pages; leaving asks the three-button question, Cancel stays.
    ASSERT_TRUE(explorer.Select(person));
    TCacheClass *cls = person->Data.Class;
    const int undoBefore = cls->Undo->Count();
    const QString text = QString::fromUtf8("Человек: «ёЁ» и \"кавычки\"\nвторая строка");
    description->setPlainText(text);
    EXPECT_TRUE(explorer.PaneChanged());
    answer = QMessageBox::Cancel;
    messages.clear();
    EXPECT_FALSE(explorer.Select(explorer.Tree().FindGroup(person, ckPropertiesGroup)));
    EXPECT_EQ(messages, QStringList{QStringLiteral("Save changes you made?")});
    EXPECT_EQ(explorer.Selected(), person);
    EXPECT_FALSE(ClassModified(*cls));

    // Yes applies: one undo entry, the class modified.
    answer = QMessageBox::Yes;
    EXPECT_TRUE(explorer.Select(explorer.Tree().FindGroup(person, ckPropertiesGroup)));
    EXPECT_EQ(cls->Undo->Count(), undoBefore + 1);
    EXPECT_TRUE(ClassModified(*cls));
    EXPECT_FALSE(explorer.PaneChanged());

    ASSERT_TRUE(explorer.SaveModifiedClasses());
    EXPECT_FALSE(ClassModified(*cls));
    QString expected = text;
    expected.replace('\n', QStringLiteral("\r\n"));
    EXPECT_EQ(connection.GetValueRaw("##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description"),
              FromUnicode(expected));
    // Read back from the server, the pages show the text as it was typed.
    ASSERT_TRUE(explorer.RefreshClass());
    EXPECT_EQ(cls->Description, FromUnicode(expected));
    EXPECT_EQ(description->toPlainText(), text);
}

TEST_F(MainFormClassesTest, CompileSavesThePendingEditsAndClosingAsksAboutWhatIsUnsaved)
{
    TMainForm form(connection, vr);
    ASSERT_TRUE(StartWithClassSelected(form, connection, "Demo.Person"));
    TClassExplorer &explorer = form.Explorer();
    auto *description = form.EditorPages()->findChild<QPlainTextEdit *>(QStringLiteral("CDescriptionMemo"));
    ASSERT_NE(description, nullptr);
    const QByteArray ask = "##class(%Dictionary.ClassDefinition).%OpenId(\"Demo.Person\").Description";

    // Compile takes the edit on the pages, saves it and compiles, the compiler's lines in Messages.
    description->setPlainText(QStringLiteral("compiled from the window"));
    form.Command(CommandId::tbCompile)->trigger();
    EXPECT_EQ(connection.GetValueRaw(ask), "compiled from the window");
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");
    QListWidget *list = form.Output()->Messages();
    ASSERT_GE(list->count(), 2);
    EXPECT_EQ(list->item(list->count() - 1)->text(), QStringLiteral("Ready"));
    EXPECT_EQ(list->currentRow(), list->count() - 1);
    EXPECT_FALSE(ClassModified(*explorer.CurrentClassNode()->Data.Class));

    // Closing with an edit still on the pages: Cancel keeps the window open.
    description->setPlainText(QStringLiteral("pending"));
    answer = QMessageBox::Cancel;
    messages.clear();
    EXPECT_FALSE(form.close());
    EXPECT_EQ(messages, QStringList{QStringLiteral("Save changes you made?")});
    EXPECT_TRUE(explorer.PaneChanged());

    // Yes applies the edit; the modified class is asked about next: No leaves it unsaved and the
    // window closes.
    const QString classQuestion = QStringLiteral("Class 'Demo.Person' was changed. Do\r\nyou want to save changes?");
    answer = QMessageBox::Yes;
    ASSERT_TRUE(form.Command(CommandId::miApplyChanges)->isEnabled());
    form.Command(CommandId::miApplyChanges)->trigger();
    EXPECT_TRUE(ClassModified(*explorer.CurrentClassNode()->Data.Class));
    answer = QMessageBox::No;
    messages.clear();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(messages, QStringList{classQuestion});
    EXPECT_EQ(connection.GetValueRaw(ask), "compiled from the window");

    // Yes saves it.
    answer = QMessageBox::Yes;
    messages.clear();
    EXPECT_TRUE(form.close());
    EXPECT_EQ(messages, QStringList{classQuestion});
    EXPECT_EQ(connection.GetValueRaw(ask), "pending");
    EXPECT_FALSE(ClassModified(*explorer.CurrentClassNode()->Data.Class));
    connection.OnTerminalOutput = nullptr;
}

TEST_F(MainFormClassesTest, ACSPPathReachesTheServerAsOneLiteral)
{
    TMainForm form(connection, vr);
    QByteArray output;
    connection.OnTerminalOutput = [&output](const QByteArray &text) { output += text; };
    // A quote in the path stays inside the literal: the server looks for exactly this page.
    const QString path = QStringLiteral("/csp/user/a\",\"x\")_$zf(-1,\"rm\")_(\"b.csp");
    form.CSP().LoadCSPPage(path);
    EXPECT_TRUE(output.contains("ERROR: CSP page '" + FromUnicode(path) + "' does not exist")) << output.constData();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    connection.OnTerminalOutput = nullptr;
}

TEST_F(MainFormClassesTest, TheClassMenuAndTheHierarchyDockForwardToTheExplorer)
{
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    auto *menu = form.findChild<QMenu *>(QStringLiteral("mmiClass"));
    ASSERT_NE(menu, nullptr);
    QStringList names;
    for (QAction *action : menu->actions())
        names.append(action->objectName());
    // The shell's new-member items run the explorer's actions; the others join the same menu.
    for (const QString &name :
         {CommandId::miNewProperty.Name(), CommandId::miNewMethod.Name(), CommandId::miNewParameter.Name(),
          CommandId::miNewQuery.Name(), QStringLiteral("actNewXData"), QStringLiteral("actDelete"),
          QStringLiteral("actHideInherited")})
        EXPECT_TRUE(names.contains(name)) << name.toStdString();
    EXPECT_FALSE(names.contains(QStringLiteral("actNewProperty"))) << "one item per command";

    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    form.ClassPages().Panel()->FilterBox()->setEditText(QStringLiteral("demo.person"));
    form.ClassPages().Panel()->ApplyFilter();
    tree->setCurrentItem(tree->topLevelItem(0));
    ASSERT_EQ(form.Explorer().CurrentClassName(), QByteArray("Demo.Person"));
    EXPECT_TRUE(form.MemberArea().Actions().NewParameterAction()->isEnabled()) << "follows the selection";
    testsupport::RecordingNotifier notes{connection};
    form.findChild<QAction *>(CommandId::miNewParameter)->trigger();
    EXPECT_TRUE(notes.messages.isEmpty()) << notes.messages.join('\n').toStdString();
    ASSERT_NE(tree->currentItem(), nullptr);
    EXPECT_EQ(tree->currentItem()->text(0), QStringLiteral("NewParameter1"));

    // The hierarchy is built when its dock shows, for the current class.
    auto *toggle = form.findChild<QAction *>(QStringLiteral("miHierarchy"));
    ASSERT_NE(toggle, nullptr);
    form.show();
    toggle->trigger();
    EXPECT_EQ(form.MemberArea().Hierarchy().ShownClass(), QByteArray("Demo.Person"));
    ASSERT_GE(form.MemberArea().Hierarchy().topLevelItemCount(), 1);
    EXPECT_EQ(form.MemberArea().Hierarchy().topLevelItem(0)->text(0), QStringLiteral("Demo.Person"));
}

// A double click on a class compiler message that names a member shows that member's class with
// the member selected.
TEST_F(MainFormClassesTest, ACompilerMessageNamingAMemberSelectsIt)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenClassInWindow(form, "Demo.PersonForm"), nullptr);
    form.ShowOutputWindow(true);
    form.AddMessages({"Compiling class Demo.Person",
                      "ERROR #5373: Class 'Demo.NoSuchType', used by 'Demo.Person:property:Name', does not exist"});
    QListWidget *output = form.Output()->Messages();
    QListWidgetItem *error = output->item(output->count() - 1);
    ASSERT_TRUE(error->text().startsWith("ERROR #5373")) << error->text().toStdString();
    output->setCurrentItem(error);
    const QRect at = output->visualItemRect(error);
    ASSERT_TRUE(output->isVisible() && at.isValid());
    QTest::mouseClick(output->viewport(), Qt::LeftButton, {}, at.center());
    QTest::mouseDClick(output->viewport(), Qt::LeftButton, {}, at.center());
    EXPECT_NE(form.StatusBar()->PanelText(0), "The message names no source line");
    EXPECT_EQ(form.Explorer().CurrentClassName(), "Demo.Person");
    TClassNode *person = form.Explorer().Tree().FindCaption("Demo.Person");
    ASSERT_NE(person, nullptr);
    TClassNode *name = MemberNode(person, ckProperty, "Name");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(form.Explorer().Selected(), name);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Going to a class already shown (the hierarchy's double click) marks it to be read again on its
// next selection: its member rows go with the copy they showed, so none is left to be clicked
// while the read would replace it. Selected again, the class is read and its members are back.
TEST_F(MainFormClassesTest, GoingToAShownClassLeavesNoRowOfTheCopyItReadsAgain)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenMemberInWindow(form, "Demo.Person", ckProperty, "Name"), nullptr);
    auto *toggle = form.findChild<QAction *>(QStringLiteral("miHierarchy"));
    ASSERT_NE(toggle, nullptr);
    toggle->trigger();
    THierarchyView &hierarchy = form.MemberArea().Hierarchy();
    ASSERT_GE(hierarchy.topLevelItemCount(), 1);
    QTreeWidgetItem *shown = hierarchy.topLevelItem(0);
    ASSERT_EQ(shown->text(0), QStringLiteral("Demo.Person"));
    emit hierarchy.itemDoubleClicked(shown, 0);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    TCacheClass *person = form.Explorer().FindLoadedClass("Demo.Person");
    ASSERT_NE(person, nullptr);
    EXPECT_FALSE(person->Loaded);

    QTreeWidget *tree = form.ClassPages().Panel()->Tree();
    const auto rows = [tree](const char *caption) {
        return tree->findItems(QString::fromLatin1(caption), Qt::MatchExactly | Qt::MatchRecursive);
    };
    EXPECT_TRUE(rows("DOB").isEmpty());
    ASSERT_EQ(rows("Demo.Person").size(), 1);
    QTreeWidgetItem *classRow = rows("Demo.Person").first();
    ASSERT_GE(classRow->childCount(), 1);
    tree->setCurrentItem(classRow->child(0));
    tree->setCurrentItem(classRow);
    EXPECT_TRUE(person->Loaded);
    ASSERT_EQ(rows("DOB").size(), 1);
    tree->setCurrentItem(rows("DOB").first());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    ASSERT_NE(form.Explorer().Selected(), nullptr);
    EXPECT_EQ(form.Explorer().Selected()->Text, QByteArray("DOB"));
}
