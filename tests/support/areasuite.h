#pragma once

// The fixture of an area's own suite: the start of classesondevserver.h (the development server,
// the shell, the class pages stood in for with the class list read), the message boxes recorded,
// and the area built by the suite's MakeArea (the other fakes it takes are the suite's members).
// Commands are given as a user gives them: on a navigator page, through the registered action,
// which must be enabled there, with the windows it opens answered by TModalScript steps.

#include "platform/gui/commandids.h"
#include "support/areafakes.h"
#include "support/areashell.h"
#include "support/classesondevserver.h"
#include "support/modalscript.h"
#include "support/shownboxes.h"

#include <QAction>

#include <memory>

namespace testsupport {

template <class Area>
class TAreaSuite : public ClassesOnDevServer
{
protected:
    void SetUp() override
    {
        ClassesOnDevServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        area = MakeArea();
    }
    void TearDown() override
    {
        area.reset();
        ClassesOnDevServer::TearDown();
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

    TShownBoxes boxes;
    std::unique_ptr<Area> area;
};

} // namespace testsupport
