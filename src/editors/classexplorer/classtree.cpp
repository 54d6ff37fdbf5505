/*
 * Keeps a forest of nodes that mirrors the class model: classes, their groups and their members,
 * with each node's data pointing at the model's records. A parent owns its children through its
 * child vector, and the tree owns the roots the same way. AddClassTreeNode and DeleteNode change
 * the shape and tell the observer. FillClassNode builds a class's subtree from nothing, while
 * SyncClassNode reconciles an existing one with the model. The tree-wide searches rest on the
 * depth-first walk of Next, and bulk changes are bracketed by BeginUpdate and EndUpdate so the
 * observer can treat them as one.
 */
#include "classtree.h"

#include "classmodel/cacheclass.h"
#include "platform/codepage.h"

#include <QString>

#include <algorithm>

namespace {

// Indexed by kind minus ckPropertiesGroup, so the order here must match the order of the group
// kinds. The first entry also marks a property group in GetPathClassProperty.
const char *const GroupCaptions[] = {"Properties", "Methods", "Parameters", "Queries"};
constexpr const char *InheritedCaption = "Inherited";
constexpr const char *XDatasCaption = "XDatas";

// Captions of stand-in members a form designer leaves behind; a sync drops them.
const char *const PropertyStandIns[] = {"NotebookPage", nullptr};
const char *const MethodStandIns[] = {"Initialization", "DesignDefinition", nullptr};

// True for a listed prefix followed by a plain number from 1 to 100: "NotebookPage12" matches,
// "NotebookPage012" and "NotebookPage101" do not. The prefix list ends at its null entry; a null
// list matches nothing.
bool IsStandIn(const QByteArray &caption, const char *const *prefixes)
{
    for (; prefixes && *prefixes; ++prefixes) {
        const QByteArray prefix(*prefixes);
        if (!caption.startsWith(prefix))
            continue;
        const QByteArray rest = caption.mid(prefix.size());
        bool ok = false;
        const int n = rest.toInt(&ok);
        // Exactly the text "%d" gives: no sign, no leading zeros.
        if (ok && n >= 1 && n <= 100 && rest == QByteArray::number(n))
            return true;
    }
    return false;
}

} // namespace

// Position among the parent's children, found by a linear scan. A root gives -1, since a node
// without a parent has no way to its siblings here.
int TClassNode::Index() const
{
    if (!FParent)
        return -1;
    for (int i = 0; i < FParent->ChildCount(); ++i)
        if (FParent->Child(i) == this)
            return i;
    return -1;
}

int TClassNode::Level() const
{
    int level = 0;
    for (const TClassNode *p = FParent; p; p = p->FParent)
        ++level;
    return level;
}

// Sets the fields without telling the observer; TClassTree::SetImages is the way that does.
void TClassNode::SetImages(int image) { ImageIndex = SelectedIndex = StateIndex = image; }

// The node itself when it is a class, otherwise its nearest class ancestor. Below a property's
// type class that is the nested class, not the root one. Null when there is none.
TClassNode *ClassNodeOf(TClassNode *node)
{
    while (node && node->Data.Kind != ckClass)
        node = node->Parent();
    return node;
}

// The observer and the deletion hook are detached first, so neither is called while the owners
// behind them may be going away too.
TClassTree::~TClassTree()
{
    FObserver = nullptr;
    OnDeletion = nullptr;
    FRoots.clear();
}

// ---------------------------------------------------------------- node records

QByteArray TClassTree::NodeCaption(const TClassNodeData &Data, const QByteArray &Fallback)
{
    switch (Data.Kind) {
    case ckClass:
        return Data.Class ? Data.Class->Name : Fallback;
    case ckProperty:
    case ckMethod:
    case ckParameter:
    case ckQuery:
    case ckIndex:
    case ckSqlTrigger:
    case ckForeignKey:
        // The caption is read from the model record, so the member reference must still be valid
        // when this runs.
        return MemberName(NodeMember(&Data));
    case ckInheritedProperties:
    case ckInheritedMethods:
    case ckInheritedParameters:
    case ckInheritedQueries:
        return InheritedCaption;
    case ckPropertiesGroup:
    case ckMethodsGroup:
    case ckParametersGroup:
    case ckQueriesGroup:
        return GroupCaptions[Data.Kind - ckPropertiesGroup];
    default:
        return Fallback;
    }
}

// ---------------------------------------------------------------- shape

std::vector<std::unique_ptr<TClassNode>> &TClassTree::Siblings(TClassNode *parent)
{
    // A null parent stands for the root level throughout the tree.
    return parent ? parent->FChildren : FRoots;
}

