#pragma once

#include "classmodel/memberref.h"
#include "connection/serverversion.h"

#include <QByteArray>
#include <QByteArrayList>

#include <memory>

class TCacheClass;

// Members on the clipboard: a property, method, parameter or query as its CDL block, and such
// blocks read back and pasted into a class.
namespace MemberClipboard {

// The CDL block of one member of Class at indent 0; empty for none and for other kinds.
QByteArray MemberText(TCacheClass &Class, const TMemberRef &Member, TServerVersion Version, int MajorVersion);

// Members read from clipboard text, held in a class of their own until pasted.
struct TClipboardMembers
{
    std::unique_ptr<TCacheClass> Members;
    // The names that Target already has and that pasting would replace.
    QByteArrayList Replaced;
};

// Reads the blocks of Text; raises ETolvanUserError when the text does not parse or holds no
// property, method, parameter or query.
TClipboardMembers ReadMembers(const QByteArray &Text, const TCacheClass &Target, int MajorVersion);

// Pastes every member read into Target: a member of a name Target has is copied over it, others
// are added; each is one undo entry.
void PasteMembers(TCacheClass &Target, const TClipboardMembers &Members);

} // namespace MemberClipboard
