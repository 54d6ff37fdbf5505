// The project tree without widgets: kinds and images, the filled tree, folders (names, paths,
// rename, delete), the order of siblings and dragging inside the class group.

#include "listcodec/tolvanerror.h"
#include "projects/projecttree.h"
#include "projects/tolvanproject.h"

#include <gtest/gtest.h>

namespace {

using K = TProjectNodeKind;

// Classes whose name has "Form" in it are forms, "Page" CSP page classes.
int ImageByName(const QByteArray &name)
{
    // The match is case-sensitive, and a name with both words in it gets the form image, because
    // FilledClassImage(true, true) gives 2.
    return FilledClassImage(name.contains("Form"), name.contains("Page"));
}

// Each test runs on a new fixture object, so changes to the project or the tree do not carry over
// from one test to the next.
class ProjectTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The order of these calls fixes the sibling order that the tests expect. B.InF brings in
        // F, C.InFG then puts G inside F, and E.Form lands after G, so F holds B.InF, G, E.Form.
        project.AddClass("A.Top");
        project.AddClass("B.InF")->Folder = "F";
        project.AddClass("C.InFG")->Folder = "F\\G";
        project.AddClass("D.InH")->Folder = "H";
        project.AddClass("E.Form")->Folder = "F";
        Build();
    }
    // Replaces the whole tree and frees the old one, so node pointers taken before the call dangle
    // and must be fetched again with Node. The project stays, with its added items and changed
    // folders. The assertion inside leaves only this method, not the calling test.
    void Build(bool csp = true)
    {
        root = BuildProjectTree(project, ImageByName, csp);
        classes = ClassGroupOf(*root);
        ASSERT_NE(classes, nullptr);
    }
    // Looks for kind and caption together, since a class and a folder may share a caption. A miss
    // is recorded as a failure, but null is still returned, so a caller that dereferences the
    // result at once will crash.
    TProjectNode *Node(K kind, const QByteArray &caption)
    {
        TProjectNode *n =
            root->Find([&](const TProjectNode &x) { return x.Kind == kind && x.Caption == caption; });
        EXPECT_NE(n, nullptr) << caption.constData();
        return n;
    }
    static QList<QByteArray> Captions(const TProjectNode &parent)
    {
        QList<QByteArray> out;
        for (int i = 0; i < parent.ChildCount(); ++i)
            out.append(parent.Child(i)->Caption);
        return out;
    }

    // Declared before root so that it is destroyed after it: the root node's Object points at this
    // project. The null connection is enough because these tests work on the model alone.
    TTolvanProject project{nullptr, "P", false};
    std::unique_ptr<TProjectNode> root;
    TProjectNode *classes = nullptr;
};

// Class and Routine give -1 here because their image depends on the name, which FilledClassImage
// and RoutineImage look at. The cast value 19 must behave like None: no caption and no image.
TEST(ProjectTreeKinds, CaptionsAndImagesFollowTheKindTable)
{
    const struct
    {
        K kind;
        const char *caption;
        int image;
    } cases[] = {
        {K::Folder, "", 4},
        {K::Project, "", 0},
        {K::ClassGroup, "Classes", 1},
        {K::PictureGroup, "Images", 5},
        {K::IconGroup, "Icons", 20},
        {K::StringTableGroup, "StringTables", 7},
        {K::Class, "", -1},
        {K::Picture, "", 6},
        {K::Icon, "", 6},
        {K::StringTable, "", 8},
        {K::IncludeGroup, "Includes", 15},
        {K::Include, "", 9},
        {K::RoutineGroup, "Routines", 14},
        {K::Routine, "", -1},
        {K::CSPGroup, "CSP pages", 19},
        {K::CSPPage, "", 11},
        {K::GlobalGroup, "Globals", 18},
        {K::Global, "", 12},
        {K::None, "", -1},
        {TProjectNodeKind(19), "", -1},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(ProjectGroupCaption(c.kind), QString::fromLatin1(c.caption)) << int(c.kind);
        EXPECT_EQ(ProjectNodeImage(c.kind), c.image) << int(c.kind);
    }
}

