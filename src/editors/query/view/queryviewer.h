#pragma once

// "Query Viewer": pick a loaded class and one of its queries, tick the fields to show, type the
// arguments and run the query on the server. What it knows of classes and how a query runs
// come from the caller.

#include <QByteArray>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QTreeWidget;

struct TViewerQuery
{
    QByteArray Name;
    QByteArray FormalSpec;
    QByteArray RowSpec;
};

using TQueryRow = QHash<QByteArray, QByteArray>; // field name -> value

struct TQueryViewSource
{
    std::function<QList<QByteArray>()> ClassNames; // the loaded classes
    std::function<QList<TViewerQuery>(const QByteArray &ClassName)> Queries; // own and inherited
    // A class parameter's value, own or inherited (the last definition wins).
    std::function<QByteArray(const QByteArray &ClassName, const QByteArray &Parameter)> Parameter;
    // Runs the query; raises on a server error.
    std::function<QList<TQueryRow>(const QByteArray &ClassName, const QByteArray &Query, const QVariantList &Args)>
        Run;
};

class TQueryViewForm : public QDialog
{
    Q_OBJECT
public:
    explicit TQueryViewForm(TQueryViewSource source, QWidget *parent = nullptr);

    void Clear(); // "&Clear"
    void ChooseClass(const QByteArray &className);
    void ChooseQuery(const QByteArray &queryName);
    // "&Execute": raises ETolvanUserError for a missing class, query or field.
    void Execute();

    QComboBox *QueryClass() const { return FClass; }
    QComboBox *QueryName() const { return FQuery; }
    QLabel *ParametersLabel() const { return FParamsLabel; }
    QLineEdit *Parameters() const { return FParams; }
    QListWidget *Fields() const { return FFields; }
    QTreeWidget *Results() const { return FResults; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void ClearResults();

    TQueryViewSource FSource;
    QComboBox *FClass;
    QComboBox *FQuery;
    QLabel *FParamsLabel;
    QLineEdit *FParams;
    QListWidget *FFields;
    QTreeWidget *FResults;
};
