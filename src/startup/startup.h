#pragma once

#include "startup/logoform.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class TConForm;
class TDM;
class TFindForm;
class TGuiNotifier;
class TMainForm;

// The program's start-up and end: ask for a connection until the data module's connection
// stands (at most MaxAttempts times), show the splash, create the main window and the dialog
// forms, caption and show the main window, run the message loop, and send the quit request when
// it ends. Cancel in the connection dialog ends the program without any server traffic.
//
// The two waits of the sequence, the modal connection dialog and the message loop, are
// replaceable, so that the whole sequence runs under test without a user.
class TStartup : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxAttempts = 81;
    static constexpr const char *ApplicationTitle = "Kestrin";

    TStartup();
    ~TStartup() override;

    // Shows the connection dialog modally and returns its result; by default brought to the
    // foreground and executed.
    std::function<int(TConForm &)> ShowConnectionDialog;
    // Runs until the main window closes and returns the program's exit code; by default the
    // application's message loop.
    std::function<int(TMainForm &)> RunMessageLoop;

    // The command line. "--alias NAME" logs on at start with the stored alias NAME, through the
    // connection dialog as if chosen there: the last login name and an empty password (a password
    // never comes from the command line). When the logon fails the dialog stays for the user.
    // "--quit-when-shown" closes the main window as soon as it is shown, for a start-up check:
    // the program then reports "logged on" and "main window shown" on standard output, ends with
    // exit code 0 after a clean quit and 1 when the first logon fails, the failure said on
    // standard error instead of in a message box. False, with the reason in
    // *error, for an option it does not know or an alias option without a name.
    bool ParseArguments(const QStringList &arguments, QString *error);
    QString StartAlias() const { return FStartAlias; }
    bool QuitWhenShown() const { return FQuitWhenShown; }

    // The whole sequence; returns the program's exit code.
    int Run();

    // The steps of Run, in order.
    // Application title, exception handling and the notifier that shows core messages.
    void PrepareApplication();
    // The dialog and the data module until a connection stands; false when the user cancelled
    // or every attempt failed.
    bool Logon();
    void ShowSplash();
    // The main window and then the dialog forms, in their fixed order.
    void CreateForms();
    void ShowMainWindow();
    // After the loop: the quit request while the connection is active.
    void Finish();

    TConForm *ConForm() const { return FConForm.get(); }
    TDM *DM() const { return FDM.get(); }
    TMainForm *MainForm() const { return FMainForm.get(); }
    TLogoForm *LogoForm() const { return FLogoForm; }
    TFindForm *FindForm() const { return FFindForm; }
    TGuiNotifier *Notifier() const { return FNotifier.get(); }
    // Connections tried and failed so far.
    int FailedAttempts() const { return FFailedAttempts; }

private:
    // Creates the data module and connects; an exception is shown by the application's handler
    // and leaves the module with an inactive connection.
    std::unique_ptr<TDM> CreateDataModule();
    // Ties the main window to the splash, the message loop and the data module.
    void ConnectMainWindow();
    void CreateDialogForms();
    // Once the dialog shows: chooses the start alias and presses Connect, as a user would.
    void ConnectWithStartAlias(TConForm &form);

    // Destroyed in reverse order: the main window before the data module it uses, the data
    // module before the dialog it reads, the notifier last.
    std::unique_ptr<TGuiNotifier> FNotifier;
    std::unique_ptr<TConForm> FConForm;
    std::unique_ptr<TDM> FDM;
    std::unique_ptr<TMainForm> FMainForm;
    QPointer<TLogoForm> FLogoForm;
    TFindForm *FFindForm = nullptr;
    int FFailedAttempts = 0;
    QString FStartAlias;
    bool FQuitWhenShown = false;
};
