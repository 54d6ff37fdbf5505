/*
 * Sets up stock Qt widgets through a few properties in their constructors, and paints by hand only
 * the tool bar's handle and the status bar's panels. The status bar's text list is its whole
 * state: setting it schedules a repaint, and painting divides the width among the texts.
 */
#include "platform/gui/packwidgets.h"

#include <QPainter>
#include <QStyleOption>

TDock97Widget::TDock97Widget(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setAutoFillBackground(true);
}

TToolbar97Widget::TToolbar97Widget(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Raised);
}

void TToolbar97Widget::paintEvent(QPaintEvent *event)
{
    // The frame is painted first, so the handle's lines lie on top of it.
    QFrame::paintEvent(event);
    // The drag handle: two raised lines at the left edge.
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::Dark));
    for (int x : {3, 6})
        painter.drawLine(x, 3, x, height() - 4);
}

TToolbarButton97Widget::TToolbarButton97Widget(QWidget *parent) : QToolButton(parent) { setAutoRaise(true); }

TToolbarSep97Widget::TToolbarSep97Widget(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::VLine);
    setFrameShadow(QFrame::Sunken);
}

TRxDateEditWidget::TRxDateEditWidget(QWidget *parent) : QDateEdit(parent) { setCalendarPopup(true); }

TRxCalcEditWidget::TRxCalcEditWidget(QWidget *parent) : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setRange(-1e12, 1e12);
    setDecimals(2);
}

TDfsStatusBarWidget::TDfsStatusBarWidget(QWidget *parent) : QFrame(parent) { setFrameShape(QFrame::NoFrame); }

void TDfsStatusBarWidget::SetPanelTexts(const QStringList &texts)
{
    FTexts = texts;
    update();
}

void TDfsStatusBarWidget::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().window());
    int x = 0;
    // An empty list is drawn as one blank panel over the full width, which also keeps the division
    // from having a zero divisor. Otherwise panels are equal: 302 pixels and three texts give 100
    // each, with 2 left over at the right.
    const int width = FTexts.isEmpty() ? this->width() : this->width() / int(FTexts.size());
    for (const QString &text : FTexts.isEmpty() ? QStringList{QString()} : FTexts) {
        const QRect panel(x, 1, width - 2, height() - 2);
        QStyleOptionFrame option;
        option.initFrom(this);
        option.rect = panel;
        option.state |= QStyle::State_Sunken;
        style()->drawPrimitive(QStyle::PE_Frame, &option, &painter, this);
        painter.drawText(panel.adjusted(3, 0, -3, 0), Qt::AlignVCenter | Qt::AlignLeft, text);
        x += width;
    }
}
