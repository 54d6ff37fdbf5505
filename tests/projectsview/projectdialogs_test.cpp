// The project's small dialogs: their frames and names, the OK rules, the class list's filter from
// the studio's classes, and the server pick lists against the development server.

#include "projects/project_fixture.h"
#include "projects/view/projectdialogs.h"
#include "projectsview/widgetrows.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace projecttest;
using namespace viewtest;

namespace {

// The rows that a test put on the server (they all hold "PL").
QStringList Ours(const QListWidget *list) { return Rows(list).filter(QStringLiteral("PL")); }

// Types into a filter box as a user does, one key at a time, or erases it with backspaces.
void Type(QLineEdit *box, const QString &text) { QTest::keyClicks(box, text); }
void Erase(QLineEdit *box)
{
    while (!box->text().isEmpty())
        QTest::keyClick(box, Qt::Key_Backspace);
}

// Every widget a user works with in the dialog, and whether each has an accessible name.
void ExpectNamedControls(const QDialog &dialog)
{
    for (QWidget *w : dialog.findChildren<QWidget *>()) {
        if (qobject_cast<QLabel *>(w) || !w->focusPolicy() || w->objectName() == QLatin1String("qt_scrollarea_viewport"))
            continue;
        if (w->parentWidget() != &dialog)
            continue; // parts inside a control (scroll bars, viewports)
        EXPECT_FALSE(w->accessibleName().isEmpty()) << dialog.objectName().toStdString() << " "
                                                    << w->objectName().toStdString();
    }
}

struct DialogCase
{
    const char *caption;
    QStringList controls;
};

TEST(ProjectDialogs, CaptionsControlsAndTheirNames)
{
    TMConnect offline; // the dialogs only keep it until they are shown
    std::vector<std::pair<std::unique_ptr<TProjectDialog>, DialogCase>> dialogs;
    dialogs.emplace_back(std::make_unique<TFrmCacheClassList>(nullptr),
                         DialogCase{"Добавить класс", {"CLS", "EditFiltrClass"}});
    dialogs.emplace_back(std::make_unique<TFrmCacheProjectList>(offline),
                         DialogCase{"Открыть проект", {"PRJ", "DescriptionProject", "EditFiltrProject"}});
    dialogs.emplace_back(std::make_unique<TFrmCacheRoutineList>(offline),
                         DialogCase{"Добавить *.MAC", {"MAC", "EditFiltrRoutine"}});
    dialogs.emplace_back(std::make_unique<TFrmCacheGlobalList>(offline), DialogCase{"Добавить  глобал", {"GBL"}});
    dialogs.emplace_back(std::make_unique<TNewLocaleForm>(), DialogCase{"Add New Locale", {"edtLocaleName"}});
    dialogs.emplace_back(std::make_unique<TStringResourceForm>(),
                         DialogCase{"String resource editor", {"edtId", "edtValue"}});
    for (auto &[dialog, c] : dialogs) {
        const std::string name = dialog->objectName().toStdString();
        EXPECT_EQ(dialog->windowTitle(), QString::fromUtf8(c.caption)) << name;
        for (const QString &control : c.controls) {
            auto *w = dialog->findChild<QWidget *>(control);
            ASSERT_NE(w, nullptr) << name << " " << control.toStdString();
            EXPECT_FALSE(w->accessibleName().isEmpty()) << name << " " << control.toStdString();
        }
        EXPECT_EQ(dialog->btnOK->text(), QStringLiteral("&OK"));
        EXPECT_TRUE(dialog->btnOK->isDefault()) << name;
        EXPECT_EQ(dialog->btnCancel->text(), QStringLiteral("&Cancel"));
        ExpectNamedControls(*dialog);
    }
}

TEST(ProjectDialogs, StringDialogNeedsAnIdAndCancelAlwaysCloses)
{
    TStringResourceForm form;
    form.SetValues("", "Hello");
    form.show();
    EXPECT_EQ(form.focusWidget(), form.edtId);
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    QTest::keyClick(form.edtValue, Qt::Key_Return); // the default button by key
    EXPECT_TRUE(form.isVisible());
    EXPECT_NE(form.result(), QDialog::Accepted);

    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Rejected);

    form.SetValues("greeting", S("Привет"));
    form.show();
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.Id(), "greeting");
    EXPECT_EQ(form.Value(), S("Привет"));

    // A table's line is the id, "=" and the text: the id box takes no "=", typed or set.
    form.SetValues("", "");
    form.show();
    QTest::keyClicks(form.edtId, QStringLiteral("a=b"));
    EXPECT_EQ(form.edtId->text(), QStringLiteral("ab"));
    form.edtId->setText(QStringLiteral("x=y"));
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_TRUE(form.isVisible());
    QTest::mouseClick(form.btnCancel, Qt::LeftButton);
}

TEST(ProjectDialogs, LocaleDialogGivesWhatWasTyped)
{
    TNewLocaleForm form;
    form.SetLocaleName("old");
    form.SetLocaleName("");
    form.show();
    Type(form.edtLocaleName, QStringLiteral("de"));
    QTest::mouseClick(form.btnOK, Qt::LeftButton);
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(form.LocaleName(), "de");
}

