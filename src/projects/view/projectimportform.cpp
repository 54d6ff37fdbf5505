/*
 * Drives the import of a project into the server: the user picks a file, ticks what to bring in,
 * reads a summary and starts the work. Leaving the file page calls LoadFile, which parses the file
 * and fills the selection lists. The summary page turns the ticks into text, and the progress page
 * runs Import, which hands the ticked names to the XML or the kpf engine and may compile
 * afterwards. A non-null FDocument marks an XML file; otherwise FKpfItems holds the content.
 * Status lines also keep the window painted meanwhile.
 */
#include "projects/view/projectimportform.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cacheroutine.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "projects/kpftransfer.h"
#include "projects/tolvanproject.h"
#include "projects/xmlelement.h"
#include "projects/xmlproject.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Lower case, so "App.KPF" gives "kpf" and LoadFile can compare it with plain constants. The part
// after the last dot counts: "app.old.xml" gives "xml", and a name without a dot gives an empty
// text, which LoadFile turns down.
QString Extension(const QString &fileName)
{
    return QFileInfo(fileName).suffix().toLower();
}

} // namespace

// Builds the pages in the order the user meets them. The other methods address the selection pages
// by step number, from StepClasses to StepPictures, so a page added, dropped or moved here has to
// be matched by those constants.
TImportProjectForm::TImportProjectForm(TMConnect &connection, TVRegistry &settings, QWidget *parent)
    : TTransferWizard(QStringLiteral("Project Import Wizard"), QStringLiteral("import"), parent),
      FConnection(connection), FSettings(settings)
{
    setObjectName(QStringLiteral("ImportProjectForm"));
    QVBoxLayout *welcome = AddPage(QStringLiteral("Page1"),
                                   QStringLiteral("Welcome to Import Project Wizard. It will guide you through process "
                                                  "of installing your application for further development or executing."));
    for (const char *line : {"Click Next button to continue.", "Note. You can exit Wizard at any step by pressing Cancel button.",
                             "Note. If the project with the same name exists, it will be overwritten."})
        welcome->addWidget(new QLabel(QString::fromLatin1(line)));
    welcome->addStretch(1);

    QVBoxLayout *file = AddPage(QStringLiteral("Page2"), QString());
    sbSelectFile = AddFileRow(file, QStringLiteral("Select filename to load project information:"), QStringLiteral("Import"));
    edtFileName = FFileName;
    file->addStretch(1);
    connect(sbSelectFile, &QToolButton::clicked, this, [this] {
        const QString folder = FSettings.ReadValue(QStringLiteral("EXIMPath")).toString();
        QString chosen;
        if (ChooseFile)
            chosen = ChooseFile(folder);
        else
            chosen = QFileDialog::getOpenFileName(
                this, QStringLiteral("Select file for import"), folder,
                QStringLiteral("Kestrin project files (*.kpf);;XML project (*.xml);;All Files (*.kpf *.xml)"),
                nullptr);
        // An empty path means the dialog was cancelled: the name typed so far and the remembered
        // folder stay.
        if (chosen.isEmpty())
            return;
        edtFileName->setText(chosen);
        // Remembers the folder, not the file, as the start of the next dialog. The closing
        // separator is added because path() drops it: "/home/me/app.xml" is stored as "/home/me/".
        FSettings.WriteValue(QStringLiteral("EXIMPath"),
                             QDir::toNativeSeparators(QFileInfo(chosen).path()) + QDir::separator());
    });

    AddSelectionPage(QStringLiteral("Page3"), QStringLiteral("Select list of classes for import:"),
                     QStringLiteral("lstClasses"), {QStringLiteral("Classname"), QStringLiteral("Description")});
    AddSelectionPage(QStringLiteral("SelectIncludes"), QStringLiteral("Select list of includes(INC) for import:"),
                     QStringLiteral("lvIncludes"), {QStringLiteral("Include")});
    AddSelectionPage(QStringLiteral("SelectRoutines"), QStringLiteral("Select list of routines(MAC, INT, BAS) for import:"),
                     QStringLiteral("lvRoutines"), {QStringLiteral("Routine")});
    AddSelectionPage(QStringLiteral("SelectGlobals"), QStringLiteral("Select list of globals for import:"),
                     QStringLiteral("lvGlobals"), {QStringLiteral("Global")});
    AddSelectionPage(QStringLiteral("SelectCSPs"), QStringLiteral("Select list of CSPs for import:"),
                     QStringLiteral("lvCSP"), {QStringLiteral("CSP")});
    AddSelectionPage(QStringLiteral("Page4"), QStringLiteral("Select list of pictures for import:"),
                     QStringLiteral("lstPictures"), {QStringLiteral("Name")});

    QVBoxLayout *summary = AddPage(QStringLiteral("Page5"), QStringLiteral("Summary:"));
    memoSummary = AddMemo(summary, QStringLiteral("memoSummary"), QStringLiteral("Summary"));
    memoPrePost = AddMemo(summary, QStringLiteral("memoPrePost"), QStringLiteral("Pre-post routine text"));
    // Has no caption yet; PageAction puts the routine's name in it and shows or hides the box.
    cbRunPrePost = new QCheckBox;
    cbRunPrePost->setObjectName(QStringLiteral("cbRunPrePost"));
    cbRunPrePost->setAccessibleName(QStringLiteral("Run the pre-post routine"));
    summary->addWidget(cbRunPrePost);
    summary->addWidget(new QLabel(QStringLiteral("Check import contents and press Next button to begin import.")));
    auto *compileRow = new QHBoxLayout;
    cbCompileProject = new QCheckBox(QStringLiteral("Compile Project After Import"));
    cbCompileProject->setObjectName(QStringLiteral("cbCompileProject"));
    cbCompileProject->setAccessibleName(cbCompileProject->text());
    auto *options = new QPushButton(QStringLiteral("Compile Options..."));
    options->setObjectName(QStringLiteral("btnCompileOptions"));
    options->setAccessibleName(QStringLiteral("Compile Options"));
    // In a dialog a push button can otherwise take over the Enter key.
    options->setAutoDefault(false);
    // The hook is tested at the click, not here, because the owner can set it once the constructor
    // has run.
    connect(options, &QPushButton::clicked, this, [this] {
        if (ShowCompileOptions)
            ShowCompileOptions();
    });
    compileRow->addWidget(cbCompileProject);
    compileRow->addWidget(options);
    compileRow->addStretch(1);
    summary->addLayout(compileRow);

    QVBoxLayout *progress = AddPage(QStringLiteral("Page6"), QString());
    auto *statusGroup = new QGroupBox(QStringLiteral(" Import status "));
    auto *statusLayout = new QVBoxLayout(statusGroup);
    lbImportStatus = new QListWidget;
    lbImportStatus->setObjectName(QStringLiteral("lbImportStatus"));
    lbImportStatus->setAccessibleName(QStringLiteral("Import status"));
    // With this policy the list's own actions make up its context menu, so adding the action below
    // is enough.
    lbImportStatus->setContextMenuPolicy(Qt::ActionsContextMenu);
    auto *copy = new QAction(QStringLiteral("&Copy To Clipboard"), lbImportStatus);
    copy->setObjectName(QStringLiteral("CopyToClipboard"));
    lbImportStatus->addAction(copy);
    connect(copy, &QAction::triggered, this, [this] {
        QString text;
        for (int i = 0; i < lbImportStatus->count(); ++i)
            text += lbImportStatus->item(i)->text() + QStringLiteral("\r\n");
        QApplication::clipboard()->setText(text);
    });
    statusLayout->addWidget(lbImportStatus);
    progress->addWidget(statusGroup, 1);
    auto *progressGroup = new QGroupBox(QStringLiteral("Import progress"));
    auto *progressLayout = new QVBoxLayout(progressGroup);
    prbProgress = AddProgressBar(progressLayout, QStringLiteral("Import progress"));
    progress->addWidget(progressGroup);
    resize(560, 460);
}

