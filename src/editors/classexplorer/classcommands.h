#pragma once

#include "classtree.h"

#include "workspace/classdocument.h"

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

class TClassExplorer;
class TCacheClass;
class TNotifier;
class TVRegistry;

// Saving and compiling classes, the change check against the server's time stamps and the
// member-list operations (in-place rename, delete), below any widget. Questions go to the user
// through the notifier; the window's status text and Messages list are reached through the hooks,
// which show nothing while unset.
class TClassCommands : private TClassSaveHooks
{
public:
    TClassCommands(TClassExplorer &explorer, TNotifier &notifier, TVRegistry *settings = nullptr);
    TClassCommands(const TClassCommands &) = delete;
    TClassCommands &operator=(const TClassCommands &) = delete;

    // ---- The window side
    std::function<void(const QString &text)> Status;
    // The Messages list: shown and emptied, one line appended (the last line is selected).
    std::function<void()> ClearMessages;
    std::function<void(const QString &line)> AddMessage;
    // The designer's check of a form class's design before it is saved; true when unset.
    std::function<bool(TCacheClass &cls)> CheckFormDesign;
    // Writes the form code of a form class into it before the save (the form code generator); an
    // exception it raises stops the save with the class unchanged.
    std::function<void(TCacheClass &cls)> GenerateFormCode;
    // Whether the class editor is applying its pages (the change check then waits).
    std::function<bool()> EditorApplying;
    std::function<void()> ProgressBegin;
    std::function<void()> ProgressEnd;

    // ---- Saving
    // The class pages' part of a class document's save (see the private overrides below).
    TClassSaveHooks &SaveHooks() { return *this; }
    enum class TSaveResult { NotModified, Saved, Refused };
    // Writes a modified class to the server: the save hooks, the form design check, the class's
    // own save, the tree node and the held time stamp. A class that another job changed on the
    // server since it was loaded is replaced only after the user agreed. Refused when a hook,
    // the design check or the user kept the class from being saved (it stays modified).
    // ETolvanUserError when the class is not loaded or is a system class; the save's own errors
    // pass through.
    TSaveResult SaveClass(const QByteArray &ClassName);

    // ---- Compiling
    // Saves the class when modified, then compiles it with the "CompileOptions" setting, the
    // compiler's lines in Messages and the last line "Ready" or "Cache' Compiler Errors!". A
    // class that could not be saved is not compiled: the reason is the last line and the save's
    // error passes on. True when the compiler answered "0".
    bool CompileClass(const QByteArray &ClassName);
    // Compiles several server classes in one compiler run; true when it answered "0".
    bool CompileClasses(const QByteArrayList &Names);
    // The compiler's result of the last class compile ("0": no error); empty before the first
    // and after a compile that did not run because the save failed.
    QByteArray CompileResult() const { return FCompileResult; }
    QByteArray CompileOptions() const;

    // ---- Change detection
    // The user kept the class's edits over another user's save: the held stamp is the server's
    // (the change is reported once) and the next save asks before it replaces that change.
    void KeepOverServerChange(TCacheClass *Class, const QByteArray &ServerStamp);

    // ---- Member lists
    // Renames the member of a member node in place: the name must be a member name and free
    // among the class's members of that kind. Records an undo entry and marks the class
    // modified. ETolvanUserError leaves everything as it was.
    void RenameMember(TClassNode *Node, const QByteArray &NewName);
    // Deletes a member node and its member (one undo entry each), or a class node with its class
    // (from the studio and the server).
    void DeleteMemberNode(TClassNode *Node);

private:
    // The class pages' part of a class document's save: the design check and the question about
    // a change on the server before it, the form code and the progress around the write, the tree
    // node and the held stamp after it.
    bool BeforeSave(TClassDocument &Document) override;
    void Writing(TClassDocument &Document) override;
    void Written(TClassDocument &Document, bool Saved) override;

    void Say(const QString &text) const;
    void Line(const QString &text) const;

    TClassExplorer &FExplorer;
    TNotifier &FNotifier;
    TVRegistry *FSettings;
    QByteArray FCompileResult;
};
