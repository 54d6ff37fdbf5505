/*
 * Runs the logon dialog and keeps its stored aliases in step with the settings file. Each showing
 * reloads the aliases and the last login; Connect copies either the selected alias or the typed
 * fields into the result fields and accepts, and closing by any button goes through done(), which
 * writes the last login and alias. The alias list and the combo box are matched by index, so they
 * change together, with the box's signals blocked and the description refreshed by hand. The new,
 * edit and delete buttons write to the file at once, so Cancel does not take their changes back.
 */
#include "startup/connectiondialog.h"

#include "connection/environment.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"
#include "platform/settingsfile.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QStyle>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Setting names of an alias's values, and the index order shared by AliasValues, the description
// labels, the user edits and their captions: 2 is the port and 4 the time-out. A changed name
// would no longer find the values already stored.
const char *const valueNames[5] = {"Address", "Host", "Port", "Namespace", "TimeOut"};

// The name is left out because it is stored as the alias's group, not as a value in it.
QStringList AliasValues(const TAlias &alias)
{
    return {alias.Address, alias.Host, alias.Port, alias.Namespace, alias.TimeOut};
}

// Empty text, stray characters and overflow give the fallback. The range is not looked at: "0"
// gives 0, not the fallback.
int NumberOr(const QString &text, int fallback)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TConForm::TConForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("ConForm"));
    setWindowTitle(QStringLiteral("Cache Connection"));
    // One editor serves both New and Edit. As a child of this dialog it is deleted with it.
    FEditForm = new TEditForm(this);

    FPageControl = new QTabWidget(this);

    // Connections: the stored aliases.
    FConnectionsPage = new QWidget;
    FAliasCB = new QComboBox;
    FAliasCB->setEditable(false);
    FAliasCB->setAccessibleName(QStringLiteral("Alias"));
    FAliasCB->setMinimumContentsLength(22); // alias names are read in full, not guessed at
    FAliasCB->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    auto makeButton = [this](const QString &hint, QStyle::StandardPixmap icon) {
        auto *button = new QToolButton;
        button->setAutoRaise(true); // flat until hovered
        button->setToolTip(hint);
        button->setAccessibleName(hint);
        button->setIcon(style()->standardIcon(icon));
        return button;
    };
    FNewButton = makeButton(QStringLiteral("New connection"), QStyle::SP_FileDialogNewFolder);
    FEditButton = makeButton(QStringLiteral("Edit connection"), QStyle::SP_FileDialogDetailedView);
    FDeleteButton = makeButton(QStringLiteral("Delete connection"), QStyle::SP_TrashIcon);
    auto *aliasRow = new QHBoxLayout;
    aliasRow->addWidget(FAliasCB, 1);
    aliasRow->addWidget(FNewButton);
    aliasRow->addWidget(FEditButton);
    aliasRow->addWidget(FDeleteButton);

    auto *description = new QGroupBox(QStringLiteral(" Description "));
    auto *descriptionForm = new QFormLayout(description);
    const QString descriptionCaptions[5] = {QStringLiteral("Address:"), QStringLiteral("Host:"),
                                            QStringLiteral("Port:"), QStringLiteral("Namespace:"),
                                            QStringLiteral("TimeOut:")};
    // Builds the labels in valueNames order. The accessible name set here holds until ShowAlias
    // first fills the label.
    for (int i = 0; i < 5; ++i) {
        FDescription[i] = new QLabel;
        FDescription[i]->setTextFormat(Qt::PlainText);
        FDescription[i]->setAccessibleName(QString::fromLatin1(valueNames[i]) + QStringLiteral(" not set"));
        if (i == 4)
            descriptionForm->addRow(descriptionCaptions[i], WithTimeOutUnit(FDescription[i]));
        else
            descriptionForm->addRow(descriptionCaptions[i], FDescription[i]);
    }
    auto *connectionsLayout = new QVBoxLayout(FConnectionsPage);
    connectionsLayout->addLayout(aliasRow);
    connectionsLayout->addWidget(description);
    FPageControl->addTab(FConnectionsPage, QStringLiteral("Connections"));

    // User connect: a connection typed by hand.
    FUserConnectPage = new QWidget;
    auto *userForm = new QFormLayout(FUserConnectPage);
    const QString userCaptions[5] = {QStringLiteral("&Address:"), QStringLiteral("&Host:"), QStringLiteral("&Port:"),
                                     QStringLiteral("&Namespace:"), QStringLiteral("TimeOut:")};
    for (int i = 0; i < 5; ++i) {
        FUserEdits[i] = new QLineEdit;
        if (i == 4) {
            userForm->addRow(userCaptions[i], WithTimeOutUnit(FUserEdits[i]));
            // The form ties the caption to the row widget around the edit, not to the edit itself,
            // so the edit needs a name of its own.
            FUserEdits[i]->setAccessibleName(QStringLiteral("TimeOut in minutes"));
        } else {
            userForm->addRow(userCaptions[i], FUserEdits[i]);
        }
    }
    FPageControl->addTab(FUserConnectPage, QStringLiteral("User connect"));

    FLoginEdit = new QLineEdit;
    FPasswordEdit = new QLineEdit;
    FPasswordEdit->setEchoMode(QLineEdit::Password);
    auto *logonForm = new QFormLayout;
    logonForm->addRow(QStringLiteral("Login:"), FLoginEdit);
    logonForm->addRow(QStringLiteral("Password:"), FPasswordEdit);

    auto *buttons = new QDialogButtonBox;
    // ActionRole keeps the button box from sending accepted for this button. Its click goes to
    // ConnectClick, which can refuse and leave the dialog open.
    FConnectButton = buttons->addButton(QStringLiteral("&Connect"), QDialogButtonBox::ActionRole);
    FCancelButton = buttons->addButton(QStringLiteral("C&ancel"), QDialogButtonBox::RejectRole);
    FConnectButton->setDefault(true);
    connect(FConnectButton, &QPushButton::clicked, this, &TConForm::ConnectClick);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(FPageControl);
    layout->addLayout(logonForm);
    layout->addWidget(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize); // a fixed dialog border

    // This serves the user's own choice in the list. The code that changes the list blocks the
    // signal and calls ShowAlias itself.
    connect(FAliasCB, &QComboBox::currentIndexChanged, this, &TConForm::AliasChanged);
    connect(FNewButton, &QToolButton::clicked, this, &TConForm::NewConnectionClick);
    connect(FEditButton, &QToolButton::clicked, this, &TConForm::EditConnectionClick);
    connect(FDeleteButton, &QToolButton::clicked, this, &TConForm::DeleteConnectionClick);
}