// Defined here because the header has just a forward declaration of TXmlDocument, and the
// unique_ptr needs the full type to delete it.
TImportProjectForm::~TImportProjectForm() = default;

void TImportProjectForm::AddStatus(const QString &text)
{
    if (text.isEmpty())
        return;
    // The CR LF alternative stands first, so a pair counts as one break. "a\r\nb" gives two rows;
    // a break at the very end gives an empty row after it.
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n"))))
        lbImportStatus->addItem(line);
    // Moving the current row to the end scrolls the list to the newest line.
    if (lbImportStatus->count() > 1)
        lbImportStatus->setCurrentRow(lbImportStatus->count() - 1);
    // Import holds the interface thread, so without this the list and the progress bar would not
    // repaint until it ends. It lets clicks through as well, so Import has to disable the buttons
    // first.
    QApplication::processEvents();
}

// The file is read while leaving its page, so the following pages already have their lists. A
// false result keeps the user on the page; a ETolvanException from the readers is shown and counts
// as false.
bool TImportProjectForm::CanLeave(int step)
{
    if (step != StepFile)
        return true;
    const QString name = edtFileName->text();
    if (name.isEmpty()) {
        ShowInfo(QStringLiteral("You need define filename!"));
        return false;
    }
    if (!QFileInfo::exists(name)) {
        ShowInfo(QStringLiteral("File %1 does not exist.").arg(name));
        return false;
    }
    try {
        return LoadFile();
    } catch (const ETolvanException &e) {
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
        return false;
    }
}

