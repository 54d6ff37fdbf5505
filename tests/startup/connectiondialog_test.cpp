/*
 * Drives the connection dialog and its alias editor through their widgets and compares what they
 * show, return and store. The fixture gives a test its own settings directory and answers message
 * boxes itself. Most tests put aliases or keys into that file first, build the form, click a
 * button, and then read the file through a newly opened settings object. The editor is modal, so
 * the code that fills it in has to be queued before the click that opens it. The editor's mode
 * test and the table of defaults need no stored data.
 */
#include "startup/aliaseditor.h"
#include "startup/connectiondialog.h"

#include "platform/gui/messageboxes.h"
#include "platform/settingsfile.h"

#include "support/scopedenvdir.h"
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <pwd.h>
#include <unistd.h>

namespace {

// Aliases are child groups of this group, while LastAlias and LastLogon are plain keys beside
// them. Deleting an alias must therefore remove its own child group and leave this one in place.
const QString aliasesGroup = "KVTRNCLI/Aliases";

// A fresh settings file per test; message boxes are recorded and answered with `answer`.
class ConnectionDialogTest : public ::testing::Test
{
protected:
    // The responder reads `answer` when a box comes up, not when it is installed, so a test can
    // switch from No to Yes between two clicks.
    void SetUp() override
    {
        // A fatal failure in SetUp makes gtest skip the test body, so no test goes on without a
        // directory of its own.
        ASSERT_TRUE(dir.isValid());
        SetMessageBoxResponder([this](QMessageBox &box) {
            messages << box.text();
            return int(answer);
        });
    }
    // The responder captured `this`, so it has to be dropped before the fixture object is
    // destroyed.
    void TearDown() override { SetMessageBoxResponder({}); }

