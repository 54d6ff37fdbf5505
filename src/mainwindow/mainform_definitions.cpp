// The main window's part of the class and form definition files and of the XML import through
// the server: Export > "Class Definition..." and "Form Definition..." write the current class of
// the Classes page (the form item only for a form class), Import > "Class Definition..." reads
// kcf and kff files (and CDL files through the CDL import), Import > "XML..." has the server's
// loader read a local file. The work is headless (projects/classdeffile.h, projects/xmlupload.h).
#include "mainwindow/mainform.h"

#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "projects/classdeffile.h"
#include "projects/overwriteanswer.h"
#include "projects/readonlyprompt.h"
#include "projects/xmlupload.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// One remembered folder serves export, definition import and XML import. It is stored with native
// separators and a trailing one.
const QString EximPathKey = QStringLiteral("EXIMPath");

} // namespace

void TMainForm::InstallDefinitionFiles()
{
    // Tested through the explorer at each call, so the two export commands follow the current
    // class.
    const auto classShown = [this] { return !FExplorer->CurrentClassName().isEmpty(); };
    HookPageCommand(QStringLiteral("miExportClassDefinition"), TNavigatorPage::Classes,
                    [this] { ExportDefinitionFile(false); }, classShown);
    HookPageCommand(QStringLiteral("miExportFormDefinition"), TNavigatorPage::Classes,
                    [this] { ExportDefinitionFile(true); }, classShown);
    // A page command is hooked for one page at a time, hence the loop; no condition is passed, as
    // an import needs no current class.
    for (const TNavigatorPage page :
         {TNavigatorPage::Classes, TNavigatorPage::Routines, TNavigatorPage::CSP, TNavigatorPage::Globals})
        HookPageCommand(QStringLiteral("miImportClassDefinition"), page, [this] { ImportDefinitionFiles(); });
    HookCommand(QStringLiteral("miImportXML"), [this] { ImportXMLFile(); });
}

