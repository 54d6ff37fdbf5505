/*
 * Builds a row of framed panels, each holding either a label or a gauge, and keeps a copy of each
 * panel's settings beside its widgets. Readers and setters go through Panel(), which turns a bad
 * index into null. The progress calls look up the first gauge afresh each time and pass its index
 * to the ordinary setters. One event filter, installed on the panel frames and on tracked windows,
 * sends status tips to panel 0 and turns double clicks into a signal.
 */
#include "platform/gui/statusbarpanels.h"

#include "platform/gui/hinttext.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QStatusTipEvent>

namespace {

void ShowBevel(QFrame *frame, bool bevel)
{
    frame->setFrameStyle(bevel ? (QFrame::Panel | QFrame::Sunken) : QFrame::NoFrame);
}

} // namespace

TStatusBarPanels::TStatusBarPanels(QWidget *parent) : QFrame(parent), FLayout(new QHBoxLayout(this))
{
    FLayout->setContentsMargins(0, 2, 0, 0);
    FLayout->setSpacing(2);
    // This stretch must stay the last layout item, because AddPanel inserts at count() - 1.
    FLayout->addStretch(1);
    setFixedHeight(22);
}

const TStatusBarPanels::TPanel *TStatusBarPanels::Panel(int index) const
{
    return index >= 0 && index < FPanels.size() ? &FPanels[index] : nullptr;
}

TStatusBarPanels::TPanel *TStatusBarPanels::Panel(int index)
{
    // The pointer goes into the list's storage, so it must not be kept across AddPanel, whose
    // append may move the elements.
    return index >= 0 && index < FPanels.size() ? &FPanels[index] : nullptr;
}

int TStatusBarPanels::AddPanel(const TStatusPanelDef &def)
{
    TPanel panel;
    panel.Def = def;
    panel.Frame = new QFrame(this);
    panel.Frame->setFixedWidth(def.Width);
    ShowBevel(panel.Frame, def.Bevel);
    auto *layout = new QHBoxLayout(panel.Frame);
    layout->setContentsMargins(1, 1, 1, 1);
    // A panel gets a Gauge or a Label and the other pointer stays null; later methods test these
    // pointers rather than the style.
    if (def.Style == TStatusPanelStyle::Gauge) {
        panel.Gauge = new QProgressBar(panel.Frame);
        panel.Gauge->setRange(0, 100);
        panel.Gauge->setValue(0);
        panel.Gauge->setAlignment(Qt::AlignCenter);
        panel.Gauge->setTextVisible(true);
        layout->addWidget(panel.Gauge);
    } else {
        panel.Label = new QLabel(def.Text, panel.Frame);
        panel.Label->setAlignment(def.Alignment);
        // Plain text keeps a message that contains markup characters from being rendered as rich
        // text.
        panel.Label->setTextFormat(Qt::PlainText);
        layout->addWidget(panel.Label);
    }
    panel.Frame->setToolTip(def.Hint);
    panel.Frame->setEnabled(def.Enabled);
    panel.Frame->installEventFilter(this);
    // Before the trailing stretch, so panels line up from the left.
    FLayout->insertWidget(FLayout->count() - 1, panel.Frame);
    FPanels.append(panel);
    // Panels are only ever appended, so an index handed out here keeps naming the same panel.
    return int(FPanels.size()) - 1;
}

QString TStatusBarPanels::PanelText(int index) const
{
    const TPanel *p = Panel(index);
    return p && p->Label ? p->Label->text() : QString();
}

void TStatusBarPanels::SetPanelText(int index, const QString &text)
{
    if (TPanel *p = Panel(index)) {
        p->Def.Text = text;
        if (p->Label)
            p->Label->setText(text);
    }
}

int TStatusBarPanels::PanelWidth(int index) const
{
    const TPanel *p = Panel(index);
    return p ? p->Def.Width : 0;
}

