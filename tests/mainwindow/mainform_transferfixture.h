#pragma once

// The project wizards answered as a user answers them: the stored project picked from the
// project list, the export wizard taken to its end with Next, the import wizard to its status.

#include "mainwindow/mainform.h"
#include "projects/transferwizardsteps.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectexportform.h"
#include "projects/view/projectimportform.h"

#include "support/modalscript.h"
#include "platform/gui/commandids.h"
#include "support/projectwizards.h"

#include <QCheckBox>
#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace mainformtest {

using testsupport::DriveImport;
using testsupport::ImportStep;
using testsupport::PickProject;


// Opens the stored project of that name through File > Open Project, picked in the project list.
inline void OpenStoredProject(TMainForm &form, const QString &name)
{
    testsupport::TModalScript user({[name](QWidget *modal) {
        auto *pick = qobject_cast<TFrmCacheProjectList *>(modal);
        EXPECT_NE(pick, nullptr) << modal->metaObject()->className();
        const bool picked = pick && PickProject(*pick, name);
        static_cast<QDialog *>(modal)->done(picked ? QDialog::Accepted : QDialog::Rejected);
    }});
    form.UpdateCommands();
    form.Command(CommandId::miProjectOpen)->trigger();
    EXPECT_TRUE(user.Done());
}

// Next to the file page, the file named (its extension chooses the format), Next to the end;
// the last status line.
inline QString RunExportWizard(TProjectExportForm &wizard, const QString &path)
{
    wizard.show();
    wizard.NextButton()->click();
    wizard.FileNameEdit()->setText(path);
    while (wizard.Step() != StepProgress && wizard.NextButton()->isEnabled())
        wizard.NextButton()->click();
    EXPECT_EQ(wizard.Step(), StepProgress);
    return wizard.findChild<QLabel *>(QStringLiteral("lblStatus"))->text();
}

} // namespace mainformtest
