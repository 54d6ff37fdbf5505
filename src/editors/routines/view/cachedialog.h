#pragma once

// The server open and save dialogs: a window like the system's file dialog that lists what the
// server holds (TCacheDialogForm), and the two components callers set up and run
// (TCacheOpenDialog for existing items, several at once; TCacheSaveDialog for one name with a
// replace question). The listing and the names are TCacheDialogModel's.

#include "editors/routines/cachedialogmodel.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class QTreeWidget;
class QTreeWidgetItem;
class TNotifier;
class TStudioShell;

class TCacheDialogForm : public QDialog
{
    Q_OBJECT
public:
    TCacheDialogForm(TMConnect &connection, bool saveDialog, QList<QByteArray> &chosen, QWidget *parent = nullptr);
    ~TCacheDialogForm() override;

    TCacheDialogModel &Model() { return FModel; }
    QComboBox *FolderLocation() const { return FFolderLocation; }
    QTreeWidget *Items() const { return FItems; }
    QComboBox *FileNameBox() const { return FFileName; }
    QComboBox *FileTypes() const { return FFileTypes; }
    QPushButton *OKButton() const { return FOK; }
    QPushButton *OptionsButton() const { return FOptionsButton; }
    QCheckBox *DispSystemItems() const { return FDispSystemItems; }
    QToolButton *NewCSPFolderButton() const { return FNewCSPFolder; }
    // "View Menu": the four view styles of the item list, List checked at start.
    QToolButton *ViewTypeButton() const { return FViewType; }

    // Prepared by the component: file types, chosen names, the namespace box.
    void Prepare(const QString &caption, bool multiSelect, const QString &okCaption, const QString &filter,
                 int filterIndex, bool hideOtherNamespaces, QWidget *optionsForm);

    // The handlers of the window's controls, public for the components and tests.
    void FileTypesChange();
    void ListItems(const QByteArray &maskText);
    void SelectionToNameBox();
    void FileNameClick();
    void ItemsDoubleClick();
    void NewCSPFolderClick();
    // CSP mode: an application or folder opened from the list, its entry added to the location
    // box; choosing an entry of the box goes back to it, Up to the one above.
    void OpenCspFolder(const QByteArray &url);
    void FolderLocationClick(int index);
    void UpLevelClick();
    // The location box's folder (its entry without the indent).
    QByteArray CurrentFolder() const;
    void DispSystemItemsClick();
    // OK: true when the window closed with the chosen names.
    bool OKClick();

    // The question for a new folder's name; tests replace it. The window's messages go to its
    // connection's notifier.
    std::function<bool(QString &name)> AskFolderName;

protected:
    void showEvent(QShowEvent *event) override;
    void done(int result) override;

private:
    void FillHistory();
    QList<QTreeWidgetItem *> SelectedItems() const;
    const TDialogItem *ItemOf(const QTreeWidgetItem *item) const;
    QByteArray CurrentMaskText() const;
    void ListCspFolder(const QByteArray &url);
    void UpdateFolderButtons();

    TMConnect &FConnection;
    TNotifier &FNotifier;
    TCacheDialogModel FModel;
    bool FSave;
    QList<QByteArray> &FChosen;
    QList<TDialogItem> FListed;
    QStringList FHistory;
    QWidget *FOptionsForm = nullptr;

    QComboBox *FFolderLocation;
    QToolButton *FUpLevel;
    QToolButton *FNewCSPFolder;
    QToolButton *FViewType;
    QTreeWidget *FItems;
    QComboBox *FFileName;
    QComboBox *FFileTypes;
    QPushButton *FOK;
    QPushButton *FCancel;
    QPushButton *FOptionsButton;
    QCheckBox *FDispSystemItems;

    static QSize FRememberedSize;
};

class TCustomCacheDialog
{
public:
    explicit TCustomCacheDialog(TMConnect &connection, bool saveDialog);
    virtual ~TCustomCacheDialog();

    TMConnect &CacheConnect() const { return FConnection; }
    QWidget *OptionsForm = nullptr;
    QString Caption;
    bool MultiSelect = false;
    QString OKCaption;
    QString Filter = QStringLiteral("All files (*.*)|*.*");
    int FilterIndex = 0;
    bool DoNotDisplayNonNamspaceItems = false;
    QWidget *Parent = nullptr;

    QByteArray FileName() const { return FFiles.isEmpty() ? QByteArray() : FFiles.first(); }
    void SetFileName(const QByteArray &name);
    const QList<QByteArray> &Files() const { return FFiles; }

    virtual bool Execute();

    // How the window runs: modally by default; tests drive the window and answer its result.
    std::function<int(TCacheDialogForm &form)> RunModal;

protected:
    bool RunForm();

    TMConnect &FConnection;
    bool FSave;
    QList<QByteArray> FFiles;
    int FChosenType = -1;
};

class TCacheOpenDialog : public TCustomCacheDialog
{
public:
    explicit TCacheOpenDialog(TMConnect &connection);
};

// The delete commands' loop over the names chosen in the dialog: question (with the name for
// "%1") is answered Yes 0, Yes to All 1, No 2 or Cancel 3; each name answered Yes (or after Yes to
// All) goes to act; Cancel stops.
void ForEachConfirmed(const QList<QByteArray> &names, const QString &question,
                      const std::function<int(const QString &question)> &ask,
                      const std::function<void(const QByteArray &name)> &act);

class TCacheSaveDialog : public TCustomCacheDialog
{
public:
    explicit TCacheSaveDialog(TMConnect &connection);
    QByteArray DefaultExt;
    // The replace question; tests replace it.
    std::function<bool(const QString &question, const QString &caption)> AskReplace;
    bool Execute() override;
};

// The server save dialog (which asks before a replace only with askReplace: else the caller
// does) and the server open dialog over the shell's window, run through its RunModal; none when
// cancelled.
std::optional<QByteArray> ServerSaveName(TStudioShell &shell, const QString &caption, const QString &filter,
                                         const QByteArray &fileName, int filterIndex = 1, bool askReplace = false);
std::optional<QList<QByteArray>> ServerOpenNames(TStudioShell &shell, const QString &caption,
                                                 const QString &okCaption, const QString &filter,
                                                 const QByteArray &fileName, bool multiSelect,
                                                 bool namespaceItemsOnly);
