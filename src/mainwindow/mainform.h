#pragma once

#include <QMainWindow>
#include <QRect>
#include <QString>

class TMConnect;
class TVRegistry;

// The studio's main window, the hub of the user interface. It is created after the logon and
// lives until the program ends; closing it ends the message loop, after which start-up sends the
// quit request.
class TMainForm : public QMainWindow
{
    Q_OBJECT
public:
    // The string-table text the caption ends with.
    static constexpr const char *ProductTitle = "Tolvan Developer";

    TMainForm(TMConnect &connection, TVRegistry &settings, QWidget *parent = nullptr);
    ~TMainForm() override;

    TMConnect &CC() const { return FConnection; }
    TVRegistry &VR() const { return FSettings; }

    // "[<server>,<namespace>] Tolvan Developer": the server is the connection's address, or its
    // host when the address is empty.
    QString GetTitleText() const;

    // The placement of the window in its normal state (left, top, width, height): read from the
    // settings when the window is shown, kept while it is in the normal state and written back
    // at closing, so that a maximised window keeps its last normal placement.
    QRect StoredPlacement() const { return FStoredPlacement; }

    // The window state as the settings keep it: 0 normal, 1 minimised, 2 maximised.
    static int StateCode(Qt::WindowStates state);

signals:
    // The window has been shown for the first time; the splash goes now.
    void Shown();
    // The window has accepted its close; the message loop is to end.
    void Closed();

protected:
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    // FormShow: runs once, when start-up makes the window visible.
    void FormShow();
    // FormClose: false keeps the window open.
    bool FormClose();
    void RestorePlacement();
    void StorePlacement();

    TMConnect &FConnection;
    TVRegistry &FSettings;
    QRect FStoredPlacement;
    bool FShownOnce = false;
};
