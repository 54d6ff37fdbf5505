#include "membercommands.h"

#include "classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/inheritance.h"

#include "classmodel/cacheclass.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

namespace {

constexpr int OwnImage = 5;
constexpr int InheritedImage = 6;

quint8 GroupKindOf(quint8 memberKind)
{
    return memberKind == ckXData ? quint8(ckXDatasGroup) : quint8(memberKind + ckPropertiesGroup - ckProperty);
}

quint8 PlaceholderKindOf(quint8 memberKind) { return quint8(memberKind + ckInheritedProperties - ckProperty); }

QString DuplicateMessage(quint8 kind)
{
    switch (kind) {
    case ckProperty:
        return QStringLiteral("Property with the same name already exists!");
    case ckMethod:
        return QStringLiteral("Method with the same name already exists!");
    case ckParameter:
        return QStringLiteral("Parameter with the same name already exists!");
    case ckQuery:
        return QStringLiteral("Query with the same name already exists!");
    default:
        return QStringLiteral("XData with the same name already exists!");
    }
}

QString DeleteQuestion(quint8 kind, const QByteArray &name)
{
    // The word follows the kind, so that no kind reads a question meant for another.
    const char *word = kind == ckClass ? "class" : MemberKindWord(kind);
    return QStringLiteral("Are you sure you want to delete %1 \"%2\"?").arg(QLatin1String(word), ToUnicode(name));
}

} // namespace

TMemberCommands::TMemberCommands(TClassExplorer &explorer, TInheritance &inheritance, TNotifier &notifier)
    : FExplorer(explorer), FInheritance(inheritance), FNotifier(notifier)
{
    FExplorer.ExpandInheritedPlaceholder = [this](TClassNode *placeholder) { ExpandInheritedMembers(placeholder); };
}

TMemberCommands::~TMemberCommands() { FExplorer.ExpandInheritedPlaceholder = nullptr; }

TClassNode *TMemberCommands::GroupOf(TClassNode *classNode, quint8 MemberKind) const
{
    return FExplorer.Tree().FindGroup(classNode, GroupKindOf(MemberKind));
}

bool TMemberCommands::HasSupers(const TCacheClass *cls) const { return cls && !cls->Super.trimmed().isEmpty(); }

void TMemberCommands::PutPlaceholder(TClassNode *group)
{
    const quint8 kind = group->Data.Kind;
    if (kind >= ckPropertiesGroup && kind <= ckQueriesGroup && HasSupers(group->Data.Class))
        FExplorer.Tree().AddClassTreeNode(group, group->Data.Class, InheritedImage,
                                          quint8(kind - ckPropertiesGroup + ckInheritedProperties));
}

// ---------------------------------------------------------------- names

QString TMemberCommands::DefaultNamePattern(quint8 Kind)
{
    switch (Kind) {
    case ckProperty:
        return QStringLiteral("NewProperty%1");
    case ckMethod:
        return QStringLiteral("NewMethod%1");
    case ckParameter:
        return QStringLiteral("NewParameter%1");
    case ckQuery:
        return QStringLiteral("NewQuery%1");
    case ckXData:
        return QStringLiteral("NewXData%1");
    default:
        return {};
    }
}

QByteArray TMemberCommands::FirstFreeName(const QString &Pattern, const QSet<QByteArray> &Taken)
{
    for (int n = 1; n <= MaxDefaultNumber; ++n) {
        const QByteArray name = Pattern.arg(n).toLatin1();
        if (!Taken.contains(name))
            return name;
    }
    return {};
}

void TMemberCommands::CheckNewMemberName(TCacheClass &Class, quint8 Kind, const QByteArray &Name)
{
    CheckMemberName(MemberKindWord(Kind), Name);
    if (FInheritance.TakenNames(Class, Kind).contains(Name))
        throw ETolvanUserError(DuplicateMessage(Kind));
}

// ---------------------------------------------------------------- adding