TEST(ProjectTreeKinds, RoutineAndClassImages)
{
    // An extension that is not recognised falls back to 10 in the tree but gives -1 in the list.
    // The match is case-sensitive and needs the dot: "A.mac" gets -1 in the list where "A.MAC"
    // gets 10, and plain "INT" gets 10 in the tree, not 17.
    const struct
    {
        const char *name;
        int tree, list;
    } routines[] = {
        {"A.INT", 17, 17}, {"A.MAC", 10, 10}, {"A.BAS", 16, 16}, {"A.INC", 10, -1}, {"A.mac", 10, -1}, {"INT", 10, -1},
    };
    for (const auto &r : routines) {
        EXPECT_EQ(RoutineImage(r.name), r.tree) << r.name;
        EXPECT_EQ(RoutineImage(r.name, true), r.list) << r.name;
    }
    EXPECT_EQ(FilledClassImage(true, false), 2);
    EXPECT_EQ(FilledClassImage(true, true), 2);
    EXPECT_EQ(FilledClassImage(false, true), 8);
    // A class that is neither form nor page gets 2 when the tree is filled, while AddedClassImage
    // gives 3 for a class that is not a form. The two functions are not interchangeable.
    EXPECT_EQ(FilledClassImage(false, false), 2);
    EXPECT_EQ(AddedClassImage(true), 2);
    EXPECT_EQ(AddedClassImage(false), 3);
}

TEST_F(ProjectTree, FillGivesGroupsInOrderAndItemsInCollectionOrder)
{
    // Routines go in before includes and images to show that the order of the groups does not
    // depend on the order of the calls. Nothing is added to Icons or StringTables, yet both groups
    // must appear.
    project.AddRoutine("R.INT");
    project.AddRoutine("S.BAS");
    project.AddInclude("I.INC");
    project.AddGlobal("^G");
    project.AddCSP("/csp/a.csp");
    project.AddImage("p.bmp");
    project.AddClass("Z.Page");
    Build();
    EXPECT_EQ(root->Kind, K::Project);
    EXPECT_EQ(root->Caption, "P");
    EXPECT_EQ(root->Object, &project);
    EXPECT_EQ(Captions(*root), (QList<QByteArray>{"Classes", "Images", "Icons", "StringTables", "Includes",
                                                  "Routines", "Globals", "CSP pages"}));
    EXPECT_EQ(Node(K::Routine, "R.INT")->Image, 17);
    EXPECT_EQ(Node(K::Routine, "S.BAS")->Image, 16);
    EXPECT_EQ(Node(K::CSPPage, "/csp/a.csp")->Parent()->Kind, K::CSPGroup);
    EXPECT_EQ(Node(K::Picture, "p.bmp")->Image, 6);
    EXPECT_EQ(Node(K::Class, "E.Form")->Image, 2);
    EXPECT_EQ(Node(K::Class, "Z.Page")->Image, 8);
    EXPECT_EQ(Node(K::Class, "A.Top")->Image, 2);
    // The node hands out the project's own item, not a copy, which the pointer comparison proves.
    EXPECT_EQ(Node(K::Class, "B.InF")->ClassItem(), project.FindClass("B.InF"));

    Build(false); // an older server: no CSP group, the items stay
    // With CSP on, "CSP pages" is the last group, so its absence shows as "Globals" in the last
    // place.
    EXPECT_EQ(Captions(*root).last(), "Globals");
    EXPECT_EQ(project.CSP.Count(), 1);
}

