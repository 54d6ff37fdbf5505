/*
 * Moves classes, routines, globals and CSP pages between the server and files on disk. The
 * constructor ties the menu commands and pop-up items to the methods below. The XML exports gather
 * names, ask for a file or folder and meet in WriteXmlExportFile, which reports its lines to the
 * output pane. The imports of CDL and definition files take a loaded class out through FClassPages
 * before the new one comes in, and bring the class tree up to date at the end. The file choosers
 * start in one folder, kept in the shell's settings.
 */
#include "projects/transfer/view/filetransferarea.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "connection/serverinfo.h"
#include "connection/vregistry.h"
#include "editors/routines/view/cachedialog.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/messageboxes.h"
#include "projects/cdlimport.h"
#include "projects/classdeffile.h"
#include "projects/exportfolder.h"
#include "projects/overwriteanswer.h"
#include "projects/readonlyprompt.h"
#include "projects/view/exportoptionsform.h"
#include "projects/view/importcdlform.h"
#include "projects/view/overwriteform.h"
#include "projects/xmlexport.h"
#include "projects/xmlupload.h"
#include "shell/classpagesservice.h"
#include "shell/designservice.h"
#include "shell/documentservices.h"
#include "shell/projectservice.h"
#include "shell/routineservice.h"
#include "shell/studioshell.h"
#include "workspace/classdocument.h"
#include "workspace/loadedclasses.h"
#include "workspace/workspace.h"

#include "platform/gui/commandids.h"
#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// The caption of the overwrite question.
const QString kProductTitle = QStringLiteral("Tolvan Developer");

// The texts of an export of server items chosen in the server open dialog.
struct TServerExport
{
    TXmlExportKind Kind;
    // The value handed to the options form, so that it shows the choices for this kind of item.
    int OptionKind;
    const char *Caption;
    // Captions and patterns in turn, separated by "|": each pair is one entry of the dialog's
    // filter list.
    const char *Filter;
    // Counted from 1: the 5 of the routines is their fifth pair, "All routines".
    int FilterIndex;
    // Used only when each item goes to a file of its own.
    const char *FolderTitle;
};

const TServerExport &ServerExportOf(TXmlExportKind kind)
{
    // Static, because the caller gets a reference to a row and uses it after the return.
    static const TServerExport exports[] = {
        {TXmlExportKind::Globals, TExportOptionsForm::ikGlobals, "Export Globals", "Global Node (*.glb)|*.glb", 1,
         "Select Folder For Multiple Globals Export"},
        {TXmlExportKind::Routines, TExportOptionsForm::ikRoutines, "Export Routines",
         "Macro routines (*.MAC)|*.MAC|Intermediate routines (*.INT)|*.INT|Basic routines (*.BAS)|*.BAS|"
         "Include  files (*.INC)|*.INC|All routines (*.INT, *.MAC,  *.BAS, *.INC)|*.INT, *.MAC, *.BAS, *.INC",
         5, "Select Folder For Multiple Routines Export"},
        {TXmlExportKind::CSP, TExportOptionsForm::ikCSPFiles, "Export CSPs",
         "Cache Server Pages (*.csp, *.csr)|*.csp, *.csr", 1, "Select Folder For Multiple CSP Files Export"},
    };
    for (const TServerExport &e : exports)
        if (e.Kind == kind)
            return e;
    return exports[0];
}

// "Name (*.x)|*.x|..." as a file dialog's filter list.
QStringList DialogFilters(const QString &filter)
{
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    // Steps over caption and pattern pairs and keeps the captions: "XML files (*.xml)|*.xml|All
    // Files (*.*)|*.*" gives "XML files (*.xml)" and "All Files (*.*)". The patterns can go
    // because Qt reads them from the parentheses. A last caption without a pattern is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names;
}

// The callers write nothing to the file when this returns false.
bool AskReadOnlyReplace(const QString &fileName)
{
    return ConfirmOverwriteReadOnly(fileName, [](const QString &question) { return AskYesNo(question); });
}

} // namespace

