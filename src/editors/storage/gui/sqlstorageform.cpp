/*
 * Edits one storage definition through a tree of nodes and a stack of pages, on a working copy
 * until OK. SetStorage has to run first: it makes the copy and builds the tree, whose nodes below
 * the root point into that copy. A change of the current node saves the page being left into its
 * item, then fills and raises the page of the new one, while grid cells are written as they are
 * edited. accept saves the last page and commits; done drops the tree and the copy for either
 * answer. FLoading marks the times when code, not the user, changes the controls.
 */
#include "editors/storage/gui/sqlstorageform.h"

#include "editors/lexers/objectscriptlexer.h"
#include "editors/storage/gui/storagewidgets.h"
#include "platform/codepage.h"
#include "platform/gui/codeeditor.h"
#include "platform/gui/messageboxes.h"
#include "platform/gui/servertext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <tuple>

namespace {

// Reads a line edit as server bytes. The accessible name goes along as the field's caption, in the
// place where the direct calls of ServerTextOf pass a literal one.
QByteArray T(const QLineEdit *edit) { return ServerTextOf(edit->text(), edit->accessibleName()); }

} // namespace

// The widgets of all pages, gathered so that the loading and saving code can reach them by name.
// The pointers own nothing: the widgets belong to their Qt parents. BuildPages has to set them
// before a page is filled or saved.
struct TSQLStorageForm::TControls
{
    // Page1
    QLineEdit *edtName, *DataLocation, *IndexLocation, *StreamLocation, *DefaultData, *IdExpression, *IdLocation;
    QComboBox *cmbType;
    QPlainTextEdit *MemoDescription;
    QCheckBox *Final;
    QWidget *Panel6, *Panel7, *Panel8;
    // Page2
    QComboBox *cmbStorageType, *cmbNodeStructure;
    QLineEdit *Global, *TableNumber, *RowIdName, *BindingIdExpression;
    QLineEdit *SqlChildSub, *SqlIdExpression, *SqlRowIdName, *SqlRowIdProperty, *SqlTableNumber, *State;
    // Page3
    QLineEdit *MapName, *MapGlobal, *PopulationPct, *PopulationType;
    QComboBox *cmbMType, *cmbMNodeStructure;
    // List pages, by the kind of their group node
    QTreeWidget *lstData, *lstSubscripts, *lstRowId, *lstMaps;
    // Page5
    QComboBox *cmbDName;
    QLineEdit *DataNode, *DataDelimiter, *Piece;
    QCheckBox *cbUseRetreivalCode;
    TCodeEditor *mwRetreivalCode;
    // Page7
    QLineEdit *SubName, *Expression, *SubDelimiter, *StartValue, *StopExpression, *StopValue;
    QLineEdit *DataAccess, *LoopInitValue, *NullMarker;
    QComboBox *cmbSAccessType;
    TCodeEditor *mweNextCode;
    QTableWidget *grdInvCond, *grdAccessvars;
    // This can differ from the tree's current node, because it is kept when another kind of page
    // comes up. It has to be cleared before the node it points to is deleted.
    QTreeWidgetItem *GridSubscriptNode = nullptr; // the subscript the grids show
    // Page9
    QLineEdit *RowName, *Field, *RowExpression;

    // Gives the list widget for a group node's kind, and null for the other kinds. DeleteItem
    // relies on that null to do nothing when the current node has no list.
    QTreeWidget *ListOf(int groupKind) const
    {
        switch (groupKind) {
        case nkDataGroup:
            return lstData;
        case nkSubscriptGroup:
            return lstSubscripts;
        case nkRowIdGroup:
            return lstRowId;
        case nkMaps:
            return lstMaps;
        }
        return nullptr;
    }
};

// The frame comes first because BuildPages adds its pages to FPages. The tree is connected last,
// when each control that NodeChanged may touch exists.
TSQLStorageForm::TSQLStorageForm(QWidget *parent) : QDialog(parent), C(std::make_unique<TControls>())
{
    setWindowTitle(QStringLiteral("SQL Storage Editor"));
    setObjectName(QStringLiteral("SQLStorageForm"));
    BuildStorageDialogFrame(this, FTree, FPages, "OK", "Cancel");
    BuildPages();
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) { NodeChanged(current); });
}

// Defined here, where TControls is a complete type, because the unique_ptr needs that to delete
// it.
TSQLStorageForm::~TSQLStorageForm() = default;

