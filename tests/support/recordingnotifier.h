#pragma once

#include "connection/notifier.h"

#include <QStringList>

namespace testsupport {

// Records what core code reports, installed for the scope of a test; questions get a fixed
// answer.
class RecordingNotifier : public TNotifier
{
public:
    explicit RecordingNotifier(bool answer = false) : FAnswer(answer) { FPrevious = SetNotifier(this); }
    ~RecordingNotifier() override { SetNotifier(FPrevious); }

    void message(const QString &text) override { messages.append(text); }
    bool ask(const QString &question) override
    {
        questions.append(question);
        return FAnswer;
    }
    void status(const QString &text) override { statuses.append(text); }
    void progressBegin() override { progress.append(-1); }
    void progressSet(int percent) override { progress.append(percent); }
    void progressEnd() override { progress.append(-2); }

    QStringList messages;
    QStringList questions;
    QStringList statuses;
    QList<int> progress;

private:
    bool FAnswer;
    TNotifier *FPrevious = nullptr;
};

} // namespace testsupport
