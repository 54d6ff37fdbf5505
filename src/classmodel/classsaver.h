#pragma once

// Writing a TCacheClass into the server's class dictionary. Saving is delete-and-rebuild: the
// class is deleted on the server and written again from the model through definition objects
// held in server variables. Before the delete, every check that can fail on this side runs
// (names, and a dry run that builds every request), so that a refused save sends nothing. The
// delete and the writes run in one server transaction (TSTART in the first request, TCOMMIT in
// the last): a save that fails after the delete is rolled back and reported, and the server holds
// the class as it was.

#include "classmodel/storeddesign.h"

#include <QByteArray>
#include <QList>

#include <optional>

class TCacheClass;
class TClassRequests;
struct TCacheMethod;
struct TCacheProperty;
struct TCacheUDLTextDefinition;

class TClassSaver
{
public:
    TClassSaver(TCacheClass &cls, TClassRequests &requests) : C(cls), R(requests) {}

    bool Save();

    // The longest method code before the design text is split over continuation methods.
    static constexpr qsizetype MethodLimit = TStoredDesign::MethodLimit;

private:
    void PrepareDesign();
    // Gives up the save's transaction after a failure; true when it was still open on this job
    // (so nothing of it was committed).
    bool RollBack();
    void CheckNames() const;
    // Steps from the class object's creation to its close: everything after the delete.
    void WriteClass();
    // Removes a node of the stored class definition (a keyword the class leaves empty).
    void RemoveNode(int node);
    void Progress();

    void SaveProjection(int i);
    void SaveUDLText(const TCacheUDLTextDefinition &text, const QByteArray &parent, bool ofProperty);
    void SaveProperty(const TCacheProperty &p);
    void SaveXData(int i);
    void SaveMethod(const TCacheMethod &m);
    void SaveParameter(int i);
    void SaveQuery(int i);
    void SaveIndex(int i);
    void SaveForeignKey(int i);
    void SaveTrigger(int i);
    // "d M.Parameters.SetAt(value,name)" for each name=value line.
    void SaveParameterLines(const QList<QByteArray> &lines, bool skipEmptyNames);
    // One set command of the fields of a record's table (see recordfields.h), sent when it sets
    // anything, and the removal of the class nodes of its empty TextOrRemove fields. The dialect
    // is the class's unless old says otherwise; the object is MOREFTEMP unless var names another.
    template <class Record>
    void SaveGroup(const Record &record, int group, std::optional<bool> old = {}, const QByteArray &var = {});
    // %New of a member object into MOREFTEMP: the dictionary class by dialect.
    void NewMember(const char *oldClass, const char *newClass, bool useOld, const QByteArray &id);
    // Subject, %New under the member's id, and the insert into the class's collection.
    void BeginMember(const char *kind, const QByteArray &name, const char *oldClass, const char *newClass, bool useOld,
                     const char *collection);
    void FinishMember();
    QByteArray Id(const QList<QByteArray> &names) const;
    void Subject(const char *kind, const QByteArray &name);

    TCacheClass &C;
    TClassRequests &R;
    QByteArray V;
    int FMajor = 0;
    bool FOld = false; // decimal version below 4.2
    int FStep = 0;
    int FTotal = 0;
};
