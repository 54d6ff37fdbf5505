#pragma once

#include "listcodec/tolvanerror.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

// "Invalid metafile": data that is no metafile, a record that runs past the data, an object
// table or a picture larger than the player allows.
class EMetafileError : public ETolvanUserError
{
public:
    EMetafileError();
};

// Plays a Windows metafile (placeable or plain) or an enhanced metafile onto a white image of the
// picture's size: the header bounds, the object table (pens, brushes, fonts; other objects keep
// their slot), select and delete, lines and poly-lines, polygons, rectangles, round rectangles,
// ellipses, arcs, pies, chords, text, device-independent bitmaps, and the window and viewport
// mapping. Records it does not know are skipped.
//
// Metafiles come from form files and servers: the record walk is bounded by the data, a record
// whose length runs past the end or below its own header is refused, and the object table and
// the picture size are capped. Records are played one after the other; nothing recurses.
class TMetafilePlayer
{
public:
    static constexpr int MaxObjects = 4096;

    // The picture; EMetafileError for data that is not a metafile the player accepts. MaxSize
    // caps the picture (TGraphic's limits when invalid).
    static QImage Play(const QByteArray &data, QSize MaxSize = QSize());
    // The size the header declares, in pixels, without playing; EMetafileError as Play.
    static QSize PictureSize(const QByteArray &data);
};
