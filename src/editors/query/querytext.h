#pragma once

// The texts behind the query wizard, the query viewer and the SQL builder: the SQL and the
// parameters of a wizard-built query, column paths, the viewer's field lists and arguments, the
// class filter. No widgets.

#include <QByteArray>
#include <QList>
#include <QVariant>

#include <functional>

// One row of the wizard's condition table: the caption offered and the SQL operator it writes.
struct TQueryCondition
{
    const char *Caption;
    const char *Operator;
};
const QList<TQueryCondition> &QueryConditions();
// The operator of a caption; empty when the caption is not in the table.
QByteArray ConditionOperator(const QByteArray &caption);

// A property the wizard can offer as a column.
struct TWizardProperty
{
    QByteArray Name;
    QByteArray Type; // full class name
    bool Object = false; // a loaded class that is not a data type: expandable
    bool Persistent = false; // reached by "->" (else its fields by "_")
};
// The usable properties of a class, own and inherited (single-valued, no "%" names).
using TPropertyLister = std::function<QList<TWizardProperty>(const QByteArray &ClassName)>;

struct TWizardColumn
{
    QByteArray Text; // Name, Home_City, Company->Name
    QByteArray PropertyName; // the last property along the path
    QByteArray PropertyType;
};

struct TWizardConditionRow
{
    QByteArray Connector; // "", "AND", "OR"
    QByteArray Field;
    QByteArray Operator;
    QByteArray Expression;
};

struct TWizardOrderRow
{
    QByteArray Field;
    QByteArray Direction; // "Ascending" or "Descending"
};

struct TWizardQuery
{
    QByteArray ClassName;
    QByteArray Name;
    QByteArray Description;
    QByteArray FormalSpec; // the parameters as typed
    QList<TWizardColumn> Columns;
    QList<TWizardConditionRow> Conditions;
    QList<TWizardOrderRow> Orders;
};

// The SQL table of a class: the package (dots as "_") is the schema, "User" is "SQLUser".
QByteArray SqlTableName(const QByteArray &className);
// SELECT / FROM / WHERE / ORDER BY lines, each ended by CR LF.
QByteArray WizardSqlText(const TWizardQuery &query);
// CONTAINID=0|1 and ROWSPEC=Name:Type,...; a name that repeats gets a number (Name, Name2).
QList<QByteArray> WizardParameters(const TWizardQuery &query);
// ":name" per parameter of a comma-separated parameter text ("id:%Integer,name").
QList<QByteArray> ExpressionChoices(const QByteArray &parameters);
// The property names along a column text and the separator in front of each ("" for the first).
struct TPathStep
{
    QByteArray Separator; // "", "_" or "->"
    QByteArray Name;
};
QList<TPathStep> SplitColumnPath(const QByteArray &text);

constexpr int WizardMaxDepth = 4;
// Every column that "Add All Properties" adds for a class: leaves below object-valued
// properties, at most maxDepth levels deep and never through a class already on the path.
QList<TWizardColumn> AllColumns(const QByteArray &className, const TPropertyLister &lister, int maxDepth = WizardMaxDepth);
// The columns one property gives under the same rule; path holds the classes above it.
QList<TWizardColumn> PropertyColumns(const TWizardProperty &property, const QByteArray &text,
                                    const TPropertyLister &lister, int depthLeft, QList<QByteArray> &path);


// Query viewer: the arguments of a comma-separated text (integers other than -1 as integers),
// the fields a row specification names ("Name (Caption)" when it has a caption) and the field
// name of such a text.
QVariantList QueryArguments(const QByteArray &text);
QList<QByteArray> RowSpecFields(const QByteArray &rowSpec);
QByteArray FieldNameOf(const QByteArray &fieldText);

// The SQL builder's and the class pick list's filter: without a filter, "%" names are left out;
// with one, names containing it (ignoring case) pass.
bool PassesClassFilter(const QByteArray &className, const QByteArray &filter);
// Pieces between occurrences of separator; a trailing empty piece is dropped.
QList<QByteArray> SplitPieces(const QByteArray &text, const QByteArray &separator);
