#pragma once

#include "classmodel/classnodekind.h"
#include "classmodel/memberref.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <vector>

class TCacheClass;
struct TCacheProperty;
struct TCacheMethod;
struct TCacheParameter;
struct TCacheQuery;
struct TCacheXData;
struct TCacheIndex;
struct TCacheTrigger;
struct TForeignKey;

// The record every explorer node carries: what it shows, the class it belongs to (for an
// inherited member the class being shown) and the member record of the class model. Neither
// record is owned.
struct TClassNodeData
{
    quint8 Kind = 0;
    TCacheClass *Class = nullptr;
    TMemberRef Member;
    // On a member node: the member is a superclass's; on a group: its inherited members are shown.
    bool Inherited = false;
};

// One node of the class explorer. Captions are server text.
class TClassNode
{
public:
    TClassNodeData Data;
    QByteArray Text;
    int ImageIndex = -1;
    int SelectedIndex = -1;
    int StateIndex = -1;

    TClassNode *Parent() const { return FParent; }
    int ChildCount() const { return int(FChildren.size()); }
    TClassNode *Child(int i) const { return FChildren.at(size_t(i)).get(); }
    // Position among its siblings (the roots for a root).
    int Index() const;
    // 0 for a root.
    int Level() const;
    // Sets image, selected image and state image together.
    void SetImages(int image);

private:
    friend class TClassTree;
    TClassNode *FParent = nullptr;
    std::vector<std::unique_ptr<TClassNode>> FChildren;
};

// The class node a node belongs to (itself for a class node); null outside a class.
TClassNode *ClassNodeOf(TClassNode *node);

// Follows the tree for a view: every change is reported after it is made, removals before.
class TClassTreeObserver
{
public:
    virtual ~TClassTreeObserver() = default;
    virtual void NodeInserted(TClassNode *node) = 0;
    virtual void NodeRemoving(TClassNode *node) = 0;
    virtual void NodeChanged(TClassNode *node) = 0;
    // The children of parent (the roots when null) have a new order.
    virtual void ChildrenReordered(TClassNode *parent) = 0;
    virtual void UpdateBegins() {}
    virtual void UpdateEnds() {}
};

// The image of a class node, saved and with changes not yet saved.
constexpr int ClassImage = 0;
constexpr int ModifiedClassImage = 7;

// The class explorer's node tree, below any widget. Siblings are kept sorted the way the
// explorer shows them: captions compared case-sensitively, byte by byte, equal captions in
// insertion order. SortTree re-sorts ignoring case.
class TClassTree
{
public:
    TClassTree() = default;
    ~TClassTree();
    TClassTree(const TClassTree &) = delete;
    TClassTree &operator=(const TClassTree &) = delete;

    void SetObserver(TClassTreeObserver *observer) { FObserver = observer; }
    // Called for every node about to be deleted, deepest first.
    std::function<void(TClassNode *)> OnDeletion;

    // ---- Node records
    static QByteArray NodeCaption(const TClassNodeData &Data, const QByteArray &Fallback = {});
    static TCacheClass *NodeClass(const TClassNodeData *Data) { return Data ? Data->Class : nullptr; }
    // The member as that record type; null for another kind.
    static TMemberRef NodeMember(const TClassNodeData *Data) { return Data ? Data->Member : TMemberRef(); }
    template <class T>
    static T *NodeMemberAs(const TClassNodeData *Data)
    {
        return MemberAs<T>(NodeMember(Data));
    }
    static TCacheProperty *NodeProperty(const TClassNodeData *Data) { return NodeMemberAs<TCacheProperty>(Data); }
    static TCacheMethod *NodeMethod(const TClassNodeData *Data) { return NodeMemberAs<TCacheMethod>(Data); }
    static TCacheParameter *NodeParameter(const TClassNodeData *Data) { return NodeMemberAs<TCacheParameter>(Data); }
    static TCacheQuery *NodeQuery(const TClassNodeData *Data) { return NodeMemberAs<TCacheQuery>(Data); }
    static TCacheXData *NodeXData(const TClassNodeData *Data) { return NodeMemberAs<TCacheXData>(Data); }

    // ---- Shape
    int RootCount() const { return int(FRoots.size()); }
    TClassNode *Root(int i) const { return FRoots.at(size_t(i)).get(); }
    TClassNode *First() const { return FRoots.empty() ? nullptr : FRoots.front().get(); }
    // Depth-first order.
    TClassNode *Next(const TClassNode *node) const;
    // The next node after node's subtree.
    TClassNode *NextSkippingChildren(const TClassNode *node) const;
    int Count() const;
    bool Contains(const TClassNode *node) const;

    // Adds a node as a child of Parent (a root when null) with the caption its kind gives.
    TClassNode *AddClassTreeNode(TClassNode *Parent, TCacheClass *Class, int ImageIndex, quint8 Kind,
                                 TMemberRef Member = {});
    void DeleteNode(TClassNode *node);
    void DeleteChildren(TClassNode *node);
    void Clear();
    void SetImages(TClassNode *node, int image);
    // A new caption for one node (a member renamed in place); its place among its siblings stays.
    void SetCaption(TClassNode *node, const QByteArray &caption);
    void BeginUpdate();
    void EndUpdate();

    // ---- Searches
    // From the node after StartAfter (the first node when null) in depth-first order: the node of
    // Kind (any kind for ckAny) of class ClassName (any class when empty) captioned Caption.
    // Once the class was met, a node of the kind in another class ends the search; class nodes of
    // other classes are passed over with their subtrees when searching for class nodes.
    TClassNode *FindClassTreeNode(quint8 Kind, const QByteArray &ClassName, const TClassNode *StartAfter,
                                  const QByteArray &Caption) const;
    // The first node in depth-first order with that caption; the last one when Last.
    TClassNode *FindCaption(const QByteArray &Caption, bool Last = false) const;
    // The group of that kind directly below a class node.
    TClassNode *FindGroup(TClassNode *ClassNode, quint8 GroupKind) const;

    // ---- Filling from the model
    // The class's groups and, unless Members is false (a copy to be read again), its members.
    void FillClassNode(TClassNode *ClassNode, bool Members = true);
    void SyncClassNode(TClassNode *ClassNode);
    // Re-sorts every sibling list by caption ignoring case (locale order of the lower-cased text).
    void SortTree();
    // The property path of node: "Class:Property->Property..." (see the explorer's path command).
    static QByteArray GetPathClassProperty(const TClassNode *node);

private:
    std::vector<std::unique_ptr<TClassNode>> &Siblings(TClassNode *parent);
    void Notify(const std::function<void(TClassTreeObserver *)> &call);
    void Release(TClassNode *node);
    void SortSiblings(TClassNode *parent);
    template <typename List>
    void SyncGroup(TClassNode *ClassNode, quint8 GroupKind, quint8 MemberKind, List &Members,
                   const char *const *StandInPrefixes);

    std::vector<std::unique_ptr<TClassNode>> FRoots;
    TClassTreeObserver *FObserver = nullptr;
    int FUpdates = 0;
};
