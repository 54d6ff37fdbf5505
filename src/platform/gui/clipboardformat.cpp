#include "platform/gui/clipboardformat.h"

#include "platform/codepage.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

QClipboard *Board(QClipboard *clipboard) { return clipboard ? clipboard : QGuiApplication::clipboard(); }

} // namespace

namespace TClipboardFormat {

QString MimeType() { return QStringLiteral("application/x-kestrin-members"); }

QMimeData *MakeMimeData(const QByteArray &text)
{
    auto *data = new QMimeData;
    data->setText(ToUnicode(text));
    // The exact bytes travel in the private flavour, so nothing is lost to a code page
    // round trip between two studios.
    data->setData(MimeType(), text);
    return data;
}

bool HasMembers(const QMimeData *data) { return data && data->hasFormat(MimeType()); }

QByteArray Members(const QMimeData *data) { return HasMembers(data) ? data->data(MimeType()) : QByteArray(); }

void Put(const QByteArray &text, QClipboard *clipboard) { Board(clipboard)->setMimeData(MakeMimeData(text)); }

bool HasMembers(QClipboard *clipboard) { return HasMembers(Board(clipboard)->mimeData()); }

QByteArray Get(QClipboard *clipboard) { return Members(Board(clipboard)->mimeData()); }

} // namespace TClipboardFormat
