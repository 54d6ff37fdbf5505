#pragma once

// The pictures of a project: what a picture file a user adds becomes, and how a kept picture is
// read back. Images holds bitmaps and Icons holds icons: an icon file goes to Icons as it is, any
// other picture is drawn into a bitmap for Images.

#include <QByteArray>
#include <QImage>

#include <memory>

class TGraphic;

extern const char UnknownImageFormat[];

// The picture in a file's bytes. Raises ETolvanUserError "Unknown image format" for bytes that
// are no picture the readers accept, or that declare a picture past their size limit (refused
// before it is decoded).
std::unique_ptr<TGraphic> ReadProjectPicture(const QByteArray &bytes);
// True for a picture that goes to Icons.
bool IsIconPicture(const TGraphic &graphic);
// The bytes an item of Icons (icon) or Images keeps for the picture: an icon's own stream in
// Icons and a bitmap drawn from any other picture in Images; a picture replacing an item of the
// other kind is converted to that item's kind, so each collection keeps its own format.
QByteArray ProjectPictureData(const TGraphic &graphic, bool icon);
// A kept picture, read as its collection's format; null when it cannot be read.
QImage ProjectPictureImage(const QByteArray &data, bool icon);