TEST(ProjectDialogs, ClassListShowsEveryClassUntilAFilterIsTypedAndKeepsItsList)
{
    const QList<QByteArray> known = {"%Library.Persistent", "Demo.Person", "Demo.Company", "User.Main"};
    int reads = 0;
    TFrmCacheClassList dialog([&] {
        ++reads;
        return known;
    });
    dialog.SetClassNames(known);
    dialog.show();
    EXPECT_EQ(Rows(dialog.CLS), (QStringList{"%Library.Persistent", "Demo.Person", "Demo.Company", "User.Main"}));

    Type(dialog.EditFiltrClass, QStringLiteral("DEMO.p"));
    EXPECT_EQ(Rows(dialog.CLS), QStringList{"Demo.Person"});
    EXPECT_GT(reads, 0);
    Erase(dialog.EditFiltrClass);
    EXPECT_EQ(Rows(dialog.CLS), (QStringList{"Demo.Person", "Demo.Company", "User.Main"}));

    // Several rows can be picked; the list stays as it was when the dialog is shown again.
    dialog.CLS->item(0)->setSelected(true);
    dialog.CLS->item(2)->setSelected(true);
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.SelectedNames(), (QList<QByteArray>{"Demo.Person", "User.Main"}));
    dialog.show();
    EXPECT_EQ(Rows(dialog.CLS), (QStringList{"Demo.Person", "Demo.Company", "User.Main"}));
}

class PickListDialogs : public PickListServerTest
{
};

TEST_F(PickListDialogs, ProjectListFiltersByNameOrDescriptionAndShowsTheDescription)
{
    TFrmCacheProjectList dialog(Conn());
    dialog.show();
    EXPECT_EQ(Ours(dialog.PRJ), (QStringList{"%PLHidden", "PLShop"}));
    EXPECT_TRUE(dialog.SelectedName().isEmpty());

    // An emptied filter hides the '%' names; the others stay.
    Type(dialog.EditFiltrProject, QStringLiteral("x"));
    Erase(dialog.EditFiltrProject);
    EXPECT_EQ(Ours(dialog.PRJ), QStringList{"PLShop"});

    // Found by its description only; the first row is selected and described.
    Type(dialog.EditFiltrProject, QStringLiteral("INVOICE"));
    EXPECT_EQ(Rows(dialog.PRJ), QStringList{"PLShop"});
    EXPECT_EQ(dialog.SelectedName(), "PLShop");
    EXPECT_EQ(dialog.DescriptionProject->toPlainText(), QStringLiteral("Orders and Invoices"));

    Erase(dialog.EditFiltrProject);
    Type(dialog.EditFiltrProject, QStringLiteral("%plh"));
    EXPECT_EQ(Rows(dialog.PRJ), QStringList{"%PLHidden"});
    EXPECT_EQ(dialog.DescriptionProject->toPlainText(), QString());
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(dialog.SelectedName(), "%PLHidden");

    // Shown again with the filter still in its box, the list follows the box.
    dialog.show();
    EXPECT_EQ(Rows(dialog.PRJ), QStringList{"%PLHidden"});
    Erase(dialog.EditFiltrProject);
    dialog.hide();
    dialog.show();
    const int shop = Rows(dialog.PRJ).indexOf(QStringLiteral("PLShop"));
    ASSERT_GE(shop, 0);
    QTest::mouseClick(dialog.PRJ->viewport(), Qt::LeftButton, {},
                      dialog.PRJ->visualItemRect(dialog.PRJ->item(shop)).center());
    EXPECT_EQ(dialog.SelectedName(), "PLShop");
    EXPECT_EQ(dialog.DescriptionProject->toPlainText(), QStringLiteral("Orders and Invoices"));
}

TEST_F(PickListDialogs, RoutineListOffersARoutineOncePerKindAndFiltersByName)
{
    TFrmCacheRoutineList dialog(Conn());
    dialog.show();
    // Every name on the first showing, '%' ones too; Basic routines and stale ^rINT entries never.
    EXPECT_EQ(Ours(dialog.MAC), (QStringList{"%PLSys.MAC", "PLBoth.MAC", "PLBoth.INT", "PLIntOnly.INT"}));
    Type(dialog.EditFiltrRoutine, QStringLiteral("both"));
    EXPECT_EQ(Rows(dialog.MAC), (QStringList{"PLBoth.MAC", "PLBoth.INT"}));
    dialog.MAC->selectAll();
    QTest::mouseClick(dialog.btnOK, Qt::LeftButton);
    EXPECT_EQ(dialog.SelectedNames(), (QList<QByteArray>{"PLBoth.MAC", "PLBoth.INT"}));
    Erase(dialog.EditFiltrRoutine);
    EXPECT_EQ(Ours(dialog.MAC), (QStringList{"PLBoth.MAC", "PLBoth.INT", "PLIntOnly.INT"}));
}

TEST_F(PickListDialogs, GlobalListShowsTheNamespacesGlobalsWithACaret)
{
    TFrmCacheGlobalList dialog(Conn());
    dialog.show();
    const QStringList rows = Rows(dialog.GBL);
    EXPECT_TRUE(rows.contains(QStringLiteral("^PLGlobal")));
    for (const QString &row : rows)
        EXPECT_TRUE(row.startsWith('^')) << row.toStdString();
    Conn().Execute("Kill ^PLGlobal");
    dialog.hide();
    dialog.show();
    EXPECT_FALSE(Rows(dialog.GBL).contains(QStringLiteral("^PLGlobal")));
}

} // namespace
