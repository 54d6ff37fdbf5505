/*
 * Builds and edits an in-memory tree of a project's classes, images, routines and other items.
 * BuildProjectTree fills it from the project's collections, with FolderNode turning the Folder
 * text of a class item into nested folder nodes. From then on captions and parent links lead:
 * RenameFolder and DropNode change those first, then UpdateFolderPaths derives the paths again and
 * writes them into folder nodes and class items. A node owns its children, while Object points at
 * project data the tree does not own, so the project must outlive any use of it.
 */
#include "projects/projecttree.h"

#include "listcodec/tolvanerror.h"
#include "projects/tolvanproject.h"

#include <algorithm>

namespace {

struct TKindRow
{
    TProjectNodeKind Kind;
    const char *GroupCaption;
    int Image;
};

// One row per kind, in kind order from 1.
const TKindRow KindRows[] = {
    {TProjectNodeKind::Folder, nullptr, ProjectImages::Folder},
    {TProjectNodeKind::Project, nullptr, ProjectImages::Project},
    {TProjectNodeKind::ClassGroup, "Classes", ProjectImages::ClassGroup},
    {TProjectNodeKind::PictureGroup, "Images", ProjectImages::PictureGroup},
    {TProjectNodeKind::IconGroup, "Icons", ProjectImages::IconGroup},
    {TProjectNodeKind::StringTableGroup, "StringTables", ProjectImages::StringTableGroup},
    {TProjectNodeKind::Class, nullptr, -1},
    {TProjectNodeKind::Picture, nullptr, ProjectImages::Picture},
    {TProjectNodeKind::Icon, nullptr, ProjectImages::Picture},
    {TProjectNodeKind::StringTable, nullptr, ProjectImages::StringTable},
    {TProjectNodeKind::IncludeGroup, "Includes", ProjectImages::IncludeGroup},
    {TProjectNodeKind::Include, nullptr, ProjectImages::Include},
    {TProjectNodeKind::RoutineGroup, "Routines", ProjectImages::RoutineGroup},
    {TProjectNodeKind::Routine, nullptr, -1},
    {TProjectNodeKind::CSPGroup, "CSP pages", ProjectImages::CSPGroup},
    {TProjectNodeKind::CSPPage, nullptr, ProjectImages::CSPPage},
    {TProjectNodeKind::GlobalGroup, "Globals", ProjectImages::GlobalGroup},
    {TProjectNodeKind::Global, nullptr, ProjectImages::Global},
};

const TKindRow *RowOf(TProjectNodeKind kind)
{
    // Rows are found by position, not by comparing Kind, so a new kind needs its row at its value
    // minus one: Class is 7 and reads KindRows[6].
    const int k = int(kind);
    // None (0) and values past the table give null, which callers turn into an empty caption or
    // image -1.
    if (k < 1 || k > int(std::size(KindRows)))
        return nullptr;
    return &KindRows[k - 1];
}

// Looks at descendants of node only, at any depth, so folders that hold nothing but empty folders
// answer false.
bool HasClassBeneath(const TProjectNode &node)
{
    for (int i = 0; i < node.ChildCount(); ++i) {
        const TProjectNode &child = *node.Child(i);
        if (child.Kind == TProjectNodeKind::Class || HasClassBeneath(child))
            return true;
    }
    return false;
}

TProjectNode *AddGroup(TProjectNode &root, TProjectNodeKind kind, void *object)
{
    return root.AddChild(kind, ProjectGroupCaption(kind).toLatin1(), ProjectNodeImage(kind), object);
}

// Adds one node per item of a collection under group.
template <class Items, class Caption>
void AddItems(TProjectNode &group, Items &items, TProjectNodeKind kind, Caption caption)
{
    for (int i = 0; i < items.Count(); ++i) {
        auto *item = items.Items(i);
        const QByteArray &text = caption(*item);
        // The table row for routines holds -1, so their image comes from the extension in the
        // caption.
        const int image = kind == TProjectNodeKind::Routine ? RoutineImage(text) : ProjectNodeImage(kind);
        group.AddChild(kind, text, image, item);
    }
}

const auto ByName = [](const auto &item) -> const QByteArray & { return item.Name; };

} // namespace

QString ProjectGroupCaption(TProjectNodeKind kind)
{
    const TKindRow *row = RowOf(kind);
    return row && row->GroupCaption ? QString::fromLatin1(row->GroupCaption) : QString();
}

