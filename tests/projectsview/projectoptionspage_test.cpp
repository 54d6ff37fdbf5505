// The "Project Options" page: its eight pages and their names, Page1 filled from a project and
// written back as the user edits it with the edit marker raised, the project's routines, the forms
// created at start, pictures, string tables, the lists of Pages 4 to 8 and read-only mode; then the
// seeded demo project from the development server, filled, edited, saved and read back.

#include "platform/gui/messageboxes.h"
#include "projects/project_fixture.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectoptionspage.h"
#include "projectsview/widgetrows.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <set>

using namespace projecttest;
using namespace viewtest;

namespace {

using K = TProjectNodeKind;

// The window's and server's answers, from tables.
class FakeHost : public TProjectPageHost
{
public:
    // Three independent tables: a class can be a form, a CSP page class, both or neither, and the
    // tests rely on the difference. Demo.Aux, for instance, is in Forms but not in FormClasses, so
    // it is offered as a form yet gets another icon in the class list.
    std::set<QByteArray> Forms, CspPages, FormClasses;
    QHash<QByteArray, QList<QByteArray>> Routines;
    bool IsTolvanForm(const QByteArray &c) override { return Forms.count(c) > 0; }
    bool IsCspPageClass(const QByteArray &c) override { return CspPages.count(c) > 0; }
    bool IsFormClass(const QByteArray &c) override { return FormClasses.count(c) > 0; }
    // A name with a dot counts as qualified already and comes back unchanged; one without gets the
    // User package, so "Start" becomes "User.Start" and "Demo.Aux" stays as it is.
    QByteArray QualifiedClassName(const QByteArray &name) override
    {
        return name.contains('.') ? name : "User." + name;
    }
    // An unknown name returns false and leaves lines untouched. The hook routine check runs into
    // this with Missing.MAC, which is in no table.
    bool LoadRoutineLines(const QByteArray &name, QList<QByteArray> &lines) override
    {
        if (!Routines.contains(name))
            return false;
        lines = Routines.value(name);
        return true;
    }
};

// A routine that passes the hook check: a header line, then the six labels, each with one
// parameter. The set-up stores it as Hook.MAC, next to Plain.MAC, which has none of them.
const QList<QByteArray> HookLines = {"Hook ; hooks",  "PostRead(n) q 1", "PreRead(n) q 1",   "PreSave(n) q 1",
                                     "PostSave(n) q 1", "PostModify(n) q 1", "PostClose(n) q 1"};

// Encodes a 4 by 3 picture of one colour in memory, so a test can tell which picture is on show by
// reading any single pixel. The format names the Qt image writer, "BMP" or "ICO" here.
QByteArray Bitmap(QColor colour, const char *format = "BMP")
{
    QImage image(4, 3, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return data;
}

// Picks an entry as a user would. QComboBox emits activated only for user interaction, so
// setCurrentIndex alone would not tell the page that somebody chose something; the signal is
// therefore emitted by hand after the index is set.
void Choose(QComboBox *combo, const QString &text)
{
    const int index = combo->findText(text);
    // An ASSERT in a helper leaves only the helper: the test is marked as failed but goes on with
    // the combo unchanged.
    ASSERT_GE(index, 0) << text.toStdString();
    combo->setCurrentIndex(index);
    emit combo->activated(index);
}

void SelectRows(QListWidget *list, const QStringList &captions)
{
    // Earlier selections are dropped first, so the button pressed next acts on exactly the
    // captions passed in.
    list->clearSelection();
    for (const QString &caption : captions) {
        const QList<QListWidgetItem *> found = list->findItems(caption, Qt::MatchExactly);
        // Exactly one row must carry the caption; a missing row would otherwise make first() run
        // on an empty list.
        ASSERT_EQ(found.size(), 1) << caption.toStdString();
        found.first()->setSelected(true);
    }
}

// Answers the next modal dialog the page opens: fill runs on it, then OK (or Cancel) is clicked.
template <class D>
void AnswerDialog(D *dialog, std::function<void(D &)> fill, bool ok = true)
{
    // Call this before the click that opens the dialog. The zero timer fires only once an event
    // loop runs, which is the dialog's own modal loop, while the test itself is still blocked
    // inside the click. The lambda copies fill because this function has returned by then, and
    // dialog as the timer's context cancels the call if the dialog is destroyed first.
    QTimer::singleShot(0, dialog, [dialog, fill, ok] {
        fill(*dialog);
        QTest::mouseClick(ok ? dialog->btnOK : dialog->btnCancel, Qt::LeftButton);
    });
}

// Gives each test a project named Shop with something on all eight pages, a page already filled
// from it, and a record of the message boxes shown.
class ProjectOptionsPage : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // No message box waits for a user: its text goes into Messages and Answer is returned as
        // the button. Answer is read when the box appears, so a test can change it between two
        // clicks.
        SetMessageBoxResponder([this](QMessageBox &box) {
            Messages << box.text();
            return int(Answer);
        });
        // Demo.Plain is left out of all three tables, so it shows up among the classes but not
        // among the forms.
        host.Forms = {"Demo.Main", "Demo.Aux"};
        host.CspPages = {"Demo.Web"};
        host.FormClasses = {"Demo.Main"};
        // Calc.INT and Old.BAS are routines of the project further down but have no lines here, so
        // loading them fails; only Hook.MAC can pass the hook check.
        host.Routines = {{"Hook.MAC", HookLines}, {"Plain.MAC", {"Plain ; nothing", " q"}}};
        // The project keeps CR LF between lines while the text editor works with a bare line feed,
        // so this value exercises the conversion in both directions.
        p.Description = "first\r\nsecond";
        p.AppTitle = "Title";
        p.HelpFile = "help.hlp";
        p.RunSingleCopy = true;
        p.AppLogoTime = 1500;
        p.AppLogo = "b.bmp";
        p.MainLocale = "ru";
        p.MainForm = "Demo.Aux";
        p.PrePostRoutine = "Plain.MAC";
        p.HookRoutine = "Hook.MAC";
        for (const char *c : {"Demo.Main", "Demo.Plain", "Demo.Web", "Demo.Aux"})
            p.AddClass(c);
        // Each entry is "class=variable". The equals sign stays when there is no variable, as in
        // "Demo.Aux=".
        p.AUTO = {"Demo.Main=MainVar", "Demo.Aux="};
        // b.bmp is added before a.bmp, so project order and sorted order differ: the logo combo
        // must show b, a and the picture list a, b.
        p.AddImage("b.bmp")->SetData(Bitmap(Qt::red));
        p.AddImage("a.bmp")->SetData(Bitmap(Qt::blue));
        p.AddIcon("app.ico")->SetData(Bitmap(Qt::green, "ICO"));
        TStringTableItem *en = p.StringTables.Add();
        en->Locale = "en";
        // Again out of alphabetical order: the page lists bye before hello, while the project must
        // keep hello first.
        en->Strings = {"hello=Hello", "bye=Good bye"};
        // A locale without strings, which can be deleted without a question.
        p.StringTables.Add()->Locale = "ru";
        for (const char *r : {"Plain.MAC", "Hook.MAC", "Calc.INT", "Old.BAS"})
            p.AddRoutine(r);
        p.AddInclude("Defs.INC");
        p.AddCSP("/csp/user/a.csp");
        p.AddGlobal("^Data");
        // The project has to be set before Fill, which reads from it.
        page.SetProject(&p);
        // The prompts fail the test by default, so an unexpected file or text question is caught
        // instead of blocking the run. A test that expects one puts its own function in place.
        page.Prompts.OpenFile = [](const QString &, const QString &) -> QString { ADD_FAILURE(); return {}; };
        page.Prompts.SaveFile = [](const QString &, const QString &) -> QString { ADD_FAILURE(); return {}; };
        page.Prompts.Text = [](const QString &, const QString &, const QString &) -> std::optional<QString> {
            ADD_FAILURE();
            return std::nullopt;
        };
        page.Fill();
    }
    // The responder holds a pointer to this fixture object, which is destroyed after the test, so
    // it must not stay installed.
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    // Declaration order matters: page is built with host and later points at p, and since members
    // are destroyed in reverse order, page goes before both.
    FakeHost host;
    TTolvanProject p{nullptr, "Shop", false};
    TProjectOptionsPage page{host};
    QStringList Messages;
    // Ok is not Yes, so until a test changes this, a yes/no question is taken as declined.
    QMessageBox::StandardButton Answer = QMessageBox::Ok;
};