// Replaces the state of the former file with that of the named one, filling either FKpfItems or
// FDocument. Errors in opening or parsing leave as exceptions for CanLeave to show.
bool TImportProjectForm::LoadFile()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // Restores the cursor on the early returns and on exceptions too. Override cursors stack, so a
    // missed restore would leave the wait cursor on.
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    // Emptied before anything can fail, so that a file that cannot be read leaves no names or
    // content of the one loaded before.
    for (int k = StepClasses; k <= StepPictures; ++k)
        FillList(k, {});
    FKpfItems.clear();
    FDocument.reset();
    FRefused.clear();
    FProjectName.clear();
    FPrePostRoutine.clear();
    const QString name = edtFileName->text();
    const QString extension = Extension(name);
    if (extension != QLatin1String("xml") && extension != QLatin1String("kpf"))
        return false;
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly))
        throw ETolvanUserError(QStringLiteral("Cannot read the file \"%1\": %2").arg(name, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (extension == QLatin1String("kpf")) {
        FKpfItems = ReadKpfFile(bytes);
        QList<QByteArray> classes;
        QList<QByteArray> pictures;
        // A class entry becomes a "name=extra" line, to suit the two columns of the class list; a
        // picture gives its name alone. Items of another kind are not listed.
        for (const TFileItem &item : FKpfItems)
            if (item.IsClass())
                classes << item.Name + '=' + item.Extra;
            else if (item.Kind == kpfPicture)
                pictures << item.Name;
        // The first entry of a kpf file gives the project's name; with no entries the name stays
        // empty.
        if (!FKpfItems.isEmpty())
            FProjectName = FKpfItems.first().Name;
        FillList(StepClasses, classes);
        FillList(StepPictures, pictures);
        return true;
    }
    // Kept as a member, since the summary and the import read from it again later.
    FDocument = ReadXmlProjectDocument(bytes);
    const TXmlProjectContents contents = ReadXmlProjectContents(*FDocument, FRefused);
    FProjectName = contents.ProjectName;
    FPrePostRoutine = contents.PrePostRoutine;
    FillList(StepClasses, contents.Classes);
    FillList(StepIncludes, contents.Includes);
    FillList(StepRoutines, contents.Routines);
    FillList(StepGlobals, contents.Globals);
    FillList(StepCSPs, contents.CSPs);
    FillList(StepPictures, contents.Pictures);
    return true;
}

// The source of the pre-post routine as the file carries it, for the user to read before allowing
// it to run. Empty for a kpf file, for a project without such a routine and when the document
// lacks the routine.
QString TImportProjectForm::PrePostText() const
{
    if (!FDocument || FPrePostRoutine.isEmpty())
        return {};
    for (const TXmlNode *element : FDocument->Root()->ChildElements(QStringLiteral("Routine"))) {
        // The project names the routine together with its type, while the element holds them
        // apart: name "Setup" and type "MAC" make "Setup.MAC", which also matches "SETUP.mac" as
        // case is ignored.
        const QString key = element->Attribute(QStringLiteral("name")) + u'.' + element->Attribute(QStringLiteral("type"));
        if (key.compare(XmlTextOf(FPrePostRoutine), Qt::CaseInsensitive) == 0)
            return element->CDataContent();
    }
    return {};
}

void TImportProjectForm::PageAction(int step)
{
    if (step == StepFile) {
        UpdateButtons();
    } else if (step == StepSummary) {
        // The lists go in step order, from StepClasses to StepPictures; SummaryText can tell them
        // apart by position only.
        QList<QList<QByteArray>> lists;
        for (int k = StepClasses; k <= StepPictures; ++k)
            lists << Chosen(k);
        QString text = SummaryText(FProjectName, lists, FVerb);
        if (!FProjectName.isEmpty()) {
            // A short-lived object, used just to ask the server whether that name is taken.
            TTolvanProject probe(&FConnection, FProjectName, HasProjectClass);
            if (probe.ProjectExists(FProjectName))
                text += QStringLiteral("\nA project named \"%1\" exists on the server; it will be replaced.\n")
                            .arg(ToUnicode(FProjectName));
        }
        if (!FDocument && !FKpfItems.isEmpty())
            text += u'\n' + KpfLeavesOut() + u'\n';
        memoSummary->setPlainText(text);
        // The file's own code runs only when the user ticks the box after reading it.
        const bool prePost = !FPrePostRoutine.isEmpty() && IsChosenName(Chosen(StepRoutines), FPrePostRoutine);
        // Cleared on each visit to the page, so a tick given for one file does not carry over to
        // another one picked after going back.
        cbRunPrePost->setChecked(false);
        cbRunPrePost->setVisible(prePost);
        memoPrePost->setVisible(prePost);
        cbRunPrePost->setText(QStringLiteral("Run the pre-post routine \"%1\" (its text is shown above) before and after "
                                             "the import")
                                  .arg(ToUnicode(FPrePostRoutine)));
        memoPrePost->setPlainText(PrePostText());
    } else if (step == StepProgress) {
        Import();
    }
}

QString TImportProjectForm::KpfLeavesOut()
{
    return QStringLiteral("A kpf file carries the project's settings, classes and pictures only: the routines, include "
                          "files, globals and CSP pages the project lists are not in it and are not imported.");
}

void TImportProjectForm::Import()
{
    // Disabled before the first status line: AddStatus processes events, and a click on Next or
    // Cancel could otherwise arrive in the middle of the work.
    btnNext->setEnabled(false);
    btnBack->setEnabled(false);
    btnCancel->setEnabled(false);
    FFailed = false;
    lbImportStatus->clear();
    if (BeforeImport && !BeforeImport(FProjectName)) {
        FFailed = true;
        AddStatus(QStringLiteral("The import was cancelled; nothing was imported."));
        Finish();
        return;
    }
    // Set after BeforeImport, so a refusal alone does not make ImportRan() true, and before the
    // engine starts, because an import that fails half way may already have changed the server.
    FImportRan = true;
    TWizardNotifier notifier;
    notifier.OnStatus = [this](const QString &text) { AddStatus(text); };
    notifier.OnProgress = [this](int percent) { prbProgress->setValue(percent); };
    const auto status = [this](const QString &line) { AddStatus(line); };
    try {
        bool imported = false;
        if (FDocument) {
            TXmlProjectImport choice;
            choice.Classes = Chosen(StepClasses);
            choice.Includes = Chosen(StepIncludes);
            choice.Routines = Chosen(StepRoutines);
            choice.Globals = Chosen(StepGlobals);
            choice.CSPs = Chosen(StepCSPs);
            choice.Pictures = Chosen(StepPictures);
            choice.HasProjectClass = HasProjectClass;
            // isHidden() tells whether PageAction hid the box itself. isVisible() would not do: by
            // now the progress page is in front, so a box on the summary page counts as not
            // visible.
            choice.RunPrePost = !cbRunPrePost->isHidden() && cbRunPrePost->isChecked();
            choice.OnStatusLine = status;
            choice.OnClassImported = OnClassImported;
            choice.OnRoutineImported = OnRoutineImported;
            choice.OnGlobalImported = OnGlobalImported;
            choice.OnCSPImported = OnCSPImported;
            imported = ImportXmlProject(FConnection, *FDocument, choice, notifier);
        } else {
            TKpfImport choice;
            choice.Classes = Chosen(StepClasses);
            choice.Pictures = Chosen(StepPictures);
            choice.HasProjectClass = HasProjectClass;
            choice.OnStatusLine = status;
            choice.OnClassImported = OnClassImported;
            imported = ImportKpf(FConnection, FKpfItems, choice, notifier);
            if (imported)
                AddStatus(KpfLeavesOut());
        }
        // Assigned before compiling, because CompileProject can set FFailed too; the other order
        // would wipe out a compile error.
        FFailed = !imported;
        if (cbCompileProject->isChecked())
            CompileProject();
    } catch (const ETolvanException &e) {
        // An exception skips the compile, but the closing status line and Finish() below still
        // run.
        FFailed = true;
        AddStatus(e.message());
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
    }
    AddStatus(FFailed ? QStringLiteral("Project imported failed!") : QStringLiteral("Project was successfully imported!"));
    Finish();
}

// Compiles what was ticked, not what the project lists: the routines one at a time, then the
// classes in a single call.
void TImportProjectForm::CompileProject()
{
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct TRestore
    {
        ~TRestore() { QApplication::restoreOverrideCursor(); }
    } restore;
    AddStatus(QStringLiteral("Compiling project..."));
    for (const QByteArray &routine : Chosen(StepRoutines))
        TCacheRoutine::Compile(FConnection, routine);
    const QList<QByteArray> classes = Chosen(StepClasses);
    // With no class ticked nothing is left to compile, and an empty class list is not sent.
    if (classes.isEmpty())
        return;
    const QByteArray flags = FSettings.ReadValue(QStringLiteral("CompileOptions")).toString().toLatin1();
    // The names go as one comma list, such as "App.Main,App.Util", so there is one result for the
    // classes together; false marks the whole import as failed.
    if (!TClassStore(FConnection).Compile(classes.join(','), flags)) {
        AddStatus(QStringLiteral("Cache' Compiler Errors!"));
        FFailed = true;
    }
}