TFileTransferArea::TFileTransferArea(TStudioShell &shell, TClassPagesService &classPages, TProjectService &projects,
                                     TDesignService &design, TRoutineService &routines, TGlobalsService &globals,
                                     TCSPService &csp)
    : QObject(shell.Window()), FShell(shell), FClassPages(classPages), FProjects(projects), FDesign(design),
      FRoutines(routines), FGlobals(globals), FCSP(csp)
{
    // Both forms are children of the shell's window, which deletes them. They are made once, kept
    // hidden and reused by each import, so ImportCDLFile has to reset what an earlier run left in
    // them.
    FOverwrite = new TOverwriteForm(shell.Window());
    FOverwrite->hide();
    FImportForm = new TImportCDLForm(shell.Window());
    FImportForm->hide();

    const auto classShown = [this] { return !FClassPages.CurrentClassName().isEmpty(); };
    // One command can stand on two pages and takes its class from a different place on each: the
    // current class on Classes, the tree's selection on Project. The lambdas ask for the name when
    // the command runs, so a later change of selection counts.
    for (const bool form : {false, true}) {
        const TCommandId command = form ? CommandId::miExportFormDefinition : CommandId::miExportClassDefinition;
        FShell.HookPageCommand(
            command, TNavigatorPage::Classes,
            [this, form] { ExportDefinitionFile(form, FClassPages.CurrentClassName()); }, classShown);
        // On the Project page: the class node selected in the project tree.
        FShell.HookPageCommand(
            command, TNavigatorPage::Project,
            [this, form] { ExportDefinitionFile(form, FProjects.SelectedProjectClass(form)); },
            [this, form] { return !FProjects.SelectedProjectClass(form).isEmpty(); });
    }
    // One handler serves the four pages, since the import asks for its files and does not look at
    // the page's selection.
    for (const TNavigatorPage page :
         {TNavigatorPage::Classes, TNavigatorPage::Routines, TNavigatorPage::CSP, TNavigatorPage::Globals})
        FShell.HookPageCommand(CommandId::miImportClassDefinition, page, [this] { ImportDefinitionFiles(); });
    FShell.HookCommand(CommandId::miImportXML, [this] { ImportXMLFile(); });
    FShell.HookCommand(CommandId::miExporttoXML, [this] { ExportToXmlByPage(); });
    InstallPopupItems();
}

TFileTransferArea::~TFileTransferArea() = default;

