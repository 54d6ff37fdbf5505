#pragma once

// The project tree without widgets: node kinds with their captions and images, the node tree the
// project page shows, class folders (paths, new names, rename, delete), the order of siblings and
// the rules for dragging folders and classes inside the class group. The page mirrors this tree
// in its tree view; every rule lives here.

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class TTolvanProject;
class TFormItem;

enum class TProjectNodeKind : quint8 {
    None = 0,
    Folder = 1,
    Project = 2,
    ClassGroup = 3,
    PictureGroup = 4,
    IconGroup = 5,
    StringTableGroup = 6,
    Class = 7,
    Picture = 8,
    Icon = 9,
    StringTable = 10,
    IncludeGroup = 11,
    Include = 12,
    RoutineGroup = 13,
    Routine = 14,
    CSPGroup = 15,
    CSPPage = 16,
    GlobalGroup = 17,
    Global = 18,
};

// Image indexes of the tree's image list (one picture per index; image and selected image are the
// same).
namespace ProjectImages {
constexpr int Project = 0, ClassGroup = 1, FormClass = 2, PlainClass = 3, Folder = 4, PictureGroup = 5,
              Picture = 6, StringTableGroup = 7, StringTable = 8, CSPPageClass = 8, Include = 9, MacRoutine = 10,
              CSPPage = 11, Global = 12, RoutineGroup = 14, IncludeGroup = 15, BasRoutine = 16, IntRoutine = 17,
              GlobalGroup = 18, CSPGroup = 19, IconGroup = 20;
constexpr int Count = 21;
} // namespace ProjectImages

// The caption of a group node ("Classes", "Images" ...); empty for a kind that is no group.
QString ProjectGroupCaption(TProjectNodeKind kind);
// The image of a node of that kind; -1 for classes and routines, whose image depends on more.
int ProjectNodeImage(TProjectNodeKind kind);
// A routine node's image by the name's extension: ".INT", ".MAC", ".BAS"; another extension gets
// the MAC image in the tree, and no image (-1) in the routine list of the page (listImage).
int RoutineImage(const QByteArray &name, bool listImage = false);
// A class when the tree is filled: the form image for a form, else the CSP page image for a CSP page
// class, else the form image again. A class added to an open tree: the form image or the plain one.
int FilledClassImage(bool isForm, bool isCspPage);
int AddedClassImage(bool isForm);

class TProjectNode
{
public:
    TProjectNode(TProjectNodeKind kind, QByteArray caption, int image, void *object = nullptr);

    TProjectNodeKind Kind;
    QByteArray Caption;
    int Image;
    // The model object the node stands for (the project, a collection, an item); for a class node
    // its TFormItem. Not owned.
    void *Object;
    // A folder's path: folder names from the top of the class group joined by backslashes.
    QByteArray Path;

    TProjectNode *Parent() const { return FParent; }
    int ChildCount() const { return int(FChildren.size()); }
    TProjectNode *Child(int index) const { return FChildren.at(size_t(index)).get(); }
    int IndexOf(const TProjectNode *child) const;
    // Appends a child and answers it.
    TProjectNode *AddChild(TProjectNodeKind kind, const QByteArray &caption, int image, void *object = nullptr);
    // Deletes a child and everything beneath it.
    void DeleteChild(TProjectNode *child);
    // The class item of a class node; null for other nodes.
    TFormItem *ClassItem() const;
    // True when this node is other or lies beneath it.
    bool IsInside(const TProjectNode *other) const;
    // The first node in display order (this node, then its children depth first) for which match
    // answers true.
    TProjectNode *Find(const std::function<bool(const TProjectNode &)> &match);

    // Moves a node of another parent (or of this one) to the end of this node's children.
    void AppendMoved(TProjectNode *node);
    // Sorts the children by ProjectSiblingLess, keeping the order of equal ones.
    void SortChildren();

private:
    TProjectNode *FParent = nullptr;
    std::vector<std::unique_ptr<TProjectNode>> FChildren;
};

// The order of siblings after a caption changed: folders before classes, two folders or two classes
// by caption compared byte by byte (case-sensitive); any other pair keeps its order.
bool ProjectSiblingLess(const TProjectNode &a, const TProjectNode &b);

// Builds the whole tree of a project: the root, the groups "Classes", "Images", "Icons",
// "StringTables", "Includes", "Routines", "Globals" and, with cspGroup, "CSP pages", each with its
// items in collection order; classes in their folders (created as needed). classImage answers a
// class's image (it asks the server whether the class is a form or a CSP page).
std::unique_ptr<TProjectNode> BuildProjectTree(TTolvanProject &project,
                                               const std::function<int(const QByteArray &className)> &classImage,
                                               bool cspGroup);
// The class group of the tree whose root is root; null when it has none.
TProjectNode *ClassGroupOf(TProjectNode &root);

// The node of a folder path under the class group, creating missing folders, each with its
// accumulated path. An empty path answers the class group.
TProjectNode *FolderNode(TProjectNode &classGroup, const QByteArray &path);
// The path of the folders above and including node up to the class group; a class contributes
// nothing, so a class directly in the class group has the empty path.
QByteArray FolderPathOf(const TProjectNode &node);
// Sets the path of every folder and the folder of every class item from node down.
void UpdateFolderPaths(TProjectNode &node);

// "New Folder 1", "New Folder 2" ... up to 1000: the first no folder child of parent carries; when
// all are taken, "New Folder 1000".
QByteArray NewFolderName(const TProjectNode &parent);
// Adds a new folder for the selected node (none: the class group): inside a selected folder,
// beside a selected class, else directly in the class group. Answers the new folder.
TProjectNode *AddNewFolder(TProjectNode &classGroup, TProjectNode *selected);
// Renames a folder; a caption that a child of its parent already carries (the folder included),
// an empty one and one with a backslash leave it as it was. Answers whether the caption changed; then the siblings are sorted again
// and the paths below the folder updated.
bool RenameFolder(TProjectNode &folder, const QByteArray &caption);
// Deletes a folder without classes beneath it (with its empty sub-folders). Raises
// ETolvanUserError "Can't delete non-empty folder!" when a class lies beneath it.
void DeleteFolder(TProjectNode &folder);

// A drag may start on a folder, or on a class while a folder lies directly in the class group.
bool CanStartDrag(const TProjectNode &node);
// Whether dragged may be dropped onto target: a class onto a folder or the class group that is not
// its parent, or onto a class of another parent; a folder onto anything outside itself that is a
// folder other than its parent, the class group when that is not its parent, or a class of another
// parent.
bool CanDrop(const TProjectNode &dragged, const TProjectNode &target);
// Drops dragged onto target when CanDrop allows it: the last child of a folder or the class group,
// or of a class's parent; the paths below are rewritten. Answers whether it moved.
bool DropNode(TProjectNode &dragged, TProjectNode &target);