int ProjectNodeImage(TProjectNodeKind kind)
{
    const TKindRow *row = RowOf(kind);
    return row ? row->Image : -1;
}

int RoutineImage(const QByteArray &name, bool listImage)
{
    if (name.endsWith(".INT"))
        return ProjectImages::IntRoutine;
    if (name.endsWith(".MAC"))
        return ProjectImages::MacRoutine;
    if (name.endsWith(".BAS"))
        return ProjectImages::BasRoutine;
    return listImage ? -1 : ProjectImages::MacRoutine;
}

int FilledClassImage(bool isForm, bool isCspPage)
{
    return !isForm && isCspPage ? ProjectImages::CSPPageClass : ProjectImages::FormClass;
}

int AddedClassImage(bool isForm) { return isForm ? ProjectImages::FormClass : ProjectImages::PlainClass; }

TProjectNode::TProjectNode(TProjectNodeKind kind, QByteArray caption, int image, void *object)
    : Kind(kind), Caption(std::move(caption)), Image(image), Object(object)
{
}

int TProjectNode::IndexOf(const TProjectNode *child) const
{
    for (size_t i = 0; i < FChildren.size(); ++i)
        if (FChildren[i].get() == child)
            return int(i);
    return -1;
}

TProjectNode *TProjectNode::AddChild(TProjectNodeKind kind, const QByteArray &caption, int image, void *object)
{
    // Nodes live on the heap, so pointers to siblings stay valid when the vector grows and moves
    // its unique_ptrs.
    FChildren.push_back(std::make_unique<TProjectNode>(kind, caption, image, object));
    FChildren.back()->FParent = this;
    return FChildren.back().get();
}

void TProjectNode::DeleteChild(TProjectNode *child)
{
    // A node that is not a direct child is ignored; otherwise pointers to it and to its
    // descendants dangle afterwards.
    const int i = IndexOf(child);
    if (i >= 0)
        FChildren.erase(FChildren.begin() + i);
}

TFormItem *TProjectNode::ClassItem() const
{
    return Kind == TProjectNodeKind::Class ? static_cast<TFormItem *>(Object) : nullptr;
}

bool TProjectNode::IsInside(const TProjectNode *other) const
{
    for (const TProjectNode *n = this; n; n = n->FParent)
        if (n == other)
            return true;
    return false;
}

TProjectNode *TProjectNode::Find(const std::function<bool(const TProjectNode &)> &match)
{
    if (match(*this))
        return this;
    for (auto &child : FChildren)
        if (TProjectNode *found = child->Find(match))
            return found;
    return nullptr;
}

void TProjectNode::AppendMoved(TProjectNode *node)
{
    // The node must have a parent and must not be this node or one of its ancestors; CanDrop
    // checks this for DropNode.
    TProjectNode *from = node->FParent;
    const int i = from->IndexOf(node);
    // Ownership is taken out before the erase, which would otherwise destroy the node with its
    // subtree.
    std::unique_ptr<TProjectNode> owned = std::move(from->FChildren[size_t(i)]);
    from->FChildren.erase(from->FChildren.begin() + i);
    owned->FParent = this;
    FChildren.push_back(std::move(owned));
}

void TProjectNode::SortChildren()
{
    std::stable_sort(FChildren.begin(), FChildren.end(),
                     [](const auto &a, const auto &b) { return ProjectSiblingLess(*a, *b); });
}

bool ProjectSiblingLess(const TProjectNode &a, const TProjectNode &b)
{
    const auto rank = [](const TProjectNode &n) {
        return n.Kind == TProjectNodeKind::Folder ? 0 : n.Kind == TProjectNodeKind::Class ? 1 : -1;
    };
    // A folder "Zeta" (0) comes before a class "Alpha" (1); within one kind "B" (0x42) comes
    // before "a" (0x61).
    const int ra = rank(a), rb = rank(b);
    if (ra < 0 || rb < 0)
        return false;
    if (ra != rb)
        return ra < rb;
    // QByteArray compares as unsigned bytes.
    return a.Caption < b.Caption;
}

