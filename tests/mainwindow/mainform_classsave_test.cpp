// What a save from the class pages keeps, driven from the window against the development server:
// a real-world class whose member name holds a Cyrillic letter saves; a value the Basic page
// shows twice is saved as shown; the Query Wizard's chosen columns become a query that runs;
// a renamed class is listed once and stays current; the creation time survives a save; a renamed
// member shows in the tree at once and stays selected through the save; the Classes tab leads from
// the Design page back to the Basic page; a save asks for the hook routine once; typed XData
// content is saved, or asked about at closing.
#include "mainform_fixture.h"

#include "classmodel/cacheclass.h"
#include "editors/classexplorer/view/classtreeview.h"
#include "editors/query/view/queryviewer.h"
#include "editors/query/view/querywizard.h"
#include "formdesign/view/designarea.h"
#include "platform/codepage.h"
#include "projects/xml_fixture.h"
#include "support/sentlog.h"

#include "platform/gui/commandids.h"
#include "workspace/classdocument.h"
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QSet>
#include <QTreeWidget>

#include <algorithm>
#include <iterator>

using namespace mainformtest;

namespace {

using MainFormClassSave = MainFormWithServer;

template <class W>
W *PageControl(TMainForm &form, const char *name)
{
    return form.EditorPages()->findChild<W *>(QString::fromLatin1(name));
}

// Runs an enabled command as its menu item does.
void RunEnabled(TMainForm &form, TCommandId command)
{
    form.UpdateCommands();
    QAction *action = form.Command(command);
    ASSERT_NE(action, nullptr) << command;
    ASSERT_TRUE(action->isEnabled()) << command;
    action->trigger();
}

// Types text over what the box holds, as a user does.
void TypeOver(QLineEdit *edit, const QString &text)
{
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// The top-level rows of the class tree that show caption.
int ClassTreeRows(TMainForm &form, const QString &caption)
{
    return int(form.ClassPages().Panel()->Tree()->findItems(caption, Qt::MatchExactly).size());
}

QListWidgetItem *CheckListItem(TMainForm &form, const char *list, const char *item)
{
    auto *box = PageControl<QListWidget>(form, list);
    const QList<QListWidgetItem *> found =
        box ? box->findItems(QString::fromLatin1(item), Qt::MatchExactly) : QList<QListWidgetItem *>();
    return found.value(0);
}

// Opens Demo.Person's property DOB in the window and types a type over its own, as a user does:
// the class's node, or null when the page could not be reached.
TClassNode *TypeOverTheTypeOfDOB(TMainForm &form, const QString &typeName)
{
    TClassNode *property = OpenMemberInWindow(form, "Demo.Person", ckProperty, "DOB");
    auto *type = PageControl<QComboBox>(form, "TypeCB");
    if (!property || !type || !type->lineEdit())
        return nullptr;
    TypeOver(type->lineEdit(), typeName);
    return ClassNodeOf(property);
}

} // namespace

TEST_F(MainFormClassSave, AMemberNamedWithACyrillicLetterSavesAndShowsAsText)
{
    // The corpus class, loaded by the server from its export file.
    const QString file = xmltest::CorpusFolder(QStringLiteral("xml")) + QStringLiteral("/xml-014.xml");
    ASSERT_TRUE(QFile::exists(file)) << file.toStdString();
    TMainForm form(connection, vr);
    form.ReadServerMajorVersion();
    form.TimerFirstRunTimer();
    form.UpdateCommands();
    {
        TModalScript script({TModalScript::ChooseFile(file)});
        form.Command(CommandId::miImportXML)->trigger();
        ASSERT_TRUE(script.Done());
    }
    const QByteArray age = FromUnicode(QStringLiteral("\u0430ge"));
    ASSERT_EQ(connection.GetValue("$d(^oddDEF(\"Form.Test.Person\",\"a\",\"" + age + "\"))"), "11");

    TClassNode *node = OpenClassInWindow(form, "Form.Test.Person");
    ASSERT_NE(node, nullptr);
    auto *description = PageControl<QPlainTextEdit>(form, "CDescriptionMemo");
    ASSERT_NE(description, nullptr);
    description->setFocus();
    description->moveCursor(QTextCursor::End);
    QTest::keyClicks(description, " (edited)");
    SaveByKeys(form);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(ClassModified(*node->Data.Class));
    EXPECT_TRUE(connection.GetValue("^oddDEF(\"Form.Test.Person\",4)").endsWith("(edited)"));
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Form.Test.Person\",\"a\",\"" + age + "\"))"), "11");

    // The property is shown under its name, as text.
    TClassNode *property = MemberNode(node, ckProperty, age);
    ASSERT_NE(property, nullptr);
    ASSERT_TRUE(form.Explorer().Select(property));
    auto *name = PageControl<QLineEdit>(form, "PNameEdit");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->text(), QStringLiteral("\u0430ge"));
}

