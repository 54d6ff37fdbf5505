/*
 * Gives scripts pictures they can load, draw on, convert and save. A TPictureObject holds the
 * pixels in Image and, after a load, the graphic they came from; Touch() marks it modified and
 * emits Changed(), which TMGraphic forwards as the OnChange event. Script calls enter at
 * CallMethod, look in the class's own method table first and then go to the base class.
 * TMOwnPicture adds a picture of its own and loading from project pictures and stream objects.
 * TMBitmap lets a canvas draw straight into the picture's Image, and TMIcon hands its image to the
 * owning window.
 */
#include "formdesign/components/wrappers/picturewrappers.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"

#include <QBuffer>
#include <QIcon>
#include <QPixmap>
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>

namespace {

// Both spellings must end as one, because FClassName is later compared with other pictures' class
// names and passed to CreateGraphic.
QByteArray CanonicalClassName(const QByteArray &name)
{
    // Data may name the metafile class either way.
    return name == "TMetaFile" ? QByteArrayLiteral("TMetafile") : name;
}

// A change caused while any picture wrapper forwards one is neither forwarded nor passed on.
bool &Forwarding()
{
    // One flag serves the whole process, not one per wrapper, so an OnChange handler that alters a
    // second picture does not set off that picture's OnChange either.
    static bool flag = false;
    return flag;
}

// Builds the global node that maps a blob's name to its id: Logo gives ^BLOB("NAMES","Logo"). The
// name goes through DoubleQuotes because it lands inside a string literal that the server
// evaluates.
QByteArray NamesNode(const QByteArray &name)
{
    return "^BLOB(\"NAMES\",\"" + DoubleQuotes(name) + "\")";
}

} // namespace

TPictureObject::TPictureObject(const QByteArray &className, QObject *parent)
    : QObject(parent), FClassName(CanonicalClassName(className))
{
}

void TPictureObject::Load(const QByteArray &data)
{
    // The stream is read into a local graphic first. If LoadFromStream throws, Image and FGraphic
    // still hold the previous picture and no change is announced.
    std::unique_ptr<TGraphic> graphic = CreateGraphic(FClassName);
    if (!graphic)
        throw EWrapperError(QStringLiteral("EInvalidGraphic"), QStringLiteral("Unknown picture file extension"));
    graphic->LoadFromStream(data);
    Image = graphic->Image();
    FGraphic = std::move(graphic);
    Touch();
}

QByteArray TPictureObject::Save() const
{
    // Without pixels the result is empty bytes, whatever the class.
    if (Image.isNull())
        return {};
    // A bitmap is written from Image, not from the graphic it was loaded from, so that canvas
    // drawing, a new size or a mask reaches the saved stream. Other classes give back the stream
    // of their loaded graphic.
    if (FClassName == "TBitmap") {
        TBitmap bitmap;
        bitmap.Assign(Image);
        return bitmap.SaveToStream();
    }
    return FGraphic ? FGraphic->SaveToStream() : QByteArray();
}

void TPictureObject::Assign(const TPictureObject &other)
{
    if (&other == this)
        return;
    // Only the content of Image is replaced; its address stays the same. A bitmap's canvas keeps a
    // pointer to this member and relies on that.
    Image = other.Image;
    Transparent = other.Transparent;
    FGraphic.reset();
    // FGraphic has a single owner, so the copy is made by writing the source's graphic to a stream
    // and reading it into a new one. This is done only between equal classes, as the stream of one
    // class is not the format of another.
    if (other.FGraphic && other.FClassName == FClassName) {
        FGraphic = CreateGraphic(FClassName);
        FGraphic->LoadFromStream(other.FGraphic->SaveToStream());
    }
    Touch();
}

