#pragma once

// Small pieces the storage page and the two storage dialogs share.

#include "classmodel/storagedefinitions.h"
#include "platform/gui/controlhelpers.h"
#include "platform/gui/formrows.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <QTreeWidgetItem>

#include <variant>

class QComboBox;
class QDialog;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// Shows a stored value in a drop-down list: the entry equal to it (exact case), or, for a value
// the list does not hold, an extra entry with the value, so that it is shown and written back
// as it was. An empty value without an empty entry shows no selection.
void ShowChoice(QComboBox *Box, const QByteArray &Value);
// The value a drop-down list stands for (the text of its entry, empty without one).
QByteArray ChoiceValue(const QComboBox *Box, const QString &What);

// The frame both storage dialogs share: the tree ("treeStorage") on the left, the stack of
// pages beside it, OK (the default) and Cancel below.
void BuildStorageDialogFrame(QDialog *Dialog, QTreeWidget *&Tree, QStackedWidget *&Pages, const char *OkName,
                             const char *CancelName);

// A grid of the storage editors: no row header, and no corner button (named all the same).
void PrepareGrid(QTableWidget *Grid);


// The model item a node of a storage dialog's tree stands for, typed: a node asked for an item
// of another type answers none.
using TStorageNodeTarget =
    std::variant<std::monostate, TStorageDefinition *, TStorageDataDefinition *, TStorageIndexDefinition *,
                 TSQLDefinition *, TSQLMapDefinition *, TSQLMapDataDefinition *, TSQLMapSubscriptDefinition *,
                 TSQLMapRowIdSpecDefinition *>;

// The tree of a storage dialog: every node carries its kind (also the number of its page) and
// the model item it stands for.
void SetNodeData(QTreeWidgetItem *Node, int Kind, TStorageNodeTarget Item);
inline int NodeKind(const QTreeWidgetItem *Node) { return Node ? Node->data(0, Qt::UserRole).toInt() : 0; }
TStorageNodeTarget NodeTarget(const QTreeWidgetItem *Node);
template <class T>
T *NodeItem(const QTreeWidgetItem *Node)
{
    const TStorageNodeTarget target = NodeTarget(Node);
    T *const *item = std::get_if<T *>(&target);
    return item ? *item : nullptr;
}
// A list row that stands for a tree node, and the node it stands for.
void SetRowNode(QTreeWidgetItem *Row, QTreeWidgetItem *Node);
QTreeWidgetItem *RowNode(const QTreeWidgetItem *Row);

