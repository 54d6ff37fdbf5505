/*
 * Carries out the explorer's commands on whole classes: making, copying, renaming and deleting
 * them, moving members through the clipboard, and undo. Renaming, deleting a member and pasting
 * pass through BeginChange, which returns a refusal text or takes the edit lock. Copying, renaming
 * and making from a template share CopyClassAs, which builds a copy with NewClass but renames a
 * class in place. The class model is changed first and the tree nodes are then filled or
 * synchronized from it. Refusals mostly reach the user as messages, while NewClass throws.
 */
#include "classoperations.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/memberclipboard.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/serverinfo.h"
#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

namespace {

QString Quoted(const QByteArray &name) { return QLatin1Char('"') + ToUnicode(name) + QLatin1Char('"'); }

QByteArray WithoutClsExtension(const QByteArray &name)
{
    // The ending is matched in any letter case but cut from the original: "User.A.CLS" gives
    // "User.A", with its capitals kept.
    return name.toLower().endsWith(".cls") ? name.left(name.size() - 4) : name;
}

} // namespace

TClassOperations::TClassOperations(TClassExplorer &explorer) : FExplorer(explorer), FConnection(explorer.Connection())
{}

void TClassOperations::Message(const QString &text) { FConnection.Notify().message(text); }

bool TClassOperations::Ask(const QString &question) { return FConnection.Notify().ask(question); }

bool TClassOperations::SupportClassPresent() { return FExplorer.Workspace().Facts().HasFormSupportClass(); }

bool TClassOperations::ExistsOnServer(const QByteArray &Name) { return TServerInfo(FConnection).ClassDefined(Name); }

// ---------------------------------------------------------------- classes

QString TClassOperations::BeginChange(TClassNode *ClassNode)
{
    // An empty result means the change may go ahead. By then the edit lock has been asked for and
    // Compiled cleared, so this is a step of the change and not a mere test.
    TCacheClass *cls = ClassNode ? ClassNode->Data.Class : nullptr;
    if (!cls)
        return QStringLiteral("No class is selected.");
    // Besides system classes, a class with an entry in the explorer's lock list is refused;
    // IndexOf gives a negative number when there is none.
    if (cls->System || FExplorer.Locks().Items().IndexOf(TObjectKind::Class, cls->Name) >= 0)
        return QStringLiteral("Class %1 is read-only.").arg(Quoted(cls->Name));
    // The change needs the class's lock (the PostModify hook's consent) before it is made.
    if (TClassDocument *document = FExplorer.Classes().DocumentOf(cls); document && !document->TakeEditLock())
        return QStringLiteral("Class %1 may not be changed now.").arg(Quoted(cls->Name));
    // Reached after the refusals above, so a refused class keeps its compiled mark.
    cls->Compiled = false;
    return {};
}

TClassNode *TClassOperations::NewClass(const QByteArray &ClassName, const QByteArray &SuperClasses,
                                       const std::function<void(TCacheClass &)> &Build)
{
    CheckClassName(ClassName);
    // Looks at the classes loaded here and does not ask the server. CopyClassAs does that itself
    // before it comes here.
    if (FExplorer.FindLoadedClass(ClassName))
        throw ETolvanUserError(QStringLiteral("Class with the same name is already exist!"));
    TCacheClass *cls = FExplorer.AddListedClass(ClassName);
    cls->ExistsOnServer = false;
    // Not on the server: modified until it is saved.
    FExplorer.Classes().DocumentOf(cls)->MarkNotOnServer();
    // A new class has no content to fetch, so it counts as loaded and CopyClassAs will not try to
    // open it as a source.
    cls->Loaded = true;
    cls->Super = SuperClasses;
    // The first listed super class that is persistent or serial sets both flags, and the later
    // ones are not looked at. For "A,B,C" with A neither, B serial and C persistent, the new class
    // becomes serial. Super classes that are not loaded are passed over.
    for (const QByteArray &entry : SuperClasses.split(',')) {
        TCacheClass *super = FExplorer.FindLoadedClass(entry.trimmed());
        if (!super)
            continue;
        // A class may be listed without being loaded, so it is opened before its flags are read.
        FExplorer.OpenClass(super->Name, false);
        if (super->Persistent || super->Serial) {
            cls->Persistent = super->Persistent;
            cls->Serial = super->Serial;
            break;
        }
    }
    const int major = FExplorer.ServerMajorVersion();
    // Compares the whole list, so a class that names a second super class beside this one gets no
    // design version here.
    if (SuperClasses == FullClassName("%TMFormClass", major))
        cls->EnsureDesignVersion(major);
    // Build runs before the class has a node. When it throws, taking the class out of the loaded
    // ones is enough to undo the listing, and the error goes on to the caller. FillClassNode below
    // then sees the members Build has made.
    if (Build) {
        try {
            Build(*cls);
        } catch (const std::exception &) {
            FExplorer.Classes().Remove(cls);
            throw;
        }
    }
    TClassNode *node = FExplorer.Tree().AddClassTreeNode(nullptr, cls, ModifiedClassImage, ckClass);
    FExplorer.Tree().FillClassNode(node);
    return node;
}

