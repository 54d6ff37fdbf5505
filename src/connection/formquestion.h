#pragma once

#include <QByteArray>

// The server's two questions whether it holds a class as a designed form: a form of the form
// designer (IsTolvanForm) or a web form (IsWebForm) of %Library.TLProject.
enum class TFormKind { DesignedForm, WebForm };
// The one expression that asks one of them about a class; the server answers "1" when it does.
QByteArray FormQuestion(TFormKind kind, const QByteArray &className);