std::unique_ptr<TProjectNode> BuildProjectTree(TTolvanProject &p,
                                               const std::function<int(const QByteArray &className)> &classImage,
                                               bool cspGroup)
{
    auto root = std::make_unique<TProjectNode>(TProjectNodeKind::Project, p.Name, ProjectImages::Project, &p);
    TProjectNode *classes = AddGroup(*root, TProjectNodeKind::ClassGroup, nullptr);
    TProjectNode *images = AddGroup(*root, TProjectNodeKind::PictureGroup, &p.Images);
    TProjectNode *icons = AddGroup(*root, TProjectNodeKind::IconGroup, &p.Icons);
    TProjectNode *tables = AddGroup(*root, TProjectNodeKind::StringTableGroup, &p.StringTables);
    for (int i = 0; i < p.Classes.Count(); ++i) {
        TFormItem *item = p.Classes.Items(i);
        // Classes that share a path land in one folder node, since FolderNode finds the one made
        // earlier. Nothing is sorted here: classes with Folder "", "A", "" give a class, folder A
        // and a class.
        FolderNode(*classes, item->Folder)->AddChild(TProjectNodeKind::Class, item->Name, classImage(item->Name), item);
    }
    AddItems(*images, p.Images, TProjectNodeKind::Picture, ByName);
    AddItems(*icons, p.Icons, TProjectNodeKind::Icon, ByName);
    AddItems(*tables, p.StringTables, TProjectNodeKind::StringTable,
             [](const TStringTableItem &t) -> const QByteArray & { return t.Locale; });
    AddItems(*AddGroup(*root, TProjectNodeKind::IncludeGroup, &p.Includes), p.Includes, TProjectNodeKind::Include,
             ByName);
    AddItems(*AddGroup(*root, TProjectNodeKind::RoutineGroup, &p.Routines), p.Routines, TProjectNodeKind::Routine,
             ByName);
    AddItems(*AddGroup(*root, TProjectNodeKind::GlobalGroup, &p.Globals), p.Globals, TProjectNodeKind::Global,
             ByName);
    if (cspGroup)
        AddItems(*AddGroup(*root, TProjectNodeKind::CSPGroup, &p.CSP), p.CSP, TProjectNodeKind::CSPPage, ByName);
    return root;
}

TProjectNode *ClassGroupOf(TProjectNode &root)
{
    return root.Find([](const TProjectNode &n) { return n.Kind == TProjectNodeKind::ClassGroup; });
}

TProjectNode *FolderNode(TProjectNode &classGroup, const QByteArray &path)
{
    TProjectNode *node = &classGroup;
    // Splitting an empty path would yield one empty part and so a folder with an empty caption.
    if (path.isEmpty())
        return node;
    QByteArray accumulated;
    for (const QByteArray &part : path.split('\\')) {
        // For "A\B\C" this grows through "A", "A\B" and "A\B\C", the Path each new folder
        // receives.
        accumulated += (accumulated.isEmpty() ? QByteArray() : QByteArray("\\")) + part;
        TProjectNode *next = nullptr;
        for (int i = 0; i < node->ChildCount() && !next; ++i)
            if (node->Child(i)->Caption == part)
                next = node->Child(i);
        if (!next) {
            next = node->AddChild(TProjectNodeKind::Folder, part, ProjectImages::Folder);
            next->Path = accumulated;
        }
        node = next;
    }
    return node;
}

QByteArray FolderPathOf(const TProjectNode &node)
{
    QByteArray path;
    for (const TProjectNode *n = &node; n && n->Kind != TProjectNodeKind::ClassGroup; n = n->Parent()) {
        if (n->Kind != TProjectNodeKind::Folder)
            continue;
        // The walk goes upwards, so each caption goes in front: for a class in B inside A the path
        // is "B", then "A\B".
        path = path.isEmpty() ? n->Caption : n->Caption + '\\' + path;
    }
    return path;
}

void UpdateFolderPaths(TProjectNode &node)
{
    // Path and the item's Folder are derived from captions and parent links, so this must run
    // after either changes. Each is computed by its own walk to the class group and does not
    // depend on a parent's Path being fresh.
    if (node.Kind == TProjectNodeKind::Folder)
        node.Path = FolderPathOf(node);
    else if (TFormItem *item = node.ClassItem())
        item->Folder = FolderPathOf(node);
    for (int i = 0; i < node.ChildCount(); ++i)
        UpdateFolderPaths(*node.Child(i));
}

