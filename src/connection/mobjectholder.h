#pragma once

// Runs class queries of the server into a list query: reads the compiled query's row
// specification from the class dictionary, defines one string field per column and opens the
// list query on the support routine that streams the query's rows.

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QVariant>

#include <memory>
#include <vector>

class TMConnect;
class TMListQuery;

// What a query run reads of a compiled query.
struct TMQueryInfo
{
    QByteArray Name;
    QByteArray ClassName;
    QByteArray RowSpec; // "Name:%String,Age:%Integer"
    bool ContainId = false;
};

// What a query run reads of a class parameter.
struct TMParameterInfo
{
    QByteArray Name;
    QByteArray ClassName;
    QByteArray Default;
};

class TMObjectHolder;

// The information about one class that a query run needs, read from the server on demand.
class TMObject
{
public:
    explicit TMObject(TMObjectHolder &holder);

    QByteArray ClassName() const { return FClassName; }
    // A different name drops what was read for the former one.
    void SetClassName(const QByteArray &name);
    bool Loaded() const { return FLoaded; }

    // The compiled query of that name (case-sensitive); null when the server has none.
    const TMQueryInfo *GetQuery(const QByteArray &queryName);
    // The class parameter of that name, read under the class name as given; null when none.
    const TMParameterInfo *GetParameter(const QByteArray &name);

private:
    TMObjectHolder &FHolder;
    QByteArray FClassName;
    QList<TMQueryInfo> FQueries;
    QList<TMParameterInfo> FParameters;
    bool FLoaded = false;
};

class TMObjectHolder : public QObject
{
    Q_OBJECT

public:
    explicit TMObjectHolder(QObject *parent = nullptr);
    ~TMObjectHolder() override;

    TMConnect *CacheConnect() const { return FConnect; }
    void SetCacheConnect(TMConnect *connection) { FConnect = connection; }
    TMListQuery *CacheListQuery() const { return FListQuery; }
    void SetCacheListQuery(TMListQuery *query) { FListQuery = query; }

    // Runs ClassName's query QueryName with Args into the list query, positioned on its first
    // row. Args are ints, 64-bit ints, bools, doubles, texts (QByteArray, QString, QChar) and
    // other variants (sent as their text). A query the server does not know raises
    // ETolvanUserError "Can't find compiled query '<name>'" and leaves the list query as it was.
    void RunClassQuery(const QByteArray &className, const QByteArray &queryName, const QVariantList &args = {});

    // The argument list of the support routine's call: ',' joined, texts as string literals.
    static QByteArray ArgsToText(const QVariantList &args);
    // Items of a comma text: separated by commas, blanks and control characters; an item in
    // double quotes keeps them, and two quotes inside stand for one.
    static QList<QByteArray> CommaTextItems(const QByteArray &text);

    // Items of runs that raised stay here until the holder goes.
    int ObjectCount() const { return int(FObjects.size()); }

private:
    TMConnect *FConnect = nullptr;
    TMListQuery *FListQuery = nullptr;
    std::vector<std::unique_ptr<TMObject>> FObjects;
};
