/*
 * Draws the palette's glyphs on demand: an image index leads to a class name, the name to a few
 * letters, and the letters to a pixmap that is kept for later calls and can be wrapped as an icon.
 */
#include "formdesign/view/paletteglyphs.h"

#include "formdesign/palette.h"

#include <QHash>
#include <QPainter>

QString PaletteGlyphText(const QByteArray &ClassName)
{
    const QString name = QString::fromLatin1(ClassName.mid(1));
    QString text;
    for (qsizetype i = 0; i < name.size() && text.size() < 3; ++i)
        if (name[i].isUpper())
            text += name[i];
    // A lone capital borrows the character after the prefix letter and itself: CLabel gives "L",
    // then "La".
    if (text.size() == 1 && name.size() > 1)
        text += name[1];
    return text;
}

QPixmap PaletteGlyph(int ImageIndex)
{
    static QHash<int, QPixmap> cache;
    if (const auto it = cache.constFind(ImageIndex); it != cache.constEnd())
        return *it;
    const QByteArray cls = PaletteClassOfImage(ImageIndex);
    // An unused index returns before anything is cached, so the cache holds drawn glyphs only.
    if (cls.isEmpty())
        return {};
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    // A hue per image keeps neighbouring glyphs apart.
    painter.setPen(QColor::fromHsv((ImageIndex * 47) % 360, 160, 140));
    painter.setBrush(QColor::fromHsv((ImageIndex * 47) % 360, 40, 250));
    painter.drawRoundedRect(QRectF(1.5, 1.5, 21, 21), 3, 3);
    QFont font = painter.font();
    font.setPixelSize(9);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, 24, 24), Qt::AlignCenter, PaletteGlyphText(cls));
    // Painting has to end before the pixmap is shared with the cache and the caller.
    painter.end();
    cache.insert(ImageIndex, pixmap);
    return pixmap;
}

QIcon PaletteIcon(int ImageIndex)
{
    const QPixmap pixmap = PaletteGlyph(ImageIndex);
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}
