/*
 * Drives the import, export and overwrite dialogs as a user would, by clicking their buttons while
 * they run modally. RunWith queues the clicks before it enters the dialog's event loop and returns
 * the dialog's result code. Buttons are found by object name, so these names are part of what the
 * tests rely on. The import form takes its class names from Names and changes them on OK, while
 * rows can also be added directly. The overwrite form is tested through a whole import whose hooks
 * replace the project, and then by single questions.
 */
#include "classmodel/cacheclass.h"
#include "platform/gui/radiogroup.h"
#include "projects/cdlimport.h"
#include "projects/view/exportoptionsform.h"
#include "projects/view/importcdlform.h"
#include "projects/view/overwriteform.h"

#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// Joins caption and kind only; the file name in the third column is left out and checked on its
// own.
QStringList Rows(const TImportCDLForm &form)
{
    QStringList rows;
    for (int i = 0; i < form.Items()->topLevelItemCount(); ++i) {
        const QTreeWidgetItem *item = form.Items()->topLevelItem(i);
        rows << item->text(0) + '|' + item->text(1);
    }
    return rows;
}

QPushButton *Button(QWidget *window, const char *name)
{
    // The search covers nested widgets and gives null for an unknown name, which the callers would
    // click without a check.
    return window->findChild<QPushButton *>(QString::fromLatin1(name));
}

// Shows the dialog modally and runs act on it once it is up.
int RunWith(QDialog &dialog, const std::function<void()> &act)
{
    // exec() blocks, so act has to be queued first; the zero timer fires once the dialog's loop
    // runs. The act must close the dialog, or exec() does not return.
    QTimer::singleShot(0, &dialog, act);
    return dialog.exec();
}

TEST(ImportCDLForm, ProjectRowsStayLastInTheOrderAdded)
{
    TImportCDLForm form;
    form.AddItem(QStringLiteral("P1"), TImportCDLForm::ikProject, QStringLiteral("a.xml"));
    form.AddItem(QStringLiteral("P2"), TImportCDLForm::ikProject, QStringLiteral("a.xml"));
    // Projects are already in the list, so this row must go in above them: P1, P2 becomes Demo.A,
    // P1, P2, and ^G then lands between Demo.A and P1.
    form.AddItem(QStringLiteral("Demo.A"), TImportCDLForm::ikClass, QString());
    form.AddItem(QStringLiteral("^G"), TImportCDLForm::ikGlobal, QString());
    form.AddItem(QStringLiteral("P3"), TImportCDLForm::ikProject, QString());
    EXPECT_EQ(Rows(form), QStringList({"Demo.A|Class", "^G|Global", "P1|Project", "P2|Project", "P3|Project"}));
    EXPECT_EQ(form.ProjectRows(), 3);
    EXPECT_TRUE(form.IsChecked(0));
    // Rows added after ClearItems are what the dialog shows: it has no names to list.
    form.ClearItems();
    // The count of project rows has to fall to zero together with the rows, as it tells where the
    // project block begins.
    EXPECT_EQ(form.ProjectRows(), 0);
    form.AddItem(QStringLiteral("X.MAC"), TImportCDLForm::ikRoutine, QStringLiteral("f.xml"));
    form.AddItem(QStringLiteral("/csp/a.csp"), TImportCDLForm::ikCSP, QStringLiteral("f.xml"));
    EXPECT_EQ(RunWith(form, [&form] { Button(&form, "btnOK")->click(); }), QDialog::Accepted);
    EXPECT_EQ(Rows(form), QStringList({"X.MAC|Routine", "/csp/a.csp|CSP"}));
    EXPECT_EQ(form.Items()->topLevelItem(1)->text(2), "f.xml");
    EXPECT_EQ(form.minimumSize(), QSize(340, 270));
    EXPECT_EQ(form.maximumSize(), QSize(800, 600));
    EXPECT_FALSE(form.Items()->accessibleName().isEmpty());
}

TEST(ImportCDLForm, OKTakesUncheckedNamesOutAndCancelKeepsThem)
{
    TImportCDLForm form;
    const QList<QByteArray> names = {"Demo.A", "Demo.B", "Demo.C"};
    // No rows are added by hand here: showing the dialog lists the names itself, each as a checked
    // class row.
    form.Names = names;
    // Cancel after unchecking everything: the names stay.
    EXPECT_EQ(RunWith(form,
                      [&form] {
                          Button(&form, "btnDeselectAll")->click();
                          Button(&form, "btnCancel")->click();
                      }),
              QDialog::Rejected);
    EXPECT_EQ(form.Names, names);
    // OK with one row unchecked (the caption's case does not matter) takes that name out.
    EXPECT_EQ(RunWith(form,
                      [&form] {
                          // The cancelled run left everything unchecked, yet all three rows are
                          // back and checked, so each showing builds the list anew from Names.
                          EXPECT_EQ(Rows(form), QStringList({"Demo.A|Class", "Demo.B|Class", "Demo.C|Class"}));
                          EXPECT_TRUE(form.IsChecked(0) && form.IsChecked(1) && form.IsChecked(2));
                          form.Items()->topLevelItem(1)->setText(0, QStringLiteral("DEMO.b"));
                          form.Items()->topLevelItem(1)->setCheckState(0, Qt::Unchecked);
                          Button(&form, "btnOK")->click();
                      }),
              QDialog::Accepted);
    // DEMO.b matches Demo.B and takes it out; the other two keep their spelling and order.
    EXPECT_EQ(form.Names, QList<QByteArray>({"Demo.A", "Demo.C"}));
    // OK with every row unchecked empties the names; Select All brings the checks back.
    EXPECT_EQ(RunWith(form,
                      [&form] {
                          Button(&form, "btnDeselectAll")->click();
                          Button(&form, "btnSelectAll")->click();
                          // Only Demo.A and Demo.C are left from the run before, so row 1 is the
                          // last row.
                          EXPECT_TRUE(form.IsChecked(1));
                          Button(&form, "btnDeselectAll")->click();
                          Button(&form, "btnOK")->click();
                      }),
              QDialog::Accepted);
    EXPECT_TRUE(form.Names.isEmpty());
}

