/*
 * Stacks the terminal box, the tabbed output lists and the status bar in one column and keeps
 * their heights, contents and pop-up commands in step. Two numbers drive the layout: FPaneHeight
 * is what shows now, FOutputHeight what a hidden pane comes back to, and ApplyHeight turns the
 * first into widget sizes. Message lines pass through FPending, which AppendBatch moves into the
 * list, either straight from AddMessages or later from the batch timer. Keys, mouse presses and
 * drags arrive in eventFilter, which hands them to TerminalEnter, the list's selection or
 * DockCanResize.
 */
#include "mainwindow/outputwindow.h"

#include "platform/gui/controlhelpers.h"
#include "platform/gui/historycombo.h"

#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// The constructor installs the layout on owner, which must not have one yet. With no margins or
// spacing the heights of the stacked widgets add up exactly, as the fixed heights set in
// ApplyHeight need.
QVBoxLayout *ColumnLayout(QWidget *owner)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    return layout;
}

} // namespace

TOutputWindow::TOutputWindow(QWidget *statusBar, QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("Panel2"));
    FTerminalBox = new QComboBox(this);
    FTerminalBox->setObjectName(QStringLiteral("EditTerminalCommand"));
    FTerminalBox->setAccessibleName(QStringLiteral("Terminal command"));
    FTerminalBox->setEditable(true);
    FTerminalBox->setInsertPolicy(QComboBox::NoInsert);
    // The history is offered in the drop-down only: a typed command runs as typed, never
    // completed to a longer one from the history.
    FTerminalBox->setCompleter(nullptr);
    // The filter sees Return before the combo box does, so eventFilter can run the command and
    // swallow the key.
    FTerminalBox->installEventFilter(this);

    FDock = new QWidget(this);
    FDock->setObjectName(QStringLiteral("BottomDockPanel1"));
    FPane = new QWidget(FDock);
    FPane->setObjectName(QStringLiteral("BottomDockPanel"));
    FPages = new QTabWidget(FPane);
    FPages->setObjectName(QStringLiteral("pcOutput"));
    FPages->setAccessibleName(QStringLiteral("Output"));
    FMessages = new QListWidget(FPages);
    FMessages->setObjectName(QStringLiteral("MessagesLB"));
    FMessages->setAccessibleName(QStringLiteral("Messages"));
    FImport = new QListWidget(FPages);
    FImport->setObjectName(QStringLiteral("ImportLB"));
    FImport->setAccessibleName(QStringLiteral("Import"));
    FEventLog = new QTreeWidget(FPages);
    FEventLog->setObjectName(QStringLiteral("lstMessages"));
    FEventLog->setAccessibleName(QStringLiteral("Event Log"));
    FEventLog->setHeaderLabels({QStringLiteral("Time"), QStringLiteral("Application"), QStringLiteral("Message")});
    FEventLog->setRootIsDecorated(false);
    FPages->addTab(FMessages, QStringLiteral("Messages"));
    FPages->addTab(FImport, QStringLiteral("Import"));
    FPages->addTab(FEventLog, QStringLiteral("Event Log"));
    ColumnLayout(FPane)->addWidget(FPages);
    CreatePopupMenu();
    // Item views get their mouse presses on the viewport, so a filter on the list itself would
    // miss them.
    FMessages->viewport()->installEventFilter(this);
    // The view may take one row's size for all, which spares it measuring thousands of lines.
    FMessages->setUniformItemSizes(true);
    FBatchTimer = new QTimer(this);
    FBatchTimer->setSingleShot(true);
    FBatchTimer->setInterval(BatchIntervalMs);
    connect(FBatchTimer, &QTimer::timeout, this, &TOutputWindow::FlushMessages);

    statusBar->setFixedHeight(StatusBarHeight);
    QVBoxLayout *dock = ColumnLayout(FDock);
    dock->addWidget(FPane);
    // Adding the bar to this layout makes it a child of FDock, which then deletes it.
    dock->addWidget(statusBar);
    QVBoxLayout *all = ColumnLayout(this);
    all->addWidget(FTerminalBox);
    all->addWidget(FDock);
    // FPaneHeight is still 0, so the window starts with the pane hidden and a dock of 19 pixels,
    // the status bar alone.
    ApplyHeight();
}

void TOutputWindow::CreatePopupMenu()
{
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmMessages"));
    for (QWidget *list :
         {static_cast<QWidget *>(FMessages), static_cast<QWidget *>(FImport), static_cast<QWidget *>(FEventLog)}) {
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &at) {
            // The lists share one menu whose actions read FPopupList when triggered, so it must be
            // set before the menu opens.
            FPopupList = list;
            FPopup->popup(list->mapToGlobal(at));
        });
    }
    FPopup->addAction(QStringLiteral("Скопировать весь текст в буфер"), this,
                      [this] { CopyAllToClipboard(FPopupList); });
    FPopup->addAction(QStringLiteral("Скопировать строку в буфер"), this, [this] { CopyLineToClipboard(FPopupList); });
    FPopup->addAction(QStringLiteral("Очистить сообщение"), this, [this] { ClearMessages(FPopupList); });
    // Opening the routine named in a message line is the routine editor's work: it enables and
    // connects this item.
    QAction *viewSource = FPopup->addAction(QStringLiteral("Просвотреть ресурс"));
    viewSource->setObjectName(QStringLiteral("miViewSource"));
    viewSource->setEnabled(false);
}