TClassNode *TMemberCommands::AddNewMember(TCacheClass &Class, quint8 Kind, const QByteArray &Name, bool NoSort)
{
    if (!IsMemberKind(Kind) && Kind != ckXData)
        return nullptr;
    TClassNode *classNode = FExplorer.CurrentClassNode();
    if (!classNode || classNode->Data.Class != &Class)
        classNode = FExplorer.Tree().FindClassTreeNode(ckClass, Class.Name, nullptr, Class.Name);
    TClassNode *group = GroupOf(classNode, Kind);
    if (!group) {
        const QByteArray caption =
            TClassTree::NodeCaption(TClassNodeData{GroupKindOf(Kind), nullptr, {}, false}, "XDatas");
        throw ETolvanUserError(QStringLiteral("Can't find node '%1'").arg(ToUnicode(caption)));
    }

    QByteArray name = Name;
    const QSet<QByteArray> taken = FInheritance.TakenNames(Class, Kind);
    if (name.isEmpty()) {
        const QString pattern = DefaultNamePattern(Kind);
        name = FirstFreeName(pattern, taken);
        if (name.isEmpty())
            throw ETolvanUserError(
                QStringLiteral("No free name is left for a new %1: %2 to %3 are all taken.")
                    .arg(QString::fromLatin1(MemberKindWord(Kind)), pattern.arg(1), pattern.arg(MaxDefaultNumber)));
    }
    if (Kind == ckXData && AskXDataName) {
        // A cancelled box keeps the proposed name.
        if (const std::optional<QByteArray> typed =
                AskXDataName(QStringLiteral("Укажите имя нового XData фрагмента"), name))
            name = typed->trimmed();
    }
    CheckMemberName(MemberKindWord(Kind), name);
    if (taken.contains(name))
        throw ETolvanUserError(DuplicateMessage(Kind));

    const TMemberRef member = ClassEdits::AddMember(Class, Kind, name);
    if (auto *method = MemberAs<TCacheMethod>(member)) {
        method->ProcedureBlock.clear();
        method->Language = Class.Language;
    }
    TClassNode *node = FExplorer.Tree().AddClassTreeNode(group, classNode->Data.Class, OwnImage, Kind, member);
    if (!NoSort && Kind != ckXData)
        FExplorer.Tree().SortTree();
    return node;
}

TClassNode *TMemberCommands::NewMember(quint8 Kind)
{
    if (FExplorer.CurrentClassName().isEmpty() || !FExplorer.Selected())
        return nullptr;
    TClassNode *classNode = FExplorer.CurrentClassNode();
    TCacheClass *cls = classNode ? classNode->Data.Class : FExplorer.FindLoadedClass(FExplorer.CurrentClassName());
    if (!cls || !LockForChange(*cls))
        return nullptr;
    TClassNode *node = AddNewMember(*cls, Kind);
    if (!node)
        return nullptr;
    const int major = FExplorer.ServerMajorVersion();
    if (Kind == ckProperty)
        MemberAs<TCacheProperty>(node->Data.Member)->Type = FullClassName("%String", major);
    else if (Kind == ckQuery)
        MemberAs<TCacheQuery>(node->Data.Member)->Type = FullClassName("%SQLQuery", major);
    FExplorer.ClassEdited(ClassNodeOf(node));
    FExplorer.Select(node);
    return node;
}

bool TMemberCommands::LockForChange(TCacheClass &cls)
{
    TClassDocument *document = FExplorer.Classes().DocumentOf(&cls);
    return !document || document->TakeEditLock();
}

// ---------------------------------------------------------------- deleting

bool TMemberCommands::CanDelete() const
{
    const TClassNode *node = FExplorer.Selected();
    if (!node || !node->Data.Class || node->Data.Inherited || node->Data.Class->System)
        return false;
    return node->Data.Kind == ckClass || IsMemberKind(node->Data.Kind);
}