void TSQLStorageForm::BuildPages()
{
    TControls &c = *C;
    // The number only names the page; its place in the stack comes from the order of the calls.
    // The pages are therefore made strictly from 1 to 10, which puts Page4 at index 3. NodeChanged
    // counts on this when it turns a node kind into an index, so a new page cannot be put in
    // between without renumbering the kinds.
    auto page = [this](int number) {
        auto *w = new QWidget(FPages);
        w->setObjectName(QStringLiteral("Page%1").arg(number));
        FPages->addWidget(w);
        return w;
    };
    // Nests a form in a widget of its own, so that a whole block of rows can be shown or hidden at
    // once by server version. The caller gets the inner layout and finds the panel again as that
    // layout's parentWidget.
    auto panel = [](QWidget *parent, QFormLayout *form, const char *name) {
        auto *p = new QWidget(parent);
        p->setObjectName(QString::fromLatin1(name));
        form->addRow(p);
        auto *f = new QFormLayout(p);
        f->setContentsMargins(0, 0, 0, 0);
        return f;
    };
    auto code = [this](QWidget *parent, const char *name, const QString &caption) {
        auto *editor = new TCodeEditor(parent);
        editor->setObjectName(QString::fromLatin1(name));
        editor->setAccessibleName(caption);
        editor->setLexer(new TObjectScriptLexer(editor));
        editor->setMinimumHeight(80);
        return editor;
    };
    // Page1: the storage.
    {
        QWidget *w = page(1);
        TFormRows rows(new QFormLayout(w));
        c.edtName = rows.Edit("edtName", QStringLiteral("Storage Name:"), true);
        c.cmbType = rows.List("cmbType", QStringLiteral("Storage Type:"), {});
        // The type is for display: the list is disabled, and accept collects neither the name nor
        // the type.
        c.cmbType->setEnabled(false);
        c.MemoDescription = new QPlainTextEdit(w);
        rows.Row(c.MemoDescription, "MemoDescription", QStringLiteral("Description:"));
        TFormRows p6(panel(w, rows.Form(), "Panel6"));
        c.Panel6 = p6.Form()->parentWidget();
        c.DataLocation = p6.Edit("DataLocation", QStringLiteral("Data Location:"));
        c.IndexLocation = p6.Edit("IndexLocation", QStringLiteral("Index Location:"));
        c.StreamLocation = p6.Edit("StreamLocation", QStringLiteral("Stream Location:"));
        c.DefaultData = p6.Edit("DefaultData", QStringLiteral("Default Data:"));
        c.IdExpression = p6.Edit("IdExpression", QStringLiteral("Id Expression:"));
        c.IdLocation = p6.Edit("IdLocation", QStringLiteral("Id Location:"));
        c.Final = new QCheckBox(QStringLiteral("Final"), c.Panel6);
        c.Final->setObjectName(QStringLiteral("Final"));
        c.Final->setAccessibleName(QStringLiteral("Final"));
        p6.Form()->addRow(QString(), c.Final);
    }
    // Page2: the SQL binding.
    {
        QWidget *w = page(2);
        auto *form = new QFormLayout(w);
        TFormRows p7(panel(w, form, "Panel7"));
        c.Panel7 = p7.Form()->parentWidget();
        c.cmbStorageType = p7.List("cmbStorageType", QStringLiteral("Storage type:"), {"", "Custom", "Default"});
        c.Global = p7.Edit("Global", QStringLiteral("Global name:"));
        c.cmbNodeStructure = p7.List("cmbNodeStructure", QStringLiteral("Node structure:"), {"", "$List", "$Piece"});
        c.TableNumber = p7.Edit("TableNumber", QStringLiteral("Table number:"));
        c.RowIdName = p7.Edit("RowIdName", QStringLiteral("Row ID name:"));
        c.BindingIdExpression = p7.Edit("BindingIdExpression", QStringLiteral("ID Expression:"));
        TFormRows p8(panel(w, form, "Panel8"));
        c.Panel8 = p8.Form()->parentWidget();
        c.SqlChildSub = p8.Edit("SqlChildSub", QStringLiteral("SqlChildSub:"));
        c.SqlIdExpression = p8.Edit("SqlIdExpression", QStringLiteral("SqlIdExpression:"));
        c.SqlRowIdName = p8.Edit("SqlRowIdName", QStringLiteral("SqlRowIdName:"));
        c.SqlRowIdProperty = p8.Edit("SqlRowIdProperty", QStringLiteral("SqlRowIdProperty:"));
        c.SqlTableNumber = p8.Edit("SqlTableNumber", QStringLiteral("SqlTableNumber:"));
        c.State = p8.Edit("State", QStringLiteral("State:"));
    }
    // Page3: a map.
    {
        TFormRows rows(new QFormLayout(page(3)));
        c.MapName = rows.Edit("MapName", QStringLiteral("Name:"));
        c.MapGlobal = rows.Edit("MapGlobal", QStringLiteral("Global name:"));
        c.cmbMType = rows.List("cmbMType", QStringLiteral("Map type:"), {"data", "index"});
        c.cmbMNodeStructure =
            rows.List("cmbMNodeStructure", QStringLiteral("Node structure:"), {"", "delimited", "list"});
        c.PopulationPct = rows.Edit("PopulationPct", QStringLiteral("Population %:"));
        c.PopulationType = rows.Edit("PopulationType", QStringLiteral("Population type:"));
    }
    // Builds a page with a list and its New and Delete buttons, and hands the list back through
    // the reference. The four list pages share the NewItem and DeleteItem slots, which tell from
    // the tree's current node which collection is meant. That works because a list page is in
    // front while its group node is current.
    auto listPage = [&](int number, QTreeWidget *&list, const char *name, const QString &caption,
                        const QStringList &columns, const char *newName, const QString &newCaption,
                        const char *deleteName, const QString &deleteCaption) {
        QWidget *w = page(number);
        auto *v = new QVBoxLayout(w);
        list = new QTreeWidget(w);
        list->setObjectName(QString::fromLatin1(name));
        list->setAccessibleName(caption);
        list->setRootIsDecorated(false);
        list->setHeaderLabels(columns);
        auto *h = new QHBoxLayout;
        QPushButton *add = NamedButton(w, newName, newCaption);
        QPushButton *del = NamedButton(w, deleteName, deleteCaption);
        h->addWidget(add);
        h->addWidget(del);
        h->addStretch();
        v->addWidget(list);
        v->addLayout(h);
        connect(add, &QPushButton::clicked, this, &TSQLStorageForm::NewItem);
        connect(del, &QPushButton::clicked, this, &TSQLStorageForm::DeleteItem);
        // A double click only moves the tree's current item. The change signal then leads through
        // NodeChanged, so the item's page opens the same way as on a click in the tree.
        connect(list, &QTreeWidget::itemDoubleClicked, this,
                [this](QTreeWidgetItem *row) { FTree->setCurrentItem(RowNode(row)); });
    };
    listPage(4, c.lstData, "lstData", QStringLiteral("Data items"),
             {QStringLiteral("Field"), QStringLiteral("Node"), QStringLiteral("Piece"), QStringLiteral("Delimiter")},
             "sbNewData", QStringLiteral("New data item"), "sbDeleteData", QStringLiteral("Delete data item"));
    // Page5: a data item.
    {
        QWidget *w = page(5);
        TFormRows rows(new QFormLayout(w));
        c.cmbDName = rows.List("cmbDName", QStringLiteral("Name:"), {});
        c.DataNode = rows.Edit("DataNode", QStringLiteral("Node:"));
        c.DataDelimiter = rows.Edit("DataDelimiter", QStringLiteral("Delimiter:"));
        c.Piece = rows.Edit("Piece", QStringLiteral("Piece:"));
        c.cbUseRetreivalCode = new QCheckBox(QStringLiteral("Use Retrieval Code:"), w);
        c.cbUseRetreivalCode->setObjectName(QStringLiteral("cbUseRetreivalCode"));
        c.cbUseRetreivalCode->setAccessibleName(QStringLiteral("Use Retrieval Code"));
        rows.Form()->addRow(c.cbUseRetreivalCode);
        c.mwRetreivalCode = code(w, "mwRetreivalCode", QStringLiteral("Retrieval Code"));
        rows.Form()->addRow(c.mwRetreivalCode);
        // Hiding the editor does not clear it: a user who unticks the box and ticks it again
        // before leaving the page still finds the code. SavePage decides by the box what is kept.
        connect(c.cbUseRetreivalCode, &QCheckBox::toggled, c.mwRetreivalCode, &QWidget::setVisible);
    }
    listPage(6, c.lstSubscripts, "lstSubscripts", QStringLiteral("Subscripts"),
             {QStringLiteral("Subscript"), QStringLiteral("Expression")}, "sbNewSubscript",
             QStringLiteral("New subscript"), "sbDeleteSubscript", QStringLiteral("Delete subscript"));
    // Page7: a subscript.
    {
        QWidget *w = page(7);
        auto *tabs = new QTabWidget(w);
        (new QVBoxLayout(w))->addWidget(tabs);
        auto *sub = new QWidget(tabs);
        tabs->addTab(sub, QStringLiteral("Subscript"));
        TFormRows rows(new QFormLayout(sub));
        c.SubName = rows.Edit("SubName", QStringLiteral("Name:"));
        c.cmbSAccessType = rows.List("cmbSAccessType", QStringLiteral("Access type:"), {"piece", "global", "sub"});
        c.Expression = rows.Edit("Expression", QStringLiteral("Expression:"));
        c.SubDelimiter = rows.Edit("SubDelimiter", QStringLiteral("Delimiter:"));
        c.StartValue = rows.Edit("StartValue", QStringLiteral("Start value:"));
        c.StopExpression = rows.Edit("StopExpression", QStringLiteral("Stop expression:"));
        c.StopValue = rows.Edit("StopValue", QStringLiteral("Stop value:"));
        c.mweNextCode = code(sub, "mweNextCode", QStringLiteral("Next code"));
        rows.Row(c.mweNextCode, "mweNextCode", QStringLiteral("Next code:"));
        c.DataAccess = rows.Edit("DataAccess", QStringLiteral("Data Access:"));
        c.LoopInitValue = rows.Edit("LoopInitValue", QStringLiteral("Loop Init Value:"));
        c.NullMarker = rows.Edit("NullMarker", QStringLiteral("Null Marker:"));
        // Builds a tab with a grid and its two buttons and returns all three, since the New and
        // Delete slots differ between the grids and are connected by the caller. The widths belong
        // to the columns by position.
        auto gridTab = [&](const QString &title, const char *name, const QStringList &columns, const QList<int> &widths,
                           const char *newName, const char *deleteName) {
            auto *t = new QWidget(tabs);
            tabs->addTab(t, title);
            auto *v = new QVBoxLayout(t);
            auto *grid = new QTableWidget(0, int(columns.size()), t);
            grid->setObjectName(QString::fromLatin1(name));
            grid->setAccessibleName(title);
            grid->setHorizontalHeaderLabels(columns);
            PrepareGrid(grid);
            for (int i = 0; i < widths.size(); ++i)
                grid->setColumnWidth(i, widths[i]);
            auto *h = new QHBoxLayout;
            QPushButton *add = NamedButton(t, newName, QStringLiteral("New"));
            QPushButton *del = NamedButton(t, deleteName, QStringLiteral("Delete"));
            h->addWidget(add);
            h->addWidget(del);
            h->addStretch();
            v->addWidget(grid);
            v->addLayout(h);
            // The signal comes for cells set by code as well as for typed ones, so each place that
            // fills a grid has to hold FLoading. The grid is captured because both grids share one
            // handler.
            connect(grid, &QTableWidget::cellChanged, this,
                    [this, grid](int row, int column) { GridEdited(grid, row, column); });
            return std::make_tuple(grid, add, del);
        };
        auto [cond, newCond, delCond] = gridTab(QStringLiteral("Invalid Conditions"), "grdInvCond",
                                                {QStringLiteral("Order"), QStringLiteral("Expression")}, {84, 294},
                                                "sbNewCondition", "sbDeleteCondition");
        c.grdInvCond = cond;
        connect(newCond, &QPushButton::clicked, this, &TSQLStorageForm::NewCondition);
        connect(delCond, &QPushButton::clicked, this, &TSQLStorageForm::DeleteCondition);
        // The button names are passed as New, then Delete, so SpeedButton2 adds a variable and
        // SpeedButton1 removes one.
        auto [vars, newVar, delVar] =
            gridTab(QStringLiteral("Accessvars"), "grdAccessvars",
                    {QStringLiteral("Name"), QStringLiteral("Code"), QStringLiteral("Variable")}, {84, 130, 163},
                    "SpeedButton2", "SpeedButton1");
        c.grdAccessvars = vars;
        connect(newVar, &QPushButton::clicked, this, &TSQLStorageForm::NewAccessvar);
        connect(delVar, &QPushButton::clicked, this, &TSQLStorageForm::DeleteAccessvar);
    }
    listPage(8, c.lstRowId, "lstRowId", QStringLiteral("Row ids"),
             {QStringLiteral("RowID"), QStringLiteral("Field"), QStringLiteral("Expression")}, "sbNewRowID",
             QStringLiteral("New RowID"), "sbDeleteRowID", QStringLiteral("Delete RowID"));
    // Page9: a row id.
    {
        TFormRows rows(new QFormLayout(page(9)));
        c.RowName = rows.Edit("RowName", QStringLiteral("Name:"));
        c.Field = rows.Edit("Field", QStringLiteral("Field:"));
        c.RowExpression = rows.Edit("RowExpression", QStringLiteral("Expression:"));
    }
    listPage(10, c.lstMaps, "lstMaps", QStringLiteral("Maps"), {QStringLiteral("Name")}, "sbNewMap",
             QStringLiteral("New map"), "sbDeleteMap", QStringLiteral("Delete map"));
}

