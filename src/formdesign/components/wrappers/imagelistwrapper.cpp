/*
 * Keeps a list of ARGB pictures that all have the list's width and height, and lets callers edit,
 * draw, save and load it by method name. Pictures enter through Fit, which applies the mask and
 * scales them, or through ReadStream, which accepts only pictures already of the right size. Edits
 * to the pictures end in the Changed signal, which the wrapper forwards as OnChange once
 * HookEvents has run. The wrapper can also fill the list from the server, either from bitmaps and
 * icons stored by name or from one stream holding a whole list. Bad indexes and bad streams throw
 * EWrapperError.
 */
#include "formdesign/components/wrappers/imagelistwrapper.h"

#include "connection/mconnect.h"
#include "connection/mobjectholder.h"
#include "connection/objectscriptstring.h"
#include "formdesign/components/wrappers/canvaswrapper.h"
#include "formdesign/components/wrappers/picturewrappers.h"

#include <QBuffer>
#include <QFileInfo>
#include <QPainter>

namespace {

// Writes the lowest byte first whatever the machine's own byte order, so 258 becomes the bytes 02
// 01 00 00. GetU32 must mirror this.
void PutU32(QByteArray &out, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        out += char((v >> (8 * i)) & 0xff);
}

bool GetU32(const QByteArray &data, qsizetype &at, quint32 &v)
{
    // Too few bytes left leaves both the position and the value untouched. On success the position
    // moves on by 4 and so never passes the end of the data.
    if (at + 4 > data.size())
        return false;
    v = 0;
    // The cast to uchar matters where char is signed: a byte FF would otherwise widen to FFFFFFFF
    // and overwrite the other bytes of the value.
    for (int i = 0; i < 4; ++i)
        v |= quint32(uchar(data[at + i])) << (8 * i);
    at += 4;
    return true;
}

EWrapperError InvalidList()
{
    return EWrapperError(QStringLiteral("EReadError"), QStringLiteral("Invalid image list"));
}

} // namespace

// Keeps the top left square of an oblong image, so 32 by 16 becomes the left 16 by 16 and the rest
// is dropped. Null and square images come back unchanged.
QImage SquareBitmap(const QImage &image)
{
    if (image.isNull() || image.width() == image.height())
        return image;
    const int side = std::min(image.width(), image.height());
    return image.copy(0, 0, side, side);
}

// Valid indexes run from 0 to Count() - 1, so an empty list refuses them all.
void TImageListObject::Check(int index) const
{
    if (index < 0 || index >= Count())
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Invalid image list index (%1)").arg(index));
}

QImage TImageListObject::Image(int index) const
{
    Check(index);
    return FImages[index];
}

// Builds a mask that is white where the image has the given colour and black elsewhere, which Fit
// reads as transparent and kept.
QImage TImageListObject::MaskOfColor(const QImage &image, int color)
{
    QImage mask(image.size(), QImage::Format_RGB32);
    // The colour has red in its lowest byte while QRgb has it above green and blue, so the parts
    // are taken out one by one: 255 is pure red. The comparison below ignores alpha.
    const QRgb transparent = qRgb(color & 0xFF, (color >> 8) & 0xFF, (color >> 16) & 0xFF);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            mask.setPixel(x, y, (image.pixel(x, y) & 0xFFFFFF) == (transparent & 0xFFFFFF) ? qRgb(255, 255, 255) : qRgb(0, 0, 0));
    return mask;
}

// Brings a picture into the form the list stores. A null mask means that nothing is cut out; a
// null picture throws.
QImage TImageListObject::Fit(const QImage &image, const QImage &mask) const
{
    if (image.isNull())
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Invalid image"));
    QImage fitted = image.convertToFormat(QImage::Format_ARGB32);
    if (!mask.isNull()) {
        // The mask is stretched to the picture's own size first, so that each pixel has a mask
        // pixel to compare with.
        const QImage m = mask.scaled(fitted.size());
        for (int y = 0; y < fitted.height(); ++y)
            for (int x = 0; x < fitted.width(); ++x)
                if (qGray(m.pixel(x, y)) > 127)
                    fitted.setPixel(x, y, qRgba(0, 0, 0, 0));
    }
    // Scaling comes last, after the mask has been applied, and does not keep proportions: a
    // picture of 32 by 16 in a list of 16 by 16 is squeezed in width.
    return fitted.size() == QSize(Width, Height) ? fitted : fitted.scaled(Width, Height);
}

