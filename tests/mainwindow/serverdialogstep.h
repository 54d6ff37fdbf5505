#pragma once

#include "editors/routines/view/cachedialog.h"
#include "support/modalscript.h"

#include <QComboBox>
#include <QStringList>

#include <functional>
#include <memory>

// A step of a TModalScript for the studio's server dialog, as a user answers it: the name typed
// into the file name box and OK pressed (nothing typed: closed with OK and nothing chosen). The
// dialog's caption goes to captions when given; before runs first, with the dialog open.
// typed is read when the dialog opens.
inline testsupport::TModalScript::TStep AnswerServerDialogStep(const std::function<QString()> &typedNow,
                                                               QStringList *captions = nullptr,
                                                               const std::function<void()> &before = {})
{
    return [typedNow, captions, before](QWidget *modal) {
        auto *dialog = qobject_cast<TCacheDialogForm *>(modal);
        if (!dialog)
            return;
        if (captions)
            *captions << dialog->windowTitle();
        if (before)
            before();
        const QString typed = typedNow();
        if (typed.isEmpty()) {
            dialog->accept();
            return;
        }
        dialog->FileNameBox()->setEditText(typed);
        if (!dialog->OKClick())
            dialog->reject();
    };
}

inline testsupport::TModalScript::TStep AnswerServerDialogStep(const QString &typed, QStringList *captions = nullptr,
                                                               const std::function<void()> &before = {})
{
    return AnswerServerDialogStep([typed] { return typed; }, captions, before);
}

// A script that answers every server dialog the same way while it lives.
inline std::unique_ptr<testsupport::TModalScript>
AnswerServerDialogs(const std::function<QString()> &typedNow, QStringList *captions = nullptr,
                    const std::function<void()> &before = {})
{
    return std::make_unique<testsupport::TModalScript>(testsupport::TModalScript::TEvery{},
                                                       AnswerServerDialogStep(typedNow, captions, before));
}
