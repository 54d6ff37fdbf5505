#pragma once

#include "classmodel/classnodekind.h"

#include <QByteArray>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>

class TCacheClass;
class TClassExplorer;
class TClassNode;
class TInheritance;
class TNotifier;

// The class explorer's member commands below any widget: new members with free default names,
// Delete with its question, showing and hiding inherited members, and making an own copy of an
// inherited member. Every name is checked (grammar, own and inherited members of its kind)
// before the model changes.
class TMemberCommands
{
public:
    // The highest number a default name takes ("NewProperty1" .. "NewProperty1000").
    static constexpr int MaxDefaultNumber = 1000;

    // Delete asks its question through notifier.
    TMemberCommands(TClassExplorer &explorer, TInheritance &inheritance, TNotifier &notifier);
    ~TMemberCommands();
    TMemberCommands(const TMemberCommands &) = delete;
    TMemberCommands &operator=(const TMemberCommands &) = delete;

    // ---- The window side (each may stay unset)
    // The name of a new XData block, offered as Proposed; nullopt when the user cancelled (the
    // proposed name is then used). Proposed when unset.
    std::function<std::optional<QByteArray>(const QString &caption, const QByteArray &Proposed)> AskXDataName;
    // A property is about to go: the designed form drops its control of that name.
    std::function<void(TCacheClass &cls, const QByteArray &name)> PropertyDeleting;
    // A method node is about to go: its bookmarks go with it.
    std::function<void(TClassNode *node)> MethodNodeDeleting;

    // ---- Names
    // The pattern of a kind's default names ("NewProperty%1"...); empty for other kinds.
    static QString DefaultNamePattern(quint8 Kind);
    // The first default name of the pattern that Taken does not hold; empty when all are taken.
    static QByteArray FirstFreeName(const QString &Pattern, const QSet<QByteArray> &Taken);
    // Raises ETolvanUserError unless Name may be added to Class as a member of Kind: the member
    // name grammar, and no own or inherited member of that kind with that name.
    void CheckNewMemberName(TCacheClass &Class, quint8 Kind, const QByteArray &Name);

    // ---- Adding
    // Adds a member of Kind (2 to 5, or 19) to Class with an undo entry and a node under its
    // group in the class's node; an empty Name takes the first free default name. Refusals
    // (a taken or invalid name, no free default name, no group node) raise ETolvanUserError
    // before the model changes. NoSort leaves the tree as it is (callers adding many sort once).
    TClassNode *AddNewMember(TCacheClass &Class, quint8 Kind, const QByteArray &Name = {}, bool NoSort = false);
    // The New commands on the current class: the member with its default type, its node
    // selected, the class marked modified. Null when there is no current class or nothing is
    // selected.
    TClassNode *NewMember(quint8 Kind);

    // ---- Deleting
    // Whether Delete can act on the selected node: a class, or an own property, method,
    // parameter or query of a class that is not a system class.
    bool CanDelete() const;
    // The Delete command: asks, then removes the member (or the class, here and on the server).
    // A deleted override shows the inherited member again when the group shows inherited
    // members. False when nothing was deleted.
    bool Delete();
    // Removes the node with its member (an undo entry, the class marked modified) or, for a
    // class node, the class from the studio and the server. No question.
    void DeleteMemberNode(TClassNode *Node);

    // ---- Inherited members
    // Replaces a placeholder with the inherited members of Kind (2 to 5) of its class.
    void ExpandInheritedMembers(TClassNode *Placeholder);
    // Whether Hide Inherited can act on the selected node (inherited members are shown there).
    bool CanHideInherited() const;
    // Hide Inherited on the selected node (its class, its group, or a member's group).
    void HideInherited();
    // Makes an own copy of the inherited member of Node (kinds 2 to 5 and 19): every field is
    // copied, one undo addition, the node then shows the own member. Returns the node.
    TClassNode *OverrideInherited(TClassNode *Node);

    static bool NoInheritedChildNamed(const TClassNode *Node, const QByteArray &Name);
    static bool GroupHasChildKind(const TClassNode *Node, quint8 Kind);
    // The first child of that kind (a group's placeholder, say), or null.
    static TClassNode *ChildOfKind(const TClassNode *Node, quint8 Kind);
    void RemoveInheritedNodes(TClassNode *Group);

private:
    TClassNode *GroupOf(TClassNode *classNode, quint8 MemberKind) const;
    bool HasSupers(const TCacheClass *cls) const;
    void PutPlaceholder(TClassNode *group);
    // A change needs the class's lock (the modify hook's consent) before it is made; false when
    // it was refused (the user was told why).
    bool LockForChange(TCacheClass &cls);

    TClassExplorer &FExplorer;
    TInheritance &FInheritance;
    TNotifier &FNotifier;
};
