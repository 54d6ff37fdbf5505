/*
 * Reads and writes on these wrappers go straight to the wrapped object and nothing is cached, so a
 * change made directly on that object shows at the next read. The object is held by QPointer,
 * which turns null when the object is deleted; getters then give 0 or an empty name, and setters
 * do nothing. The classes keep an attached flag beside the pointer, and both go through the attach
 * call together. A value written before the attach call goes to the object held at that moment.
 */
#pragma once

// Wrappers of a control's or canvas's font, brush, pen and size constraints. Each starts with an
// object of its own; its owner then has it take over the real object (the attach rule).

#include "formdesign/components/wrappers/mcomponent.h"
#include "formdesign/components/wrappers/propertyobjects.h"

// Declares no HookEvents, unlike the brush and pen wrappers, so TMComponent's version applies.
class TMFont : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int CharSet READ CharSet WRITE SetCharSet)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(QString Name READ Name WRITE SetName)
    Q_PROPERTY(int Pitch READ Pitch WRITE SetPitch)
    Q_PROPERTY(int Size READ Size WRITE SetSize)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
public:
    explicit TMFont(QObject *owner = nullptr);
    // Null once the wrapped font has been deleted, so test it before use.
    TFontObject *Font() const { return FFont; }
    bool Attached() const { return FAttached; }
    // Hands pointer and flag to the shared AttachRule together; setting FFont on its own would
    // leave Attached() telling of another object.
    void AttachFont(TFontObject *font) { AttachRule(FFont, FAttached, font); }
    void Assign(QObject *source) override;

    // A 0 can be the font's own value or the sign of a missing font; Font() tells the two apart.
    int CharSet() const { return FFont ? FFont->CharSet() : 0; }
    int Color() const { return FFont ? FFont->Color() : 0; }
    int Height() const { return FFont ? FFont->Height() : 0; }
    QString Name() const { return FFont ? FFont->Name() : QString(); }
    int Pitch() const { return FFont ? FFont->Pitch() : 0; }
    int Size() const { return FFont ? FFont->Size() : 0; }
    int Style() const { return FFont ? FFont->Style() : 0; }
    // Without a font the value is dropped, and nothing keeps it for a later AttachFont.
    void SetCharSet(int v) { if (FFont) FFont->SetCharSet(v); }
    void SetColor(int v) { if (FFont) FFont->SetColor(v); }
    void SetHeight(int v) { if (FFont) FFont->SetHeight(v); }
    void SetName(const QString &v) { if (FFont) FFont->SetName(v); }
    void SetPitch(int v) { if (FFont) FFont->SetPitch(v); }
    void SetSize(int v) { if (FFont) FFont->SetSize(v); }
    void SetStyle(int v) { if (FFont) FFont->SetStyle(v); }

private:
    // A QPointer rather than a plain pointer, because the font can be deleted by its owner while
    // this wrapper lives on.
    QPointer<TFontObject> FFont;
    bool FAttached = false;
};

class TMBrush : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
public:
    explicit TMBrush(QObject *owner = nullptr);
    TBrushObject *Brush() const { return FBrush; }
    bool Attached() const { return FAttached; }
    void AttachBrush(TBrushObject *brush) { AttachRule(FBrush, FAttached, brush); }
    void HookEvents() override;
    void Assign(QObject *source) override;

    // Same fallback as in TMFont: 0 without a brush.
    int Color() const { return FBrush ? FBrush->Color() : 0; }
    int Style() const { return FBrush ? FBrush->Style() : 0; }
    void SetColor(int v) { if (FBrush) FBrush->SetColor(v); }
    void SetStyle(int v) { if (FBrush) FBrush->SetStyle(v); }

private:
    bool FAttached = false;
    QPointer<TBrushObject> FBrush;
};