int TImageListObject::Add(const QImage &image, const QImage &mask)
{
    Insert(Count(), image, mask);
    return Count() - 1;
}

int TImageListObject::AddMasked(const QImage &image, int color)
{
    return Add(image, MaskOfColor(image, color));
}

void TImageListObject::Insert(int index, const QImage &image, const QImage &mask)
{
    // An index equal to Count() is allowed and appends, which is how Add works. With 3 images, 3
    // is accepted and 4 throws.
    if (index != Count())
        Check(index);
    if (Count() >= MaxImages)
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Image list is full"));
    // Fit runs before the list is touched, so a picture it refuses leaves the list as it was and
    // sends no signal.
    FImages.insert(index, Fit(image, mask));
    emit Changed();
}

void TImageListObject::InsertMasked(int index, const QImage &image, int color)
{
    Insert(index, image, MaskOfColor(image, color));
}

void TImageListObject::Replace(int index, const QImage &image, const QImage &mask)
{
    Check(index);
    FImages[index] = Fit(image, mask);
    emit Changed();
}

void TImageListObject::ReplaceMasked(int index, const QImage &image, int color)
{
    Replace(index, image, MaskOfColor(image, color));
}

void TImageListObject::AddImages(const TImageListObject &other)
{
    // The copy lets a list be added to itself: the loop walks the old contents while Add extends
    // FImages. It costs little, as Qt shares the data until one side changes. Each image sends its
    // own Changed signal, and images of another size are scaled.
    const QList<QImage> images = other.FImages;
    for (const QImage &image : images)
        Add(image);
}

void TImageListObject::Delete(int index)
{
    Check(index);
    FImages.removeAt(index);
    emit Changed();
}

void TImageListObject::Clear()
{
    FImages.clear();
    emit Changed();
}

// The second index is the place the image has afterwards. Moving 0 to 2 in A, B, C gives B, C, A.
void TImageListObject::Move(int from, int to)
{
    Check(from);
    Check(to);
    FImages.move(from, to);
    emit Changed();
}

// Stores the number of an image in one of four slots, 0 to 3. The image must exist at this moment.
// The slot keeps the number, not the picture, and no Changed signal is sent.
void TImageListObject::Overlay(int imageIndex, int overlayIndex)
{
    Check(imageIndex);
    if (overlayIndex < 0 || overlayIndex > 3)
        throw EWrapperError(QStringLiteral("EInvalidOperation"), QStringLiteral("Invalid overlay index (%1)").arg(overlayIndex));
    FOverlays[overlayIndex] = imageIndex;
}

// Writes the mark KIL1, then width, height and image count, then for each image its length and its
// PNG data. An empty list takes 16 bytes. PNG keeps colours and alpha exactly; overlays and the
// Masked setting are not part of the stream.
QByteArray TImageListObject::WriteStream() const
{
    QByteArray out("KIL1");
    PutU32(out, quint32(Width));
    PutU32(out, quint32(Height));
    PutU32(out, quint32(Count()));
    for (const QImage &image : FImages) {
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        PutU32(out, quint32(png.size()));
        out += png;
    }
    return out;
}

