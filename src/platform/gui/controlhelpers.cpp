/*
 * Free functions over widgets: switching states, copying lists as text, placing windows, opening
 * files and web addresses, and naming controls for screen readers. They keep no state of their own
 * and work on what they are given. ShellOpen relies on ShellOpenUrl to decide what may be opened,
 * and ShowPageHolding on PageHolding to find the page. TComboEditNamer is the exception in form:
 * an event filter that stays on the application after Install.
 */
#include "platform/gui/controlhelpers.h"

#include "platform/codepage.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMetaProperty>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

bool HasProperty(const QObject *object, const char *name) { return object->metaObject()->indexOfProperty(name) >= 0; }

// One row of the copied text: the caption, a tab, then each further column followed by a tab.
template <typename Cell>
void AppendRow(QString &text, int columns, Cell cell)
{
    // Each cell is followed by a tab, the last one included: three columns give "a", tab, "b",
    // tab, "c", tab, CR LF.
    text += cell(0);
    text += QLatin1Char('\t');
    for (int c = 1; c < columns; ++c) {
        text += cell(c);
        text += QLatin1Char('\t');
    }
    text += QLatin1String("\r\n");
}

} // namespace

void SetControlsEnabled(const QList<QObject *> &controls, bool enabled)
{
    for (QObject *object : controls) {
        if (!object)
            continue;
        // Leaves the whole function, not just this entry: objects earlier in the list keep their
        // new state and later ones are not touched.
        if (!HasProperty(object, "enabled"))
            return;
        object->setProperty("enabled", enabled);
    }
}

void SetControlsReadOnly(const QList<QObject *> &controls, bool readOnly)
{
    for (QObject *object : controls) {
        if (!object)
            continue;
        // readOnly is tried first because it leaves the text selectable, while disabling is the
        // substitute for controls that lack it.
        if (HasProperty(object, "readOnly"))
            object->setProperty("readOnly", readOnly);
        else if (HasProperty(object, "enabled"))
            object->setProperty("enabled", !readOnly);
    }
}

QString ListViewText(const QTreeWidget *view)
{
    QString text;
    // AppendRow reads column 0 unconditionally, so at least one column is assumed. Only top-level
    // items become rows; children are left out.
    const int columns = qMax(1, view->columnCount());
    for (int r = 0; r < view->topLevelItemCount(); ++r) {
        const QTreeWidgetItem *item = view->topLevelItem(r);
        AppendRow(text, columns, [item](int c) { return item->text(c); });
    }
    return text;
}

QString ListViewText(const QTableWidget *view)
{
    QString text;
    const int columns = qMax(1, view->columnCount());
    for (int r = 0; r < view->rowCount(); ++r)
        AppendRow(text, columns, [view, r](int c) {
            const QTableWidgetItem *item = view->item(r, c);
            // A table cell that was never given an item is null and is copied as empty text, which
            // keeps the columns aligned.
            return item ? item->text() : QString();
        });
    return text;
}

void CopyListViewToClipboard(const QTreeWidget *view) { QApplication::clipboard()->setText(ListViewText(view)); }

void CopyListViewToClipboard(const QTableWidget *view) { QApplication::clipboard()->setText(ListViewText(view)); }

void CentreOnScreen(QWidget &widget)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    // The active window's screen is preferred, so a dialog appears where the user is working; the
    // primary screen serves when no window is active.
    if (QWidget *active = QApplication::activeWindow())
        screen = active->screen();
    if (!screen)
        return;
    // The size must be final before the frame is measured, or the centre would be worked out for
    // the old size.
    widget.adjustSize();
    QRect frame = widget.frameGeometry();
    // The available area leaves out space such as a task bar. For an area of 1920 by 1040 at the
    // origin and a frame of 400 by 300, the top left corner lands at (760, 370).
    frame.moveCenter(screen->availableGeometry().center());
    widget.move(frame.topLeft());
}

QWidget *GetFocusedControl() { return QApplication::focusWidget(); }

