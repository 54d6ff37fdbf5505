#pragma once

#include "platform/forms/formobject.h"

#include <QStringList>

// The lines of a stored string list of a form object ("Lines.Strings"), in the server's code page
// converted.
QStringList StoredLines(const TFormObject &object, const char *name);
