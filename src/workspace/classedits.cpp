/*
 * Carries out edits on one class model and pairs them with the undo entries that take them back.
 * Changes and deletions of a member are recorded before the record is touched, additions after the
 * new record is in its list. Edits that may reach any part of the content go through TContentEdit,
 * which copies the content when it opens and hands that copy to the undo stack on Commit.
 * ChangeUnrecorded is the exception: it only marks the class as modified.
 */
#include "classedits.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classundo.h"
#include "classmodel/memberlists.h"

#include <QScopeGuard>

#include <exception>

namespace {

// Records one entry on the stack of the document that holds the class; a class no document holds
// has nothing to undo.
void Record(TCacheClass &Class, TUndoAction Action, TClassNodeKind Kind, TUndoItem Item)
{
    if (Class.Undo)
        Class.Undo->Add(Action, Kind, Item);
}

void Record(TCacheClass &Class, TUndoAction Action, const TMemberRef &Member)
{
    Record(Class, Action, MemberKind(Member), UndoItemOf(Member));
}

// Removes the record from its list without an undo entry.
void Remove(TCacheClass &Class, const TMemberRef &Member)
{
    // The pointer type held by the reference picks the list. A record that is not in this class's
    // list has no index there, and the lists stay as they are.
    std::visit(TOverloaded{[](std::monostate) {},
                           [&](auto *member) {
                               auto &list = MemberListOf<std::remove_pointer_t<decltype(member)>>(Class);
                               const int at = list.IndexOf(member);
                               if (at >= 0)
                                   list.Delete(at);
                           }},
               Member);
}

// Copies every field of Source into Dest when both are of one type; Dest keeps the class it
// belongs to.
void CopyFields(const TMemberRef &Source, const TMemberRef &Dest)
{
    std::visit(
        [](auto from, auto to) {
            // The visitor is instantiated for every pair of kinds, and the assignment compiles
            // only when both are the same pointer type. Different kinds, or an empty reference on
            // either side, copy nothing.
            if constexpr (std::is_same_v<decltype(from), decltype(to)> && std::is_pointer_v<decltype(to)>) {
                if (from == to)
                    return;
                // Assigning the whole record overwrites ClassName too, so the owner is set aside
                // and put back. A property of A.Base copied onto one of A.Child still says A.Child
                // afterwards.
                const QByteArray owner = to->ClassName;
                *to = *from;
                to->ClassName = owner;
            }
        },
        Source, Dest);
}

// The class's own record of the type and name of Like; none when it has none.
TMemberRef OwnNamedLike(TCacheClass &Class, const TMemberRef &Like)
{
    return std::visit(TOverloaded{[](std::monostate) -> TMemberRef { return std::monostate(); },
                                  [&](auto *like) -> TMemberRef {
                                      using T = std::remove_pointer_t<decltype(like)>;
                                      return MemberRefTo(MemberListOf<T>(Class).FindName(like->Name));
                                  }},
                      Like);
}

// A new own record of the type of Like, named Name and owned by the class (not recorded).
TMemberRef AddOwnLike(TCacheClass &Class, const TMemberRef &Like, const QByteArray &Name)
{
    return std::visit(TOverloaded{[](std::monostate) -> TMemberRef { return std::monostate(); },
                                  [&](auto *like) -> TMemberRef {
                                      using T = std::remove_pointer_t<decltype(like)>;
                                      // These kinds are made by the class itself. The rest, such
                                      // as indices, are appended to their list here and get their
                                      // name and owner by hand; the owner must be right at this
                                      // point, because CopyFields later keeps whatever it finds in
                                      // the target.
                                      if (IsMemberKind(MemberKindOf<T>()) || MemberKindOf<T>() == ckXData)
                                          return Class.AddMember(MemberKindOf<T>(), Name);
                                      T *added = MemberListOf<T>(Class).Add();
                                      added->Name = Name;
                                      added->ClassName = Class.Name;
                                      return added;
                                  }},
                      Like);
}

} // namespace

