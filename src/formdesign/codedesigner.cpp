/*
 * Keeps the members of a form class in step with the components and event handlers of its design.
 * Component changes arrive through the host's code link and become property additions, renames and
 * deletions; handler requests become method look-ups and edits. The class comes from Active() or
 * from the caller, edits go through the explorer's tree where the member has a node, and
 * UndoStateChanged is told afterwards. PropertyDeleting runs the other way, from the explorer to
 * the design, and FFollowingExplorer keeps that change from coming back as a second deletion.
 */
#include "formdesign/codedesigner.h"

#include "formdesign/generator/dfmanalyzer.h"
#include "formdesign/palette.h"
#include "formdesign/propertyvalues.h"

#include "classmodel/cacheclass.h"
#include "connection/helpers.h"
#include "connection/servernames.h"
#include "editors/classexplorer/classcommands.h"
#include "editors/classexplorer/classexplorer.h"
#include "editors/classexplorer/membercommands.h"
#include "platform/codepage.h"
#include "workspace/inheritance.h"

TTolvanCodeDesigner::TTolvanCodeDesigner(TClassExplorer &explorer, TInheritance &inheritance,
                                         TMemberCommands &members)
    : FExplorer(explorer), FInheritance(inheritance), FMembers(members)
{
}

TTolvanCodeDesigner::~TTolvanCodeDesigner() = default;

void TTolvanCodeDesigner::Attach(TDesignerHost &host)
{
    host.CodeLink = this;
    // The host is both sender and context, and the lambda captures nothing else, so the connection
    // ends with the host and does not touch this object.
    QObject::connect(&host, &TDesignerHost::ComponentRenamed, &host,
                     [&host](const QByteArray &, const QByteArray &NewName, const QByteArray &ClassName) {
                         // The generator keeps a report under the name its Data holds.
                         if (ClassName == "CFReport" && !host.ReadOnly())
                             host.SetProperty({NewName}, "Data", TFormValue::String(NewName));
                     });
}

bool TTolvanCodeDesigner::ValidIdentifier(const QByteArray &Ident) { return IsValidDesignName(Ident); }

// Null when Class is unset and the explorer has no current class; callers test for that before any
// work.
TCacheClass *TTolvanCodeDesigner::Active() const
{
    if (Class)
        return Class;
    TClassNode *node = FExplorer.CurrentClassNode();
    return node ? node->Data.Class : nullptr;
}

TClassNode *TTolvanCodeDesigner::MemberNode(TCacheClass &cls, quint8 Kind, const QByteArray &Name) const
{
    // The tree also holds nodes for members that come from a superclass. They are filtered out
    // here, so a rename or deletion reaches only members the class itself owns.
    TClassNode *node = FExplorer.Tree().FindClassTreeNode(Kind, cls.Name, nullptr, Name);
    return node && !node->Data.Inherited ? node : nullptr;
}

void TTolvanCodeDesigner::ControlNameChanging(const QByteArray &ClassName, const QByteArray &OldName,
                                              const QByteArray &NewName)
{
    // FFollowingExplorer is up while PropertyDeleting has the host drop a component. Acting on
    // that deletion here would delete the property the explorer is already deleting.
    if (!OnDesignPage() || OldName == NewName || FFollowingExplorer)
        return;
    TCacheClass *cls = Active();
    if (!cls)
        return;
    TClassCommands commands(FExplorer, FExplorer.Notifier());
    // Deletion is settled before CheckDesignName, which would otherwise be handed the empty name
    // that stands for "deleted".
    if (NewName.isEmpty()) {
        if (cls->GetProperty(OldName))
            if (TClassNode *node = MemberNode(*cls, ckProperty, OldName)) {
                commands.DeleteMemberNode(node);
                UndoChanged();
            }
        return;
    }
    CheckDesignName("component", NewName);
    if (!OldName.isEmpty()) {
        // A component without an own property, for example one whose property is inherited, is
        // renamed in the design alone: nothing in the class changes and no name clash is reported.
        TClassNode *node = MemberNode(*cls, ckProperty, OldName);
        if (!node)
            return;
        if (FInheritance.FindPropertyInherited(*cls, NewName))
            throw ETolvanUserError(QStringLiteral("Property with the same name already exists!"));
        commands.RenameMember(node, NewName);
        // An open details view still shows the old name, so it is refreshed when the renamed node
        // is the selected one.
        if (FExplorer.Selected() == node && FExplorer.ShowNodeDetails)
            FExplorer.ShowNodeDetails(node);
        UndoChanged();
        return;
    }
    // A property the class already has for the component (a design saved before) stays.
    if (TCacheProperty *own = cls->GetProperty(NewName); own && own->Type == ServerControlClassName(ClassName))
        return;
    TClassNode *node = FMembers.AddNewMember(*cls, ckProperty, NewName, true);
    if (TCacheProperty *property = TClassTree::NodeProperty(&node->Data))
        property->Type = ServerControlClassName(ClassName);
    // Sent after the type is set, so whatever reacts to the edit finds the property complete.
    FExplorer.ClassEdited(FExplorer.Tree().FindClassTreeNode(ckClass, cls->Name, nullptr, cls->Name));
    UndoChanged();
}