TEST_F(MainFormClassSave, TheTickListAndTheKeywordCombosSaveOneValue)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenClassInWindow(form, "Demo.Address");
    ASSERT_NE(node, nullptr);
    auto *abstractCombo = PageControl<QComboBox>(form, "IsAbstract");
    QListWidgetItem *abstractTick = CheckListItem(form, "ClassChecks", "Abstract");
    ASSERT_TRUE(abstractCombo && abstractTick);
    const QByteArray stored = "$g(^oddDEF(\"Demo.Address\",21))";
    const auto exported = [&] {
        const std::unique_ptr<TCacheClass> cls = StoredClass(connection, "Demo.Address");
        return cls ? xmltest::WriteClassDocument(*cls) : QByteArray();
    };

    // Ticked: the combo follows.
    abstractTick->setCheckState(Qt::Checked);
    SaveByKeys(form);
    EXPECT_EQ(connection.GetValue(stored), "1");
    EXPECT_EQ(abstractCombo->currentText(), "Abstract");

    // Unticked: the stored keyword goes, and nothing shows it any more.
    abstractTick = CheckListItem(form, "ClassChecks", "Abstract");
    abstractTick->setCheckState(Qt::Unchecked);
    SaveByKeys(form);
    EXPECT_NE(connection.GetValue(stored), "1");
    EXPECT_EQ(abstractCombo->currentText(), "");
    EXPECT_FALSE(exported().contains("<Abstract>1</Abstract>")) << exported().toStdString();

    // The combo decides the tick the same way, and so does the class type: the Storage page's
    // choice, the "Class Type:" combo and the Datatype tick.
    auto *classType = PageControl<QComboBox>(form, "IsClassType");
    ASSERT_NE(classType, nullptr);
    for (const auto &[box, typed] : {std::pair{abstractCombo, "Abstract"}, std::pair{classType, "datatype"}}) {
        TypeOver(box->lineEdit(), QString::fromLatin1(typed));
    }
    SaveByKeys(form);
    EXPECT_EQ(connection.GetValue(stored), "1");
    EXPECT_EQ(CheckListItem(form, "ClassChecks", "Abstract")->checkState(), Qt::Checked);
    EXPECT_EQ(CheckListItem(form, "ClassChecks", "Datatype")->checkState(), Qt::Checked);
    EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.Address\",23))"), "datatype");
    EXPECT_TRUE(exported().contains("<Abstract>1</Abstract>"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MainFormClassSave, TheQueryWizardsColumnsMakeAQueryThatRunsAndReturnsThem)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenClassInWindow(form, "Demo.Person");
    ASSERT_NE(node, nullptr);
    QStringList all;
    QStringList chosen;
    const auto wizard = [&](QWidget *modal) {
        auto *w = qobject_cast<TQueryWizardForm *>(modal);
        ASSERT_NE(w, nullptr);
        w->NameEdit()->setText(QStringLiteral("ByBirth"));
        TModalScript::Button(w, QStringLiteral("Next"))->click();
        // Every column Person offers, then only the two chosen.
        TModalScript::Button(w, QStringLiteral("Add All Properties"))->click();
        for (int i = 0; i < w->ColumnsList()->count(); ++i)
            all << w->ColumnsList()->item(i)->text();
        TModalScript::Button(w, QStringLiteral("Remove All Properties"))->click();
        for (const QByteArray &column : {QByteArray("Name"), QByteArray("DOB")}) {
            w->ColumnsTree()->setCurrentItem(w->FindNode({column}));
            TModalScript::Button(w, QStringLiteral("Add Property"))->click();
        }
        for (int i = 0; i < w->ColumnsList()->count(); ++i)
            chosen << w->ColumnsList()->item(i)->text();
        TModalScript::Button(w, QStringLiteral("Next"))->click();
        TModalScript::Button(w, QStringLiteral("Next"))->click();
        w->OrderFNCB()->setCurrentText(QStringLiteral("Name"));
        TModalScript::Button(w, QStringLiteral("Add"))->click();
        TModalScript::Button(w, QStringLiteral("Finish"))->click();
    };
    form.UpdateCommands();
    ASSERT_TRUE(OnNextModal(wizard, form.Command(CommandId::miNewQueryWizard)));
    // Age is calculated in code the server does not run for SQL: no column.
    EXPECT_EQ(all.join(QLatin1Char(',')).toStdString(), "DOB,Employer->Name,Home_City,Home_Street,Home_Zip,Name");
    EXPECT_EQ(chosen, (QStringList{"Name", "DOB"}));
    TCacheQuery *query = node->Data.Class->GetQuery("ByBirth");
    ASSERT_NE(query, nullptr);
    EXPECT_EQ(query->SqlQuery, "SELECT Name,DOB\r\nFROM Demo.Person\r\nORDER BY Name\r\n");
    EXPECT_TRUE(query->Parameters.contains("ROWSPEC=Name:%Library.String,DOB:%Library.Date"))
        << QByteArrayList(query->Parameters).join('|').toStdString();

    SaveByKeys(form);
    RunEnabled(form, CommandId::miCompile);
    EXPECT_EQ(form.ClassPages().CompileResult(), "0");

    // The Query Viewer runs it on the server: the chosen columns, the demo's three people.
    QStringList header;
    QStringList names;
    const auto viewer = [&](QWidget *modal) {
        auto *view = qobject_cast<TQueryViewForm *>(modal);
        ASSERT_NE(view, nullptr);
        view->ChooseClass("Demo.Person");
        view->ChooseQuery("ByBirth");
        for (int i = 0; i < view->Fields()->count(); ++i)
            view->Fields()->item(i)->setCheckState(Qt::Checked);
        TModalScript::Button(view, QStringLiteral("Execute"))->click();
        QTreeWidgetItem *labels = view->Results()->headerItem();
        for (int i = 0; i < labels->columnCount(); ++i)
            header << labels->text(i);
        for (int i = 0; i < view->Results()->topLevelItemCount(); ++i)
            names << view->Results()->topLevelItem(i)->text(0);
        TModalScript::Button(view, QStringLiteral("Close"))->click();
    };
    ASSERT_TRUE(OnNextModal(viewer, form.Command(CommandId::miQueryViewer)));
    EXPECT_EQ(header, (QStringList{"Name", "DOB"}));
    EXPECT_EQ(names.size(), 3);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << names.join(',').toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(MainFormClassSave, ARenamedClassIsListedOnceAndKeepsItsCreationTime)
{
    TMainForm form(connection, vr);
    TClassNode *node = OpenClassInWindow(form, "Demo.Address");
    ASSERT_NE(node, nullptr);
    const QByteArray created = connection.GetValue("$g(^oddDEF(\"Demo.Address\",64))");
    ASSERT_FALSE(created.isEmpty());
    auto *createdShown = PageControl<QLineEdit>(form, "edTimeCreated");
    ASSERT_NE(createdShown, nullptr);
    const QString createdText = createdShown->text();

    // An edit saved twice: the class keeps the time it was created.
    auto *description = PageControl<QPlainTextEdit>(form, "CDescriptionMemo");
    for (const char *more : {" One.", " Two."}) {
        description->moveCursor(QTextCursor::End);
        QTest::keyClicks(description, more);
        SaveByKeys(form);
        EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.Address\",64))"), created);
        EXPECT_EQ(createdShown->text(), createdText);
    }

    // Renamed on the Basic page and saved: one row, under the new name.
    auto *name = PageControl<QLineEdit>(form, "CNameEdit");
    TypeOver(name, QStringLiteral("Demo.Place"));
    SaveByKeys(form);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ClassTreeRows(form, "Demo.Place"), 1);
    EXPECT_EQ(ClassTreeRows(form, "Demo.Address"), 0);
    EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.Place\",64))"), created);

    // Renamed again through the class tree's Rename command, then saved: still one row.
    const auto typeName = [](QWidget *modal) {
        ASSERT_EQ(modal->objectName(), QStringLiteral("ClassNameBox"));
        auto *box = modal->findChild<QLineEdit *>();
        ASSERT_NE(box, nullptr);
        TypeOver(box, QStringLiteral("Demo.Spot"));
        static_cast<QDialog *>(modal)->accept();
    };
    QAction *rename = form.findChild<QAction *>(QStringLiteral("actRenameClass"));
    ASSERT_NE(rename, nullptr);
    ASSERT_TRUE(OnNextModal(typeName, rename));
    // The renamed class is the current one, shown modified, with Save and Compile on.
    form.UpdateCommands();
    ASSERT_NE(form.Explorer().CurrentClassNode(), nullptr);
    EXPECT_EQ(form.Explorer().CurrentClassNode()->Text, "Demo.Spot");
    EXPECT_EQ(form.Explorer().CurrentClassNode()->ImageIndex, ModifiedClassImage);
    EXPECT_TRUE(form.Command(CommandId::miSave)->isEnabled());
    EXPECT_TRUE(form.Command(CommandId::miCompile)->isEnabled());
    SaveByKeys(form);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_EQ(ClassTreeRows(form, "Demo.Spot"), 1);
    EXPECT_EQ(ClassTreeRows(form, "Demo.Place"), 0);
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.Place\"))_$g(^oddDEF(\"Demo.Spot\",64))"), "0" + created);

    // Deleted: no row is left.
    answer = QMessageBox::Yes;
    RunEnabled(form, CommandId::miDelete);
    EXPECT_EQ(ClassTreeRows(form, "Demo.Spot"), 0);
    EXPECT_EQ(connection.GetValue("$d(^oddDEF(\"Demo.Spot\"))"), "0");
}