class TMPen : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int Handle READ Handle WRITE SetHandle)
    Q_PROPERTY(int Color READ Color WRITE SetColor)
    Q_PROPERTY(int Mode READ Mode WRITE SetMode)
    Q_PROPERTY(int Style READ Style WRITE SetStyle)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    explicit TMPen(QObject *owner = nullptr);
    TPenObject *Pen() const { return FPen; }
    bool Attached() const { return FAttached; }
    // Virtual, so a subclass can change how a pen is taken over; the attach calls of the font and
    // brush wrappers cannot be overridden.
    virtual void AttachObject(TPenObject *pen) { AttachRule(FPen, FAttached, pen); }
    void HookEvents() override;
    void Assign(QObject *source) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    int Handle() const { return FPen ? FPen->Handle() : 0; }
    int Color() const { return FPen ? FPen->Color() : 0; }
    int Mode() const { return FPen ? FPen->Mode() : 0; }
    int Style() const { return FPen ? FPen->Style() : 0; }
    int Width() const { return FPen ? FPen->Width() : 0; }
    void SetHandle(int v) { if (FPen) FPen->SetHandle(v); }
    void SetColor(int v) { if (FPen) FPen->SetColor(v); }
    void SetMode(int v) { if (FPen) FPen->SetMode(v); }
    void SetStyle(int v) { if (FPen) FPen->SetStyle(v); }
    void SetWidth(int v) { if (FPen) FPen->SetWidth(v); }

private:
    // Takes the args and result pair of CallMethod, without the method name.
    void CallAssign(QByteArray &args, QByteArray &result);
    bool FAttached = false;
    QPointer<TPenObject> FPen;
};

// The four limits share one path: a property picks its index and Get or Put does the null check.
// With a limit of 300 stored, MaxHeight() asks for Constraint(MaxHeightIndex) and answers 300.
class TMSizeConstraints : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int MaxHeight READ MaxHeight WRITE SetMaxHeight)
    Q_PROPERTY(int MaxWidth READ MaxWidth WRITE SetMaxWidth)
    Q_PROPERTY(int MinHeight READ MinHeight WRITE SetMinHeight)
    Q_PROPERTY(int MinWidth READ MinWidth WRITE SetMinWidth)
public:
    explicit TMSizeConstraints(QObject *owner = nullptr);
    TSizeConstraintsObject *Constraints() const { return FConstraints; }
    bool Attached() const { return FAttached; }
    void AttachConstraints(TSizeConstraintsObject *constraints);
    // Copies the four limits of another size-constraint wrapper or constraints object.
    void Assign(QObject *source) override;

    int MaxHeight() const { return Get(TSizeConstraintsObject::MaxHeightIndex); }
    int MaxWidth() const { return Get(TSizeConstraintsObject::MaxWidthIndex); }
    int MinHeight() const { return Get(TSizeConstraintsObject::MinHeightIndex); }
    int MinWidth() const { return Get(TSizeConstraintsObject::MinWidthIndex); }
    void SetMaxHeight(int v) { Put(TSizeConstraintsObject::MaxHeightIndex, v); }
    void SetMaxWidth(int v) { Put(TSizeConstraintsObject::MaxWidthIndex, v); }
    void SetMinHeight(int v) { Put(TSizeConstraintsObject::MinHeightIndex, v); }
    void SetMinWidth(int v) { Put(TSizeConstraintsObject::MinWidthIndex, v); }

private:
    // The 0 given without an object fits the meaning of a stored 0:
    // TControlObject::ApplyConstraints takes 0 or less as no limit.
    int Get(int index) const { return FConstraints ? FConstraints->Constraint(index) : 0; }
    void Put(int index, int v) { if (FConstraints) FConstraints->SetConstraint(index, v); }
    void Hook();
    QPointer<TSizeConstraintsObject> FConstraints;
    bool FAttached = false;
    // Handle of a single connection, empty until assigned; disconnecting through it leaves other
    // connections of the same objects alone.
    QMetaObject::Connection FHook;
};
