#pragma once

#include <QElapsedTimer>
#include <QStringList>
#include <QWidget>

class QComboBox;
class QListWidget;
class QMenu;
class QTabWidget;
class QTimer;
class QTreeWidget;

// The bottom of the main window: the terminal command box, and below it the dock with the output
// pages ("Messages", "Import", "Event Log") over the status bar. The dock's height is the output
// pane's plus the status bar's; a pane of height 0 is the hidden output window, whose last height
// is kept for the next showing.
class TOutputWindow : public QWidget
{
    Q_OBJECT
public:
    // The height the dock takes when the output is shown for the first time.
    static constexpr int DefaultOutputHeight = 65;
    static constexpr int StatusBarHeight = 19;
    // "Messages" keeps at most this many lines; the oldest go first.
    static constexpr int MaxMessageLines = 10000;
    // Lines that arrive faster than this are gathered and added in one batch.
    static constexpr int BatchIntervalMs = 100;

    // statusBar is placed below the output pages and kept at StatusBarHeight.
    TOutputWindow(QWidget *statusBar, QWidget *parent = nullptr);

    QComboBox *TerminalBox() const { return FTerminalBox; }
    QTabWidget *Pages() const { return FPages; }
    QListWidget *Messages() const { return FMessages; }
    QListWidget *Import() const { return FImport; }
    QTreeWidget *EventLog() const { return FEventLog; }
    // The output pane with the status bar below it.
    QWidget *Dock() const { return FDock; }
    QMenu *PopupMenu() const { return FPopup; }

    // Shows the pane at its last height (the first time at DefaultOutputHeight), or hides it
    // keeping that height. Showing a shown pane or hiding a hidden one changes nothing.
    void ShowOutput(bool show);
    bool OutputShown() const { return FPaneHeight > 0; }
    // The dock asks to take height h (the user drags its edge); below the status bar's height
    // the pane is hidden.
    void DockCanResize(int h);
    // The splitter handle above the window: dragging it resizes the dock through DockCanResize.
    void AttachResizeHandle(QWidget *handle);
    // Sets the pane's height outright (0 hides it); a height above 0 is kept for later showings.
    void SetPaneHeight(int h);
    int PaneHeight() const { return FPaneHeight; }
    // The pane height that shows that many lines of "Messages" below the page tabs.
    int HeightForLines(int lines) const;
    int DockHeight() const { return FPaneHeight + StatusBarHeight; }
    // The height the pane comes back at.
    int OutputHeight() const { return FOutputHeight; }

    // The pop-up commands on one of the three lists.
    void CopyAllToClipboard(QWidget *list);
    void CopyLineToClipboard(QWidget *list);
    void ClearMessages(QWidget *list);
    // A list's text: lines joined by CR LF; the event log's rows as tab-separated cells, each
    // row ending with a tab and CR LF.
    static QString ListText(QWidget *list);

    // Lines for "Messages"; the last becomes the selected one. Lines that come in a quick run
    // (a command printing a great deal) are added in batches, at most every BatchIntervalMs, and
    // the window repaints between batches while the command still runs; FlushMessages adds what
    // is waiting at once. After a Discard nothing more is added (the window is closing).
    // With continuesLast the first line is appended to the last line instead of starting one.
    void AddMessages(const QStringList &lines, bool continuesLast = false);
    void FlushMessages();
    void DiscardMessages(bool discard) { FDiscard = discard; }
    int PendingMessageCount() const { return int(FPending.size()); }
    // A server event for "Event Log"; the output turns to that page and is shown.
    void AddDebugEvent(const QString &time, const QString &application, const QString &message);

    // Enter in the terminal command box: the text goes first in the box's history and, unless
    // empty, CommandEntered is emitted.
    void TerminalEnter();

signals:
    // A terminal command line to run.
    void CommandEntered(const QString &commandLine);
    // The pane was shown or hidden (also when a showing or hiding changed nothing).
    void OutputShownChanged(bool shown);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CreatePopupMenu();
    void ApplyHeight();
    void AppendBatch();

    QComboBox *FTerminalBox = nullptr;
    QWidget *FDock = nullptr;
    QWidget *FPane = nullptr;
    QTabWidget *FPages = nullptr;
    QListWidget *FMessages = nullptr;
    QListWidget *FImport = nullptr;
    QTreeWidget *FEventLog = nullptr;
    QMenu *FPopup = nullptr;
    QWidget *FPopupList = nullptr;
    QWidget *FResizeHandle = nullptr;
    int FPaneHeight = 0;
    int FOutputHeight = 0;
    QStringList FPending;
    QElapsedTimer FSinceBatch;
    QTimer *FBatchTimer = nullptr;
    bool FDiscard = false;
};
