/*
 * Checks text for unmappable characters before converting it, so FromUnicode runs only on text for
 * which UnmappableCharacters returned nothing.
 */
#include "platform/gui/servertext.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

QByteArray ServerTextOf(const QString &Text, const QString &What)
{
    const QString bad = UnmappableCharacters(Text);
    if (!bad.isEmpty())
        throw ETolvanUserError(QStringLiteral("%1 holds characters that the server's code page %2 cannot hold: %3")
                                   .arg(What, QString::fromLatin1(CodePageName()), bad));
    return FromUnicode(Text);
}