void TTolvanCodeDesigner::PropertyDeleting(TDesignerHost &host, TCacheClass &cls, const QByteArray &Name)
{
    // Nothing is dropped when the property belongs to a class other than the active one, when no
    // component has its name, or when the name is that of the form itself.
    if (&cls != Active() || !host.Component(Name) || host.Component(Name) == &host.Form())
        return;
    FFollowingExplorer = true;
    try {
        host.DeleteComponents({Name});
    } catch (const std::exception &) {
        // The flag is lowered before the exception travels on; left up, it would make
        // ControlNameChanging ignore later component changes.
        FFollowingExplorer = false;
        throw;
    }
    FFollowingExplorer = false;
}

bool TTolvanCodeDesigner::MethodExists(const QByteArray &Name)
{
    TCacheClass *cls = Active();
    return cls && FInheritance.FindMethodInherited(*cls, Name);
}

void TTolvanCodeDesigner::CreateMethod(const QByteArray &Name, const QByteArray &EventType)
{
    TCacheClass *cls = Active();
    if (!cls || FInheritance.FindMethodInherited(*cls, Name))
        return;
    CheckDesignName("method", Name);
    const TFormClassRegistry &registry = TFormClassRegistry::Instance();
    TClassNode *node = FMembers.AddNewMember(*cls, ckMethod, Name, true);
    if (TCacheMethod *method = TClassTree::NodeMethod(&node->Data)) {
        // GetMethods looks for exactly this argument list and also compares the first code line,
        // so a change to either has to be made there too, or new handlers drop out of the event's
        // list.
        method->FormalSpec = "Args:%String";
        method->Code = TDFMAnalyzer::EventHandlerCode(registry.Type(EventType), registry);
    }
    FExplorer.ClassEdited(FExplorer.Tree().FindClassTreeNode(ckClass, cls->Name, nullptr, cls->Name));
    UndoChanged();
}

void TTolvanCodeDesigner::ShowMethod(const QByteArray &Name)
{
    if (!OnDesignPage())
        return;
    TCacheClass *cls = Active();
    if (!cls)
        return;
    TClassTree &tree = FExplorer.Tree();
    TClassNode *node = MemberNode(*cls, ckMethod, Name);
    if (!node) {
        if (!FInheritance.FindMethodInherited(*cls, Name))
            throw ETolvanUserError(QStringLiteral("Can't find method '%1'").arg(ToUnicode(Name)));
        TClassNode *classNode = tree.FindClassTreeNode(ckClass, cls->Name, nullptr, cls->Name);
        TClassNode *group = classNode ? tree.FindGroup(classNode, ckMethodsGroup) : nullptr;
        // The nodes of inherited methods may not exist until their placeholder is expanded, so it
        // is expanded before the second search.
        if (TClassNode *placeholder = group ? TMemberCommands::ChildOfKind(group, ckInheritedMethods) : nullptr)
            FMembers.ExpandInheritedMembers(placeholder);
        // Searches the tree directly, because MemberNode would reject the inherited node wanted
        // here.
        node = tree.FindClassTreeNode(ckMethod, cls->Name, nullptr, Name);
        if (!node)
            throw ETolvanUserError(QStringLiteral("Can't find method '%1'").arg(ToUnicode(Name)));
    }
    if (ShowMethodNode)
        ShowMethodNode(node);
    else
        FExplorer.Select(node);
}