TEST(ExportOptionsForm, TheItemKindRenamesTheOptionsAndKeepsTheChoice)
{
    TExportOptionsForm form;
    EXPECT_EQ(form.windowTitle(), "Export Options");
    EXPECT_EQ(form.ItemIndex(), 0);
    // Picks the second option, which is not the default, so that the loop can tell a kept choice
    // from one reset to 0.
    form.SetItemIndex(1);
    const struct
    {
        int kind;
        const char *first, *second;
    } kinds[] = {{0, "All Routines Into Single File", "Each Routine Into Separate File"},
                 {1, "All Classes Into Single File", "Each Class Into Separate File"},
                 {2, "All Globals Into Single File", "Each Global Into Separate File"},
                 {3, "All CSP Files Into Single File", "Each CSP File Into Separate File"}};
    for (const auto &k : kinds) {
        form.SetItemKind(k.kind);
        EXPECT_EQ(form.Group()->Items(), QStringList({k.first, k.second}));
        EXPECT_EQ(form.ItemIndex(), 1);
        EXPECT_TRUE(form.OneFilePerItem());
        EXPECT_EQ(form.ItemKind(), k.kind);
    }
    // A kind outside 0 to 3 leaves no options to choose from, but the number itself is still kept.
    form.SetItemKind(7);
    EXPECT_EQ(form.Group()->Count(), 0);
    EXPECT_EQ(form.ItemKind(), 7);

    TExportClassFormatForm format;
    EXPECT_EQ(format.Group()->objectName(), "rgClassFormat");
    EXPECT_EQ(format.Group()->Items(), QStringList({"CDL", "XML"}));
    EXPECT_EQ(format.ItemIndex(), TExportClassFormatForm::cfCDL);
    EXPECT_EQ(RunWith(format,
                      [&format] {
                          // Buttons follow the order of Items, so index 1 is XML.
                          format.Group()->Button(1)->click();
                          Button(&format, "btnOK")->click();
                      }),
              QDialog::Accepted);
    EXPECT_EQ(format.ItemIndex(), TExportClassFormatForm::cfXML);
}

TEST(OverwriteForm, YesToAllOnTheFirstOfFiveQuestionsAnswersAllFive)
{
    TOverwriteForm form;
    int shown = 0;
    QStringList messages;
    // Takes the place of the plain modal call inside Ask: it counts the showings, notes the
    // question and presses Yes to All.
    const auto run = [&](QDialog *dialog) {
        ++shown;
        messages << form.MessageLabel()->text();
        EXPECT_EQ(dialog->windowTitle(), "Tolvan Developer");
        return RunWith(*dialog, [&form] { Button(&form, "btnYesToAll")->click(); });
    };
    std::vector<std::unique_ptr<TCacheClass>> classes;
    for (const char *name : {"Demo.A", "Demo.B", "Demo.C", "Demo.D", "Demo.E"}) {
        classes.push_back(std::make_unique<TCacheClass>());
        classes.back()->SetName(name);
    }
    TCDLImport hooks;
    // Every class counts as existing, so each of the five would need an answer before it is
    // imported.
    hooks.ClassExists = [](const QByteArray &) { return true; };
    hooks.AskOverwrite = [&](const QByteArray &name) {
        return form.Ask(QStringLiteral("Tolvan Developer"),
                        QStringLiteral("Class '%1' already exists. Overwrite it?").arg(QString::fromLatin1(name)), run);
    };
    QList<QByteArray> imported;
    hooks.Import = [&imported](std::unique_ptr<TCacheClass> cls, bool) { imported << cls->Name; };
    // Returns the full list, like a user who accepts the choice of classes unchanged.
    hooks.ChooseClasses = [](const QList<QByteArray> &names) { return std::optional<QList<QByteArray>>(names); };
    int answer = OverwriteAnswer::Ask;
    ImportCDLClasses(std::move(classes), 5, hooks, answer);
    // One showing against five imports: the answer given for Demo.A also covers Demo.B to Demo.E.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(messages, QStringList{"Class 'Demo.A' already exists. Overwrite it?"});
    EXPECT_EQ(imported.size(), 5);

    // Each button answers its code; Escape is Cancel.
    const struct
    {
        const char *button;
        int answer;
    } buttons[] = {{"btnYes", OverwriteAnswer::Yes}, {"btnNo", OverwriteAnswer::No}, {"btnCancel", OverwriteAnswer::Cancel}};
    // The same form has just answered Yes to All, and each new question must still return the
    // button pressed for it.
    for (const auto &b : buttons)
        EXPECT_EQ(form.Ask(QStringLiteral("t"), QStringLiteral("m"),
                           [&](QDialog *dialog) { return RunWith(*dialog, [&] { Button(&form, b.button)->click(); }); }),
                  b.answer)
            << b.button;
    // QDialog calls reject() on Escape, so this stands for the key press.
    EXPECT_EQ(form.Ask(QStringLiteral("t"), QStringLiteral("m"),
                       [&](QDialog *dialog) { return RunWith(*dialog, [dialog] { dialog->reject(); }); }),
              OverwriteAnswer::Cancel);
    EXPECT_EQ(form.size(), QSize(420, 150));
    // As the default button, Yes is what Enter presses.
    EXPECT_TRUE(Button(&form, "btnYes")->isDefault());
}

} // namespace