bool TClassOperations::CopyClassAs(const QByteArray &OldName, const QByteArray &NewName, bool Rename,
                                   QString &ErrorText)
{
    CheckClassName(NewName);
    // The source is found and read before anything of the target is touched.
    TCacheClass *source = FExplorer.FindLoadedClass(OldName);
    if (!source) {
        ErrorText = QStringLiteral("Class %1 not found.").arg(Quoted(OldName));
        return false;
    }
    // The same name means nothing to do: false with no error text, which the callers take as a
    // silent end.
    if (source->Name == NewName)
        return false;
    if (!source->Loaded)
        FExplorer.OpenClass(source->Name, false);
    // OpenClass gives no result that is used here, so Loaded tells whether the source could be
    // read.
    if (!source->Loaded) {
        ErrorText = QStringLiteral("Class %1 could not be read.").arg(Quoted(source->Name));
        return false;
    }
    // Kept as a copy of its own, because the source is looked up by name again after the target
    // class is closed.
    const QByteArray sourceName = source->Name;

    TClassNode *sourceNode = nullptr;
    // A copy leaves its source unchanged, so only a rename needs the source's consent. It is asked
    // for before the target is deleted, so a refusal leaves an existing target class in place.
    if (Rename) {
        sourceNode = FExplorer.Tree().FindClassTreeNode(ckClass, sourceName, nullptr, sourceName);
        const QString refused = sourceNode ? BeginChange(sourceNode) : QString();
        if (!refused.isEmpty()) {
            ErrorText = refused;
            return false;
        }
    }

    // The name counts as taken when it is loaded here or defined on the server. Replacing then
    // needs both the support class and the user's yes.
    if (FExplorer.FindLoadedClass(NewName) || ExistsOnServer(NewName)) {
        if (!SupportClassPresent()) {
            ErrorText = QStringLiteral("Class %1 exists and cannot be replaced: the server has no class %2.")
                            .arg(Quoted(NewName), QLatin1String(TServerFacts::FormSupportClass));
            return false;
        }
        if (!Ask(QStringLiteral("Class %1 already exists. Replace it?").arg(Quoted(NewName)))) {
            ErrorText = QStringLiteral("Class %1 was not replaced.").arg(Quoted(NewName));
            return false;
        }
        // A refused delete stops the replace: the copy never lands on a class that is still there.
        FConnection.Execute("d Delete^%apiOBJ(" + ObjectScriptString(NewName) + ")");
        // The server's class is gone by now; the loaded one has to go too, or NewClass would throw
        // for a name already in use.
        FExplorer.CloseClass(NewName);
        // The source is still listed: CloseClass took only the class named NewName.
        source = FExplorer.FindLoadedClass(sourceName);
        if (!source) {
            ErrorText = QStringLiteral("Class %1 not found.").arg(Quoted(sourceName));
            return false;
        }
    }

    if (Rename) {
        // One edit: Undo gives the class its old name back.
        ClassEdits::ChangeClass(*source, [&] { FExplorer.Classes().RenameLoadedClass(source, NewName); });
        // The node shows the new name: it is made again for the renamed class. The old node is
        // the one found before the rename (a search now would look for the new name's class).
        const bool current = sourceNode && FExplorer.CurrentClassNode() == sourceNode;
        // The rename may have touched the tree, so the old pointer is used only while the tree
        // still contains it. Whether it was the current node had to be read before it is deleted.
        if (sourceNode && FExplorer.Tree().Contains(sourceNode))
            FExplorer.Tree().DeleteNode(sourceNode);
        TClassNode *node = FExplorer.Tree().AddClassTreeNode(nullptr, source, ModifiedClassImage, ckClass);
        FExplorer.Tree().FillClassNode(node);
        // The current class keeps being current under its new node, with its commands.
        if (current)
            FExplorer.SetCurrentClassNode(node);
        return true;
    }

    // The target starts as an empty class without super classes; CopyFrom then fills it from the
    // source.
    TClassNode *node = NewClass(NewName, {});
    TCacheClass *copy = node->Data.Class;
    copy->CopyFrom(*source);
    // A copy is a class of its own: the server gives it its own creation time.
    copy->TimeCreated.clear();
    // The design methods travel as ordinary methods.
    copy->HoldsForm = false;
    if (!FExplorer.SaveOneClass(*copy)) {
        ErrorText = QStringLiteral("Error while saving class!");
        return false;
    }
    // Set only after the save went through. NewClass filled the node while the class was still
    // empty, so it is filled again with the copied members.
    copy->ExistsOnServer = true;
    FExplorer.Tree().FillClassNode(node);
    return true;
}