QByteArrayList TTolvanCodeDesigner::GetMethods(const QByteArray &EventType)
{
    QByteArrayList names;
    TCacheClass *cls = Active();
    if (!cls)
        return names;
    const QByteArray argsLine = TDFMAnalyzer::EventArgsLine(TFormClassRegistry::Instance().Type(EventType));
    for (const TCollectedMember &m : FInheritance.CollectMembers(cls->Name, ckMethod, true, rmSilent)) {
        const TCacheMethod *method = MemberAs<TCacheMethod>(m.Member);
        // The first line must match byte for byte, so a handler whose argument line was edited is
        // no longer offered. The isEmpty test has to stay ahead of first(), which needs a
        // non-empty list.
        if (method && method->FormalSpec == "Args:%String" && method->ReturnType.isEmpty() &&
            !method->Code.isEmpty() && method->Code.first() == argsLine)
            names << m.Name;
    }
    return names;
}

void TTolvanCodeDesigner::RenameMethod(const QByteArray &OldName, const QByteArray &NewName)
{
    if (!OnDesignPage() || OldName == NewName)
        return;
    TCacheClass *cls = Active();
    if (!cls)
        return;
    // The new name is checked for grammar and for clashes, superclasses included, before the old
    // one is looked up. A bad new name is therefore reported even when OldName is inherited, while
    // a good one then leaves the inherited method as it is.
    CheckDesignName("method", NewName);
    if (FInheritance.FindMethodInherited(*cls, NewName))
        throw ETolvanUserError(QStringLiteral("Method with the same name already exists!"));
    if (!cls->GetMethod(OldName))
        return;
    if (TClassNode *node = MemberNode(*cls, ckMethod, OldName)) {
        TClassCommands(FExplorer, FExplorer.Notifier()).RenameMember(node, NewName);
        if (FExplorer.Selected() == node && FExplorer.ShowNodeDetails)
            FExplorer.ShowNodeDetails(node);
        UndoChanged();
    }
}

int TTolvanCodeDesigner::MethodState(const QByteArray &Name, TCacheClass *cls)
{
    if (!cls)
        cls = Active();
    // Inherited handlers count, so a name can have state 0 or 2 here and still be absent from
    // EnumerateMethods, which lists own methods.
    TCacheMethod *method = cls ? FInheritance.FindMethodInherited(*cls, Name) : nullptr;
    if (!method)
        return 1;
    return IsUserCodeEmpty(method->Code) ? 0 : 2;
}

QByteArrayList TTolvanCodeDesigner::EnumerateMethods(TCacheClass *cls)
{
    if (!cls)
        cls = Active();
    QByteArrayList names;
    if (!cls)
        return names;
    for (const TCacheMethod &method : cls->Methods)
        if (FindUserCodeStart(method.Code) >= 0)
            names << method.Name;
    return names;
}

QByteArray TTolvanCodeDesigner::SourceText()
{
    QByteArray text;
    // The last name is terminated too: handlers A and B give "A", CR LF, "B", CR LF, and no
    // handlers give an empty text.
    for (const QByteArray &name : EnumerateMethods())
        text += name + "\r\n";
    return text;
}

void TTolvanCodeDesigner::DeleteMethod(const QByteArray &Name, TCacheClass *cls)
{
    // Unlike MethodState and EnumerateMethods, a null cls does not fall back to the active class,
    // so a deletion needs its class named.
    if (!cls || !cls->GetMethod(Name))
        return;
    // The command works on a tree node. When the explorer has none for the method, it is taken
    // straight out of the class, and the undo notice follows either way.
    if (TClassNode *node = MemberNode(*cls, ckMethod, Name))
        TClassCommands(FExplorer, FExplorer.Notifier()).DeleteMemberNode(node);
    else
        cls->DeleteMethod(Name);
    UndoChanged();
}