bool TMemberCommands::Delete()
{
    TClassNode *node = FExplorer.Selected();
    if (!CanDelete())
        return false;
    const quint8 kind = node->Data.Kind;
    const QByteArray caption = node->Text;
    if (!FNotifier.ask(DeleteQuestion(kind, caption)) || !LockForChange(*node->Data.Class))
        return false;
    if (kind == ckClass) {
        DeleteMemberNode(node);
        if (TClassNode *first = FExplorer.Tree().First())
            FExplorer.Select(first);
        return true;
    }

    TClassNode *group = node->Parent();
    TCacheClass *cls = node->Data.Class;
    DeleteMemberNode(node);
    // With the group's inherited members shown, a deleted override gives way to the member it
    // overrode.
    if (group && HasSupers(cls) && !GroupHasChildKind(group, PlaceholderKindOf(kind))
        && NoInheritedChildNamed(group, caption)) {
        for (const TCollectedMember &m : FInheritance.CollectMembers(cls->Name, kind, false)) {
            if (m.Name != caption)
                continue;
            TClassNode *shown = FExplorer.Tree().AddClassTreeNode(group, cls, InheritedImage, kind, m.Member);
            shown->Data.Inherited = true;
            break;
        }
    }
    if (group)
        FExplorer.Select(group);
    return true;
}

void TMemberCommands::DeleteMemberNode(TClassNode *Node)
{
    if (!Node || !Node->Data.Class || Node->Data.Inherited)
        return;
    TCacheClass *cls = Node->Data.Class;
    const quint8 kind = Node->Data.Kind;
    if (kind == ckClass) {
        // The class goes from the studio and the server; its nodes go with it.
        FExplorer.RemoveLoadedClass(cls);
        FNotifier.status(QStringLiteral("Ready"));
        return;
    }
    if (!IsMemberKind(kind) || !HasMember(Node->Data.Member))
        return;
    const TMemberRef member = Node->Data.Member;
    if (auto *property = MemberAs<TCacheProperty>(member); property && PropertyDeleting)
        PropertyDeleting(*cls, property->Name);
    if (kind == ckMethod && MethodNodeDeleting)
        MethodNodeDeleting(Node);
    ClassEdits::DeleteMember(*cls, member);
    TClassNode *classNode = ClassNodeOf(Node);
    FExplorer.Tree().DeleteNode(Node);
    FExplorer.ClassEdited(classNode);
    FExplorer.SetPaneChanged(false);
}

// ---------------------------------------------------------------- inherited members

void TMemberCommands::ExpandInheritedMembers(TClassNode *Placeholder)
{
    if (!Placeholder || Placeholder->Data.Kind < ckInheritedProperties || Placeholder->Data.Kind > ckInheritedQueries)
        return;
    TClassNode *group = Placeholder->Parent();
    TCacheClass *cls = Placeholder->Data.Class;
    if (!group || !cls)
        return;
    const quint8 kind = quint8(Placeholder->Data.Kind - ckInheritedProperties + ckProperty);
    const bool wasSelected = FExplorer.Selected() == Placeholder;
    TClassTree &tree = FExplorer.Tree();
    tree.BeginUpdate();
    for (const TCollectedMember &m : FInheritance.CollectMembers(cls->Name, kind, false)) {
        TClassNode *node = tree.AddClassTreeNode(group, cls, InheritedImage, kind, m.Member);
        node->Data.Inherited = true;
    }
    group->Data.Inherited = true;
    tree.DeleteNode(Placeholder);
    tree.EndUpdate();
    if (wasSelected)
        FExplorer.Select(group);
}

bool TMemberCommands::NoInheritedChildNamed(const TClassNode *Node, const QByteArray &Name)
{
    for (int i = 0; Node && i < Node->ChildCount(); ++i)
        if (Node->Child(i)->Text == Name && Node->Child(i)->Data.Inherited)
            return false;
    return true;
}

