#pragma once

// The class pages of the main window: the class explorer on the navigator's Classes page, the
// class editor's pages, the class commands (Save, Compile, Compile Classes, Apply Changes,
// refresh, the class part of Save All), the question about modified classes at closing, the
// read-only state of a class and the check for changes made on the server. Built with the shell;
// it offers the others TClassPagesService, TLoadedClassService, TClassSelectionService and, to
// the areas that work on the class tree itself, TClassTreeService and TClassEditorService; it
// reaches the Design page and the project area
// (built after it) through their interfaces.

#include "editors/classexplorer/view/classexplorerpanel.h"
#include "shell/classpagesservice.h"
#include "shell/classselectionservice.h"
#include "shell/classtreeservice.h"
#include "shell/loadedclassservice.h"
#include "shell/servicelink.h"
#include "workspace/classdocument.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QAction;
class QWidget;
class TClassCommands;
class TClassEditor;
class TClassExplorer;
class TClassNode;
class TReadOnlyNotice;
class TDesignService;
class TProjectService;
class TStudioShell;

class TClassPagesArea : public QObject,
                        public TClassPagesService,
                        public TLoadedClassService,
                        public TClassSelectionService,
                        public TClassTreeService,
                        public TClassEditorService,
                        private TClassEditorHooks
{
    Q_OBJECT
public:
    // The class editor's pages are laid out by the window among its editor pages; the area takes
    // them over and wires them to the explorer.
    // The Design page follows the class's read-only state and checks a form class's design before
    // it is saved; the project area says which classes the explorer shows when it is filtered.
    TClassPagesArea(TStudioShell &shell, TClassEditor &editor, const TServiceLink<TDesignService> &design,
                    const TServiceLink<TProjectService> &projects);
    ~TClassPagesArea() override;

    TClassExplorer &Explorer() const { return *FExplorer; }
    // The explorer's panel: the window puts it on the Classes page. Gone with the page.
    TClassExplorerPanel *Panel() const { return FPanel.data(); }
    TClassEditor &Editor() const { return FEditor; }
    TClassCommands &Commands() const { return *FCommands; }

    // The current class is held read-only; its pages, member lists and Class menu take no change.
    bool ReadOnly() const { return FReadOnly; }
    bool ClassReadOnly() const override { return FReadOnly; }
    void SetReadOnly(bool readOnly);
    // Off while the class selected failed to load: its commands stay off as a group.
    bool ClassCommandsEnabled() const { return FClassCommandsEnabled; }
    // Why the current object takes no change: a message box at the first key after it turned
    // read-only, the status bar after that.
    void ShowLockMessage() override;

    // The class editor's pages of that Tag for the current class.
    void ShowPagesByTag(int tag);
    // Hides every page of the class editor (the window's own pages stay).
    void HideClassPages();
    // The navigator leaves the Classes page: the editor page in front is the one to come back to.
    void LeaveClassesPage();
    // The editor page to come back to on the Classes page.
    void SetLastEditorPage(QWidget *page) { FLastEditorPage = page; }
    void KeepEditorPage() override;
    // Back on the Classes page: the pages of the selected node, on the page left last; with no
    // node selected no class page shows.
    void EnterClassesPage();

    // The class and member (empty for the class itself) selected in the explorer.
    struct TSelection
    {
        QString ClassName;
        QString Member;
    };
    std::optional<TSelection> Selection() const;

    // ---- TClassPagesService
    QByteArrayList ClassListNames() const override;
    void WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener) override;
    bool ShowClass(const QByteArray &name) override;
    bool GotoClass(const QByteArray &name) override;
    QByteArray SelectedClassName(int deepest) const override;
    QByteArray CurrentClassName() const override;
    void ReloadSelectedClass() override;
    bool SaveClass(const QByteArray &name) override;
    bool CompileClasses(const QByteArrayList &names) override;
    void RefreshClassTree() override;
    void RebuildClassTree() override;
    void ReloadClassList() override;
    void ListClass(const QByteArray &name) override;
    bool ForgetClass(const QByteArray &name) override;
    QString ReplaceLoadedClass(const QByteArray &name) override;
    void SelectClassNode(const QByteArray &name) override;
    void AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow) override;
    TCodeEditor *MethodCodeEditor() const override;
    TCodeEditor *XDataCodeEditor() const override;

    // ---- TLoadedClassService
    TCacheClass *FindLoadedClass(const QByteArray &name) const override;
    QByteArrayList LoadedClassNames() const override;
    TClassDocument *ClassDocument(const QByteArray &name) const override;
    void ClassEdited(TCacheClass &cls) override;

    // ---- TClassSelectionService
    TClassNode *SelectedNode() const override;
    TClassNode *CurrentClassNode() const override;
    bool SelectNode(TClassNode *node) override;

    // ---- TClassTreeService, TClassEditorService
    TClassExplorer &ClassTree() const override { return *FExplorer; }
    TClassEditor &ClassEditor() const override { return FEditor; }

    // Removes a member node (or a class node with its class) through the member lists' Delete.
    void DeleteMemberNode(TClassNode *node);
    // The compiler's result of the last class compile ("0": no error).
    QByteArray CompileResult() const;
    // Apply Changes: the pages' pending edits go into the class (a refusal is reported).
    void ApplyChanges();
    // The pages' pending edits go into the class of the node they show (a refusal raises and
    // leaves them on the pages).
    void ApplyPageEdits(TClassNode *node);

private:
    // ---- TClassEditorHooks: the class pages' part of every loaded class's document, installed on
    // the loaded classes while the area lives. The save's part is the class commands'.
    bool BeforeSave(TClassDocument &Document) override;
    void Writing(TClassDocument &Document) override;
    void Written(TClassDocument &Document, bool Saved) override;
    void ApplyPendingEdits(TClassDocument &Document) override;
    void ReadAgain(TClassDocument &Document) override;

    void InstallExplorer();
    // The first change on the pages of a clean class takes its lock; refused, the change is
    // taken back and the class held read-only. Released when the pages are filled again for a
    // class that stayed clean.
    void TakeFirstChangeLock();
    void ReleaseFirstChangeLock();
    void InstallEditor();
    void InstallEditorSignals();
    void InstallCommands();
    void InstallPageCommands();
    // Save and Compile act on classes on the Classes (or designer's) page, after the pending page
    // edits were applied; false when the command is not for classes or the apply was refused.
    void ShowSavedClass();
    bool ApplyBeforeClassCommand();
    void Save();
    void Compile();
    // Compile > Class...: several server classes in one compiler run, named in a box that
    // proposes the current class.
    void CompileSeveral();

    TStudioShell &FShell;
    TClassEditor &FEditor;
    const TServiceLink<TDesignService> &FDesign;
    std::unique_ptr<TClassExplorer> FExplorer;
    std::unique_ptr<TClassCommands> FCommands;
    QPointer<TClassExplorerPanel> FPanel;
    // The node whose pages are being applied (the explorer names it), for the Applied step.
    TClassNode *FApplyingNode = nullptr;
    bool FReadOnly = false;
    // Set by the explorer's report on the selected class's load.
    bool FClassCommandsEnabled = true;
    // The controls the read-only state changed.
    QList<QPointer<QWidget>> FReadOnlyControls;
    TReadOnlyNotice *FReadOnlyNotice = nullptr;
    bool FLockMessageShown = false;
    // The class whose document took its lock for the pages' first change, while that change is
    // not applied (the document holds the lock).
    QByteArray FPendingLockClass;
    // The class editor page in front when the navigator left the Classes page.
    QPointer<QWidget> FLastEditorPage;
};