namespace ClassEdits {

TMemberRef AddMember(TCacheClass &Class, int Kind, const QByteArray &Name)
{
    // The entry is built from the new record, so it can only be made after the addition. A kind
    // that gives no record gives no entry either.
    const TMemberRef added = Class.AddMember(Kind, Name);
    if (HasMember(added))
        Record(Class, uaAdded, added);
    return added;
}

void DeleteMember(TCacheClass &Class, const TMemberRef &Member)
{
    if (!HasMember(Member))
        return;
    // The entry is built from the record, so it has to be made while the class still holds it.
    Record(Class, uaDeleted, Member);
    Remove(Class, Member);
}

void RenameMember(TCacheClass &Class, const TMemberRef &Member, const QByteArray &Name)
{
    // Going through ChangeMember puts the old name into the undo entry before the new one is set.
    ChangeMember(Class, Member, [&] { SetMemberName(Member, Name); });
}

void ChangeMember(TCacheClass &Class, const TMemberRef &Member, const std::function<void()> &Edit)
{
    if (!HasMember(Member))
        return;
    // Must come before Edit: an entry made afterwards would take the new values for the old ones.
    Record(Class, uaChanged, Member);
    Edit();
}

void ChangeUnrecorded(TCacheClass &Class, const TMemberRef &Member, const std::function<void()> &Edit)
{
    if (!HasMember(Member))
        return;
    const bool changed = std::visit(TOverloaded{[](std::monostate) { return false; },
                                                [&](auto *member) {
                                                    // The record is compared by value, so an Edit that
                                                    // writes the same values back does not mark the
                                                    // class. It is read again through the same pointer,
                                                    // so Edit must not delete it.
                                                    const auto before = *member;
                                                    Edit();
                                                    return !(before == *member);
                                                }},
                                    Member);
    if (changed && Class.Undo)
        Class.Undo->MarkUnrecordedEdit();
}

TMemberRef OverrideMember(TCacheClass &Class, const TMemberRef &Inherited,
                          const std::function<void(const TMemberRef &Own)> &Fill)
{
    const TMemberRef own = Class.AddMember(MemberKind(Inherited), MemberName(Inherited));
    if (!HasMember(own))
        return own;
    CopyFields(Inherited, own);
    if (Fill) {
        try {
            Fill(own);
        } catch (const std::exception &) {
            // The addition has not been recorded yet, so the copy is taken out without an entry,
            // and the undo stack never learns of the failed override.
            Remove(Class, own);
            throw;
        }
    }
    Record(Class, uaAdded, own);
    return own;
}

TMemberRef PasteMember(TCacheClass &Class, const TMemberRef &Source)
{
    // Either branch makes a single entry: pasting Age onto a class with its own Age of that kind
    // is one change, and onto a class without it one addition.
    if (const TMemberRef existing = OwnNamedLike(Class, Source); HasMember(existing)) {
        ChangeMember(Class, existing, [&] { CopyFields(Source, existing); });
        return existing;
    }
    return AddCopy(Class, Source);
}

TMemberRef AddCopy(TCacheClass &Class, const TMemberRef &Source)
{
    const TMemberRef added = AddOwnLike(Class, Source, MemberName(Source));
    if (HasMember(added)) {
        CopyFields(Source, added);
        Record(Class, uaAdded, added);
    }
    return added;
}

void ChangeContent(TCacheClass &Class, const std::function<void()> &Edit)
{
    TContentEdit edit(Class);
    try {
        Edit();
    } catch (const std::exception &) {
        // The exception leaves with the edit uncommitted, so the restored class has no entry on
        // the stack.
        edit.PutBack();
        throw;
    }
    edit.Commit();
}

// The copy is taken here, so the object has to be created before the first change to the class.
TContentEdit::TContentEdit(TCacheClass &Class) : FClass(Class), FBefore(TClassUndo::ContentCopy(Class)) {}

TContentEdit::~TContentEdit() = default;

void TContentEdit::Commit()
{
    // The copy goes to the stack at most once. Clearing it below, also when the class has no
    // stack, turns a later Commit or PutBack into a no-op.
    if (FBefore && FClass.Undo)
        FClass.Undo->AddContentChange(std::move(FBefore));
    FBefore.reset();
}

void TContentEdit::PutBack()
{
    if (FBefore)
        FClass.AssignContent(*FBefore);
}

void SetDesign(TCacheClass &Class, const QByteArray &Design)
{
    // HoldsForm counts as well: equal text on a class not yet marked as holding a form is still a
    // change.
    if (Class.DesignStream == Design && Class.HoldsForm)
        return;
    ChangeContent(Class, [&] {
        Class.DesignStream = Design;
        Class.HoldsForm = true;
    });
}

void ChangeDesign(TCacheClass &Class, const std::function<void()> &Edit, const std::function<QByteArray()> &Design)
{
    TContentEdit edit(Class);
    TClassUndo *undo = Class.Undo;
    // Compared again after the steps: a different value means a step changed something, even if
    // the design text came out the same.
    const int letGo = undo ? undo->LetGo() : 0;
    {
        // The steps' own entries would undo the edit piece by piece: the one entry below holds
        // them all.
        if (undo)
            undo->SuspendRecording();
        // Resumes recording even when Edit throws. The inner block ends before Commit, which would
        // otherwise add its entry while recording is suspended.
        const auto resume = qScopeGuard([undo] {
            if (undo)
                undo->ResumeRecording();
        });
        Edit();
    }
    // Asked only after Edit, so that it gives the text the steps left behind.
    const QByteArray design = Design();
    // Steps that changed nothing make no entry.
    if (design == Class.DesignStream && Class.HoldsForm && (!undo || undo->LetGo() == letGo))
        return;
    Class.DesignStream = design;
    Class.HoldsForm = true;
    edit.Commit();
}

void ChangeClass(TCacheClass &Class, const std::function<void()> &Edit)
{
    Record(Class, uaChanged, ckClass, &Class);
    Edit();
}

} // namespace ClassEdits
