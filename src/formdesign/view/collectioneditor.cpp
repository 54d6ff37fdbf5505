/*
 * Edits either a string list as plain text or a collection as a list of items beside a table of
 * the chosen item's properties. FCollection is the working copy and the widgets only mirror it:
 * each change goes into FCollection first, then FillItems rebuilds the list and ShowItem the
 * table. FFilling is set during these rebuilds so that the signals they raise are not taken for
 * the user's edits. Value builds the result from the text or from FCollection, depending on the
 * kind fixed at construction.
 */
#include "formdesign/view/collectioneditor.h"

#include "formdesign/propertyvalues.h"

#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TCollectionEditor::TCollectionEditor(const QByteArray &caption, const TFormPropertyInfo &property,
                                     const TFormValue &value, bool readOnly, QWidget *parent,
                                     const TFormClassRegistry &registry)
    : QDialog(parent), FRegistry(registry)
{
    setObjectName(QStringLiteral("CollectionEditor"));
    setWindowTitle(QStringLiteral("Editing %1").arg(QString::fromLatin1(caption)));
    // The property's type fixes the mode for the life of the dialog; Value relies on the same
    // flag.
    FStrings = registry.InheritsFrom(property.TypeName, "TStrings");
    auto *layout = new QVBoxLayout(this);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(!readOnly);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The string list branch returns early, so the item list, the table and the four buttons stay
    // null in this mode, just as FLines stays null for a collection.
    if (FStrings) {
        auto *label = new QLabel(QStringLiteral("&Lines:"), this);
        FLines = new QPlainTextEdit(this);
        FLines->setObjectName(QStringLiteral("Lines"));
        FLines->setAccessibleName(QStringLiteral("Lines"));
        FLines->setReadOnly(readOnly);
        label->setBuddy(FLines);
        QStringList lines;
        for (const TFormValue &item : value.Items)
            lines << ToUnicode(item.StringBytes());
        FLines->setPlainText(lines.join(QLatin1Char('\n')));
        layout->addWidget(label);
        layout->addWidget(FLines, 1);
        layout->addWidget(buttons);
        return;
    }

    // The property's own item class goes first; the one of its type's descriptor is used only when
    // the property names none.
    FItemClass = property.ItemClass;
    if (FItemClass.isEmpty())
        if (const TFormClassDescriptor *d = registry.Find(property.TypeName))
            FItemClass = d->ItemClass;
    // Only properties that can be typed into a cell become rows, so class, method and read-only
    // ones are left out. The position in FItemProperties is also the table row, which CellChanged
    // relies on.
    for (const TFormPropertyInfo &p : registry.Published(FItemClass))
        if (p.Kind != TFormTypeKind::tkClass && p.Kind != TFormTypeKind::tkMethod && !p.ReadOnly)
            FItemProperties << p;
    FCollection = value.CollectionItems;

    auto *row = new QHBoxLayout;
    FItems = new QListWidget(this);
    FItems->setObjectName(QStringLiteral("Items"));
    FItems->setAccessibleName(QStringLiteral("Items"));
    row->addWidget(FItems, 1);
    auto *side = new QVBoxLayout;
    // Takes the member pointer by reference, so one call both creates the button and stores it.
    const auto button = [&](QPushButton *&b, const QString &text, const QString &name) {
        b = new QPushButton(text, this);
        b->setObjectName(name);
        b->setAccessibleName(QString(text).remove(QLatin1Char('&')));
        b->setEnabled(!readOnly);
        side->addWidget(b);
    };
    button(FAdd, QStringLiteral("&Add"), QStringLiteral("btnAdd"));
    button(FDelete, QStringLiteral("&Delete"), QStringLiteral("btnDelete"));
    button(FUp, QStringLiteral("&Up"), QStringLiteral("btnUp"));
    button(FDown, QStringLiteral("Do&wn"), QStringLiteral("btnDown"));
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row, 1);

    FProperties = new QTableWidget(this);
    FProperties->setObjectName(QStringLiteral("ItemProperties"));
    FProperties->setAccessibleName(QStringLiteral("Item properties"));
    FProperties->setColumnCount(2);
    FProperties->setHorizontalHeaderLabels({QStringLiteral("Property"), QStringLiteral("Value")});
    FProperties->horizontalHeader()->setStretchLastSection(true);
    FProperties->verticalHeader()->hide();
    // The item list stays usable when read-only, so items can still be looked through; only typing
    // is turned off.
    if (readOnly)
        FProperties->setEditTriggers(QAbstractItemView::NoEditTriggers);
    layout->addWidget(FProperties, 1);
    layout->addWidget(buttons);

    connect(FAdd, &QPushButton::clicked, this, [this] {
        TFormCollectionItem item;
        // Only properties with an initial value are written into the new item; the others show
        // their default in the table without being stored.
        for (const TFormPropertyInfo &p : std::as_const(FItemProperties))
            if (!p.Initial.isEmpty())
                item.Properties.append({p.Name, ParseInspectorValue(p, QString::fromLatin1(p.Initial), FRegistry), {}});
        if (InitItem)
            InitItem(FCollection, item);
        FCollection.append(item);
        FillItems(int(FCollection.size()) - 1);
    });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        const int at = FItems->currentRow();
        if (at < 0)
            return;
        FCollection.removeAt(at);
        // Selects the item that moved into the gap, or the new last one: deleting row 2 of three
        // selects row 1, and deleting the only item gives min(0, -1) = -1, no selection.
        FillItems(std::min(at, int(FCollection.size()) - 1));
    });
    connect(FUp, &QPushButton::clicked, this, [this] { Move(-1); });
    connect(FDown, &QPushButton::clicked, this, [this] { Move(1); });
    connect(FItems, &QListWidget::currentRowChanged, this, [this] { ShowItem(); });
    connect(FProperties, &QTableWidget::cellChanged, this, &TCollectionEditor::CellChanged);
    // Comes after the widgets and connections are in place, since filling reaches both the list
    // and the table.
    FillItems(FCollection.isEmpty() ? -1 : 0);
}