void TStatusBarPanels::SetPanelWidth(int index, int width)
{
    if (TPanel *p = Panel(index)) {
        // A negative width is stored as 0, so PanelWidth reports what the frame was given.
        p->Def.Width = qMax(0, width);
        p->Frame->setFixedWidth(p->Def.Width);
    }
}

bool TStatusBarPanels::PanelEnabled(int index) const
{
    const TPanel *p = Panel(index);
    // Reads the stored flag, not the frame's isEnabled(), which would also be false while a parent
    // widget is disabled.
    return p && p->Def.Enabled;
}

void TStatusBarPanels::SetPanelEnabled(int index, bool enabled)
{
    if (TPanel *p = Panel(index)) {
        p->Def.Enabled = enabled;
        p->Frame->setEnabled(enabled);
    }
}

bool TStatusBarPanels::PanelBevel(int index) const
{
    const TPanel *p = Panel(index);
    return p && p->Def.Bevel;
}

void TStatusBarPanels::SetPanelBevel(int index, bool bevel)
{
    if (TPanel *p = Panel(index)) {
        p->Def.Bevel = bevel;
        ShowBevel(p->Frame, bevel);
    }
}

QString TStatusBarPanels::PanelHint(int index) const
{
    const TPanel *p = Panel(index);
    return p ? p->Def.Hint : QString();
}

TStatusPanelStyle TStatusBarPanels::PanelStyle(int index) const
{
    const TPanel *p = Panel(index);
    return p ? p->Def.Style : TStatusPanelStyle::Text;
}

QFrame *TStatusBarPanels::PanelWidget(int index) const
{
    const TPanel *p = Panel(index);
    return p ? p->Frame : nullptr;
}

int TStatusBarPanels::GaugePosition(int index) const
{
    const TPanel *p = Panel(index);
    // -1 cannot be confused with a gauge standing at 0.
    return p && p->Gauge ? p->Gauge->value() : -1;
}

void TStatusBarPanels::SetGaugePosition(int index, int position)
{
    TPanel *p = Panel(index);
    // QProgressBar ignores a value outside its range, so the position is clamped first: 130 moves
    // the gauge to 100 instead of leaving it where it was.
    if (p && p->Gauge)
        p->Gauge->setValue(qBound(p->Gauge->minimum(), position, p->Gauge->maximum()));
}

int TStatusBarPanels::GaugePanel() const
{
    for (int i = 0; i < FPanels.size(); ++i) {
        if (FPanels[i].Gauge)
            return i;
    }
    return -1;
}

void TStatusBarPanels::ProgressBegin()
{
    // Without a gauge this is -1, which both setters ignore, so progress calls need no check by
    // the caller.
    const int gauge = GaugePanel();
    SetPanelEnabled(gauge, true);
    SetPanelBevel(gauge, true);
}

void TStatusBarPanels::ProgressSet(int position) { SetGaugePosition(GaugePanel(), position); }

void TStatusBarPanels::ProgressEnd()
{
    const int gauge = GaugePanel();
    SetGaugePosition(gauge, 0);
    SetPanelEnabled(gauge, false);
}

void TStatusBarPanels::ShowHint(const QString &hint) { SetPanelText(0, LongHint(hint)); }

void TStatusBarPanels::TrackStatusTips(QWidget *window) { window->installEventFilter(this); }

bool TStatusBarPanels::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::StatusTip) {
        // Status tips bubble up to the window; the window has no status bar of its own.
        SetPanelText(0, static_cast<QStatusTipEvent *>(event)->tip());
        // Returning true ends the tip's delivery here. An empty tip is written too and so clears
        // panel 0, along with any message set there earlier.
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        for (int i = 0; i < FPanels.size(); ++i) {
            // Only panel frames match; a double click on a tracked window falls through to the
            // base class.
            if (FPanels[i].Frame == watched) {
                emit PanelDoubleClicked(i);
                return true;
            }
        }
    }
    return QFrame::eventFilter(watched, event);
}
