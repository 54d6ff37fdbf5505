/*
 * Builds the export wizard's pages and carries the user's choices into one export run. SetProject
 * comes first: it fills the selection lists and keeps a pointer to the project, which must outlive
 * the wizard. SetFormat keeps the hidden format buttons and the file name in step. PageAction does
 * the work of a page: the file page gets a default name, the summary collects the checked classes
 * into FClassLines, and the progress page starts Export, which hands those lines and the other
 * checked names to RunProjectExport.
 */
#include "projects/view/projectexportform.h"

#include "classmodel/cacheclass.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "projects/exportfolder.h"
#include "projects/projectexportrun.h"
#include "projects/readonlyprompt.h"
#include "projects/tolvanproject.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

const QString kSelectText =
    QStringLiteral("Select list of %1 that must be deployed with project (the first installation it is recommended to "
                   "select all %2):");

// Swaps only the last suffix: with ".xml", "a.b.kpf" loses 3 + 1 characters, keeps "a.b" and
// becomes "a.b.xml". A name without a suffix just gets the extension.
QString WithExtension(const QString &fileName, const QString &extension)
{
    const QFileInfo info(fileName);
    const QString base = info.suffix().isEmpty() ? fileName : fileName.left(fileName.size() - info.suffix().size() - 1);
    return base + extension;
}

} // namespace