TEST_F(ProjectOptionsPage, EightNamedPagesAndEveryControlHasAnAccessibleName)
{
    EXPECT_EQ(page.objectName(), QStringLiteral("tsProjOptions"));
    ASSERT_EQ(page.nbProject->objectName(), QStringLiteral("nbProject"));
    ASSERT_EQ(page.nbProject->count(), 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(page.nbProject->widget(i)->objectName(), QStringLiteral("Page%1").arg(i + 1));
    int controls = 0;
    for (QWidget *w : page.findChildren<QWidget *>()) {
        // Labels, widgets that take no focus, unnamed widgets and Qt's own inner children, whose
        // names begin with "qt_", are passed over; what is left is what a user can reach with the
        // keyboard.
        if (qobject_cast<QLabel *>(w) || w->focusPolicy() == Qt::NoFocus || w->objectName().isEmpty()
            || w->objectName().startsWith(QLatin1String("qt_")))
            continue;
        ++controls;
        EXPECT_FALSE(w->accessibleName().isEmpty()) << w->objectName().toStdString();
    }
    // Guards the loop above: if the filter skipped everything, the loop would pass without
    // checking a thing.
    EXPECT_GT(controls, 30);
    EXPECT_EQ(page.edtProjectName->accessibleName(), QStringLiteral("Project Name"));
    EXPECT_EQ(page.lwAutoCreate->headerItem()->text(0), QStringLiteral("Auto-Create froms"));
    EXPECT_EQ(page.lwAutoCreate->headerItem()->text(1), QStringLiteral("Variable name (oref)"));
    EXPECT_EQ(page.lstResStrings->headerItem()->text(0), QStringLiteral("ID"));
    EXPECT_EQ(page.lstResStrings->headerItem()->text(1), QStringLiteral("String"));
    EXPECT_TRUE(page.cbPreview->isChecked());
    for (QComboBox *combo : page.findChildren<QComboBox *>())
        EXPECT_FALSE(combo->isEditable()) << combo->objectName().toStdString();
}

TEST_F(ProjectOptionsPage, FillShowsTheProjectAndIsNoEdit)
{
    // Filling changes the text and index of many widgets, and their change signals must not be
    // taken for edits. The spy is set up before a second Fill to show that none of them reaches
    // the marker.
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    page.Fill();
    EXPECT_EQ(marker.count(), 0);
    EXPECT_EQ(page.edtProjectName->text(), QStringLiteral("Shop"));
    EXPECT_EQ(page.DescriptionPeoject->toPlainText(), QStringLiteral("first\nsecond"));
    EXPECT_EQ(page.edtTitle->text(), QStringLiteral("Title"));
    EXPECT_EQ(page.edtHelpFile->text(), QStringLiteral("help.hlp"));
    EXPECT_TRUE(page.cbSingleInstance->isChecked());
    EXPECT_EQ(page.edtLogoTime->text(), QStringLiteral("1500"));
    EXPECT_EQ(Items(page.cmbMainIcon), (QStringList{"(None)", "app.ico"}));
    EXPECT_EQ(page.cmbMainIcon->currentText(), QStringLiteral("(None)")); // no MainIcon
    // The combo follows project order after "(None)".
    EXPECT_EQ(Items(page.cmbLogoImage), (QStringList{"(None)", "b.bmp", "a.bmp"}));
    EXPECT_EQ(page.cmbLogoImage->currentText(), QStringLiteral("b.bmp"));
    EXPECT_EQ(Items(page.cmbDefLocale), (QStringList{"(None)", "en", "ru"}));
    EXPECT_EQ(page.cmbDefLocale->currentText(), QStringLiteral("ru"));
    // Forms and CSP page classes, in class order; sorted in the list.
    EXPECT_EQ(Items(page.cmbMainForm), (QStringList{"Demo.Main", "Demo.Web", "Demo.Aux"}));
    EXPECT_EQ(Rows(page.lbAllForms), (QStringList{"Demo.Aux", "Demo.Main", "Demo.Web"}));
    EXPECT_EQ(page.cmbMainForm->currentText(), QStringLiteral("Demo.Aux"));
    // An AUTO entry is split at its equals sign into the two columns: "Demo.Main=MainVar" gives
    // Demo.Main and MainVar, "Demo.Aux=" gives an empty second column.
    EXPECT_EQ(Rows(page.lwAutoCreate), (QStringList{"Demo.Main|MainVar", "Demo.Aux|"}));
    EXPECT_EQ(page.lwAutoCreate->currentItem(), page.lwAutoCreate->topLevelItem(0));
    // Both routine combos start with an empty entry, so a routine's index is one higher than its
    // place in the project.
    const QStringList routines = {"", "Plain.MAC", "Hook.MAC", "Calc.INT", "Old.BAS"};
    EXPECT_EQ(Items(page.edtPrepostRoutine), routines);
    EXPECT_EQ(Items(page.edtHookRoutine), routines);
    EXPECT_EQ(page.edtPrepostRoutine->currentText(), QStringLiteral("Plain.MAC"));
    EXPECT_EQ(page.edtHookRoutine->currentText(), QStringLiteral("Hook.MAC"));

    // Without icons there is no "(None)" either; a short main form name is found qualified.
    TTolvanProject bare(nullptr, "Bare", false);
    bare.AddClass("User.Start");
    host.Forms.insert("User.Start");
    // The project stores "Start" while the class is User.Start. The host turns the first into the
    // second, and that is the entry the combo must select.
    bare.MainForm = "Start";
    page.SetProject(&bare);
    page.Fill();
    EXPECT_EQ(page.cmbMainIcon->count(), 0);
    EXPECT_EQ(page.cmbMainIcon->currentIndex(), -1);
    EXPECT_EQ(page.cmbMainForm->currentText(), QStringLiteral("User.Start"));
    EXPECT_EQ(page.edtHookRoutine->currentIndex(), -1);
    EXPECT_EQ(marker.count(), 0);
}

TEST_F(ProjectOptionsPage, EditsRaiseTheMarkerAndWriteTheirField)
{
    // What the project held when the marker ran, to see the marker comes before the write (after
    // it for the name, so the modify hook sees the new name).
    QList<QByteArray> atMarker;
    // The slot reads the field through this pointer each time the marker is raised, so pointing it
    // at another member changes what is recorded without a new connection.
    QByteArray TTolvanProject::*watched = &TTolvanProject::AppTitle;
    QObject::connect(&page, &TProjectOptionsPage::BeginEditProject, [&] { atMarker << p.*watched; });
    QSignalSpy renamed(&page, &TProjectOptionsPage::ProjectRenamed);

    // One key press is one edit: a single marker, raised while the field still held "Title".
    QTest::keyClicks(page.edtTitle, QStringLiteral("!"));
    EXPECT_EQ(p.AppTitle, "Title!");
    EXPECT_EQ(atMarker, QList<QByteArray>{"Title"});

    watched = &TTolvanProject::Name;
    atMarker.clear();
    QTest::keyClicks(page.edtProjectName, QStringLiteral("2"));
    EXPECT_EQ(p.Name, "Shop2");
    // The name goes the other way round: it is already Shop2 when the marker is raised.
    EXPECT_EQ(atMarker, QList<QByteArray>{"Shop2"});
    ASSERT_EQ(renamed.count(), 1);
    // ProjectRenamed carries the old name first and the new one second.
    EXPECT_EQ(renamed.at(0).at(0).toByteArray(), "Shop");
    EXPECT_EQ(renamed.at(0).at(1).toByteArray(), "Shop2");

    QTest::keyClicks(page.edtHelpFile, QStringLiteral("x"));
    EXPECT_EQ(p.HelpFile, "help.hlpx");
    // Emptied first, so the keys typed next make up the whole text, 25, and are not added to 1500.
    page.edtLogoTime->clear();
    QTest::keyClicks(page.edtLogoTime, QStringLiteral("25"));
    EXPECT_EQ(p.AppLogoTime, 25);
    QTest::keyClicks(page.edtLogoTime, QStringLiteral("s"));
    // "25s" is not a number, and the field then holds -1 instead of keeping the last good value of
    // 25.
    EXPECT_EQ(p.AppLogoTime, -1);
    // The keys go in at the cursor, so it is moved behind "second" first; otherwise the new line
    // would land elsewhere in the text.
    page.DescriptionPeoject->moveCursor(QTextCursor::End);
    QTest::keyClick(page.DescriptionPeoject, Qt::Key_Return);
    QTest::keyClicks(page.DescriptionPeoject, QStringLiteral("third"));
    EXPECT_EQ(p.Description, "first\r\nsecond\r\nthird");
    QTest::mouseClick(page.cbSingleInstance, Qt::LeftButton);
    EXPECT_FALSE(p.RunSingleCopy);
    // "(None)" is a caption only: the project stores an empty name for it.
    Choose(page.cmbLogoImage, QStringLiteral("(None)"));
    EXPECT_EQ(p.AppLogo, "");
    Choose(page.cmbMainIcon, QStringLiteral("app.ico"));
    EXPECT_EQ(p.MainIcon, "app.ico");
    Choose(page.cmbDefLocale, QStringLiteral("en"));
    EXPECT_EQ(p.MainLocale, "en");
    Choose(page.cmbMainForm, QStringLiteral("Demo.Web"));
    EXPECT_EQ(p.MainForm, "Demo.Web");
    // Sixteen user actions follow the clear of atMarker: eleven key presses, one click and four
    // combo choices. The lower bound shows that edits in the other fields raise the marker too
    // without fixing the exact number.
    EXPECT_GE(atMarker.size(), 10);
}

TEST_F(ProjectOptionsPage, HookRoutineMustHaveTheSixLabels)
{
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    // Starts with no hook routine, so after a refusal the combo has to return to no selection at
    // all.
    p.HookRoutine.clear();
    page.Fill();
    Choose(page.edtHookRoutine, QStringLiteral("Plain.MAC"));
    EXPECT_EQ(Messages, QStringList{"This routine is not valid hook routine"});
    EXPECT_EQ(page.edtHookRoutine->currentIndex(), -1);
    EXPECT_EQ(p.HookRoutine, "");
    Choose(page.edtHookRoutine, QStringLiteral("Hook.MAC"));
    EXPECT_EQ(p.HookRoutine, "Hook.MAC");
    // Only the accepted choice raised the marker; the refused Plain.MAC changed nothing and raised
    // none.
    EXPECT_EQ(marker.count(), 1);
    // The empty entry cannot empty the field; choosing the routine it already has asks nothing.
    Choose(page.edtHookRoutine, QString());
    EXPECT_EQ(p.HookRoutine, "Hook.MAC");
    // The empty entry was refused with a second message box, unlike the pre/post combo below,
    // which accepts it.
    EXPECT_EQ(Messages.size(), 2);
    Choose(page.edtHookRoutine, QStringLiteral("Hook.MAC"));
    EXPECT_EQ(Messages.size(), 2);
    EXPECT_EQ(marker.count(), 1);

    // The pre/post combo takes any routine, and its empty entry empties the field.
    Choose(page.edtPrepostRoutine, QStringLiteral("Calc.INT"));
    EXPECT_EQ(p.PrePostRoutine, "Calc.INT");
    Choose(page.edtPrepostRoutine, QString());
    EXPECT_EQ(p.PrePostRoutine, "");
    // One marker for the hook routine and one for each of the two pre/post choices.
    EXPECT_EQ(marker.count(), 3);

    EXPECT_TRUE(page.CheckHookRoutine("Hook.MAC"));
    // Four ways to fail: a routine without the labels, one the host cannot load, an include name
    // and an empty name.
    for (const QByteArray name : {"Plain.MAC", "Missing.MAC", "Hook.INC", ""})
        EXPECT_FALSE(page.IsValidHookRoutine(name)) << name.constData();
}

TEST_F(ProjectOptionsPage, RoutineButtonsAskTheAreaAndTheAnswerIsSetAndChecked)
{
    // The page neither creates, picks nor opens a routine itself. It emits a request with the
    // kind, or with the routine's name for Edit, and whoever handles it answers through
    // SetProjectRoutine.
    QSignalSpy create(&page, &TProjectOptionsPage::CreateProjectRoutineRequested);
    QSignalSpy select(&page, &TProjectOptionsPage::SelectProjectRoutineRequested);
    QSignalSpy edit(&page, &TProjectOptionsPage::EditRoutineRequested);
    QTest::mouseClick(page.sbCreateNewHookRoutine, Qt::LeftButton);
    QTest::mouseClick(page.sbSelectPrePost, Qt::LeftButton);
    QTest::mouseClick(page.sbEditHookRoutine, Qt::LeftButton);
    ASSERT_EQ(create.count(), 1);
    EXPECT_EQ(create.at(0).at(0).value<TProjectRoutineKind>(), TProjectRoutineKind::Hook);
    ASSERT_EQ(select.count(), 1);
    EXPECT_EQ(select.at(0).at(0).value<TProjectRoutineKind>(), TProjectRoutineKind::PrePost);
    ASSERT_EQ(edit.count(), 1);
    EXPECT_EQ(edit.at(0).at(0).toByteArray(), "Hook.MAC");

    // The area added the routine; the page shows and stores it.
    p.AddRoutine("New.MAC");
    page.SetProjectRoutine(TProjectRoutineKind::PrePost, "New.MAC");
    EXPECT_EQ(p.PrePostRoutine, "New.MAC");
    EXPECT_EQ(page.edtPrepostRoutine->currentText(), QStringLiteral("New.MAC"));
    EXPECT_EQ(page.edtPrepostRoutine->count(), 6);
    // Names that would go unquoted into calls are refused.
    for (const QByteArray bad : {"X\" Kill ^A", "Defs.INC", "New"})
        EXPECT_THROW(page.SetProjectRoutine(TProjectRoutineKind::Hook, bad), ETolvanUserError) << bad.constData();
    EXPECT_EQ(p.HookRoutine, "Hook.MAC");

    // Without a text, Edit asks nothing.
    page.edtPrepostRoutine->setCurrentIndex(0);
    QTest::mouseClick(page.sbEditPrePost, Qt::LeftButton);
    EXPECT_EQ(edit.count(), 1);
}

TEST_F(ProjectOptionsPage, FormsCreatedAtStartAreAddedOnceRemovedAndNamed)
{
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    // Demo.Main is in the start list already. It must be neither doubled nor lose its variable, so
    // only Demo.Web is appended.
    SelectRows(page.lbAllForms, {"Demo.Main", "Demo.Web"});
    QTest::mouseClick(page.sbRight, Qt::LeftButton);
    EXPECT_EQ(Rows(page.lwAutoCreate), (QStringList{"Demo.Main|MainVar", "Demo.Aux|", "Demo.Web|"}));
    EXPECT_EQ(p.AUTO, (QList<QByteArray>{"Demo.Main=MainVar", "Demo.Aux=", "Demo.Web="}));
    EXPECT_EQ(page.lwAutoCreate->currentItem()->text(0), QStringLiteral("Demo.Web"));
    EXPECT_GE(marker.count(), 2);

    QString asked;
    // Replaces the failing default prompt, records what was asked and answers "Web". The prompt
    // also receives the present variable name, empty here, hence the trailing bar in the expected
    // text.
    page.Prompts.Text = [&](const QString &title, const QString &prompt, const QString &value) {
        asked = title + '|' + prompt + '|' + value;
        return std::optional<QString>(QStringLiteral("Web"));
    };
    page.EditAutoCreateVariable(page.lwAutoCreate->topLevelItem(2));
    EXPECT_EQ(asked, QStringLiteral("Input variable name|Variable name (oref) for Demo.Web|"));
    EXPECT_EQ(p.AUTO.last(), "Demo.Web=Web");
    EXPECT_EQ(page.lwAutoCreate->topLevelItem(2)->text(1), QStringLiteral("Web"));

    // Adding made Demo.Web the current row, so the selection is cleared before rows 0 and 2 are
    // picked.
    page.lwAutoCreate->clearSelection();
    page.lwAutoCreate->topLevelItem(0)->setSelected(true);
    page.lwAutoCreate->topLevelItem(2)->setSelected(true);
    // The removed rows stand on both sides of the one that stays. Taking out row 0 moves row 2 up
    // to 1, so removal by stale indexes would hit the wrong entry.
    QTest::mouseClick(page.sbLeft, Qt::LeftButton);
    EXPECT_EQ(Rows(page.lwAutoCreate), QStringList{"Demo.Aux|"});
    EXPECT_EQ(p.AUTO, QList<QByteArray>{"Demo.Aux="});
}

TEST_F(ProjectOptionsPage, DeletingFormClassesKeepsTheMainFormRule)
{
    // The three forms at the start are Demo.Main, Demo.Web and Demo.Aux, with Demo.Aux as the main
    // form.
    QSignalSpy removed(&page, &TProjectOptionsPage::ClassRemoved);
    // The main form goes while two forms stay: no main form.
    SelectRows(page.lbAllForms, {"Demo.Aux"});
    QTest::mouseClick(page.sbDeleteForm, Qt::LeftButton);
    EXPECT_EQ(p.MainForm, "");
    EXPECT_EQ(page.cmbMainForm->currentIndex(), -1);
    EXPECT_EQ(p.IndexOfClass("Demo.Aux"), -1);
    // Deleting the class also takes its entry out of the forms created at start, in the project
    // and in the list alike.
    EXPECT_EQ(p.AUTO, QList<QByteArray>{"Demo.Main=MainVar"});
    EXPECT_EQ(Rows(page.lwAutoCreate), QStringList{"Demo.Main|MainVar"});
    // One form stays: it becomes the main form.
    SelectRows(page.lbAllForms, {"Demo.Web"});
    QTest::mouseClick(page.sbDeleteForm, Qt::LeftButton);
    // The main form was empty before this deletion, so the last remaining form is filled in even
    // though the deleted one was not the main form.
    EXPECT_EQ(p.MainForm, "Demo.Main");
    EXPECT_EQ(page.cmbMainForm->currentText(), QStringLiteral("Demo.Main"));
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(1).at(0).toByteArray(), "Demo.Web");
    // A name that is no longer a project class.
    p.Classes.RemoveName("Demo.Main");
    SelectRows(page.lbAllForms, {"Demo.Main"});
    QTest::mouseClick(page.sbDeleteForm, Qt::LeftButton);
    // This is the only message of the whole test, which also shows that the two deletions above
    // asked nothing.
    EXPECT_EQ(Messages, QStringList{"Can't find class in project"});

    // A form added by the area: the first one of an empty list becomes the main form.
    TTolvanProject fresh(nullptr, "Fresh", false);
    page.SetProject(&fresh);
    page.Fill();
    page.AddAvailableForm("Demo.One");
    page.AddAvailableForm("Demo.Two");
    // The second form does not displace the first as main form.
    EXPECT_EQ(fresh.MainForm, "Demo.One");
    EXPECT_EQ(Items(page.cmbMainForm), (QStringList{"Demo.One", "Demo.Two"}));
}

