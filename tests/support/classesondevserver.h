#pragma once

// The start of an area's suite against the development server: a shell of its own logged on to
// it, with the class pages stood in for by a class tree over the shell's workspace and the
// namespace's class list read into it. A suite builds its area in its own SetUp after this one's
// and lets it go in its TearDown before this one's.

#include "connection/blob_devserver_fixture.h"
#include "editors/classexplorer/classexplorer.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/scopedenvdir.h"

#include <gtest/gtest.h>

#include <memory>

namespace testsupport {

class ClassesOnDevServer : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        conn.SetNotifier(&notes);
        shell = std::make_unique<TAreaShell>(conn);
        pages = std::make_unique<TFakeClassPages>(shell->Workspace());
        pages->ClassTree().LoadClassList();
    }
    void TearDown() override
    {
        pages.reset();
        shell.reset();
        ConnectedDevServer::TearDown();
    }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    std::unique_ptr<TAreaShell> shell;
    std::unique_ptr<TFakeClassPages> pages;
};

} // namespace testsupport
