#pragma once

// The project wizards and pick lists answered as a user answers them: the stored project picked
// from the project list, the import wizard taken to its status; and a project file to import.

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/notifier.h"
#include "projects/projectexportrun.h"
#include "projects/tolvanproject.h"
#include "projects/transferwizardsteps.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projectimportform.h"

#include "support/modalscript.h"

#include <QCheckBox>
#include <QDialog>
#include <QListWidget>
#include <QPushButton>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>

namespace testsupport {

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

// A project file (kpf) of a stored project named project holding the form class formClass as the
// server keeps it: its design, but no code made from it yet.
inline void WriteFormProjectFile(TMConnect &connection, const QString &path, const QByteArray &project,
                                 const QByteArray &formClass)
{
    TTolvanProject p(&connection, project, true);
    p.AddClass(formClass);
    p.Modified = true;
    p.Save();
    TCacheClass form;
    form.SetName(formClass);
    ASSERT_TRUE(TClassStore(connection).Load(form, false));
    ASSERT_EQ(form.GetMethod("Initialization"), nullptr);
    ASSERT_FALSE(form.DesignStream.isEmpty());
    TProjectExportJob job;
    job.FileName = path;
    job.ClassLines = {formClass + '='};
    job.FindClass = [&form](const QByteArray &) { return &form; };
    TNotifier quiet;
    ASSERT_TRUE(RunProjectExport(connection, p, job, quiet));
}

} // namespace testsupport