void TPictureObject::SetSize(int width, int height)
{
    // A picture without pixels and without a set size reports -1 by -1, the value of a default
    // QSize. Setting Width to 100 on it arrives here as (100, -1) and the clamp turns it into
    // (100, 0).
    width = std::clamp(width, 0, TGraphic::MaxSide);
    height = std::clamp(height, 0, TGraphic::MaxSide);
    // A size that is refused, or equal to the current one, leaves the picture alone and emits
    // nothing.
    if ((width > 0 && height > 0 && !TGraphic::SizeAllowed(width, height)) || QSize(width, height) == Size())
        return;
    // Remembers the size while one side is still 0 and there is no image to ask. Width 100 and
    // then Height 50 call SetSize(100, 0) and SetSize(100, 50); the second call finds the 100 here
    // and makes the pixels.
    FSize = QSize(width, height);
    QImage sized(width, height, QImage::Format_ARGB32);
    // Old pixels keep their place from the top left corner; what the new size adds stays white,
    // and what lies outside it is lost.
    sized.fill(Qt::white);
    if (!Image.isNull()) {
        for (int y = 0; y < std::min(height, Image.height()); ++y)
            for (int x = 0; x < std::min(width, Image.width()); ++x)
                sized.setPixel(x, y, Image.pixel(x, y));
    }
    Image = width && height ? sized : QImage();
    Touch();
}

void TPictureObject::Touch()
{
    // Set before the signal, so that a handler of Changed() already sees the picture as modified.
    Modified = true;
    emit Changed();
}

TMGraphic::TMGraphic(QObject *owner) : TMComponent(owner)
{
    // Canvases draw the pictures of picture wrappers they are given by handle.
    static const bool lookupSet = [] {
        // Registered once, when the first picture wrapper is made. The lookup returns a pointer to
        // the picture's own Image and not a copy, so it is valid only as long as that picture
        // lives. It gives null for a wrapper of another kind, for one without a picture, and for a
        // non-bitmap when bitmapOnly is set.
        SetPictureOfWrapper([](TMComponent *wrapper, bool bitmapOnly) -> const QImage * {
            auto *graphic = qobject_cast<TMGraphic *>(wrapper);
            if (!graphic || !graphic->Picture() || (bitmapOnly && !qobject_cast<TMBitmap *>(wrapper)))
                return nullptr;
            return &graphic->Picture()->Image;
        });
        return true;
    }();
    (void)lookupSet;
}

void TMGraphic::AttachObject(TPictureObject *picture)
{
    // The wrapper does not take ownership here. FPicture is a QPointer, so it turns null when the
    // picture is destroyed, which is why the methods test it before use.
    FPicture = picture;
    HookEvents();
}

void TMGraphic::HookEvents()
{
    TMComponent::HookEvents();
    // Dropping the former connection first lets this method run repeatedly, and after a change of
    // FPicture, without one change raising OnChange twice or an earlier picture still raising it.
    disconnect(FChangeHook);
    if (!FPicture)
        return;
    FChangeHook = connect(FPicture.data(), &TPictureObject::Changed, this, [this] {
        if (Forwarding())
            return;
        Forwarding() = true;
        try {
            ForwardWithOref(QStringLiteral("OnChange"));
        } catch (const std::exception &) {
            // The flag is cleared on failure as well; left set, it would silence OnChange for all
            // picture wrappers from then on.
            Forwarding() = false;
            throw;
        }
        Forwarding() = false;
    });
}

void TMGraphic::Assign(QObject *source)
{
    // The source may be a picture wrapper or a bare picture object. A null source, another kind of
    // object or a wrapper without a picture changes nothing.
    if (!FPicture || !source)
        return;
    if (auto *w = qobject_cast<TMGraphic *>(source)) {
        if (w->Picture())
            FPicture->Assign(*w->Picture());
    } else if (auto *p = qobject_cast<TPictureObject *>(source)) {
        FPicture->Assign(*p);
    }
}

TMConnect *TMGraphic::ServerOrOwners() const
{
    // The wrapper's own connection wins; otherwise only the direct parent is asked, not the
    // parents above it.
    if (Connection())
        return Connection();
    auto *owner = qobject_cast<TMComponent *>(parent());
    return owner ? owner->Connection() : nullptr;
}

QString TMGraphic::ProjectOrOwners() const
{
    if (!ProjectName().isEmpty())
        return ProjectName();
    auto *owner = qobject_cast<TMComponent *>(parent());
    return owner ? owner->ProjectName() : QString();
}

TMConnect &TMGraphic::Server() const
{
    // Blob methods called by a script need the wrapper's own connection and raise an error without
    // it. Loading by Data or StreamData uses ServerOrOwners() instead and quietly loads nothing.
    if (!Connection())
        throw EWrapperError(QStringLiteral("EMConnectError"), QStringLiteral("Not connected"));
    return *Connection();
}

