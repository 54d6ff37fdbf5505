/*
 * Measures, places and paints a list of parameters in a small window that refuses the focus.
 * SetParams splits the text and works out the size, ShowHint sets the geometry and restarts the
 * hide timer, and paintEvent lays the same parts out again with the current one in bold. The
 * measuring and the painting each do their own wrapping against MaxWidth, so a change to one needs
 * a look at the other.
 */
#include "editors/insight/view/popupcachehint.h"

#include "editors/insight/paramhint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QScreen>
#include <QToolTip>

const QString TPopupCacheHint::NoParametersText = QStringLiteral("* No parameters expected *");

TPopupCacheHint::TPopupCacheHint(QWidget *parent)
    : QWidget(parent, Qt::ToolTip | Qt::FramelessWindowHint), Font(QApplication::font())
{
    setObjectName(QStringLiteral("ParamHint"));
    setAccessibleName(QStringLiteral("Parameter hint"));
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    setPalette(QToolTip::palette());
    setAutoFillBackground(true);
    // A replaceable function, so the owner can supply another width; 1024 serves when there is no
    // screen at all.
    ScreenWidth = [this] {
        const QScreen *s = screen() ? screen() : QGuiApplication::primaryScreen();
        return s ? s->geometry().width() : 1024;
    };
    FHideTimer.setSingleShot(true);
    connect(&FHideTimer, &QTimer::timeout, this, &TPopupCacheHint::HideHint);
}

QFont TPopupCacheHint::BoldFont() const
{
    QFont bold = Font;
    bold.setBold(true);
    return bold;
}

void TPopupCacheHint::SetParams(const QString &text)
{
    Params = SplitHintParams(text, ParamSeparator);
    if (Params.isEmpty())
        return;
    // Measured in bold throughout, so the size does not depend on which parameter is highlighted.
    const QFontMetrics fm(BoldFont());
    if (MaxWidth == 0)
        MaxWidth = ScreenWidth();
    const int lineHeight = fm.height() + 4;
    int width = 0, widest = 0;
    HintHeight = lineHeight;
    bool wrapped = false;
    for (const QString &part : Params) {
        const int partWidth = fm.horizontalAdvance(part);
        // With MaxWidth 200 and parts of 90, 80 and 60, the first two bring the width to 178; the
        // third would need 241 and starts a second line, so the window is 178 wide and two lines
        // high. A part wider than the maximum gets a line to itself.
        if (width > 0 && width + partWidth + 3 > MaxWidth) {
            widest = std::max(widest, width);
            width = 0;
            HintHeight += lineHeight;
            wrapped = true;
        }
        width += partWidth + 4;
    }
    width += 4;
    // A wrapped window is as wide as its widest line, the last one included.
    HintWidth = wrapped ? std::max(widest, width) : width;
}

void TPopupCacheHint::ShowHint(int index)
{
    // The index counts from 1, so one equal to the size is still the last part. An empty list
    // passes through and shows the no-parameters text.
    if (!Params.isEmpty() && index > Params.size()) {
        if (Shown)
            HideHint();
        return;
    }
    Shown = true;
    Highlight = index;
    if (Params.isEmpty() || (Params.size() == 1 && Params.first().isEmpty())) {
        const QFontMetrics fm(BoldFont());
        HintWidth = fm.horizontalAdvance(NoParametersText) + 10;
        HintHeight = fm.height() + 4;
    }
    int left = Position.x();
    const int screenWidth = ScreenWidth();
    // Shifts the window left to fit: 1800 with a width of 300 on a screen of 1920 becomes 1620.
    if (left + HintWidth > screenWidth)
        left = screenWidth - HintWidth;
    setGeometry(left, Position.y() + 2, HintWidth, HintHeight);
    show();
    update();
    // Each call starts the time afresh, so a hint that follows the caret stays up.
    StartHideTimer(HideDelay == 0 ? 50000 : HideDelay);
}

void TPopupCacheHint::HideHint()
{
    Shown = false;
    FHideTimer.stop();
    hide();
}

void TPopupCacheHint::StartHideTimer(int milliseconds) { FHideTimer.start(milliseconds); }

void TPopupCacheHint::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::ToolTipText));
    const QFont bold = BoldFont();
    const int origin = 3;
    if (Params.isEmpty() || (Params.size() == 1 && Params.first().isEmpty())) {
        painter.setFont(bold);
        painter.drawText(origin, origin + QFontMetrics(bold).ascent(), NoParametersText);
        return;
    }
    int x = origin, y = origin;
    for (qsizetype i = 0; i < Params.size(); ++i) {
        // i counts from 0 and Highlight from 1; a Highlight of 0 leaves every part in the normal
        // font.
        const QFont &font = i + 1 == Highlight ? bold : Font;
        const QFontMetrics fm(font);
        const QString &part = Params.at(i);
        const int partWidth = fm.horizontalAdvance(part);
        if (x > origin && x + partWidth > MaxWidth) {
            x = origin;
            y += fm.height() + 2;
        }
        painter.setFont(font);
        painter.drawText(x, y + fm.ascent(), i + 1 < Params.size() ? part + u',' : part);
        x += partWidth + 4;
    }
}