TEST_F(ProjectTree, FoldersAreCreatedNestedWithAccumulatedPaths)
{
    EXPECT_EQ(Captions(*classes), (QList<QByteArray>{"A.Top", "F", "H"}));
    TProjectNode *g = Node(K::Folder, "G");
    EXPECT_EQ(g->Path, "F\\G");
    EXPECT_EQ(g->Parent(), Node(K::Folder, "F"));
    EXPECT_EQ(Captions(*Node(K::Folder, "F")), (QList<QByteArray>{"B.InF", "G", "E.Form"}));
    // An existing path returns the node already there, and an empty path returns the group itself.
    // Missing parts are created: for H\X\Y, H is reused and X and Y are new, each path being the
    // parent's path plus its own caption.
    EXPECT_EQ(FolderNode(*classes, "F\\G"), g);
    EXPECT_EQ(FolderNode(*classes, ""), classes);
    TProjectNode *deep = FolderNode(*classes, "H\\X\\Y");
    EXPECT_EQ(deep->Path, "H\\X\\Y");
    EXPECT_EQ(deep->Parent()->Path, "H\\X");
    EXPECT_EQ(FolderPathOf(*Node(K::Class, "C.InFG")), "F\\G");
    EXPECT_EQ(FolderPathOf(*Node(K::Class, "A.Top")), "");
}

TEST_F(ProjectTree, NewFolderNamesTakeTheFirstFreeNumberAmongFolders)
{
    TProjectNode parent(K::Folder, "X", 4);
    // With 1 and 3 taken the first gap is 2, and once that is filled the next free number is 4.
    EXPECT_EQ(NewFolderName(parent), "New Folder 1");
    parent.AddChild(K::Folder, "New Folder 1", 4);
    parent.AddChild(K::Folder, "New Folder 3", 4);
    parent.AddChild(K::Class, "New Folder 2", 3); // a class of that caption does not take the name
    EXPECT_EQ(NewFolderName(parent), "New Folder 2");
    parent.AddChild(K::Folder, "New Folder 2", 4);
    EXPECT_EQ(NewFolderName(parent), "New Folder 4");

    TProjectNode full(K::ClassGroup, "Classes", 1);
    for (int n = 1; n <= 1000; ++n)
        full.AddChild(K::Folder, "New Folder " + QByteArray::number(n), 4);
    // When 1 to 1000 are all taken the answer is 1000 again, so a caller cannot count on a unique
    // name in a group this full.
    EXPECT_EQ(NewFolderName(full), "New Folder 1000");
}

TEST_F(ProjectTree, NewFolderGoesBesideAClassOrIntoAFolder)
{
    const struct
    {
        K kind;
        const char *selected; // null: nothing selected
        const char *parent;
        const char *path;
    } cases[] = {
        {K::Folder, "G", "G", "F\\G\\New Folder 1"},
        {K::ClassGroup, "Classes", "Classes", "New Folder 1"},
        {K::Class, "C.InFG", "G", "F\\G\\New Folder 1"},
        {K::Class, "A.Top", "Classes", "New Folder 1"}, // no leading backslash
        {K::RoutineGroup, "Routines", "Classes", "New Folder 1"},
        {K::None, nullptr, "Classes", "New Folder 1"},
    };
    for (const auto &c : cases) {
        // The empty folder made by the previous case exists only in the tree, so rebuilding drops
        // it and "New Folder 1" is free again. It must come before Node, or the selected pointer
        // would belong to the freed tree.
        Build();
        TProjectNode *selected = c.selected ? Node(c.kind, c.selected) : nullptr;
        TProjectNode *folder = AddNewFolder(*classes, selected);
        EXPECT_EQ(folder->Caption, "New Folder 1");
        EXPECT_EQ(folder->Kind, K::Folder);
        EXPECT_EQ(folder->Image, 4);
        EXPECT_EQ(folder->Parent()->Caption, c.parent) << c.path;
        EXPECT_EQ(folder->Path, c.path);
    }
    // No rebuild since the last case, whose folder is still in the class group, so the next number
    // is 2.
    EXPECT_EQ(AddNewFolder(*classes, nullptr)->Caption, "New Folder 2");
}