void TClassOperations::CopyOrRenameClass(TClassNode *ClassNode, const QByteArray &Answer, bool Rename)
{
    // Class nodes stand at the top level; a node with a parent is a group or a member and cannot
    // be copied or renamed this way.
    if (!ClassNode || ClassNode->Parent() || !ClassNode->Data.Class)
        return;
    // Held by value, since a rename deletes the node it comes from.
    const QByteArray caption = ClassNode->Text;
    const QByteArray answer = Answer.trimmed();
    if (answer.isEmpty() || answer == caption)
        return;
    // The test above compares the answer as typed. When only its full form equals the old name,
    // CopyClassAs finds that out and ends without a message.
    const QByteArray newName = FullClassName(answer, FExplorer.ServerMajorVersion());
    if (!IsValidClassName(newName)) {
        Message(QStringLiteral("%1 is not a valid class name.").arg(Quoted(answer)));
        return;
    }
    QString error;
    if (!CopyClassAs(caption, newName, Rename, error)) {
        if (!error.isEmpty())
            Message(error);
        return;
    }
    // Looked up by the new name, because after a rename ClassNode may point to a deleted node.
    if (TClassNode *node = FExplorer.Tree().FindCaption(newName)) {
        FExplorer.Select(node);
        if (!Rename)
            FExplorer.ClassEdited(node);
    }
}

bool TClassOperations::NewClassFromTemplate(const QByteArray &NewName, const QByteArray &TemplateClass)
{
    const int major = FExplorer.ServerMajorVersion();
    const QByteArray newName = FullClassName(NewName.trimmed(), major);
    const QByteArray templateClass = FullClassName(TemplateClass.trimmed(), major);
    // A missing name ends without a message, while an invalid one is reported below.
    if (newName.isEmpty() || templateClass.isEmpty())
        return false;
    for (const QByteArray &name : {newName, templateClass})
        if (!IsValidClassName(name)) {
            Message(QStringLiteral("%1 is not a valid class name.").arg(Quoted(name)));
            return false;
        }
    // A template may name a class this studio has not listed yet.
    if (!FExplorer.FindLoadedClass(templateClass) && ExistsOnServer(templateClass))
        FExplorer.AddListedClass(templateClass);
    // CopyClassAs looks for its source among the loaded classes, so the template has to be listed
    // by now. A template found nowhere comes back as its "not found" text.
    QString error;
    if (!CopyClassAs(templateClass, newName, false, error)) {
        if (!error.isEmpty())
            Message(error);
        return false;
    }
    // Made; a tree that does not show it (its filter) selects nothing.
    TClassNode *node = FExplorer.Tree().FindCaption(newName);
    if (!node)
        return true;
    // The loaded content can be dropped here, because CopyClassAs returns true for a copy only
    // after saving it.
    if (TClassDocument *document = FExplorer.Classes().DocumentOf(node->Data.Class))
        document->Unload();
    FExplorer.Select(node);
    return true;
}

