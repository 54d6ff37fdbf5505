#pragma once

#include <QComboBox>

// A combo box with a flat look: while Flat it shows no border until it is hot, that is while
// the mouse is over it or it has the focus. The drop button's width follows the system's
// scroll bar width, two pixels less with SlimButton.
class TCustomComboBox97 : public QComboBox
{
    Q_OBJECT
public:
    explicit TCustomComboBox97(QWidget *parent = nullptr);

    bool Flat() const { return FFlat; }
    void SetFlat(bool flat);
    bool SlimButton() const { return FSlimButton; }
    void SetSlimButton(bool slim);
    int ButtonWidth() const;

    bool MouseInside() const { return FMouseInside; }
    bool IsHot() const;
    bool ButtonPressed() const { return FButtonPressed; }

    void hidePopup() override;

protected:
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void changeEvent(QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

    // The drop button's rectangle at the right edge.
    QRect ButtonRect() const;

private:
    void UpdateLook();

    bool FFlat = false;
    bool FSlimButton = false;
    bool FMouseInside = false;
    bool FButtonPressed = false;
};
