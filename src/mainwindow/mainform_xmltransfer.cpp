// The main window's part of the XML export files and the CDL import: Export > "XML..." by the
// navigator's page, "export to XML" on the class explorer's, routine list's and global list's
// pop-ups and on the global viewer's, the progress lines in Messages, and the classes of a CDL
// file taken into the studio. The documents and the file names are projects/xmlexport.h's, the
// import's rules projects/cdlimport.h's.
#include "shell/commandtable.h"
#include "mainwindow/mainform.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "connection/serverinfo.h"
#include "connection/tolvanerror.h"
#include "connection/vregistry.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/csp/view/csparea.h"
#include "editors/globals/view/globalsarea.h"
#include "editors/routines/view/cachedialog.h"
#include "editors/routines/view/routinesarea.h"
#include "mainwindow/outputwindow.h"
#include "platform/codepage.h"
#include "platform/gui/busycursor.h"
#include "platform/gui/commandregistry.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/statusbarpanels.h"
#include "projects/cdlimport.h"
#include "projects/readonlyprompt.h"
#include "projects/xmlexport.h"
#include "projects/view/exportoptionsform.h"
#include "projects/view/importcdlform.h"
#include "projects/view/overwriteform.h"
#include "projects/view/projectarea.h"
#include "projects/view/projectdialogs.h"
#include "projects/view/projecttreeview.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QListWidget>
#include <QMenu>
#include <QTabWidget>
#include <QTreeWidget>