TEST_F(ProjectTree, RenameKeepsTheOldCaptionOnAClashAndSortsAndRewritesPaths)
{
    TProjectNode *f = Node(K::Folder, "F");
    // In turn: a sibling folder, a sibling class, the folder's own present caption, an empty name,
    // and a name holding the path separator.
    for (const QByteArray clash : {"H", "A.Top", "F", "", "X\\Y"}) {
        EXPECT_FALSE(RenameFolder(*f, clash)) << clash.constData();
        EXPECT_EQ(f->Caption, "F");
    }
    EXPECT_TRUE(RenameFolder(*f, "Z"));
    // Renaming sorts all the siblings, not just the renamed folder: A.Top, F, H becomes H, Z,
    // A.Top, with folders ahead of classes.
    EXPECT_EQ(Captions(*classes), (QList<QByteArray>{"H", "Z", "A.Top"}));
    EXPECT_EQ(f->Path, "Z");
    EXPECT_EQ(Node(K::Folder, "G")->Path, "Z\\G");
    // The new path must reach the project's class items at every depth below the folder, not only
    // the nodes. A.Top lies outside and keeps its empty folder.
    EXPECT_EQ(project.FindClass("C.InFG")->Folder, "Z\\G");
    EXPECT_EQ(project.FindClass("B.InF")->Folder, "Z");
    EXPECT_EQ(project.FindClass("A.Top")->Folder, "");
    EXPECT_FALSE(RenameFolder(*Node(K::Class, "A.Top"), "Q")); // only folders are renamed
}

TEST(ProjectTreeOrder, FoldersFirstThenByteOrder)
{
    // Bytes compare as unsigned and without case folding: "Zed" precedes "beta", "B.Cls" precedes
    // "a.Cls", and the \xC0 name comes last, where a signed comparison would put it first.
    TProjectNode group(K::ClassGroup, "Classes", 1);
    for (const auto &[kind, caption] : std::initializer_list<std::pair<K, const char *>>{
             {K::Class, "b.Cls"}, {K::Folder, "beta"}, {K::Class, "B.Cls"}, {K::Folder, "Zed"},
             {K::Class, "\xC0.Cls"}, {K::Folder, "Alpha"}, {K::Class, "a.Cls"}})
        group.AddChild(kind, caption, 0);
    group.SortChildren();
    QList<QByteArray> order;
    for (int i = 0; i < group.ChildCount(); ++i)
        order.append(group.Child(i)->Caption);
    EXPECT_EQ(order, (QList<QByteArray>{"Alpha", "Zed", "beta", "B.Cls", "a.Cls", "b.Cls", "\xC0.Cls"}));

    // Sorting by caption would put Classes first and Routines last.
    TProjectNode root(K::Project, "P", 0); // other kinds keep their order
    for (const char *g : {"Routines", "Classes", "Globals"})
        root.AddChild(K::RoutineGroup, g, 0);
    root.SortChildren();
    EXPECT_EQ(root.Child(0)->Caption, "Routines");
    EXPECT_EQ(root.Child(2)->Caption, "Globals");
}

TEST_F(ProjectTree, DropAcceptanceFollowsTheTable)
{
    // Puts a folder two levels below F, so that the table can try a drop on a deeper descendant as
    // well as on a direct sub-folder.
    FolderNode(*classes, "F\\G\\Deep");
    const struct
    {
        K dragKind;
        const char *dragged;
        K targetKind;
        const char *target;
        bool accepted;
    } cases[] = {
        {K::Class, "B.InF", K::Folder, "H", true},
        {K::Class, "B.InF", K::Folder, "F", false},         // its own folder
        {K::Class, "B.InF", K::ClassGroup, "Classes", true},
        {K::Class, "A.Top", K::ClassGroup, "Classes", false}, // its own parent
        {K::Class, "B.InF", K::Class, "E.Form", false},     // a class of its own folder
        {K::Class, "B.InF", K::Class, "D.InH", true},
        {K::Class, "B.InF", K::Folder, "G", true},
        {K::Folder, "F", K::Folder, "G", false},            // its own sub-folder
        {K::Folder, "F", K::Folder, "Deep", false},
        {K::Folder, "F", K::Folder, "F", false},
        {K::Folder, "F", K::Class, "C.InFG", false},        // a class inside it
        {K::Folder, "F", K::Folder, "H", true},
        {K::Folder, "F", K::ClassGroup, "Classes", false},  // its own parent
        {K::Folder, "G", K::ClassGroup, "Classes", true},
        {K::Folder, "G", K::Folder, "F", false},            // its own parent
        {K::Folder, "G", K::Class, "A.Top", true},
        {K::Folder, "G", K::Class, "B.InF", false},         // a class beside it
        {K::Folder, "H", K::RoutineGroup, "Routines", false},
        {K::RoutineGroup, "Routines", K::Folder, "H", false},
    };
    // A class as target stands for the folder that holds it: B.InF onto D.InH means into H, while
    // B.InF onto E.Form would stay in F and is refused. CanDrop moves nothing, so one tree serves
    // all the cases.
    for (const auto &c : cases)
        EXPECT_EQ(CanDrop(*Node(c.dragKind, c.dragged), *Node(c.targetKind, c.target)), c.accepted)
            << c.dragged << " onto " << c.target;
}

