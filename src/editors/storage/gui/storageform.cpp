/*
 * Lets the user edit a storage through a tree of nodes and a stack of pages, working on a copy and
 * not on the storage itself. SetStorage makes the copy, builds the tree over it and fills the
 * storage page; after that each change of the current tree node saves the page being left into the
 * copy and loads the page of the new node. FLastNode names the node whose page is still to be
 * saved, and FLoading silences the handlers while code fills the controls or takes nodes out. Tree
 * nodes carry pointers into the copy, so a node has to go no later than the copy does. accept()
 * commits the copy together with the storage page's fields, and done() drops the tree and the copy
 * whichever way the dialog ends.
 */
#include "editors/storage/gui/storageform.h"

#include "editors/storage/gui/storagewidgets.h"
#include "platform/codepage.h"
#include "platform/gui/servertext.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Makes a flat list out of a tree widget: the root decoration is off because rows have no
// children, and the widget serves for its columns.
QTreeWidget *ListView(QWidget *parent, const char *name, const QString &caption, const QStringList &columns)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setAccessibleName(caption);
    list->setRootIsDecorated(false);
    list->setHeaderLabels(columns);
    list->setColumnWidth(0, 160);
    return list;
}

} // namespace

// The frame call supplies FTree and FPages, so it has to come before anything that uses them.
// BuildPages connects controls to ArmReference before the timer exists; this works because nothing
// changes those controls until SetStorage fills them.
TStorageForm::TStorageForm(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Storage Properties"));
    setObjectName(QStringLiteral("StorageForm"));
    BuildStorageDialogFrame(this, FTree, FPages, "btnOK", "btnCancel");
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    BuildPages();

    FReferenceTimer = new QTimer(this);
    FReferenceTimer->setObjectName(QStringLiteral("ReferenceChangeTimer"));
    FReferenceTimer->setSingleShot(true);
    // The timer is single-shot and each edit restarts it, so a burst of typing gives one update.
    // Edits at 0, 60 and 120 ms lead to a single timeout at about 220 ms.
    FReferenceTimer->setInterval(100);
    connect(FReferenceTimer, &QTimer::timeout, this, &TStorageForm::UpdateGlobalReference);

    // Only the new node is passed on. The node being left is taken from FLastNode instead of the
    // signal's second argument, so that a deletion can clear it and prevent a save into an item
    // that is gone.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { NodeChanged(current); });
    connect(FTree, &QWidget::customContextMenuRequested, this, [this](const QPoint &at) {
        // Make the clicked node current first, because New and Delete work on the current node. A
        // click on empty space keeps the present one.
        if (QTreeWidgetItem *node = FTree->itemAt(at))
            FTree->setCurrentItem(node);
        const int kind = NodeKind(FTree->currentItem());
        QMenu menu(this);
        menu.setObjectName(QStringLiteral("pmDataNodes"));
        menu.addAction(QStringLiteral("New"), this, &TStorageForm::NewNode)->setEnabled(kind > nkStorage);
        // Delete is also offered on the index group, where it empties the whole group. The data
        // group and the storage have no delete.
        menu.addAction(QStringLiteral("Delete"), this, &TStorageForm::DeleteNode)
            ->setEnabled(kind == nkDataNode || kind == nkIndexNode || kind == nkIndexNodes);
        menu.exec(FTree->viewport()->mapToGlobal(at));
    });
}

TStorageForm::~TStorageForm() = default;