TEST_F(ProjectOptionsPage, NewStringWithoutALocaleSaysWhatToDoFirst)
{
    TTolvanProject bare{nullptr, "Bare", false};
    page.SetProject(&bare);
    page.Fill();
    page.ShowNode(K::StringTableGroup, {});
    ASSERT_EQ(page.cmbLocales->count(), 0);
    // No dialog answer is queued here: the page has to stop at the message, as an opened dialog
    // would wait in its modal loop for a click.
    QTest::mouseClick(page.sbNewString, Qt::LeftButton);
    EXPECT_EQ(Messages,
              QStringList{"There is no locale to add the string to: add one with New locale first."});
    EXPECT_EQ(bare.StringTables.Count(), 0);
    EXPECT_FALSE(bare.Modified);
    // The page outlives the local project, so it is pointed back at the fixture's before bare goes
    // out of scope.
    page.SetProject(&p);
}

TEST_F(ProjectOptionsPage, StringTablesByLocale)
{
    page.ShowNode(K::StringTableGroup, {});
    EXPECT_EQ(page.CurrentPage(), TProjectPage::StringTables);
    EXPECT_EQ(Items(page.cmbLocales), (QStringList{"en", "ru"}));
    // The list is sorted by ID, while the project's own lines stay in the order hello, bye.
    EXPECT_EQ(Rows(page.lstResStrings), (QStringList{"bye|Good bye", "hello|Hello"}));

    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    // Naming the form type in angle brackets lets the lambda convert to std::function; with D left
    // to deduction, the call would not compile. IDs are compared without regard to case, so HELLO
    // clashes with hello.
    AnswerDialog<TStringResourceForm>(page.StringResourceForm(), [](TStringResourceForm &f) {
        f.edtId->setText(QStringLiteral("HELLO"));
        f.edtValue->setText(QStringLiteral("again"));
    });
    QTest::mouseClick(page.sbNewString, Qt::LeftButton);
    EXPECT_EQ(Messages, QStringList{"Resource with such ID already exists!"});
    EXPECT_EQ(p.StringTables.Items(0)->Strings.size(), 2);

    AnswerDialog<TStringResourceForm>(page.StringResourceForm(), [](TStringResourceForm &f) {
        f.edtId->setText(QStringLiteral("title"));
        f.edtValue->setText(QStringLiteral("Shop \"A\""));
    });
    QTest::mouseClick(page.sbNewString, Qt::LeftButton);
    // A new string goes to the end of the project's lines, and quotes in its value are stored as
    // typed.
    EXPECT_EQ(p.StringTables.Items(0)->Strings.last(), "title=Shop \"A\"");
    EXPECT_EQ(page.lstResStrings->currentItem()->text(0), QStringLiteral("title"));
    // The refused HELLO raised no marker, the added title raised one.
    EXPECT_EQ(marker.count(), 1);

    // Editing finds the line whatever the case of the row; a new id held by another line is refused.
    QTreeWidgetItem *hello = page.lstResStrings->findItems(QStringLiteral("hello"), Qt::MatchExactly).value(0);
    ASSERT_NE(hello, nullptr);
    AnswerDialog<TStringResourceForm>(page.StringResourceForm(), [](TStringResourceForm &f) {
        EXPECT_EQ(f.edtId->text(), QStringLiteral("hello"));
        f.edtId->setText(QStringLiteral("Bye"));
    });
    // A clash throws here, where adding a string shows a message box. Bye collides with the bye
    // line in spite of its case, and both the line and the row survive, so the same row can be
    // edited again below.
    EXPECT_THROW(page.EditString(hello), ETolvanUserError);
    EXPECT_EQ(p.StringTables.Items(0)->Strings.first(), "hello=Hello");
    AnswerDialog<TStringResourceForm>(page.StringResourceForm(), [](TStringResourceForm &f) {
        // A change of case only is allowed, since the line being edited does not count as a clash
        // with itself. The line is replaced where it stands and keeps first place.
        f.edtId->setText(QStringLiteral("Hello"));
        f.edtValue->setText(QStringLiteral("Hi"));
    });
    page.EditString(hello);
    EXPECT_EQ(p.StringTables.Items(0)->Strings, (QList<QByteArray>{"Hello=Hi", "bye=Good bye", "title=Shop \"A\""}));
    // Delete works on the current row, which is looked up afresh after the edit.
    page.lstResStrings->setCurrentItem(page.lstResStrings->findItems(QStringLiteral("bye"), Qt::MatchExactly).value(0));
    QTest::mouseClick(page.sbDeleteString, Qt::LeftButton);
    EXPECT_EQ(p.StringTables.Items(0)->Strings, (QList<QByteArray>{"Hello=Hi", "title=Shop \"A\""}));
    // Three changes, three markers: title added, hello edited, bye deleted.
    EXPECT_EQ(marker.count(), 3);
}

