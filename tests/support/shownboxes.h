#pragma once

#include "platform/gui/messageboxes.h"

#include <QMessageBox>
#include <QStringList>

namespace testsupport {

// The message boxes a command shows, recorded instead of shown while the object lives (their
// texts, in order); each is answered with Answer.
class TShownBoxes
{
public:
    TShownBoxes()
    {
        SetMessageBoxResponder([this](QMessageBox &box) {
            Texts << box.text();
            return Answer;
        });
    }
    ~TShownBoxes() { SetMessageBoxResponder({}); }
    TShownBoxes(const TShownBoxes &) = delete;
    TShownBoxes &operator=(const TShownBoxes &) = delete;

    QStringList Texts;
    int Answer = QMessageBox::Ok;
};

} // namespace testsupport