// Reads what WriteStream wrote. Everything is checked and decoded into locals first, so invalid
// data throws and leaves the list unchanged.
void TImageListObject::ReadStream(const QByteArray &data)
{
    if (!data.startsWith("KIL1"))
        throw InvalidList();
    qsizetype at = 4;
    quint32 width = 0, height = 0, count = 0;
    // The ranges are checked before any image is read, so a damaged count cannot start a huge
    // loop.
    if (!GetU32(data, at, width) || !GetU32(data, at, height) || !GetU32(data, at, count) || width < 1 || width > 1024
        || height < 1 || height > 1024 || count > quint32(MaxImages))
        throw InvalidList();
    QList<QImage> images;
    for (quint32 i = 0; i < count; ++i) {
        quint32 length = 0;
        // The subtraction cannot go below zero because GetU32 never moves the position past the
        // end.
        if (!GetU32(data, at, length) || length > quint32(data.size() - at))
            throw InvalidList();
        const QImage image = TGraphic::ReadImage(data.mid(at, length), "PNG");
        at += length;
        // All images must have exactly the size from the header, since the rest of the class
        // relies on one common size and nothing is scaled here.
        if (image.isNull() || image.size() != QSize(int(width), int(height)))
            throw InvalidList();
        images << image.convertToFormat(QImage::Format_ARGB32);
    }
    // Only now, with every image decoded, do the new size and images replace the old ones
    // together.
    Width = int(width);
    Height = int(height);
    FImages = images;
    emit Changed();
}

TMImageList::TMImageList(QObject *owner) : TMComponent(owner), FList(new TImageListObject(this))
{
    SetWrappedObject(FList);
}

void TMImageList::HookEvents()
{
    TMComponent::HookEvents();
    // Drops the former connection so that repeated calls do not forward one change several times.
    disconnect(FHook);
    FHook = connect(FList, &TImageListObject::Changed, this, [this] { ForwardWithOref(QStringLiteral("OnChange")); });
}

// Adds a name to the text the Bitmap property shows, so a.bmp followed by b.bmp gives a.bmp,b.bmp.
// It only records the name and loads nothing. Of the named methods, Add, AddIcon and AddImages use
// it.
void TMImageList::AppendName(const QByteArray &name)
{
    // Names join with the comma the Bitmap writer splits on.
    if (name.isEmpty())
        return;
    FBitmap = FBitmap.isEmpty() ? name : FBitmap + ',' + name;
}

// Loads the named bitmaps and icons of the current project from the server and adds them behind
// the images already in the list. The names are kept even when there is no project or connection,
// in which case nothing is loaded. A name that cannot be read is reported and the rest still load.
void TMImageList::SetBitmap(const QByteArray &names)
{
    FBitmap = names;
    TMConnect *server = Connection();
    const QByteArray project = ProjectName().toLocal8Bit();
    if (project.isEmpty() || !server)
        return;
    for (const QByteArray &name : TMObjectHolder::CommaTextItems(names)) {
        const QByteArray blob = DoubleQuotes(project) + '.' + DoubleQuotes(name);
        // $O answers the first subscript stored below the project and blob name, which serves as
        // the blob's id. An answer that is no positive number means the blob is absent.
        const qint64 id = DecimalOrZero(server->GetValue("$O(^BLOB(\"" + blob + "\",\"\"))"));
        // The upper limit guards the narrowing to qint32 that ReadBlob needs.
        if (id <= 0 || id > std::numeric_limits<qint32>::max()) {
            ShowMessage(QStringLiteral("Cannot load bitmap \"%1\". Bitmap is absent.").arg(QString::fromLocal8Bit(name)));
            continue;
        }
        QBuffer stream;
        bool read = false;
        // An exception counts as a failed read, just like a blob without any bytes, so both end in
        // the same message.
        try {
            read = server->ReadBlob(qint32(id), stream) > 0;
        } catch (const std::exception &) {
            read = false;
        }
        if (!read) {
            ShowMessage(QStringLiteral("Error while read blob named \"%1\" from project \"%2\".")
                            .arg(QString::fromLocal8Bit(name), ProjectName()));
            continue;
        }
        // The extension is compared in upper case, so logo.bmp and LOGO.BMP load alike. Names with
        // other extensions are skipped without a message.
        const QByteArray extension = QFileInfo(QString::fromLocal8Bit(name)).suffix().toUpper().toLatin1();
        if (extension != "ICO" && extension != "BMP")
            continue;
        TPictureObject picture(extension == "ICO" ? "TIcon" : "TBitmap");
        picture.Load(stream.data());
        // Icons go in whole. Bitmaps are cut square first and, if the list is masked, lose the
        // colour of their bottom left pixel; that pixel is taken from the cut image, not from the
        // original.
        if (extension == "ICO")
            FList->Add(picture.Image);
        else if (const QImage square = SquareBitmap(picture.Image); FList->Masked)
            // A bitmap's transparent colour is its bottom left pixel's.
            FList->AddMasked(square, TCanvasObject::FromRgb(square.pixel(0, square.height() - 1)));
        else
            FList->Add(square);
    }
}