// Returns a new row that takes over value as its child; the form layout that receives the row then
// owns both.
QWidget *TConForm::WithTimeOutUnit(QWidget *value)
{
    // The time-out counts minutes: the unit stands beside the value.
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    // Without margins the value lines up with the plain fields in the other rows.
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(value);
    auto *unit = new QLabel(QStringLiteral("minutes"));
    unit->setObjectName(QStringLiteral("TimeOutUnit"));
    layout->addWidget(unit);
    layout->addStretch();
    return row;
}

// For example, "" and "abc" give 7000, and " 1972 " gives 1972.
int TConForm::PortFromText(const QString &text) { return NumberOr(text, 7000); }

int TConForm::TimeOutFromText(const QString &text) { return NumberOr(text, 10); }

// Each alias is a subgroup here, while "LastAlias" and "LastLogon" are plain values beside them.
// That is why listing the child groups yields aliases only.
QString TConForm::AliasesGroup()
{
    return RegistryKeyToGroup(QString::fromLatin1(KestrinRegistryRoot) + QStringLiteral("\\KVTRNCLI\\Aliases"));
}

// Works without a dialog and does not touch the alias list; callers update that themselves. An
// alias already stored under the name is overwritten.
bool TConForm::SaveAlias(const TAlias &alias)
{
    if (!IsValidAliasName(alias.Name))
        return false;
    auto settings = OpenSettingsFile();
    settings->beginGroup(AliasesGroup());
    settings->beginGroup(alias.Name);
    // Empty values are written too, so clearing a field in the editor also clears what was stored.
    const QStringList values = AliasValues(alias);
    for (int i = 0; i < 5; ++i)
        settings->setValue(QLatin1String(valueNames[i]), values[i]);
    settings->endGroup();
    settings->endGroup();
    // The values are written out before the status is read; otherwise a failed write would not
    // show in the result yet.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString TConForm::ProposedLogin()
{
    const QString name = CurrentLoginName();
    // A user without an entry in the user database still has a name in the environment.
    return name.isEmpty() ? qEnvironmentVariable("USER") : name;
}

void TConForm::showEvent(QShowEvent *event)
{
    // A spontaneous event comes from the window system, for instance when a minimised window is
    // restored. Loading again then would reset the page, the selection and the login while the
    // user is at work.
    if (!event->spontaneous()) {
        LoadAliases();
        CentreOnScreen(*this);
    }
    QDialog::showEvent(event);
}

void TConForm::LoadAliases()
{
    FAliases.clear();
    {
        // The list is already empty here; the description is cleared by the call below instead of
        // by the box's signal.
        const QSignalBlocker block(FAliasCB);
        FAliasCB->clear();
    }
    ShowAlias(-1);

    auto settings = OpenSettingsFile();
    settings->beginGroup(AliasesGroup());
    const QStringList names = settings->childGroups();

    // Enabled first because an earlier showing may have found no aliases; the empty case below
    // disables them again.
    SetAliasControlsEnabled(true);
    // Shown again after a connection typed by hand failed: the typed values stay in front.
    FPageControl->setCurrentWidget(FTypedConnection ? FUserConnectPage : FConnectionsPage);
    if (!names.isEmpty()) {
        for (const QString &name : names) {
            settings->beginGroup(name);
            TAlias alias;
            alias.Name = name;
            // Pointers to the fields in valueNames order, so that one loop can fill them.
            QString *fields[5] = {&alias.Address, &alias.Host, &alias.Port, &alias.Namespace, &alias.TimeOut};
            for (int i = 0; i < 5; ++i)
                *fields[i] = settings->value(QLatin1String(valueNames[i])).toString();
            settings->endGroup();
            FAliases.append(alias);
            // Qt selects the first item added to an empty box and reports it. The block keeps that
            // from showing an alias before the remembered one is chosen.
            const QSignalBlocker block(FAliasCB);
            FAliasCB->addItem(name);
        }
        // The name is not found when none was stored yet or its alias has been deleted since;
        // findText then gives -1 and the first alias is selected.
        const int last = FAliasCB->findText(settings->value(QStringLiteral("LastAlias")).toString(), Qt::MatchExactly);
        const int selected = last >= 0 ? last : 0;
        {
            const QSignalBlocker block(FAliasCB);
            FAliasCB->setCurrentIndex(selected);
        }
        ShowAlias(selected);
    } else {
        SetAliasControlsEnabled(false);
        FPageControl->setCurrentWidget(FUserConnectPage);
    }

    // Read while the aliases group is still open, and also when there are no aliases, since a
    // typed connection remembers its login as well.
    QString login = settings->value(QStringLiteral("LastLogon")).toString();
    settings->endGroup();
    if (login.isEmpty())
        login = ProposedLogin();
    FLoginEdit->setText(login);
    // done() writes FLogin on Cancel too. Setting it here means a cancelled dialog stores the
    // login it started with, not an empty one or a half-typed text.
    FLogin = login;
}

// The three buttons are left out: New must stay usable when there is no alias yet, and Edit and
// Delete return by themselves without a selection.
void TConForm::SetAliasControlsEnabled(bool enabled)
{
    QList<QObject *> controls{FAliasCB};
    for (QLabel *label : FDescription)
        controls.append(label);
    SetControlsEnabled(controls, enabled);
}

void TConForm::AliasChanged(int index) { ShowAlias(index); }

// An index outside the list, such as -1 for no selection, shows five empty values. A time-out of
// "10" is announced as "TimeOut 10 minutes", an empty one as "TimeOut not set".
void TConForm::ShowAlias(int index)
{
    const QStringList values =
        index >= 0 && index < FAliases.size() ? AliasValues(FAliases[index]) : QStringList(5, QString());
    for (int i = 0; i < 5; ++i) {
        FDescription[i]->setText(values[i]);
        // A value is announced with its caption; an empty one says so rather than lending the
        // caption's text to a second, empty announcement.
        FDescription[i]->setAccessibleName(QString::fromLatin1(valueNames[i]) + QLatin1Char(' ')
                                           + (values[i].isEmpty() ? QStringLiteral("not set") : values[i])
                                           + (i == 4 && !values[i].isEmpty() ? QStringLiteral(" minutes") : QString()));
    }
}

// The page in front decides where the connection comes from. Until all checks have passed the
// result fields keep their earlier values, so a refused Connect changes nothing.
void TConForm::ConnectClick()
{
    if (FPageControl->currentWidget() == FUserConnectPage) {
        // Edit 2 is the port and edit 4 the time-out. The port is checked alone afterwards to
        // choose which of them gets the focus.
        const QString problem = PortTimeOutProblem(FUserEdits[2]->text(), FUserEdits[4]->text());
        if (!problem.isEmpty()) {
            ShowMessageDialog(problem, QMessageBox::Ok, TMsgDlgType::mtWarning);
            (PortTimeOutProblem(FUserEdits[2]->text(), {}).isEmpty() ? FUserEdits[4] : FUserEdits[2])->setFocus();
            return;
        }
        // The empty name marks a typed connection and keeps done() from writing "LastAlias".
        FAliasName.clear();
        QString *fields[5] = {&FAddress, &FHost, &FPort, &FNamespace, &FTimeOut};
        for (int i = 0; i < 5; ++i)
            *fields[i] = FUserEdits[i]->text();
        FTypedConnection = true;
    } else {
        const int index = FAliasCB->currentIndex();
        // With no alias to select, Connect does nothing and the dialog stays open.
        if (index < 0 || index >= FAliases.size())
            return;
        const TAlias &alias = FAliases[index];
        FAliasName = alias.Name;
        FAddress = alias.Address;
        FHost = alias.Host;
        FPort = alias.Port;
        FNamespace = alias.Namespace;
        FTimeOut = alias.TimeOut;
        FTypedConnection = false;
    }
    // Taken for both kinds of connection, and before accept(), because that leads to done(), which
    // stores FLogin.
    FLogin = FLoginEdit->text();
    FPassword = FPasswordEdit->text();
    accept();
}

// Runs for Connect and Cancel alike. FAliasName keeps the name from the last Connect, so
// cancelling on the Connections page writes that name again, not the one now selected.
void TConForm::done(int result)
{
    auto settings = OpenSettingsFile();
    settings->beginGroup(AliasesGroup());
    settings->setValue(QStringLiteral("LastLogon"), FLogin);
    // After a typed connection the stored "LastAlias" stays as it was, so the alias used before it
    // is still preselected later.
    if (FPageControl->currentWidget() == FConnectionsPage && !FAliasName.isEmpty())
        settings->setValue(QStringLiteral("LastAlias"), FAliasName);
    settings->endGroup();
    settings->sync();
    QDialog::done(result);
}

void TConForm::NewConnectionClick()
{
    FEditForm->setWindowTitle(QStringLiteral("Add Alias"));
    FEditForm->SetEditMode(false);
    if (FEditForm->exec() != QDialog::Accepted)
        return;
    const TAlias alias = FEditForm->Alias();
    // The comparison is exact and minds the case: with "Test" in the list, "test" counts as a new
    // alias and no question is asked.
    const int existing = FAliasCB->findText(alias.Name, Qt::MatchExactly);
    if (existing >= 0
        && ShowMessageDialog(QStringLiteral("An alias named \"%1\" exists already. Replace it?").arg(alias.Name),
                             QMessageBox::Yes | QMessageBox::No, TMsgDlgType::mtConfirmation)
            != QMessageBox::Yes)
        return;
    // Saved before the list is touched, so after a failure the list and the box still show what
    // they did before.
    if (!SaveAlias(alias)) {
        ShowMessageDialog(QStringLiteral("The alias \"%1\" could not be saved.").arg(alias.Name), QMessageBox::Ok,
                          TMsgDlgType::mtError);
        return;
    }
    // Needed for the first alias, when the controls were disabled for an empty list.
    SetAliasControlsEnabled(true);
    // Blocked to the end of the method, with ShowAlias called last. Replacing the alias that is
    // already selected does not change the index, so the signal alone would leave its old values
    // on view.
    const QSignalBlocker block(FAliasCB);
    if (existing >= 0) {
        FAliases[existing] = alias;
        FAliasCB->setCurrentIndex(existing);
    } else {
        FAliases.append(alias);
        FAliasCB->addItem(alias.Name);
        FAliasCB->setCurrentIndex(FAliasCB->count() - 1);
    }
    ShowAlias(FAliasCB->currentIndex());
}

// The mode is set before the values, then the editor runs; a cancelled edit leaves both the list
// and the file as they were.
void TConForm::EditConnectionClick()
{
    const int index = FAliasCB->currentIndex();
    if (index < 0 || index >= FAliases.size())
        return;
    FEditForm->setWindowTitle(QStringLiteral("Edit Alias"));
    FEditForm->SetEditMode(true);
    FEditForm->SetAlias(FAliases[index]);
    if (FEditForm->exec() != QDialog::Accepted)
        return;
    // Works on a copy, so the stored record's name can be put back before the record is replaced.
    TAlias edited = FEditForm->Alias();
    edited.Name = FAliases[index].Name; // the name stays
    FAliases[index] = edited;
    SaveAlias(edited);
    ShowAlias(index);
}

// The stored group goes first, then the list entry and the box item at the same index. A
// "LastAlias" naming the deleted alias stays in the file, and LoadAliases falls back to the first
// alias for it.
void TConForm::DeleteConnectionClick()
{
    const int index = FAliasCB->currentIndex();
    if (index < 0 || index >= FAliases.size())
        return;
    const QString name = FAliases[index].Name;
    if (ShowMessageDialog(QStringLiteral("Remove connection \"%1\"?").arg(name), QMessageBox::Yes | QMessageBox::No,
                          TMsgDlgType::mtConfirmation)
        != QMessageBox::Yes)
        return;
    // Guarded: an empty name would remove every alias with it.
    if (IsValidAliasName(name)) {
        auto settings = OpenSettingsFile();
        settings->beginGroup(AliasesGroup());
        // Removes the alias's group with its values, relative to the aliases group opened above.
        settings->remove(name);
        settings->endGroup();
        settings->sync();
    }
    FAliases.removeAt(index);
    {
        // Removing the current item makes the box choose another one. The block holds that back,
        // since the code below chooses the selection itself.
        const QSignalBlocker block(FAliasCB);
        FAliasCB->removeItem(index);
    }
    if (FAliases.isEmpty()) {
        SetAliasControlsEnabled(false);
        ShowAlias(-1);
    } else {
        // The first alias is selected whichever one was deleted: removing the third of three
        // leaves the first selected, not the second.
        const QSignalBlocker block(FAliasCB);
        FAliasCB->setCurrentIndex(0);
        ShowAlias(0);
    }
}
