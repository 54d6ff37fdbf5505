#pragma once

#include "startup/aliaseditor.h"

#include <QDialog>
#include <QList>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;

// The connection dialog: a stored alias or a connection typed by hand, a login name and a
// password. Aliases, the last alias used and the last login live in the settings file under
// "KVTRNCLI/Aliases"; the password is kept in memory only.
//
// Connect fills the result fields and closes with Accepted. A typed port or time-out that is not
// one is refused with a message; a wrong address shows up as a failed connection. The fields keep their values between showings, and
// reconnecting reads them again.
class TConForm : public QDialog
{
    Q_OBJECT
public:
    explicit TConForm(QWidget *parent = nullptr);

    // Result fields.
    QString AliasName() const { return FAliasName; } // empty when typed by hand
    QString Address() const { return FAddress; }
    QString Host() const { return FHost; }
    QString Port() const { return FPort; }
    QString Namespace() const { return FNamespace; }
    QString TimeOut() const { return FTimeOut; } // minutes, as typed
    QString Login() const { return FLogin; }
    QString Password() const { return FPassword; }

    // The port and time-out as the connection takes them: 7000 and 10 minutes when the text
    // is not a number.
    int PortNumber() const { return PortFromText(FPort); }
    int TimeOutMinutes() const { return TimeOutFromText(FTimeOut); }
    static int PortFromText(const QString &text);
    static int TimeOutFromText(const QString &text);

    // The settings group of the aliases ("KVTRNCLI/Aliases").
    static QString AliasesGroup();
    // Writes the alias's five values into its own group; refuses (false) a name that
    // IsValidAliasName rejects.
    static bool SaveAlias(const TAlias &alias);
    // The login proposed when none was used before: the operating system's user name.
    static QString ProposedLogin();

    // Reads the aliases, the last alias and the last login from the settings file and sets the
    // pages up; runs every time the dialog is shown.
    void LoadAliases();

    const QList<TAlias> &Aliases() const { return FAliases; }
    TEditForm *EditForm() const { return FEditForm; }

    QTabWidget *PageControl() const { return FPageControl; }
    QWidget *ConnectionsPage() const { return FConnectionsPage; }
    QWidget *UserConnectPage() const { return FUserConnectPage; }
    QComboBox *AliasCB() const { return FAliasCB; }
    QLabel *DescriptionLabel(int index) const { return FDescription[index]; } // Address..TimeOut
    QLineEdit *UserEdit(int index) const { return FUserEdits[index]; } // Address..TimeOut
    QLineEdit *LoginEdit() const { return FLoginEdit; }
    QLineEdit *PasswordEdit() const { return FPasswordEdit; }
    QToolButton *NewButton() const { return FNewButton; }
    QToolButton *EditButton() const { return FEditButton; }
    QToolButton *DeleteButton() const { return FDeleteButton; }
    QPushButton *ConnectButton() const { return FConnectButton; }
    QPushButton *CancelButton() const { return FCancelButton; }

    // Writes "LastLogon", and "LastAlias" when an alias was used, then closes.
    void done(int result) override;

public slots:
    void ConnectClick();
    void NewConnectionClick();
    void EditConnectionClick();
    void DeleteConnectionClick();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void AliasChanged(int index);
    void ShowAlias(int index);
    void SetAliasControlsEnabled(bool enabled);

    TEditForm *FEditForm;
    QList<TAlias> FAliases; // one record per combo box item, same order

    QString FAliasName, FAddress, FHost, FPort, FNamespace, FTimeOut, FLogin, FPassword;
    // The last Connect used the User connect page.
    bool FTypedConnection = false;

    QTabWidget *FPageControl;
    QWidget *FConnectionsPage;
    QWidget *FUserConnectPage;
    QComboBox *FAliasCB;
    static QWidget *WithTimeOutUnit(QWidget *value);
    QLabel *FDescription[5];
    QLineEdit *FUserEdits[5];
    QLineEdit *FLoginEdit;
    QLineEdit *FPasswordEdit;
    QToolButton *FNewButton;
    QToolButton *FEditButton;
    QToolButton *FDeleteButton;
    QPushButton *FConnectButton;
    QPushButton *FCancelButton;
};