TProjectExportForm::TProjectExportForm(TMConnect &connection, TVRegistry &settings, QWidget *parent)
    : TTransferWizard(QStringLiteral("Project Export Wizard"), QStringLiteral("export"), parent),
      FConnection(connection), FSettings(settings)
{
    setObjectName(QStringLiteral("ProjectExportForm"));
    QVBoxLayout *welcome = AddPage(
        QStringLiteral("Page1"),
        QStringLiteral("Welcome to Export Project Wizard. It will guide you through process of deployment your "
                       "application for installing it at end user or at other location for further development and "
                       "executing."));
    welcome->addWidget(new QLabel(QStringLiteral("Click Next to continue.")));
    welcome->addWidget(new QLabel(QStringLiteral("Note. You can exit Wizard at any step by pressing Cancel button.")));
    welcome->addStretch(1);

    QVBoxLayout *file = AddPage(QStringLiteral("Page4"), QString());
    auto *nameGroup = new QGroupBox(QStringLiteral("Project Filename"));
    auto *nameLayout = new QVBoxLayout(nameGroup);
    sbSelectFile = AddFileRow(nameLayout, QStringLiteral("Select filename to save project information:"),
                              QStringLiteral("Export"));
    edtFileName = FFileName;
    FBackOnProgress = true;
    file->addWidget(nameGroup);
    // The format follows the file name; the group stays hidden.
    auto *formatGroup = new QGroupBox(QStringLiteral("Project Format"));
    formatGroup->setObjectName(QStringLiteral("ProjectFormat"));
    auto *formatLayout = new QVBoxLayout(formatGroup);
    // Though hidden, these controls hold the chosen format and option: DefaultFileName, Browse and
    // WithoutData read them.
    rbKPF = new QRadioButton(QStringLiteral("Kestrin project file (KPF)"));
    rbKPF->setObjectName(QStringLiteral("rbKPF"));
    rbXML = new QRadioButton(QStringLiteral("XML file (Recommended)"));
    rbXML->setObjectName(QStringLiteral("rbXML"));
    rbXML->setChecked(true);
    chWithoutData = new QCheckBox(QStringLiteral("Export without project data"));
    chWithoutData->setObjectName(QStringLiteral("chWithoutData"));
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(rbKPF), static_cast<QAbstractButton *>(rbXML),
                               static_cast<QAbstractButton *>(chWithoutData)}) {
        b->setAccessibleName(b->text());
        formatLayout->addWidget(b);
    }
    formatGroup->hide();
    file->addWidget(formatGroup);
    file->addStretch(1);
    // clicked is not emitted by setChecked, so SetFormat can set both buttons without calling
    // itself again.
    connect(rbKPF, &QRadioButton::clicked, this, [this] { SetFormat(true); });
    connect(rbXML, &QRadioButton::clicked, this, [this] { SetFormat(false); });
    connect(sbSelectFile, &QToolButton::clicked, this, &TProjectExportForm::Browse);

    // The pages from here to the pictures page must stay together: the summary step walks them as
    // one range from StepClasses to StepPictures.
    AddSelectionPage(QStringLiteral("Page2"), kSelectText.arg(QStringLiteral("classes"), QStringLiteral("classes")),
                     QStringLiteral("lstClasses"), {QStringLiteral("Classname"), QStringLiteral("Description")});
    AddSelectionPage(QStringLiteral("SelectIncludesPage"),
                     kSelectText.arg(QStringLiteral("includes(INC)"), QStringLiteral("includes")),
                     QStringLiteral("lvIncludes"), {QStringLiteral("Include")});
    AddSelectionPage(QStringLiteral("SelectRoutinesPage"),
                     kSelectText.arg(QStringLiteral("routines(MAC, INT, BAS)"), QStringLiteral("routines")),
                     QStringLiteral("lvRoutines"), {QStringLiteral("Routine")});
    AddSelectionPage(QStringLiteral("SelectGlobalsPage"),
                     kSelectText.arg(QStringLiteral("globals"), QStringLiteral("globals")), QStringLiteral("lvGlobals"),
                     {QStringLiteral("Global")});
    AddSelectionPage(QStringLiteral("SelectCSPPage"), kSelectText.arg(QStringLiteral("CSPs"), QStringLiteral("CSPs")),
                     QStringLiteral("lvCSP"), {QStringLiteral("CSP")});
    AddSelectionPage(QStringLiteral("Page3"), kSelectText.arg(QStringLiteral("pictures"), QStringLiteral("items")),
                     QStringLiteral("lstPictures"), {QStringLiteral("Name")});

    QVBoxLayout *summary = AddPage(QStringLiteral("Page5"), QStringLiteral("Summary:"));
    memoSummary = AddMemo(summary, QStringLiteral("memoSummary"), QStringLiteral("Summary"));
    summary->addWidget(new QLabel(QStringLiteral("Check export contents and press Next button to begin export.")));

    QVBoxLayout *progress = AddPage(QStringLiteral("Page6"), QString());
    auto *progressGroup = new QGroupBox(QStringLiteral("Export progress"));
    auto *progressLayout = new QVBoxLayout(progressGroup);
    lblStatus = new QLabel;
    lblStatus->setObjectName(QStringLiteral("lblStatus"));
    progressLayout->addWidget(lblStatus);
    prbProgress = AddProgressBar(progressLayout, QStringLiteral("Export progress"));
    progress->addWidget(progressGroup);
    auto *prePostGroup = new QGroupBox(QStringLiteral("Pre-post export actions"));
    auto *prePostLayout = new QVBoxLayout(prePostGroup);
    moPrePostResults =
        AddMemo(prePostLayout, QStringLiteral("moPrePostResults"), QStringLiteral("Pre-post export actions"));
    progress->addWidget(prePostGroup, 1);
    resize(560, 420);
}

// Looks up all classes before it changes anything: a missing one throws while FProject and the
// lists are still as they were. Without a FindClass callback, any class in the project counts as
// missing.
void TProjectExportForm::SetProject(const TTolvanProject &project)
{
    QList<QByteArray> classes;
    for (const auto &item : project.Classes) {
        TCacheClass *cls = FindClass ? FindClass(item->Name) : nullptr;
        if (!cls)
            throw ETolvanUserError(QStringLiteral("Class '%1' not found!").arg(ToUnicode(item->Name)));
        // Name and description joined by "=", as in "Shop.Order=Customer orders"; the summary step
        // joins the two columns the same way.
        classes << cls->Name + '=' + cls->Description;
    }
    FProject = &project;
    FillList(StepClasses, classes);
    QList<QByteArray> pictures;
    for (const TImageItems *items : {&project.Images, &project.Icons})
        for (const auto &picture : *items)
            pictures << picture->Name;
    FillList(StepPictures, pictures);
    const auto names = [](const auto &items) {
        QList<QByteArray> list;
        for (const auto &item : items)
            list << item->Name;
        return list;
    };
    FillList(StepIncludes, names(project.Includes));
    FillList(StepRoutines, names(project.Routines));
    FillList(StepGlobals, names(project.Globals));
    FillList(StepCSPs, names(project.CSP));
}

