#pragma once

#include "support/modalscript.h"

#include <QDialog>

#include <functional>
#include <memory>

namespace testsupport {

// Answers every modal dialog that opens, in the user's place: answer works the dialog's fields
// and gives the result it closes with (Accepted or Rejected). The dialogs run modally as they do
// for a user; up to most of them are answered.
inline std::unique_ptr<TModalScript> AnswerEveryDialog(const std::function<int(QDialog &)> &answer, int most = 256)
{
    return std::make_unique<TModalScript>(QList<TModalScript::TStep>(most, [answer](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(answer(*dialog));
    }));
}

} // namespace testsupport
