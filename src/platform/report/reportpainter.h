#pragma once

#include "platform/report/reportengine.h"

#include <QImage>
#include <QRectF>

class QPagedPaintDevice;
class QPainter;

// Painting prepared pages: one painter routine serves the preview, printing and PDF output.

// Paints a page into target (in the painter's coordinates), scaled to fit its width.
void PaintReportPage(QPainter &painter, const TfrPreparedPage &page, const QRectF &target);
// A page as an image, scale times its size in report units, on white.
QImage RenderReportPage(const TfrPreparedPage &page, qreal scale = 1.0);
// Paints the pages on a paged device (a printer, a PDF writer), one device page each; the
// device's page size is set from each page. False when painting could not start.
bool PrintReportPages(QPagedPaintDevice &device, const QList<TfrPreparedPage> &pages);
// Writes the pages as a PDF file; false when the file could not be written.
bool SaveReportToPdf(const QList<TfrPreparedPage> &pages, const QString &fileName);
