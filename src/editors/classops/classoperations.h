#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

#include <functional>

class TCacheClass;
class TClassExplorer;
class TClassNode;
class TMConnect;

// The class operations of the class explorer below any widget: copying, renaming and deleting
// classes, a new class from a template, and the member clipboard with the class undo. Messages and
// Yes/No questions go through the connection's notifier; the delete question (Yes to All, Cancel)
// through its hook, Cancel when unset.
//
// Every typed class name is checked against the class-name grammar before anything is sent, and
// every name goes into server code as a quoted string. A class that exists already is replaced
// only after the source class has been found and loaded, and only when the user agrees.
class TClassOperations
{
public:
    enum class TDeleteAnswer { Yes, YesToAll, No, Cancel };

    // Deleting and replacing classes rely on the server's form support class (the server facts'
    // FormSupportClass).

    explicit TClassOperations(TClassExplorer &explorer);

    // ---- The window side
    std::function<TDeleteAnswer(const QString &question)> AskDelete;

    // ---- Classes
    // Copies (or renames, in the studio only until the next save) the class OldName as NewName.
    // A copy is saved at once. False with ErrorText when nothing was done or the copy was not
    // saved; a failed save on the server raises as the save does.
    bool CopyClassAs(const QByteArray &OldName, const QByteArray &NewName, bool Rename, QString &ErrorText);
    // The Copy and Rename commands of a class node after the user typed Answer: an empty answer
    // or the node's own name does nothing; a name outside the grammar is refused with a message;
    // a copy or rename that did not happen says why. The new class node is selected.
    void CopyOrRenameClass(TClassNode *ClassNode, const QByteArray &Answer, bool Rename);
    // A class in the studio that is not yet on the server: modified, loaded, with its node.
    // ETolvanUserError when a class of that name is known. Build, when given, completes the
    // class before it is shown; what it raises leaves no class behind.
    TClassNode *NewClass(const QByteArray &ClassName, const QByteArray &SuperClasses,
                         const std::function<void(TCacheClass &)> &Build = {});
    // The New Class command with the chosen template: the template's class copied as NewName,
    // then read again from the server when it is shown. False when nothing was created.
    bool NewClassFromTemplate(const QByteArray &NewName, const QByteArray &TemplateClass);
    // Deletes the classes (names may carry ".cls") after asking about each; Yes to All stops the
    // asking. Answers how many were deleted.
    int DeleteClasses(const QByteArrayList &Names);

    // ---- Member clipboard
    // The CDL block of the member a node shows, at level 0, every line ended by CR LF; empty for
    // a node that shows no property, method, parameter or query.
    QByteArray MemberText(TClassNode *Node);
    // Deletes the member of Node as the Delete command does (undo entry, class marked modified,
    // node removed). False when the class may not be changed or Node shows no member.
    bool DeleteMember(TClassNode *Node);
    // Adds the members of Text to the class of Node, replacing members of the same name after
    // asking. Each change is recorded for undo. Text that does not parse as member blocks is
    // refused with a message and changes nothing. True when anything was pasted.
    bool PasteMembers(TClassNode *Node, const QByteArray &Text);

    // ---- Undo of the current class
    bool CanUndoClass() const;
    // Undoes the newest change of the current class; the editor page is filled again when the
    // change was to the member it shows.
    void UndoClass();

    // Why the class may not be changed now (read-only, system, refused by the modify hook);
    // empty when it may. Marks the class modified when it may.
    QString BeginChange(TClassNode *ClassNode);

private:
    bool SupportClassPresent();
    bool ExistsOnServer(const QByteArray &Name);
    // Through the connection's notifier, the one way to the user.
    void Message(const QString &text);
    bool Ask(const QString &question);

    TClassExplorer &FExplorer;
    TMConnect &FConnection;
};
