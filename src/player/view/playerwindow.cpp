/*
 * Builds a fixed window from a finished TPlayerShow: its title goes into the caption and a bold
 * label, its lines into a list below.
 */
#include "player/view/playerwindow.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

TPlayerWindow::TPlayerWindow(const TPlayerShow &show, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("PlayerWindow"));
    setWindowTitle(show.Title + QStringLiteral(" - ") + QLatin1String(PlayerProgramName));
    auto *layout = new QVBoxLayout(this);
    FTitle = new QLabel(show.Title, this);
    FTitle->setObjectName(QStringLiteral("lblRunning"));
    // LoggedOn picks the accessible names of both widgets, so assistive tools can tell a logon
    // error from a running project.
    FTitle->setAccessibleName(show.LoggedOn ? QStringLiteral("Running") : QStringLiteral("Logon error"));
    QFont font = FTitle->font();
    font.setBold(true);
    FTitle->setFont(font);
    FLines = new QListWidget(this);
    FLines->setObjectName(QStringLiteral("lstForms"));
    FLines->setAccessibleName(show.LoggedOn ? QStringLiteral("Forms") : QStringLiteral("Error"));
    FLines->addItems(show.Lines);
    layout->addWidget(FTitle);
    layout->addWidget(FLines);
    resize(420, 240);
}
