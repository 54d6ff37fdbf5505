#pragma once

// "New Query Wizard": builds an SQL class query in four steps (name and parameters, columns,
// conditions, order). It reads the class's properties through a lister and gives back the
// query; adding it to the class is the caller's business.

#include "editors/query/querytext.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QTreeWidget;
class QTreeWidgetItem;

class TQueryWizardForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryWizardForm(QWidget *parent = nullptr);

    // Starts over for a class: the properties come from lister; queryExists tells whether the
    // class already has a query of a name.
    void SetQueryClass(const QByteArray &className, TPropertyLister lister,
                       std::function<bool(const QByteArray &)> queryExists = {});
    void ShowStep(int step);
    int Step() const { return FStep; }
    // The query as built so far.
    TWizardQuery Result() const;

    // The commands, as the buttons run them.
    void NextBtnClick(); // raises ETolvanUserError for a name the class already uses
    void BackBtnClick();
    void AddProperty();
    void RemoveProperty();
    void AddAllProperties();
    void RemoveAllProperties();
    void MoveColumn(int delta);
    void AddCondition(const QByteArray &connector); // raises ETolvanUserError without a condition
    void DeleteCondition();
    void AddOrder();
    void DeleteOrder();

    // The controls, for the tests.
    QLineEdit *NameEdit() const { return FName; }
    QPlainTextEdit *DescriptionEdit() const { return FDescription; }
    QLineEdit *ParamsEdit() const { return FParams; }
    QTreeWidget *ColumnsTree() const { return FTree; }
    QListWidget *ColumnsList() const { return FColumns; }
    QComboBox *FieldNameCB() const { return FField; }
    QComboBox *ConditionCB() const { return FCondition; }
    QComboBox *ExpressionCB() const { return FExpression; }
    QTreeWidget *ConditionList() const { return FConditions; }
    QComboBox *OrderFNCB() const { return FOrderField; }
    QComboBox *DirectionCB() const { return FDirection; }
    QTreeWidget *OrderList() const { return FOrders; }
    QPushButton *NextButton() const { return FNext; }
    QPushButton *BackButton() const { return FBack; }
    // The tree node whose text path is texts (below "Properties"); null when absent.
    QTreeWidgetItem *FindNode(const QList<QByteArray> &texts) const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    void Clear();
    void FillColumnsTree();
    void AddPropertyNodes(QTreeWidgetItem *parent, const QByteArray &className, const QByteArray &separator);
    void ExpandNode(QTreeWidgetItem *node);
    void AddColumns(QTreeWidgetItem *node, const QByteArray &prefix, int depthLeft, QList<QByteArray> &path);
    QTreeWidgetItem *FindOrAddChild(QTreeWidgetItem *parent, const QByteArray &text);
    QByteArray NodePrefix(QTreeWidgetItem *node) const;

    QByteArray FClassName;
    TPropertyLister FLister;
    std::function<bool(const QByteArray &)> FQueryExists;
    int FStep = 0;

    QStackedWidget *FPages;
    QLineEdit *FName;
    QPlainTextEdit *FDescription;
    QLineEdit *FParams;
    QTreeWidget *FTree;
    QTreeWidgetItem *FRoot = nullptr;
    QListWidget *FColumns;
    QComboBox *FField;
    QComboBox *FCondition;
    QComboBox *FExpression;
    QTreeWidget *FConditions;
    QComboBox *FOrderField;
    QComboBox *FDirection;
    QTreeWidget *FOrders;
    QPushButton *FBack;
    QPushButton *FNext;
};