QUrl ShellOpenUrl(const QString &target)
{
    const QString trimmed = target.trimmed();
    if (trimmed.isEmpty())
        return {};
    // Paths are tested before URLs, because a drive letter such as "C:" would otherwise be read as
    // a scheme. A relative path does not pass here, and having no scheme it is refused below.
    if (QDir::isAbsolutePath(trimmed) && QFileInfo::exists(trimmed))
        return QUrl::fromLocalFile(trimmed);
    const QUrl url(trimmed, QUrl::StrictMode);
    if (!url.isValid())
        return {};
    const QString scheme = url.scheme().toLower();
    // The host is required too, so a bare "http:" is refused.
    if ((scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty())
        return url;
    // A file URL must name something that exists, as a plain path must.
    if (scheme == QLatin1String("file") && url.isLocalFile() && QFileInfo::exists(url.toLocalFile()))
        return url;
    return {};
}

bool ShellOpen(const QString &target)
{
    const QUrl url = ShellOpenUrl(target);
    if (!url.isValid()) {
        qWarning("Refused to open %s: only web addresses and existing files are opened", qPrintable(target));
        return false;
    }
    // True means that the desktop accepted the request, not that the application has finished
    // opening the target.
    return QDesktopServices::openUrl(url);
}

QPixmap LoadResourceBitmap(const QString &name)
{
    // "open.png" becomes ":/bitmaps/open.png", while a name that already starts with ":/" is used
    // as it is.
    const QString path = name.startsWith(QLatin1String(":/")) ? name : QStringLiteral(":/bitmaps/") + name;
    QPixmap pixmap;
    pixmap.load(path); // a missing resource leaves the pixmap null
    return pixmap;
}

void ShowReadOnly(QWidget *control, bool readOnly)
{
    if (!control)
        return;
    if (!readOnly) {
        // An empty palette sets no colours, so this also drops other colours set on the control
        // itself.
        control->setPalette(QPalette()); // inherits again
        return;
    }
    // Starts from the control's current palette, so only the Base colour differs. This changes the
    // look alone; SetControlsReadOnly changes the behaviour.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    control->setPalette(palette);
}

QString AccessibleCaption(const QString &caption)
{
    QString text = caption;
    text.remove(QLatin1Char('&'));
    // Colons go before the trim, so "&Name :" first becomes "Name " and then "Name".
    while (text.endsWith(QLatin1Char(':')))
        text.chop(1);
    return text.trimmed();
}

QLabel *BuddyLabel(const QString &caption, QWidget *buddy)
{
    // The label has no parent yet; the caller must put it in a layout or give it one. buddy must
    // not be null.
    auto *label = new QLabel(caption);
    label->setBuddy(buddy);
    buddy->setAccessibleName(AccessibleCaption(caption));
    return label;
}

QAction *AddNamedAction(QList<QAction *> &list, QWidget *window, const QString &name, const QString &text)
{
    // The window owns the action and the list only refers to it, so the list must not be used
    // after the window is gone.
    auto *action = new QAction(text, window);
    action->setObjectName(name);
    list.append(action);
    return action;
}

QAction *FindNamedAction(const QList<QAction *> &list, const QString &name)
{
    // With duplicate names the first one added wins; the list must hold no null entries.
    for (QAction *action : list)
        if (action->objectName() == name)
            return action;
    return nullptr;
}

void TComboEditNamer::Install(QCoreApplication *application)
{
    // The filter is a direct child of the application, which both keeps it alive and lets a second
    // call find it and do nothing.
    if (!application->findChild<TComboEditNamer *>(QString(), Qt::FindDirectChildrenOnly))
        application->installEventFilter(new TComboEditNamer(application));
}

bool TComboEditNamer::eventFilter(QObject *watched, QEvent *event)
{
    // The filter sees the events of all objects in the application's main thread, so the cheap
    // type test comes first. Comparing with lineEdit() skips other edits that merely have a combo
    // box as parent.
    if (event->type() == QEvent::Show)
        if (auto *edit = qobject_cast<QLineEdit *>(watched))
            if (auto *box = qobject_cast<QComboBox *>(edit->parentWidget()); box && box->lineEdit() == edit)
                if (!box->accessibleName().isEmpty() && edit->accessibleName() != box->accessibleName())
                    edit->setAccessibleName(box->accessibleName());
    // The base class returns false, so the show event still reaches the field.
    return QObject::eventFilter(watched, event);
}

QList<QByteArray> SelectedRowTexts(const QTreeWidget *list)
{
    QList<QByteArray> names;
    // Walking the rows, rather than asking for the selection, is what gives list order. Only
    // column 0 of top-level items is read.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (const QTreeWidgetItem *item = list->topLevelItem(i); item->isSelected())
            names << FromUnicode(item->text(0));
    return names;
}

void AddSelectionAction(QTreeWidget *list, QAction *action, const std::function<bool()> &enabled)
{
    list->setContextMenuPolicy(Qt::ActionsContextMenu);
    list->addAction(action);
    const auto state = [action, enabled] { action->setEnabled(enabled()); };
    // The action is the connection's context, so deleting it ends the connection. The lambda keeps
    // a copy of enabled, and whatever that refers to must live as long as both list and action.
    QObject::connect(list, &QTreeWidget::itemSelectionChanged, action, state);
    // The signal comes only on a change, so the first state has to be set by hand.
    state();
}

QWidget *PageHolding(QTabWidget *pages, QWidget *widget)
{
    // Climbs from the widget through its parents until indexOf knows one. A null widget or null
    // pages skips the loop and gives null.
    for (QWidget *w = widget; w && pages; w = w->parentWidget())
        if (pages->indexOf(w) >= 0)
            return w;
    return nullptr;
}

bool ShowPageHolding(QTabWidget *pages, QWidget *widget)
{
    QWidget *page = PageHolding(pages, widget);
    // A page is found only when pages is not null, so this test covers both pointers.
    if (page)
        pages->setCurrentWidget(page);
    return page;
}
