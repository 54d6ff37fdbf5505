#pragma once

#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QFrame>
#include <QToolButton>

// Our own widgets in place of the tool bar, date and calculator edit and status bar packs that
// designed forms use: each draws and behaves as its pack control does where the designer shows it.

// A dock edge that tool bars sit in (Toolbar97's dock).
class TDock97Widget : public QFrame
{
    Q_OBJECT
public:
    explicit TDock97Widget(QWidget *parent = nullptr);
};

// A floating-capable tool bar with a drag handle at its left edge.
class TToolbar97Widget : public QFrame
{
    Q_OBJECT
public:
    explicit TToolbar97Widget(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

// A flat tool bar button.
class TToolbarButton97Widget : public QToolButton
{
    Q_OBJECT
public:
    explicit TToolbarButton97Widget(QWidget *parent = nullptr);
};

// The separator line between tool bar buttons.
class TToolbarSep97Widget : public QFrame
{
    Q_OBJECT
public:
    explicit TToolbarSep97Widget(QWidget *parent = nullptr);
};

// A date edit with a calendar drop-down.
class TRxDateEditWidget : public QDateEdit
{
    Q_OBJECT
public:
    explicit TRxDateEditWidget(QWidget *parent = nullptr);
};

// A number edit with a calculator button.
class TRxCalcEditWidget : public QDoubleSpinBox
{
    Q_OBJECT
public:
    explicit TRxCalcEditWidget(QWidget *parent = nullptr);
};

// A status bar of panels with a size grip.
class TDfsStatusBarWidget : public QFrame
{
    Q_OBJECT
public:
    explicit TDfsStatusBarWidget(QWidget *parent = nullptr);
    void SetPanelTexts(const QStringList &texts);
    QStringList PanelTexts() const { return FTexts; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList FTexts;
};
