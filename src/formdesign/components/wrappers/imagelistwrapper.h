#pragma once

// The image list of a running form and its wrapper. The list keeps images of its width and
// height (each with its transparency), overlays, and a stored stream form of ours: "KIL1", the
// width, height and count (32-bit little endian), then per image a length and PNG bytes.

#include "formdesign/components/wrappers/mcomponent.h"

#include <QImage>
#include <QList>

class TMBitmap;

class TImageListObject : public QObject
{
    Q_OBJECT
public:
    static constexpr int MaxImages = 4096;
    using QObject::QObject;
    int Width = 16;
    int Height = 16;
    bool Masked = true;
    int BkColor = -1; // clNone
    int BlendColor = -1;
    int AllocBy = 4;
    int DrawingStyle = 2; // normal
    int ImageType = 0;
    bool ShareImages = false;
    int Count() const { return int(FImages.size()); }
    QImage Image(int index) const;
    // Adds an image at the list's size; the mask's white pixels (or, masked, pixels of the
    // colour) become transparent. Answers the new index.
    int Add(const QImage &image, const QImage &mask = {});
    int AddMasked(const QImage &image, int color);
    void Insert(int index, const QImage &image, const QImage &mask = {});
    void InsertMasked(int index, const QImage &image, int color);
    void Replace(int index, const QImage &image, const QImage &mask = {});
    void ReplaceMasked(int index, const QImage &image, int color);
    void AddImages(const TImageListObject &other);
    void Delete(int index);
    void Clear();
    void Move(int from, int to);
    void Overlay(int imageIndex, int overlayIndex);
    int OverlayImage(int overlayIndex) const { return overlayIndex >= 0 && overlayIndex < 4 ? FOverlays[overlayIndex] : -1; }
    QByteArray WriteStream() const;
    // Reads the stored form; data that is not one raises "Invalid image list" and changes nothing.
    void ReadStream(const QByteArray &data);

signals:
    void Changed();

private:
    void Check(int index) const;
    QImage Fit(const QImage &image, const QImage &mask) const;
    static QImage MaskOfColor(const QImage &image, int color);
    QList<QImage> FImages;
    int FOverlays[4] = {-1, -1, -1, -1};
};

// A bitmap cut to a square at its top left: the smaller side is kept for both.
QImage SquareBitmap(const QImage &image);

class TMImageList : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(int AllocBy READ AllocBy WRITE SetAllocBy)
    Q_PROPERTY(int BkColor READ BkColor WRITE SetBkColor)
    Q_PROPERTY(int BlendColor READ BlendColor WRITE SetBlendColor)
    Q_PROPERTY(int Count READ Count WRITE SetCount)
    Q_PROPERTY(int DrawingStyle READ DrawingStyle WRITE SetDrawingStyle)
    Q_PROPERTY(int ImageType READ ImageType WRITE SetImageType)
    Q_PROPERTY(bool ShareImages READ ShareImages WRITE SetShareImages)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Masked READ Masked WRITE SetMasked)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
    Q_PROPERTY(QByteArray Bitmap READ Bitmap WRITE SetBitmap)
    Q_PROPERTY(QByteArray StreamBitmap READ StreamBitmap WRITE SetStreamBitmap)
public:
    explicit TMImageList(QObject *owner = nullptr);
    TImageListObject *List() const { return FList; }
    void HookEvents() override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    int AllocBy() const { return FList->AllocBy; }
    void SetAllocBy(int v) { FList->AllocBy = v; }
    int BkColor() const { return FList->BkColor; }
    void SetBkColor(int v) { FList->BkColor = v; }
    int BlendColor() const { return FList->BlendColor; }
    void SetBlendColor(int v) { FList->BlendColor = v; }
    int Count() const { return FList->Count(); }
    void SetCount(int) {}
    int DrawingStyle() const { return FList->DrawingStyle; }
    void SetDrawingStyle(int v) { FList->DrawingStyle = v; }
    int ImageType() const { return FList->ImageType; }
    void SetImageType(int v) { FList->ImageType = v; }
    bool ShareImages() const { return FList->ShareImages; }
    void SetShareImages(bool v) { FList->ShareImages = v; }
    int Height() const { return FList->Height; }
    void SetHeight(int v) { FList->Height = std::clamp(v, 1, 1024); }
    bool Masked() const { return FList->Masked; }
    void SetMasked(bool v) { FList->Masked = v; }
    int Width() const { return FList->Width; }
    void SetWidth(int v) { FList->Width = std::clamp(v, 1, 1024); }
    QByteArray Bitmap() const { return FBitmap; }
    // Adds the project pictures the comma list names: .bmp as square bitmaps, .ico as icons.
    void SetBitmap(const QByteArray &names);
    QByteArray StreamBitmap() const { return FStreamBitmap; }
    void SetStreamBitmap(const QByteArray &reference);

private:
    void AppendName(const QByteArray &name);
    void CallAdd(QByteArray &args, QByteArray &result);
    void CallAddIcon(QByteArray &args, QByteArray &result);
    void CallAddImages(QByteArray &args, QByteArray &result);
    void CallAddMasked(QByteArray &args, QByteArray &result);
    void CallClear(QByteArray &args, QByteArray &result);
    void CallDelete(QByteArray &args, QByteArray &result);
    void CallDraw(QByteArray &args, QByteArray &result);
    void CallDrawOverlay(QByteArray &args, QByteArray &result);
    void CallGetBitmap(QByteArray &args, QByteArray &result);
    void CallGetIcon(QByteArray &args, QByteArray &result);
    void CallInsert(QByteArray &args, QByteArray &result);
    void CallInsertIcon(QByteArray &args, QByteArray &result);
    void CallInsertMasked(QByteArray &args, QByteArray &result);
    void CallMove(QByteArray &args, QByteArray &result);
    void CallOverlay(QByteArray &args, QByteArray &result);
    void CallReplace(QByteArray &args, QByteArray &result);
    void CallReplaceIcon(QByteArray &args, QByteArray &result);
    void CallReplaceMasked(QByteArray &args, QByteArray &result);

    QByteArray FBitmap;
    QByteArray FStreamBitmap;
    TImageListObject *FList;
    QMetaObject::Connection FHook;
};
