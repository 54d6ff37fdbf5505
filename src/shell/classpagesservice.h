#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

class QAction;
class QWidget;
class TCodeEditor;

// What the class pages (editors/classpages/view, TClassPagesArea) offer the others: the class
// list and its tree by class name, the class shown in the class pages, saving and compiling
// classes, and the class editor's code pages. The loaded classes, the tree's selection and the
// tree itself are interfaces of their own (loadedclassservice.h, classselectionservice.h,
// classtreeservice.h), taken only by the areas that need them.
class TClassPagesService
{
public:
    virtual ~TClassPagesService() = default;

    // The names of the class list in its order, and a listener told each list loaded anew.
    virtual QByteArrayList ClassListNames() const = 0;
    virtual void WhenClassListLoaded(const std::function<void(const QByteArrayList &names)> &listener) = 0;
    // The class in the class pages (the Classes page and the class page in front); false when the
    // class list has no class of that name.
    virtual bool ShowClass(const QByteArray &name) = 0;
    // Selects a class in the class explorer, listing it first when needed; false when not found.
    virtual bool GotoClass(const QByteArray &name) = 0;
    // The class of the node selected in the explorer when that node lies at most deepest levels
    // below its class node (0: the class node itself); empty otherwise.
    virtual QByteArray SelectedClassName(int deepest) const = 0;
    // The class the class pages show; empty when none.
    virtual QByteArray CurrentClassName() const = 0;
    // Loads the pages of the selected node's class again.
    virtual void ReloadSelectedClass() = 0;
    // Saves one loaded class; false when it was not saved (refused, or an error was shown).
    virtual bool SaveClass(const QByteArray &name) = 0;
    // Compiles server classes in one compiler run, its output in Messages; the compiler's answer.
    virtual bool CompileClasses(const QByteArrayList &names) = 0;
    // Reads the class list again (it may show only the open project's classes).
    virtual void RefreshClassTree() = 0;
    // Builds the class tree again from the classes the studio holds.
    virtual void RebuildClassTree() = 0;
    // The class list read from the server anew.
    virtual void ReloadClassList() = 0;
    // A class the server holds is listed in the studio (unless it is loaded there).
    virtual void ListClass(const QByteArray &name) = 0;
    // Drops the studio's copy of a class (its pages closed); false when it could not be closed.
    virtual bool ForgetClass(const QByteArray &name) = 0;
    // Before an imported class is stored: the studio's copy of it goes (its unsaved edits kept,
    // after asking). Why the copy stayed, or empty when it is gone.
    virtual QString ReplaceLoadedClass(const QByteArray &name) = 0;
    // Selects the class tree's node of a class, when the tree shows it.
    virtual void SelectClassNode(const QByteArray &name) = 0;
    // An item at the end of the class tree's pop-up (a separator action adds a separator);
    // beforeShow, when given, runs each time the pop-up opens.
    virtual void AddClassPopupItem(QAction *item, const std::function<void()> &beforeShow) = 0;
    // The current class is held read-only (locked by another user, mapped from another
    // namespace, refused by a hook): it takes no change from pages, dialogs or commands.
    virtual bool ClassReadOnly() const = 0;
    // The editor page now in front is the one the Classes page brings back when the navigator
    // returns to it.
    virtual void KeepEditorPage() = 0;
    // Why the current object takes no change: a message box at the first key after it turned
    // read-only, the status bar after that.
    virtual void ShowLockMessage() = 0;
    // The Code page's editor of the selected method, and the XData page's editor (null when the
    // class pages have none).
    virtual TCodeEditor *MethodCodeEditor() const = 0;
    virtual TCodeEditor *XDataCodeEditor() const = 0;
};
