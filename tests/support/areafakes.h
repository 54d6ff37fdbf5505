#pragma once

// Small stand-ins for the interfaces one area offers another (shell/*service*.h), for the suites
// that build an area on its own with testsupport::TAreaShell. Each records what the area asked
// of it and answers what the suite set; nothing else of the studio is behind them.

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/membercommands.h"
#include "editors/classops/classoperations.h"
#include "shell/classpagesservice.h"
#include "shell/classselectionservice.h"
#include "shell/classtreeservice.h"
#include "shell/loadedclassservice.h"
#include "shell/designservice.h"
#include "shell/documentservices.h"
#include "shell/memberservices.h"
#include "shell/projectservice.h"
#include "shell/routineservice.h"
#include "workspace/inheritance.h"
#include "workspace/loadedclasses.h"
#include "workspace/workspace.h"

#include <QAction>
#include <QByteArrayList>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <memory>
#include <optional>
#include <stdexcept>

namespace testsupport {

// The class pages and the interfaces they offer beside TClassPagesService: a class tree over the
// workspace it is given (the loaded classes, the selection), the classes a suite lists, and what
// was shown, saved, compiled and reported edited. The class editor is the one a suite builds
// (none: a suite whose area takes TClassEditorService must set Editor), and ReadOnly the current
// class's read-only state.
class TFakeClassPages : public TClassPagesService,
                        public TLoadedClassService,
                        public TClassSelectionService,
                        public TClassTreeService,
                        public TClassEditorService
{
public:
    // The explorer tells and asks through the connection's notifier, as the class pages area's does.
    explicit TFakeClassPages(TWorkspace &workspace)
        : FExplorer(std::make_unique<TClassExplorer>(workspace, workspace.Connection().Notify(), nullptr))
    {
    }

    QByteArrayList Classes;
    QByteArrayList Shown, Saved, Refreshed, Listed, Edited;
    QList<QByteArrayList> Compiled;
    bool CompileAnswer = true;
    QList<QAction *> PopupItems;

    QByteArrayList ClassListNames() const override { return Classes; }
    void WhenClassListLoaded(const std::function<void(const QByteArrayList &)> &) override {}
    bool ShowClass(const QByteArray &name) override
    {
        Shown << name;
        return Classes.contains(name);
    }
    bool GotoClass(const QByteArray &name) override { return ShowClass(name); }
    QByteArray SelectedClassName(int) const override { return Selected; }
    QByteArray CurrentClassName() const override { return Selected; }
    void ReloadSelectedClass() override {}
    bool SaveClass(const QByteArray &name) override
    {
        Saved << name;
        return true;
    }
    bool CompileClasses(const QByteArrayList &names) override
    {
        Compiled << names;
        return CompileAnswer;
    }
    void RefreshClassTree() override { Refreshed << "tree"; }
    void RebuildClassTree() override { Refreshed << "rebuilt"; }
    void ReloadClassList() override { Refreshed << "list"; }
    void ListClass(const QByteArray &name) override { Listed << name; }
    bool ForgetClass(const QByteArray &) override { return true; }
    QString ReplaceLoadedClass(const QByteArray &) override { return {}; }
    void SelectClassNode(const QByteArray &) override {}
    void AddClassPopupItem(QAction *item, const std::function<void()> &) override { PopupItems << item; }
    TCacheClass *FindLoadedClass(const QByteArray &name) const override { return FExplorer->FindLoadedClass(name); }
    QByteArrayList LoadedClassNames() const override
    {
        QByteArrayList names;
        for (int i = 0; i < FExplorer->Classes().Count(); ++i)
            names << FExplorer->Classes().At(i)->Name;
        return names;
    }
    TClassDocument *ClassDocument(const QByteArray &name) const override
    {
        return FExplorer->Classes().DocumentOf(FExplorer->Classes().Find(name));
    }
    void ClassEdited(TCacheClass &cls) override { Edited << cls.Name; }
    TClassNode *SelectedNode() const override { return FExplorer->Selected(); }
    TClassNode *CurrentClassNode() const override { return FExplorer->CurrentClassNode(); }
    bool SelectNode(TClassNode *node) override { return FExplorer->Select(node); }
    TClassExplorer &ClassTree() const override { return *FExplorer; }
    TClassEditor &ClassEditor() const override
    {
        if (!Editor)
            throw std::logic_error("no class editor in this area's suite");
        return *Editor;
    }
    bool ClassReadOnly() const override { return ReadOnly; }
    void ShowLockMessage() override {}
    void KeepEditorPage() override {}
    TCodeEditor *MethodCodeEditor() const override { return nullptr; }
    TCodeEditor *XDataCodeEditor() const override { return nullptr; }

    QByteArray Selected;
    // The class editor's pages, for the suites of areas that work on them (none: none).
    TClassEditor *Editor = nullptr;
    bool ReadOnly = false;

private:
    std::unique_ptr<TClassExplorer> FExplorer;
};

// The member area: the member commands over the class pages' explorer, with their inheritance.
class TFakeMembers : public TMemberService
{
public:
    explicit TFakeMembers(TClassExplorer &explorer)
        : FInheritance(explorer.Workspace(), explorer.Notifier()), FCommands(explorer, FInheritance, explorer.Notifier())
    {
    }
    TInheritance &MemberInheritance() const override { return FInheritance; }
    TMemberCommands &MemberCommands() const override { return FCommands; }

private:
    mutable TInheritance FInheritance;
    mutable TMemberCommands FCommands;
};

// The class operations area: the operations over the class pages' explorer.
class TFakeClassOps : public TClassOpsService
{
public:
    explicit TFakeClassOps(TClassExplorer &explorer) : FOperations(explorer) {}
    TClassOperations &ClassOperations() const override { return FOperations; }

private:
    mutable TClassOperations FOperations;
};

// The open project: what the other areas put into it.
class TFakeProjects : public TProjectService
{
public:
    TTolvanProject *Project = nullptr;
    QList<QPair<QByteArray, QByteArray>> AddedCSP;
    QByteArrayList DeletedGlobals;