// The one version test of the form, for servers from 4.2 on. It chooses between Panel7 and the
// pair Panel6 and Panel8, enables the access variables and three subscript fields, and goes along
// to the functions that save a subscript and commit the form.
bool TSQLStorageForm::Newer() const { return FVersion.AtLeast(4, 2); }

// Adds a node under the parent, or at the top level when the parent is null, and ties it to its
// kind and item. Kind and item type have to agree, because NodeItem is later asked for a type
// chosen by the kind alone. The item has to outlive the node's use.
QTreeWidgetItem *TSQLStorageForm::AddNode(QTreeWidgetItem *Parent, TNodeKind Kind, const QByteArray &Caption,
                                          TStorageNodeTarget Item)
{
    auto *node =
        Parent ? new QTreeWidgetItem(Parent, {ToUnicode(Caption)}) : new QTreeWidgetItem(FTree, {ToUnicode(Caption)});
    SetNodeData(node, int(Kind), Item);
    return node;
}

// Adds a map with its three groups and their entries. The group nodes carry the map itself, not a
// collection, so NewItem and DeleteItem can get from a group to the right list of that map. It
// serves both the loading of a storage and a newly added map.
QTreeWidgetItem *TSQLStorageForm::AddMapNodes(QTreeWidgetItem *Parent, TSQLMapDefinition &Map)
{
    QTreeWidgetItem *node = AddNode(Parent, nkMap, Map.Name, &Map);
    QTreeWidgetItem *items = AddNode(node, nkDataGroup, "Data", &Map);
    for (TSQLMapDataDefinition &d : Map.Data)
        AddNode(items, nkDataItem, d.Name, &d);
    QTreeWidgetItem *rows = AddNode(node, nkRowIdGroup, "RowIDs", &Map);
    for (TSQLMapRowIdSpecDefinition &r : Map.RowIdSpecs)
        AddNode(rows, nkRowId, r.Name, &r);
    QTreeWidgetItem *subs = AddNode(node, nkSubscriptGroup, "Subscripts", &Map);
    for (TSQLMapSubscriptDefinition &s : Map.Subscripts)
        AddNode(subs, nkSubscript, s.Name, &s);
    return node;
}

