#pragma once

// A development server with a class explorer that has listed its classes, for the suites of the
// class operations and their commands.

#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "connection/blob_devserver_fixture.h"
#include "connection/notifier.h"

#include <QStringList>

#include <memory>
#include <utility>

namespace testsupport {

class ClassExplorerDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        locks = std::make_unique<TObjectLocks>(conn);
        // The explorer tells and asks the recorder, which answers its Yes/No/Cancel questions No.
        notes.choice = TNotifier::TAnswer::No;
        explorer = std::make_unique<TClassExplorer>(conn, *locks, notes);
        locks->CurrentObject = [this](QByteArray &name, TObjectKind &kind) {
            name = explorer->CurrentClassName();
            kind = TObjectKind::Class;
            return true;
        };
        explorer->ReadServerMajorVersion();
        explorer->FirstRun();
    }
    void TearDown() override
    {
        explorer.reset();
        locks.reset();
        if (previousNotifier)
            conn.SetNotifier(std::exchange(previousNotifier, nullptr));
    }
    // From now on the connection's notifier is the user below.
    void AnswerThroughTheLists() { previousNotifier = conn.SetNotifier(&user); }
    TClassNode *Root(const QByteArray &name)
    {
        return explorer->Tree().FindClassTreeNode(ckClass, name, nullptr, name);
    }

    // The user as the connection's notifier: what is said goes to messages, what is asked to
    // questions, answered with yes; the status and progress to the recorder.
    class TUser : public TNotifier
    {
    public:
        explicit TUser(ClassExplorerDevServer &test) : FTest(test) {}
        void message(const QString &text) override { FTest.messages.append(text); }
        bool ask(const QString &question) override
        {
            FTest.questions.append(question);
            return FTest.yes;
        }
        void status(const QString &text) override { FTest.notes.status(text); }
        void progressBegin() override { FTest.notes.progressBegin(); }
        void progressSet(int percent) override { FTest.notes.progressSet(percent); }
        void progressEnd() override { FTest.notes.progressEnd(); }

    private:
        ClassExplorerDevServer &FTest;
    };

    std::unique_ptr<TObjectLocks> locks;
    std::unique_ptr<TClassExplorer> explorer;
    QStringList messages;
    QStringList questions;
    bool yes = true;
    TUser user{*this};
    TNotifier *previousNotifier = nullptr;
};

} // namespace testsupport