    // ASSERT_TRUE returns from the enclosing function, which is why this returns void. A failed
    // save ends Seed but not the test that called it.
    static void Seed(const TAlias &alias) { ASSERT_TRUE(TConForm::SaveAlias(alias)); }
    // Writes a key behind the dialog's back, to tell later what the dialog wrote itself. The sync
    // puts the value in the file before anything else opens it.
    static void SetStored(const QString &key, const QString &value)
    {
        auto settings = OpenSettingsFile();
        settings->setValue(aliasesGroup + "/" + key, value);
        settings->sync();
    }
    // Keys inside an alias work too, as in "Alpha/Host". A missing key gives an invalid QVariant
    // whose toString() is empty, so comparing with "" does not tell a missing value from an empty
    // one.
    static QVariant Stored(const QString &key) { return OpenSettingsFile()->value(aliasesGroup + "/" + key); }
    // childGroups() leaves out plain keys, so LastAlias and LastLogon do not turn up as aliases.
    static QStringList StoredAliases()
    {
        auto settings = OpenSettingsFile();
        settings->beginGroup(aliasesGroup);
        return settings->childGroups();
    }
    // Returns the raw bytes, whatever key they belong to. A file that cannot be opened gives an
    // empty array, so a check that something is absent also needs a check that the result is not
    // empty.
    static QByteArray FileBytes()
    {
        QFile file(SettingsFilePath());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // The labels are numbered in the order address, host, port, namespace, time-out. The expected
    // lists in the tests rely on that order.
    static QStringList Labels(const TConForm &form)
    {
        QStringList texts;
        for (int i = 0; i < 5; ++i)
            texts << form.DescriptionLabel(i)->text();
        return texts;
    }
    static QStringList ComboItems(const TConForm &form)
    {
        QStringList items;
        for (int i = 0; i < form.AliasCB()->count(); ++i)
            items << form.AliasCB()->itemText(i);
        return items;
    }
    // Runs `act` on the modal dialog that the next statement opens.
    static void WhenModal(std::function<void(QWidget *)> act)
    {
        // A zero timer fires once an event loop runs, and here that is the loop of the modal
        // dialog. Call this before the click that opens the dialog, because that click does not
        // return until the dialog is closed.
        QTimer::singleShot(0, [act] { act(QApplication::activeModalWidget()); });
    }
    static void FillEditor(QWidget *modal, const TAlias &alias)
    {
        auto *editor = qobject_cast<TEditForm *>(modal);
        ASSERT_NE(editor, nullptr);
        // In edit mode the name belongs to the stored alias, so alias.Name is ignored and callers
        // may leave it empty.
        if (!editor->EditMode())
            editor->AliasEdit()->setText(alias.Name);
        editor->AddressEdit()->setText(alias.Address);
        editor->HostEdit()->setText(alias.Host);
        editor->PortEdit()->setText(alias.Port);
        editor->NamespaceEdit()->setText(alias.Namespace);
        editor->TimeOutEdit()->setText(alias.TimeOut);
        // Accepted values close the editor here, which ends its event loop and lets the click that
        // opened it return.
        editor->OkButton()->click();
    }

    testsupport::ScopedEnvDir dir{"XDG_CONFIG_HOME"};
    QStringList messages;
    QMessageBox::StandardButton answer = QMessageBox::Yes;

    // Alpha has a value in each field. Beta leaves address and time-out empty, which the tests
    // need for the "not set" captions and for the default of 10 minutes.
    const TAlias alpha{"Alpha", "10.0.0.1", "alpha.local", "1972", "USER", "5"};
    const TAlias beta{"Beta", "", "beta.local", "56773", "SAMPLES", ""};
};

TEST_F(ConnectionDialogTest, WithoutAliasesOpensOnUserConnectAndProposesTheSystemUser)
{
    TConForm form;
    form.show();
    EXPECT_EQ(form.PageControl()->currentWidget(), form.UserConnectPage());
    EXPECT_FALSE(form.AliasCB()->isEnabled());
    EXPECT_FALSE(form.DescriptionLabel(0)->isEnabled());
    EXPECT_TRUE(form.NewButton()->isEnabled()); // the way to the first alias stays open
    EXPECT_EQ(form.AliasCB()->count(), 0);
    // The proposed login is the account name of the effective user ID, looked up in the password
    // database. getpwuid returns null when there is no entry, hence the check before pw_name is
    // read.
    const passwd *user = getpwuid(geteuid());
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(form.LoginEdit()->text(), QString::fromLocal8Bit(user->pw_name));
    EXPECT_EQ(form.Login(), form.LoginEdit()->text());
    EXPECT_EQ(form.PasswordEdit()->echoMode(), QLineEdit::Password);
}

TEST_F(ConnectionDialogTest, WithAliasesSelectsLastAliasOrTheFirst)
{
    // Beta is saved before Alpha, so the expected order Alpha, Beta cannot come from the order of
    // saving.
    Seed(beta);
    Seed(alpha);
    SetStored("LastLogon", "ann");
    const struct
    {
        const char *lastAlias;
        // The expected combo index. A remembered name that no longer exists ("Gone") and an empty
        // one both fall back to index 0.
        int selected;
    } cases[] = {{"Beta", 1}, {"Gone", 0}, {"", 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.lastAlias);
        SetStored("LastAlias", c.lastAlias);
        // A new form for each round, built after LastAlias has been changed, so that it starts
        // from the value just stored.
        TConForm form;
        form.show();
        EXPECT_EQ(form.PageControl()->currentWidget(), form.ConnectionsPage());
        EXPECT_TRUE(form.AliasCB()->isEnabled());
        EXPECT_EQ(ComboItems(form), QStringList({"Alpha", "Beta"}));
        EXPECT_EQ(form.AliasCB()->currentIndex(), c.selected);
        const TAlias &shown = c.selected ? beta : alpha;
        EXPECT_EQ(Labels(form), QStringList({shown.Address, shown.Host, shown.Port, shown.Namespace, shown.TimeOut}));
        EXPECT_EQ(form.LoginEdit()->text(), "ann");
    }
    // Choosing another alias shows its values.
    TConForm form;
    // The last round stored an empty LastAlias, so this form opens on Alpha and moving to index 1
    // is a real change of selection.
    form.show();
    form.AliasCB()->setCurrentIndex(1);
    EXPECT_EQ(Labels(form), QStringList({"", "beta.local", "56773", "SAMPLES", ""}));
    // Each value is announced once, with its caption: an empty one says it is not set, and the
    // time-out carries its unit, on the screen too.
    QStringList names;
    for (int i = 0; i < 5; ++i)
        names << form.DescriptionLabel(i)->accessibleName();
    EXPECT_EQ(names, QStringList({"Address not set", "Host beta.local", "Port 56773", "Namespace SAMPLES",
                                  "TimeOut not set"}));
    // Beta has no time-out and so shows no unit in its caption. Alpha's "5" is needed to see the
    // unit announced.
    form.AliasCB()->setCurrentIndex(0);
    EXPECT_EQ(form.DescriptionLabel(4)->accessibleName(), "TimeOut 5 minutes");
    QStringList units;
    // The page of a tab that is not in front counts as hidden, so isVisibleTo() alone would miss
    // the unit on the user page. That one is accepted by its parent page instead.
    for (QLabel *unit : form.findChildren<QLabel *>(QStringLiteral("TimeOutUnit")))
        if (unit->isVisibleTo(&form) || form.UserConnectPage()->isAncestorOf(unit))
            units << unit->text();
    EXPECT_EQ(units, QStringList({"minutes", "minutes"})) << "beside the alias's value and the typed one";
}

TEST_F(ConnectionDialogTest, ConnectFillsResultFieldsFromAliasOrUserPageAndNeverStoresThePassword)
{
    Seed(alpha);
    Seed(beta);
    TConForm form;
    form.show();
    // Beta's time-out is empty: TimeOut() stays "" while TimeOutMinutes() turns it into the
    // default of 10.
    form.AliasCB()->setCurrentIndex(1);
    form.LoginEdit()->setText("bob");
    form.PasswordEdit()->setText("s3cret-pw");
    form.ConnectButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(QStringList({form.AliasName(), form.Address(), form.Host(), form.Port(), form.Namespace(), form.TimeOut(),
                           form.Login(), form.Password()}),
              QStringList({"Beta", "", "beta.local", "56773", "SAMPLES", "", "bob", "s3cret-pw"}));
    EXPECT_EQ(form.TimeOutMinutes(), 10);
    EXPECT_EQ(Stored("LastAlias").toString(), "Beta");
    EXPECT_EQ(Stored("LastLogon").toString(), "bob");

    // Shown again: the fields keep their values. A typed port or time-out that is not one is
    // refused with a message and the dialog stays; empty fields take the defaults.
    form.show();
    EXPECT_EQ(form.Password(), "s3cret-pw");
    EXPECT_EQ(form.LoginEdit()->text(), "bob");
    form.PageControl()->setCurrentWidget(form.UserConnectPage());
    // The values stand in the order address, host, port, namespace, time-out. Both "x72" and "abc"
    // are wrong, but one message is expected, the one about the port, so a single click reports a
    // single problem.
    const QStringList typed{"", "db.example", "x72", "%SYS", "abc"};
    for (int i = 0; i < 5; ++i)
        form.UserEdit(i)->setText(typed[i]);
    form.ConnectButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(messages, QStringList({"The port must be a number from 1 to 65535."}));
    // Still the host of the earlier Beta connection: a refused click must not leave the result
    // fields half changed.
    EXPECT_EQ(form.Host(), "beta.local"); // the result fields are untouched
    form.UserEdit(2)->clear();
    form.UserEdit(4)->clear();
    form.ConnectButton()->click();
    EXPECT_EQ(form.result(), QDialog::Accepted);
    EXPECT_EQ(
        QStringList({form.AliasName(), form.Address(), form.Host(), form.Port(), form.Namespace(), form.TimeOut()}),
        QStringList({"", "", "db.example", "", "%SYS", ""}));
    // The text accessors give back the empty strings as typed, and the defaults appear in the
    // numeric accessors.
    EXPECT_EQ(form.PortNumber(), 7000);
    EXPECT_EQ(form.TimeOutMinutes(), 10);
    EXPECT_EQ(Stored("LastAlias").toString(), "Beta"); // not touched by a typed connection

    // That connection failed and the dialog comes back: the typed values are still in front.
    form.show();
    EXPECT_EQ(form.PageControl()->currentWidget(), form.UserConnectPage());
    EXPECT_EQ(form.UserEdit(1)->text(), "db.example");
    EXPECT_EQ(form.UserEdit(3)->text(), "%SYS");
    form.hide();

    EXPECT_FALSE(FileBytes().contains("s3cret-pw"));
    // An unreadable file would also contain no password, so this makes sure that the check above
    // had something to search.
    EXPECT_FALSE(FileBytes().isEmpty());
}

TEST_F(ConnectionDialogTest, ConnectWithNoAliasSelectedLeavesTheDialogOpen)
{
    TConForm form;
    form.show();
    form.PageControl()->setCurrentWidget(form.ConnectionsPage());
    // Password() returns the result field, not the text of the edit. It stays empty because the
    // click was not accepted.
    form.PasswordEdit()->setText("pw");
    form.ConnectButton()->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(form.Password().isEmpty());
}

TEST_F(ConnectionDialogTest, CancelWritesLastLogonFromTheFieldAndLastAliasOnlyFromConnections)
{
    Seed(alpha);
    TConForm form;
    form.show();
    form.LoginEdit()->setText("carol");
    form.ConnectButton()->click(); // Alpha, login carol
    ASSERT_EQ(Stored("LastAlias").toString(), "Alpha");

    // Both keys now differ from what the dialog used last, so whatever Cancel writes, or leaves
    // alone, can be seen in the file.
    SetStored("LastAlias", "Other");
    SetStored("LastLogon", "dave");
    form.show(); // proposes dave from the file
    form.LoginEdit()->setText("typed"); // never confirmed
    form.CancelButton()->click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    // The stored login is still the one proposed on showing, neither the unconfirmed "typed" nor
    // the earlier "carol".
    EXPECT_EQ(Stored("LastLogon").toString(), "dave");
    EXPECT_EQ(Stored("LastAlias").toString(), "Alpha"); // Connections page, alias field still Alpha

    SetStored("LastAlias", "Other");
    form.show();
    // The same cancellation from the other page: "Other" must survive, since the alias field says
    // nothing about a typed connection.
    form.PageControl()->setCurrentWidget(form.UserConnectPage());
    form.reject();
    EXPECT_EQ(Stored("LastAlias").toString(), "Other");
}

TEST_F(ConnectionDialogTest, PortAndTimeOutDefaults)
{
    // Both functions get the same text. Spaces around a number are ignored, while "12.5" is not
    // rounded but replaced by the default. The minutes are not limited here: 56773 comes back as
    // 56773.
    const struct
    {
        const char *text;
        int port, minutes;
    } cases[] = {
        {"1972", 1972, 1972}, {" 56773 ", 56773, 56773}, {"", 7000, 10}, {"port", 7000, 10}, {"12.5", 7000, 10}};
    for (const auto &c : cases) {
        EXPECT_EQ(TConForm::PortFromText(c.text), c.port) << c.text;
        EXPECT_EQ(TConForm::TimeOutFromText(c.text), c.minutes) << c.text;
    }
}

TEST_F(ConnectionDialogTest, NewConnectionSavesAndSelectsAndAsksBeforeReplacingAName)
{
    TConForm form;
    form.show();
    // Capturing the test's locals by reference works in these callbacks because the click below
    // returns after the callback has run.
    WhenModal([this](QWidget *modal) {
        EXPECT_EQ(modal->windowTitle(), "Add Alias");
        FillEditor(modal, alpha);
    });
    form.NewButton()->click();
    EXPECT_TRUE(form.AliasCB()->isEnabled());
    EXPECT_EQ(ComboItems(form), QStringList({"Alpha"}));
    EXPECT_EQ(Labels(form), QStringList({"10.0.0.1", "alpha.local", "1972", "USER", "5"}));
    EXPECT_EQ(Stored("Alpha/Host").toString(), "alpha.local");

    // A name that exists: the user is asked; No keeps the stored alias as it is.
    const TAlias again{"Alpha", "10.0.0.2", "", "1", "X", "2"};
    answer = QMessageBox::No;
    WhenModal([&](QWidget *modal) {
        // Add mode starts empty even after an earlier use.
        EXPECT_TRUE(static_cast<TEditForm *>(modal)->AliasEdit()->text().isEmpty());
        FillEditor(modal, again);
    });
    form.NewButton()->click();
    // One message in total, so saving the first Alpha asked nothing.
    EXPECT_EQ(messages, QStringList({"An alias named \"Alpha\" exists already. Replace it?"}));
    EXPECT_EQ(Stored("Alpha/Address").toString(), "10.0.0.1");
    EXPECT_EQ(Labels(form)[0], "10.0.0.1");

    // Yes replaces it in place: still one item, showing the new values.
    answer = QMessageBox::Yes;
    WhenModal([&](QWidget *modal) { FillEditor(modal, again); });
    form.NewButton()->click();
    // Replacing must not add a second item or a second group, so both the combo box and the file
    // are checked.
    EXPECT_EQ(ComboItems(form), QStringList({"Alpha"}));
    EXPECT_EQ(form.AliasCB()->currentIndex(), 0);
    EXPECT_EQ(StoredAliases(), QStringList({"Alpha"}));
    EXPECT_EQ(Stored("Alpha/Address").toString(), "10.0.0.2");
    EXPECT_EQ(Labels(form)[0], "10.0.0.2");
}

TEST_F(ConnectionDialogTest, BadAliasNamesAreRefusedWithAMessage)
{
    TConForm form;
    form.show();
    // Settings keys use the slash as a path separator, so a name with a slash would reach into
    // other groups. Names of nothing but blanks are refused like empty ones.
    const QStringList badNames{"", "   ", "KVTRNCLI/../Other", "Up\\Down"};
    WhenModal([&](QWidget *modal) {
        auto *editor = qobject_cast<TEditForm *>(modal);
        ASSERT_NE(editor, nullptr);
        // One editor session serves all the names, since a refusal leaves the editor open. The
        // other fields are empty, which is allowed, so the name is what gets refused.
        for (const QString &name : badNames) {
            editor->AliasEdit()->setText(name);
            editor->OkButton()->click();
            EXPECT_TRUE(editor->isVisible()) << name.toStdString();
        }
        // Without this the modal loop would go on and the click that opened the editor would not
        // return.
        editor->reject();
    });
    form.NewButton()->click();
    EXPECT_EQ(messages.size(), badNames.size());
    EXPECT_EQ(form.AliasCB()->count(), 0);
    EXPECT_TRUE(OpenSettingsFile()->allKeys().isEmpty());
    // SaveAlias checks the name itself and returns false, so a caller that bypasses the editor
    // cannot store a bad name either.
    EXPECT_FALSE(TConForm::SaveAlias({"a/b", "x", "", "", "", ""}));
    EXPECT_TRUE(OpenSettingsFile()->allKeys().isEmpty());
}

TEST_F(ConnectionDialogTest, EditConnectionKeepsTheNameAndSavesTheValues)
{
    Seed(alpha);
    TConForm form;
    form.show();
    WhenModal([this](QWidget *modal) {
        auto *editor = qobject_cast<TEditForm *>(modal);
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->windowTitle(), "Edit Alias");
        EXPECT_TRUE(editor->AliasEdit()->isReadOnly());
        EXPECT_EQ(editor->Alias().Host, "alpha.local");
        EXPECT_EQ(editor->focusWidget(), editor->AddressEdit());
        // Read-only blocks typing but not setText(), so the field really does hold another name
        // when OK is clicked. The file must still contain just Alpha afterwards.
        editor->AliasEdit()->setText("Renamed"); // read-only for the user; ignored on OK
        FillEditor(modal, {"", "127.0.0.1", "", "7000", "USER", "1"});
    });
    form.EditButton()->click();
    EXPECT_EQ(ComboItems(form), QStringList({"Alpha"}));
    EXPECT_EQ(Labels(form), QStringList({"127.0.0.1", "", "7000", "USER", "1"}));
    EXPECT_EQ(StoredAliases(), QStringList({"Alpha"}));
    EXPECT_EQ(Stored("Alpha/Address").toString(), "127.0.0.1");
    EXPECT_EQ(Stored("Alpha/Host").toString(), "");