// Reads the format from rbKPF. A project named Shop gives Shop.xml in the export folder, or
// Shop.kpf when the kpf button is checked.
QString TProjectExportForm::DefaultFileName() const
{
    const QString folder = ExportFolder(FSettings);
    const QString name = ToUnicode(FProject ? FProject->Name : QByteArray())
        + (rbKPF->isChecked() ? QStringLiteral(".kpf") : QStringLiteral(".xml"));
    return QDir::toNativeSeparators(QDir(folder).filePath(name));
}

bool TProjectExportForm::WithoutData() const { return chWithoutData->isChecked(); }

void TProjectExportForm::SetFormat(bool kpf)
{
    // A checked button of an exclusive group can't be unchecked directly, so for kpf the first
    // call makes the switch and for XML the second.
    rbKPF->setChecked(kpf);
    rbXML->setChecked(!kpf);
    chWithoutData->setEnabled(!kpf);
    // The buttons are already set, because DefaultFileName() reads them. A name that is already
    // there only changes its extension.
    const QString name = edtFileName->text();
    edtFileName->setText(name.isEmpty() ? DefaultFileName()
                                        : WithExtension(name, kpf ? QStringLiteral(".kpf") : QStringLiteral(".xml")));
}

void TProjectExportForm::Browse()
{
    // Counted from 1, as 1 for kpf and 2 for XML, while the filters list counts from 0; hence the
    // - 1 and + 1 below. Picking the XML filter in the dialog gives index 1, so filter becomes 2
    // and kpf false.
    int filter = rbKPF->isChecked() ? 1 : 2;
    const QString start = edtFileName->text();
    QString chosen;
    if (ChooseFile) {
        chosen = ChooseFile(start, filter);
    } else {
        const QStringList filters{QStringLiteral("Kestrin project files (*.kpf)"),
                                  QStringLiteral("XML project (*.xml)")};
        QFileDialog dialog(this, QStringLiteral("Select file for export"), QFileInfo(start).path(), filters.join(";;"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectNameFilter(filters[filter - 1]);
        dialog.selectFile(QFileInfo(start).fileName());
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return;
        chosen = dialog.selectedFiles().first();
        filter = filters.indexOf(dialog.selectedNameFilter()) + 1;
    }
    if (chosen.isEmpty())
        return;
    const bool kpf = filter == 1;
    // The filter decides the format, not the typed extension: "shop.kpf" chosen under the XML
    // filter becomes "shop.xml".
    edtFileName->setText(WithExtension(chosen, kpf ? QStringLiteral(".kpf") : QStringLiteral(".xml")));
    SetFormat(kpf);
    KeepExportFolder(FSettings, QFileInfo(chosen).path());
}

// Only the file page can hold the user back. An unusable name is turned down first, then an
// existing file needs a Yes to be replaced.
bool TProjectExportForm::CanLeave(int step)
{
    if (step != StepFile)
        return true;
    const QString name = edtFileName->text();
    if (const QString problem = ExportFileNameProblem(name); !problem.isEmpty()) {
        ShowInfo(problem);
        return false;
    }
    return !QFileInfo::exists(name)
        || AskYesNo(QStringLiteral("File \"%1\" already exists.\r\nDo you want to replace it?").arg(name));
}

void TProjectExportForm::PageAction(int step)
{
    if (step == StepFile) {
        // An empty name box gets its default name here, with XML as the format.
        SetFormat(false);
        UpdateButtons();
    } else if (step == StepSummary) {
        // Built anew each time, since the user may go back and change the checks. Export() uses
        // these lines, so the summary step has to run before it.
        FClassLines.clear();
        const QTreeWidget *classes = SelectionList(StepClasses);
        for (int i = 0; i < classes->topLevelItemCount(); ++i)
            if (classes->topLevelItem(i)->checkState(0) == Qt::Checked)
                FClassLines << FromUnicode(classes->topLevelItem(i)->text(0) + u'='
                                           + classes->topLevelItem(i)->text(1));
        // A kpf file carries the project's record, its classes and its pictures; routines, include
        // files, globals and CSP pages travel only in an XML document.
        const bool kpf = ExportFormatOf(edtFileName->text()) == QLatin1String(".kpf");
        QList<QList<QByteArray>> lists;
        QStringList leftOut;
        // Each kind adds an entry even when it isn't carried, so the lists keep their positions
        // for SummaryText. With a kpf file, two checked classes and three checked routines, the
        // classes entry holds two names, the routines entry none, and leftOut gets the three
        // routines.
        for (int k = StepClasses; k <= StepPictures; ++k) {
            const bool carried = !kpf || k == StepClasses || k == StepPictures;
            lists << (carried ? Chosen(k) : QList<QByteArray>());
            if (!carried)
                for (const QByteArray &name : Chosen(k))
                    leftOut << u'\t' + ToUnicode(name);
        }
        QString text = SummaryText(FProject ? FProject->Name : QByteArray(), lists, FVerb);
        if (!leftOut.isEmpty())
            text += QStringLiteral("\nNot exported (a kpf file carries no routines, include files, globals or CSP "
                                   "pages; export to an XML file to take them):\n")
                + leftOut.join(u'\n') + u'\n';
        memoSummary->setPlainText(text);
    } else if (step == StepProgress) {
        Export();
    }
}

void TProjectExportForm::Export()
{
    const QString name = edtFileName->text();
    // Asked before the buttons are disabled and the job is built; a No leads back to the file
    // page, where another name can be given.
    if (!ConfirmOverwriteReadOnly(name, [](const QString &q) { return AskYesNo(q); })) {
        ShowStep(StepFile, true);
        return;
    }
    // The callbacks below call processEvents() during the run, so clicks would get through: with
    // these buttons enabled the user could leave the page midway.
    btnNext->setEnabled(false);
    btnBack->setEnabled(false);
    btnCancel->setEnabled(false);
    lblStatus->clear();
    moPrePostResults->clear();
    TProjectExportJob job;
    job.FileName = name;
    job.WithoutData = WithoutData();
    // The classes come from the summary step's lines; the other kinds are read from their lists
    // now. All checked names are handed over, for a kpf file too.
    job.ClassLines = FClassLines;
    job.Includes = Chosen(StepIncludes);
    job.Routines = Chosen(StepRoutines);
    job.Globals = Chosen(StepGlobals);
    job.CSPs = Chosen(StepCSPs);
    job.Pictures = Chosen(StepPictures);
    job.FindClass = FindClass;
    job.RoutineExists = RoutineExists;
    // The run keeps the event loop waiting, so processEvents() is called here to let each line be
    // painted as it arrives.
    job.OnPrePostLine = [this](const QString &line) {
        moPrePostResults->appendPlainText(line);
        QApplication::processEvents();
    };
    TWizardNotifier notifier;
    notifier.OnStatus = [this](const QString &text) {
        lblStatus->setText(text);
        QApplication::processEvents();
    };
    notifier.OnProgress = [this](int percent) { prbProgress->setValue(percent); };
    try {
        // SetProject must have been called by now, as the run works on the project it kept.
        RunProjectExport(FConnection, *FProject, job, notifier);
    } catch (const ETolvanException &e) {
        // This text stays on the page after the message box is closed.
        lblStatus->setText(QStringLiteral("Project was not exported: %1").arg(e.message()));
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
    }
    // Reached after an export that ended in the error above as well as after a completed one.
    Finish();
}
