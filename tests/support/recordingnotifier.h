#pragma once

#include "connection/mconnect.h"
#include "connection/notifier.h"

#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

namespace testsupport {

// Records what core code reports through it: the connections it is attached to, for its scope, and
// the parts it is handed to. Messages and information go to messages alike. Questions are answered from the queue of answers first, then with
// the fixed answer (Yes/No questions) or choice (Yes/No/Cancel questions); every question is
// recorded in the order asked. Each connection still alive gets its previous notifier back at the
// end, so a recorder may outlive the connections it was attached to.
class RecordingNotifier : public TNotifier
{
public:
    explicit RecordingNotifier(bool yes = false) : answer(yes) {}
    explicit RecordingNotifier(TMConnect &connection, bool yes = false) : answer(yes) { Attach(connection); }
    ~RecordingNotifier() override
    {
        for (auto it = FAttached.crbegin(); it != FAttached.crend(); ++it)
            if (it->first)
                it->first->SetNotifier(it->second);
    }
    RecordingNotifier(const RecordingNotifier &) = delete;
    RecordingNotifier &operator=(const RecordingNotifier &) = delete;

    void Attach(TMConnect &connection) { FAttached.append({&connection, connection.SetNotifier(this)}); }

    void message(const QString &text) override { messages.append(text); }
    bool ask(const QString &question) override
    {
        questions.append(question);
        return answers.isEmpty() ? answer : answers.takeFirst();
    }
    TAnswer askYesNoCancel(const QString &question) override
    {
        questions.append(question);
        return choices.isEmpty() ? choice : choices.takeFirst();
    }
    void status(const QString &text) override { statuses.append(text); }
    void progressBegin() override { progress.append(-1); }
    void progressSet(int percent) override { progress.append(percent); }
    void progressEnd() override { progress.append(-2); }

    QStringList messages;
    QStringList questions;
    QStringList statuses;
    QList<int> progress;

    bool answer;
    QList<bool> answers;
    TAnswer choice = TAnswer::Cancel;
    QList<TAnswer> choices;

private:
    QList<QPair<QPointer<TMConnect>, TNotifier *>> FAttached;
};

} // namespace testsupport
