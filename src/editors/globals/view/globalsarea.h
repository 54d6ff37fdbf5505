#pragma once

// The globals area of the main window: the globals list with its filter on the navigator's
// Globals page, and the global viewer on the "View Global" editor page (the reference box with its
// history, the node tree fetched page by page, the value in three renderings, Set node and Kill
// node). Installed on the shell, it gives the Globals page's Delete, Save As and refresh commands
// their work. Every request goes through the global viewer's core (globalvalues.h); the widgets
// only show and forward.

#include "editors/globals/globalvalues.h"
#include "shell/documentservices.h"
#include "shell/servicelink.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QAction;
class QComboBox;
class QFont;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TMConnect;
class TNotifier;
class TProjectService;
class TStudioShell;

class TGlobalsArea : public QObject, public TGlobalsService
{
    Q_OBJECT
public:
    // The area on the shell's Globals page and "View Global" page: the list loaded when its page
    // is first shown, the page's Delete, Save As, Refresh and Refresh All, "Delete globals..."
    // and the server dialogs of the shell.
    // A global deleted here leaves the open project (the project area is built after this one).
    TGlobalsArea(TStudioShell &shell, const TServiceLink<TProjectService> &projects);
    ~TGlobalsArea() override;

    QTreeWidget *List() const { return FList; }
    QComboBox *Filter() const { return FFilter; }
    QComboBox *ReferenceBox() const { return FReference; }
    QTreeWidget *Tree() const { return FTree; }
    QTabWidget *ValuePages() const { return FValuePages; }
    QPlainTextEdit *AsStringMemo() const { return FAsString; }
    QPlainTextEdit *AsListMemo() const { return FAsList; }
    QPlainTextEdit *AsBitStringMemo() const { return FAsBitString; }
    QPushButton *UpdateButton() const { return FUpdate; }
    QPushButton *NextButton() const { return FNext; }
    QPushButton *SetButton() const { return FSet; }
    QPushButton *KillButton() const { return FKill; }

    // Children per page (fetchTimes + 1) and the length a node's value is cut to in its text.
    void SetLimits(int fetchTimes, int maxLen);
    // The viewer's limits and font from the editor settings (font size 10 when none is set).
    void ApplyViewerSettings(int fetchTimes, int maxLen, const QString &fontName, int fontSize);
    // After a reconnect: the viewer is emptied and a loaded list shows the namespace now
    // connected.
    void AfterReconnect(bool bitStringAvailable);
    // The font of the tree and of the "As String" and "As list" memos.
    void SetViewerFont(const QFont &font);
    // "As Bit String" needs the studio's project class on the server.
    void SetBitStringAvailable(bool available);

    // ---- The globals list
    void LoadGlobalList();
    bool ListLoaded() const { return FListLoaded; }
    // The selected global's name ("^ABC"), empty without a selection.
    QByteArray SelectedGlobal() const override;
    // Enter in the list: the reference box takes the selected global and shows it.
    void ShowSelectedGlobal();
    // Escape in the list: of several selected globals only the last in list order stays.
    void KeepLastSelected();
    // The list's Delete: asks, kills the global and clears the viewer.
    void DeleteSelectedGlobal();
    // Save As: copies the selected global under a name chosen through ChooseSaveName.
    void SaveSelectedGlobalAs();
    // "Delete globals...": the globals chosen in the server dialog (the list's selected global
    // proposed while listPageShown), each after its question; the list is reloaded afterwards
    // while its page shows, also when the dialog was cancelled.
    void DeleteGlobals(bool listPageShown);

    // ---- The viewer
    // Enter in the reference box: shows its reference as the tree's top node.
    void ShowReference();
    // Empties the reference box and the viewer (after a reconnect).
    void ClearGlobalView();
    // Adds the page of node's children that follows after (nullptr: the first page).
    void ExpandGlobalNode(QTreeWidgetItem *node, QTreeWidgetItem *after);
    // "Fetch next": the next page of the selected node's level.
    void FetchNext();
    // "Set node": the reference box's reference gets the value of the active memo's expression.
    void SetNode();
    // "Kill node": kills the selected node after the question.
    void KillNode();
    // The reference of the viewer's selected node ("^ABC(1,2)"), empty without one.
    QByteArray SelectedNodeReference() const override;
    // The "..." marker of a further page.
    static bool IsMoreMarker(const QTreeWidgetItem *item);

    // ---- TGlobalsService
    void ShowGlobal(const QByteArray &name) override;
    void ReloadGlobalList() override;
    QList<QByteArray> SelectedGlobals() const override;
    void AddGlobalListItem(QAction *item, const std::function<bool()> &enabled) override;
    void AddGlobalNodeItem(QAction *item, const std::function<bool()> &enabled) override;

    // Shows the "View Global" page.
    void ShowViewerPage();

private:
    // The filter box and the viewer on the pages given.
    void Build(QWidget *filterPanel, QWidget *viewerPage);
    bool eventFilter(QObject *watched, QEvent *event) override;
    QTreeWidgetItem *AddNode(QTreeWidgetItem *parent, int index, const TGlobalNode &node);
    void UpdateNodeText(QTreeWidgetItem *item, const TGlobalNode &node);
    // Fetches the page after the marker's previous sibling in place of the marker; the first new
    // child or nullptr.
    QTreeWidgetItem *ExpandAtMarker(QTreeWidgetItem *marker);
    void ShowValue(QTreeWidgetItem *item);
    void ClearMemos();
    void AddToHistory(const QString &reference);
    QTreeWidgetItem *SelectedNode() const;

    TGlobalServer FServer;
    QTreeWidget *FList;
    QComboBox *FFilter = nullptr;
    QComboBox *FReference = nullptr;
    QTreeWidget *FTree = nullptr;
    QTabWidget *FValuePages = nullptr;
    QPlainTextEdit *FAsString = nullptr;
    QPlainTextEdit *FAsList = nullptr;
    QPlainTextEdit *FAsBitString = nullptr;
    QPushButton *FUpdate = nullptr;
    QPushButton *FNext = nullptr;
    QPushButton *FSet = nullptr;
    QPushButton *FKill = nullptr;
    int FFetchTimes = 40;
    int FMaxLen = 200;
    bool FBitStringAvailable = false;
    bool FListLoaded = false;
    // The value shown in the memos and the reference it belongs to.
    QByteArray FShownReference;
    QByteArray FShownValue;
    TMConnect &FConnection;
    TStudioShell &FShell;
    // The area's questions and messages: its connection's notifier.
    TNotifier &FNotifier;
    const TServiceLink<TProjectService> &FProjects;
};
