#pragma once

#include <QWidget>

// The form being designed, shown inside the "Design" page's scroll box. The form design work
// fills it with the components of a form class.
class TDesignForm : public QWidget
{
    Q_OBJECT
public:
    explicit TDesignForm(QWidget *parent = nullptr);
};
