/*
 * Shows rows with check boxes and lets the user narrow them down. With Names filled, showEvent
 * builds the rows from it and accept removes the unchecked names; with Names empty, both leave the
 * rows from AddItem as they are. FProjectRows counts the project rows at the end of the list and
 * tells AddItem where the other rows go, so it must change together with the list. The first
 * column is fitted again on every show and resize.
 */
#include "projects/view/importcdlform.h"

#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

QPushButton *Button(QWidget *parent, const char *name, const QString &caption)
{
    auto *button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setAccessibleName(AccessibleCaption(caption));
    return button;
}

} // namespace

TImportCDLForm::TImportCDLForm(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("ImportCDLForm"));
    setWindowTitle(QStringLiteral("Import classes"));
    setMinimumSize(340, 270);
    setMaximumSize(800, 600);
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(QStringLiteral("Check items you want to import:"), this);
    lvItems = new QTreeWidget(this);
    lvItems->setObjectName(QStringLiteral("lvItems"));
    lvItems->setAccessibleName(QStringLiteral("Items to import"));
    lvItems->setHeaderLabels({QStringLiteral("Item"), QStringLiteral("Type"), QStringLiteral("Source")});
    lvItems->setRootIsDecorated(false);
    // Sorting stays off because AddItem works out its insert position from the project rows being
    // last.
    lvItems->setSortingEnabled(false);
    lvItems->header()->setSectionsClickable(false);
    lvItems->setEditTriggers(QAbstractItemView::NoEditTriggers);
    lvItems->setIconSize(QSize(16, 16));
    label->setBuddy(lvItems);
    layout->addWidget(label);
    layout->addWidget(lvItems, 1);

    auto *buttons = new QHBoxLayout;
    QPushButton *selectAll = Button(this, "btnSelectAll", QStringLiteral("&Select All"));
    QPushButton *deselectAll = Button(this, "btnDeselectAll", QStringLiteral("&Deselect All"));
    QPushButton *ok = Button(this, "btnOK", QStringLiteral("&OK"));
    QPushButton *cancel = Button(this, "btnCancel", QStringLiteral("&Cancel"));
    ok->setDefault(true);
    buttons->addWidget(selectAll);
    buttons->addWidget(deselectAll);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(selectAll, &QPushButton::clicked, this, &TImportCDLForm::SelectAll);
    connect(deselectAll, &QPushButton::clicked, this, &TImportCDLForm::DeselectAll);
    connect(ok, &QPushButton::clicked, this, &TImportCDLForm::accept);
    connect(cancel, &QPushButton::clicked, this, &TImportCDLForm::reject);

    const QStyle *style = QApplication::style();
    // Default pictures in the order of TItemKind, since AddItem uses the kind as the index.
    FImages = {style->standardIcon(QStyle::SP_FileDialogDetailedView), style->standardIcon(QStyle::SP_FileIcon),
               style->standardIcon(QStyle::SP_FileLinkIcon), style->standardIcon(QStyle::SP_DirHomeIcon),
               style->standardIcon(QStyle::SP_DriveHDIcon)};
    resize(420, 320);
}

QString TImportCDLForm::KindText(int Kind)
{
    static const char *const texts[] = {"Class", "Routine", "CSP", "Project", "Global"};
    return Kind >= 0 && Kind < 5 ? QString::fromLatin1(texts[Kind]) : QString();
}

// Affects rows added from now on; rows already in the list keep the icon they were given.
void TImportCDLForm::SetImages(const QList<QIcon> &Images)
{
    FImages = Images;
}

void TImportCDLForm::AddItem(const QString &Caption, int Kind, const QString &Source)
{
    auto *item = new QTreeWidgetItem({Caption, KindText(Kind), Source});
    // The flag lets the user toggle the box, but the box appears only once a check state is set.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setCheckState(0, Qt::Checked);
    // A kind without a picture still gets its row, only without an icon.
    if (Kind >= 0 && Kind < FImages.size())
        item->setIcon(0, FImages[Kind]);
    if (Kind == ikProject) {
        lvItems->addTopLevelItem(item);
        ++FProjectRows;
    } else {
        // Inserts just before the first project row: with five rows, two of them projects, the new
        // row goes to index 3.
        lvItems->insertTopLevelItem(lvItems->topLevelItemCount() - FProjectRows, item);
    }
}

void TImportCDLForm::ClearItems()
{
    lvItems->clear();
    // Names must be emptied too, or the next showEvent would replace rows added with AddItem by
    // rows for the old names.
    Names.clear();
    FProjectRows = 0;
}

bool TImportCDLForm::IsChecked(int Row) const
{
    // topLevelItem gives null for a row out of range, which then counts as unchecked.
    const QTreeWidgetItem *item = lvItems->topLevelItem(Row);
    return item && item->checkState(0) == Qt::Checked;
}

void TImportCDLForm::SetAllChecked(bool Checked)
{
    for (int i = 0; i < lvItems->topLevelItemCount(); ++i)
        lvItems->topLevelItem(i)->setCheckState(0, Checked ? Qt::Checked : Qt::Unchecked);
}

void TImportCDLForm::SelectAll()
{
    SetAllChecked(true);
}

void TImportCDLForm::DeselectAll()
{
    SetAllChecked(false);
}

void TImportCDLForm::showEvent(QShowEvent *event)
{
    if (!Names.isEmpty()) {
        const QList<QByteArray> names = Names;
        // The rows are built anew on each showing, so every name starts out checked again. The
        // project count is reset with them, as a stale one would shift the insert position.
        lvItems->clear();
        FProjectRows = 0;
        for (const QByteArray &name : names)
            AddItem(ToUnicode(name), ikClass, QString());
    }
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
    FitItemColumn();
}

void TImportCDLForm::resizeEvent(QResizeEvent *event)
{
    QDialog::resizeEvent(event);
    FitItemColumn();
}

void TImportCDLForm::FitItemColumn()
{
    // The first column takes what the other two leave, less 24 pixels: a viewport of 400 with two
    // columns of 100 gives 176. It is kept at 40 or more when the dialog is narrow.
    const int width = lvItems->viewport()->width() - lvItems->columnWidth(1) - lvItems->columnWidth(2) - 24;
    lvItems->setColumnWidth(0, qMax(width, 40));
}

void TImportCDLForm::accept()
{
    // When Names is empty the caller added the rows itself, and their checks are left for
    // IsChecked to read.
    if (!Names.isEmpty()) {
        for (int i = 0; i < lvItems->topLevelItemCount(); ++i) {
            const QTreeWidgetItem *item = lvItems->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked)
                continue;
            const QString caption = item->text(0);
            // Matched by caption and not by row number, because Names shrinks during the loop
            // while the rows stay. The comparison ignores case, so one unchecked row removes every
            // name that differs from it only in case.
            Names.removeIf([&caption](const QByteArray &name) {
                return ToUnicode(name).compare(caption, Qt::CaseInsensitive) == 0;
            });
        }
    }
    QDialog::accept();
}
