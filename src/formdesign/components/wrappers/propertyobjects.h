/*
 * The classes store plain values, and listeners learn of a change only through Changed(), which
 * carries no detail of what changed. Setters keep values as given, without a range check; only the
 * index of a constraint is checked. Assign takes an object of the same class, and assigning an
 * object to itself does nothing.
 */
#pragma once

// The property objects of controls and canvases that the wrappers stand for: a font, a brush, a
// pen and size constraints, each telling its owner of a change through Changed().

#include <QObject>
#include <QString>

class TFontObject : public QObject
{
    Q_OBJECT
public:
    enum TPitch { fpDefault, fpVariable, fpFixed };
    // The flags are bits to be combined in Style: bold and italic together are 1 + 2 = 3.
    enum TStyleFlag { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
    // Fixed, so the conversion between points and height does not depend on the screen.
    static constexpr int PixelsPerInch = 96;

    using QObject::QObject;
    int CharSet() const { return FCharSet; }
    int Color() const { return FColor; }
    int Height() const { return FHeight; }
    QString Name() const { return FName; }
    int Pitch() const { return FPitch; }
    // Points; Height is the pixel height of the characters, negative.
    int Size() const;
    int Style() const { return FStyle; }
    void SetCharSet(int v) { Set(FCharSet, v); }
    void SetColor(int v) { Set(FColor, v); }
    void SetHeight(int v) { Set(FHeight, v); }
    void SetName(const QString &v) { Set(FName, v); }
    void SetPitch(int v) { Set(FPitch, v); }
    void SetSize(int points);
    void SetStyle(int v) { Set(FStyle, v); }
    void Assign(const TFontObject &other);

signals:
    void Changed();

private:
    // Comparing first keeps a repeated value from raising Changed(), which also ends the loop when
    // a handler writes the same value back.
    template <class T> void Set(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        emit Changed();
    }
    int FCharSet = 1;
    int FColor = 0;
    // Equals 8 points at 96 pixels per inch.
    int FHeight = -11;
    QString FName = QStringLiteral("MS Sans Serif");
    int FPitch = fpDefault;
    int FStyle = 0;
};

class TBrushObject : public QObject
{
    Q_OBJECT
public:
    enum TBrushStyle { bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross };

    using QObject::QObject;
    int Color() const { return FColor; }
    int Style() const { return FStyle; }
    void SetColor(int v);
    void SetStyle(int v);
    void Assign(const TBrushObject &other);

signals:
    void Changed();

private:
    // White, whereas fonts and pens start with 0, black.
    int FColor = 0xFFFFFF;
    int FStyle = bsSolid;
};

class TPenObject : public QObject
{
    Q_OBJECT
public:
    enum TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
    static constexpr int pmCopy = 4;

    using QObject::QObject;
    int Handle() const { return FHandle; }
    int Color() const { return FColor; }
    int Mode() const { return FMode; }
    int Style() const { return FStyle; }
    int Width() const { return FWidth; }
    void SetHandle(int v);
    void SetColor(int v);
    void SetMode(int v);
    void SetStyle(int v);
    void SetWidth(int v);
    void Assign(const TPenObject &other);

signals:
    void Changed();

private:
    // Shared by the five setters, so that they follow one rule for when to emit.
    void Set(int &field, int value);
    int FHandle = 0;
    int FColor = 0;
    int FMode = pmCopy;
    int FStyle = psSolid;
    int FWidth = 1;
};

class TSizeConstraintsObject : public QObject
{
    Q_OBJECT
public:
    // These values are the positions in FValues, so their order must match whatever passes an
    // index to Constraint() or SetConstraint().
    enum TIndex { MaxHeightIndex, MaxWidthIndex, MinHeightIndex, MinWidthIndex };

    using QObject::QObject;
    // An index out of range reads as 0, the same as a constraint that was never set.
    int Constraint(int index) const { return index >= 0 && index < 4 ? FValues[index] : 0; }
    // The constraints' own setter, by index.
    void SetConstraint(int index, int value);
    void Assign(const TSizeConstraintsObject &other);

signals:
    void Changed();

private:
    int FValues[4] = {0, 0, 0, 0};
};