void TStorageForm::BuildPages()
{
    // Pages are appended in call order, and NodeChanged finds them by node kind minus one. The
    // order of the blocks below therefore has to match the numbering of the kinds; moving or
    // inserting a page shows the wrong one for every kind after it.
    auto page = [this](const char *name) {
        auto *w = new QWidget(FPages);
        w->setObjectName(QString::fromLatin1(name));
        FPages->addWidget(w);
        return w;
    };
    // Page1: the storage.
    {
        QWidget *w = page("Page1");
        TFormRows rows(new QFormLayout(w));
        edtName = rows.Edit("edtName", QStringLiteral("Storage Name:"), true);
        cmbType = rows.List("cmbType", QStringLiteral("Storage Type:"), {});
        // The type is shown but cannot be changed; SetStorage puts the storage's present type in
        // as the single entry, and accept() reads it back from there.
        cmbType->setEnabled(false);
        MemoDescription = new QPlainTextEdit(w);
        rows.Row(MemoDescription, "MemoDescription", QStringLiteral("Description:"));
        auto *group = new QGroupBox(QStringLiteral(" Global Structure "), w);
        TFormRows g(new QFormLayout(group));
        edtData = g.Edit("edtData", QStringLiteral("Data Reference:"));
        edtIndex = g.Edit("edtIndex", QStringLiteral("Index Reference:"));
        edtCounter = g.Edit("edtCounter", QStringLiteral("Counter Reference:"));
        rows.Form()->addRow(group);
    }
    // Builds a page with a list, its caption and the New and Delete buttons. The list pointer is
    // taken by reference because the page creates the widget and stores it in the caller's member.
    auto listPage = [&](const char *name, QTreeWidget *&list, const char *listName, const QString &caption,
                        const QStringList &columns, const char *newName, const char *deleteName,
                        const std::function<void()> &deleteRow) {
        QWidget *w = page(name);
        auto *v = new QVBoxLayout(w);
        list = ListView(w, listName, AccessibleCaption(caption), columns);
        auto *label = new QLabel(caption, w);
        label->setBuddy(list);
        auto *h = new QHBoxLayout;
        QPushButton *add = NamedButton(w, newName, QStringLiteral("New"));
        QPushButton *del = NamedButton(w, deleteName, QStringLiteral("Delete"));
        h->addWidget(add);
        h->addWidget(del);
        h->addStretch();
        v->addWidget(label);
        v->addWidget(list);
        v->addLayout(h);
        connect(add, &QPushButton::clicked, this, &TStorageForm::NewNode);
        connect(del, &QPushButton::clicked, this, deleteRow);
        // A double click moves the tree to the node behind the row, and NodeChanged then opens
        // that node's page.
        connect(list, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem *row) {
            if (auto *node = RowNode(row))
                FTree->setCurrentItem(node);
        });
    };
    auto deleteRowOf = [this](QTreeWidget *&list) {
        // The list member is captured by reference, since the handler is made before listPage has
        // created the widget. The pointer is read at click time, when it is set.
        return [this, &list] {
            QTreeWidgetItem *row = list->currentItem();
            if (!row)
                return;
            auto *node = RowNode(row);
            // The group page has nothing for SavePage to store, so clearing this loses no edits.
            FLastNode = nullptr;
            DeleteTreeNode(node); // the list is filled again from the tree
        };
    };
    // Page2: the data nodes.
    listPage("Page2", listDataNodes, "listDataNodes", QStringLiteral("Data Nodes:"),
             {QStringLiteral("Name"), QStringLiteral("Value")}, "sbNew", "sbDelete", deleteRowOf(listDataNodes));
    // Page3: one data node.
    {
        QWidget *w = page("Page3");
        TFormRows rows(new QFormLayout(w));
        edtNodeName = rows.Edit("edtNodeName", QStringLiteral("Data Node Name:"));
        edtSubscript = rows.Edit("edtSubscript", QStringLiteral("Additional Subscript:"));
        auto *contents = new QGroupBox(QStringLiteral(" Data Node Contents "), w);
        auto *grid = new QFormLayout(contents);
        // The group keeps the three choices exclusive and gives one click signal for them.
        // ShowDataNodePage also uses it to switch exclusivity off for a moment.
        auto *radios = new QButtonGroup(this);
        auto radio = [&](const char *name, const QString &caption) {
            auto *r = new QRadioButton(caption, contents);
            r->setObjectName(QString::fromLatin1(name));
            r->setAccessibleName(AccessibleCaption(caption));
            radios->addButton(r);
            return r;
        };
        rbOne = radio("rbOne", QStringLiteral("One Property:"));
        cmbOne = new QComboBox(contents);
        cmbOne->setObjectName(QStringLiteral("cmbOne"));
        cmbOne->setAccessibleName(QStringLiteral("One Property"));
        grid->addRow(rbOne, cmbOne);
        rbArray = radio("rbArray", QStringLiteral("Array Property:"));
        cmbArray = new QComboBox(contents);
        cmbArray->setObjectName(QStringLiteral("cmbArray"));
        cmbArray->setAccessibleName(QStringLiteral("Array Property"));
        grid->addRow(rbArray, cmbArray);
        rbSeveral = radio("rbSeveral", QStringLiteral("Several Properties:"));
        clbSeveral = new QListWidget(contents);
        clbSeveral->setObjectName(QStringLiteral("clbSeveral"));
        clbSeveral->setAccessibleName(QStringLiteral("Several Properties"));
        auto *upDown = new QVBoxLayout;
        QPushButton *up = NamedButton(contents, "sbUp", QStringLiteral("Up"));
        QPushButton *down = NamedButton(contents, "sbDown", QStringLiteral("Down"));
        upDown->addWidget(up);
        upDown->addWidget(down);
        upDown->addStretch();
        auto *several = new QHBoxLayout;
        several->addWidget(clbSeveral);
        several->addLayout(upDown);
        grid->addRow(rbSeveral, several);
        rows.Form()->addRow(contents);
        auto *reference = new QGroupBox(QStringLiteral(" Global Reference "), w);
        lblGlobalReference = new QLabel(reference);
        lblGlobalReference->setObjectName(QStringLiteral("lblGlobalReference"));
        lblGlobalReference->setTextInteractionFlags(Qt::TextSelectableByMouse);
        (new QVBoxLayout(reference))->addWidget(lblGlobalReference);
        rows.Form()->addRow(reference);
        connect(up, &QPushButton::clicked, this, [this] { MoveSeveral(-1); });
        connect(down, &QPushButton::clicked, this, [this] { MoveSeveral(1); });
        // Each input that can alter the global reference arms the timer. These signals also fire
        // while a page is being filled, and ArmReference ignores them then.
        connect(edtSubscript, &QLineEdit::textChanged, this, &TStorageForm::ArmReference);
        connect(radios, &QButtonGroup::buttonClicked, this, &TStorageForm::ArmReference);
        connect(cmbOne, &QComboBox::currentIndexChanged, this, &TStorageForm::ArmReference);
        connect(cmbArray, &QComboBox::currentIndexChanged, this, &TStorageForm::ArmReference);
        connect(clbSeveral, &QListWidget::itemChanged, this, &TStorageForm::ArmReference);
        // textEdited reports typing only, not setText, so loading a page does not write captions.
        // The tree caption follows each keystroke, while the name in the working copy changes when
        // SavePage runs.
        connect(edtNodeName, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (NodeKind(FTree->currentItem()) == nkDataNode)
                FTree->currentItem()->setText(0, text);
        });
    }
    // Page4: one index node.
    {
        QWidget *w = page("Page4");
        TFormRows rows(new QFormLayout(w));
        edtIndexName = rows.Edit("edtIndexName", QStringLiteral("Name:"));
        edtIndexLocation = rows.Edit("edtIndexLocation", QStringLiteral("Location:"));
        connect(edtIndexName, &QLineEdit::textEdited, this, [this](const QString &text) {
            if (NodeKind(FTree->currentItem()) == nkIndexNode)
                FTree->currentItem()->setText(0, text);
        });
    }
    // Page5: the index nodes.
    listPage("Page5", lvIndex, "lvIndex", QStringLiteral("Index Nodes:"),
             {QStringLiteral("Name"), QStringLiteral("Location")}, "snNewIndex", "sbDelIndex", deleteRowOf(lvIndex));
}

