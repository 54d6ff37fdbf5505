// The Form Wizard's pages and the lookup options dialog over services of a test: the checks of
// the first page, Back from the property page, ticks in the tree, the lookup dialog's messages
// and query fields, Finish with its settings coming back on the next run.
#include "formdesign/view/formwizardform.h"

#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/radiogroup.h"
#include "unnamedcontrols.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>

namespace {

// Builds the canned answers that stand in for a server. The lambdas capture nothing, so the
// fixture can keep the struct for its whole life. The classes are chosen by case: Demo.Person has
// plain, dated and object properties, Demo.Address feeds the expansion of Home, Demo.Hidden has
// nothing the wizard accepts, and Demo.Kind has two queries. Changing a name or count here shifts
// the numbers the tests expect.
TWizardServices DemoServices()
{
    TWizardServices s;
    s.Classes = {"Demo.Person", "Demo.Address", "Demo.Hidden", "Demo.Kind", "%Library.String", "%Library.Date"};
    s.DataTypes = {"%Library.String", "%Library.Date", "%CacheString"};
    // One existing class is enough: the form name Demo.Person collides, while User.PersonForm is
    // free.
    s.ClassExists = [](const QByteArray &name) { return name == "Demo.Person"; };
    // The return type is spelled out because a lambda cannot deduce one from the braced lists
    // below.
    s.Properties = [](const QByteArray &cls) -> QList<TFormWizardProperty> {
        if (cls == "Demo.Person")
            return {{"Name", "%Library.String", pcNone, "Full name"},
                    {"DOB", "%Library.Date", pcNone, {}},
                    {"Home", "Demo.Address", pcNone, {}}};
        // Home has this class as its type, so expanding Home in the tree yields City and Zip, the
        // two children the tick test counts.
        if (cls == "Demo.Address")
            return {{"City", "%Library.String", pcNone, {}}, {"Zip", "%Library.String", pcNone, {}}};
        // The list is not empty, yet the wizard must report no properties to use, so the test
        // shows that %Id does not count as a choice.
        if (cls == "Demo.Hidden")
            return {{"%Id", "%Library.Integer", pcNone, {}}};
        return {};
    };
    s.QueryClasses = [] { return QByteArrayList{"Demo.Kind", "Demo.Person"}; };
    s.Queries = [](const QByteArray &cls) {
        return cls == "Demo.Kind" ? QByteArrayList{"Extent", "ByCode"} : QByteArrayList{"Extent"};
    };
    // Names without types, unlike the name:type pairs of RowSpec below; the lookup dialog has to
    // read both shapes.
    s.ExtentQuerySpec = [](const QByteArray &cls) { return cls == "Demo.Kind" ? QByteArray("Code,Name") : QByteArray(); };
    s.RowSpec = [](const QByteArray &, const QByteArray &query) {
        return query == "ByCode" ? QByteArray("ID:%String,Code:%String,Name:%String") : QByteArray();
    };
    return s;
}

// Each test gets a fresh fixture, so ticks, pages and collected messages do not carry over.
// Wizards take services and settings from here, and their message boxes are answered by the
// responder without waiting for a user.
class FormWizardPages : public ::testing::Test
{
protected:
    void SetUp() override
    {
        settings.Load();
        SetMessageBoxResponder([this](QMessageBox &box) {
            messages << box.text();
            // Yes where the box offers it, otherwise Ok, so a question is always confirmed and a
            // plain notice dismissed.
            return int(box.standardButtons() & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
        });
    }
    // The responder captures this fixture, so it must go before the fixture is destroyed; a later
    // box would otherwise call into a dead object.
    void TearDown() override { SetMessageBoxResponder(nullptr); }

    // Looks up by object name and type together and gives null when either differs, so renaming a
    // control in a form means changing the string in these tests.
    template <class T> static T *Child(QWidget &w, const char *name) { return w.findChild<T *>(QString::fromLatin1(name)); }
    static void Next(TWizardForm &w) { Child<QPushButton>(w, "btnNext")->click(); }
    // Toggles rather than sets: a second call on the same path takes the tick away, and a
    // partially checked item becomes checked.
    static void Tick(TWizardForm &w, const QByteArray &path)
    {
        QTreeWidgetItem *item = w.ItemOf(path);
        // A fatal assertion leaves only this helper; the calling test runs on.
        ASSERT_NE(item, nullptr) << path.data();
        item->setCheckState(0, item->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
    }
    static void FirstPage(TWizardForm &w, const QString &data, const QString &form)
    {
        Child<QComboBox>(w, "cmbClassname")->setEditText(data);
        Child<QLineEdit>(w, "edtFormClassName")->setText(form);
    }

    TWizardServices services = DemoServices();
    TVRegistry settings;
    QStringList messages;
};

TEST_F(FormWizardPages, TheFirstPageChecksItsNamesAndBackReturnsToIt)
{
    TWizardForm w(services, settings);
    EXPECT_EQ(w.PageName(), "Page1");
    EXPECT_FALSE(Child<QPushButton>(w, "btnBack")->isEnabled());
    const struct
    {
        // Each row has a single thing wrong, so the expected message does not depend on which
        // field is checked first.
        const char *data, *form, *message;
    } refused[] = {{"Demo.Person", "", "Form class name must be specified!"},
                   {"Demo.Person", "Demo.Person", "Class with the same name is already exist!"},
                   {"", "User.PersonForm", "Class name must be specified!"}};
    for (const auto &r : refused) {
        FirstPage(w, QString::fromLatin1(r.data), QString::fromLatin1(r.form));
        try {
            // click() runs the connected slot before it returns, so the refusal reaches the catch
            // below as an exception.
            Next(w);
            ADD_FAILURE() << "no error for " << r.message;
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(r.message));
        }
        EXPECT_EQ(w.PageName(), "Page1");
    }

    // A class without usable properties says so and keeps the page.
    FirstPage(w, QStringLiteral("Demo.Hidden"), QStringLiteral("User.PersonForm"));
    // Unlike the three refusals above, this one arrives as a message box. The exact comparison of
    // messages also shows that the earlier ones opened no box.
    Next(w);
    EXPECT_EQ(messages, QStringList{"Class Demo.Hidden has no properties to use in Form Wizard."});
    EXPECT_EQ(w.PageName(), "Page1");

    FirstPage(w, QStringLiteral("Demo.Person"), QStringLiteral("User.PersonForm"));
    Next(w);
    EXPECT_EQ(w.PageName(), "Page3");
    Child<QPushButton>(w, "btnBack")->click();
    EXPECT_EQ(w.PageName(), "Page1");
}

TEST_F(FormWizardPages, TicksExpandAndFollowTheModelAndNoneKeepsThePage)
{
    TWizardForm w(services, settings);
    FirstPage(w, QStringLiteral("Demo.Person"), QStringLiteral("User.PersonForm"));
    Next(w);
    // The first Next reached Page3; this one is refused because nothing is ticked yet.
    Next(w);
    EXPECT_EQ(messages, QStringList{"No selected properties!"});
    EXPECT_EQ(w.PageName(), "Page3");

    QTreeWidgetItem *home = w.ItemOf("Home");
    ASSERT_NE(home, nullptr);
    Tick(w, "Home");
    EXPECT_EQ(home->checkState(0), Qt::Unchecked) << "an unexpanded object property takes no tick";
    home->setExpanded(true);
    // Stops here if the children were not loaded, since the path Home.City would then find no
    // item.
    ASSERT_EQ(home->childCount(), 2);
    Tick(w, "Home.City");
    // City is ticked and Zip is not, so the parent shows the state between.
    EXPECT_EQ(home->checkState(0), Qt::PartiallyChecked);
    Tick(w, "Name");
    Next(w);
    EXPECT_EQ(w.PageName(), "Page4");
    auto *fields = Child<QListWidget>(w, "lbFields");
    ASSERT_EQ(fields->count(), 2);
    // Home.City was ticked before Name, yet Name comes first: the list follows the order of the
    // properties, not of the ticks.
    EXPECT_EQ(fields->item(0)->text(), "Name");
    EXPECT_EQ(fields->item(1)->text(), "Home.City");
    // Down on the first: the order of the next pages follows.
    fields->setCurrentRow(0);
    // Name and Home.City change places, and Fields() below must give Home.City first.
    Child<QPushButton>(w, "sbDown")->click();
    Next(w);
    EXPECT_EQ(w.PageName(), "Page5");
    ASSERT_EQ(w.Fields().size(), 2);
    EXPECT_EQ(w.Fields()[0].Name, "Home.City");
}

TEST_F(FormWizardPages, LookupOptionsListQueryFieldsAndRaiseTheirMessages)
{
    TLookupOptionsForm dialog(services);
    dialog.SetQuery({});
    auto *cls = Child<QComboBox>(dialog, "cmbQueryClass");
    auto *query = Child<QComboBox>(dialog, "cmbQueryName");
    auto *id = Child<QComboBox>(dialog, "cmbIdField");
    auto *lookup = Child<QComboBox>(dialog, "cmbLookupField");
    EXPECT_EQ(cls->count(), 2);
    EXPECT_FALSE(query->isEnabled());
    // The calls below fill in one more part each time. With everything empty the class is
    // reported, then the query, then the lookup field, which fixes the order of the checks.
    const auto expectRefused = [&](const char *message) {
        try {
            Child<QPushButton>(dialog, "btnOK")->click();
            ADD_FAILURE() << "no error for " << message;
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), QString::fromLatin1(message));
        }
    };
    expectRefused("Query class must be specified!");
    dialog.SetQuery({"Demo.Kind", {}, {}, {}});
    expectRefused("Query name must be specified!");
    dialog.SetQuery({"Demo.Kind", "Extent", {}, {}});
    // Extent's specification is Code,Name and the dialog adds ID, making three.
    EXPECT_EQ(lookup->count(), 3) << "Code, Name and ID";
    EXPECT_EQ(id->itemText(0), QString()) << "the id field may stay empty";
    expectRefused("Lookup field must be specified!");

