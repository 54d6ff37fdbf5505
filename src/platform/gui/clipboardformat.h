#pragma once

#include <QByteArray>
#include <QString>

class QClipboard;
class QMimeData;

// The studio's own clipboard flavour for class members. A member block goes on the clipboard
// twice: as plain text, so other programs see the text, and under this private type, whose
// presence tells the studio (this one or another running one) that the text is members.
namespace TClipboardFormat {

// "application/x-kestrin-members"
QString MimeType();

// The mime data carrying Text (8-bit server text) under both flavours.
QMimeData *MakeMimeData(const QByteArray &text);
// True when the data carries the private flavour.
bool HasMembers(const QMimeData *data);
// The member text, read from the private flavour; empty when it is absent.
QByteArray Members(const QMimeData *data);

// The same on the system clipboard (the application's by default).
void Put(const QByteArray &text, QClipboard *clipboard = nullptr);
bool HasMembers(QClipboard *clipboard = nullptr);
QByteArray Get(QClipboard *clipboard = nullptr);

} // namespace TClipboardFormat