// Loads a storage into the form. The choice lists are filled before the values so that there is
// something to select, and FLoading is held throughout, because clearing and filling the tree can
// change its current item and would otherwise save and show half-built pages.
void TSQLStorageForm::SetStorage(TStorageDefinition &Storage, const QList<TStoragePropertyChoice> &Properties,
                                 const QByteArrayList &Types, int Major, const TServerVersion &Version)
{
    TControls &c = *C;
    FMajor = Major;
    FVersion = Version;
    FLoading = true;
    c.cmbDName->clear();
    for (const TStoragePropertyChoice &p : Properties)
        c.cmbDName->addItem(ToUnicode(p.Name));
    c.cmbType->clear();
    for (const QByteArray &t : Types)
        c.cmbType->addItem(ToUnicode(t));
    // Both pointers refer to nodes that the clear below deletes, so they go first. Otherwise the
    // next node change would save a page into a deleted node.
    FLastNode = nullptr;
    c.GridSubscriptNode = nullptr;
    FTree->clear();
    // The old copy goes after the tree whose nodes point into it, and before the new one is made.
    // A plain assignment would build the new copy while the old one still existed.
    FWork.reset();
    FWork = std::make_unique<TStorageWorkingCopy>(Storage);
    TStorageDefinition &copy = FWork->Copy();
    TSQLDefinition *binding = copy.GetSQLDefinition();
    // The root carries the caller's storage, while the binding and everything below it come from
    // the copy. Page edits therefore reach the copy, and the root's own fields are collected in
    // accept.
    QTreeWidgetItem *root = AddNode(nullptr, nkStorage, Storage.Name, &Storage);
    FSQLBindingNode = AddNode(root, nkSQLBinding, "SQL Binding", binding);
    FMapsNode = AddNode(FSQLBindingNode, nkMaps, "Maps", binding);
    for (TSQLMapDefinition &m : binding->Maps)
        AddMapNodes(FMapsNode, m);
    // Depth counts from 0 at the root, so storage, SQL Binding and Maps are opened. The maps
    // themselves are in view but stay closed.
    FTree->expandToDepth(2);

    c.edtName->setText(ToUnicode(Storage.Name));
    // A type that is not in the list gives index -1, which leaves the box without a selection.
    c.cmbType->setCurrentIndex(c.cmbType->findText(ToUnicode(Storage.Type), Qt::MatchExactly | Qt::MatchCaseSensitive));
    c.MemoDescription->setPlainText(ToUnicode(Storage.Description));
    const bool newer = Newer();
    // The fields of Panel6 and Panel8 belong to the storage and are filled here once, whether
    // visible or not. Those of Panel7 belong to the binding, so ShowPage fills them when that node
    // is chosen.
    c.Panel6->setVisible(newer);
    c.Panel8->setVisible(newer);
    c.Panel7->setVisible(!newer);
    c.DataLocation->setText(ToUnicode(Storage.DataLocation));
    c.IndexLocation->setText(ToUnicode(Storage.IndexLocation));
    c.StreamLocation->setText(ToUnicode(Storage.StreamLocation));
    c.DefaultData->setText(ToUnicode(Storage.DefaultData));
    c.IdExpression->setText(ToUnicode(Storage.IdExpression));
    c.IdLocation->setText(ToUnicode(Storage.IdLocation));
    c.Final->setChecked(Storage.Final);
    c.SqlChildSub->setText(ToUnicode(Storage.SqlChildSub));
    c.SqlIdExpression->setText(ToUnicode(Storage.SqlIdExpression));
    c.SqlRowIdName->setText(ToUnicode(Storage.SqlRowIdName));
    c.SqlRowIdProperty->setText(ToUnicode(Storage.SqlRowIdProperty));
    c.SqlTableNumber->setText(ToUnicode(Storage.SqlTableNumber));
    c.State->setText(ToUnicode(Storage.State));
    for (QWidget *w : std::initializer_list<QWidget *>{c.DataAccess, c.LoopInitValue, c.NullMarker, c.grdAccessvars})
        w->setEnabled(newer);
    // The flag is released before the root is selected, so that NodeChanged runs and remembers the
    // root as the last node. The page index is set as well, because no signal comes if the root
    // was already current.
    FLoading = false;
    FTree->setCurrentItem(root);
    FPages->setCurrentIndex(0);
}

