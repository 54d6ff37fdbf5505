/*
 * Provides the pieces the storage dialogs and the storage page build on: combo boxes that can show
 * values outside their list, links kept in tree items, the common dialog frame and grid setup.
 * ShowChoice and ChoiceValue are a pair, as are the setters and getters of the item data, which
 * use separate roles in column 0 and so do not overwrite one another.
 */
#include "editors/storage/gui/storagewidgets.h"

#include "platform/codepage.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/servertext.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {
// Marks the entry a stored value outside the list added; it goes when the next value is shown.
constexpr int kExtraRole = Qt::UserRole + 7;
} // namespace

// With entries A and B, showing X appends it as index 2 and marks it; showing B next removes X and
// selects index 1. An empty value without an entry selects nothing, which ChoiceValue reads back
// as empty.
void ShowChoice(QComboBox *Box, const QByteArray &Value)
{
    // Runs backwards because removing an entry shifts the ones after it.
    for (int i = Box->count() - 1; i >= 0; --i)
        if (Box->itemData(i, kExtraRole).toBool())
            Box->removeItem(i);
    const QString text = ToUnicode(Value);
    int index = Box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (index < 0 && !text.isEmpty()) {
        Box->addItem(text);
        index = Box->count() - 1;
        Box->setItemData(index, true, kExtraRole);
    }
    Box->setCurrentIndex(index);
}

QByteArray ChoiceValue(const QComboBox *Box, const QString &What)
{
    return Box->currentIndex() < 0 ? QByteArray() : ServerTextOf(Box->currentText(), What);
}

void SetNodeData(QTreeWidgetItem *Node, int Kind, TStorageNodeTarget Item)
{
    Node->setData(0, Qt::UserRole, Kind);
    Node->setData(0, Qt::UserRole + 1, QVariant::fromValue(Item));
}

// A null node gives a default target, so callers may pass the current item unchecked.
TStorageNodeTarget NodeTarget(const QTreeWidgetItem *Node)
{
    return Node ? Node->data(0, Qt::UserRole + 1).value<TStorageNodeTarget>() : TStorageNodeTarget();
}

// Stores the bare address without owning the node. Once the node is deleted the row must be
// dropped or set again before RowNode is used.
void SetRowNode(QTreeWidgetItem *Row, QTreeWidgetItem *Node)
{
    Row->setData(0, Qt::UserRole + 2, QVariant::fromValue(reinterpret_cast<quintptr>(Node)));
}

QTreeWidgetItem *RowNode(const QTreeWidgetItem *Row)
{
    return Row ? reinterpret_cast<QTreeWidgetItem *>(Row->data(0, Qt::UserRole + 2).value<quintptr>()) : nullptr;
}

// Hands the tree and the pages back through the references; the dialog owns them as their parent.
// It must not have a layout yet, since one is installed here.
void BuildStorageDialogFrame(QDialog *Dialog, QTreeWidget *&Tree, QStackedWidget *&Pages, const char *OkName,
                             const char *CancelName)
{
    Tree = new QTreeWidget(Dialog);
    Tree->setObjectName(QStringLiteral("treeStorage"));
    Tree->setAccessibleName(QStringLiteral("Storage"));
    Tree->setHeaderHidden(true);
    Tree->setMinimumWidth(180);
    Pages = new QStackedWidget(Dialog);
    Pages->setObjectName(QStringLiteral("NB"));
    auto *buttons = new QDialogButtonBox(Dialog);
    QPushButton *ok = buttons->addButton(QStringLiteral("&OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QString::fromLatin1(OkName));
    ok->setDefault(true);
    buttons->addButton(QStringLiteral("&Cancel"), QDialogButtonBox::RejectRole)
        ->setObjectName(QString::fromLatin1(CancelName));
    // accept and reject are virtual, so a dialog's own override runs when the button is pressed.
    QObject::connect(buttons, &QDialogButtonBox::accepted, Dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, Dialog, &QDialog::reject);
    auto *h = new QHBoxLayout;
    h->addWidget(Tree);
    h->addWidget(Pages, 1);
    auto *v = new QVBoxLayout(Dialog);
    v->addLayout(h);
    v->addWidget(buttons);
}

void PrepareGrid(QTableWidget *Grid)
{
    Grid->verticalHeader()->hide();
    Grid->setCornerButtonEnabled(false);
    // The corner button has no accessor and is found among the child buttons. The search takes in
    // all descendants, so call this before putting buttons into cells.
    for (QAbstractButton *corner : Grid->findChildren<QAbstractButton *>())
        corner->setAccessibleName(QStringLiteral("Select all"));
}
