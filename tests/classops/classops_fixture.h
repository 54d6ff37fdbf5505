#pragma once

// A development server with a class explorer that has listed its classes, for the suites of the
// class operations and their commands.

#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "connection/blob_devserver_fixture.h"

#include <QStringList>

#include <memory>

namespace testsupport {

class ClassExplorerDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        locks = std::make_unique<TObjectLocks>(conn);
        explorer = std::make_unique<TClassExplorer>(conn, *locks);
        explorer->AskYesNoCancel = [](const QString &) { return TClassExplorer::TAnswer::No; };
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
    }
    TClassNode *Root(const QByteArray &name)
    {
        return explorer->Tree().FindClassTreeNode(ckClass, name, nullptr, name);
    }

    std::unique_ptr<TObjectLocks> locks;
    std::unique_ptr<TClassExplorer> explorer;
    QStringList messages;
};

} // namespace testsupport