TEST_F(ProjectTree, DropMovesToTheEndAndRewritesThePathsBelow)
{
    TProjectNode *f = Node(K::Folder, "F");
    EXPECT_FALSE(DropNode(*f, *Node(K::Folder, "G")));
    EXPECT_EQ(f->Parent(), classes);

    ASSERT_TRUE(DropNode(*f, *Node(K::Class, "D.InH"))); // onto a class: beside it
    // The node is appended without sorting, unlike after a rename; sorted, the folder F would
    // stand before D.InH. The pointer f stays valid because the node itself is moved.
    EXPECT_EQ(Captions(*Node(K::Folder, "H")), (QList<QByteArray>{"D.InH", "F"}));
    EXPECT_EQ(f->Path, "H\\F");
    EXPECT_EQ(Node(K::Folder, "G")->Path, "H\\F\\G");
    EXPECT_EQ(project.FindClass("C.InFG")->Folder, "H\\F\\G");
    EXPECT_EQ(project.FindClass("E.Form")->Folder, "H\\F");

    ASSERT_TRUE(DropNode(*Node(K::Class, "C.InFG"), *classes));
    // A class dropped on the group gets an empty folder, and the project's item is updated along
    // with the tree.
    EXPECT_EQ(project.FindClass("C.InFG")->Folder, "");
    EXPECT_EQ(Captions(*classes).last(), "C.InFG");
}

TEST_F(ProjectTree, OnlyFoldersWithoutClassesBeneathAreDeleted)
{
    for (const char *folder : {"F", "G", "H"}) {
        try {
            DeleteFolder(*Node(K::Folder, folder));
            ADD_FAILURE() << folder << " deleted";
        } catch (const ETolvanUserError &e) {
            EXPECT_EQ(e.message(), "Can't delete non-empty folder!");
        }
    }
    // An empty folder with an empty sub-folder, the last child with classes after it in the tree.
    FolderNode(*classes, "H\\Empty\\Inner");
    // Empty holds only Inner, which has no classes, so both go in one call. The project keeps its
    // five classes.
    DeleteFolder(*Node(K::Folder, "Empty"));
    EXPECT_EQ(Captions(*Node(K::Folder, "H")), (QList<QByteArray>{"D.InH"}));
    EXPECT_EQ(project.Classes.Count(), 5);
}

TEST_F(ProjectTree, DragStartsOnFoldersAndOnClassesOnlyWhenTheGroupHasAFolder)
{
    EXPECT_TRUE(CanStartDrag(*Node(K::Folder, "G")));
    EXPECT_TRUE(CanStartDrag(*Node(K::Class, "A.Top")));
    EXPECT_FALSE(CanStartDrag(*Node(K::ClassGroup, "Classes")));
    EXPECT_FALSE(CanStartDrag(*root));

    TTolvanProject flat(nullptr, "Flat", false);
    flat.AddClass("A.One");
    auto tree = BuildProjectTree(flat, ImageByName, true);
    // A.Top above can be dragged although it lies directly in the group, because the group has
    // folders. Here there is none, so a class has nowhere to go.
    EXPECT_FALSE(CanStartDrag(*ClassGroupOf(*tree)->Child(0)));
}

} // namespace
