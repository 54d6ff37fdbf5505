#pragma once

#include "editors/storage/storagenodes.h"
#include "editors/storage/gui/storagewidgets.h"
#include "editors/storage/storageworkingcopy.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

// The "Storage Properties" dialog: one default or serial storage with its globals, data nodes
// and index nodes. It edits a working copy; OK writes the copy into the storage, Cancel (or
// closing) leaves the storage and its class as they were.
class TStorageForm : public QDialog
{
    Q_OBJECT
public:
    // Tree node kinds; each is also the number of the page shown for it.
    enum TNodeKind { nkStorage = 1, nkDataNodes = 2, nkDataNode = 3, nkIndexNode = 4, nkIndexNodes = 5 };

    explicit TStorageForm(QWidget *parent = nullptr);
    ~TStorageForm() override;

    // Fills the dialog from Storage. Properties are the choices of the data node pages;
    // SingleProperties enables the one-property and array-property choices (a default storage).
    void SetStorage(TStorageDefinition &Storage, const QList<TStoragePropertyChoice> &Properties,
                    bool SingleProperties);

    // The working copy while the dialog is open (null otherwise).
    TStorageDefinition *WorkingCopy() const { return FWork ? &FWork->Copy() : nullptr; }
    QTreeWidget *Tree() const { return FTree; }
    QTreeWidgetItem *DataNodesNode() const { return FDataNodesNode; }
    QTreeWidgetItem *IndexNodesNode() const { return FIndexNodesNode; }

    // The tree's commands (menu and buttons): New under the selected group, Delete of the
    // selected node (the index group: every index node).
    void NewNode();
    void DeleteNode();
    // Applies the page on show and puts the data node's global reference into its label.
    void UpdateGlobalReference();

    void accept() override;
    void done(int Result) override;

private:
    void BuildPages();
    void NodeChanged(QTreeWidgetItem *Current);
    void SavePage(QTreeWidgetItem *Node);
    void ShowDataNodePage(const TStorageDataDefinition &Node);
    void FillDataNodeList();
    void FillIndexNodeList();
    void DeleteTreeNode(QTreeWidgetItem *Node);
    QTreeWidgetItem *AddTreeNode(QTreeWidgetItem *Parent, TNodeKind Kind, const QByteArray &Caption, TStorageNodeTarget Item);
    void MoveSeveral(int Step);
    void ArmReference();

    std::unique_ptr<TStorageWorkingCopy> FWork;
    TDataNodeChoices FChoices;
    bool FLoading = false;
    QTreeWidgetItem *FLastNode = nullptr;
    QTreeWidgetItem *FRootNode = nullptr;
    QTreeWidgetItem *FDataNodesNode = nullptr;
    QTreeWidgetItem *FIndexNodesNode = nullptr;

    QTreeWidget *FTree;
    QStackedWidget *FPages;
    QTimer *FReferenceTimer;
    // Page1
    QLineEdit *edtName, *edtData, *edtIndex, *edtCounter;
    QComboBox *cmbType;
    QPlainTextEdit *MemoDescription;
    // Page2 and Page5
    QTreeWidget *listDataNodes, *lvIndex;
    // Page3
    QLineEdit *edtNodeName, *edtSubscript;
    QRadioButton *rbOne, *rbArray, *rbSeveral;
    QComboBox *cmbOne, *cmbArray;
    QListWidget *clbSeveral;
    QLabel *lblGlobalReference;
    // Page4
    QLineEdit *edtIndexName, *edtIndexLocation;
};