// Creating the item with a parent also appends it there; without a parent it becomes a top-level
// node. Item is the part of the working copy that the node stands for, and is empty for the two
// groups.
QTreeWidgetItem *TStorageForm::AddTreeNode(QTreeWidgetItem *Parent, TNodeKind Kind, const QByteArray &Caption,
                                           TStorageNodeTarget Item)
{
    auto *node =
        Parent ? new QTreeWidgetItem(Parent, {ToUnicode(Caption)}) : new QTreeWidgetItem(FTree, {ToUnicode(Caption)});
    SetNodeData(node, int(Kind), Item);
    return node;
}

// Starts a new editing session and can be called again for another storage. FLoading is set and
// FLastNode cleared before the tree is emptied, so that the change signals from clearing neither
// save a page nor touch deleted nodes. The old tree goes before the old copy it points into.
void TStorageForm::SetStorage(TStorageDefinition &Storage, const QList<TStoragePropertyChoice> &Properties,
                              bool SingleProperties)
{
    FLoading = true;
    FLastNode = nullptr;
    FTree->clear();
    FWork.reset();
    FWork = std::make_unique<TStorageWorkingCopy>(Storage);
    TStorageDefinition &copy = FWork->Copy();
    FRootNode = AddTreeNode(nullptr, nkStorage, copy.Name, &copy);
    FDataNodesNode = AddTreeNode(FRootNode, nkDataNodes, "Data Nodes", {});
    FIndexNodesNode = AddTreeNode(FRootNode, nkIndexNodes, "Index Nodes", {});
    // Nodes keep the addresses of these elements, so the loop must run by reference, and the
    // containers must not move elements while the tree is alive, even when others are added or
    // removed.
    for (TStorageDataDefinition &d : copy.Data)
        AddTreeNode(FDataNodesNode, nkDataNode, d.Name, &d);
    for (TStorageIndexDefinition &i : copy.Indices)
        AddTreeNode(FIndexNodesNode, nkIndexNode, i.Name, &i);
    FTree->expandAll();

    edtName->setText(ToUnicode(copy.Name));
    cmbType->clear();
    cmbType->addItem(ToUnicode(copy.Type));
    cmbType->setCurrentIndex(0);
    MemoDescription->setPlainText(ToUnicode(copy.Description));
    edtData->setText(ToUnicode(copy.DataLocation));
    edtIndex->setText(ToUnicode(copy.IndexLocation));
    edtCounter->setText(ToUnicode(copy.IdLocation));

    FChoices = SplitPropertyChoices(Properties);
    cmbOne->clear();
    cmbArray->clear();
    for (const QByteArray &n : FChoices.One)
        cmbOne->addItem(ToUnicode(n));
    for (const QByteArray &n : FChoices.Array)
        cmbArray->addItem(ToUnicode(n));
    // Without SingleProperties the One and Array choices are greyed out, which leaves Several as
    // the choice the user can make. The casts give the initializer list one common type.
    for (QWidget *w : {static_cast<QWidget *>(rbOne), static_cast<QWidget *>(rbArray), static_cast<QWidget *>(cmbOne),
                       static_cast<QWidget *>(cmbArray)})
        w->setEnabled(SingleProperties);
    FLoading = false;
    FTree->setCurrentItem(FRootNode);
    // Selecting the root sends no signal if it is already current, so the first page is also set
    // directly.
    FPages->setCurrentIndex(0);
}