TEST_F(MainFormClassSave, ARenamedMemberShowsAtOnceAndStaysSelectedThroughTheSave)
{
    TMainForm form(connection, vr);
    TClassNode *greet = OpenMemberInWindow(form, "Demo.Person", ckMethod, "Greet");
    ASSERT_NE(greet, nullptr);
    TClassNode *person = ClassNodeOf(greet);
    auto *name = PageControl<QLineEdit>(form, "MNameEdit");
    ASSERT_NE(name, nullptr);
    TypeOver(name, QStringLiteral("Welcome"));
    RunEnabled(form, CommandId::miApplyChanges);
    EXPECT_NE(MemberNode(person, ckMethod, "Welcome"), nullptr) << "shown before the save";
    EXPECT_EQ(MemberNode(person, ckMethod, "Greet"), nullptr);

    SaveByKeys(form);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    TClassNode *selected = form.Explorer().Selected();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(selected->Data.Kind, ckMethod);
    EXPECT_EQ(selected->Text, QByteArray("Welcome"));
    EXPECT_EQ(name->text(), QStringLiteral("Welcome"));
}

TEST_F(MainFormClassSave, TheClassesTabLeadsFromTheDesignPageToTheBasicPage)
{
    TMainForm form(connection, vr);
    ASSERT_NE(OpenClassInWindow(form, "Demo.PersonForm"), nullptr);
    form.EditorPages()->setCurrentWidget(form.EditorPage(QStringLiteral("tsDesign")));
    ASSERT_TRUE(form.Design().DesignPageShown());
    QTabWidget *navigator = Navigator(form);
    const int classes = navigator->indexOf(navigator->findChild<QWidget *>(QStringLiteral("tsClasses")));
    QTest::mouseClick(navigator->tabBar(), Qt::LeftButton, {}, navigator->tabBar()->tabRect(classes).center());
    EXPECT_EQ(navigator->currentIndex(), classes);
    EXPECT_EQ(form.EditorPages()->currentWidget()->objectName(), "tsClass");
}

