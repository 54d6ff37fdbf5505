#pragma once

// The fixture of an area's own suite: the development server with a connection logged on, the
// shell of areashell.h over it with the class pages stood in for, the message boxes recorded,
// and the area built by the suite's MakeArea (the other fakes it takes are the suite's members).
// Commands are given as a user gives them: on a navigator page, through the registered action,
// which must be enabled there, with the windows it opens answered by TModalScript steps.

#include "connection/blob_devserver_fixture.h"
#include "platform/gui/commandids.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/modalscript.h"
#include "support/scopedenvdir.h"
#include "support/shownboxes.h"

#include <QAction>

#include <memory>

namespace testsupport {

template <class Area>
class TAreaSuite : public ConnectedDevServer
{
protected:
    void SetUp() override
    {
        ConnectedDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        shell = std::make_unique<TAreaShell>(conn);
        classPages = std::make_unique<TFakeClassPages>(shell->Workspace());
        area = MakeArea();
    }
    void TearDown() override
    {
        area.reset();
        classPages.reset();
        shell.reset();
        ConnectedDevServer::TearDown();
    }
    virtual std::unique_ptr<Area> MakeArea() = 0;

    // Whether the command's action is enabled while the navigator shows page.
    bool Enabled(TNavigatorPage page, TCommandId id)
    {
        shell->ShowNavigatorPage(page);
        shell->UpdateCommands();
        QAction *action = shell->Command(id);
        return action && action->isEnabled();
    }
    // The command on page, its windows answered by steps; every step must be used.
    void Trigger(TNavigatorPage page, TCommandId id, QList<TModalScript::TStep> steps = {})
    {
        ASSERT_TRUE(Enabled(page, id)) << id.Name().toStdString();
        TModalScript script(std::move(steps));
        shell->Command(id)->trigger();
        EXPECT_TRUE(script.Done()) << id.Name().toStdString() << ": " << script.Titles().join(", ").toStdString();
    }

    ScopedEnvDir config{"XDG_CONFIG_HOME"};
    TShownBoxes boxes;
    std::unique_ptr<TAreaShell> shell;
    std::unique_ptr<TFakeClassPages> classPages;
    std::unique_ptr<Area> area;
};

} // namespace testsupport