int TClassOperations::DeleteClasses(const QByteArrayList &Names)
{
    if (Names.isEmpty())
        return 0;
    if (!SupportClassPresent()) {
        Message(QStringLiteral("No class was deleted: the server has no class %1.")
                    .arg(QLatin1String(TServerFacts::FormSupportClass)));
        return 0;
    }
    int deleted = 0;
    bool all = false;
    // An invalid name or a No skips one class, Cancel ends the loop, and YesToAll stops the
    // questions. For A, B, C answered Yes, No, Cancel, the result is 1: A stays deleted although
    // the run was cancelled.
    for (const QByteArray &chosen : Names) {
        // Spaces go first, so that the extension is at the very end when it is cut, and the bare
        // name is completed last.
        const QByteArray name = FullClassName(WithoutClsExtension(chosen.trimmed()), FExplorer.ServerMajorVersion());
        if (!IsValidClassName(name)) {
            Message(QStringLiteral("%1 is not a valid class name.").arg(Quoted(name)));
            continue;
        }
        if (!all) {
            // With no AskDelete callback set, the answer counts as Cancel, so nothing is deleted
            // unasked.
            const TDeleteAnswer answer = AskDelete
                ? AskDelete(QStringLiteral("Are you sure you want to delete class \"%1\"?").arg(ToUnicode(name)))
                : TDeleteAnswer::Cancel;
            if (answer == TDeleteAnswer::Cancel)
                break;
            if (answer == TDeleteAnswer::No)
                continue;
            all = answer == TDeleteAnswer::YesToAll;
        }
        // A refused delete is raised, not counted as done.
        FConnection.ExecuteTerminal("d Delete^%apiOBJ(" + ObjectScriptString(name) + ")");
        // Closed here only after the server's delete; an exception from that call leaves this
        // class open and ends the whole run.
        FExplorer.CloseClass(name);
        ++deleted;
    }
    return deleted;
}

// ---------------------------------------------------------------- member clipboard

QByteArray TClassOperations::MemberText(TClassNode *Node)
{
    // A null node, or one without a class, has no text to copy.
    if (!Node || !Node->Data.Class)
        return {};
    return MemberClipboard::MemberText(*Node->Data.Class, Node->Data.Member, FExplorer.GetServerVersion(),
                                       FExplorer.ServerMajorVersion());
}

bool TClassOperations::DeleteMember(TClassNode *Node)
{
    // Takes own members with a kind from ckProperty to ckQuery. An inherited member is refused
    // because its definition belongs to another class.
    if (!Node || Node->Data.Inherited || !HasMember(Node->Data.Member) || Node->Data.Kind < ckProperty
        || Node->Data.Kind > ckQuery)
        return false;
    // Fetched while Node still exists; the synchronization after the deletion needs it.
    TClassNode *classNode = ClassNodeOf(Node);
    const QString refused = BeginChange(classNode);
    if (!refused.isEmpty()) {
        Message(refused);
        return false;
    }
    // The member leaves the class before its node goes, so the synchronization works from a class
    // without it. Node must not be used after DeleteNode.
    ClassEdits::DeleteMember(*Node->Data.Class, Node->Data.Member);
    FExplorer.Tree().DeleteNode(Node);
    FExplorer.Tree().SyncClassNode(classNode);
    return true;
}

