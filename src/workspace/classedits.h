#pragma once

#include "classmodel/memberref.h"

#include <QByteArray>

#include <functional>
#include <memory>

class TCacheClass;

// The edits of one class model that the areas make. Each records its own undo entry on the stack
// of the document that holds the class (TClassDocument; a class no document holds records none),
// so that one Undo takes it back whole; no caller adds an undo entry of its own. The edits check
// nothing (names, locks, duplicates): the command that calls them has done so.
namespace ClassEdits {

// Adds a new own member of a node kind (property, method, parameter, query, XData) named Name;
// none for any other kind.
TMemberRef AddMember(TCacheClass &Class, int Kind, const QByteArray &Name);

// Removes an own member record; nothing when the class does not hold it.
void DeleteMember(TCacheClass &Class, const TMemberRef &Member);

// Renames an own member record.
void RenameMember(TCacheClass &Class, const TMemberRef &Member, const QByteArray &Name);

// Changes an own member record through Edit. Undo puts back every field Edit changed, its name
// included.
void ChangeMember(TCacheClass &Class, const TMemberRef &Member, const std::function<void()> &Edit);

// Changes an own member record through Edit without an undo entry (an XData block records none):
// when Edit changed the record, the class is modified all the same, by a mark its document keeps
// until the class is saved or read again.
void ChangeUnrecorded(TCacheClass &Class, const TMemberRef &Member, const std::function<void()> &Edit);

// Makes an own member of an inherited one: a copy of Inherited under its name, then Fill (when
// given) on the copy. When Fill throws, the copy goes again and nothing is recorded.
TMemberRef OverrideMember(TCacheClass &Class, const TMemberRef &Inherited,
                          const std::function<void(const TMemberRef &Own)> &Fill = {});

// Copies Source over the class's member of the same kind and name, or adds it when the class has
// none; the member the class now holds.
TMemberRef PasteMember(TCacheClass &Class, const TMemberRef &Source);

// Adds a copy of Source (a record of any member kind, indices, SQL triggers and foreign keys
// included) as a new own member; the member the class now holds.
TMemberRef AddCopy(TCacheClass &Class, const TMemberRef &Source);

// Changes what the class holds through Edit: any member list, the projections, the class UDL
// texts, the storages, the design text and the form's resources. Undo puts all of them back at
// once (the keywords and the name stay; ChangeClass is for those). When Edit throws, the class
// is put back and nothing is recorded.
void ChangeContent(TCacheClass &Class, const std::function<void()> &Edit);

// Stores the text of the class's designed form; nothing when the class holds that text already.
void SetDesign(TCacheClass &Class, const QByteArray &Design);

// One edit of the class's designed form: Edit changes the design and, on the code side, the
// members the design needs (properties of its components, event handlers); then the class takes
// Design() as its design text. All of it is one entry, so that one Undo gives back the design
// and the members together; steps that change neither the design nor a member record nothing.
// When Edit throws nothing is recorded, and what its steps did stays as they left it (the code
// side takes back what a refused design edit told it).
void ChangeDesign(TCacheClass &Class, const std::function<void()> &Edit, const std::function<QByteArray()> &Design);

// A content change made in place by code that cannot run inside ChangeContent (a dialog that
// writes into the class on OK): the content is copied when the edit opens, and Commit records
// that copy as the one undo entry of the change. Without Commit nothing is recorded.
class TContentEdit
{
public:
    explicit TContentEdit(TCacheClass &Class);
    ~TContentEdit();
    TContentEdit(const TContentEdit &) = delete;
    TContentEdit &operator=(const TContentEdit &) = delete;
    void Commit();
    // Gives the class the content it had when the edit opened (nothing after Commit).
    void PutBack();

private:
    TCacheClass &FClass;
    std::shared_ptr<const TCacheClass> FBefore;
};

// Changes the class's own keywords (and through Rename, when the name changes, its name) through
// Edit. Undo puts the keywords and the name back; Rename is how the name goes back too.
void ChangeClass(TCacheClass &Class, const std::function<void()> &Edit);

} // namespace ClassEdits