    TTolvanProject *CurrentProject() const override { return Project; }
    std::optional<QByteArrayList> ProjectClassNames() const override { return std::nullopt; }
    void AddCSP(const QByteArray &url, const QByteArray &filePath) override { AddedCSP.append({url, filePath}); }
    void GlobalDeleted(const QByteArray &name) override { DeletedGlobals << name; }
    // The classes the pick list answers (none: cancelled), and the class node selected in the
    // project tree, a form class or not.
    std::optional<QByteArrayList> Picked;
    QByteArray SelectedClass;
    bool SelectedIsForm = false;
    std::optional<QByteArrayList> PickClasses() override { return Picked; }
    QByteArray SelectedProjectRoutine() const override { return {}; }
    QByteArray SelectedProjectClass(bool form) const override
    {
        return form && !SelectedIsForm ? QByteArray() : SelectedClass;
    }
    // The run mode "Project", and the compiles asked for with their answer.
    bool RunMode = false;
    int Compiles = 0;
    bool CompileAnswer = true;
    bool RunsProject() const override { return RunMode; }
    bool CompileProject() override
    {
        ++Compiles;
        return CompileAnswer;
    }
};

// The routines area: a routine store of names and lines held here.
class TFakeRoutines : public TRoutineService
{
public:
    QHash<QByteArray, QList<QByteArray>> Stored;
    QByteArrayList Opened, Deleted;
    std::optional<QByteArray> Chosen;