qint32 TMGraphic::NamedBlobId(TMConnect &server, const QByteArray &name) const
{
    // $g with the default 0 makes a name that has no node read as 0. Ids outside 1 to 2147483647
    // count as none too, since blob ids are passed on as qint32.
    const qint64 id = DecimalOrZero(server.GetValue("$g(" + NamesNode(name) + ",0)"));
    return id > 0 && id <= std::numeric_limits<qint32>::max() ? qint32(id) : 0;
}

void TMGraphic::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    // Names found in this table run here; the rest go to TMComponent. TMBitmap and TMIcon look in
    // their own tables first and then come here.
    if (!RunMethod<TMGraphic>(this,
                              {
                                  {"Assign", &TMGraphic::CallAssign},
                                  {"LoadFromFile", &TMGraphic::CallLoadFromFile},
                                  {"SaveToFile", &TMGraphic::CallSaveToFile},
                                  {"SaveToBlob", &TMGraphic::CallSaveToBlob},
                                  {"LoadFromBlob", &TMGraphic::CallLoadFromBlob},
                              },
                              methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

void TMGraphic::CallAssign(QByteArray &args, QByteArray &)
{
    if (auto *source = TCallArgs(args).WrapperOf<TMGraphic>(1))
        Assign(source);
}

void TMGraphic::CallLoadFromFile(QByteArray &args, QByteArray &)
{
    QFile file(ConfinedFileName(TCallArgs(args).Text(1)));
    if (!FPicture)
        return;
    // A file that cannot be opened raises EFOpenError before the picture is touched.
    if (!file.open(QIODevice::ReadOnly))
        throw EWrapperError(QStringLiteral("EFOpenError"),
                            QStringLiteral("Cannot open file \"%1\". %2").arg(file.fileName(), file.errorString()));
    FPicture->Load(file.readAll());
}

void TMGraphic::CallSaveToFile(QByteArray &args, QByteArray &)
{
    QFile file(ConfinedFileName(TCallArgs(args).Text(1)));
    // The bytes are made before the file is opened, because opening truncates it: an error raised
    // by Save() leaves the old file content in place. Without a picture an empty file is written.
    const QByteArray data = FPicture ? FPicture->Save() : QByteArray();
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size())
        throw EWrapperError(QStringLiteral("EFCreateError"),
                            QStringLiteral("Cannot create file \"%1\". %2").arg(file.fileName(), file.errorString()));
}

void TMGraphic::CallSaveToBlob(QByteArray &args, QByteArray &)
{
    const QByteArray name = TCallArgs(args).Text(1);
    QByteArray data = FPicture ? FPicture->Save() : QByteArray();
    TMConnect &server = Server();
    // A name already known keeps its id and its blob is written again; only an unknown name gets a
    // new blob.
    qint32 id = NamedBlobId(server, name);
    if (id == 0)
        id = server.CreateBlob("Resources");
    if (id <= 0)
        throw EWrapperError(QStringLiteral("EMConnectError"), QStringLiteral("The blob \"%1\" could not be created")
                                                                  .arg(QString::fromLocal8Bit(name)));
    // The name is tied to the id before the bytes are written, so a failed write leaves the name
    // pointing at the blob, and the next save under that name uses the same id.
    server.SetVar(NamesNode(name), QByteArray::number(id));
    QBuffer stream(&data);
    server.WriteBlob(id, stream);
}

void TMGraphic::CallLoadFromBlob(QByteArray &args, QByteArray &)
{
    TMConnect &server = Server();
    const qint32 id = NamedBlobId(server, TCallArgs(args).Text(1));
    if (id == 0 || !FPicture)
        return;
    QBuffer stream;
    // A blob without bytes leaves the current picture as it is instead of raising an error for bad
    // data.
    if (server.ReadBlob(id, stream) > 0 && !stream.data().isEmpty())
        FPicture->Load(stream.data());
}

TMOwnPicture::TMOwnPicture(const QByteArray &className, QObject *owner) : TMGraphic(owner)
{
    // The picture is a child of the wrapper and is destroyed with it.
    FPicture = new TPictureObject(className, this);
}

void TMOwnPicture::AttachObject(TPictureObject *picture)
{
    AttachRule(FPicture, FAttached, picture);
    // Needed after AttachRule, as the change hook must listen to the picture FPicture now points
    // to.
    HookEvents();
}

void TMOwnPicture::SetData(const QByteArray &name)
{
    // The name is kept even when no picture loads, so Data reads back what was written.
    // DataWritten() comes last because TMIcon uses it to pass the loaded image to its window; it
    // is not reached if loading throws.
    FData = name;
    LoadProjectPicture(name);
    DataWritten();
}

void TMOwnPicture::LoadProjectPicture(const QByteArray &name)
{
    TMConnect *server = ServerOrOwners();
    const QString project = ProjectOrOwners();
    if (!server || project.isEmpty() || !FPicture)
        return;
    const QByteArray blob = DoubleQuotes(project.toLocal8Bit()) + '.' + DoubleQuotes(name);
    // Project Shop and picture Logo ask for $O(^BLOB("Shop.Logo","")), the first subscript below
    // that node, which is taken as the blob id.
    const qint64 id = DecimalOrZero(server->GetValue("$O(^BLOB(\"" + blob + "\",\"\"))"));
    // A picture the project does not have has no blob: nothing is read.
    if (id <= 0 || id > std::numeric_limits<qint32>::max())
        return;
    QBuffer stream;
    if (server->ReadBlob(qint32(id), stream) > 0 && !stream.data().isEmpty())
        FPicture->Load(stream.data());
}

TMBitmap::TMBitmap(QObject *owner)
    : TMOwnPicture("TBitmap", owner), FCanvas(new TMCanvas(this)), FBitmapCanvas(new TCanvasObject(this))
{
    // The canvas draws directly into the picture's pixels. Since that bypasses the picture, its
    // change signal is tied to Touch(), which marks the picture modified and leads to OnChange.
    FBitmapCanvas->SetImage(&FPicture->Image);
    connect(FBitmapCanvas, &TCanvasObject::Changed, FPicture.data(), &TPictureObject::Touch);
    FCanvas->AttachObject(FBitmapCanvas);
}

void TMBitmap::AttachObject(TPictureObject *picture)
{
    // Read before the base call, which hands FAttached to AttachRule and may come back with it
    // changed.
    const bool wasAttached = FAttached;
    TMOwnPicture::AttachObject(picture);
    // The canvas follows the first bitmap taken over only.
    if (!wasAttached && picture)
        Follow();
}

void TMBitmap::Follow()
{
    // This drops all connections from the canvas object's signals, including those its wrapper
    // made. FCanvas->HookEvents() at the end therefore has to set up the wrapper's again.
    disconnect(FBitmapCanvas, nullptr, nullptr, nullptr);
    FBitmapCanvas->SetImage(FPicture ? &FPicture->Image : nullptr);
    if (FPicture)
        connect(FBitmapCanvas, &TCanvasObject::Changed, FPicture.data(), &TPictureObject::Touch);
    FCanvas->HookEvents();
}

QByteArray TMBitmap::BitmapOfPictureData(const QByteArray &data)
{
    static const QList<QByteArray> named = {"TJPEGImage", "TGIFImage", "TMetaFile", "TMetafile", "TBitmap"};
    // The data may begin with a class name preceded by its length. A first byte of 7 followed by
    // TBitmap is taken as a name; if the bytes after the length are not in the list, the data is
    // read as a nameless bitmap.
    const int n = data.isEmpty() ? 0 : uchar(data[0]);
    const bool withName = n > 0 && data.size() > n && named.contains(data.mid(1, n));
    const TPictureData picture = ReadPictureData(data, withName);
    if (!picture.Valid || picture.Truncated)
        throw EWrapperError(QStringLiteral("EReadError"), QStringLiteral("Stream read error"));
    std::unique_ptr<TGraphic> graphic = CreateGraphic(CanonicalClassName(withName ? picture.ClassName : "TBitmap"));
    graphic->LoadFromStream(picture.Data);
    return GraphicToBitmapStream(*graphic);
}

QByteArray TMOwnPicture::ReadStreamObject(const QByteArray &reference)
{
    // Kept before the connection is checked, so StreamData reads back the reference even when
    // nothing could be read.
    FStreamData = reference;
    TMConnect *server = ServerOrOwners();
    if (!server || !FPicture)
        return {};
    QBuffer stream;
    server->ReadObjectStream(reference, stream);
    return stream.data();
}

void TMBitmap::SetStreamData(const QByteArray &reference)
{
    const QByteArray data = ReadStreamObject(reference);
    if (data.isEmpty())
        return;
    // Whatever class the data holds, it is turned into a bitmap stream first, because this
    // wrapper's picture is a TBitmap and loads only that format. FPicture is set here, as
    // ReadStreamObject returns nothing without it.
    const QByteArray bitmap = BitmapOfPictureData(data);
    if (!bitmap.isEmpty())
        FPicture->Load(bitmap);
}

void TMBitmap::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMBitmap>(this,
                             {
                                 {"SaveToClipboard", &TMBitmap::CallSaveToClipboard},
                                 {"LoadFromClipboard", &TMBitmap::CallLoadFromClipboard},
                                 {"Dormant", &TMBitmap::CallNothing},
                                 {"FreeImage", &TMBitmap::CallNothing},
                                 {"Mask", &TMBitmap::CallMask},
                                 {"ReleaseHandle", &TMBitmap::CallRelease},
                                 {"ReleaseMaskHandle", &TMBitmap::CallRelease},
                                 {"ReleasePalette", &TMBitmap::CallRelease},
                             },
                             methodName, args, result))
        TMGraphic::CallMethod(methodName, args, result);
}