// Moves from one node's page to another. The old page has to be saved before the new one is
// filled, because nodes of the same kind share the same controls: going from one map to the next
// would otherwise write the second map's values into nothing and lose the first map's edits.
void TSQLStorageForm::NodeChanged(QTreeWidgetItem *Current)
{
    if (FLoading || !Current)
        return;
    // Just after loading FLastNode is null, so SavePage has to take a null node, and NodeKind has
    // to give it a kind that has no case there.
    SavePage(FLastNode);
    FLastNode = Current;
    FLoading = true;
    ShowPage(Current);
    FLoading = false;
    // Kinds count from 1 and stack indexes from 0: a kind of 1 raises Page1 at index 0, and a kind
    // of 10 raises Page10 at index 9.
    FPages->setCurrentIndex(NodeKind(Current) - 1);
}

// Fills the controls of one node's page from its item, without raising the page. The storage node
// falls to the default case because SetStorage has already filled its page. Each field read here
// needs its counterpart in SavePage, or an edit to it is lost when the node is left.
void TSQLStorageForm::ShowPage(QTreeWidgetItem *Node)
{
    TControls &c = *C;
    switch (NodeKind(Node)) {
    case nkSQLBinding:
        // On newer servers this page shows Panel8, whose values come from the storage and were set
        // on loading, so there is nothing to fetch from the binding.
        if (!Newer()) {
            const auto *b = NodeItem<TSQLDefinition>(Node);
            ShowChoice(c.cmbStorageType, b->StorageType);
            c.Global->setText(ToUnicode(b->Global));
            ShowChoice(c.cmbNodeStructure, b->NodeStructure);
            c.TableNumber->setText(ToUnicode(b->TableNumber));
            c.RowIdName->setText(ToUnicode(b->RowIdName));
            c.BindingIdExpression->setText(ToUnicode(b->IdExpression));
        }
        break;
    case nkMap: {
        const auto *m = NodeItem<TSQLMapDefinition>(Node);
        c.MapName->setText(ToUnicode(m->Name));
        c.MapGlobal->setText(ToUnicode(m->Global));
        ShowChoice(c.cmbMType, m->Type);
        ShowChoice(c.cmbMNodeStructure, m->Structure);
        c.PopulationPct->setText(ToUnicode(m->PopulationPct));
        c.PopulationType->setText(ToUnicode(m->PopulationType));
        break;
    }
    case nkDataItem: {
        const auto *d = NodeItem<TSQLMapDataDefinition>(Node);
        ShowChoice(c.cmbDName, d->Name);
        c.DataNode->setText(ToUnicode(d->Node));
        c.DataDelimiter->setText(ToUnicode(d->Delimiter));
        c.Piece->setText(ToUnicode(d->Piece));
        // The item has no flag of its own for the box; it is ticked when there is retrieval code.
        // The visibility is set below as well, because toggled is not sent when the box already
        // has the wanted state, as with a first item that has no code.
        c.cbUseRetreivalCode->setChecked(!d->RetrievalCode.isEmpty());
        c.mwRetreivalCode->setText(ToUnicode(d->RetrievalCode));
        c.mwRetreivalCode->setVisible(!d->RetrievalCode.isEmpty());
        break;
    }
    case nkSubscript: {
        const auto *s = NodeItem<TSQLMapSubscriptDefinition>(Node);
        c.SubName->setText(ToUnicode(s->Name));
        ShowChoice(c.cmbSAccessType, s->AccessType);
        c.Expression->setText(ToUnicode(s->Expression));
        c.SubDelimiter->setText(ToUnicode(s->Delimiter));
        c.StartValue->setText(ToUnicode(s->StartValue));
        c.StopExpression->setText(ToUnicode(s->StopExpression));
        c.StopValue->setText(ToUnicode(s->StopValue));
        c.mweNextCode->setText(ToUnicode(s->NextCode));
        c.DataAccess->setText(ToUnicode(s->DataAccess));
        c.LoopInitValue->setText(ToUnicode(s->LoopInitValue));
        c.NullMarker->setText(ToUnicode(s->NullMarker));
        // The node is noted before the grids are filled, so that later edits and the grid buttons
        // find the subscript the rows belong to.
        c.GridSubscriptNode = Node;
        ShowSubscriptGrids(*s);
        break;
    }
    case nkRowId: {
        const auto *r = NodeItem<TSQLMapRowIdSpecDefinition>(Node);
        c.RowName->setText(ToUnicode(r->Name));
        c.Field->setText(ToUnicode(r->Field));
        c.RowExpression->setText(ToUnicode(r->Expression));
        break;
    }
    case nkDataGroup:
    case nkSubscriptGroup:
    case nkRowIdGroup:
    case nkMaps:
        FillList(Node);
        break;
    default:
        break;
    }
}

