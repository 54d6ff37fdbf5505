/*
 * Checks typed alias values and runs the dialog that edits one alias in memory. The caller sets
 * the mode first, fills the fields when editing, runs the dialog and reads the alias back after it
 * was accepted; storing it is the caller's work. The two check functions know nothing of the
 * dialog, so the connection dialog uses them as well.
 */
#include "startup/aliaseditor.h"

#include "platform/gui/controlhelpers.h"
#include "platform/gui/messageboxes.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Only the emptiness test trims: "   " is refused, while " a " passes and keeps its spaces as part
// of the name.
bool IsValidAliasName(const QString &name)
{
    return !name.trimmed().isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
}

// The port is checked first, so when both values are bad the answer speaks of the port. Spaces
// around a number are accepted.
QString PortTimeOutProblem(const QString &port, const QString &timeOut)
{
    bool ok = false;
    if (!port.trimmed().isEmpty()) {
        // toInt clears ok for stray text and for overflow, so "80x" fails by ok and "65536" by the
        // range.
        const int number = port.trimmed().toInt(&ok);
        if (!ok || number < 1 || number > 65535)
            return QStringLiteral("The port must be a number from 1 to 65535.");
    }
    if (!timeOut.trimmed().isEmpty()) {
        const int minutes = timeOut.trimmed().toInt(&ok);
        if (!ok || minutes < 1)
            return QStringLiteral("The time-out must be a whole number of minutes above 0.");
    }
    return {};
}

TEditForm::TEditForm(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("EditForm"));
    setWindowTitle(QStringLiteral("Alias"));

    FAliasEdit = new QLineEdit(this);
    FAddressEdit = new QLineEdit(this);
    FHostEdit = new QLineEdit(this);
    FPortEdit = new QLineEdit(this);
    FNamespaceEdit = new QLineEdit(this);
    FTimeOutEdit = new QLineEdit(this);
    for (QLineEdit *edit : {FAliasEdit, FAddressEdit, FHostEdit, FPortEdit, FNamespaceEdit, FTimeOutEdit})
        edit->setMinimumWidth(200);

    auto *top = new QFormLayout;
    top->addRow(QStringLiteral("&Alias:"), FAliasEdit);

    auto *group = new QGroupBox(QStringLiteral(" Alias parameters "), this);
    auto *params = new QFormLayout(group);
    params->addRow(QStringLiteral("A&ddress:"), FAddressEdit);
    params->addRow(QStringLiteral("&Host:"), FHostEdit);
    params->addRow(QStringLiteral("&Port:"), FPortEdit);
    params->addRow(QStringLiteral("&Namespace:"), FNamespaceEdit);
    params->addRow(QStringLiteral("&Timeout:"), FTimeOutEdit);

    auto *buttons = new QDialogButtonBox(this);
    FOkButton = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole);
    FOkButton->setDefault(true);
    // The pointer to QDialog::accept is called virtually, so OK runs the override below with its
    // checks.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(group);
    layout->addWidget(buttons);
    setSizeGripEnabled(false);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// Edit mode leaves the old texts in place, so the caller follows it with SetAlias. The form is
// reused, and add mode has to lift the read-only state that an earlier edit left.
void TEditForm::SetEditMode(bool editMode)
{
    FEditMode = editMode;
    if (!editMode)
        for (QLineEdit *edit : {FAliasEdit, FAddressEdit, FHostEdit, FPortEdit, FNamespaceEdit, FTimeOutEdit})
            edit->clear();
    FAliasEdit->setReadOnly(editMode);
    ShowReadOnly(FAliasEdit, editMode);
}

void TEditForm::SetAlias(const TAlias &alias)
{
    FAliasEdit->setText(alias.Name);
    FAddressEdit->setText(alias.Address);
    FHostEdit->setText(alias.Host);
    FPortEdit->setText(alias.Port);
    FNamespaceEdit->setText(alias.Namespace);
    FTimeOutEdit->setText(alias.TimeOut);
}

// The values stand in the order of TAlias's members. All six are strings, so a swapped pair would
// compile and mix up the fields.
TAlias TEditForm::Alias() const
{
    return {FAliasEdit->text(), FAddressEdit->text(),   FHostEdit->text(),
            FPortEdit->text(),  FNamespaceEdit->text(), FTimeOutEdit->text()};
}

void TEditForm::accept()
{
    if (!IsValidAliasName(FAliasEdit->text())) {
        ShowMessageDialog(QStringLiteral("An alias name must not be empty and must not contain '/' or '\\'."),
                          QMessageBox::Ok, TMsgDlgType::mtWarning);
        FAliasEdit->setFocus();
        return;
    }
    // One text covers both fields, so the port is checked again alone to find the one to focus.
    // Port "80" with time-out "0" passes alone and the time-out gets the focus; port "0" fails and
    // gets it itself.
    const QString problem = PortTimeOutProblem(FPortEdit->text(), FTimeOutEdit->text());
    if (!problem.isEmpty()) {
        ShowMessageDialog(problem, QMessageBox::Ok, TMsgDlgType::mtWarning);
        (PortTimeOutProblem(FPortEdit->text(), {}).isEmpty() ? FTimeOutEdit : FPortEdit)->setFocus();
        return;
    }
    QDialog::accept();
}

// Sets the focus at each showing, because a reused dialog would otherwise keep it where the last
// use left it.
void TEditForm::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    (FEditMode ? FAddressEdit : FAliasEdit)->setFocus();
}
