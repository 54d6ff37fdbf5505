#pragma once

#include "platform/forms/formobject.h"

#include <QHash>
#include <QRect>

class TFormClassRegistry;

// Where the controls of a designed container stand: aligned controls (Align) take the edges of
// the client area in the library's order (top, bottom, left, right, then client), each group in
// the order of its stored position; the others keep their stored pixels and follow the edges
// they are anchored to (Anchors) by as much as the container's client area differs from the
// size it was designed with.
class TFormLayout
{
public:
    // The bounds of the container's visual children, by name, in a client area of clientSize;
    // designedSize is the client size the stored pixels were laid out in.
    static QHash<QByteArray, QRect> Place(const TFormObject &container, QSize designedSize, QSize clientSize,
                                          const TFormClassRegistry &registry);
};