namespace {
QClipboard &Clipboard()
{
    // The clipboard belongs to the GUI application object; in a process that runs without one the
    // script gets an error instead.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw EWrapperError(QStringLiteral("EClipboardException"), QStringLiteral("Cannot open clipboard"));
    return *QGuiApplication::clipboard();
}
} // namespace

void TMBitmap::CallSaveToClipboard(QByteArray &, QByteArray &)
{
    if (FPicture)
        Clipboard().setImage(FPicture->Image);
}

void TMBitmap::CallLoadFromClipboard(QByteArray &, QByteArray &)
{
    const QImage image = Clipboard().image();
    if (image.isNull())
        throw EWrapperError(QStringLiteral("EInvalidGraphic"), QStringLiteral("Unsupported clipboard format"));
    if (FPicture) {
        // Assigning Image directly skips Load(), so Touch() has to be called by hand to announce
        // the change.
        FPicture->Image = image.convertToFormat(QImage::Format_ARGB32);
        FPicture->Touch();
    }
}

void TMBitmap::CallNothing(QByteArray &, QByteArray &)
{
    // Our bitmaps keep no device-dependent copy to release.
}

void TMBitmap::CallMask(QByteArray &args, QByteArray &)
{
    if (!FPicture || FPicture->Image.isNull())
        return;
    // The bitmap becomes its mask: the transparent colour white, every other colour black.
    const QRgb transparent = TCanvasObject::ToQColor(TCallArgs(args).Int(1)).rgb() & 0xFFFFFF;
    QImage &image = FPicture->Image;
    // The conversion comes first because setPixel on a palette image expects a palette index, not
    // a colour. Alpha is left out of the comparison: with red FF0000 as the transparent colour, a
    // pixel 80FF0000 also matches and becomes white.
    image = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) == transparent ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    FPicture->Touch();
}

