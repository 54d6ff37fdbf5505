/*
 * Keeps a grid of a class's storages and the class model in step. Show takes a class and fills the
 * grid and the current storage list from it; an edited cell or one of the three buttons then
 * changes the model and emits ClassModified. Grid rows stand in the order of FClass->Storages, so
 * a row number is also the index of its storage, and sorting the grid would break that. Filling
 * the grid fires the same cellChanged signal as a user's edit, and FFilling tells the two apart.
 */
#include "editors/storage/gui/storagepage.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "editors/storage/gui/sqlstorageform.h"
#include "editors/storage/gui/storageform.h"
#include "editors/storage/gui/storagewidgets.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/radiogroup.h"
#include "platform/gui/servertext.h"
#include "workspace/loadedclasses.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTableWidget>

namespace {

// The type column edits with a drop-down list of the types the class may use (any text may
// still be typed: the page decides whether it is taken).
class TStorageTypeDelegate : public QStyledItemDelegate
{
public:
    // Takes a callback instead of a finished list, so the types are asked for when an editor opens
    // and fit the class type chosen at that moment.
    TStorageTypeDelegate(std::function<QStringList()> Choices, QObject *parent)
        : QStyledItemDelegate(parent), FChoices(std::move(Choices))
    {}
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const override
    {
        auto *box = new QComboBox(parent);
        box->setEditable(true);
        box->addItems(FChoices());
        box->setAccessibleName(QStringLiteral("Storage Type"));
        return box;
    }
    // On an editable box setCurrentText fills the edit field even when the list lacks the text, so
    // an unlisted stored type still shows.
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    // Writing to the model makes the grid emit cellChanged; CellEdited then takes the text or puts
    // the old type back.
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText(), Qt::EditRole);
    }

private:
    std::function<QStringList()> FChoices;
};

} // namespace

TStoragePage::TStoragePage(QWidget *Page, TRadioGroup *ClassType, QComboBox *Current, QObject *parent)
    : QObject(parent), FClassType(ClassType), FCurrent(Current)
{
    FGrid = new QTableWidget(0, 2, Page);
    FGrid->setObjectName(QStringLiteral("grdStorages"));
    FGrid->setAccessibleName(QStringLiteral("Storages"));
    FGrid->setHorizontalHeaderLabels({QStringLiteral("Storage Name"), QStringLiteral("Storage Type")});
    PrepareGrid(FGrid);
    FGrid->setColumnWidth(0, 132);
    FGrid->setColumnWidth(1, 136);
    FGrid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A view does not take ownership of its column delegate, so the grid is also made its parent
    // and deletes it.
    FGrid->setItemDelegateForColumn(1,
                                    new TStorageTypeDelegate(
                                        [this] {
                                            QStringList names;
                                            // Index 2 of the radio group asks for the persistent
                                            // types, any other index for the serial ones. The
                                            // group is read, not the class, so a choice not yet
                                            // applied already counts.
                                            for (const QByteArray &t : TypesFor(FClassType->ItemIndex() == 2))
                                                names.append(ToUnicode(t));
                                            return names;
                                        },
                                        FGrid));
    auto *buttons = new QWidget(Page);
    auto *h = new QHBoxLayout(buttons);
    h->setContentsMargins(0, 0, 0, 0);
    FNew = NamedButton(buttons, "sbStorageNew", QStringLiteral("New Storage"));
    FDelete = NamedButton(buttons, "sbStorageDelete", QStringLiteral("Delete Storage"));
    FEdit = NamedButton(buttons, "sbStorageEdit", QStringLiteral("Edit Storage"));
    h->addWidget(FNew);
    h->addWidget(FDelete);
    h->addWidget(FEdit);
    h->addStretch();
    if (QLayout *layout = Page->layout()) {
        auto *label = new QLabel(QStringLiteral("Storages:"), Page);
        label->setBuddy(FGrid);
        layout->addWidget(label);
        layout->addWidget(FGrid);
        layout->addWidget(buttons);
    }
    connect(FNew, &QPushButton::clicked, this, &TStoragePage::NewStorage);
    connect(FDelete, &QPushButton::clicked, this, &TStoragePage::DeleteStorage);
    connect(FEdit, &QPushButton::clicked, this, &TStoragePage::EditStorage);
    connect(FGrid, &QTableWidget::cellChanged, this, &TStoragePage::CellEdited);
    // Set during construction, so a replacement has to be assigned afterwards.
    ExecDialog = [](QDialog &d) { return d.exec(); };
}

