#pragma once

#include "formdesign/designerhost.h"

#include <QByteArray>
#include <QByteArrayList>

#include <functional>

class TCacheClass;
class TClassExplorer;
class TClassNode;
class TFormClassRegistry;
class TInheritance;
class TMemberCommands;

// The code side of the designed form: the methods and properties of the form class that the
// design touches. Each component has a property of the form class named after it, of its server
// class (CEdit -> %TMEdit); each event handler is a method with the argument list "Args:%String"
// whose first line names the event's arguments. Works on the active class (the explorer's
// current class) unless Class names another, through the explorer's tree and undo like every
// member command.
//
// Every name that becomes a member passes the member-name grammar (ValidIdentifier), so the
// designer never makes a name that the generator or the server refuses.
class TTolvanCodeDesigner : public TDesignCodeLink
{
public:
    TTolvanCodeDesigner(TClassExplorer &explorer, TInheritance &inheritance, TMemberCommands &members);
    ~TTolvanCodeDesigner() override;
    TTolvanCodeDesigner(const TTolvanCodeDesigner &) = delete;
    TTolvanCodeDesigner &operator=(const TTolvanCodeDesigner &) = delete;

    // The class worked on while a save checks a form; null means the explorer's current class.
    TCacheClass *Class = nullptr;
    // Whether the Design page is in front; the component and rename answers act only then
    // (true when unset).
    std::function<bool()> DesignPageActive;
    // Shows a method's code: the window leaves the Design page (saving the design), shows the
    // class page with the node selected and visible, and focuses the code editor.
    std::function<void(TClassNode *methodNode)> ShowMethodNode;

    // The class's undo changed through the designer (a property or handler added, renamed or
    // deleted): the window updates its Undo command.
    std::function<void()> UndoStateChanged;

    // Makes this the host's code link, and keeps a report component's Data equal to its name.
    void Attach(TDesignerHost &host);

    // ---- Components (TDesignCodeLink)
    // Inserted (OldName empty): a property NewName of the server class is added (an own property
    // of that name is kept). Deleted (NewName empty): the property and its node go. Renamed: the
    // property and its node take the new name; ETolvanUserError "Property with the same name
    // already exists!" when the class or a superclass has one. Names outside the member-name
    // grammar are refused.
    void ControlNameChanging(const QByteArray &ClassName, const QByteArray &OldName,
                             const QByteArray &NewName) override;

    // The explorer is deleting a property of the active class (TMemberCommands::PropertyDeleting):
    // the design drops the component of that name, and the property is left to the explorer.
    void PropertyDeleting(TDesignerHost &host, TCacheClass &cls, const QByteArray &Name);

    // ---- Methods
    // The class or a superclass has the method.
    bool MethodExists(const QByteArray &Name);
    // Makes the handler of an event type (a type of the form class table): nothing when the
    // method exists, own or inherited.
    void CreateMethod(const QByteArray &Name, const QByteArray &EventType);
    // Shows the handler's code (see ShowMethodNode); an inherited handler is shown under the
    // class's inherited methods. ETolvanUserError "Can't find method '%s'" when neither.
    void ShowMethod(const QByteArray &Name);
    // The handlers that fit an event type, own and inherited: "Args:%String", no return type and
    // the first line " ; Args format: $lb(<the event's parameter names>)".
    QByteArrayList GetMethods(const QByteArray &EventType);
    // ETolvanUserError "Method with the same name already exists!" for a taken name.
    void RenameMethod(const QByteArray &OldName, const QByteArray &NewName);
    // 1: no such method; 0: its user code is empty; 2: it has code.
    int MethodState(const QByteArray &Name, TCacheClass *cls = nullptr);
    // The class's own methods that hold the user-code markers, in method order.
    QByteArrayList EnumerateMethods(TCacheClass *cls = nullptr);
    // The code designer's source: the handler names, one per CR LF line.
    QByteArray SourceText();
    // Deletes the handler from cls (with its node); nothing without a class.
    void DeleteMethod(const QByteArray &Name, TCacheClass *cls);
    // A name the designer may give a component or a handler: the member-name grammar.
    static bool ValidIdentifier(const QByteArray &Ident);

private:
    TCacheClass *Active() const;
    TClassNode *MemberNode(TCacheClass &cls, quint8 Kind, const QByteArray &Name) const;
    bool OnDesignPage() const { return !DesignPageActive || DesignPageActive(); }
    void UndoChanged() const
    {
        if (UndoStateChanged)
            UndoStateChanged();
    }

    TClassExplorer &FExplorer;
    TInheritance &FInheritance;
    TMemberCommands &FMembers;
    bool FFollowingExplorer = false;
};
