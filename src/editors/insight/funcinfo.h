#pragma once
// Built-in knowledge for code insight: the ObjectScript system functions and variables and the
// Basic functions, turned into completion items ("name=kind details" with a parallel insert list)
// and answering the argument-template lookups of parameter hints.

#include <QString>
#include <QStringList>
#include <vector>

struct TCFunc {
    QString Name;       // long name, lower-cased
    QString ShortName;  // abbreviation, lower-cased; empty in the Basic catalogue
    QString Args;       // argument template, optional arguments in braces, case kept
    bool IsVariable = false;
};

class TCustomFuncInfo {
public:
    virtual ~TCustomFuncInfo() = default;

    void AddFunc(const QString &name, const QString &shortName, const QString &args);
    void AddVar(const QString &name, const QString &shortName);

    // The completion item list and its parallel insert list, built on first request and kept.
    const QStringList &ItemList();
    const QStringList &InsertList();

    // The full template of the first entry whose long or short name equals name (any case).
    QString FindArgs(const QString &name) const;

    const std::vector<TCFunc> &Entries() const { return FEntries; }

private:
    void BuildLists();

    std::vector<TCFunc> FEntries;
    QStringList FItemTexts;
    QStringList FInsertTexts;
};

class TCacheFuncInfo : public TCustomFuncInfo {
public:
    TCacheFuncInfo();
};

class TCacheBasicFuncInfo : public TCustomFuncInfo {
public:
    TCacheBasicFuncInfo();
};