// Saves the page being left, then loads the one for Current. The save has to come first: the node
// pages reuse the same controls for each node of a kind, so going from one data node to another
// would otherwise overwrite unsaved input.
void TStorageForm::NodeChanged(QTreeWidgetItem *Current)
{
    if (FLoading || !Current)
        return;
    SavePage(FLastNode);
    FLastNode = Current;
    const int kind = NodeKind(Current);
    // Filling the controls fires their change signals; the flag keeps ArmReference from treating
    // those as edits.
    FLoading = true;
    switch (kind) {
    case nkDataNodes:
        FillDataNodeList();
        break;
    case nkIndexNodes:
        FillIndexNodeList();
        break;
    case nkIndexNode: {
        const auto *node = NodeItem<TStorageIndexDefinition>(Current);
        edtIndexName->setText(ToUnicode(node->Name));
        edtIndexLocation->setText(ToUnicode(node->Location));
        break;
    }
    case nkDataNode:
        ShowDataNodePage(*NodeItem<TStorageDataDefinition>(Current));
        break;
    default:
        break;
    }
    FLoading = false;
    // Kinds count from one and page indexes from zero, so a node of kind 3 shows the page at index
    // 2.
    FPages->setCurrentIndex(kind - 1);
    // This has to wait until FLoading is off, as the update returns early while loading. The
    // direct call shows the reference at once, without the timer's delay.
    if (kind == nkDataNode)
        UpdateGlobalReference();
}

