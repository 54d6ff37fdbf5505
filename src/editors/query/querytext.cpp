#include "editors/query/querytext.h"

#include "connection/delimitedtext.h"

#include <QSet>

const QList<TQueryCondition> &QueryConditions()
{
    static const QList<TQueryCondition> table = {
        {"equals", "="},
        {"not equals", "<>"},
        {"less than", "<"},
        {"less than or equal", "<="},
        {"greater than", ">"},
        {"greater than or equal", ">="},
        {"starts with", "%STARTSWITH"},
    };
    return table;
}

QByteArray ConditionOperator(const QByteArray &caption)
{
    for (const TQueryCondition &c : QueryConditions())
        if (caption == c.Caption)
            return c.Operator;
    return {};
}

QByteArray SqlTableName(const QByteArray &className)
{
    const qsizetype dot = className.lastIndexOf('.');
    if (dot < 0)
        return "SQLUser." + className;
    QByteArray schema = className.left(dot);
    schema.replace('.', '_');
    if (schema == "User")
        schema = "SQLUser";
    return schema + '.' + className.mid(dot + 1);
}

QByteArray WizardSqlText(const TWizardQuery &query)
{
    QList<QByteArray> columns;
    for (const TWizardColumn &c : query.Columns)
        columns.append(c.Text);
    QByteArray sql = "SELECT " + columns.join(',') + "\r\n";
    sql += "FROM " + SqlTableName(query.ClassName) + "\r\n";
    if (!query.Conditions.isEmpty()) {
        QByteArray where;
        for (int i = 0; i < query.Conditions.size(); ++i) {
            const TWizardConditionRow &c = query.Conditions[i];
            if (i > 0)
                where += c.Connector;
            where += '(' + c.Field + ' ' + c.Operator + ' ' + c.Expression + ')';
        }
        sql += "WHERE " + where + "\r\n";
    }
    if (!query.Orders.isEmpty()) {
        QList<QByteArray> terms;
        for (const TWizardOrderRow &o : query.Orders)
            terms.append(o.Direction == "Ascending" ? o.Field : o.Field + " DESC");
        sql += "ORDER BY " + terms.join(" ,") + "\r\n";
    }
    return sql;
}

QList<QByteArray> WizardParameters(const TWizardQuery &query)
{
    bool containId = false;
    QList<QByteArray> terms;
    QSet<QByteArray> used;
    for (const TWizardColumn &c : query.Columns) {
        if (c.Text.toUpper() == "ID")
            containId = true;
        // Two paths can end in properties of one name (Name, Company->Name): the row
        // specification needs a name per column.
        QByteArray name = c.PropertyName;
        for (int n = 2; used.contains(name.toUpper()); ++n)
            name = c.PropertyName + QByteArray::number(n);
        used.insert(name.toUpper());
        terms.append(name + ':' + c.PropertyType);
    }
    return {QByteArray("CONTAINID=") + (containId ? "1" : "0"), "ROWSPEC=" + terms.join(',')};
}

QList<QByteArray> ExpressionChoices(const QByteArray &parameters)
{
    QList<QByteArray> out;
    if (parameters.isEmpty())
        return out;
    const TCachePiece pieces(parameters, ',');
    for (const QByteArray &p : pieces.Pieces()) {
        const qsizetype colon = p.indexOf(':');
        const QByteArray name = (colon < 0 ? p : p.left(colon)).trimmed();
        if (!name.isEmpty())
            out.append(':' + name);
    }
    return out;
}

QList<TPathStep> SplitColumnPath(const QByteArray &text)
{
    QList<TPathStep> steps;
    QByteArray separator;
    qsizetype i = 0;
    while (i <= text.size()) {
        const qsizetype underscore = text.indexOf('_', i);
        const qsizetype arrow = text.indexOf("->", i);
        qsizetype end = text.size();
        QByteArray nextSeparator;
        if (underscore >= 0 && (arrow < 0 || underscore < arrow)) {
            end = underscore;
            nextSeparator = "_";
        } else if (arrow >= 0) {
            end = arrow;
            nextSeparator = "->";
        }
        steps.append({separator, text.mid(i, end - i)});
        if (nextSeparator.isEmpty())
            break;
        separator = nextSeparator;
        i = end + nextSeparator.size();
    }
    return steps;
}

QList<TWizardColumn> PropertyColumns(const TWizardProperty &property, const QByteArray &text,
                                    const TPropertyLister &lister, int depthLeft, QList<QByteArray> &path)
{
    // An object-valued property opens into its fields, unless that would go round in a circle
    // or too deep; then it is a column of its own (its id or its serial value).
    if (!property.Object || depthLeft <= 1 || path.contains(property.Type))
        return {{text, property.Name, property.Type}};
    QList<TWizardColumn> out;
    path.append(property.Type);
    const QByteArray separator = property.Persistent ? "->" : "_";
    for (const TWizardProperty &p : lister(property.Type))
        out += PropertyColumns(p, text + separator + p.Name, lister, depthLeft - 1, path);
    path.removeLast();
    return out;
}

QList<TWizardColumn> AllColumns(const QByteArray &className, const TPropertyLister &lister, int maxDepth)
{
    QList<TWizardColumn> out;
    QList<QByteArray> path{className};
    for (const TWizardProperty &p : lister(className))
        out += PropertyColumns(p, p.Name, lister, maxDepth, path);
    return out;
}

QVariantList QueryArguments(const QByteArray &text)
{
    QVariantList out;
    if (text.isEmpty())
        return out;
    const TCachePiece pieces(text, ',');
    for (const QByteArray &piece : pieces.Pieces()) {
        bool isInt = false;
        const qlonglong v = piece.toLongLong(&isInt);
        if (isInt && v != -1 && QByteArray::number(v) == piece)
            out.append(v);
        else
            out.append(piece);
    }
    return out;
}

QList<QByteArray> RowSpecFields(const QByteArray &rowSpec)
{
    QList<QByteArray> out;
    if (rowSpec.isEmpty())
        return out;
    const TCachePiece elements(rowSpec, ',');
    for (const QByteArray &element : elements.Pieces()) {
        const TCachePiece parts(element, ':');
        out.append(parts.Count() > 2 ? parts.Piece(0) + " (" + parts.Piece(2) + ')' : parts.Piece(0));
    }
    return out;
}

QByteArray FieldNameOf(const QByteArray &fieldText)
{
    const qsizetype at = fieldText.indexOf(" (");
    return (at < 0 ? fieldText : fieldText.left(at)).trimmed();
}

bool PassesClassFilter(const QByteArray &className, const QByteArray &filter)
{
    if (filter.isEmpty())
        return !className.contains('%');
    return className.toLower().contains(filter.toLower());
}

QList<QByteArray> SplitPieces(const QByteArray &text, const QByteArray &separator)
{
    QList<QByteArray> out;
    if (separator.isEmpty())
        return {text};
    qsizetype from = 0;
    for (;;) {
        const qsizetype at = text.indexOf(separator, from);
        if (at < 0) {
            if (from < text.size())
                out.append(text.mid(from));
            return out;
        }
        out.append(text.mid(from, at - from));
        from = at + separator.size();
    }
}
