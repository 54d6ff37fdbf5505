/*
 * Holds the setters and copies that decide when Changed() is emitted. A single setter stays silent
 * when the value is already there, while Assign emits once after the last field is copied, even if
 * nothing differed, so listeners never see a half-copied object.
 */
#include "formdesign/components/wrappers/propertyobjects.h"

#include <cmath>

int TFontObject::Size() const
{
    // The default height -11 gives 11 * 72 / 96 = 8.25, so 8 points.
    return -int(std::lround(double(FHeight) * 72 / PixelsPerInch));
}

void TFontObject::SetSize(int points)
{
    // 8 points give 8 * 96 / 72 = 10.67, stored as -11. Rounding means that several heights share
    // one size.
    SetHeight(-int(std::lround(double(points) * PixelsPerInch / 72)));
}

void TFontObject::Assign(const TFontObject &other)
{
    if (&other == this)
        return;
    FCharSet = other.FCharSet;
    FColor = other.FColor;
    FHeight = other.FHeight;
    FName = other.FName;
    FPitch = other.FPitch;
    FStyle = other.FStyle;
    emit Changed();
}

void TBrushObject::SetColor(int v)
{
    if (FColor == v)
        return;
    FColor = v;
    emit Changed();
}

void TBrushObject::SetStyle(int v)
{
    if (FStyle == v)
        return;
    FStyle = v;
    emit Changed();
}

void TBrushObject::Assign(const TBrushObject &other)
{
    if (&other == this)
        return;
    FColor = other.FColor;
    FStyle = other.FStyle;
    emit Changed();
}

void TPenObject::Set(int &field, int value)
{
    if (field == value)
        return;
    field = value;
    emit Changed();
}

void TPenObject::SetHandle(int v) { Set(FHandle, v); }
void TPenObject::SetColor(int v) { Set(FColor, v); }
void TPenObject::SetMode(int v) { Set(FMode, v); }
void TPenObject::SetStyle(int v) { Set(FStyle, v); }
void TPenObject::SetWidth(int v) { Set(FWidth, v); }

// The handle is not copied; the target keeps its own.
void TPenObject::Assign(const TPenObject &other)
{
    if (&other == this)
        return;
    FColor = other.FColor;
    FMode = other.FMode;
    FStyle = other.FStyle;
    FWidth = other.FWidth;
    emit Changed();
}

void TSizeConstraintsObject::SetConstraint(int index, int value)
{
    // An index outside 0 to 3 is ignored without an error.
    if (index < 0 || index >= 4 || FValues[index] == value)
        return;
    FValues[index] = value;
    emit Changed();
}

void TSizeConstraintsObject::Assign(const TSizeConstraintsObject &other)
{
    if (&other == this)
        return;
    for (int i = 0; i < 4; ++i)
        FValues[i] = other.FValues[i];
    emit Changed();
}