// Fills the data node page from the node and the properties allowed for Several. NodeChanged calls
// it with FLoading set, which the signals raised here depend on.
void TStorageForm::ShowDataNodePage(const TStorageDataDefinition &Node)
{
    const TDataNodePage page = ShowDataNode(Node, FChoices.Several);
    edtNodeName->setText(ToUnicode(page.Name));
    edtSubscript->setText(ToUnicode(page.Subscript));
    ShowChoice(cmbOne, page.One);
    ShowChoice(cmbArray, page.Array);
    clbSeveral->clear();
    for (const TSeveralEntry &e : page.Several) {
        auto *item = new QListWidgetItem(ToUnicode(e.Name), clbSeveral);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(e.Checked ? Qt::Checked : Qt::Unchecked);
    }
    // Stays null when the node has no contents, and then none of the three buttons ends up
    // checked.
    QRadioButton *chosen = page.Contents == TDataNodeContents::OneProperty ? rbOne
        : page.Contents == TDataNodeContents::ArrayProperty                ? rbArray
        : page.Contents == TDataNodeContents::SeveralProperties            ? rbSeveral
                                                                           : nullptr;
    // An exclusive group refuses to uncheck its checked button, so a node without contents would
    // keep the previous node's choice. Exclusivity is off just while the three states are set.
    rbOne->group()->setExclusive(false);
    for (QRadioButton *r : {rbOne, rbArray, rbSeveral})
        r->setChecked(r == chosen);
    rbOne->group()->setExclusive(true);
}

// Writes the controls of Node's page into the working copy and refreshes the tree caption from the
// stored name. Only index nodes and data nodes are handled; the storage page is read in accept(),
// and the group pages hold nothing to save. The controls must still show Node when this is called.
void TStorageForm::SavePage(QTreeWidgetItem *Node)
{
    const int kind = NodeKind(Node);
    if (kind == nkIndexNode) {
        auto *index = NodeItem<TStorageIndexDefinition>(Node);
        index->Name = ServerTextOf(edtIndexName->text(), QStringLiteral("Name"));
        index->Location = ServerTextOf(edtIndexLocation->text(), QStringLiteral("Location"));
        Node->setText(0, ToUnicode(index->Name));
    } else if (kind == nkDataNode) {
        TDataNodePage page;
        page.Name = ServerTextOf(edtNodeName->text(), QStringLiteral("Data Node Name"));
        page.Subscript = ServerTextOf(edtSubscript->text(), QStringLiteral("Additional Subscript"));
        // With no button checked the contents are None, the counterpart of the null choice in
        // ShowDataNodePage.
        page.Contents = rbOne->isChecked() ? TDataNodeContents::OneProperty
            : rbArray->isChecked()         ? TDataNodeContents::ArrayProperty
            : rbSeveral->isChecked()       ? TDataNodeContents::SeveralProperties
                                           : TDataNodeContents::None;
        page.One = ChoiceValue(cmbOne, QStringLiteral("One Property"));
        page.Array = ChoiceValue(cmbArray, QStringLiteral("Array Property"));
        // Unchecked rows are passed on too, in their displayed order, so the order the user made
        // with Up and Down reaches SaveDataNode.
        for (int i = 0; i < clbSeveral->count(); ++i)
            page.Several.append(
                {FromUnicode(clbSeveral->item(i)->text()), clbSeveral->item(i)->checkState() == Qt::Checked});
        auto *node = NodeItem<TStorageDataDefinition>(Node);
        SaveDataNode(*node, page);
        Node->setText(0, ToUnicode(node->Name));
    }
}

