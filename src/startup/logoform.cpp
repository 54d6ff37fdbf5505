/*
 * Chooses or paints the logo once, during construction, fits the window to it and copies the
 * stored picture out on each repaint.
 */
#include "startup/logoform.h"

#include "mainwindow/mainform.h"
#include "platform/gui/controlhelpers.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>

TLogoForm::TLogoForm(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), FPicture(Logo())
{
    setObjectName(QStringLiteral("LogoForm"));
    // Closing deletes the object, so it must come from new, and holders need a guarded pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    // Logical size: an 800 by 600 pixmap with device ratio 2 gives a 400 by 300 window.
    setFixedSize(FPicture.deviceIndependentSize().toSize());
    CentreOnScreen(*this);
}

QPixmap TLogoForm::Logo()
{
    QPixmap resource = LoadResourceBitmap(QStringLiteral("TOLVANLOGO"));
    if (!resource.isNull())
        return resource;

    QPixmap logo(LogoWidth, LogoHeight);
    QPainter painter(&logo);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient background(0, 0, 0, LogoHeight);
    background.setColorAt(0, QColor(18, 44, 84));
    background.setColorAt(1, QColor(6, 16, 34));
    // A new pixmap starts with undefined content; this fill covers all of it.
    painter.fillRect(logo.rect(), background);

    painter.setPen(QColor(240, 244, 250));
    QFont title = painter.font();
    title.setPixelSize(56);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(0, 70, LogoWidth, 80), Qt::AlignCenter, QStringLiteral("Kestrin"));

    QFont maker = title;
    maker.setPixelSize(20);
    maker.setBold(false);
    painter.setFont(maker);
    painter.setPen(QColor(160, 190, 230));
    painter.drawText(QRect(0, 160, LogoWidth, 30), Qt::AlignCenter, QString::fromLatin1(TMainForm::ProductTitle));

    painter.setPen(QPen(QColor(160, 190, 230), 2));
    // Runs from x 120 to 280, centred below the text band that ends at y 190.
    painter.drawLine(120, 205, LogoWidth - 120, 205);
    // Painting must end before the pixmap is handed back, while the painter object still exists.
    painter.end();
    return logo;
}

void TLogoForm::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, FPicture);
}