TEST_F(ProjectOptionsPage, LocalesAreAddedOnceAndDeleted)
{
    // A single string table node also picks its locale in the combo, which the group node does not
    // name.
    page.ShowNode(K::StringTable, "ru");
    EXPECT_EQ(page.cmbLocales->currentText(), QStringLiteral("ru"));
    EXPECT_TRUE(Rows(page.lstResStrings).isEmpty());
    QSignalSpy added(&page, &TProjectOptionsPage::LocaleAdded);
    QSignalSpy removed(&page, &TProjectOptionsPage::LocaleRemoved);
    QSignalSpy addMarker(&page, &TProjectOptionsPage::BeginEditProject);
    AnswerDialog<TNewLocaleForm>(page.NewLocaleForm(), [](TNewLocaleForm &f) {
        EXPECT_TRUE(f.edtLocaleName->text().isEmpty());
        // Locale names clash regardless of case too. This refusal is silent: Messages is still
        // empty further down.
        f.edtLocaleName->setText(QStringLiteral("EN"));
    });
    QTest::mouseClick(page.sbNewLocale, Qt::LeftButton);
    EXPECT_EQ(added.count(), 0);
    EXPECT_EQ(p.StringTables.Count(), 2);
    AnswerDialog<TNewLocaleForm>(page.NewLocaleForm(), [](TNewLocaleForm &f) { f.edtLocaleName->setText("de"); });
    QTest::mouseClick(page.sbNewLocale, Qt::LeftButton);
    ASSERT_EQ(added.count(), 1);
    EXPECT_EQ(added.at(0).at(0).toByteArray(), "de");
    EXPECT_EQ(addMarker.count(), 1); // only the locale added
    EXPECT_EQ(p.StringTables.Items(2)->Locale, "de");
    EXPECT_EQ(page.cmbLocales->currentText(), QStringLiteral("de"));
    // A new locale must reach the default locale combo on Page1 as well as the combo of this page.
    EXPECT_EQ(Items(page.cmbDefLocale), (QStringList{"(None)", "en", "ru", "de"}));

    // Deleting selects the first locale; the last one leaves the combo empty and the strings shown.
    // A locale without strings goes unasked.
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    QTest::mouseClick(page.sbDeleteLocale, Qt::LeftButton);
    EXPECT_TRUE(Messages.isEmpty());
    EXPECT_EQ(page.cmbLocales->currentText(), QStringLiteral("en"));
    EXPECT_EQ(Rows(page.lstResStrings).size(), 2);
    // One with strings is asked for: No keeps it and marks nothing.
    QTest::mouseClick(page.sbDeleteLocale, Qt::LeftButton);
    EXPECT_EQ(Messages, QStringList{"Delete locale 'en' with its strings?"});
    EXPECT_EQ(p.StringTables.Count(), 2);
    // Only the deletion of "de" is counted; Answer is still Ok, which does not confirm the
    // question.
    EXPECT_EQ(marker.count(), 1);
    Answer = QMessageBox::Yes;
    QTest::mouseClick(page.sbDeleteLocale, Qt::LeftButton);
    EXPECT_EQ(page.cmbLocales->currentText(), QStringLiteral("ru"));
    // The default locale named the last one: deleting it empties the default.
    EXPECT_EQ(p.MainLocale, "ru");
    QTest::mouseClick(page.sbDeleteLocale, Qt::LeftButton);
    EXPECT_EQ(p.MainLocale, "");
    EXPECT_EQ(page.cmbLocales->count(), 0);
    // Without locales the default locale combo loses "(None)" too, just as the icon combo does
    // without icons.
    EXPECT_EQ(page.cmbDefLocale->count(), 0);
    EXPECT_EQ(p.StringTables.Count(), 0);
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(marker.count(), 3);
    // With no locale left, the button neither emits nor asks.
    QTest::mouseClick(page.sbDeleteLocale, Qt::LeftButton);
    EXPECT_EQ(removed.count(), 3);
    EXPECT_EQ(Messages.size(), 2); // asked for "en" twice, for nothing else
}