// ---------------------------------------------------------------- height

void TOutputWindow::ApplyHeight()
{
    // Pane and dock are both fixed so that the layout cannot stretch either: a pane of 46 gives a
    // dock of 46 + 19 = 65.
    FPane->setFixedHeight(FPaneHeight);
    FPane->setVisible(FPaneHeight > 0);
    FDock->setFixedHeight(DockHeight());
}

// A pane of 1 pixel does not count as shown when showing is asked for, so it is opened to a usable
// height. On the first showing FOutputHeight is 0 and the pane gets 65 - 19 = 46.
void TOutputWindow::ShowOutput(bool show)
{
    const bool unchanged = show ? FPaneHeight > 1 : FPaneHeight == 0;
    if (!unchanged) {
        if (show) {
            FPaneHeight = FOutputHeight > 1 ? FOutputHeight : DefaultOutputHeight - StatusBarHeight;
        } else {
            FOutputHeight = FPaneHeight;
            FPaneHeight = 0;
        }
        ApplyHeight();
        // Shown while a request may still run: repaint, but take no input that could start
        // another request.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    emit OutputShownChanged(show);
}

// Adds the tab bar, the text lines, the list's frame at top and bottom and a fixed 8 pixels. With
// tabs of 24, lines of 16 and a frame of 1, five lines need 24 + 80 + 2 + 8 = 114.
int TOutputWindow::HeightForLines(int lines) const
{
    const int tabs = FPages->tabBar()->sizeHint().height();
    return tabs + lines * FMessages->fontMetrics().lineSpacing() + 2 * FMessages->frameWidth() + 8;
}

// h covers the whole dock: 100 gives a pane of 81, while 10 is raised to 19 and leaves a pane of
// 0.
void TOutputWindow::DockCanResize(int h)
{
    h = qMax(h, int(StatusBarHeight));
    SetPaneHeight(h - StatusBarHeight);
}

// A height of 0 leaves FOutputHeight alone, so a pane dragged shut reopens at its last height
// above 0. If that was 1, ShowOutput takes the default instead.
void TOutputWindow::SetPaneHeight(int h)
{
    FPaneHeight = qMax(0, h);
    if (FPaneHeight != 0)
        FOutputHeight = FPaneHeight;
    ApplyHeight();
    // The menu's check mark follows what the user sees.
    emit OutputShownChanged(FPaneHeight > 0);
}

// ---------------------------------------------------------------- lists

QString TOutputWindow::ListText(QWidget *list)
{
    // The casts choose by widget type and give null for a null list, so null or any other widget
    // yields an empty string.
    if (auto *box = qobject_cast<QListWidget *>(list)) {
        QStringList lines;
        for (int i = 0; i < box->count(); ++i)
            lines << box->item(i)->text();
        return lines.join(QStringLiteral("\r\n"));
    }
    if (auto *view = qobject_cast<QTreeWidget *>(list))
        return ListViewText(view);
    return {};
}

void TOutputWindow::CopyAllToClipboard(QWidget *list)
{
    // FPopupList is null until a list has asked for its menu.
    if (list)
        QGuiApplication::clipboard()->setText(ListText(list));
}

void TOutputWindow::CopyLineToClipboard(QWidget *list)
{
    // The current line must also be selected. With nothing selected the clipboard keeps what it
    // held.
    if (auto *box = qobject_cast<QListWidget *>(list)) {
        if (box->currentItem() && box->currentItem()->isSelected())
            QGuiApplication::clipboard()->setText(box->currentItem()->text());
    } else if (auto *view = qobject_cast<QTreeWidget *>(list)) {
        const auto selected = view->selectedItems();
        if (!selected.isEmpty())
            QGuiApplication::clipboard()->setText(selected.first()->text(0));
    }
}

void TOutputWindow::ClearMessages(QWidget *list)
{
    // Waiting lines belong to the text being cleared. Left in FPending, they would turn up in the
    // emptied list with the next batch.
    if (list == FMessages)
        FPending.clear();
    if (auto *box = qobject_cast<QListWidget *>(list))
        box->clear();
    else if (auto *view = qobject_cast<QTreeWidget *>(list))
        view->clear();
}

void TOutputWindow::AddMessages(const QStringList &lines, bool continuesLast)
{
    if (lines.isEmpty() || FDiscard)
        return;
    qsizetype first = 0;
    // Waiting lines are newer than the list's, so the line to continue is looked for there first.
    // With {"ab"} waiting, {"cd", "ef"} makes "abcd" and "ef". When both places are empty,
    // item(-1) gives null and the first line starts a row of its own.
    if (continuesLast) {
        if (!FPending.isEmpty()) {
            FPending.last() += lines.first();
            first = 1;
        } else if (QListWidgetItem *last = FMessages->item(FMessages->count() - 1)) {
            last->setText(last->text() + lines.first());
            first = 1;
        }
    }
    FPending += lines.mid(first);
    // A flood keeps only what the list could show in the end.
    if (FPending.size() > MaxMessageLines)
        FPending.remove(0, FPending.size() - MaxMessageLines);
    // The clock is checked as well as the timer because the timer cannot fire while a busy command
    // keeps the event loop from running.
    if (!FSinceBatch.isValid() || FSinceBatch.elapsed() >= BatchIntervalMs) {
        AppendBatch();
        // Output arrives while a request runs and the event loop waits: let the window repaint
        // (and take a close) between batches. Input waits, so no new request can start here.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    } else if (!FBatchTimer->isActive()) {
        // A running timer is not restarted, or a steady flow of lines would keep putting the batch
        // off.
        FBatchTimer->start();
    }
}

void TOutputWindow::FlushMessages()
{
    if (!FPending.isEmpty())
        AppendBatch();
}

void TOutputWindow::AppendBatch()
{
    // Whoever adds the batch, the timer or AddMessages, the pending timeout is dropped and the
    // interval is measured afresh from here.
    FBatchTimer->stop();
    FSinceBatch.start();
    if (FPending.isEmpty())
        return;
    FMessages->setUpdatesEnabled(false);
    FMessages->addItems(FPending);
    FPending.clear();
    // With 9990 rows and 30 new ones extra is 20, and the 20 oldest rows go in one model call.
    const int extra = FMessages->count() - MaxMessageLines;
    if (extra > 0)
        FMessages->model()->removeRows(0, extra);
    // Done after the trimming, which shifts the row numbers.
    FMessages->setCurrentRow(FMessages->count() - 1);
    FMessages->setUpdatesEnabled(true);
    FMessages->scrollToBottom();
}

void TOutputWindow::AddDebugEvent(const QString &time, const QString &application, const QString &message)
{
    // Giving the tree as parent appends the row and makes the tree its owner.
    auto *row = new QTreeWidgetItem(FEventLog, {time, application, message});
    FEventLog->scrollToItem(row);
    ShowOutput(true);
    FPages->setCurrentWidget(FEventLog);
}

// ---------------------------------------------------------------- terminal box and mouse

void TOutputWindow::TerminalEnter()
{
    // Taken before the history changes and put back after, so the box shows the command as
    // entered. The signal goes out last, when the box is ready for the next command.
    const QString text = FTerminalBox->currentText();
    PutFirstInHistory(FTerminalBox, text);
    FTerminalBox->setEditText(text);
    // The command stays in the box, selected: what the user types next replaces it.
    if (QLineEdit *edit = FTerminalBox->lineEdit())
        edit->selectAll();
    if (!text.isEmpty())
        emit CommandEntered(text);
}

// Return and the handle's drag are consumed here. A press on a message line is passed on after the
// selection, so the list still handles it as usual.
bool TOutputWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == FTerminalBox && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            TerminalEnter();
            return true;
        }
    }
    if (watched == FMessages->viewport() && event->type() == QEvent::MouseButtonPress) {
        // Any button selects the line under the mouse, so that the pop-up's copy-line command
        // copies the line that was right-clicked.
        if (QListWidgetItem *item = FMessages->itemAt(static_cast<QMouseEvent *>(event)->position().toPoint())) {
            FMessages->setFocus();
            FMessages->setCurrentItem(item);
            item->setSelected(true);
        }
    }
    if (watched == FResizeHandle && event->type() == QEvent::MouseMove) {
        auto *move = static_cast<QMouseEvent *>(event);
        if (move->buttons() & Qt::LeftButton) {
            // The handle sits on the window's top edge: the distance from the mouse to the
            // window's bottom is the height the user asks for, less the terminal box above the dock.
            const int bottom = mapToGlobal(QPoint(0, height())).y();
            // Half the handle's height comes off as if the mouse held its middle. With the bottom
            // at 900, the mouse at 600 and a handle of 6, wanted is 297; a terminal box of 25
            // leaves 272 for the dock.
            const int wanted = bottom - int(move->globalPosition().y()) - FResizeHandle->height() / 2;
            DockCanResize(wanted - FTerminalBox->height());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TOutputWindow::AttachResizeHandle(QWidget *handle)
{
    // eventFilter knows the handle by this pointer; while it is null, no watched object matches.
    FResizeHandle = handle;
    handle->installEventFilter(this);
}
