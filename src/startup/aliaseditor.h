#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// One stored connection alias. Port and TimeOut are kept as typed; TimeOut is in minutes.
struct TAlias
{
    QString Name;
    QString Address;
    QString Host;
    QString Port;
    QString Namespace;
    QString TimeOut;
};

// True for a name that can be an alias: not empty, and without '/' or '\', which would place
// the alias's values outside its own group of the settings file.
bool IsValidAliasName(const QString &name);

// Why a typed port or time-out cannot be used, or empty when both can: the port is a whole number
// from 1 to 65535 and the time-out a whole number of minutes above 0. An empty field is allowed
// and stands for the default.
QString PortTimeOutProblem(const QString &port, const QString &timeOut);

// The editor for one alias: in add mode all fields start empty and the name takes the focus;
// in edit mode the name is read-only (and looks it) and the address takes the focus.
class TEditForm : public QDialog
{
    Q_OBJECT
public:
    explicit TEditForm(QWidget *parent = nullptr);

    // Sets the mode; add mode (false) clears the six edits.
    void SetEditMode(bool editMode);
    bool EditMode() const { return FEditMode; }

    void SetAlias(const TAlias &alias);
    TAlias Alias() const;

    QLineEdit *AliasEdit() const { return FAliasEdit; }
    QLineEdit *AddressEdit() const { return FAddressEdit; }
    QLineEdit *HostEdit() const { return FHostEdit; }
    QLineEdit *PortEdit() const { return FPortEdit; }
    QLineEdit *NamespaceEdit() const { return FNamespaceEdit; }
    QLineEdit *TimeOutEdit() const { return FTimeOutEdit; }
    QPushButton *OkButton() const { return FOkButton; }

    // OK refuses, with a message, an alias name that IsValidAliasName rejects and a port or
    // time-out that PortTimeOutProblem rejects.
    void accept() override;

protected:
    void showEvent(QShowEvent *event) override;

private:
    bool FEditMode = false;
    QLineEdit *FAliasEdit;
    QLineEdit *FAddressEdit;
    QLineEdit *FHostEdit;
    QLineEdit *FPortEdit;
    QLineEdit *FNamespaceEdit;
    QLineEdit *FTimeOutEdit;
    QPushButton *FOkButton;
};