TEST_F(ProjectOptionsPage, PicturesArePreviewedDeletedAndSaved)
{
    page.ShowNode(K::Picture, "b.bmp");
    EXPECT_EQ(page.CurrentPage(), TProjectPage::Pictures);
    // Bitmaps and icons share one sorted list, although the project keeps them in separate
    // collections.
    EXPECT_EQ(Rows(page.listImages), (QStringList{"a.bmp", "app.ico", "b.bmp"}));
    EXPECT_EQ(page.listImages->currentItem()->text(), QStringLiteral("b.bmp"));
    ASSERT_FALSE(page.imgPreview->pixmap().isNull());
    EXPECT_EQ(page.imgPreview->pixmap().toImage().pixelColor(0, 0), QColor(Qt::red));
    page.SelectImage("app.ico");
    EXPECT_EQ(page.imgPreview->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));

    // A picture that cannot be read leaves the preview as it was, and is not saved as that one.
    p.FindImage("a.bmp")->SetData("not a picture");
    page.SelectImage("a.bmp");
    // Still the green icon, though a.bmp is now the selected row. Saving at this point would write
    // the wrong picture under that name.
    EXPECT_EQ(page.imgPreview->pixmap().toImage().pixelColor(0, 0), QColor(Qt::green));
    QTest::mouseClick(page.sbSaveImage, Qt::LeftButton); // SaveFile fails the test when asked
    EXPECT_EQ(Messages, QStringList{"Unknown image format"});
    Messages.clear();

    // isVisible is true only when the parents are shown as well, so the window must be up before
    // the preview can be checked.
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    EXPECT_TRUE(page.imgPreview->isVisible());
    page.cbPreview->click();
    EXPECT_FALSE(page.imgPreview->isVisible());
    page.cbPreview->click();
    EXPECT_TRUE(page.imgPreview->isVisible());

    // Saved as what the preview shows, under the picture's name with the kind's extension.
    QTemporaryDir dir;
    QString offered;
    page.SelectImage("b.bmp");
    // Takes the offered name into a temporary folder, which is removed with dir, and keeps the
    // filter and name for comparison.
    page.Prompts.SaveFile = [&](const QString &filter, const QString &name) {
        offered = filter + '|' + name;
        return dir.filePath(name);
    };
    QTest::mouseClick(page.sbSaveImage, Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("Bitmaps (*.bmp)|b.bmp"));
    // The file is read back from disk, so this checks what was written and not just that a name
    // was asked for.
    EXPECT_EQ(QImage(dir.filePath("b.bmp")).pixelColor(0, 0), QColor(Qt::red));
    page.SelectImage("app.ico");
    QTest::mouseClick(page.sbSaveImage, Qt::LeftButton);
    EXPECT_EQ(offered, QStringLiteral("Icons (*.ico)|app.ico"));
    EXPECT_FALSE(QImage(dir.filePath("app.ico")).isNull());

    // Deleting asks first: No keeps the picture.
    QSignalSpy removed(&page, &TProjectOptionsPage::PictureRemoved);
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    Answer = QMessageBox::No;
    QTest::mouseClick(page.sbDeleteImage, Qt::LeftButton);
    EXPECT_EQ(Messages, QStringList{"Delete picture 'app.ico'?"});
    EXPECT_EQ(removed.count(), 0);
    EXPECT_EQ(marker.count(), 0);
    EXPECT_EQ(p.Icons.Count(), 1);
    Answer = QMessageBox::Yes;
    QTest::mouseClick(page.sbDeleteImage, Qt::LeftButton);
    EXPECT_EQ(marker.count(), 1);
    ASSERT_EQ(removed.count(), 1);
    // The signal carries the kind as well as the name, because bitmaps and icons are different
    // nodes.
    EXPECT_EQ(removed.at(0).at(0).value<TProjectNodeKind>(), K::Icon);
    EXPECT_EQ(removed.at(0).at(1).toByteArray(), "app.ico");
    EXPECT_EQ(p.Icons.Count(), 0);
    // The deleted picture must not stay on show.
    EXPECT_TRUE(page.imgPreview->pixmap().isNull());
    EXPECT_EQ(Rows(page.listImages), (QStringList{"a.bmp", "b.bmp"}));
    // Counted since Messages was cleared: the question asked twice. Neither save showed a box.
    EXPECT_EQ(Messages.size(), 2);
}