QByteArray NewFolderName(const TProjectNode &parent)
{
    const auto taken = [&parent](const QByteArray &name) {
        for (int i = 0; i < parent.ChildCount(); ++i)
            if (parent.Child(i)->Kind == TProjectNodeKind::Folder && parent.Child(i)->Caption == name)
                return true;
        return false;
    };
    // The lowest free number is reused: with 1 and 3 taken the result is "New Folder 2".
    for (int n = 1; n <= 1000; ++n) {
        const QByteArray name = "New Folder " + QByteArray::number(n);
        if (!taken(name))
            return name;
    }
    return "New Folder 1000";
}

TProjectNode *AddNewFolder(TProjectNode &classGroup, TProjectNode *selected)
{
    TProjectNode *parent = &classGroup;
    if (selected && selected->Kind == TProjectNodeKind::Folder)
        parent = selected;
    else if (selected && selected->Kind == TProjectNodeKind::Class && selected->Parent())
        parent = selected->Parent();
    const QByteArray name = NewFolderName(*parent);
    // The folder goes last, unsorted, and no class item is touched. BuildProjectTree makes folders
    // only from class paths, so a folder with no class beneath it is gone when the tree is built
    // again.
    TProjectNode *folder = parent->AddChild(TProjectNodeKind::Folder, name, ProjectImages::Folder);
    folder->Path = FolderPathOf(*folder);
    return folder;
}

bool RenameFolder(TProjectNode &folder, const QByteArray &caption)
{
    TProjectNode *parent = folder.Parent();
    // A backslash would split the folder in two when the paths are read back; an empty name
    // would leave an empty part in them.
    if (folder.Kind != TProjectNodeKind::Folder || !parent || caption.isEmpty() || caption.contains('\\'))
        return false;
    // Two sibling folders with one caption would give the same path, and FolderNode would merge
    // them at the next build.
    for (int i = 0; i < parent->ChildCount(); ++i)
        if (parent->Child(i)->Caption == caption)
            return false;
    folder.Caption = caption;
    // Sorting moves the owning pointers, not the nodes, so folder stays a valid reference for the
    // next call.
    parent->SortChildren();
    UpdateFolderPaths(folder);
    return true;
}

void DeleteFolder(TProjectNode &folder)
{
    if (folder.Kind != TProjectNodeKind::Folder || !folder.Parent())
        return;
    // Checked before anything is removed, so the exception leaves the tree as it was.
    if (HasClassBeneath(folder))
        throw ETolvanUserError(QStringLiteral("Can't delete non-empty folder!"));
    folder.Parent()->DeleteChild(&folder);
}

bool CanStartDrag(const TProjectNode &node)
{
    if (node.Kind == TProjectNodeKind::Folder)
        return true;
    if (node.Kind != TProjectNodeKind::Class)
        return false;
    const TProjectNode *group = node.Parent();
    while (group && group->Kind != TProjectNodeKind::ClassGroup)
        group = group->Parent();
    if (!group)
        return false;
    // Direct children are enough: a nested folder needs a folder above it at this level. With
    // none, all classes sit in the group itself and have nowhere to go.
    for (int i = 0; i < group->ChildCount(); ++i)
        if (group->Child(i)->Kind == TProjectNodeKind::Folder)
            return true;
    return false;
}

bool CanDrop(const TProjectNode &dragged, const TProjectNode &target)
{
    const TProjectNode *parent = dragged.Parent();
    if (!parent || (dragged.Kind != TProjectNodeKind::Class && dragged.Kind != TProjectNodeKind::Folder))
        return false;
    // Otherwise the folder would become its own ancestor: the subtree would leave the tree and the
    // parent walks would never end.
    if (dragged.Kind == TProjectNodeKind::Folder && target.IsInside(&dragged))
        return false;
    if (target.Kind == TProjectNodeKind::Folder || target.Kind == TProjectNodeKind::ClassGroup)
        return &target != parent;
    return target.Kind == TProjectNodeKind::Class && target.Parent() != parent;
}

bool DropNode(TProjectNode &dragged, TProjectNode &target)
{
    if (!CanDrop(dragged, target))
        return false;
    TProjectNode *into = target.Kind == TProjectNodeKind::Class ? target.Parent() : &target;
    into->AppendMoved(&dragged);
    // Must follow the move, because paths are read from the parent links. Dropping top-level
    // folder B onto A sets B's Path to "A\B" and the Folder of a class directly in B to "A\B".
    UpdateFolderPaths(dragged);
    return true;
}