// Refreshes nothing by itself: the numbers are read when a type list, a new storage or a dialog
// next needs them.
void TStoragePage::SetVersions(int Major, const TServerVersion &Version)
{
    FMajor = Major;
    FVersion = Version;
}

QByteArrayList TStoragePage::TypesFor(bool Persistent) const
{
    // A callback replaces the built-in choices completely; the two lists are not merged.
    if (StorageTypes)
        return StorageTypes(Persistent);
    return StorageTypeChoices(TLoadedClasses(), Persistent, FMajor);
}

void TStoragePage::Show(TCacheClass *Class)
{
    FClass = Class;
    Fill();
    FCurrent->clear();
    if (!FClass)
        return;
    for (const TStorageDefinition &s : FClass->Storages)
        FCurrent->addItem(ToUnicode(s.Name));
    // A single storage is selected whatever StorageStrategy says. With several, the exact name is
    // looked up, and a name that is not there gives -1, which leaves nothing selected.
    FCurrent->setCurrentIndex(
        FClass->Storages.Count() == 1
            ? 0
            : FCurrent->findText(ToUnicode(FClass->StorageStrategy), Qt::MatchExactly | Qt::MatchCaseSensitive));
}

void TStoragePage::Fill()
{
    FFilling = true;
    // Read before the rows go, because clearing the grid loses the current row.
    const int row = FGrid->currentRow();
    FGrid->setRowCount(0);
    const bool any = FClass && !FClass->Storages.IsEmpty();
    if (any)
        for (const TStorageDefinition &s : FClass->Storages) {
            const int r = FGrid->rowCount();
            FGrid->insertRow(r);
            FGrid->setItem(r, 0, new QTableWidgetItem(ToUnicode(s.Name)));
            FGrid->setItem(r, 1, new QTableWidgetItem(ToUnicode(s.Type)));
        }
    FGrid->setEditTriggers(any ? QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                                   | QAbstractItemView::AnyKeyPressed
                               : QAbstractItemView::NoEditTriggers);
    // Keeps the selection near its old place: after the last of three storages is deleted, row 2
    // is bounded to 1. With no earlier row, -1 becomes 0.
    if (any)
        FGrid->setCurrentCell(qBound(0, row, FGrid->rowCount() - 1), 0);
    FFilling = false;
}

// Null without a class, storages or a valid current row, so the button commands need just this one
// test.
TStorageDefinition *TStoragePage::CurrentStorage() const
{
    if (!FClass || FClass->Storages.IsEmpty())
        return nullptr;
    const int row = FGrid->currentRow();
    return row >= 0 && row < FClass->Storages.Count() ? FClass->Storages[row] : nullptr;
}

