#pragma once

#include "classmodel/cacheclass.h"

#include <QByteArrayList>

// Form text with CR LF lines from a list of lines.
inline QByteArray Text(const QByteArrayList &lines) { return lines.join("\r\n") + "\r\n"; }

// The code of a method of the class, or one line naming the missing method.
inline TByteLines Code(TCacheClass &cls, const QByteArray &method)
{
    TCacheMethod *m = cls.Methods.FindName(method);
    return m ? m->Code : TByteLines{QByteArray("<no method " + method + ">")};
}