void TClassTree::Notify(const std::function<void(TClassTreeObserver *)> &call)
{
    if (FObserver)
        call(FObserver);
}

// Climbs from node until some ancestor, or node itself, has a following sibling. A last sibling
// fails the bound check and the search goes on one level up; past the last root the result is
// null.
TClassNode *TClassTree::NextSkippingChildren(const TClassNode *node) const
{
    for (const TClassNode *n = node; n; n = n->FParent) {
        const auto &siblings = n->FParent ? n->FParent->FChildren : FRoots;
        for (size_t i = 0; i + 1 < siblings.size(); ++i)
            if (siblings[i].get() == n)
                return siblings[i + 1].get();
    }
    return nullptr;
}

// Depth-first order: the first child, then the next sibling, then an ancestor's next sibling.
TClassNode *TClassTree::Next(const TClassNode *node) const
{
    if (!node)
        return nullptr;
    if (!node->FChildren.empty())
        return node->FChildren.front().get();
    return NextSkippingChildren(node);
}

int TClassTree::Count() const
{
    int n = 0;
    for (TClassNode *node = First(); node; node = Next(node))
        ++n;
    return n;
}

// The pointer is only compared with the nodes of the tree and not dereferenced, at the cost of a
// full walk.
bool TClassTree::Contains(const TClassNode *node) const
{
    if (!node)
        return false;
    for (TClassNode *n = First(); n; n = Next(n))
        if (n == node)
            return true;
    return false;
}

TClassNode *TClassTree::AddClassTreeNode(TClassNode *Parent, TCacheClass *Class, int ImageIndex, quint8 Kind,
                                         TMemberRef Member)
{
    auto node = std::make_unique<TClassNode>();
    node->Data.Kind = Kind;
    node->Data.Class = Class;
    node->Data.Member = Member;
    // NodeCaption gives the fallback for the two XData kinds, so their captions are settled here
    // and later searches rely on the stored Text.
    node->Text = Kind == ckXDatasGroup ? QByteArray(XDatasCaption)
        : Kind == ckXData              ? MemberName(NodeMember(&node->Data))
                                       : NodeCaption(node->Data);
    node->ImageIndex = node->SelectedIndex = ImageIndex;
    node->FParent = Parent;
    auto &siblings = Siblings(Parent);
    // After every sibling whose caption is not above the new one: equal captions stay in the
    // order they were added.
    const auto at =
        std::upper_bound(siblings.begin(), siblings.end(), node->Text,
                         [](const QByteArray &text, const std::unique_ptr<TClassNode> &n) { return text < n->Text; });
    TClassNode *added = siblings.insert(at, std::move(node))->get();
    Notify([&](TClassTreeObserver *o) { o->NodeInserted(added); });
    return added;
}

// Runs the deletion hook over the subtree, children before their parent. Nothing is freed yet, so
// the hook can still read the node and its parent.
void TClassTree::Release(TClassNode *node)
{
    for (auto &child : node->FChildren)
        Release(child.get());
    if (OnDeletion)
        OnDeletion(node);
}

// The order matters: the observer hears of the subtree's top node while it is still in place, then
// the hook runs for every node in it, and last the erase frees them all.
void TClassTree::DeleteNode(TClassNode *node)
{
    if (!node)
        return;
    Notify([&](TClassTreeObserver *o) { o->NodeRemoving(node); });
    Release(node);
    auto &siblings = Siblings(node->FParent);
    std::erase_if(siblings, [&](const std::unique_ptr<TClassNode> &n) { return n.get() == node; });
}

// Takes the last child each time, so no siblings have to be shifted.
void TClassTree::DeleteChildren(TClassNode *node)
{
    while (node && !node->FChildren.empty())
        DeleteNode(node->FChildren.back().get());
}

// Deletes root by root instead of clearing the vector, so the observer and the deletion hook hear
// of the nodes.
void TClassTree::Clear()
{
    BeginUpdate();
    while (!FRoots.empty())
        DeleteNode(FRoots.back().get());
    EndUpdate();
}

void TClassTree::SetImages(TClassNode *node, int image)
{
    if (!node)
        return;
    node->SetImages(image);
    Notify([&](TClassTreeObserver *o) { o->NodeChanged(node); });
}

// The node keeps its place among its siblings; only its text changes.
void TClassTree::SetCaption(TClassNode *node, const QByteArray &caption)
{
    if (!node)
        return;
    node->Text = caption;
    Notify([&](TClassTreeObserver *o) { o->NodeChanged(node); });
}