// A cancelled dialog gives an empty list, which callers take as "do nothing".
QStringList TMainForm::ChooseFiles(const QString &caption, const QString &folder, const QStringList &filters,
                                   const QString &proposed, bool save, bool several)
{
    QFileDialog dialog(this, caption, folder, filters.join(QStringLiteral(";;")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Saving wins over several: save gives AnyFile, so a new name can be typed; otherwise several
    // decides between ExistingFiles and ExistingFile.
    dialog.setFileMode(save ? QFileDialog::AnyFile : several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!proposed.isEmpty()) {
        // The suffix is the part after the last dot: a proposed "Demo.Person.kcf" gives "kcf", so
        // typing "Other" returns "Other.kcf".
        dialog.setDefaultSuffix(QFileInfo(proposed).suffix());
        dialog.selectFile(proposed);
    }
    if (RunDialog(&dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// The flag selects the caption, filter, extension, file kind and report names together. The free
// function of the same name is called with "::" because this member hides it.
void TMainForm::ExportDefinitionFile(bool form)
{
    // Kept as a value of its own, so the name stays the same through the dialogs that follow.
    const QByteArray className = FExplorer->CurrentClassName();
    if (className.isEmpty())
        return;
    const TDefinitionFile kind = form ? TDefinitionFile::Form : TDefinitionFile::Class;
    const QString folder = FSettings.ReadValue(EximPathKey).toString();
    const QStringList chosen =
        ChooseFiles(form ? QStringLiteral("Export Form Definition") : QStringLiteral("Export Class Definition"), folder,
                    {form ? QStringLiteral("Kestrin Form Files (*.kff)") : QStringLiteral("Kestrin Class Files (*.kcf)")},
                    QDir(folder).filePath(ToUnicode(className) + DefinitionFileExtension(kind)), true, false);
    if (chosen.isEmpty())
        return;
    const QString fileName = chosen.first();
    // path() drops the file name and the last separator, so one is added back: "/work/Demo.kcf" is
    // remembered as "/work/". This comes before the overwrite question, so the folder is kept even
    // when the answer is no.
    FSettings.WriteValue(EximPathKey, QDir::toNativeSeparators(QFileInfo(fileName).path()) + QDir::separator());
    if (!ConfirmOverwriteReadOnly(fileName, [](const QString &question) { return AskYesNo(question); }))
        return;
    SetStatusText(QStringLiteral("Exporting class..."));
    ::ExportDefinitionFile(FConnection, kind, className, fileName, form ? FormReportNames : TReportNames());
    SetStatusText(QStringLiteral("Class '%1' was exported to %2.").arg(ToUnicode(className), fileName));
}

// Files are handled one at a time and problems are shown per file, so a file that was refused or
// could not be read does not stop the next. With nothing chosen the loop is skipped.
void TMainForm::ImportDefinitionFiles()
{
    const QStringList files = ChooseFiles(
        QStringLiteral("Import Class Definition"), FSettings.ReadValue(EximPathKey).toString(),
        {QStringLiteral("All import files (*.kcf *.kff *.cdl)"), QStringLiteral("Kestrin Class Files (*.kcf)"),
         QStringLiteral("Kestrin Form Files (*.kff)"), QStringLiteral("CDL Files (*.cdl)")},
        {}, false, true);
    // One overwrite answer serves every CDL file of the command.
    int overwrite = OverwriteAnswer::Ask;
    // Names of the classes that ReplaceLoadedClass let go, in import order; after the loop they
    // are listed again and the last one is shown.
    QByteArrayList touched;
    for (const QString &fileName : files) {
        FSettings.WriteValue(EximPathKey, QDir::toNativeSeparators(QFileInfo(fileName).path()) + QDir::separator());
        // Compared without case, so "Demo.CDL" takes this branch too.
        if (QFileInfo(fileName).suffix().compare(QLatin1String("cdl"), Qt::CaseInsensitive) == 0) {
            // Any error of a CDL file is shown here and the loop goes on, unless the overwrite
            // answer is Cancel.
            try {
                ImportCDLFile(fileName, overwrite);
            } catch (...) {
                ShowErrorOf(std::current_exception());
            }
            // Cancel ends the whole command, not just this file; files imported before it stay
            // imported, and the steps after the loop still run for their classes.
            if (overwrite == OverwriteAnswer::Cancel)
                break;
            continue;
        }
        QStringList problems;
        // Empty for a name that is neither kind. That case is tested first below, so the import
        // branch can read the value without a check.
        const std::optional<TDefinitionFile> kind = DefinitionFileOf(fileName);
        QFile file(fileName);
        if (!kind) {
            problems << QStringLiteral("%1 is not a class definition file (.kcf) or a form definition file (.kff); "
                                       "it was not imported.")
                            .arg(QDir::toNativeSeparators(fileName));
        } else if (!file.open(QIODevice::ReadOnly)) {
            problems << QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        } else {
            SetStatusText(QStringLiteral("Importing class..."));
            try {
                // The import asks this callback about a class by name. A text from
                // ReplaceLoadedClass is the reason the class must stay: it joins the problems and
                // the callback refuses.
                const TDefinitionImport result =
                    ImportDefinition(FConnection, *kind, file.readAll(), [&](const QByteArray &className) {
                        const QString kept = ReplaceLoadedClass(className);
                        if (!kept.isEmpty()) {
                            problems << kept;
                            return false;
                        }
                        // Noted before the import has finished, so a class is listed again even if
                        // the import then fails.
                        touched << className;
                        return true;
                    });
                problems += result.Errors;
            } catch (const ETolvanUserError &error) {
                // Other exceptions are not caught here and leave the whole command.
                problems << error.message();
            }
        }
        if (!problems.isEmpty())
            ShowMessageDialog(problems.join(QStringLiteral("\r\n")), QMessageBox::Ok, TMsgDlgType::mtError, windowTitle());
    }
    // The classes taken out of the studio come back as listed (imported, or as the server still
    // holds them after a failed import).
    for (const QByteArray &className : std::as_const(touched))
        if (!FExplorer->FindLoadedClass(className))
            FExplorer->AddListedClass(className);
    // One rebuild serves all files. It comes before GotoClass, which then looks in the finished
    // tree.
    if (!touched.isEmpty()) {
        FExplorer->RebuildClassTree();
        FExplorer->GotoClass(touched.last());
    }
    SetStatusText(QStringLiteral("Ready"));
}

void TMainForm::ImportXMLFile()
{
    const QStringList chosen = ChooseFiles(QStringLiteral("Import from XML file"),
                                           FSettings.ReadValue(EximPathKey).toString(),
                                           {QStringLiteral("XML (*.xml)"), QStringLiteral("All files (*)")}, {}, false, false);
    if (chosen.isEmpty())
        return;
    FSettings.WriteValue(EximPathKey, QDir::toNativeSeparators(QFileInfo(chosen.first()).path()) + QDir::separator());
    ShowOutputWindow(true);
    // The messages are flushed on both ways out, so the server's output also shows for a failed
    // import. The exception then goes on to the caller and the refresh is skipped.
    try {
        ImportXmlThroughServer(FConnection, chosen.first());
    } catch (...) {
        FOutput->FlushMessages();
        throw;
    }
    FOutput->FlushMessages();
    // The call reports no class names back here, so the whole explorer is refreshed.
    FExplorer->RefreshAll();
}
