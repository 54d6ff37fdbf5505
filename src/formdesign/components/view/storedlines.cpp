/*
 * Decodes each stored item to Unicode in order; a property that is absent gives an empty list.
 */
#include "formdesign/components/view/storedlines.h"

#include "platform/codepage.h"

QStringList StoredLines(const TFormObject &object, const char *name)
{
    QStringList lines;
    if (const TFormProperty *p = object.Property(name))
        for (const TFormValue &item : p->Value.Items)
            lines << ToUnicode(item.StringBytes());
    return lines;
}
