#pragma once

// Reading one class from the server's class dictionary into a TCacheClass: the class keywords,
// every member, the storages (TStorageLoader) and the design text of a form class. The class
// definition object is opened in a server variable of the job; one program run there puts the
// keywords and every member into records, which come back in a few chunks.

#include "recordfields.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <optional>

class TCacheClass;
class TClassRequests;
class TRecords;
struct TCacheUDLTextDefinition;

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
    // Asks the server whether the class holds a designed form (either kind); an error answer
    // raises, so every answer given back is the server's value.
    bool AskHoldsForm();

private:
    // The answer to one question of the server (FormQuestion), as TCacheClass::FormAnswer takes it.
    using TAsk = std::function<std::optional<QByteArray>(const QByteArray &expression)>;
    bool AskHoldsForm(const TAsk &ask);

    // The server programs that put the class's keywords, its members and one method into records,
    // in the order the Read functions take them.
    QByteArray KeywordsProgram(const QByteArray &v) const;
    QByteArray MembersProgram(const QByteArray &v) const;
    QByteArray MethodProgram() const;

    // The keyword records, with the member counts they carry.
    void ReadKeywords(TRecords &in, TMemberCounts &counts);
    void ReadProjections(TRecords &in, int count);
    void ReadUDLTexts(TRecords &in, int count);
    void ReadUDLText(TRecords &in, TCacheUDLTextDefinition &text);
    void ReadMethod(TRecords &in);
    void ReadXData(TRecords &in);
    void ReadProperty(TRecords &in);
    void ReadQuery(TRecords &in);
    void ReadParameter(TRecords &in);
    void ReadIndex(TRecords &in);
    void ReadForeignKey(TRecords &in);
    void ReadTrigger(TRecords &in);
    void Step();

    TCacheClass &C;
    TClassRequests &R;
    int FVersion = 0;
    int FDone = 0;
    int FTotal = 0;
};
