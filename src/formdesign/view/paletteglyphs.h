#pragma once

#include <QByteArray>
#include <QIcon>
#include <QPixmap>

// The palette's image list: one 24-pixel glyph per image index, drawn from the class's name
// (a frame and the capitals of the name less its first letter: "Ed" for CEdit, "DBE" for
// CDBEdit). A null pixmap for an index no palette item uses.
QPixmap PaletteGlyph(int ImageIndex);
QIcon PaletteIcon(int ImageIndex);
// The glyph's letters for a palette class.
QString PaletteGlyphText(const QByteArray &ClassName);