// Runs after the cell already holds the new text, so a refused edit has to be undone in the grid.
// Column 0 is the name, column 1 the type.
void TStoragePage::CellEdited(int Row, int Column)
{
    if (FFilling || !FClass || Row < 0 || Row >= FClass->Storages.Count())
        return;
    TStorageDefinition &s = *FClass->Storages[Row];
    QTableWidgetItem *item = FGrid->item(Row, Column);
    const QString typed = item ? item->text() : QString();
    auto restore = [&](const QByteArray &text) {
        // setText emits cellChanged again; without the flag the restored text would be handled as
        // another edit.
        FFilling = true;
        item->setText(ToUnicode(text));
        FFilling = false;
    };
    try {
        if (Column == 0) {
            // Copied before the rename, since the entry in the current storage list is still found
            // under the old name.
            const QByteArray oldName = s.Name;
            if (!RenameStorage(s, ServerTextOf(typed, QStringLiteral("Storage Name"))))
                return;
            const int entry = FCurrent->findText(ToUnicode(oldName), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (entry >= 0) {
                FCurrent->setItemText(entry, typed);
                FCurrent->setCurrentIndex(entry);
            }
            emit ClassModified();
            return;
        }
        const QByteArray type = ServerTextOf(typed, QStringLiteral("Storage Type"));
        // Refused goes straight to the restore without a question. AskFirst asks, and a No
        // restores the old type as well; any other result goes on to SetStorageType.
        const auto change = CheckStorageTypeChange(s, type, FClassType->ItemIndex(), TypesFor(true), TypesFor(false));
        if (change == TStorageTypeChange::Refused
            || (change == TStorageTypeChange::AskFirst
                && !AskYesNo(QStringLiteral("Changing storage type will remove all\n"
                                            "storage information. Continue anyway?")))) {
            restore(s.Type);
            return;
        }
        SetStorageType(s, type);
        emit ClassModified();
    } catch (const ETolvanUserError &e) {
        // The text comes back from the model, so the cell shows what the storage holds. This
        // happens before the message opens, so the rejected text is not left behind it.
        restore(Column == 0 ? s.Name : s.Type);
        ShowMessageDialog(e.message(), QMessageBox::Ok, TMsgDlgType::mtError);
    }
}

void TStoragePage::NewStorage()
{
    if (!FClass)
        return;
    TStorageDefinition *s = AddNewStorage(FClass->Storages, FClass->Name, FMajor, FVersion);
    Fill();
    // Adds one entry instead of calling Show, which would set the current choice back to
    // StorageStrategy and drop one not yet applied.
    FCurrent->addItem(ToUnicode(s->Name));
    emit ClassModified();
}

void TStoragePage::DeleteStorage()
{
    TStorageDefinition *s = CurrentStorage();
    if (!s || !AskYesNo(QStringLiteral("Delete current storage?")))
        return;
    FClass->Storages.Remove(s);
    // Rebuilds both lists; the current choice may change with that, hence PaneChanged besides
    // ClassModified.
    Show(FClass);
    emit PaneChanged();
    emit ClassModified();
}

void TStoragePage::EditStorage()
{
    TStorageDefinition *s = CurrentStorage();
    if (!s)
        return;
    // Both sides of the comparisons go through FullClassName with the same major version, so they
    // are compared in the same form. A type that is none of the three opens no dialog.
    const QByteArray type = FullClassName(s->Type, FMajor);
    const bool serial = type == FullClassName("%CacheSerialState", FMajor);
    const bool sql = type == FullClassName("%CacheSQLStorage", FMajor);
    if (!serial && !sql && type != FullClassName("%CacheStorage", FMajor))
        return;
    // Without a ClassLookup callback FindLoadedClass stays empty, and the choices below are just
    // the class's own properties, without names starting with '%'.
    const TStorageClassLookup lookup = ClassLookup ? ClassLookup() : TStorageClassLookup{FMajor, {}, {}};
    QList<TStoragePropertyChoice> properties;
    if (lookup.FindLoadedClass)
        properties = CollectStorageProperties(*FClass, lookup);
    else
        for (const TCacheProperty &p : FClass->Properties)
            if (!p.Name.startsWith('%'))
                properties.append({p.Name, CollectionName(p.Collection)});
    QWidget *window = FGrid->window();
    if (sql) {
        TSQLStorageForm form(window);
        form.SetStorage(*s, properties, TypesFor(true), FMajor, FVersion);
        if (ExecDialog(form) != QDialog::Accepted)
            return;
    } else {
        TStorageForm form(window);
        form.SetStorage(*s, properties, !serial);
        // The lock is asked for after the dialog closes, so its state at OK decides, not the one
        // at opening.
        if (ExecDialog(form) != QDialog::Accepted || (IsCurrentObjectLocked && IsCurrentObjectLocked()))
            return;
    }
    // The dialog got the storage itself, so the grid is read again from the model before the
    // signals go out.
    Fill();
    emit ClassModified();
    emit PaneChanged();
}
