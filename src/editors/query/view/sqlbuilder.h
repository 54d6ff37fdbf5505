#pragma once

// "SQL builder": a tree of the loaded persistent classes whose property nodes open into the
// properties of their types; "Add path..." collects arrow paths (Class : A->B) into a text box.

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QWidget>

#include <functional>

class QComboBox;
class QPlainTextEdit;
class QTreeWidget;
class QTreeWidgetItem;

struct TSqlBuilderSource
{
    std::function<QList<QByteArray>()> ClassNames; // the loaded classes, in list order
    std::function<bool(const QByteArray &ClassName)> IsPersistent;
    std::function<QList<QPair<QByteArray, QByteArray>>(const QByteArray &ClassName)> Properties; // name, type
};

class TFrmSqlQueryUnit : public QWidget
{
    Q_OBJECT
public:
    explicit TFrmSqlQueryUnit(TSqlBuilderSource source, QWidget *parent = nullptr);

    void BuildTreeSQLQuery();
    // Adds the node's property children, once.
    void ExpandNode(QTreeWidgetItem *node);
    // The arrow path of a node: "Class : A->B", "Class : " for a class node.
    static QByteArray GetPathClassProperty(const QTreeWidgetItem *node);
    void AddPath(); // "Add path..." on the selected node

    QComboBox *Filter() const { return FFilter; }
    QTreeWidget *ClassTree() const { return FTree; }
    QPlainTextEdit *Paths() const { return FMemo; }

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    TSqlBuilderSource FSource;
    QComboBox *FFilter;
    QTreeWidget *FTree;
    QPlainTextEdit *FMemo;
};