// Ctrl+S after one property's type changed is one user action: the hook routine's presence is
// asked once, and the class's stamp is converted here, not by the server.
TEST_F(MainFormClassSave, ASaveAfterATypeChangeAsksForTheHookRoutineOnce)
{
    TMainForm form(connection, vr);
    TClassNode *node = TypeOverTheTypeOfDOB(form, QStringLiteral("%Library.Integer"));
    ASSERT_NE(node, nullptr);

    testsupport::SentLog log;
    SaveByKeys(form);
    const QByteArray sent = log.Take().join('\n');
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(ClassModified(*node->Data.Class));
    EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.Person\",\"a\",\"DOB\",5))"), "%Library.Integer");
    EXPECT_EQ(sent.count("$d(^rMAC(\"KestrinHooks\"))"), 1) << sent.constData();
    EXPECT_FALSE(sent.contains("$zdt")) << sent.constData();
}

// Ctrl+S after one property's type changed sends a few requests: the hook routine asked once,
// the lock's answer read with the server's stamp of the class (the check that nobody else saved
// it), the form answers kept from the class's read, and no request twice. The first load of the
// type class (its superclasses with it) is the type's, not the save's. The change is read back
// over the wire.
TEST_F(MainFormClassSave, ASaveAfterATypeChangeSendsFewRequestsAndNoneTwice)
{
    TMainForm form(connection, vr);
    const QByteArray typeClass = "Demo.Phone";
    TClassNode *node = TypeOverTheTypeOfDOB(form, QString::fromLatin1(typeClass));
    ASSERT_NE(node, nullptr);
    const TCacheClass *held = form.Explorer().FindLoadedClass(typeClass);
    ASSERT_FALSE(held && held->Loaded) << "the type class is not loaded before the save";

    testsupport::SentLog log;
    SaveByKeys(form);
    const QByteArrayList sent = log.Take();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
    EXPECT_FALSE(ClassModified(*node->Data.Class));
    EXPECT_EQ(connection.GetValue("$g(^oddDEF(\"Demo.Person\",\"a\",\"DOB\",5))"), typeClass);

    // A load reads a class through its object variable and asks for its protection.
    const auto readsAnotherClass = [](const QByteArray &line) {
        return (line.contains("CClass") && !line.contains("CClassDemoaPerson"))
            || (line.contains("CheckProtect^") && !line.contains("\"Demo.Person\""));
    };
    QByteArrayList own;
    std::copy_if(sent.begin(), sent.end(), std::back_inserter(own),
                 [&](const QByteArray &line) { return !readsAnotherClass(line); });
    EXPECT_LT(own.size(), sent.size()) << "the type class was read by the save's redisplay";
    EXPECT_LE(own.size(), 8) << own.join('\n').constData();
    EXPECT_EQ(QSet<QByteArray>(sent.begin(), sent.end()).size(), sent.size()) << sent.join('\n').constData();
}