TEST_F(ProjectOptionsPage, ListPagesShowTheItemsAndActivateThem)
{
    struct Case
    {
        K kind;
        QListWidget *list;
        QStringList rows;
        QList<int> images; // -1: no icon
    };
    QList<QIcon> images;
    // Each icon's red value is its own index, so an icon found on a row can be traced back to its
    // number by reading one pixel.
    for (int i = 0; i < ProjectImages::Count; ++i) {
        QPixmap pixmap(2, 2);
        pixmap.fill(QColor(i, 0, 0));
        images << QIcon(pixmap);
    }
    page.SetImages(images);
    // Reverses that coding: the pixel's red value is the image number, and a row without an icon
    // gives -1.
    const auto imageOf = [&](const QListWidgetItem *row) {
        if (row->icon().isNull())
            return -1;
        return row->icon().pixmap(2, 2).toImage().pixelColor(0, 0).red();
    };
    // Image numbers follow the item. Only Demo.Main is in the host's FormClasses and gets 2, the
    // other classes 3. Among the routines both .MAC ones get 10, .INT gets 17 and .BAS gets 16.
    const QList<Case> cases = {
        {K::Class, page.listClasses, {"Demo.Main", "Demo.Plain", "Demo.Web", "Demo.Aux"}, {2, 3, 3, 3}},
        {K::Include, page.listIncludes, {"Defs.INC"}, {9}},
        {K::Routine, page.listRoutines, {"Plain.MAC", "Hook.MAC", "Calc.INT", "Old.BAS"}, {10, 10, 17, 16}},
        {K::CSPPage, page.listCSP, {"/csp/user/a.csp"}, {11}},
        {K::Global, page.listGlobals, {"^Data"}, {12}},
    };
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    for (const Case &c : cases) {
        page.ShowNode(c.kind, {});
        // Lets the newly shown page finish its layout, so that the row rectangle taken below is
        // where the row really is.
        QApplication::processEvents();
        EXPECT_EQ(int(page.CurrentPage()), ProjectPageOfNode(c.kind));
        EXPECT_EQ(Rows(c.list), c.rows) << int(c.kind);
        QList<int> shown;
        for (int i = 0; i < c.list->count(); ++i)
            shown << imageOf(c.list->item(i));
        EXPECT_EQ(shown, c.images) << int(c.kind);
        // A new spy for each list, so the count starts at zero for every case.
        QSignalSpy activated(&page, &TProjectOptionsPage::ItemActivated);
        QListWidgetItem *last = c.list->item(c.list->count() - 1);
        const QRect at = c.list->visualItemRect(last);
        ASSERT_TRUE(c.list->isVisible() && at.isValid()) << int(c.kind);
        // The single click is part of the check: click and double click together may activate the
        // item only once.
        QTest::mouseClick(c.list->viewport(), Qt::LeftButton, {}, at.center());
        QTest::mouseDClick(c.list->viewport(), Qt::LeftButton, {}, at.center());
        ASSERT_EQ(activated.count(), 1) << int(c.kind);
        EXPECT_EQ(activated.at(0).at(0).value<TProjectNodeKind>(), c.kind);
        EXPECT_EQ(activated.at(0).at(1).toByteArray(), c.rows.last().toUtf8());
    }
    // A folder leaves the page as it is; a list is refilled from the project.
    page.ShowNode(K::Folder, "Lib");
    EXPECT_EQ(page.CurrentPage(), TProjectPage::Globals);
    p.AddGlobal("^More");
    page.FillGlobalsList();
    EXPECT_EQ(Rows(page.listGlobals), (QStringList{"^Data", "^More"}));
    // Without a project the refill leaves the two rows as they were and does not empty the list.
    page.SetProject(nullptr);
    page.FillGlobalsList();
    EXPECT_EQ(page.listGlobals->count(), 2);
}

