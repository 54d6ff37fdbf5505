/*
 * Builds the ObjectScript call that asks about one class, with the name quoted as a string
 * literal.
 */
#include "connection/formquestion.h"

#include "connection/objectscriptstring.h"

QByteArray FormQuestion(TFormKind kind, const QByteArray &className)
{
    return QByteArray("##class(%Library.TLProject).")
        + (kind == TFormKind::DesignedForm ? "IsTolvanForm(" : "IsWebForm(") + ObjectScriptString(className) + ')';
}