// An XData block records no undo entry: a line typed into its content still makes the class
// modified, Ctrl+S stores it, and until then closing asks about it.
TEST_F(MainFormClassSave, ALineTypedIntoXDataContentIsSavedAndAskedAboutAtClosing)
{
    const auto stored = [this] {
        TCacheClass read;
        read.SetName("Demo.Company");
        EXPECT_TRUE(TClassStore(connection).Load(read, false));
        const TCacheXData *notes = read.GetXData("Notes");
        return notes ? notes->Data : QByteArray();
    };
    const QByteArray before = stored();
    ASSERT_FALSE(before.isEmpty());
    for (const bool save : {false, true}) {
        SCOPED_TRACE(save);
        TMainForm form(connection, vr);
        TClassNode *notes = OpenMemberInWindow(form, "Demo.Company", ckXData, "Notes");
        ASSERT_NE(notes, nullptr);
        TClassNode *node = ClassNodeOf(notes);
        auto *content = form.EditorPages()->findChild<TCodeEditor *>(QStringLiteral("SynEditXData"));
        ASSERT_NE(content, nullptr);
        TypeInto(content, QStringLiteral(" One more line."));
        if (save) {
            messages.clear();
            SaveByKeys(form);
            EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
            EXPECT_FALSE(ClassModified(*node->Data.Class));
            EXPECT_EQ(stored(), before + " One more line.");
            break;
        }
        // Applied, the edit is the class's: closing asks about it, and No drops it.
        RunEnabled(form, CommandId::miApplyChanges);
        EXPECT_TRUE(ClassModified(*node->Data.Class));
        messages.clear();
        answer = QMessageBox::No;
        form.close();
        EXPECT_TRUE(messages.join('\n').contains(QStringLiteral("Demo.Company")))
            << "closing asks about the unsaved XData edit: " << messages.join('\n').toStdString();
        EXPECT_EQ(stored(), before);
    }
}
