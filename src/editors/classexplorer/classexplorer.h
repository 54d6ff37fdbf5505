#pragma once

#include "classtree.h"
#include "connection/notifier.h"
#include "workspace/workspace.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class TCacheClass;
class TMConnect;
class TObjectLocks;
class TVRegistry;
class TWorkspace;

// The class explorer below its widget: the node tree of the workspace's classes, the current
// class and the selection, with the commands that load, open, filter and refresh them. The editor pages
// and the designer are reached through the hooks, the user through the notifier; a view follows the
// tree through its observer and the selection through OnSelectionChanged.
class TClassExplorer
{
public:
    using TAnswer = TNotifier::TAnswer;

    // The explorer tells and asks the user through notifier.
    TClassExplorer(TWorkspace &workspace, TNotifier &notifier, TVRegistry *settings = nullptr);
    // With a workspace of its own on the connection and locks.
    TClassExplorer(TMConnect &connection, TObjectLocks &locks, TNotifier &notifier, TVRegistry *settings = nullptr);
    ~TClassExplorer();
    TClassExplorer(const TClassExplorer &) = delete;
    TClassExplorer &operator=(const TClassExplorer &) = delete;

    TWorkspace &Workspace() const { return FWorkspace; }
    TMConnect &Connection() const { return FConnection; }
    TObjectLocks &Locks() const { return FLocks; }
    TNotifier &Notifier() const { return FNotifier; }
    TClassTree &Tree() { return FTree; }
    TLoadedClasses &Classes() { return FWorkspace.Classes(); }

    // ---- The window side (each may stay unset)
    // The selection moved (the view shows it); null when nothing is selected.
    std::function<void(TClassNode *node)> OnSelectionChanged;
    std::function<void(bool enabled)> OnClassCommandsEnabled;
    // The class names just listed, for the class pick lists and type boxes.
    std::function<void(const QByteArrayList &names)> OnClassNamesLoaded;
    // The editor pages: fill them for a node (clearing the pending-edits flag), show the pages of
    // a Tag, turn the member page from the last node to the new one. Their pending edits reach the
    // class through its document (TClassDocument::ApplyPendingEdits), which the editor is
    // installed on.
    std::function<void(TClassNode *node)> ShowNodeDetails;
    std::function<void(int tag)> ShowPagesByTag;
    std::function<void(TClassNode *last, TClassNode *node)> ShowMemberPage;
    // Whether the navigator shows the Classes or the Object Inspector page; true when unset.
    std::function<bool()> ClassesPageShown;
    // A class read before was selected again and shown: the window compares the document in
    // front with the server, as it does when the studio becomes active again.
    std::function<void()> OnLoadedClassReselected;
    std::function<void(TCacheClass *cls)> LoadDesignOfActiveClass;
    // The class names of the open project when the explorer is to show only those; none
    // otherwise.
    std::function<std::optional<QByteArrayList>()> ProjectClassNames;

    // ---- Server versions (the workspace's server facts, asked once per logon)
    int ServerMajorVersion() const { return FWorkspace.ServerMajorVersion(); }
    int ReadServerMajorVersion() { return FWorkspace.ReadServerMajorVersion(); }
    TServerVersion GetServerVersion() { return FWorkspace.GetServerVersion(); }
    QByteArray GetObjectTimeStamp(const QByteArray &Name) { return FWorkspace.GetObjectTimeStamp(Name); }
    bool ClassHasMethod(const QByteArray &ClassName, const QByteArray &MethodName)
    {
        return FWorkspace.ClassHasMethod(ClassName, MethodName);
    }

    // ---- State
    QByteArray CurrentClassName() const { return FCurrentClassName; }
    TClassNode *CurrentClassNode() const { return FCurrentClassNode; }
    TClassNode *LastClassNode() const { return FLastClassNode; }
    TClassNode *Selected() const { return FSelected; }
    bool TreeBusy() const { return FTreeBusy; }
    bool PaneChanged() const { return FPaneChanged; }
    void SetPaneChanged(bool changed) { FPaneChanged = changed; }
    bool ClassCommandsEnabled() const { return FClassCommandsEnabled; }
    QByteArray FilterText() const { return FFilterText; }

    // ---- Selection
    // Moves the selection to node, running the changing check (which may refuse) and the change
    // handling unless the handlers are detached. True when node is selected afterwards.
    bool Select(TClassNode *node);
    void ClassTreeChanging(TClassNode *node, bool &allowChange);
    void ClassTreeChange(TClassNode *node);
    void ClassTreeExpanding(TClassNode *node);
    // Double click: a placeholder shows its inherited members (ExpandInheritedPlaceholder); a
    // property shows its type class below it. TypeText is the type the property page shows.
    void ClassTreeDblClick(TClassNode *node, const QByteArray &TypeText);
    // The class node of the property's type below a property node; ETolvanUserError when the
    // type is not a loaded class.
    TClassNode *ShowPropertyTypeClass(TClassNode *PropertyNode, const QByteArray &TypeText);
    // Replaces a placeholder with the inherited members of its kind (set by the inheritance
    // view).
    std::function<void(TClassNode *placeholder)> ExpandInheritedPlaceholder;
    // The type text of a property node as the property page shows it; by default the
    // property's type, qualified with its class's package.
    std::function<QByteArray(TClassNode *propertyNode)> PropertyTypeText;
    QByteArray TypeTextOf(TClassNode *propertyNode) const;