    std::optional<QByteArray> ChooseRoutine(bool) override { return Chosen; }
    bool RoutineExists(const QByteArray &name) override { return Stored.contains(name); }
    QList<QByteArray> RoutineLines(const QByteArray &name) override { return Stored.value(name); }
    void DeleteRoutine(const QByteArray &name) override
    {
        Deleted << name;
        Stored.remove(name);
    }
    void OpenRoutine(const QByteArray &name, bool) override { Opened << name; }
    void WriteNewRoutine(const QByteArray &name, const QByteArray &text) override { Stored.insert(name, text.split('\n')); }
    // The list's selection, and the items other areas put on its pop-up, brought up to date
    // as the pop-up shows.
    QList<QByteArray> Selection;
    QList<QAction *> PopupItems;
    QList<std::function<void()>> PopupUpdates;
    void ShowPopup()
    {
        for (const std::function<void()> &update : std::as_const(PopupUpdates))
            update();
    }
    QByteArray SelectedRoutine() const override { return Selection.value(0); }
    QList<QByteArray> SelectedRoutines() const override { return Selection; }
    void AddRoutineListItem(QAction *item, const std::function<void()> &update) override
    {
        PopupItems << item;
        PopupUpdates << update;
    }
    // A routine's tab open, and the saves with compile asked of it.
    bool TabOpen = false;
    int SaveAndCompiles = 0;
    bool RoutineTabOpen() const override { return TabOpen; }
    void SaveAndCompileRoutine() override { ++SaveAndCompiles; }
    void ReloadRoutineList() override {}
};

// The CSP and globals areas: what was opened and shown.
class TFakeCSP : public TCSPService
{
public:
    QByteArrayList Opened;
    // A page's tab open, the path its save answers (none: not saved) and the saves asked.
    bool TabOpen = false;
    std::optional<QByteArray> SavedPath;
    int Saves = 0;
    void OpenCSP(const QByteArray &url) override { Opened << url; }
    bool CSPTabOpen() const override { return TabOpen; }
    std::optional<QByteArray> SaveActiveCSP() override
    {
        ++Saves;
        return SavedPath;
    }
    QStringList Known;
    QStringList KnownCSPFiles() const override { return Known; }
    QByteArray SelectedUrl() const override { return {}; }
};

class TFakeGlobals : public TGlobalsService
{
public:
    QByteArrayList Shown;
    void ShowGlobal(const QByteArray &name) override { Shown << name; }
    void ReloadGlobalList() override {}
    // The list's selection, the viewer's selected node, and the items other areas put on
    // their pop-ups, enabled as the pop-ups show.
    QList<QByteArray> Selection;
    QByteArray NodeReference;
    QList<QAction *> PopupItems;
    QList<std::function<bool()>> PopupRules;
    void ShowPopup()
    {
        for (int i = 0; i < PopupItems.size(); ++i)
            PopupItems[i]->setEnabled(!PopupRules[i] || PopupRules[i]());
    }
    QByteArray SelectedGlobal() const override { return Selection.value(0); }
    QList<QByteArray> SelectedGlobals() const override { return Selection; }
    QByteArray SelectedNodeReference() const override { return NodeReference; }
    void AddGlobalListItem(QAction *item, const std::function<bool()> &enabled) override
    {
        PopupItems << item;
        PopupRules << enabled;
    }
    void AddGlobalNodeItem(QAction *item, const std::function<bool()> &enabled) override
    {
        PopupItems << item;
        PopupRules << enabled;
    }
};

// The Design page: the regeneration of imported forms answered with Refusal (empty: done); an
// edit of the designer to undo while DesignEdit is true (unset: no form is designed).
class TFakeDesign : public TDesignService
{
public:
    QString Refusal;
    QByteArrayList Regenerated;
    std::optional<bool> DesignEdit;
    int DesignUndos = 0;
    QString RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &) override
    {
        Regenerated << cls.Name;
        return Refusal;
    }
    bool UndoDesignEdit() override
    {
        if (!DesignEdit.value_or(false))
            return false;
        ++DesignUndos;
        return true;
    }
    std::optional<bool> CanUndoDesignEdit() const override { return DesignEdit; }
    QByteArrayList FormReportNames(const QByteArray &) override { return {}; }
    bool CheckFormDesign(TCacheClass &) override { return true; }
    void SetDesignReadOnly(bool) override {}
};

} // namespace testsupport
