/*
 * Tracks hover, focus and a press on the drop button, and turns the first two into the border.
 * Event handlers record the state and call UpdateLook, which asks IsHot whether a flat box needs
 * its frame. The pressed flag takes a separate path: it is set by a press inside ButtonRect and
 * only read through ButtonPressed.
 */
#include "platform/gui/combobox97.h"

#include <QMouseEvent>
#include <QStyle>

TCustomComboBox97::TCustomComboBox97(QWidget *parent) : QComboBox(parent) { setAttribute(Qt::WA_Hover); }

void TCustomComboBox97::SetFlat(bool flat)
{
    if (flat == FFlat)
        return;
    FFlat = flat;
    UpdateLook();
}

void TCustomComboBox97::SetSlimButton(bool slim)
{
    if (slim == FSlimButton)
        return;
    FSlimButton = slim;
    UpdateLook();
}

int TCustomComboBox97::ButtonWidth() const
{
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return FSlimButton ? width - 2 : width;
}

// With a width of 200 and a scroll bar extent of 16, a slim button is 14 wide and starts at x =
// 186.
QRect TCustomComboBox97::ButtonRect() const { return QRect(width() - ButtonWidth(), 0, ButtonWidth(), height()); }

bool TCustomComboBox97::IsHot() const { return isEnabled() && (FMouseInside || hasFocus()); }

void TCustomComboBox97::UpdateLook()
{
    // Flat: the border shows only while the control is hot.
    setFrame(!FFlat || IsHot());
    update();
}

void TCustomComboBox97::enterEvent(QEnterEvent *event)
{
    if (isEnabled())
        FMouseInside = true;
    UpdateLook();
    QComboBox::enterEvent(event);
}

void TCustomComboBox97::leaveEvent(QEvent *event)
{
    FMouseInside = false;
    UpdateLook();
    QComboBox::leaveEvent(event);
}

void TCustomComboBox97::focusInEvent(QFocusEvent *event)
{
    QComboBox::focusInEvent(event);
    UpdateLook();
}

void TCustomComboBox97::focusOutEvent(QFocusEvent *event)
{
    QComboBox::focusOutEvent(event);
    UpdateLook();
}

void TCustomComboBox97::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::EnabledChange) {
        // Hover is forgotten on disabling, so a box enabled again under a resting mouse is not hot
        // until the next enter event or focus.
        if (!isEnabled())
            FMouseInside = false;
        UpdateLook();
    }
    QComboBox::changeEvent(event);
}

void TCustomComboBox97::mousePressEvent(QMouseEvent *event)
{
    if (ButtonRect().contains(event->position().toPoint()))
        FButtonPressed = true;
    QComboBox::mousePressEvent(event);
}

void TCustomComboBox97::mouseReleaseEvent(QMouseEvent *event)
{
    // A release over the button leaves the flag set; hidePopup clears it when the list closes.
    if (!ButtonRect().contains(event->position().toPoint()))
        FButtonPressed = false;
    QComboBox::mouseReleaseEvent(event);
}

void TCustomComboBox97::hidePopup()
{
    FButtonPressed = false;
    QComboBox::hidePopup();
}