namespace {

// Settings key of the folder the file dialogs start in. Both export paths read it, but only
// ExportServerItems writes it.
const QString kEximPath = QStringLiteral("EXIMPath");

// The texts of an export of server items chosen in the server open dialog.
struct TServerExport
{
    TXmlExportKind Kind;
    int OptionKind;
    const char *Caption;
    // Pairs of a name and a pattern, separated by "|".
    const char *Filter;
    // Counts from 1. For routines, 5 is the last of the five pairs, "All routines"; the other
    // kinds have a single pair and use 1.
    int FilterIndex;
    const char *FolderTitle;
};

// The rows are static, so the returned reference stays valid after the call. A new server kind
// needs a row here.
const TServerExport &ServerExportOf(TXmlExportKind kind)
{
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
    // A kind without a row, such as Classes, gets the texts of the first one, Globals.
    return exports[0];
}

// "Name (*.x)|*.x|..." as a file dialog's filter list.
QString DialogFilter(const QString &filter)
{
    // For "XML files (*.xml)|*.xml|All Files (*.*)|*.*" the split gives four parts. The loop takes
    // parts 0 and 2, and the result is "XML files (*.xml);;All Files (*.*)". The patterns can be
    // dropped because Qt reads them from the parentheses, so each name has to carry its pattern
    // there.
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList names;
    // A last name without a pattern after it is left out.
    for (int i = 0; i + 1 < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

// The texts of the selected rows of a flat list, in list order.
QList<QByteArray> SelectedTexts(const QTreeWidget *list)
{
    QList<QByteArray> names;
    // Walks the rows instead of asking for selectedItems(), whose order need not be that of the
    // list. Only top-level rows are visited, which is enough for a flat list.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *item = list->topLevelItem(i); item->isSelected())
            names << FromUnicode(item->text(0));
    return names;
}

} // namespace

// Has to run before ImportCDLFile, which looks up the two dialogs created here as children of the
// window and uses them without a null test. It also needs the routine, global, CSP and explorer
// objects to exist, since it hooks into each of them.
void TMainForm::InstallXmlTransfer()
{
    // A chooser that has been set beforehand is kept; the Qt dialog is only the default. An empty
    // string is the agreed sign for "cancelled", and callers test for it.
    if (!ChooseXmlFile)
        ChooseXmlFile = [this](const QString &title, const QString &filter, const QString &folder, const QString &name) {
            QFileDialog dialog(this, title, folder, DialogFilter(filter));
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            // Added by Qt when the user types a name without an extension.
            dialog.setDefaultSuffix(QStringLiteral("xml"));
            dialog.selectFile(name);
            if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
                return QString();
            return dialog.selectedFiles().first();
        };
    if (!ChooseExportFolder)
        ChooseExportFolder = [this](const QString &title, const QString &folder) {
            return QFileDialog::getExistingDirectory(this, title, folder);
        };
    // One dialog serves both the delete questions of the three areas and the overwrite question of
    // the CDL import. The window owns it.
    auto *overwrite = new TOverwriteForm(this);
    overwrite->hide();
    // The delete commands of the routine, global and CSP areas ask about each chosen item with
    // the same question: Yes 0, Yes to All 1, No 2, Cancel 3 in the areas' terms.
    const auto askDelete = [this, overwrite](const QString &question) {
        switch (overwrite->Ask(QString::fromLatin1(ProductTitle), question, RunDialog)) {
        case OverwriteAnswer::Yes:
            return 0;
        case OverwriteAnswer::YesToAll:
            return 1;
        case OverwriteAnswer::No:
            return 2;
        // Every answer other than the three above counts as Cancel.
        default:
            return 3;
        }
    };
    FRoutines->AskDelete = askDelete;
    FGlobals->AskDelete = askDelete;
    FCSP->AskDelete = askDelete;
    auto *importForm = new TImportCDLForm(this);
    importForm->hide();

    HookCommand(QStringLiteral("miExporttoXML"), [this] { ExportToXmlByPage(); });

    // "export to XML" on the pop-ups of the lists and of the global viewer.
    const auto popupAction = [this](const char *name, const QString &text, const std::function<void()> &work) {
        return PopupAction(name, text, work);
    };
    // The selection is tested again when the command runs, and more strictly than for the enabled
    // state below: the node must also have its class object, as the name is taken from there.
    QAction *exportClass = popupAction("ExportClassXml", QStringLiteral("Выгрузить класс в XML"), [this] {
        const TClassNode *node = FExplorer->Selected();
        if (node && node->Data.Kind == ckClass && node->Data.Class)
            ExportNamesToChosenFile(TXmlExportKind::Classes, {node->Data.Class->Name});
    });
    // If the window has no such menu, the action is still created under its object name but is not
    // put into a pop-up.
    if (QMenu *popup = findChild<QMenu *>(QStringLiteral("PopupMenu2"))) {
        popup->addAction(exportClass);
        // The state is worked out each time the menu is about to open, so no connection to the
        // explorer's selection is needed.
        connect(popup, &QMenu::aboutToShow, this, [this, exportClass] {
            const TClassNode *node = FExplorer->Selected();
            exportClass->setEnabled(node && node->Data.Kind == ckClass);
        });
    }
    // Gives a list its export command and keeps it enabled only while rows are selected. The inner
    // lambdas hold the pointers by value, since they are called long after this one has returned.
    const auto listAction = [this, popupAction](QTreeWidget *list, const char *name, TXmlExportKind kind) {
        QAction *action = popupAction(name, QStringLiteral("Выгрузить в XML"), [this, list, kind] {
            const QList<QByteArray> names = SelectedTexts(list);
            if (!names.isEmpty())
                ExportNamesToChosenFile(kind, names);
        });
        // With this policy Qt builds the pop-up from the widget's own actions. Without it,
        // addAction alone would not make a context menu appear.
        list->setContextMenuPolicy(Qt::ActionsContextMenu);
        list->addAction(action);
        const auto state = [list, action] { action->setEnabled(!list->selectedItems().isEmpty()); };
        connect(list, &QTreeWidget::itemSelectionChanged, this, state);
        // The signal comes only on a change, so the first state has to be set by hand.
        state();
    };
    listAction(FRoutines->List(), "ExportRoutineXML", TXmlExportKind::Routines);
    listAction(FGlobals->List(), "ExportXML1", TXmlExportKind::Globals);
    QAction *exportNode = popupAction("miGlobalNodeExportToXML", QStringLiteral("Выгрузить в XML"), [this] {
        const QByteArray reference = FGlobals->SelectedNodeReference();
        // A given reference skips the server dialog and goes straight to the question for the file
        // name.
        if (!reference.isEmpty())
            ExportServerItems(TXmlExportKind::Globals, QList<QByteArray>{reference});
    });
    FGlobals->Tree()->setContextMenuPolicy(Qt::ActionsContextMenu);
    FGlobals->Tree()->addAction(exportNode);
    const auto nodeState = [this, exportNode] { exportNode->setEnabled(!FGlobals->SelectedNodeReference().isEmpty()); };
    connect(FGlobals->Tree(), &QTreeWidget::itemSelectionChanged, this, nodeState);
    nodeState();
}

// The work is run through the command registry, as FCommands->Run, and not called directly by the
// signal. The action belongs to the window and can be found by its object name, which must
// therefore be unique.
QAction *TMainForm::PopupAction(const char *name, const QString &text, const std::function<void()> &work)
{
    auto *action = new QAction(text, this);
    action->setObjectName(QString::fromLatin1(name));
    connect(action, &QAction::triggered, this, [this, work] { FCommands->Run(work); });
    return action;
}

void TMainForm::TerminalOutput(const QString &Text)
{
    // Texts of up to two characters are dropped, so an empty line or a bare line break does not
    // reach Messages. "OK" would be dropped too, while "Done" is shown.
    if (Text.size() <= 2)
        return;
    FOutput->AddMessages({Text});
    // Flushed line by line, so that progress can be seen while a long export is still running.
    FOutput->FlushMessages();
}

void TMainForm::ExportToXmlByPage()
{
    const QWidget *tab = FNavigator->currentWidget();
    // The page is found by the object name of the current tab, not by its index. With no tab the
    // name is empty; a name that belongs to no page ends in the message below.
    const std::optional<TNavigatorPage> page = TCommandTable::PageOfTab(tab ? tab->objectName() : QString());
    if (!page) {
        ShowInfo(QStringLiteral("Nothing to export"));
        return;
    }
    switch (*page) {
    case TNavigatorPage::Classes:
        ExportClassesByDialog();
        return;
    // This page has nothing of its own to export, and the command ends without a message.
    case TNavigatorPage::ObjectInspector:
        return;
    case TNavigatorPage::Project:
        // The project has its own export command, which is triggered as if chosen from the menu.
        Command(QStringLiteral("miProjectExport"))->trigger();
        return;
    case TNavigatorPage::Routines:
        // nullopt means that the items are still to be chosen in the server dialog.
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

void TMainForm::ExportClassesByDialog()
{
    auto *pick = findChild<TFrmCacheClassList *>();
    // The dialog must already exist as a child of the window; if it does not, nothing happens. Its
    // list is tested only after it has been accepted, because it can be filled while the dialog
    // runs.
    if (!pick || RunDialog(pick) != QDialog::Accepted || pick->CLS->count() == 0)
        return;
    const QList<QByteArray> names = pick->SelectedNames();
    if (!names.isEmpty())
        ExportNamesToChosenFile(TXmlExportKind::Classes, names);
}

// Gives the class with its contents or null, never a class that is known but not loaded. A name
// the workspace does not know gives null without an attempt to open it.
TCacheClass *TMainForm::ClassForExport(const QByteArray &Name)
{
    TCacheClass *cls = FWorkspace->FindLoadedClass(Name);
    if (cls && !cls->Loaded)
        FWorkspace->OpenClass(Name, false);
    // Loaded is tested a second time because OpenClass may have failed. The pointer from the first
    // lookup is used again, so this relies on OpenClass filling the same object.
    return cls && cls->Loaded ? cls : nullptr;
}

// Joins the writer to the window: classes come through ClassForExport and progress lines go to
// Messages. The result is the number of items that failed, which the callers add up or put into
// the summary.
int TMainForm::WriteXmlExportFile(TXmlExportKind Kind, const QString &FileName, const QList<QByteArray> &Names)
{
    TXmlExportSource source;
    source.Connection = &FConnection;
    source.FindClass = [this](const QByteArray &name) -> const TCacheClass * { return ClassForExport(name); };
    source.OnLine = [this](const QString &line) { TerminalOutput(line); };
    TBusyCursor busy;
    return WriteXmlExport(Kind, FileName, Names, source);
}

// Starts in the stored folder but does not store the chosen one. Errors are not caught here and go
// on to the caller.
void TMainForm::ExportNamesToChosenFile(TXmlExportKind Kind, const QList<QByteArray> &Names)
{
    const QString file =
        ChooseXmlFile(QStringLiteral("Export to XML file"), QStringLiteral("XML files (*.xml)|*.xml|All Files (*.*)|*.*"),
                      FSettings.ReadValue(kEximPath).toString(), QString());
    if (file.isEmpty())
        return;
    ShowOutputWindow(true);
    const int failed = WriteXmlExportFile(Kind, file, Names);
    // The summary is written only when something failed. ExportServerItems, in contrast, also
    // writes it after a full success.
    if (failed > 0)
        TerminalOutput(XmlExportSummary(failed, int(Names.size())));
}

// Works in two stages: first settle the names and whether they share one file, then write. With
// Given the first stage is skipped and the result is one file. Given must hold at least one name,
// because the first name is used for the suggested file name.
void TMainForm::ExportServerItems(TXmlExportKind Kind, const std::optional<QList<QByteArray>> &Given)
{
    const TServerExport &texts = ServerExportOf(Kind);
    QList<QByteArray> names;
    bool oneFile = true;
    if (Given) {
        names = *Given;
    } else {
        TExportOptionsForm options(this);
        options.SetItemKind(texts.OptionKind);
        QByteArray preset;
        const QString shown = FNavigator->currentWidget() ? FNavigator->currentWidget()->objectName() : QString();
        // Only the name offered at the start of the dialog depends on the selection. Globals and
        // CSP ask their own area. Routines look at the navigator's page, since a routine can be
        // selected in the routine list or in the project tree; on other pages the name stays
        // empty.
        if (Kind == TXmlExportKind::Globals) {
            preset = FGlobals->SelectedGlobal();
        } else if (Kind == TXmlExportKind::CSP) {
            preset = FCSP->SelectedUrl();
        } else if (shown == QLatin1String("tsRoutinesList")) {
            preset = FRoutines->SelectedRoutine();
        } else if (shown == QLatin1String("tsProject")) {
            const TProjectNode *node = FProjects->View().SelectedNode();
            if (node && node->Kind == TProjectNodeKind::Routine)
                preset = node->Caption;
        }
        TCacheOpenDialog dialog(FConnection);
        dialog.Caption = QString::fromLatin1(texts.Caption);
        dialog.OKCaption = QStringLiteral("Export");
        dialog.Filter = QString::fromLatin1(texts.Filter);
        dialog.FilterIndex = texts.FilterIndex;
        dialog.MultiSelect = true;
        dialog.OptionsForm = &options;
        dialog.Parent = this;
        dialog.SetFileName(preset);
        dialog.RunModal = [this](TCacheDialogForm &form) { return RunModal(form); };
        if (!dialog.Execute())
            return;
        for (QByteArray name : dialog.Files()) {
            name = name.trimmed();
            // The dialog's filter works with file-like names, but the export needs the bare
            // global: "Data.GLB" becomes "Data".
            if (Kind == TXmlExportKind::Globals)
                name = FromUnicode(ToUnicode(name).remove(QStringLiteral(".glb"), Qt::CaseInsensitive));
            // Names left empty by the trimming are skipped, so names.first() below is reached only
            // with a real name.
            if (!name.isEmpty())
                names << name;
        }
        if (names.isEmpty()) {
            ShowInfo(QStringLiteral("No Files Selected"));
            return;
        }
        // Separate files are written only when the option is on. A single routine still goes the
        // one-file way, with its "Save As" question, while a single global or CSP file with the
        // option on goes to the folder question.
        oneFile = !options.OneFilePerItem() || (Kind == TXmlExportKind::Routines && names.size() < 2);
    }

    const QString folder = FSettings.ReadValue(kEximPath).toString();
    // Stored with native separators and one added at the end: on Windows "C:/out" is kept as
    // "C:\out\".
    const auto keepFolder = [this](const QString &path) {
        FSettings.WriteValue(kEximPath, QDir::toNativeSeparators(path) + QDir::separator());
    };
    if (oneFile) {
        const QString file =
            ChooseXmlFile(names.size() == 1 ? QStringLiteral("Save As") : QStringLiteral("Save Multiple As"),
                          QStringLiteral("XML Files (*.xml)|*.xml"), folder,
                          XmlExportFileName(Kind, ToUnicode(names.first())));
        if (file.isEmpty())
            return;
        // The folder is remembered before the read-only question, so it is kept even if the user
        // then declines to overwrite the file.
        keepFolder(QFileInfo(file).path());
        if (!ConfirmOverwriteReadOnly(file, [](const QString &question) { return AskYesNo(question); }))
            return;
        ShowOutputWindow(true);
        TerminalOutput(QStringLiteral("Exporting to XML"));
        try {
            TerminalOutput(XmlExportSummary(WriteXmlExportFile(Kind, file, names), int(names.size())));
        } catch (const ETolvanException &error) {
            TerminalOutput(QStringLiteral("Export failed: %1").arg(error.message()));
        }
        return;
    }

    const QString chosen = ChooseExportFolder(QString::fromLatin1(texts.FolderTitle), folder);
    if (chosen.isEmpty())
        return;
    keepFolder(chosen);
    ShowOutputWindow(true);
    TerminalOutput(QStringLiteral("Exporting to XML"));
    int failed = 0;
    for (const QByteArray &name : names) {
        QString refused;
        // An empty path means that no file can be made for this name. The reason comes back in the
        // last argument, and the item counts as failed.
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
            // No skips just this item and does not count it as failed. Any answer besides Yes and
            // No, such as Cancel, ends the whole export without a summary; files written before
            // that stay.
            if (answer == QMessageBox::No)
                continue;
            if (answer != QMessageBox::Yes)
                return;
        }
        // A read-only file the user wants to keep is passed over, again without counting as
        // failed.
        if (!ConfirmOverwriteReadOnly(file, [](const QString &question) { return AskYesNo(question); }))
            continue;
        // The try is inside the loop, so one failing item does not stop the ones after it.
        try {
            failed += WriteXmlExportFile(Kind, file, {name});
        } catch (const ETolvanException &error) {
            TerminalOutput(QStringLiteral("Failed to export %1: %2").arg(ToUnicode(name), error.message()));
            ++failed;
        }
    }
    // The total is the number of chosen names, skipped ones included. With five names, one
    // answered No and one that throws, it reports 1 failed of 5.
    TerminalOutput(XmlExportSummary(failed, int(names.size())));
}

// Answer is handed on by reference to ImportCDLClasses, so the caller can carry it from one file
// to the next. A missing file is passed over quietly, while one that exists but cannot be opened
// throws.
void TMainForm::ImportCDLFile(const QString &FileName, int &Answer)
{
    QFile file(FileName);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read \"%1\": %2").arg(FileName, file.errorString()));
    TBusyCursor busy;
    QListWidget *importList = FOutput->Import();
    importList->clear();
    QStringList messages;
    QByteArray lastImported;
    // Runs after success and after an exception alike. The tree is rebuilt first, because the node
    // of the last class has to be looked up in the new tree. The parser's messages are handed over
    // even when the import broke off, and the output window comes up only if there is something to
    // read.
    const auto cleanUp = [&] {
        FExplorer->RebuildClassTree();
        if (!lastImported.isEmpty())
            if (TClassNode *node = FExplorer->Tree().FindCaption(lastImported))
                FExplorer->Select(node);
        ProgressEnd();
        FStatusBar->SetPanelText(0, QStringLiteral("Ready"));
        importList->addItems(messages);
        if (importList->count() > 0) {
            ShowOutputWindow(true);
            FOutput->Pages()->setCurrentWidget(importList);
        }
    };
    try {
        TCDLParser parser(file, FServerMajorVersion);
        parser.FileName = FileName;
        // The parser writes into the local list, which therefore has to outlive it. The list
        // widget gets the lines in cleanUp.
        parser.Messages = &messages;
        ProgressBegin();
        parser.Parse();

        auto *overwrite = findChild<TOverwriteForm *>();
        auto *choose = findChild<TImportCDLForm *>();
        // The callbacks hold the dialogs and lastImported from this call, so the hooks must not be
        // kept beyond it.
        TCDLImport hooks;
        hooks.ChooseClasses = [this, choose](const QList<QByteArray> &names) -> std::optional<QList<QByteArray>> {
            choose->ClearItems();
            // Names goes both ways: it is filled with all classes found and, after the dialog is
            // accepted, read back as the ones to import. Old items are cleared first because the
            // same dialog serves every import.
            choose->Names = names;
            choose->setWindowTitle(QStringLiteral("Import classes"));
            FStatusBar->SetPanelText(0, QString());
            if (RunDialog(choose) != QDialog::Accepted)
                return std::nullopt;
            return choose->Names;
        };
        hooks.ClassExists = [this](const QByteArray &name) {
            // The workspace is asked first; the server is asked only about a class that is not
            // loaded.
            return FWorkspace->FindLoadedClass(name) != nullptr || TServerInfo(FConnection).ClassDefined(name);
        };
        hooks.AskOverwrite = [this, overwrite](const QByteArray &name) {
            return overwrite->Ask(QString::fromLatin1(ProductTitle),
                                  QStringLiteral("Class '%1' already exists. Overwrite it?").arg(ToUnicode(name)),
                                  RunDialog);
        };
        hooks.Import = [this, &lastImported](std::unique_ptr<TCacheClass> cls, bool) {
            // The name is copied here because cls is moved away below and is null afterwards.
            const QByteArray name = cls->Name;
            // A non-empty text means that the loaded class stays in place. The text is shown, this
            // class is skipped and the import goes on.
            if (const QString kept = ReplaceLoadedClass(name); !kept.isEmpty()) {
                TerminalOutput(kept);
                return;
            }
            // The flags and the connection are set before the workspace takes ownership. Loaded
            // also makes ClassForExport use this object as it is, without opening the class again.
            cls->Loaded = true;
            cls->Modified = true;
            cls->Connection = &FConnection;
            FWorkspace->Classes().RegisterLoadedClass(std::move(cls));
            // A failed save throws and so ends the import for the classes that follow as well.
            // lastImported is set only after a save that worked, so cleanUp selects the last class
            // that was really stored.
            if (!SaveClass(name))
                throw ETolvanUserError(QStringLiteral("Error while saving class!"));
            lastImported = name;
        };
        ImportCDLClasses(parser.TakeClasses(), FServerMajorVersion, hooks, Answer);
    } catch (...) {
        // Tidies up and passes the exception on, so the progress display does not stay open and
        // the caller can still report the error.
        cleanUp();
        throw;
    }
    cleanUp();
}