// Rebuilds the list page of a group from its child nodes. It runs whenever the group is shown and
// after a deletion, so captions and cells saved on an item's page appear on return to the group.
void TSQLStorageForm::FillList(QTreeWidgetItem *Group)
{
    QTreeWidget *list = C->ListOf(NodeKind(Group));
    list->clear();
    QList<QTreeWidgetItem *> nodes;
    for (int i = 0; i < Group->childCount(); ++i)
        nodes.append(Group->child(i));
    // Only the rows are sorted, in a separate list of pointers; the tree and the map keep their
    // order. The sort is stable, so two data items with equal piece order stay as they stand in
    // the tree.
    if (NodeKind(Group) == nkDataGroup)
        std::stable_sort(nodes.begin(), nodes.end(), [](QTreeWidgetItem *a, QTreeWidgetItem *b) {
            return PieceOrder(NodeItem<TSQLMapDataDefinition>(a)->Piece)
                < PieceOrder(NodeItem<TSQLMapDataDefinition>(b)->Piece);
        });
    for (QTreeWidgetItem *node : nodes) {
        QStringList cells;
        switch (NodeKind(node)) {
        case nkDataItem: {
            const auto *d = NodeItem<TSQLMapDataDefinition>(node);
            cells = {ToUnicode(d->Name), ToUnicode(d->Node), ToUnicode(d->Piece), ToUnicode(d->Delimiter)};
            break;
        }
        case nkSubscript: {
            const auto *s = NodeItem<TSQLMapSubscriptDefinition>(node);
            cells = {ToUnicode(s->Name), ToUnicode(s->Expression)};
            break;
        }
        case nkRowId: {
            const auto *r = NodeItem<TSQLMapRowIdSpecDefinition>(node);
            cells = {ToUnicode(r->Name), ToUnicode(r->Field), ToUnicode(r->Expression)};
            break;
        }
        case nkMap:
            cells = {ToUnicode(NodeItem<TSQLMapDefinition>(node)->Name)};
            break;
        }
        auto *row = new QTreeWidgetItem(list, cells);
        // The row remembers its node, because after sorting the row number no longer gives the
        // child's position. Double click and Delete both go through this link.
        SetRowNode(row, node);
    }
}

// Refills both grids from a subscript. Row n shows element n of its collection, and GridEdited and
// the Delete slots use the row number as the index, so the rows must not be sorted or filtered.
void TSQLStorageForm::ShowSubscriptGrids(const TSQLMapSubscriptDefinition &Subscript)
{
    // The former state is put back instead of a plain false, because the call can be nested. From
    // NodeChanged the flag is already true and has to stay so until the page is full; from
    // NewCondition it was false and returns to false.
    const bool wasLoading = FLoading;
    FLoading = true;
    QTableWidget *cond = C->grdInvCond;
    cond->setRowCount(0);
    for (const TSQLMapInvalidCondition &i : Subscript.InvalidConditions) {
        const int r = cond->rowCount();
        cond->insertRow(r);
        cond->setItem(r, 0, new QTableWidgetItem(ToUnicode(i.Name)));
        cond->setItem(r, 1, new QTableWidgetItem(ToUnicode(i.Expression)));
    }
    QTableWidget *vars = C->grdAccessvars;
    vars->setRowCount(0);
    for (const TSQLMapSubAccessvar &a : Subscript.Accessvars) {
        const int r = vars->rowCount();
        vars->insertRow(r);
        vars->setItem(r, 0, new QTableWidgetItem(ToUnicode(a.Name)));
        vars->setItem(r, 1, new QTableWidgetItem(ToUnicode(a.Code)));
        vars->setItem(r, 2, new QTableWidgetItem(ToUnicode(a.Variable)));
    }
    FLoading = wasLoading;
}

// Gives the subscript whose rows are in the grids, or null before one has been shown and after its
// node was deleted. The grid slots test for this.
TSQLMapSubscriptDefinition *TSQLStorageForm::ShownSubscript() const
{
    return C->GridSubscriptNode ? NodeItem<TSQLMapSubscriptDefinition>(C->GridSubscriptNode) : nullptr;
}

// Writes an edited cell straight into the working copy. SavePage therefore has no code for the
// grids, and an edit there is kept even before the node is left.
void TSQLStorageForm::GridEdited(QTableWidget *Grid, int Row, int Column)
{
    TSQLMapSubscriptDefinition *sub = ShownSubscript();
    if (FLoading || !sub)
        return;
    const QString typed = Grid->item(Row, Column) ? Grid->item(Row, Column)->text() : QString();
    if (Grid == C->grdInvCond) {
        // A row beyond the collection has no element to write to, so the edit is ignored.
        if (Row >= sub->InvalidConditions.Count())
            return;
        TSQLMapInvalidCondition &condition = *sub->InvalidConditions[Row];
        if (Column == 1) {
            condition.Expression = ServerTextOf(typed, QStringLiteral("Expression"));
        } else {
            // The first column of a condition cannot be changed: the stored name is put back.
            // Setting the text sends cellChanged again, and without the flag the handler would
            // call itself for the same cell.
            FLoading = true;
            Grid->item(Row, 0)->setText(ToUnicode(condition.Name));
            FLoading = false;
        }
        return;
    }
    if (Row >= sub->Accessvars.Count())
        return;
    TSQLMapSubAccessvar &var = *sub->Accessvars[Row];
    // The columns map by position to name, code and variable: an edit in column 2 goes to
    // Variable. The reference lets one assignment below serve all three, with the column's header
    // as the caption.
    QByteArray &field = Column == 0 ? var.Name : Column == 1 ? var.Code : var.Variable;
    field = ServerTextOf(typed, Grid->horizontalHeaderItem(Column)->text());
}