void TFileTransferArea::InstallPopupItems()
{
    // "export to XML" on the pop-ups of the lists and of the global viewer.
    QAction *exportClass = FShell.PopupAction("ExportClassXml", QStringLiteral("Выгрузить класс в XML"), [this] {
        // Asked again at the click, because the enabled state was worked out earlier and the
        // selection may have gone since.
        const QByteArray name = FClassPages.SelectedClassName(0);
        if (!name.isEmpty())
            ExportNamesToChosenFile(TXmlExportKind::Classes, {name});
    });
    FClassPages.AddClassPopupItem(
        exportClass, [this, exportClass] { exportClass->setEnabled(!FClassPages.SelectedClassName(0).isEmpty()); });
    // "Export to XML" on the routine and global lists (their selected rows, to a file chosen
    // here) and on the global viewer (the selected node, through the export options).
    const auto exportAction = [this](const char *name, TXmlExportKind kind,
                                     const std::function<QList<QByteArray>()> &names, bool options) {
        // Everything is captured by value: the action outlives this method, and names would
        // otherwise refer to a function object that is gone by the time of the click. The
        // selection is read at the click. With options the names go through ExportServerItems,
        // which proposes a file name and asks about a read-only file; without, straight to a
        // chosen file.
        return FShell.PopupAction(name, QStringLiteral("Выгрузить в XML"), [this, kind, names, options] {
            const QList<QByteArray> chosen = names();
            if (chosen.isEmpty())
                return;
            if (options)
                ExportServerItems(kind, chosen);
            else
                ExportNamesToChosenFile(kind, chosen);
        });
    };
    const auto selectedRoutines = [this] { return FRoutines.SelectedRoutines(); };
    QAction *routines = exportAction("ExportRoutineXML", TXmlExportKind::Routines, selectedRoutines, false);
    FRoutines.AddRoutineListItem(routines,
                                 [routines, selectedRoutines] { routines->setEnabled(!selectedRoutines().isEmpty()); });
    // Set here as well, so that the action's first state does not depend on when the list first
    // runs the callback.
    routines->setEnabled(!selectedRoutines().isEmpty());
    const auto selectedGlobals = [this] { return FGlobals.SelectedGlobals(); };
    FGlobals.AddGlobalListItem(exportAction("ExportXML1", TXmlExportKind::Globals, selectedGlobals, false),
                               [selectedGlobals] { return !selectedGlobals().isEmpty(); });
    // Wraps the one reference in a list so that the viewer can share exportAction. An empty
    // reference has to become an empty list: a list holding one empty name would pass the isEmpty
    // tests and be exported.
    const auto selectedNode = [this]() -> QList<QByteArray> {
        const QByteArray reference = FGlobals.SelectedNodeReference();
        return reference.isEmpty() ? QList<QByteArray>() : QList<QByteArray>{reference};
    };
    FGlobals.AddGlobalNodeItem(exportAction("miGlobalNodeExportToXML", TXmlExportKind::Globals, selectedNode, true),
                               [selectedNode] { return !selectedNode().isEmpty(); });
}

QString TFileTransferArea::LastFolder() const { return ExportFolder(FShell.Settings()); }

void TFileTransferArea::KeepFolder(const QString &folder) { KeepExportFolder(FShell.Settings(), folder); }

