#pragma once

// Reading one class from the server's class dictionary into a TCacheClass: the class keywords,
// every member, the storages (TStorageLoader) and the design text of a form class. The class
// definition object is opened in a server variable of the job and asked for lists of a dozen
// properties at a time.

#include <QByteArray>
#include <QList>

class TCacheClass;
class TClassRequests;

class TClassLoader
{
public:
    TClassLoader(TCacheClass &cls, TClassRequests &requests) : C(cls), R(requests) {}

    // The whole load; false (after telling the user) when the class cannot be opened.
    bool Load(bool keywordsOnly);
    // One method from the definition object held in var, appended to the class's methods.
    void LoadMethod(const QByteArray &var);
    // One method by its dictionary id; false when the dictionary lacks it.
    bool LoadMethodById(const QByteArray &methodName);
    // DesignStream from the design methods in the model, without asking the server.
    void ExtractDesignLines();
    // Asks the server whether the class holds a designed form (either kind).
    bool AskHoldsForm();

private:
    void ReadKeywords(const QByteArray &v, QList<int> &counts, int &projections, int &udlTexts);
    void ReadNewKeywords(const QByteArray &v, int &projections, int &udlTexts);
    void ReadProjections(const QByteArray &v, int count);
    void ReadUDLTexts(const QByteArray &v, int count);
    void ReadXData(const QByteArray &v, int i);
    void ReadProperty(const QByteArray &v, int i);
    void ReadQuery(const QByteArray &v, int i);
    void ReadParameter(const QByteArray &v, int i);
    void ReadIndex(const QByteArray &v, int i);
    void ReadForeignKey(const QByteArray &v, int i);
    void ReadTrigger(const QByteArray &v, int i);
    // name=value lines of a member's Parameters array, through the member's GetAt(i) path.
    QList<QByteArray> ReadParameters(const QByteArray &v, const char *collection, int i);
    // Puts member i of a collection of the class into MOREFTEMP.
    void FetchMember(const QByteArray &v, const char *collection, int i);
    void Step();

    TCacheClass &C;
    TClassRequests &R;
    int FVersion = 0;
    int FDone = 0;
    int FTotal = 0;
};