    dialog.SetQuery({"Demo.Kind", "ByCode", "Name", "ID"});
    // ByCode already lists ID beside Code and Name, so the count stays three; adding ID a second
    // time would give four.
    EXPECT_EQ(lookup->count(), 3);
    // The parentheses keep the commas inside the braces from splitting the macro's arguments.
    EXPECT_EQ(dialog.Query(), (TLookupQuery{"Demo.Kind", "ByCode", "Name", "ID"}));
    Child<QPushButton>(dialog, "btnClear")->click();
    EXPECT_EQ(dialog.Query(), TLookupQuery());
    EXPECT_FALSE(lookup->isEnabled());
}

TEST_F(FormWizardPages, FinishBuildsTheFormAndTheOptionsComeBackNextTime)
{
    {
        // The inner block destroys this wizard before the settings are read back, so the second
        // one can learn the choices from storage alone.
        TWizardForm w(services, settings);
        // A fixed 6 per character keeps the layout independent of installed fonts: the nine
        // characters of Full name measure 54.
        w.TextWidth = [](const QString &text) { return int(text.size()) * 6; };
        FirstPage(w, QStringLiteral("Demo.Person"), QStringLiteral("User.PersonForm"));
        Next(w);
        Tick(w, "Name");
        Tick(w, "DOB");
        Next(w);
        Next(w);
        // Page5: the caption of the first field.
        auto *caption = Child<QLineEdit>(w, "edtCaption");
        EXPECT_EQ(caption->text(), "Full name");
        caption->setText(QStringLiteral("Name"));
        // setText does not emit textEdited, which Qt keeps for typing by the user, so the signal
        // is sent by hand.
        emit caption->textEdited(caption->text());
        Next(w);
        // Page6: labels on top, buttons on the right.
        Child<TRadioGroup>(w, "rgLabelPlacement")->Button(1)->click();
        Child<QComboBox>(w, "cmbMBPosition")->setCurrentIndex(1);
        Next(w);
        EXPECT_EQ(w.PageName(), "Page7");
        // On the last page the Cancel button takes the role of Finish, hence the name.
        auto *finish = Child<QPushButton>(w, "btnCancel");
        EXPECT_EQ(finish->text(), "Finish");
        finish->click();
        EXPECT_EQ(w.result(), QDialog::Accepted);
        ASSERT_TRUE(w.Result());
        // One assignment for each ticked property in field order, then the closing quit. The
        // control names are edt plus the property name.
        EXPECT_EQ(w.Result()->LoadCode,
                  TByteLines({" s ..edtName.Text=ObjectRef.Name", " s ..edtDOB.Text=ObjectRef.DOB", " q"}));
        EXPECT_NE(w.Result()->Form.Find("lblName"), nullptr);
        // The caption typed on Page5 has to win over the description Full name from the services.
        EXPECT_EQ(w.Result()->Form.Find("lblName")->Property("Caption")->Value.StringBytes(), "Name");
    }
    // A new registry object is loaded, so values held only in the fixture's settings would not be
    // seen.
    TVRegistry reread;
    reread.Load();
    const TWizardOptions options = TWizardOptions::Read(reread);
    EXPECT_EQ(options.LabelPlacement, 1);
    EXPECT_EQ(options.MBPosition, 1);
    TWizardForm again(services, reread);
    EXPECT_EQ(Child<TRadioGroup>(again, "rgLabelPlacement")->ItemIndex(), 1);
}

TEST_F(FormWizardPages, EveryControlOfEveryPageIsNamed)
{
    TWizardForm w(services, settings);
    w.show();
    FirstPage(w, QStringLiteral("Demo.Person"), QStringLiteral("User.PersonForm"));
    // Six passes cover Page1 and Page3 to Page7. The check stands before Next, so the first page
    // is included.
    for (int page = 0; page < 6; ++page) {
        // Without a tick Next would keep Page3, and the later pages would never be examined.
        if (w.PageName() == "Page3")
            Tick(w, "Name");
        EXPECT_EQ(Unnamed(&w), QStringList()) << w.PageName().toStdString();
        Next(w);
    }
    TLookupOptionsForm dialog(services);
    dialog.show();
    EXPECT_EQ(Unnamed(&dialog), QStringList());
}

TEST_F(FormWizardPages, CancelAsksBeforeLeaving)
{
    TWizardForm w(services, settings);
    w.show();
    Child<QPushButton>(w, "btnCancel")->click();
    EXPECT_EQ(messages, QStringList{"Are you sure you want to exit Form Wizard?"});
    // Means something only because the form was shown above; a form never shown is not visible
    // either.
    EXPECT_FALSE(w.isVisible());
}

} // namespace