// Starts the delay, or starts it over if it is already running.
void TStorageForm::ArmReference()
{
    if (!FLoading)
        FReferenceTimer->start();
}

// Shows the global reference for the current data node. It runs from the timer and straight from
// NodeChanged; stopping the timer first keeps a pending timeout from repeating the work.
void TStorageForm::UpdateGlobalReference()
{
    FReferenceTimer->stop();
    QTreeWidgetItem *current = FTree->currentItem();
    if (FLoading || !current || !FWork)
        return;
    // The reference is worked out from the working copy, not from the controls, so the page's
    // input has to be stored there first.
    SavePage(FLastNode);
    if (NodeKind(current) == nkDataNode)
        lblGlobalReference->setText(
            ToUnicode(GlobalReference(FWork->Copy(), *NodeItem<TStorageDataDefinition>(current))));
}

// Builds the rows from the tree's children, so they follow the tree's order. Each row remembers
// its tree node, which double click and Delete use; the list must be filled again after a node is
// deleted, before its row is used.
void TStorageForm::FillDataNodeList()
{
    listDataNodes->clear();
    for (int i = 0; i < FDataNodesNode->childCount(); ++i) {
        QTreeWidgetItem *node = FDataNodesNode->child(i);
        const auto *d = NodeItem<TStorageDataDefinition>(node);
        auto *row = new QTreeWidgetItem(listDataNodes, {ToUnicode(d->Name), ToUnicode(DataNodeValueText(*d))});
        SetRowNode(row, node);
    }
}

void TStorageForm::FillIndexNodeList()
{
    lvIndex->clear();
    for (int i = 0; i < FIndexNodesNode->childCount(); ++i) {
        QTreeWidgetItem *node = FIndexNodesNode->child(i);
        const auto *x = NodeItem<TStorageIndexDefinition>(node);
        auto *row = new QTreeWidgetItem(lvIndex, {ToUnicode(x->Name), ToUnicode(x->Location)});
        SetRowNode(row, node);
    }
}

// Adds a node to the group the current node belongs to, so it works from the group as well as from
// one of its members. On the storage node it does nothing.
void TStorageForm::NewNode()
{
    // done() removes the group nodes along with the copy, so without a copy there is nothing to
    // add to.
    if (!FWork)
        return;
    const int kind = NodeKind(FTree->currentItem());
    QTreeWidgetItem *node = nullptr;
    if (kind == nkDataNodes || kind == nkDataNode) {
        TStorageDataDefinition *d = AddDataNode(FWork->Copy());
        node = AddTreeNode(FDataNodesNode, nkDataNode, d->Name, d);
    } else if (kind == nkIndexNodes || kind == nkIndexNode) {
        TStorageIndexDefinition *x = AddIndexNode(FWork->Copy());
        node = AddTreeNode(FIndexNodesNode, nkIndexNode, x->Name, x);
    }
    if (node) {
        node->parent()->setExpanded(true);
        // Making the new node current runs NodeChanged, which saves the page being left and opens
        // the new node's page.
        FTree->setCurrentItem(node);
    }
}