// One dialog serves opening and saving. The flag several counts only for opening, and proposed,
// when not empty, is the name selected at the start. Cancelling returns an empty list, which the
// callers take as the end of the command.
QStringList TFileTransferArea::ChooseFiles(const QString &caption, const QString &folder, const QStringList &filters,
                                           const QString &proposed, bool save, bool several)
{
    QFileDialog dialog(FShell.Window(), caption, folder, filters.join(QStringLiteral(";;")));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAccessibleName(caption);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (save) {
        // The first filter's extension is added to a name typed without one.
        const QString first = filters.value(0);
        // Cuts the extension out of the first filter: in "XML Files (*.xml)" the text after "*."
        // is "xml)", and the part before the bracket is "xml". From "All Files (*.*)" comes "*",
        // which is no extension, so no default is set.
        const qsizetype star = first.indexOf(QLatin1String("*."));
        const QString suffix = star < 0 ? QString() : first.mid(star + 2).section(QLatin1Char(')'), 0, 0);
        if (!suffix.isEmpty() && !suffix.contains(QLatin1Char('*')))
            dialog.setDefaultSuffix(suffix);
    }
    if (!proposed.isEmpty())
        dialog.selectFile(proposed);
    if (FShell.RunModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

// Returns an empty string when the user cancels.
QString TFileTransferArea::ChooseFolder(const QString &caption, const QString &folder)
{
    QFileDialog dialog(FShell.Window(), caption, folder);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::ShowDirsOnly);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setAccessibleName(caption);
    if (FShell.RunModal(dialog) != QDialog::Accepted)
        return {};
    return dialog.selectedFiles().value(0);
}

// ---------------------------------------------------------------- XML exports

void TFileTransferArea::TerminalOutput(const QString &Text)
{
    // Texts of up to two characters, such as a bare "\r\n", do not reach the output pane.
    if (Text.size() <= 2)
        return;
    FShell.AddMessages({Text});
}

void TFileTransferArea::ExportToXmlByPage()
{
    // A page of the navigator that no export knows of.
    const TNavigatorPage page = FShell.CurrentPage();
    const QWidget *tab = FShell.NavigatorTab(page);
    // A hidden tab counts as a missing one, so a page the user cannot see exports nothing.
    if (!tab || tab->isHidden()) {
        ShowInfo(QStringLiteral("Nothing to export"));
        return;
    }
    switch (page) {
    case TNavigatorPage::Classes:
        ExportClassesByDialog();
        return;
    case TNavigatorPage::ObjectInspector:
        return;
    case TNavigatorPage::Project:
        // The project has an export command of its own; triggering its action runs the same path
        // as choosing it from the menu.
        FShell.Command(CommandId::miProjectExport)->trigger();
        return;
    case TNavigatorPage::Routines:
        // std::nullopt means that the names are still to be chosen in the server dialog, which an
        // empty list would not say.
        ExportServerItems(TXmlExportKind::Routines, std::nullopt);
        return;
    case TNavigatorPage::Globals:
        ExportServerItems(TXmlExportKind::Globals, std::nullopt);
        return;
    case TNavigatorPage::CSP:
        ExportServerItems(TXmlExportKind::CSP, std::nullopt);
        return;
    }
}

void TFileTransferArea::ExportClassesByDialog()
{
    const std::optional<QByteArrayList> names = FProjects.PickClasses();
    // No value and an empty choice end alike, before any file is asked for.
    if (names && !names->isEmpty())
        ExportNamesToChosenFile(TXmlExportKind::Classes, *names);
}

// Returns the class with its definition read, or null when the workspace does not list it or could
// not load it. A class that is listed but not loaded is opened first, and Loaded is looked at
// again afterwards because the opening may have failed.
TCacheClass *TFileTransferArea::ClassForExport(const QByteArray &Name)
{
    TWorkspace &workspace = FShell.Workspace();
    TCacheClass *cls = workspace.FindLoadedClass(Name);
    if (cls && !cls->Loaded)
        workspace.OpenClass(Name, false);
    return cls && cls->Loaded ? cls : nullptr;
}

// Returns the number of items that failed, which the callers hand on to XmlExportSummary. Class
// definitions come through ClassForExport, so a class open in the studio is exported from its copy
// in memory.
int TFileTransferArea::WriteXmlExportFile(TXmlExportKind Kind, const QString &FileName, const QList<QByteArray> &Names)
{
    TXmlExportSource source;
    source.Connection = &FShell.Connection();
    source.FindClass = [this](const QByteArray &name) -> const TCacheClass * { return ClassForExport(name); };
    source.OnLine = [this](const QString &line) { TerminalOutput(line); };
    // Lives until the return, so it covers the writing alone and goes away on an exception too.
    // The dialogs of the callers are closed by then.
    TBusyCursor busy;
    return WriteXmlExport(Kind, FileName, Names, source);
}

void TFileTransferArea::ExportNamesToChosenFile(TXmlExportKind Kind, const QList<QByteArray> &Names)
{
    const QString file = ChooseFiles(QStringLiteral("Export to XML file"), LastFolder(),
                                     DialogFilters(QStringLiteral("XML files (*.xml)|*.xml|All Files (*.*)|*.*")),
                                     QString(), true, false)
                             .value(0);
    if (file.isEmpty())
        return;
    FShell.ShowOutput(true);
    const int failed = WriteXmlExportFile(Kind, file, Names);
    // The summary is written only when something failed, unlike in ExportServerItems, which writes
    // it in any case.
    if (failed > 0)
        TerminalOutput(XmlExportSummary(failed, int(Names.size())));
}

// Exports the names in Given, or lets the user pick items on the server when it holds no value.
// The names then go into one XML file, or into one file per item in a chosen folder.
void TFileTransferArea::ExportServerItems(TXmlExportKind Kind, const std::optional<QList<QByteArray>> &Given)
{
    const TServerExport &texts = ServerExportOf(Kind);
    QList<QByteArray> names;
    bool oneFile = true;
    if (Given) {
        names = *Given;
    } else {
        // Declared before the dialog, which holds a pointer to it: locals are destroyed in reverse
        // order, so the form outlives its user. Its choice is read again below, after the dialog
        // has closed.
        TExportOptionsForm options(FShell.Window());
        options.SetItemKind(texts.OptionKind);
        // The dialog opens on what is selected now. For routines the current page decides which
        // list is asked, and on another page the preset stays empty.
        QByteArray preset;
        if (Kind == TXmlExportKind::Globals)
            preset = FGlobals.SelectedGlobal();
        else if (Kind == TXmlExportKind::CSP)
            preset = FCSP.SelectedUrl();
        else if (FShell.CurrentPage() == TNavigatorPage::Routines)
            preset = FRoutines.SelectedRoutine();
        else if (FShell.CurrentPage() == TNavigatorPage::Project)
            preset = FProjects.SelectedProjectRoutine();
        TCacheOpenDialog dialog(FShell.Connection());
        dialog.Caption = QString::fromLatin1(texts.Caption);
        dialog.OKCaption = QStringLiteral("Export");
        dialog.Filter = QString::fromLatin1(texts.Filter);
        dialog.FilterIndex = texts.FilterIndex;
        dialog.MultiSelect = true;
        dialog.OptionsForm = &options;
        dialog.Parent = FShell.Window();
        dialog.SetFileName(preset);
        dialog.RunModal = [this](TCacheDialogForm &form) { return FShell.RunModal(form); };
        if (!dialog.Execute())
            return;
        for (QByteArray name : dialog.Files()) {
            name = name.trimmed();
            // The dialog's filter gives globals a ".glb" ending that is no part of the global's
            // name: "Orders.GLB" becomes "Orders", as case is ignored.
            if (Kind == TXmlExportKind::Globals)
                name = FromUnicode(ToUnicode(name).remove(QStringLiteral(".glb"), Qt::CaseInsensitive));
            if (!name.isEmpty())
                names << name;
        }
        if (names.isEmpty()) {
            ShowInfo(QStringLiteral("No Files Selected"));
            return;
        }
        // One file unless the form asks for a file per item, and a single routine gets one file
        // even then. With that option on, three routines or one global go to a folder, while one
        // routine goes through "Save As". Names that were given never reach this line and keep
        // oneFile true.
        oneFile = !options.OneFilePerItem() || (Kind == TXmlExportKind::Routines && names.size() < 2);
    }

    const QString folder = LastFolder();
    // names.first() needs at least one name: an empty choice has returned above, and the pop-up
    // action does not call with an empty list.
    if (oneFile) {
        const QString file =
            ChooseFiles(names.size() == 1 ? QStringLiteral("Save As") : QStringLiteral("Save Multiple As"), folder,
                        {QStringLiteral("XML Files (*.xml)")}, XmlExportFileName(Kind, ToUnicode(names.first())), true,
                        false)
                .value(0);
        if (file.isEmpty())
            return;
        // Kept before the read-only question, so the folder is remembered even when the user then
        // leaves the file alone.
        KeepFolder(QFileInfo(file).path());
        if (!AskReadOnlyReplace(file))
            return;
        FShell.ShowOutput(true);
        TerminalOutput(QStringLiteral("Exporting to XML"));
        // A failed export is told in the output pane, next to the lines already written there, and
        // does not leave the method as an exception.
        try {
            TerminalOutput(XmlExportSummary(WriteXmlExportFile(Kind, file, names), int(names.size())));
        } catch (const ETolvanException &error) {
            TerminalOutput(QStringLiteral("Export failed: %1").arg(error.message()));
        }
        return;
    }

    const QString chosen = ChooseFolder(QString::fromLatin1(texts.FolderTitle), folder);
    if (chosen.isEmpty())
        return;
    KeepFolder(chosen);
    FShell.ShowOutput(true);
    TerminalOutput(QStringLiteral("Exporting to XML"));
    int failed = 0;
    for (const QByteArray &name : names) {
        QString refused;
        // An empty path means that the item gets no file, with the reason in refused. It counts as
        // failed and the loop goes on with the next name.
        const QString file = XmlExportItemPath(chosen, Kind, ToUnicode(name), &refused);
        if (file.isEmpty()) {
            TerminalOutput(refused);
            ++failed;
            continue;
        }
        if (QFileInfo::exists(file)) {
            const int answer = ShowMessageDialog(
                QStringLiteral("File \"%1\" exists. Do you want to replace it?").arg(QDir::toNativeSeparators(file)),
                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, TMsgDlgType::mtConfirmation);
            // No skips this item without counting it as failed. Cancel, or any answer other than
            // Yes, ends the whole export at once; files already written stay and no summary
            // follows.
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                return;
        }
        if (!AskReadOnlyReplace(file))
            continue;
        try {
            // One name per call, so an exception costs only this item: it is added to failed and
            // the others still get their files.
            failed += WriteXmlExportFile(Kind, file, {name});
        } catch (const ETolvanException &error) {
            TerminalOutput(QStringLiteral("Failed to export %1: %2").arg(ToUnicode(name), error.message()));
            ++failed;
        }
    }
    // The second number is the count of names chosen, not of files written: with five names, one
    // refused path and one answered No, the summary gets 1 and 5.
    TerminalOutput(XmlExportSummary(failed, int(names.size())));
}

// ---------------------------------------------------------------- imports

namespace {

// Ends a CDL file's import at a class whose save did not happen; the save has said why.
struct TSaveNotDone
{};

} // namespace

void TFileTransferArea::ImportCDLFile(const QString &FileName, int &Answer)
{
    QFile file(FileName);
    // A file that is not there is passed over without a word, while one that exists but cannot be
    // opened raises.
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, file.errorString()));
    TBusyCursor busy;
    FShell.ShowImportMessages({});
    QStringList messages;
    QByteArray lastImported;
    // Has to run once on every way out from here: it ends the progress display, rebuilds the tree
    // and shows the messages gathered so far, also those of a file that failed halfway.
    const auto cleanUp = [&] {
        FClassPages.RebuildClassTree();
        if (!lastImported.isEmpty())
            FClassPages.SelectClassNode(lastImported);
        FShell.ProgressEnd();
        FShell.SetStatusText(QStringLiteral("Ready"));
        FShell.ShowImportMessages(messages);
    };
    const int major = FShell.Workspace().ServerMajorVersion();
    try {
        TCDLParser parser(file, major);
        parser.FileName = FileName;
        // The parser writes into this list through the pointer. The list is declared outside the
        // try block because cleanUp shows it after the parser is gone.
        parser.Messages = &messages;
        FShell.ProgressBegin();
        parser.Parse();

        TCDLImport hooks;
        // The form is shared by all imports, hence the ClearItems. Names carries the classes in
        // and the user's choice out; std::nullopt stands for a cancelled form.
        hooks.ChooseClasses = [this](const QList<QByteArray> &names) -> std::optional<QList<QByteArray>> {
            FImportForm->ClearItems();
            FImportForm->Names = names;
            FImportForm->setWindowTitle(QStringLiteral("Import classes"));
            FShell.SetStatusText(QString());
            if (FShell.RunModal(*FImportForm) != QDialog::Accepted)
                return std::nullopt;
            return FImportForm->Names;
        };
        // The workspace is asked first, which saves a request for a loaded class and also finds
        // one that exists only in the studio.
        hooks.ClassExists = [this](const QByteArray &name) {
            return FShell.Workspace().FindLoadedClass(name) != nullptr
                || TServerInfo(FShell.Connection()).ClassDefined(name);
        };
        hooks.AskOverwrite = [this](const QByteArray &name) {
            return FOverwrite->Ask(kProductTitle,
                                   QStringLiteral("Class '%1' already exists. Overwrite it?").arg(ToUnicode(name)),
                                   [this](QDialog *dialog) { return FShell.RunModal(*dialog); });
        };
        hooks.Import = [this, &lastImported](std::unique_ptr<TCacheClass> cls, bool) {
            // Copied, because cls is moved into the workspace below and the name is still needed
            // after that.
            const QByteArray name = cls->Name;
            // A text in kept says why the loaded class stays. It goes to the output pane and only
            // this class is skipped; the import goes on with the next.
            if (const QString kept = FClassPages.ReplaceLoadedClass(name); !kept.isEmpty()) {
                TerminalOutput(kept);
                return;
            }
            // The definition came whole from the file. Without the flag ClassForExport would take
            // the class for one still to be read and open it from the server.
            cls->Loaded = true;
            TLoadedClasses &classes = FShell.Workspace().Classes();
            // Not on the server as read from the file: modified until it is saved.
            classes.DocumentOf(classes.RegisterLoadedClass(std::move(cls)))->MarkNotOnServer();
            // A save that did not happen has told the user why (or was refused by the user);
            // the file's import ends there without a second message.
            if (!FClassPages.SaveClass(name))
                throw TSaveNotDone();
            // Set after the save, so cleanUp selects the last class that was really stored, not
            // one that was kept or refused.
            lastImported = name;
        };
        // Answer goes in and out: a reply that covers later classes also covers the caller's next
        // files.
        ImportCDLClasses(parser.TakeClasses(), major, hooks, Answer);
    } catch (const TSaveNotDone &) {
    } catch (const std::exception &) {
        // The rethrow would skip the cleanUp after the block, so it runs here first. TSaveNotDone
        // has an empty handler above and reaches that later call instead.
        cleanUp();
        throw;
    }
    cleanUp();
}