// Calls nest: only the outermost pair reaches the observer. A fill inside a caller's own bracket
// raises the count from 1 to 2 and back without a call.
void TClassTree::BeginUpdate()
{
    if (FUpdates++ == 0)
        Notify([](TClassTreeObserver *o) { o->UpdateBegins(); });
}

void TClassTree::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored, so the count cannot go below zero.
    if (FUpdates > 0 && --FUpdates == 0)
        Notify([](TClassTreeObserver *o) { o->UpdateEnds(); });
}

// ---------------------------------------------------------------- searches

TClassNode *TClassTree::FindClassTreeNode(quint8 Kind, const QByteArray &ClassName, const TClassNode *StartAfter,
                                          const QByteArray &Caption) const
{
    // The search begins behind StartAfter, which is itself not a candidate.
    TClassNode *node = StartAfter ? Next(StartAfter) : First();
    bool classMet = false;
    while (node) {
        const quint8 wanted = Kind == ckAny ? node->Data.Kind : Kind;
        if (node->Data.Kind != wanted) {
            node = Next(node);
            continue;
        }
        const QByteArray nodeClass = node->Data.Class ? node->Data.Class->Name : QByteArray();
        // An empty ClassName matches any class, since the node is then compared with its own class
        // name.
        const QByteArray className = ClassName.isEmpty() ? nodeClass : ClassName;
        if (node->Data.Class && nodeClass == className) {
            classMet = true;
            if (NodeCaption(node->Data, node->Text) == Caption)
                return node;
        } else {
            // A class's nodes of the wanted kind are taken as one run: once it has been met, the
            // first such node of another class ends the search.
            if (classMet)
                return nullptr;
            // Another class's subtree is skipped whole, so a class node nested below it is not
            // found.
            if (Kind == ckClass) {
                node = NextSkippingChildren(node);
                continue;
            }
        }
        node = Next(node);
    }
    return nullptr;
}

// Compares the stored text, not the model's name. With Last set the whole tree is walked and the
// last match in depth-first order wins.
TClassNode *TClassTree::FindCaption(const QByteArray &Caption, bool Last) const
{
    TClassNode *found = nullptr;
    for (TClassNode *node = First(); node; node = Next(node)) {
        if (node->Text == Caption) {
            found = node;
            if (!Last)
                break;
        }
    }
    return found;
}

// Looks at direct children only, so a group of a class nested deeper is not returned.
TClassNode *TClassTree::FindGroup(TClassNode *ClassNode, quint8 GroupKind) const
{
    if (!ClassNode)
        return nullptr;
    for (int i = 0; i < ClassNode->ChildCount(); ++i)
        if (ClassNode->Child(i)->Data.Kind == GroupKind)
            return ClassNode->Child(i);
    return nullptr;
}

// ---------------------------------------------------------------- filling

void TClassTree::FillClassNode(TClassNode *ClassNode, bool Members)
{
    if (!ClassNode || !ClassNode->Data.Class)
        return;
    TCacheClass *c = ClassNode->Data.Class;
    BeginUpdate();
    // The old subtree goes through DeleteNode, so pointers to its nodes held elsewhere end here.
    DeleteChildren(ClassNode);
    // The groups are kept by pointer because insertion sorts them by caption: Methods comes before
    // Properties in the tree, whatever the index.
    TClassNode *groups[4];
    for (int i = 0; i < 4; ++i)
        groups[i] = AddClassTreeNode(ClassNode, c, i + 1, quint8(ckPropertiesGroup + i));
    TClassNode *xdatas = AddClassTreeNode(ClassNode, c, 8, ckXDatasGroup);
    // A class with a superclass gets one placeholder per group, to be replaced by the inherited
    // members on demand.
    if (!c->Super.isEmpty())
        for (int i = 0; i < 4; ++i)
            AddClassTreeNode(groups[i], c, 6, quint8(ckInheritedProperties + i));
    if (!Members) {
        EndUpdate();
        return;
    }
    for (TCacheProperty &p : c->Properties)
        AddClassTreeNode(groups[0], c, 5, ckProperty, &p);
    for (TCacheMethod &m : c->Methods)
        AddClassTreeNode(groups[1], c, 5, ckMethod, &m);
    for (TCacheParameter &p : c->Parameters)
        AddClassTreeNode(groups[2], c, 5, ckParameter, &p);
    for (TCacheQuery &q : c->Queries)
        AddClassTreeNode(groups[3], c, 5, ckQuery, &q);
    for (TCacheXData &x : c->XDatas)
        AddClassTreeNode(xdatas, c, 5, ckXData, &x);
    EndUpdate();
}