void TCollectionEditor::FillItems(int select)
{
    FFilling = true;
    FItems->clear();
    for (int i = 0; i < FCollection.size(); ++i) {
        QString label = QStringLiteral("Item");
        // There is no break, so when an item has several of these properties, the last one stored
        // gives the label. An item with none of them reads "0 - Item" in first place.
        for (const TFormProperty &p : FCollection[i].Properties)
            if (p.Name == "Caption" || p.Name == "Text" || p.Name == "Title.Caption" || p.Name == "FieldName")
                label = InspectorText(p.Value);
        FItems->addItem(QStringLiteral("%1 - %2").arg(i).arg(label));
    }
    FFilling = false;
    FItems->setCurrentRow(select);
    // The list signals only when its current row changes, so the table is refreshed here as well;
    // otherwise it could keep the rows of a deleted item when nothing is selected.
    ShowItem();
}

void TCollectionEditor::ShowItem()
{
    if (FFilling)
        return;
    FFilling = true;
    const int at = FItems->currentRow();
    // Without a current item the table has no rows, and the loop below does not run.
    FProperties->setRowCount(at < 0 ? 0 : int(FItemProperties.size()));
    for (int r = 0; at >= 0 && r < FItemProperties.size(); ++r) {
        const TFormPropertyInfo &info = FItemProperties[r];
        auto *name = new QTableWidgetItem(QString::fromLatin1(info.Name));
        // Leaves out the editable flag, so only the value column can be typed into.
        name->setFlags(Qt::ItemIsEnabled);
        FProperties->setItem(r, 0, name);
        // A property the item does not store shows its default, or an empty cell when it has none;
        // a stored value replaces that text.
        QString text = info.HasDefault ? QString::fromLatin1(info.Default) : QString();
        for (const TFormProperty &p : FCollection[at].Properties)
            if (p.Name == info.Name)
                text = InspectorText(p.Value);
        FProperties->setItem(r, 1, new QTableWidgetItem(text));
    }
    FFilling = false;
}

void TCollectionEditor::CellChanged(int row, int column)
{
    const int at = FItems->currentRow();
    // Cells set by ShowItem raise this signal too, and FFilling keeps them from being stored as
    // edits.
    if (FFilling || column != 1 || at < 0 || row >= FItemProperties.size())
        return;
    const TFormPropertyInfo &info = FItemProperties[row];
    try {
        // Parsing comes before the item is touched, so a refused text throws while the old value
        // is still in place.
        const TFormValue value = ParseInspectorValue(info, FProperties->item(row, 1)->text(), FRegistry);
        QList<TFormProperty> &props = FCollection[at].Properties;
        // The old entry goes first, so a property is held at most once after an edit. A null value
        // is not appended, which takes the property out of the item; a changed one moves to the
        // end of its properties.
        props.removeIf([&](const TFormProperty &p) { return p.Name == info.Name; });
        if (value.Type != TFormValueType::fvNull)
            props.append({info.Name, value, {}});
    } catch (const ETolvanUserError &e) {
        if (OnError)
            OnError(e.message());
        else
            QMessageBox::warning(this, windowTitle(), e.message());
    }
    // Runs after success and refusal alike: it renews the label, which may come from the edited
    // property, and puts the stored value back in place of a refused text.
    FillItems(at);
}

void TCollectionEditor::Move(int by)
{
    const int at = FItems->currentRow();
    const int to = at + by;
    // The test of the current row is needed besides the range test: with no selection, moving by 1
    // would give -1 + 1 = 0, a valid target.
    if (at < 0 || to < 0 || to >= FCollection.size())
        return;
    FCollection.swapItemsAt(at, to);
    FillItems(to);
}

TFormValue TCollectionEditor::Value() const
{
    TFormValue value;
    if (FStrings) {
        value.Type = TFormValueType::fvList;
        const QString text = FLines->toPlainText();
        // Splitting an empty text would give one empty string, so an empty editor is answered as a
        // list without items. A line break at the end does count, as one more empty line.
        if (!text.isEmpty())
            for (const QString &line : text.split(QLatin1Char('\n')))
                value.Items << TFormValue::String(FromUnicode(line));
        return value;
    }
    value.Type = TFormValueType::fvCollection;
    value.CollectionItems = FCollection;
    return value;
}
