/*
 * Draws prepared pages through one routine, PaintReportPage, whatever the target. RenderReportPage
 * gives it an image, PrintReportPages a paged device, and SaveReportToPdf passes a PDF writer to
 * PrintReportPages. Objects keep their report units, 96 to the inch, and the painter's scale turns
 * them into target units.
 */
#include "platform/report/reportpainter.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace {

constexpr qreal UnitsPerInch = 96.0;

QPageSize PageSizeOf(const TfrPreparedPage &page)
{
    // A width of 960 units gives 960 / 96 * 72 = 720 points. ExactMatch keeps the size from
    // snapping to a standard paper.
    return QPageSize(QSizeF(page.Size.width() / UnitsPerInch * 72.0, page.Size.height() / UnitsPerInch * 72.0),
                     QPageSize::Point, QString(), QPageSize::ExactMatch);
}

} // namespace

void PaintReportPage(QPainter &painter, const TfrPreparedPage &page, const QRectF &target)
{
    if (page.Size.isEmpty())
        return;
    painter.save();
    painter.translate(target.topLeft());
    // The width alone sets the scale, so a proportionally taller page runs past the bottom of
    // target. The empty-size test above keeps this from dividing by zero.
    const qreal scale = target.width() / page.Size.width();
    painter.scale(scale, scale);
    painter.setClipRect(QRect(QPoint(0, 0), page.Size));
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(QPen(Qt::black, 1));
    for (const TfrPreparedObject &object : page.Objects) {
        switch (object.Kind) {
        case TfrViewKind::vkMemo:
            painter.drawText(object.Bounds, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, object.Text);
            break;
        case TfrViewKind::vkPicture: {
            QImage image;
            if (object.Picture.isEmpty() || !image.loadFromData(object.Picture))
                break;
            // A 200 x 100 picture in 100 x 100 bounds is drawn 100 x 50, at their top left corner.
            const QSize size = image.size().scaled(object.Bounds.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRect(object.Bounds.topLeft(), size), image);
            break;
        }
        case TfrViewKind::vkLine:
            painter.drawLine(object.Bounds.topLeft(), object.Bounds.topLeft() + QPoint(object.Bounds.width(),
                                                                                       object.Bounds.height()));
            break;
        }
    }
    painter.restore();
}

QImage RenderReportPage(const TfrPreparedPage &page, qreal scale)
{
    QImage image((QSizeF(page.Size) * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (image.isNull())
        return image;
    QPainter painter(&image);
    PaintReportPage(painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

bool PrintReportPages(QPagedPaintDevice &device, const QList<TfrPreparedPage> &pages)
{
    if (pages.isEmpty())
        return true;
    device.setPageMargins(QMarginsF(0, 0, 0, 0));
    device.setPageSize(PageSizeOf(pages.first()));
    QPainter painter;
    if (!painter.begin(&device))
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            // A new page size counts from the next page on, so it is set before newPage, and the
            // first page's before begin.
            device.setPageSize(PageSizeOf(pages[i]));
            device.newPage();
        }
        const QRect area = painter.viewport();
        PaintReportPage(painter, pages[i], QRectF(area));
    }
    return painter.end();
}

bool SaveReportToPdf(const QList<TfrPreparedPage> &pages, const QString &fileName)
{
    QPdfWriter writer(fileName);
    writer.setResolution(int(UnitsPerInch));
    writer.setCreator(QStringLiteral("Kestrin"));
    return PrintReportPages(writer, pages);
}
