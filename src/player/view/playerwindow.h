#pragma once

// The player's window: the project or form class it runs, with its main form and the forms it
// creates at start, or the logon error.

#include "player/playerrun.h"

#include <QWidget>

class QLabel;
class QListWidget;

class TPlayerWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TPlayerWindow(const TPlayerShow &show, QWidget *parent = nullptr);

    QLabel *TitleLabel() const { return FTitle; }
    QListWidget *Lines() const { return FLines; }

private:
    QLabel *FTitle;
    QListWidget *FLines;
};