void TMBitmap::CallRelease(QByteArray &, QByteArray &result)
{
    // There are no system handles behind our pictures: none is released.
    result = "0";
}

TMIcon::TMIcon(QObject *owner) : TMOwnPicture("TIcon", owner) {}

void TMIcon::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    result.clear();
    if (!RunMethod<TMIcon>(this, {{"ReleaseHandle", &TMIcon::CallReleaseHandle}}, methodName, args, result))
        TMGraphic::CallMethod(methodName, args, result);
}

void TMIcon::CallReleaseHandle(QByteArray &, QByteArray &result)
{
    result = "0";
}

void TMIcon::SetStreamData(const QByteArray &reference)
{
    const QByteArray data = ReadStreamObject(reference);
    // Unlike a bitmap's data, an icon's bytes go to Load() as they are, with no class name or
    // length taken off.
    if (!data.isEmpty())
        FPicture->Load(data);
    SetOwnerFormIcon();
}

void TMIcon::SetOwnerFormIcon()
{
    auto *owner = qobject_cast<TMComponent *>(parent());
    QObject *wrapped = owner ? owner->WrappedObject() : nullptr;
    // Only a widget tells a window (one without a parent widget) from a control.
    if (!wrapped || !wrapped->isWidgetType() || (wrapped->parent() && wrapped->parent()->isWidgetType()))
        return;
    // An empty picture clears the window's icon. Setting the property by name needs no widget
    // class here.
    wrapped->setProperty("windowIcon", FPicture->Image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(FPicture->Image)));
}
