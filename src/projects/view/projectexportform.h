#pragma once
// The "Project Export Wizard": writes the open project to one local file, an XML project document
// or a kpf project file, chosen by the file name's extension. The window gives it the project
// (SetProject) and fills the hooks; the work runs in RunProjectExport (projectexportrun.h).
#include "projects/projectexportrun.h"
#include "projects/view/transferwizard.h"

#include <functional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QToolButton;
class TMConnect;
class TTolvanProject;
class TVRegistry;

class TProjectExportForm : public TTransferWizard
{
    Q_OBJECT
public:
    TProjectExportForm(TMConnect &connection, TVRegistry &settings, QWidget *parent = nullptr);

    // A class of the project, loaded when needed; null when the studio does not know it.
    std::function<TCacheClass *(const QByteArray &name)> FindClass;
    // Whether the server holds the routine's source.
    std::function<bool(const QByteArray &name)> RoutineExists;
    // The save dialog: the start path and the filter index (1 kpf, 2 XML); the chosen path and
    // its filter index, or an empty path when cancelled.
    std::function<QString(const QString &start, int &filterIndex)> ChooseFile;

    // Fills the lists from project (not owned; it must outlive the wizard), every row chosen.
    // Raises ETolvanUserError "Class '%s' not found!" for a class the studio does not know.
    void SetProject(const TTolvanProject &project);
    QString DefaultFileName() const;
    QLineEdit *FileNameEdit() const { return edtFileName; }

protected:
    bool WithoutData() const override;
    bool CanLeave(int step) override;
    void PageAction(int step) override;

private:
    void SetFormat(bool kpf);
    void Browse();
    void Export();

    TMConnect &FConnection;
    TVRegistry &FSettings;
    const TTolvanProject *FProject = nullptr;
    QLineEdit *edtFileName = nullptr;
    QToolButton *sbSelectFile = nullptr;
    QRadioButton *rbKPF = nullptr;
    QRadioButton *rbXML = nullptr;
    QCheckBox *chWithoutData = nullptr;
    QPlainTextEdit *memoSummary = nullptr;
    QLabel *lblStatus = nullptr;
    QProgressBar *prbProgress = nullptr;
    QPlainTextEdit *moPrePostResults = nullptr;
    QList<QByteArray> FClassLines;
};