bool TClassOperations::PasteMembers(TClassNode *Node, const QByteArray &Text)
{
    TClassNode *classNode = ClassNodeOf(Node);
    if (!classNode || !classNode->Data.Class)
        return false;
    TCacheClass &target = *classNode->Data.Class;

    MemberClipboard::TClipboardMembers members;
    // The text is read completely before the class is touched, so unusable text ends with a
    // message and no change. Errors other than ETolvanUserError go on to the caller.
    try {
        members = MemberClipboard::ReadMembers(Text, target, FExplorer.ServerMajorVersion());
    } catch (const ETolvanUserError &e) {
        Message(e.message());
        return false;
    }
    // Asked before BeginChange, so a No takes no lock and leaves the compiled mark alone. Without
    // name clashes there is no question.
    if (!members.Replaced.isEmpty()
        && (!Ask(QStringLiteral("Class %1 already has %2. Replace?")
                     .arg(Quoted(target.Name), ToUnicode(members.Replaced.join(", "))))))
        return false;

    const QString refused = BeginChange(classNode);
    if (!refused.isEmpty()) {
        Message(refused);
        return false;
    }
    MemberClipboard::PasteMembers(target, members);

    FExplorer.Tree().SyncClassNode(classNode);
    // The synchronization may have removed the clicked node, so it is checked before the explorer
    // shows it again.
    if (Node && FExplorer.Tree().Contains(Node))
        FExplorer.ClassTreeChange(Node);
    return true;
}

// ---------------------------------------------------------------- undo

bool TClassOperations::CanUndoClass() const
{
    TClassNode *node = FExplorer.CurrentClassNode();
    const TClassDocument *document = node ? FExplorer.Classes().DocumentOf(node->Data.Class) : nullptr;
    return document && document->Undo().CanUndo();
}

void TClassOperations::UndoClass()
{
    TClassNode *classNode = FExplorer.CurrentClassNode();
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    TClassDocument *document = FExplorer.Classes().DocumentOf(cls);
    if (!document || !document->Undo().CanUndo())
        return;
    TClassUndo &undo = document->Undo();
    TClassNode *selected = FExplorer.Selected();
    // Entries count from 0 with the newest last: with three entries this is 2.
    const int newest = undo.Count() - 1;
    // The selected member's entry, also when the change renamed it.
    const TUndoEntry &entry = undo.Entry(newest);
    // The class pages list the indices, foreign keys, SQL triggers, projections and storages: an
    // entry of those shows again on the class node.
    const bool onClassPages = entry.Kind == ckClassContent || entry.Kind == ckIndex || entry.Kind == ckSqlTrigger
        || entry.Kind == ckForeignKey;
    // Tells whether the selected node shows what is about to be undone, worked out before Undo()
    // uses up the entry. On the class node the kinds listed above match. Otherwise the kind must
    // agree, and then either the caption or, for an entry with a position, the changed member
    // object itself, which still matches when the names differ.
    const bool same = selected
        && ((onClassPages && selected == classNode)
            || (entry.Kind == selected->Data.Kind
                && (undo.ItemName(newest) == TClassTree::NodeCaption(selected->Data, selected->Text)
                    || (entry.Position >= 0 && entry.Changed == UndoItemOf(selected->Data.Member)))));
    undo.Undo();
    // Back at what the server holds: nothing is left to save, and the lock of the first edit is
    // given back.
    if (!document->Modified())
        document->ReleaseEditLock();
    // The class's state and its nodes are brought up to date before any details are shown, so the
    // details come from the restored class.
    FExplorer.ShowClassState(classNode);
    FExplorer.Tree().SyncClassNode(classNode);
    // Undoing the addition of the selected member can take its node away, so the pointer is
    // checked against the tree before it is used.
    if (same && FExplorer.Tree().Contains(selected) && FExplorer.ShowNodeDetails)
        FExplorer.ShowNodeDetails(selected);
}
