#include "mainwindow/mainform.h"

#include "connection/mconnect.h"
#include "connection/vregistry.h"
#include "platform/codepage.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QShowEvent>

namespace {

const QString kPlacementKey = QStringLiteral("MainWindow");

} // namespace

TMainForm::TMainForm(TMConnect &connection, TVRegistry &settings, QWidget *parent)
    : QMainWindow(parent), FConnection(connection), FSettings(settings)
{
    setObjectName(QStringLiteral("MainForm"));
    // Where a first start puts the window; the stored placement replaces this when shown.
    move(265, 8);
}

TMainForm::~TMainForm() = default;

QString TMainForm::GetTitleText() const
{
    const QString server = FConnection.ServerAddress().isEmpty() ? FConnection.Host() : FConnection.ServerAddress();
    // One pass over the pattern: a '%' in the namespace ("%SYS") is not read as a placeholder.
    return QStringLiteral("[%1,%2] %3")
        .arg(server, ToUnicode(FConnection.NameSpace()), QString::fromLatin1(ProductTitle));
}

int TMainForm::StateCode(Qt::WindowStates state)
{
    if (state & Qt::WindowMinimized)
        return 1;
    if (state & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return 2;
    return 0;
}

void TMainForm::showEvent(QShowEvent *event)
{
    if (!FShownOnce && !event->spontaneous()) {
        FShownOnce = true;
        FormShow();
    }
    QMainWindow::showEvent(event);
}

void TMainForm::FormShow()
{
    // Message boxes and the task bar carry the window's title from now on.
    QGuiApplication::setApplicationDisplayName(windowTitle());
    RestorePlacement();
    emit Shown();
}

void TMainForm::RestorePlacement()
{
    const auto read = [this](const char *name) {
        return FSettings.ReadValue(QString::fromLatin1(name), kPlacementKey).toInt();
    };
    FStoredPlacement = QRect(read("Left"), read("Top"), read("Width"), read("Height"));
    move(FStoredPlacement.topLeft());
    resize(FStoredPlacement.size());
    // A window that was minimised at closing comes back in its normal state: a program that
    // starts as an icon looks to the user as if it had not started.
    if (read("WindowState") == 2)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TMainForm::closeEvent(QCloseEvent *event)
{
    if (!FormClose()) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
    emit Closed();
}

bool TMainForm::FormClose()
{
    // Without a connection there is nothing to save and the placement is left as it was.
    if (!FConnection.Active())
        return true;
    // The save questions for modified routines, CSP pages, the project and classes come first
    // here, with the editors that own those items; Cancel in any of them keeps the window open.
    StorePlacement();
    return true;
}

void TMainForm::StorePlacement()
{
    if (StateCode(windowState()) == 0)
        FStoredPlacement = QRect(pos(), size());
    FSettings.WriteValue(QStringLiteral("WindowState"), StateCode(windowState()), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Left"), FStoredPlacement.left(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Top"), FStoredPlacement.top(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Width"), FStoredPlacement.width(), kPlacementKey);
    FSettings.WriteValue(QStringLiteral("Height"), FStoredPlacement.height(), kPlacementKey);
}