TEST_F(ProjectOptionsPage, HelpFileIsBrowsedAndReadOnlyStopsEdits)
{
    QString asked;
    page.Prompts.OpenFile = [&](const QString &title, const QString &filter) {
        asked = title + '|' + filter;
        return QStringLiteral("/docs/shop.hlp");
    };
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    QTest::mouseClick(page.sbBrowseHelpFile, Qt::LeftButton);
    EXPECT_EQ(asked, QStringLiteral("Browse|Help files (*.hlp)"));
    EXPECT_EQ(page.edtHelpFile->text(), QStringLiteral("/docs/shop.hlp"));
    EXPECT_EQ(p.HelpFile, "/docs/shop.hlp");
    // Choosing a file counts as one edit, although the text is set by the page and not typed.
    EXPECT_EQ(marker.count(), 1);

    page.SetReadOnly(true);
    EXPECT_TRUE(page.ReadOnly());
    // The text fields become read-only and are not disabled, so their text can still be selected
    // and copied.
    for (QLineEdit *edit : {page.edtProjectName, page.edtTitle, page.edtHelpFile, page.edtLogoTime})
        EXPECT_TRUE(edit->isReadOnly()) << edit->objectName().toStdString();
    EXPECT_TRUE(page.DescriptionPeoject->isReadOnly());
    // Controls that would change the project are disabled, one or more from several pages.
    for (QWidget *w : QList<QWidget *>{page.cmbMainForm, page.edtHookRoutine, page.cbSingleInstance, page.sbRight,
                                       page.sbNewString, page.sbDeleteImage, page.sbBrowseHelpFile})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Looking stays possible: lists can be used and a routine can still be opened, because neither
    // changes the project.
    EXPECT_TRUE(page.listClasses->isEnabled());
    EXPECT_TRUE(page.sbEditHookRoutine->isEnabled());
    QTest::keyClicks(page.edtTitle, QStringLiteral("x"));
    page.EditAutoCreateVariable(page.lwAutoCreate->topLevelItem(0)); // asks nothing (Prompts.Text fails)
    EXPECT_EQ(p.AppTitle, "Title");
    // Still the one marker from browsing; neither the key press nor the variable call added
    // another.
    EXPECT_EQ(marker.count(), 1);
    page.SetReadOnly(false);
    EXPECT_TRUE(page.cmbMainForm->isEnabled());
    EXPECT_FALSE(page.edtTitle->isReadOnly());
}

