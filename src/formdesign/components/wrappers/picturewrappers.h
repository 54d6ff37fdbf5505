#pragma once

// Picture wrappers: a picture (bitmap, icon, JPEG, GIF, metafile) that loads from the open
// project's pictures, from a form's picture-property data in a server stream object, from named
// blobs and from files of the application folder, and saves itself back.

#include "formdesign/components/wrappers/canvaswrapper.h"
#include "formdesign/components/wrappers/mcomponent.h"
#include "platform/graphics/graphic.h"

#include <QImage>

#include <memory>

// A picture of one of the picture classes; a bitmap's pixels are drawn on by its canvas.
class TPictureObject : public QObject
{
    Q_OBJECT
public:
    explicit TPictureObject(const QByteArray &className, QObject *parent = nullptr);
    QByteArray ClassName() const { return FClassName; }
    // The pixels: what was loaded, or what a canvas drew.
    QImage Image;
    bool Transparent = false;
    bool Modified = false;
    bool Empty() const { return Image.isNull(); }
    // Loads the bytes of a picture stream of this class; raises the class's error for bad data.
    void Load(const QByteArray &data);
    // The picture's own stream: a bitmap as BMP, an icon as ICO, others as they were loaded.
    QByteArray Save() const;
    void Assign(const TPictureObject &other);
    // A bitmap keeps a size of which one side may be 0, as the pixels are made once both are not.
    void SetSize(int width, int height);
    QSize Size() const { return Image.isNull() ? FSize : Image.size(); }
    // Tells whoever listens that the picture changed.
    void Touch();

signals:
    void Changed();

private:
    QByteArray FClassName;
    std::unique_ptr<TGraphic> FGraphic;
    QSize FSize;
};

class TMGraphic : public TMComponent
{
    Q_OBJECT
    Q_PROPERTY(bool Empty READ Empty)
    Q_PROPERTY(int Height READ Height WRITE SetHeight)
    Q_PROPERTY(bool Modified READ Modified WRITE SetModified)
    Q_PROPERTY(bool Transparent READ Transparent WRITE SetTransparent)
    Q_PROPERTY(int Width READ Width WRITE SetWidth)
public:
    explicit TMGraphic(QObject *owner = nullptr);
    TPictureObject *Picture() const { return FPicture; }
    virtual void AttachObject(TPictureObject *picture);
    void HookEvents() override;
    void Assign(QObject *source) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;

    bool Empty() const { return !FPicture || FPicture->Empty(); }
    int Height() const { return FPicture ? FPicture->Size().height() : 0; }
    void SetHeight(int v) { if (FPicture) FPicture->SetSize(Width(), v); }
    int Width() const { return FPicture ? FPicture->Size().width() : 0; }
    void SetWidth(int v) { if (FPicture) FPicture->SetSize(v, Height()); }
    bool Modified() const { return FPicture && FPicture->Modified; }
    void SetModified(bool v) { if (FPicture) FPicture->Modified = v; }
    bool Transparent() const { return FPicture && FPicture->Transparent; }
    void SetTransparent(bool v) { if (FPicture) FPicture->Transparent = v; }

protected:
    // The connection and project of this wrapper, or of the wrapper that owns it.
    TMConnect *ServerOrOwners() const;
    QString ProjectOrOwners() const;
    // The id of the named blob; 0 when there is none.
    qint32 NamedBlobId(TMConnect &server, const QByteArray &name) const;

    QPointer<TPictureObject> FPicture;
    bool FAttached = false;

private:
    TMConnect &Server() const;
    void CallAssign(QByteArray &args, QByteArray &result);
    void CallLoadFromFile(QByteArray &args, QByteArray &result);
    void CallSaveToFile(QByteArray &args, QByteArray &result);
    void CallSaveToBlob(QByteArray &args, QByteArray &result);
    void CallLoadFromBlob(QByteArray &args, QByteArray &result);
    QMetaObject::Connection FChangeHook;
};

// What the bitmap and the icon wrapper share: an own picture, Data and StreamData.
class TMOwnPicture : public TMGraphic
{
    Q_OBJECT
    Q_PROPERTY(QByteArray Data READ Data WRITE SetData)
    Q_PROPERTY(QByteArray StreamData READ StreamData WRITE SetStreamData)
public:
    TMOwnPicture(const QByteArray &className, QObject *owner);
    void AttachObject(TPictureObject *picture) override;
    QByteArray Data() const { return FData; }
    // Loads the project picture of that name, with this wrapper's (or its owner's) project and
    // connection. A picture the project does not have loads nothing.
    void SetData(const QByteArray &name);
    QByteArray StreamData() const { return FStreamData; }
    virtual void SetStreamData(const QByteArray &reference) = 0;

protected:
    // Keeps the reference and reads that server stream object; empty without a connection.
    QByteArray ReadStreamObject(const QByteArray &reference);
    // After Data was written, whether or not a picture loaded.
    virtual void DataWritten() {}
    QByteArray FStreamData;

private:
    void LoadProjectPicture(const QByteArray &name);
    QByteArray FData;
};

class TMBitmap : public TMOwnPicture
{
    Q_OBJECT
    Q_PROPERTY(TMCanvas *Canvas READ Canvas)
public:
    explicit TMBitmap(QObject *owner = nullptr);
    TMCanvas *Canvas() const { return FCanvas; }
    void AttachObject(TPictureObject *picture) override;
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;
    // Reads a form's picture-property data from the server stream object and loads it as a bitmap.
    void SetStreamData(const QByteArray &reference) override;
    // The bitmap stream of picture-property data: an optional class name, a length, the bytes.
    static QByteArray BitmapOfPictureData(const QByteArray &data);

private:
    void Follow();
    void CallSaveToClipboard(QByteArray &args, QByteArray &result);
    void CallLoadFromClipboard(QByteArray &args, QByteArray &result);
    void CallNothing(QByteArray &args, QByteArray &result);
    void CallMask(QByteArray &args, QByteArray &result);
    void CallRelease(QByteArray &args, QByteArray &result);

    TMCanvas *FCanvas;
    TCanvasObject *FBitmapCanvas;
};

class TMIcon : public TMOwnPicture
{
    Q_OBJECT
public:
    explicit TMIcon(QObject *owner = nullptr);
    void CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result) override;
    void SetStreamData(const QByteArray &reference) override;

protected:
    void DataWritten() override { SetOwnerFormIcon(); }

private:
    void CallReleaseHandle(QByteArray &args, QByteArray &result);
    // When the owner wraps a form (a widget that is a window), the icon becomes its window icon.
    void SetOwnerFormIcon();
};
