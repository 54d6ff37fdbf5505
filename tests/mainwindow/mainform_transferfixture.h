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

// Picks the project of that name in the project list; false (rejected) when it is not listed.
inline bool PickProject(TFrmCacheProjectList &pick, const QString &name)
{
    pick.show();
    const QList<QListWidgetItem *> found = pick.PRJ->findItems(name, Qt::MatchExactly);
    EXPECT_EQ(found.size(), 1) << name.toStdString() << " among " << pick.PRJ->count();
    if (found.isEmpty())
        return false;
    pick.PRJ->setCurrentItem(found.first());
    found.first()->setSelected(true);
    EXPECT_EQ(pick.SelectedName(), name.toLatin1());
    return true;
}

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

// Answers the import wizard as a user would: the file, Next up to the summary, the compile box,
// Next; the status lines are kept.
inline std::function<int(QDialog *)> DriveImport(const QString &path, bool compile, QStringList &status)
{
    return [path, compile, &status](QDialog *dialog) {
        auto *wizard = qobject_cast<TImportProjectForm *>(dialog);
        if (!wizard)
            return int(QDialog::Rejected);
        wizard->show();
        wizard->NextButton()->click();
        wizard->FileNameEdit()->setText(path);
        while (wizard->Step() != StepSummary && wizard->NextButton()->isEnabled())
            wizard->NextButton()->click();
        wizard->findChild<QCheckBox *>(QStringLiteral("cbCompileProject"))->setChecked(compile);
        wizard->NextButton()->click();
        for (int i = 0; i < wizard->StatusList()->count(); ++i)
            status << wizard->StatusList()->item(i)->text();
        return int(QDialog::Accepted);
    };
}

// DriveImport as a step of a modal script: the import wizard driven, then closed with its answer.
inline testsupport::TModalScript::TStep ImportStep(const QString &path, bool compile, QStringList &status)
{
    return [drive = DriveImport(path, compile, status)](QWidget *modal) {
        if (auto *dialog = qobject_cast<QDialog *>(modal))
            dialog->done(drive(dialog));
    };
}

} // namespace mainformtest
