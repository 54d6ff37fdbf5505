#pragma once

// Small stand-ins for the interfaces one area offers another (shell/*service*.h), for the suites
// that build an area on its own with testsupport::TAreaShell. Each records what the area asked
// of it and answers what the suite set; nothing else of the studio is behind them.

#include "classmodel/cacheclass.h"
#include "connection/mconnect.h"
#include "editors/classexplorer/classexplorer.h"
#include "shell/classpagesservice.h"
#include "shell/classselectionservice.h"
#include "shell/classtreeservice.h"
#include "shell/loadedclassservice.h"
#include "shell/designservice.h"
#include "shell/documentservices.h"
#include "shell/projectservice.h"
#include "shell/routineservice.h"
#include "workspace/loadedclasses.h"
#include "workspace/workspace.h"

#include <QByteArrayList>
#include <QHash>
#include <QPair>
#include <QStringList>

#include <memory>
#include <stdexcept>

namespace testsupport {

// The class pages and the interfaces they offer beside TClassPagesService: a class tree over the
// workspace it is given (the loaded classes, the selection), the classes a suite lists, and what
// was shown, saved, compiled and reported edited. It has no class editor: a suite of an area that
// takes TClassEditorService stands in for it on its own.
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
    QByteArrayList Shown, Saved, Refreshed, Edited;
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
    void ListClass(const QByteArray &) override {}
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
    TClassEditor &ClassEditor() const override { throw std::logic_error("no class editor in an area's suite"); }
    bool ClassReadOnly() const override { return false; }
    void ShowLockMessage() override {}
    void KeepEditorPage() override {}
    TCodeEditor *MethodCodeEditor() const override { return nullptr; }
    TCodeEditor *XDataCodeEditor() const override { return nullptr; }

    QByteArray Selected;

private:
    std::unique_ptr<TClassExplorer> FExplorer;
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
    std::optional<QByteArrayList> PickClasses() override { return std::nullopt; }
    QByteArray SelectedProjectRoutine() const override { return {}; }
    QByteArray SelectedProjectClass(bool) const override { return {}; }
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
    QByteArray SelectedRoutine() const override { return {}; }
    QList<QByteArray> SelectedRoutines() const override { return {}; }
    void AddRoutineListItem(QAction *, const std::function<void()> &) override {}
    bool RoutineTabOpen() const override { return false; }
    void SaveAndCompileRoutine() override {}
    void ReloadRoutineList() override {}
};

// The CSP and globals areas: what was opened and shown.
class TFakeCSP : public TCSPService
{
public:
    QByteArrayList Opened;
    void OpenCSP(const QByteArray &url) override { Opened << url; }
    bool CSPTabOpen() const override { return false; }
    std::optional<QByteArray> SaveActiveCSP() override { return std::nullopt; }
    QStringList KnownCSPFiles() const override { return {}; }
    QByteArray SelectedUrl() const override { return {}; }
};

class TFakeGlobals : public TGlobalsService
{
public:
    QByteArrayList Shown;
    void ShowGlobal(const QByteArray &name) override { Shown << name; }
    void ReloadGlobalList() override {}
    QByteArray SelectedGlobal() const override { return {}; }
    QList<QByteArray> SelectedGlobals() const override { return {}; }
    QByteArray SelectedNodeReference() const override { return {}; }
    void AddGlobalListItem(QAction *, const std::function<bool()> &) override {}
    void AddGlobalNodeItem(QAction *, const std::function<bool()> &) override {}
};

// The Design page: the regeneration of imported forms answered with Refusal (empty: done).
class TFakeDesign : public TDesignService
{
public:
    QString Refusal;
    QByteArrayList Regenerated;
    QString RegenerateImportedForm(TCacheClass &cls, const TTolvanProject &) override
    {
        Regenerated << cls.Name;
        return Refusal;
    }
    bool UndoDesignEdit() override { return false; }
    std::optional<bool> CanUndoDesignEdit() const override { return std::nullopt; }
    QByteArrayList FormReportNames(const QByteArray &) override { return {}; }
    bool CheckFormDesign(TCacheClass &) override { return true; }
    void SetDesignReadOnly(bool) override {}
};

} // namespace testsupport