// Removes Node's item from the working copy, then the node itself. Callers clear FLastNode
// beforehand; the storage and the data group are left alone.
void TStorageForm::DeleteTreeNode(QTreeWidgetItem *Node)
{
    if (!Node || !FWork)
        return;
    TStorageDefinition &copy = FWork->Copy();
    switch (NodeKind(Node)) {
    case nkDataNode:
        copy.Data.Remove(NodeItem<TStorageDataDefinition>(Node));
        break;
    case nkIndexNode:
        copy.Indices.Remove(NodeItem<TStorageIndexDefinition>(Node));
        break;
    case nkIndexNodes:
        // The group stays, so that index nodes can be added again.
        copy.Indices.Clear();
        // takeChildren detaches the nodes without deleting them, so they are deleted here. The
        // list is then filled again because its rows still refer to them.
        qDeleteAll(Node->takeChildren());
        FillIndexNodeList();
        return;
    default:
        return;
    }
    // Deleting the current node makes the tree pick another one and signal it. The flag holds that
    // back until the node is completely gone.
    FLoading = true;
    delete Node;
    FLoading = false;
    FLastNode = nullptr;
    // Runs the held-back change by hand. After a delete from a list page the group is still
    // current, so this refills its list; after a delete of the current node it shows the node the
    // tree chose instead.
    NodeChanged(FTree->currentItem());
}

void TStorageForm::DeleteNode()
{
    // The page on display belongs to the node about to go, so it must not be saved any more.
    FLastNode = nullptr;
    DeleteTreeNode(FTree->currentItem());
}

// Moves the selected row by Step, -1 for up and 1 for down. With three rows, row 0 can move to 1,
// but row 2 cannot move to 3; no selection gives row -1, which is refused even though -1 + 1 is a
// valid target.
void TStorageForm::MoveSeveral(int Step)
{
    const int row = clbSeveral->currentRow();
    const int to = row + Step;
    if (row < 0 || to < 0 || to >= clbSeveral->count())
        return;
    // takeItem hands over ownership and insertItem gives it back to the list. Because the target
    // index is applied after the removal, moving A down in A, B, C leaves B, C and inserts at 1,
    // giving B, A, C.
    QListWidgetItem *item = clbSeveral->takeItem(row);
    clbSeveral->insertItem(to, item);
    clbSeveral->setCurrentRow(to);
    // Moving a row changes no item data, so itemChanged does not report it and the timer has to be
    // armed here.
    ArmReference();
}

// Stores the page still open, gathers the storage page's fields and commits both to the storage.
// The commit has to precede QDialog::accept(), which calls done() and so discards the working
// copy.
void TStorageForm::accept()
{
    if (!FWork)
        return QDialog::accept();
    SavePage(FLastNode);
    TStorageHeader header;
    header.Name = ServerTextOf(edtName->text(), QStringLiteral("Storage Name"));
    header.Type = ServerTextOf(cmbType->currentText(), QStringLiteral("Storage Type"));
    header.Description = ServerTextOf(MemoDescription->toPlainText(), QStringLiteral("Description"));
    header.DataLocation = ServerTextOf(edtData->text(), QStringLiteral("Data Reference"));
    header.IndexLocation = ServerTextOf(edtIndex->text(), QStringLiteral("Index Reference"));
    header.IdLocation = ServerTextOf(edtCounter->text(), QStringLiteral("Counter Reference"));
    CommitStorageForm(*FWork, header);
    QDialog::accept();
}

// Both OK and Cancel end here, as does closing the window, so this is the one place for cleaning
// up. After a cancel the copy is dropped without a commit.
void TStorageForm::done(int Result)
{
    FReferenceTimer->stop();
    FLastNode = nullptr;
    // Clearing the tree can signal a change of current node, which must not load a page now. The
    // tree is emptied before the copy is released because its nodes point into it.
    FLoading = true;
    FTree->clear();
    FLoading = false;
    FWork.reset();
    QDialog::done(Result);
}
