#include "formdesign/components/view/dbimage.h"

#include "listcodec/tolvanerror.h"
#include "platform/graphics/graphic.h"

#include <QPixmap>

TDBImage::TDBImage(QWidget *parent) : TDBControl(parent)
{
    setAccessibleName(tr("Data image"));
    setAlignment(Qt::AlignCenter);
}

void TDBImage::SetPicture(const QImage &picture)
{
    FPicture = picture;
    setPixmap(QPixmap::fromImage(picture));
    UserChange();
}

void TDBImage::ShowValue(TFField *field, TBindState)
{
    SetPicture({});
    if (!field)
        return;
    auto *blob = dynamic_cast<TFBlobField *>(field);
    if (!blob)
        throw ETolvanUserError(QStringLiteral("Invalid class typecast"));
    // The stream comes from the host: it is read by the size-checked bitmap reader, and bytes
    // that are no bitmap leave the picture empty rather than stopping the data set's move.
    TBitmap bitmap;
    try {
        bitmap.LoadFromStream(blob->Stream);
    } catch (const ETolvanUserError &) {
        return;
    }
    SetPicture(bitmap.Image());
}
