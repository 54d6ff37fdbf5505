#pragma once
// The "Project Import Wizard": brings a project from an XML project document or a kpf file onto
// the server. The window fills the events (a class, routine, global or CSP page arrived) and the
// hooks; the work runs in the engines (xmlproject.h, kpftransfer.h).
#include "projects/kpffile.h"
#include "projects/projectimport.h"
#include "projects/view/transferwizard.h"

#include <functional>
#include <memory>

class QCheckBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QProgressBar;
class QToolButton;
class TMConnect;
class TVRegistry;
class TXmlDocument;

class TImportProjectForm : public TTransferWizard
{
    Q_OBJECT
public:
    TImportProjectForm(TMConnect &connection, TVRegistry &settings, QWidget *parent = nullptr);
    ~TImportProjectForm() override;

    TClassImportedEvent OnClassImported;
    std::function<void()> OnRoutineImported;
    std::function<void()> OnGlobalImported;
    std::function<void()> OnCSPImported;
    // The server has the project class.
    bool HasProjectClass = true;
    // The open dialog: the start folder; the chosen path, empty when cancelled.
    std::function<QString(const QString &folder)> ChooseFile;
    // Shows the compile options dialog ("Compile Options..." is disabled without it).
    std::function<void()> ShowCompileOptions;
    // Asked with the file's project name when Next starts the import; false stops it before
    // anything reaches the server.
    std::function<bool(const QByteArray &projectName)> BeforeImport;

    QLineEdit *FileNameEdit() const { return edtFileName; }
    QListWidget *StatusList() const { return lbImportStatus; }
    // Appends text as status lines (one per line; an empty text adds nothing).
    void AddStatus(const QString &text);
    bool Failed() const { return FFailed; }
    QByteArray ProjectName() const { return FProjectName; }
    // The import ran (whole or in part): the server's copy of ProjectName() may have changed.
    bool ImportRan() const { return FImportRan; }

protected:
    bool CanLeave(int step) override;
    void PageAction(int step) override;

private:
    bool LoadFile();
    void Import();
    // What a kpf file does not carry, told on its summary and after its import.
    static QString KpfLeavesOut();
    void CompileProject();
    QString PrePostText() const;

    TMConnect &FConnection;
    TVRegistry &FSettings;
    QLineEdit *edtFileName = nullptr;
    QToolButton *sbSelectFile = nullptr;
    QPlainTextEdit *memoSummary = nullptr;
    QCheckBox *cbCompileProject = nullptr;
    QCheckBox *cbRunPrePost = nullptr;
    QPlainTextEdit *memoPrePost = nullptr;
    QListWidget *lbImportStatus = nullptr;
    QProgressBar *prbProgress = nullptr;
    QList<TFileItem> FKpfItems;
    std::unique_ptr<TXmlDocument> FDocument;
    QStringList FRefused;
    QByteArray FProjectName;
    QByteArray FPrePostRoutine;
    bool FFailed = false;
    bool FImportRan = false;
};
