#pragma once

#include <QComboBox>
#include <QIcon>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QToolButton>

class QWidget;

// A filter made of a history combo box and a toggle button placed on a parent panel.
// It is not a widget itself but owns the two controls. Enter in the box applies the typed
// filter and switches it on; the button switches it on and off.
class TFilterControl : public QObject
{
    Q_OBJECT
public:
    // The box takes Width pixels from the parent's left edge and stretches with the parent;
    // the button sits to its right and keeps its distance from the parent's right edge.
    TFilterControl(QObject *owner, QWidget *parent, int width, const QIcon &glyph = QIcon());
    ~TFilterControl() override;

    QString Filter() const { return FFilter; }
    void SetFilter(const QString &filter);
    bool Active() const { return FActive; }
    void SetActive(bool active);

    // Adds Text unless the history holds it already, ignoring case.
    void AddToHistory(const QString &text);
    void ClearHistory();
    QStringList History() const;

    QComboBox *ComboBox() const { return FCombo; }
    QToolButton *Button() const { return FButton; }

signals:
    // Fired when Active changes, and when Filter changes while Active.
    void ApplyFilter(const QString &filter, bool active);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void ShowState();
    void EnterPressed();

    // The parent may go first and take the controls with it.
    QPointer<QWidget> FParent;
    QPointer<QComboBox> FCombo;
    QPointer<QToolButton> FButton;
    QString FFilter;
    bool FActive = false;
    int FRightMargin = 0;
};
