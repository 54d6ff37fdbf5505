#pragma once

// The rules of the "Storage Properties" dialog that need no window: which properties each
// choice offers, a data node's page and its write-back, the global reference a node describes,
// new nodes and the OK step.

#include "classmodel/storagedefinitions.h"
#include "editors/storage/storagerules.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>

class TStorageWorkingCopy;

// The value that marks the class name inside a list node; not a property.
inline const QByteArray kClassNameValue = QByteArrayLiteral("%%CLASSNAME");

// The choices of a data node's page, from the property list in its order: one-property and
// several-properties take plain, "list" and "characterstream" properties; the array choice
// takes "array" ones; "binarystream" ones are offered nowhere.
struct TDataNodeChoices
{
    QByteArrayList One;
    QByteArrayList Array;
    QByteArrayList Several;
};
TDataNodeChoices SplitPropertyChoices(const QList<TStoragePropertyChoice> &Properties);

enum class TDataNodeContents { None, OneProperty, ArrayProperty, SeveralProperties };

struct TSeveralEntry
{
    QByteArray Name;
    bool Checked = false;
    bool operator==(const TSeveralEntry &) const = default;
};

// What the data node page shows and what the user left on it.
struct TDataNodePage
{
    QByteArray Name;
    QByteArray Subscript;
    TDataNodeContents Contents = TDataNodeContents::None;
    QByteArray One; // the one-property choice (empty: none)
    QByteArray Array; // the array-property choice (empty: none)
    QList<TSeveralEntry> Several; // in the order shown
};

// The page of a data node. A list node's stored values come first, checked and in their stored
// order (the class-name marker among them, unknown names left out); the other properties follow
// unchecked in their list order.
TDataNodePage ShowDataNode(const TStorageDataDefinition &Node, const QByteArrayList &SeveralChoices);
// Writes the page back: several properties become one value per checked entry numbered 1, 2 ...
// With no contents chosen the structure and attribute stay.
void SaveDataNode(TStorageDataDefinition &Node, const TDataNodePage &Page);

// The data global's node as the storage describes it, e.g. "^G(1,ID,2)=Name"; empty when the
// storage has no data location.
QByteArray GlobalReference(const TStorageDefinition &Storage, const TStorageDataDefinition &Node);
// The "Value" column of the data node list: the attribute of a node or subnode, "$LB(a,b)" for a
// list node.
QByteArray DataNodeValueText(const TStorageDataDefinition &Node);

// A new data node (structure "node") and a new index node, each with a name no sibling uses.
TStorageDataDefinition *AddDataNode(TStorageDefinition &Storage);
TStorageIndexDefinition *AddIndexNode(TStorageDefinition &Storage);

// The storage page of the dialog.
struct TStorageHeader
{
    QByteArray Name;
    QByteArray Type;
    QByteArray Description;
    QByteArray DataLocation;
    QByteArray IndexLocation;
    QByteArray IdLocation;
};
TStorageHeader StorageHeaderOf(const TStorageDefinition &Storage);
// OK: the header into the copy, then the copy into the edited storage.
void CommitStorageForm(TStorageWorkingCopy &Work, const TStorageHeader &Header);
