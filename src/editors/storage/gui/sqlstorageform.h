#pragma once

#include "editors/storage/sqlstoragerules.h"
#include "editors/storage/storagerules.h"
#include "editors/storage/gui/storagewidgets.h"
#include "editors/storage/storageworkingcopy.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QTableWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QWidget;
class TCodeEditor;

// The "SQL Storage Editor": an SQL-mapped storage with its header and globals, its SQL binding
// and its maps, each map with data items, row ids and subscripts, each subscript with invalid
// conditions and access variables. It edits a working copy; OK writes the copy into the
// storage, Cancel (or closing) leaves the storage and its class as they were.
class TSQLStorageForm : public QDialog
{
    Q_OBJECT
public:
    // Tree node kinds; each is also the number of the page shown for it.
    enum TNodeKind {
        nkStorage = 1,
        nkSQLBinding = 2,
        nkMap = 3,
        nkDataGroup = 4,
        nkDataItem = 5,
        nkSubscriptGroup = 6,
        nkSubscript = 7,
        nkRowIdGroup = 8,
        nkRowId = 9,
        nkMaps = 10
    };

    explicit TSQLStorageForm(QWidget *parent = nullptr);
    ~TSQLStorageForm() override;

    // Fills the dialog from Storage: Properties name the data items' choices, Types the storage
    // type list; the server version decides which fields exist (4.2 and later: the storage's own
    // globals and SQL fields; before: the SQL binding's).
    void SetStorage(TStorageDefinition &Storage, const QList<TStoragePropertyChoice> &Properties,
                    const QByteArrayList &Types, int Major, const TServerVersion &Version);

    TStorageDefinition *WorkingCopy() const { return FWork ? &FWork->Copy() : nullptr; }
    QTreeWidget *Tree() const { return FTree; }
    QTreeWidgetItem *MapsNode() const { return FMapsNode; }

    // The list pages' New and Delete (the selected group's kind decides what), and the
    // subscript page's condition and access variable commands.
    void NewItem();
    void DeleteItem();
    void NewCondition();
    void DeleteCondition();
    void NewAccessvar();
    void DeleteAccessvar();

    void accept() override;
    void done(int Result) override;

private:
    struct TControls;
    void BuildPages();
    void NodeChanged(QTreeWidgetItem *Current);
    void SavePage(QTreeWidgetItem *Node);
    void ShowPage(QTreeWidgetItem *Node);
    void FillList(QTreeWidgetItem *Group);
    void ShowSubscriptGrids(const TSQLMapSubscriptDefinition &Subscript);
    void GridEdited(QTableWidget *Grid, int Row, int Column);
    QTreeWidgetItem *AddNode(QTreeWidgetItem *Parent, TNodeKind Kind, const QByteArray &Caption, TStorageNodeTarget Item);
    QTreeWidgetItem *AddMapNodes(QTreeWidgetItem *Parent, TSQLMapDefinition &Map);
    TSQLMapSubscriptDefinition *ShownSubscript() const;
    bool Newer() const;

    std::unique_ptr<TControls> C;
    std::unique_ptr<TStorageWorkingCopy> FWork;
    int FMajor = 5;
    TServerVersion FVersion{5, 0};
    bool FLoading = false;
    QTreeWidgetItem *FLastNode = nullptr;
    QTreeWidgetItem *FSQLBindingNode = nullptr;
    QTreeWidgetItem *FMapsNode = nullptr;
    QTreeWidget *FTree;
    QStackedWidget *FPages;
};
