#pragma once

#include <functional>

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPixmap>
#include <QString>
#include <QUrl>

class QAction;
class QCoreApplication;
class QEvent;
class QLabel;
class QTabWidget;
class QTableWidget;
class QTreeWidget;
class QWidget;

// Small helpers over widgets that dialogs and the main window share.

// Sets the "enabled" property of each object in order; null entries are skipped, and the first
// object without such a property ends the loop.
void SetControlsEnabled(const QList<QObject *> &controls, bool enabled);

// Sets "readOnly" where the object has it, else "enabled" to the opposite; null entries skipped.
void SetControlsReadOnly(const QList<QObject *> &controls, bool readOnly);

// Gives a read-only control the look of one (the window's background in place of the edit
// background), or takes it back.
void ShowReadOnly(QWidget *control, bool readOnly);

// All rows as text: per row the first column, a tab, each further column followed by a tab,
// then CR LF. The Copy variants put that text on the clipboard.
QString ListViewText(const QTreeWidget *view);
QString ListViewText(const QTableWidget *view);
void CopyListViewToClipboard(const QTreeWidget *view);
void CopyListViewToClipboard(const QTableWidget *view);

// Moves a top-level widget, sized to its contents, to the centre of its screen.
void CentreOnScreen(QWidget &widget);

// The commands of a window's area: a command named Name (its object name), owned by Window, is
// appended to List; FindNamedAction gives the one of that name, null when none.
QAction *AddNamedAction(QList<QAction *> &list, QWidget *window, const QString &name, const QString &text);
QAction *FindNamedAction(const QList<QAction *> &list, const QString &name);

// The texts (in the server's code page) of a flat list's selected rows, in list order.
QList<QByteArray> SelectedRowTexts(const QTreeWidget *list);
// Puts action on the list's pop-up (the list shows its actions as its pop-up), enabled while
// enabled says so: checked now and whenever the selection moves.
void AddSelectionAction(QTreeWidget *list, QAction *action, const std::function<bool()> &enabled);

// The page of pages that holds widget (the widget itself or one of its parents); null when none.
QWidget *PageHolding(QTabWidget *pages, QWidget *widget);
// Brings the page of pages holding widget to the front; false when no page holds it.
bool ShowPageHolding(QTabWidget *pages, QWidget *widget);

// The widget holding the keyboard focus, or null.
QWidget *GetFocusedControl();

// What ShellOpen would hand to the desktop: http and https URLs and local files (a path or a
// file URL); anything else (other schemes, command lines) gives an invalid QUrl.
QUrl ShellOpenUrl(const QString &target);
// Opens Target with the desktop's default application; false when it was refused or failed.
bool ShellOpen(const QString &target);

// A bitmap from the program's resources (":/bitmaps/<name>", or a full ":/" path); a null
// pixmap when there is none.
QPixmap LoadResourceBitmap(const QString &name);

// A caption without its accelerator mark and trailing colon: the control's accessible name.
QString AccessibleCaption(const QString &caption);

// A label for buddy; buddy takes the caption as its accessible name.
QLabel *BuddyLabel(const QString &caption, QWidget *buddy);

// Gives the text field of every editable combo box its box's accessible name when it is shown,
// so a screen reader announces the field by the box's name. Installed once on the application.
class TComboEditNamer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    static void Install(QCoreApplication *application);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