// Replaces the whole list with one stored in the form WriteStream produces. Without a connection
// just the reference is kept. An invalid stream throws out of this setter.
void TMImageList::SetStreamBitmap(const QByteArray &reference)
{
    FStreamBitmap = reference;
    if (!Connection())
        return;
    QBuffer stream;
    Connection()->ReadObjectStream(reference, stream);
    FList->ReadStream(stream.data());
}

void TMImageList::CallMethod(const QByteArray &methodName, QByteArray &args, QByteArray &result)
{
    // Starts with an empty result, so a handler that returns early because of a wrong argument
    // answers nothing. Names not in the table go on to TMComponent.
    result.clear();
    if (!RunMethod<TMImageList>(this,
                                {
                                    {"Add", &TMImageList::CallAdd},
                                    {"AddIcon", &TMImageList::CallAddIcon},
                                    {"AddImages", &TMImageList::CallAddImages},
                                    {"AddMasked", &TMImageList::CallAddMasked},
                                    {"Clear", &TMImageList::CallClear},
                                    {"Delete", &TMImageList::CallDelete},
                                    {"Draw", &TMImageList::CallDraw},
                                    {"DrawOverlay", &TMImageList::CallDrawOverlay},
                                    {"GetBitmap", &TMImageList::CallGetBitmap},
                                    {"GetIcon", &TMImageList::CallGetIcon},
                                    {"Insert", &TMImageList::CallInsert},
                                    {"InsertIcon", &TMImageList::CallInsertIcon},
                                    {"InsertMasked", &TMImageList::CallInsertMasked},
                                    {"Move", &TMImageList::CallMove},
                                    {"Overlay", &TMImageList::CallOverlay},
                                    {"Replace", &TMImageList::CallReplace},
                                    {"ReplaceIcon", &TMImageList::CallReplaceIcon},
                                    {"ReplaceMasked", &TMImageList::CallReplaceMasked},
                                },
                                methodName, args, result))
        TMComponent::CallMethod(methodName, args, result);
}

namespace {
// The picture of a bitmap (or icon) wrapper named by handle; nil when the handle names none.
template <class W> TPictureObject *PictureArg(const TCallArgs &a, int i)
{
    auto *w = a.WrapperOf<W>(i);
    return w ? w->Picture() : nullptr;
}
QImage MaskArg(const TCallArgs &a, int i)
{
    TPictureObject *mask = PictureArg<TMBitmap>(a, i);
    // The null image stands for having no mask, which Fit understands, so the mask argument can be
    // left out.
    return mask ? mask->Image : QImage();
}
} // namespace

// Takes a bitmap and an optional mask and answers the new image's index, counted from 0. The name
// is recorded only after Add has succeeded, because Add may throw.
void TMImageList::CallAdd(QByteArray &args, QByteArray &result)
{
    const TCallArgs a(args);
    auto *w = a.WrapperOf<TMBitmap>(1);
    if (!w || !w->Picture())
        return;
    result = QByteArray::number(FList->Add(SquareBitmap(w->Picture()->Image), MaskArg(a, 2)));
    AppendName(w->Data());
}

void TMImageList::CallAddIcon(QByteArray &args, QByteArray &result)
{
    auto *w = TCallArgs(args).WrapperOf<TMIcon>(1);
    if (!w || !w->Picture())
        return;
    // Icons are not cut to a square; Fit alone brings them to the list's size.
    result = QByteArray::number(FList->Add(w->Picture()->Image));
    AppendName(w->Data());
}

void TMImageList::CallAddImages(QByteArray &args, QByteArray &)
{
    auto *w = TCallArgs(args).WrapperOf<TMImageList>(1);
    if (!w)
        return;
    FList->AddImages(*w->List());
    // The other list's names are taken over in one piece, already joined by commas.
    AppendName(w->Bitmap());
}