TClassNode *TMemberCommands::ChildOfKind(const TClassNode *Node, quint8 Kind)
{
    for (int i = 0; Node && i < Node->ChildCount(); ++i)
        if (Node->Child(i)->Data.Kind == Kind)
            return Node->Child(i);
    return nullptr;
}

bool TMemberCommands::GroupHasChildKind(const TClassNode *Node, quint8 Kind) { return ChildOfKind(Node, Kind); }

void TMemberCommands::RemoveInheritedNodes(TClassNode *Group)
{
    if (!Group)
        return;
    for (int i = Group->ChildCount() - 1; i >= 0; --i) {
        TClassNode *child = Group->Child(i);
        const bool placeholder = child->Data.Kind >= ckInheritedProperties && child->Data.Kind <= ckInheritedQueries;
        if (child->Data.Inherited || placeholder)
            FExplorer.Tree().DeleteNode(child);
    }
    Group->Data.Inherited = false;
}

bool TMemberCommands::CanHideInherited() const
{
    TClassNode *node = FExplorer.Selected();
    if (!node || !HasSupers(node->Data.Class))
        return false;
    const quint8 kind = node->Data.Kind;
    if (kind == ckClass) {
        for (quint8 g = ckPropertiesGroup; g <= ckQueriesGroup; ++g)
            if (TClassNode *group = FExplorer.Tree().FindGroup(node, g);
                group && !GroupHasChildKind(group, quint8(g - ckPropertiesGroup + ckInheritedProperties)))
                return true;
        return false;
    }
    if (IsMemberKind(kind))
        return node->Parent() && !GroupHasChildKind(node->Parent(), PlaceholderKindOf(kind));
    if (kind >= ckPropertiesGroup && kind <= ckQueriesGroup)
        return !GroupHasChildKind(node, quint8(kind - ckPropertiesGroup + ckInheritedProperties));
    return false;
}

void TMemberCommands::HideInherited()
{
    TClassNode *node = FExplorer.Selected();
    if (!node)
        return;
    const quint8 kind = node->Data.Kind;
    TClassTree &tree = FExplorer.Tree();
    if (kind == ckClass) {
        tree.BeginUpdate();
        for (int i = 0; i < node->ChildCount(); ++i) {
            TClassNode *group = node->Child(i);
            RemoveInheritedNodes(group);
            PutPlaceholder(group);
        }
        tree.EndUpdate();
    } else if (IsMemberKind(kind) || (kind >= ckPropertiesGroup && kind <= ckQueriesGroup)) {
        TClassNode *group = IsMemberKind(kind) ? node->Parent() : node;
        if (!group)
            return;
        if (group != node && !FExplorer.Select(group))
            return;
        tree.BeginUpdate();
        RemoveInheritedNodes(group);
        PutPlaceholder(group);
        tree.EndUpdate();
    } else {
        return;
    }
    // The pages follow what the selected node shows now (a member list without its inherited rows).
    FExplorer.ClassTreeChange(FExplorer.Selected());
}

TClassNode *TMemberCommands::OverrideInherited(TClassNode *Node)
{
    if (!Node || !Node->Data.Inherited || !HasMember(Node->Data.Member) || !Node->Data.Class)
        return Node;
    const quint8 kind = Node->Data.Kind;
    if (!IsMemberKind(kind) && kind != ckXData)
        return Node;
    TCacheClass *cls = Node->Data.Class;
    const QByteArray name = MemberName(Node->Data.Member);
    for (const TMemberRef &own : TInheritance::OwnMembers(*cls, kind))
        if (MemberName(own) == name)
            throw ETolvanUserError(DuplicateMessage(kind));
    Node->Data.Member = ClassEdits::OverrideMember(*cls, Node->Data.Member);
    Node->Data.Inherited = false;
    FExplorer.Tree().SetImages(Node, OwnImage);
    FExplorer.ClassEdited(ClassNodeOf(Node));
    return Node;
}