// Writes the controls back into the node's item, the reverse of ShowPage. It must be called only
// while the controls still hold that node's values. The storage node and the groups have no case:
// accept collects the storage's fields, and a group page only lists its children.
void TSQLStorageForm::SavePage(QTreeWidgetItem *Node)
{
    TControls &c = *C;
    switch (NodeKind(Node)) {
    case nkSQLBinding:
        // ShowPage does not fill these controls on newer servers, so saving them there would
        // overwrite the binding with values that were not read from it.
        if (!Newer()) {
            TSQLDefinitionFields f;
            f.StorageType = ChoiceValue(c.cmbStorageType, QStringLiteral("Storage type"));
            f.Global = T(c.Global);
            f.NodeStructure = ChoiceValue(c.cmbNodeStructure, QStringLiteral("Node structure"));
            f.TableNumber = T(c.TableNumber);
            f.RowIdName = T(c.RowIdName);
            f.IdExpression = T(c.BindingIdExpression);
            SaveSQLBindingPage(*NodeItem<TSQLDefinition>(Node), f);
        }
        break;
    case nkMap: {
        TSQLMapFields f;
        f.Name = T(c.MapName);
        f.Global = T(c.MapGlobal);
        f.Type = ChoiceValue(c.cmbMType, QStringLiteral("Map type"));
        f.Structure = ChoiceValue(c.cmbMNodeStructure, QStringLiteral("Node structure"));
        f.PopulationPct = T(c.PopulationPct);
        f.PopulationType = T(c.PopulationType);
        auto *m = NodeItem<TSQLMapDefinition>(Node);
        SaveMapPage(*m, f);
        // The caption is taken from the map after the save rather than from the typed field, so
        // the tree shows the name the map really holds.
        Node->setText(0, ToUnicode(m->Name));
        break;
    }
    case nkDataItem: {
        auto *d = NodeItem<TSQLMapDataDefinition>(Node);
        d->Name = ChoiceValue(c.cmbDName, QStringLiteral("Name"));
        d->Node = T(c.DataNode);
        d->Delimiter = T(c.DataDelimiter);
        d->Piece = T(c.Piece);
        // An unticked box stores empty code even if the hidden editor still has text. On the next
        // showing the box is then unticked as well, since its state is derived from the code.
        d->RetrievalCode = c.cbUseRetreivalCode->isChecked()
            ? ServerTextOf(c.mwRetreivalCode->text(), QStringLiteral("Retrieval Code"))
            : QByteArray();
        Node->setText(0, ToUnicode(d->Name));
        break;
    }
    case nkSubscript: {
        auto *s = NodeItem<TSQLMapSubscriptDefinition>(Node);
        // The fields are gathered first and handed over together with the version flag, so the
        // rules for storing them are kept in SaveSubscriptPage.
        TSQLMapSubscriptFields f;
        f.Name = T(c.SubName);
        f.AccessType = ChoiceValue(c.cmbSAccessType, QStringLiteral("Access type"));
        f.Expression = T(c.Expression);
        f.Delimiter = T(c.SubDelimiter);
        f.StartValue = T(c.StartValue);
        f.StopExpression = T(c.StopExpression);
        f.StopValue = T(c.StopValue);
        f.NextCode = ServerTextOf(c.mweNextCode->text(), QStringLiteral("Next code"));
        f.DataAccess = T(c.DataAccess);
        f.LoopInitValue = T(c.LoopInitValue);
        f.NullMarker = T(c.NullMarker);
        SaveSubscriptPage(*s, f, Newer());
        Node->setText(0, ToUnicode(s->Name));
        break;
    }
    case nkRowId: {
        auto *r = NodeItem<TSQLMapRowIdSpecDefinition>(Node);
        r->Name = T(c.RowName);
        r->Field = T(c.Field);
        r->Expression = T(c.RowExpression);
        Node->setText(0, ToUnicode(r->Name));
        break;
    }
    default:
        break;
    }
}

// Adds an element to the collection of the current group and a node for it. The element is made
// first, because the node needs its address and its name for the caption. Kinds that are not
// groups return before the code below uses the new node.
void TSQLStorageForm::NewItem()
{
    QTreeWidgetItem *group = FTree->currentItem();
    QTreeWidgetItem *node = nullptr;
    switch (NodeKind(group)) {
    case nkMaps:
        node = AddMapNodes(group, *AddMap(*NodeItem<TSQLDefinition>(group)));
        break;
    case nkDataGroup: {
        TSQLMapDataDefinition *d = AddMapData(*NodeItem<TSQLMapDefinition>(group));
        node = AddNode(group, nkDataItem, d->Name, d);
        break;
    }
    case nkSubscriptGroup: {
        TSQLMapSubscriptDefinition *s = AddSubscript(*NodeItem<TSQLMapDefinition>(group));
        node = AddNode(group, nkSubscript, s->Name, s);
        break;
    }
    case nkRowIdGroup: {
        TSQLMapRowIdSpecDefinition *r = AddRowId(*NodeItem<TSQLMapDefinition>(group));
        node = AddNode(group, nkRowId, r->Name, r);
        break;
    }
    default:
        return;
    }
    group->setExpanded(true);
    FTree->scrollToItem(node);
    // Making the node current goes through NodeChanged, which opens the page of the new item for
    // editing.
    FTree->setCurrentItem(node);
}