    // ---- Loaded classes
    TCacheClass *FindLoadedClass(const QByteArray &ClassName) const { return FWorkspace.FindLoadedClass(ClassName); }
    // A listed class with the standard set-up, registered.
    TCacheClass *AddListedClass(const QByteArray &Name) { return FWorkspace.AddListedClass(Name); }
    // Lists the namespace's classes anew and rebuilds the tree. A non-empty Filter only goes to
    // that class. Modified classes are not saved here: callers ask the user first
    // (SaveModifiedClasses); whatever is still modified then is dropped, and when
    // UnlockDropped its server lock is released (not after a reconnect: the old job's locks are
    // gone with it).
    void LoadClassList(const QByteArray &Filter = {}, bool UnlockDropped = true);
    bool GotoClass(const QByteArray &ClassName);
    void GotoClassName(const QByteArray &ClassName);
    // Reads the class (and its superclasses when asked) through the workspace; a class shown in
    // the tree gets its members and the PostRead hook.
    void OpenClass(const QByteArray &ClassName, bool WithSuperclasses)
    {
        FWorkspace.OpenClass(ClassName, WithSuperclasses);
    }
    // Removes a class from the studio and deletes it on the server.
    void RemoveLoadedClass(TCacheClass *Class);
    void CloseClass(const QByteArray &ClassName);
    // Takes the studio's copy of a class out (its nodes and its entry) and leaves the server's
    // as it is. A modified copy is asked about first (Yes saves it, No drops the changes); false
    // when the user cancelled or the save failed, and the copy stays.
    bool ForgetClass(const QByteArray &ClassName);
    // The class was edited (its undo stack holds the edit, which makes it modified): its node
    // shows it, it is no longer compiled, and the first edit of a modified period takes the
    // class's lock through the PostModify hook. A refused lock leaves the edit (the class stays
    // modified, to be saved or dropped) and is asked for again at the next edit.
    void ClassEdited(TClassNode *ClassNode);
    // The node's image follows the class's modified state (after an Undo, a save, a drop).
    void ShowClassState(TClassNode *ClassNode);
    // Asks about every modified class (Yes saves, No keeps it modified for the caller to drop);
    // false when the user cancelled or a save failed.
    bool SaveModifiedClasses();
    // The class document's question about a modified class (TClassDocument::OfferSave): Yes saves
    // it, No gives its lock back and keeps it modified for the caller to drop. False when the user
    // cancelled or the save failed.
    bool ResolveModifiedClass(TCacheClass &cls);
    // Saves one class through its document, with the editor's part when one is installed. False
    // when a hook refused or the save failed (which the user was shown).
    bool SaveOneClass(TCacheClass &Class);

    // ---- Filters
    void RebuildClassTree();
    // Enter in the filter box: pending page edits are asked about first; false when the user
    // cancelled (nothing changed then).
    bool ApplyClassFilterText(const QByteArray &Text);
    bool IsClassVisible(const TCacheClass &Class) const;
    void RefreshClassTree();

    void SetCurrentClassNode(TClassNode *Node);
    void SetClassCommandsEnabled(bool Enabled);

    // ---- Commands
    // The first run and a reconnect: the class list is loaded and the first class selected. The
    // caller has set the server's major version for the new connection.
    void FirstRun();
    // With OfferCarried set, the connection the modified classes were loaded on was lost before
    // they could be saved: they keep their changes through the reconnect (in the place of the
    // classes listed anew under their names) and each is offered for saving on the new
    // connection: Yes takes its lock there and saves it, No drops the changes, Cancel keeps it
    // modified here.
    void AfterReconnect(const std::function<TAnswer(const QByteArray &name)> &OfferCarried = {});
    // Refresh All on the Classes page: modified classes are asked about, then the list is
    // loaded anew. False when the user cancelled.
    bool RefreshAll();
    // Refresh of the current class. False when the user cancelled.
    bool RefreshClass();

private:
    TClassExplorer(std::unique_ptr<TWorkspace> own, TNotifier &notifier, TVRegistry *settings);

    class HandlersDetached;
    class BusyScope;

    bool ResolvePendingEdits(TClassNode *applyTo, TClassNode *discardFor);
    void ReportError(const QString &text);
    void NodeDeleted(TClassNode *node);
    // The class's nodes show whether it is modified.
    void ShowModifiedState(const TCacheClass *cls);
    void ClassLoaded(TCacheClass &cls);
    void SetSelected(TClassNode *node);
    void DropLoadedClasses(bool unlock);
    void ForgetLoadedClass(TCacheClass *Class);
    void OfferCarriedClass(const QByteArray &Name, TAnswer Answer);
    // The pages' edits of the class shown at node go into it through its document (may raise).
    void ApplyPendingEdits(TClassNode *node);

    std::unique_ptr<TWorkspace> FOwnWorkspace;
    TWorkspace &FWorkspace;
    TMConnect &FConnection;
    TObjectLocks &FLocks;
    TNotifier &FNotifier;
    TVRegistry *FSettings;
    TClassTree FTree;
    TLoadedClasses &FClasses;
    QByteArray FCurrentClassName;
    TClassNode *FCurrentClassNode = nullptr;
    TClassNode *FLastClassNode = nullptr;
    TClassNode *FSelected = nullptr;
    bool FTreeBusy = false;
    bool FPaneChanged = false;
    bool FClassCommandsEnabled = true;
    int FHandlersDetached = 0;
    QByteArray FFilterText;
};