    // Cancel changes nothing.
    WhenModal([](QWidget *modal) { static_cast<QDialog *>(modal)->reject(); });
    form.EditButton()->click();
    EXPECT_EQ(Stored("Alpha/Address").toString(), "127.0.0.1");
}

TEST_F(ConnectionDialogTest, DeleteConnectionAsksAndRemovesTheGroup)
{
    Seed(alpha);
    Seed(beta);
    // LastLogon lies in the same group as the aliases and shows later that deleting the last alias
    // did not clear the whole group.
    SetStored("LastLogon", "erin");
    TConForm form;
    form.show();
    form.AliasCB()->setCurrentIndex(1);

    answer = QMessageBox::No;
    form.DeleteButton()->click();
    EXPECT_EQ(messages, QStringList({"Remove connection \"Beta\"?"}));
    EXPECT_EQ(StoredAliases(), QStringList({"Alpha", "Beta"}));

    answer = QMessageBox::Yes;
    form.DeleteButton()->click();
    EXPECT_EQ(StoredAliases(), QStringList({"Alpha"}));
    EXPECT_EQ(ComboItems(form), QStringList({"Alpha"}));
    // With Beta gone the selection moves to the remaining alias, and the labels must follow it.
    EXPECT_EQ(form.AliasCB()->currentIndex(), 0);
    EXPECT_EQ(Labels(form)[1], "alpha.local");

    form.DeleteButton()->click();
    EXPECT_TRUE(StoredAliases().isEmpty());
    EXPECT_FALSE(form.AliasCB()->isEnabled());
    EXPECT_EQ(Labels(form), QStringList(5, QString()));
    EXPECT_EQ(Stored("LastLogon").toString(), "erin"); // the other values of the group stay

    form.DeleteButton()->click(); // nothing selected: no question
    // No callback is queued here, so an editor opening by mistake would keep the test waiting in
    // its event loop.
    form.EditButton()->click(); // nothing selected: no editor
    // The three questions are No and Yes for Beta and Yes for Alpha. The two clicks with nothing
    // selected added none.
    EXPECT_EQ(messages.size(), 3);
}

TEST(AliasEditor, ModeDecidesClearingReadOnlyAndFocus)
{
    TEditForm editor;
    // The values are set before the mode: switching to edit mode keeps them, while switching to
    // add mode empties all six fields.
    editor.SetAlias({"A", "B", "C", "D", "E", "F"});
    editor.SetEditMode(true);
    EXPECT_TRUE(editor.AliasEdit()->isReadOnly());
    // It looks read-only too: the window's background, not an edit's.
    EXPECT_EQ(editor.AliasEdit()->palette().color(QPalette::Base), editor.palette().color(QPalette::Window));
    EXPECT_NE(editor.AddressEdit()->palette().color(QPalette::Base), editor.palette().color(QPalette::Window));
    EXPECT_EQ(editor.Alias().TimeOut, "F");
    editor.show();
    EXPECT_EQ(editor.focusWidget(), editor.AddressEdit());
    editor.hide();

    editor.SetEditMode(false);
    EXPECT_FALSE(editor.AliasEdit()->isReadOnly());
    EXPECT_EQ(editor.AliasEdit()->palette().color(QPalette::Base),
              editor.AddressEdit()->palette().color(QPalette::Base));
    for (const QString &value : {editor.Alias().Name, editor.Alias().Address, editor.Alias().Host, editor.Alias().Port,
                                 editor.Alias().Namespace, editor.Alias().TimeOut})
        EXPECT_TRUE(value.isEmpty());
    editor.show();
    EXPECT_EQ(editor.focusWidget(), editor.AliasEdit());

    // Blanks inside a name are fine. Names that are empty, blank or contain either kind of slash
    // are not.
    const struct
    {
        const char *name;
        bool valid;
    } names[] = {{"Local", true}, {"Development server", true}, {"", false}, {" ", false}, {"a/b", false},
                 {"a\\b", false}};
    for (const auto &n : names)
        EXPECT_EQ(IsValidAliasName(n.name), n.valid) << n.name;
}

TEST_F(ConnectionDialogTest, AliasEditorRefusesPortsAndTimeOutsThatAreNotOnes)
{
    // An empty problem text means the pair is accepted. Empty fields pass because defaults stand
    // in for them. 65535 passes even with blanks around it, while 0 and 65536 lie just outside the
    // port range.
    const struct
    {
        const char *port, *timeOut;
        const char *problem;
    } cases[] = {
        {"1972", "10", ""},
        {"", "", ""},
        {" 65535 ", "1", ""},
        {"1", "100", ""},
        {"0", "10", "The port must be a number from 1 to 65535."},
        {"65536", "10", "The port must be a number from 1 to 65535."},
        {"-5", "10", "The port must be a number from 1 to 65535."},
        {"x72", "10", "The port must be a number from 1 to 65535."},
        {"1972", "0", "The time-out must be a whole number of minutes above 0."},
        {"1972", "-1", "The time-out must be a whole number of minutes above 0."},
        {"1972", "2.5", "The time-out must be a whole number of minutes above 0."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PortTimeOutProblem(c.port, c.timeOut), QString::fromLatin1(c.problem)) << c.port << ' ' << c.timeOut;

    // The editor keeps itself open with the message and gives the bad field the focus.
    TEditForm editor;
    // The mode comes first because add mode clears the fields; in the other order the values set
    // below would be lost.
    editor.SetEditMode(false);
    editor.show();
    // The time-out of 0 is the one bad value, so the message and the focus can be traced to that
    // field.
    editor.SetAlias({"Local", "127.0.0.1", "", "7000", "USER", "0"});
    editor.OkButton()->click();
    EXPECT_TRUE(editor.isVisible());
    EXPECT_EQ(messages, QStringList({"The time-out must be a whole number of minutes above 0."}));
    EXPECT_EQ(editor.focusWidget(), editor.TimeOutEdit());
    editor.TimeOutEdit()->setText("5");
    editor.OkButton()->click();
    EXPECT_FALSE(editor.isVisible());
    EXPECT_EQ(editor.result(), QDialog::Accepted);
}

} // namespace