// ---- the seeded demo project

class ServerHost : public FakeHost
{
public:
    explicit ServerHost(TMConnect &c) : FConnection(c) {}
    bool IsTolvanForm(const QByteArray &c) override
    {
        // The server's answer arrives as text; only "1" counts as yes.
        return FConnection.GetValue("##class(%Library.TLProject).IsTolvanForm(\"" + c + "\")") == "1";
    }

private:
    // Held by reference, so the connection must outlive the host.
    TMConnect &FConnection;
};

// Adds nothing to ServerTest beyond a suite name of its own.
class DemoProjectPage : public ServerTest
{
};

TEST_F(DemoProjectPage, EightPagesShowTheDemoProjectAndEditsAreSaved)
{
    // Clears a copy left by a run that stopped early: a failed ASSERT leaves the test before the
    // deletion at its end. Killing a node that does not exist is no error.
    Conn().Execute("Kill ^TLProject(\"DemoCopy\")");
    {
        // The test edits a copy and leaves the seeded project as it was. The block ends the life
        // of the opened Demo before DemoCopy is opened.
        auto demo = NewProject("Demo");
        ASSERT_TRUE(demo->Open());
        demo->SaveAs("DemoCopy");
    }
    auto p = NewProject("DemoCopy");
    ASSERT_TRUE(p->Open());
    ServerHost host(Conn());
    TProjectOptionsPage page(host);
    page.SetProject(p.get());
    // Fill is not called here, yet the fields below must be filled: setting the project and
    // showing its node is enough.
    page.ShowNode(K::Project, {});

    EXPECT_EQ(page.CurrentPage(), TProjectPage::Settings);
    EXPECT_EQ(page.edtProjectName->text(), QStringLiteral("DemoCopy"));
    EXPECT_EQ(page.edtTitle->text(), QStringLiteral("Demo application"));
    EXPECT_EQ(page.DescriptionPeoject->toPlainText(), QStringLiteral("People, companies and their employees"));
    EXPECT_EQ(page.cmbDefLocale->currentText(), QStringLiteral("en"));
    EXPECT_EQ(page.cmbLogoImage->currentText(), QStringLiteral("logo.bmp"));
    EXPECT_EQ(page.edtLogoTime->text(), QStringLiteral("2"));
    EXPECT_EQ(Items(page.cmbMainIcon), (QStringList{"(None)", "logo.ico"}));
    EXPECT_EQ(Items(page.edtPrepostRoutine), (QStringList{"", "DemoHello.INT"}));
    EXPECT_EQ(page.lbAllForms->count(), 0); // the demo's classes are persistent classes, no forms

    // The group nodes must lead to the same pages as their single items. The two empty lists show
    // that a kind without items gives an empty page, not the rows of another.
    const std::vector<std::tuple<K, QListWidget *, QStringList>> lists = {
        {K::ClassGroup, page.listClasses, {"Demo.Address", "Demo.Company", "Demo.Employee", "Demo.Person", "Demo.Phone"}},
        {K::IncludeGroup, page.listIncludes, {}},
        {K::RoutineGroup, page.listRoutines, {"DemoHello.INT"}},
        {K::CSPGroup, page.listCSP, {}},
        {K::GlobalGroup, page.listGlobals, {"^Demo.PersonD"}},
        {K::PictureGroup, page.listImages, {"logo.bmp", "logo.ico"}},
    };
    for (const auto &[kind, list, rows] : lists) {
        page.ShowNode(kind, {});
        EXPECT_EQ(int(page.CurrentPage()), ProjectPageOfNode(kind));
        EXPECT_EQ(Rows(list), rows) << int(kind);
    }
    page.ShowNode(K::Picture, "logo.bmp");
    EXPECT_EQ(page.imgPreview->pixmap().size(), QSize(2, 2));
    page.ShowNode(K::StringTable, "en");
    EXPECT_EQ(Rows(page.lstResStrings), (QStringList{"bye|Good bye", "hello|Hello"}));

    // Edits through the page reach the server with Save.
    page.ShowNode(K::Project, {});
    QSignalSpy marker(&page, &TProjectOptionsPage::BeginEditProject);
    // The page only announces an edit; marking the project as modified is left to whoever listens,
    // a part this slot plays.
    QObject::connect(&page, &TProjectOptionsPage::BeginEditProject, [&] { p->Modified = true; });
    page.edtTitle->clear();
    QTest::keyClicks(page.edtTitle, QStringLiteral("Demo copy"));
    Choose(page.cmbDefLocale, QStringLiteral("(None)"));
    page.edtLogoTime->clear();
    QTest::keyClicks(page.edtLogoTime, QStringLiteral("5"));
    // The click flips the box. The flag reads back as true at the end, so the demo starts without
    // it.
    QTest::mouseClick(page.cbSingleInstance, Qt::LeftButton);
    page.ShowNode(K::StringTable, "en");
    AnswerDialog<TStringResourceForm>(page.StringResourceForm(), [](TStringResourceForm &f) {
        f.edtId->setText(QStringLiteral("title"));
        f.edtValue->setText(QStringLiteral("Demo"));
    });
    QTest::mouseClick(page.sbNewString, Qt::LeftButton);
    EXPECT_TRUE(p->Modified);
    EXPECT_GT(marker.count(), 0);
    p->Save();

    // A second object loads the project from the server, so the values checked below were really
    // stored and do not come from p's memory.
    auto back = NewProject("DemoCopy");
    ASSERT_TRUE(back->Open());
    EXPECT_EQ(back->AppTitle, "Demo copy");
    EXPECT_EQ(back->MainLocale, "");
    EXPECT_EQ(back->AppLogoTime, 5);
    EXPECT_TRUE(back->RunSingleCopy);
    // The new string follows the existing ones, in the order they are stored.
    EXPECT_EQ(back->StringTables.Items(0)->Strings, (QList<QByteArray>{"bye=Good bye", "hello=Hello", "title=Demo"}));
    TTolvanProject::DeleteProject(Conn(), "DemoCopy", true);
}

} // namespace