void TMImageList::CallAddMasked(QByteArray &args, QByteArray &result)
{
    const TCallArgs a(args);
    // The second argument is the colour to make transparent, in the canvas form with red in the
    // lowest byte.
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 1))
        result = QByteArray::number(FList->AddMasked(SquareBitmap(p->Image), a.Int(2)));
}

void TMImageList::CallClear(QByteArray &, QByteArray &)
{
    FList->Clear();
}

void TMImageList::CallDelete(QByteArray &args, QByteArray &)
{
    FList->Delete(TCallArgs(args).Int(1));
}

void TMImageList::CallDraw(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    auto *canvas = a.WrapperOf<TMCanvas>(1);
    if (!canvas || !canvas->Canvas())
        return;
    // Arguments 2 and 3 are the position and 4 is the image index, which throws when out of range
    // before anything is drawn. The image is a copy, so turning it gray leaves the list alone.
    QImage image = FList->Image(a.Int(4));
    // The fifth argument chooses normal or gray drawing. Left empty it counts as True, so callers
    // that leave it out get the colours.
    if (!TextToBool(a.Text(5).isEmpty() ? QByteArray("True") : a.Text(5)))
        image = image.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_ARGB32);
    canvas->Canvas()->DrawImage(a.Int(2), a.Int(3), image);
}

// Draws an image and then, at the same position, the image assigned to an overlay slot. The order
// matters, as the overlay must lie on top.
void TMImageList::CallDrawOverlay(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    auto *canvas = a.WrapperOf<TMCanvas>(1);
    if (!canvas || !canvas->Canvas())
        return;
    canvas->Canvas()->DrawImage(a.Int(2), a.Int(3), FList->Image(a.Int(4)));
    const int overlay = FList->OverlayImage(a.Int(5));
    // A slot may hold a number whose image has since been deleted or cleared away. The overlay is
    // then left out instead of throwing through Image.
    if (overlay >= 0 && overlay < FList->Count())
        canvas->Canvas()->DrawImage(a.Int(2), a.Int(3), FList->Image(overlay));
}

void TMImageList::CallGetBitmap(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 2)) {
        // Image throws on a bad index before the assignment, so the caller's bitmap keeps its
        // picture then. Touch follows the assignment so that whatever it sets off sees the new
        // picture.
        p->Image = FList->Image(a.Int(1));
        p->Touch();
    }
}

void TMImageList::CallGetIcon(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMIcon>(a, 2)) {
        p->Image = FList->Image(a.Int(1));
        p->Touch();
    }
}

// Here the index comes first, then the bitmap and the optional mask, while Add starts with the
// bitmap. An index equal to the image count appends.
void TMImageList::CallInsert(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 2))
        FList->Insert(a.Int(1), SquareBitmap(p->Image), MaskArg(a, 3));
}

void TMImageList::CallInsertIcon(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMIcon>(a, 2))
        FList->Insert(a.Int(1), p->Image);
}

void TMImageList::CallInsertMasked(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 2))
        FList->InsertMasked(a.Int(1), SquareBitmap(p->Image), a.Int(3));
}

void TMImageList::CallMove(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    // Both indexes must name existing images, so the end is reached with the count minus 1.
    FList->Move(a.Int(1), a.Int(2));
}

void TMImageList::CallOverlay(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    FList->Overlay(a.Int(1), a.Int(2));
}

// Swaps one image for a new bitmap with an optional mask; the index must exist, and the count
// stays the same.
void TMImageList::CallReplace(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 2))
        FList->Replace(a.Int(1), SquareBitmap(p->Image), MaskArg(a, 3));
}

void TMImageList::CallReplaceIcon(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMIcon>(a, 2))
        FList->Replace(a.Int(1), p->Image);
}

// Works like Replace, but the third argument is the transparent colour in place of a mask bitmap.
// An argument that is no bitmap leaves the list unchanged.
void TMImageList::CallReplaceMasked(QByteArray &args, QByteArray &)
{
    const TCallArgs a(args);
    if (TPictureObject *p = PictureArg<TMBitmap>(a, 2))
        FList->ReplaceMasked(a.Int(1), SquareBitmap(p->Image), a.Int(3));
}