// Deletes the item selected in the list of the current group, from the working copy and from the
// tree. Since the group is the current node, FLastNode is the group and not the node that goes, so
// it stays valid.
void TSQLStorageForm::DeleteItem()
{
    QTreeWidgetItem *group = FTree->currentItem();
    const int kind = NodeKind(group);
    QTreeWidget *list = C->ListOf(kind);
    QTreeWidgetItem *row = list ? list->currentItem() : nullptr;
    if (!row)
        return;
    const QString question = kind == nkDataGroup ? QStringLiteral("Delete selected data item ?")
        : kind == nkSubscriptGroup               ? QStringLiteral("Delete selected subscript item ?")
        : kind == nkRowIdGroup                   ? QStringLiteral("Delete selected RowID item ?")
                                                 : QStringLiteral("Delete selected map item ?");
    if (!AskYesNo(question))
        return;
    // The node is looked up before the deletion, and the collection's element is removed while the
    // node can still tell where it is.
    auto *node = RowNode(row);
    switch (kind) {
    case nkMaps:
        NodeItem<TSQLDefinition>(group)->Maps.Remove(NodeItem<TSQLMapDefinition>(node));
        break;
    case nkDataGroup:
        NodeItem<TSQLMapDefinition>(group)->Data.Remove(NodeItem<TSQLMapDataDefinition>(node));
        break;
    case nkSubscriptGroup:
        NodeItem<TSQLMapDefinition>(group)->Subscripts.Remove(NodeItem<TSQLMapSubscriptDefinition>(node));
        break;
    case nkRowIdGroup:
        NodeItem<TSQLMapDefinition>(group)->RowIdSpecs.Remove(NodeItem<TSQLMapRowIdSpecDefinition>(node));
        break;
    }
    // Forgets the grids' subscript if it is the deleted node or lies below it. When a map is
    // deleted, the walk goes from the subscript to its group and then to the map, where it
    // matches. It needs the parent links, so it has to come before the delete.
    for (QTreeWidgetItem *n = C->GridSubscriptNode; n; n = n->parent())
        if (n == node)
            C->GridSubscriptNode = nullptr;
    // Deleting the node takes its children and its place in the tree with it. The list still has a
    // row linked to it, which the refill on the next line removes.
    delete node;
    FillList(group);
}

// Adds a condition to the shown subscript and puts the cursor on the last row. Only the grids are
// filled again, so text typed on the Subscript tab but not yet saved stays in its fields.
void TSQLStorageForm::NewCondition()
{
    if (TSQLMapSubscriptDefinition *sub = ShownSubscript()) {
        AddInvalidCondition(*sub);
        ShowSubscriptGrids(*sub);
        C->grdInvCond->setCurrentCell(C->grdInvCond->rowCount() - 1, 0);
    }
}

void TSQLStorageForm::NewAccessvar()
{
    TSQLMapSubscriptDefinition *sub = ShownSubscript();
    // Access variables need the newer server, as the grid does, which SetStorage disables for
    // older ones. The button stays enabled, so the test is made here.
    if (sub && Newer()) {
        ::AddAccessvar(*sub);
        ShowSubscriptGrids(*sub);
        C->grdAccessvars->setCurrentCell(C->grdAccessvars->rowCount() - 1, 0);
    }
}

void TSQLStorageForm::DeleteCondition()
{
    TSQLMapSubscriptDefinition *sub = ShownSubscript();
    if (!sub || !AskYesNo(QStringLiteral("Delete selected condition item ?")) || sub->InvalidConditions.IsEmpty())
        return;
    // The current row serves directly as the index, since the grid lists the conditions in the
    // order of the collection.
    DeleteInvalidCondition(*sub, C->grdInvCond->currentRow());
    FLoading = true;
    ShowPage(C->GridSubscriptNode);
    FLoading = false;
}

// Works like DeleteCondition, with the version test added. The leading :: in the call below is
// needed to reach the free function, because this method has the same name and would hide it.
void TSQLStorageForm::DeleteAccessvar()
{
    TSQLMapSubscriptDefinition *sub = ShownSubscript();
    if (!sub || !Newer() || !AskYesNo(QStringLiteral("Delete selected accessvar item ?")) || sub->Accessvars.IsEmpty())
        return;
    ::DeleteAccessvar(*sub, C->grdAccessvars->currentRow());
    FLoading = true;
    ShowPage(C->GridSubscriptNode);
    FLoading = false;
}

// Takes everything into the working copy and commits it. Without a working copy there is nothing
// to commit and the dialog just closes.
void TSQLStorageForm::accept()
{
    if (!FWork)
        return QDialog::accept();
    TControls &c = *C;
    // The other pages were saved as the user left them; the page still in front has not been, so
    // it is saved here before the commit.
    SavePage(FLastNode);
    // These fields belong to the storage and not to a node below it, so they are collected once
    // here, whichever page is in front. Those of hidden panels are read too, and the version flag
    // goes to the commit with them.
    TSQLStorageHeader h;
    h.Description = ServerTextOf(c.MemoDescription->toPlainText(), QStringLiteral("Description"));
    h.DataLocation = T(c.DataLocation);
    h.DefaultData = T(c.DefaultData);
    h.IndexLocation = T(c.IndexLocation);
    h.IdExpression = T(c.IdExpression);
    h.StreamLocation = T(c.StreamLocation);
    h.IdLocation = T(c.IdLocation);
    h.Final = c.Final->isChecked();
    h.SqlChildSub = T(c.SqlChildSub);
    h.SqlIdExpression = T(c.SqlIdExpression);
    h.SqlRowIdName = T(c.SqlRowIdName);
    h.SqlRowIdProperty = T(c.SqlRowIdProperty);
    h.SqlTableNumber = T(c.SqlTableNumber);
    h.State = T(c.State);
    // The commit has to come before QDialog::accept, which calls done, where the working copy is
    // destroyed.
    CommitSQLStorageForm(*FWork, h, Newer());
    QDialog::accept();
}

// Both OK and Cancel end here, so this is the place that releases the tree and the copy. After
// Cancel the copy goes without having been committed. The node pointers are cleared first, and the
// next use of the form has to start with SetStorage again.
void TSQLStorageForm::done(int Result)
{
    FLastNode = nullptr;
    C->GridSubscriptNode = nullptr;
    // Clearing the tree can report a change of the current item; the flag keeps NodeChanged from
    // acting on nodes that are being deleted. The copy is dropped after the tree, whose nodes
    // point into it.
    FLoading = true;
    FTree->clear();
    FLoading = false;
    FWork.reset();
    QDialog::done(Result);
}