// ---------------------------------------------------------------- class and form definition files

void TFileTransferArea::ExportDefinitionFile(bool form, const QByteArray &className)
{
    if (className.isEmpty())
        return;
    const TDefinitionFile kind = form ? TDefinitionFile::Form : TDefinitionFile::Class;
    const QString folder = LastFolder();
    const QStringList chosen = ChooseFiles(
        form ? QStringLiteral("Export Form Definition") : QStringLiteral("Export Class Definition"), folder,
        {form ? QStringLiteral("Kestrin Form Files (*.kff)") : QStringLiteral("Kestrin Class Files (*.kcf)")},
        QDir(folder).filePath(ToUnicode(className) + DefinitionFileExtension(kind)), true, false);
    if (chosen.isEmpty())
        return;
    const QString fileName = chosen.first();
    KeepFolder(QFileInfo(fileName).path());
    if (!AskReadOnlyReplace(fileName))
        return;
    FShell.SetStatusText(QStringLiteral("Exporting class..."));
    TReportNames reports;
    // Only a form passes a way to find its report names; for a class the function object stays
    // empty.
    if (form)
        reports = [this](const QByteArray &name) { return FDesign.FormReportNames(name); };
    // The leading :: picks the free function; without it the name would find this method, whose
    // parameters are different.
    try {
        ::ExportDefinitionFile(FShell.Connection(), kind, className, fileName, reports);
    } catch (const std::exception &) {
        // The status line would otherwise go on saying that the export is running.
        FShell.SetStatusText(QStringLiteral("Ready"));
        throw;
    }
    FShell.SetStatusText(QStringLiteral("Class '%1' was exported to %2.").arg(ToUnicode(className), fileName));
}