template <typename List>
void TClassTree::SyncGroup(TClassNode *ClassNode, quint8 GroupKind, quint8 MemberKind, List &Members,
                           const char *const *StandInPrefixes)
{
    TCacheClass *c = ClassNode->Data.Class;
    TClassNode *group = FindClassTreeNode(GroupKind, c->Name, ClassNode, GroupCaptions[GroupKind - ckPropertiesGroup]);
    if (!group)
        return;
    // Runs backwards because DeleteNode shifts the later children. With nodes p1 and p2 and a
    // model holding p2 and p3, this loop deletes p1 and points p2 at its current record; the next
    // loop adds p3.
    for (int i = group->ChildCount() - 1; i >= 0; --i) {
        TClassNode *n = group->Child(i);
        if (IsStandIn(n->Text, StandInPrefixes)) {
            DeleteNode(n);
            continue;
        }
        // The placeholder has a kind of its own and inherited members carry a flag; neither
        // belongs to this class's list, so both stay.
        if (n->Data.Kind != MemberKind || n->Data.Inherited)
            continue;
        // Saves, pastes and undo replace member records: the node takes the model's current
        // record of its name, or goes when the model has none.
        auto *current = Members.FindName(n->Text);
        if (!current)
            DeleteNode(n);
        else
            n->Data.Member = current;
    }
    for (auto &member : Members) {
        bool present = false;
        for (int i = 0; i < group->ChildCount() && !present; ++i)
            present = group->Child(i)->Data.Kind == MemberKind && group->Child(i)->Text == member.Name;
        if (!present)
            AddClassTreeNode(group, c, 5, MemberKind, &member);
    }
}

// Unlike FillClassNode it keeps surviving nodes, and so whatever hangs below them. The four member
// groups are synced; the XDatas group is left as it is.
void TClassTree::SyncClassNode(TClassNode *ClassNode)
{
    if (!ClassNode || !ClassNode->Data.Class)
        return;
    TCacheClass *c = ClassNode->Data.Class;
    BeginUpdate();
    // Undo may have given the class its old name back.
    if (ClassNode->Text != c->Name)
        SetCaption(ClassNode, c->Name);
    SyncGroup(ClassNode, ckPropertiesGroup, ckProperty, c->Properties, PropertyStandIns);
    SyncGroup(ClassNode, ckMethodsGroup, ckMethod, c->Methods, MethodStandIns);
    SyncGroup(ClassNode, ckParametersGroup, ckParameter, c->Parameters, nullptr);
    SyncGroup(ClassNode, ckQueriesGroup, ckQuery, c->Queries, nullptr);
    EndUpdate();
}

void TClassTree::SortSiblings(TClassNode *parent)
{
    auto &siblings = Siblings(parent);
    // Compares lower-cased Unicode text by locale, whereas insertion compares raw bytes. Being
    // stable, the sort leaves captions that differ only in case in their former order.
    std::stable_sort(siblings.begin(), siblings.end(),
                     [](const std::unique_ptr<TClassNode> &a, const std::unique_ptr<TClassNode> &b) {
                         return QString::localeAwareCompare(ToUnicode(a->Text).toLower(), ToUnicode(b->Text).toLower())
                             < 0;
                     });
    // The observer learns of this level's new order before the levels below are sorted.
    Notify([&](TClassTreeObserver *o) { o->ChildrenReordered(parent); });
    for (auto &child : siblings)
        if (!child->FChildren.empty())
            SortSiblings(child.get());
}

void TClassTree::SortTree()
{
    BeginUpdate();
    SortSiblings(nullptr);
    EndUpdate();
}

// Builds the path from the node upwards. For property q of type class B, shown below property p of
// class A, it starts with "->q", jumps from B's Properties group past B to p, puts ":p" in front
// and ends with A's name: "A:p->q". A group directly below a root class gives just the class name.
QByteArray TClassTree::GetPathClassProperty(const TClassNode *node)
{
    QByteArray path;
    while (node) {
        const int level = node->Level();
        if (level == 2) {
            path = ':' + node->Text + path;
            node = node->Parent();
        } else if (level == 1) {
            path = node->Parent()->Text + path;
            node = nullptr;
        } else if (level > 2 && node->Text == GroupCaptions[0]) {
            node = node->Parent() ? node->Parent()->Parent() : nullptr;
        } else {
            path = "->" + node->Text + path;
            node = node->Parent();
        }
    }
    return path;
}