void TFileTransferArea::ImportDefinitionFiles()
{
    const QStringList files = ChooseFiles(
        QStringLiteral("Import Class Definition"), LastFolder(),
        {QStringLiteral("All import files (*.kcf *.kff *.cdl)"), QStringLiteral("Kestrin Class Files (*.kcf)"),
         QStringLiteral("Kestrin Form Files (*.kff)"), QStringLiteral("CDL Files (*.cdl)")},
        {}, false, true);
    // One overwrite answer serves every CDL file of the command.
    int overwrite = OverwriteAnswer::Ask;
    // The classes taken out of the studio for all the files together, listed again after the loop.
    QByteArrayList touched;
    for (const QString &fileName : files) {
        KeepFolder(QFileInfo(fileName).path());
        // Decided by the file's extension, whatever filter was active in the dialog; "MODEL.CDL"
        // counts as well.
        if (QFileInfo(fileName).suffix().compare(QLatin1String("cdl"), Qt::CaseInsensitive) == 0) {
            // A file the import refuses is said and the next one is imported; anything else
            // ends the command at its wrapper.
            try {
                ImportCDLFile(fileName, overwrite);
            } catch (const ETolvanException &error) {
                ShowMessageDialog(error.message(), QMessageBox::Ok, TMsgDlgType::mtCustom);
            }
            // Leaves the loop, not the method: classes replaced by earlier definition files still
            // have to be listed again below.
            if (overwrite == OverwriteAnswer::Cancel)
                break;
            continue;
        }
        // Collected anew for each file, so the user gets one message per file with all of its
        // problems.
        QStringList problems;
        const std::optional<TDefinitionFile> kind = DefinitionFileOf(fileName);
        QFile file(fileName);
        if (!kind) {
            problems << QStringLiteral("%1 is not a class definition file (.kcf) or a form definition file (.kff); "
                                       "it was not imported.")
                            .arg(QDir::toNativeSeparators(fileName));
        } else if (!file.open(QIODevice::ReadOnly)) {
            problems
                << QStringLiteral("Cannot read %1: %2").arg(QDir::toNativeSeparators(fileName), file.errorString());
        } else {
            FShell.SetStatusText(QStringLiteral("Importing class..."));
            try {
                const TDefinitionImport result =
                    ImportDefinition(FShell.Connection(), *kind, file.readAll(), [&](const QByteArray &className) {
                        // Called with the name of the class found in the file. Returning false,
                        // with the reason added to problems, tells the import that the studio's
                        // copy stays.
                        const QString kept = FClassPages.ReplaceLoadedClass(className);
                        if (!kept.isEmpty()) {
                            problems << kept;
                            return false;
                        }
                        // Noted as soon as the studio's copy is out, before the outcome is known,
                        // because the class must come back to the list even when its import fails.
                        touched << className;
                        return true;
                    });
                problems += result.Errors;
            } catch (const ETolvanUserError &error) {
                // Joins the file's other problems, so the loop goes on to the next file after the
                // message.
                problems << error.message();
            }
        }
        if (!problems.isEmpty())
            ShowMessageDialog(problems.join(QStringLiteral("\r\n")), QMessageBox::Ok, TMsgDlgType::mtError,
                              FShell.Window()->windowTitle());
    }
    // The classes taken out of the studio come back as listed (imported, or as the server still
    // holds them after a failed import).
    for (const QByteArray &className : std::as_const(touched))
        FClassPages.ListClass(className);
    // Empty when only CDL files were chosen; ImportCDLFile has then rebuilt the tree and selected
    // its class itself.
    if (!touched.isEmpty()) {
        FClassPages.RebuildClassTree();
        FClassPages.GotoClass(touched.last());
    }
    FShell.SetStatusText(QStringLiteral("Ready"));
}

void TFileTransferArea::ImportXMLFile()
{
    const QStringList chosen =
        ChooseFiles(QStringLiteral("Import from XML file"), LastFolder(),
                    {QStringLiteral("XML (*.xml)"), QStringLiteral("All files (*)")}, {}, false, false);
    if (chosen.isEmpty())
        return;
    KeepFolder(QFileInfo(chosen.first()).path());
    FShell.ShowOutput(true);
    try {
        ImportXmlThroughServer(FShell.Connection(), chosen.first());
    } catch (const std::exception &) {
        FShell.AddMessages({});
        throw;
    }
    FShell.AddMessages({});
    // The server did the import, so the workspace does not know which classes came with the file;
    // the list is read again, and only after a success.
    FClassPages.ReloadClassList();
}
