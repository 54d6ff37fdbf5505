/*
 * Carries out the class explorer's commands on loaded classes: saving, compiling, renaming and
 * deleting. A save hands the class's document this object as its hooks, so the questions before
 * the write, the form code and progress around it and the tree update after it run here. Compiling
 * one class goes through that same save first and reads the class back afterwards; compiling a
 * list sends the names straight to the server. Member edits change the class model before the
 * tree, then report the edit to the explorer, which takes the edit lock and refreshes the class's
 * node.
 */
#include "classcommands.h"

#include "classexplorer.h"
#include "workspace/classdocument.h"
#include "workspace/classedits.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/servernames.h"
#include "connection/vregistry.h"
#include "listcodec/tolvanerror.h"
#include "platform/codepage.h"

#include <QScopeGuard>

namespace {

// Name of the server variable that the compile call fills and that is read back afterwards.
const QByteArray CompileResultVar = "MArCompileResult";

} // namespace

TClassCommands::TClassCommands(TClassExplorer &explorer, TNotifier &notifier, TVRegistry *settings)
    : FExplorer(explorer), FNotifier(notifier), FSettings(settings)
{}

void TClassCommands::Say(const QString &text) const
{
    if (Status)
        Status(text);
}

void TClassCommands::Line(const QString &text) const
{
    if (AddMessage)
        AddMessage(text);
}

QByteArray TClassCommands::CompileOptions() const
{
    // Without settings the byte array is null and "u" is used. A text that is empty but not null
    // is kept, so the compiler then gets an empty option string.
    const QByteArray options =
        FSettings ? FSettings->ReadValue(QStringLiteral("CompileOptions")).toString().toLatin1() : QByteArray();
    return options.isNull() ? QByteArray("u") : options;
}

// ---------------------------------------------------------------- saving

TClassCommands::TSaveResult TClassCommands::SaveClass(const QByteArray &ClassName)
{
    TCacheClass *cls = FExplorer.FindLoadedClass(ClassName);
    if (!cls)
        throw ETolvanUserError(QStringLiteral("Class '%1' not found!").arg(ToUnicode(ClassName)));
    // Tested before the system check, so an unmodified system class gives NotModified instead of
    // an error and CompileClass can go on with it.
    if (!ClassModified(*cls))
        return TSaveResult::NotModified;
    if (cls->System)
        throw ETolvanUserError(QStringLiteral("Can't save system classes!"));
    TClassDocument *document = FExplorer.Classes().DocumentOf(cls);
    if (!document)
        throw ETolvanUserError(QStringLiteral("Class '%1' was not saved.").arg(ToUnicode(cls->Name)));
    return document->Save(this) ? TSaveResult::Saved : TSaveResult::Refused;
}

bool TClassCommands::BeforeSave(TClassDocument &Document)
{
    TCacheClass *cls = &Document.Class();
    if (cls->IsForm() && CheckFormDesign && !CheckFormDesign(*cls))
        return false;

    // Someone else's save since this copy was loaded is not replaced unasked.
    if (cls->ExistsOnServer && !cls->TimeChanged.isEmpty()) {
        const QByteArray onServer = cls->ServerName.isEmpty() ? cls->Name : cls->ServerName;
        const QByteArray server = Document.ServerStampBeforeWrite();
        // With no stamp from the server there is nothing to compare, so held stays empty and no
        // question is asked.
        const QByteArray held = server.isEmpty() ? QByteArray() : Document.TimeStamp();
        // Equal stamps normally mean nobody else saved. After KeepOverServerChange the held stamp
        // is already the server's, so the comparison alone would stay silent; the kept flag makes
        // the question appear all the same.
        if (!held.isEmpty() && (server != held || Document.KeptOverServerChange())) {
            const QString question = QStringLiteral("Class \"%1\" was changed on the server after it was loaded "
                                                    "here (%2).\r\nReplace that change with yours?")
                                         .arg(ToUnicode(onServer), ToUnicode(server));
            if (!FNotifier.ask(question))
                return false;
        }
    }
    return true;
}

void TClassCommands::Writing(TClassDocument &Document)
{
    TCacheClass *cls = &Document.Class();
    Say(QStringLiteral("Removing previous class definition..."));
    // The generated members are an edit of the class like any other: one undo entry.
    if (cls->IsForm() && GenerateFormCode)
        ClassEdits::ChangeContent(*cls, [&] { GenerateFormCode(*cls); });
    if (ProgressBegin)
        ProgressBegin();
}

void TClassCommands::Written(TClassDocument &Document, bool Saved)
{
    TCacheClass *cls = &Document.Class();
    if (Saved) {
        TClassTree &tree = FExplorer.Tree();
        // A class that the filter hides has no node here; its save is completed below all the
        // same.
        if (TClassNode *node = tree.FindClassTreeNode(ckClass, cls->Name, nullptr, cls->Name)) {
            tree.SyncClassNode(node);
            tree.SetImages(node, ClassImage);
        }
    }
    // The progress ends however the save ends.
    if (ProgressEnd)
        ProgressEnd();
    if (!Saved)
        return;
    // The write gave the class a new stamp on the server. Holding it keeps the next BeforeSave
    // from taking this save for someone else's. Servers below 4.2 are not asked, and an empty
    // answer leaves the held stamp alone.
    if (FExplorer.GetServerVersion().AtLeast(4, 2)) {
        const QByteArray stamp = FExplorer.GetObjectTimeStamp(cls->Name + ".cls");
        if (!stamp.isEmpty())
            Document.HoldServerStamp(stamp);
    }
    // From now on BeforeSave compares stamps for a class that was new until this save.
    cls->ExistsOnServer = true;
    Say(QStringLiteral("Ready"));
}

// ---------------------------------------------------------------- compiling

bool TClassCommands::CompileClass(const QByteArray &ClassName)
{
    QString failure;
    try {
        // NotModified and Saved both go on to the compile; only a refusal or an exception ends it
        // here.
        if (SaveClass(ClassName) == TSaveResult::Refused)
            failure = QStringLiteral("Class '%1' was not saved, so it was not compiled.").arg(ToUnicode(ClassName));
    } catch (const std::exception &e) {
        // The program's own exceptions carry a Unicode message; others offer only what(), read in
        // the local 8-bit encoding.
        const auto *own = dynamic_cast<const ETolvanException *>(&e);
        failure = QStringLiteral("Class '%1' was not saved, so it was not compiled: %2")
                      .arg(ToUnicode(ClassName), own ? own->message() : QString::fromLocal8Bit(e.what()));
        // The old copy on the server is not what the user sees: nothing is compiled.
        FCompileResult.clear();
        if (ClearMessages)
            ClearMessages();
        Line(failure);
        Say(QStringLiteral("Ready"));
        throw;
    }
    if (!failure.isEmpty()) {
        FCompileResult.clear();
        if (ClearMessages)
            ClearMessages();
        Line(failure);
        Say(QStringLiteral("Ready"));
        return false;
    }

    CheckClassName(ClassName);
    TMConnect &cc = FExplorer.Connection();
    Say(QStringLiteral("Compiling class..."));
    if (ClearMessages)
        ClearMessages();
    // The compiler's last line and the status, whether the compile ran or raised; a compile that
    // raised before its result came is no success.
    FCompileResult.clear();
    // Runs when the function is left, after the class has been read back, so its line follows all
    // the compiler's messages. An empty result counts as an error.
    const auto finish = qScopeGuard([this] {
        Line(FCompileResult == "0" ? QStringLiteral("Ready") : QStringLiteral("Cache' Compiler Errors!"));
        Say(QStringLiteral("Ready"));
    });
    // A value left by an earlier compile must not be read as this one's result.
    cc.KillVar(CompileResultVar);
    // The dot before the variable passes it by reference, which lets the compile routine store its
    // result there.
    cc.ExecuteTerminal("d Compile^%apiOBJ(" + ObjectScriptString(ClassName) + "," + ObjectScriptString(CompileOptions())
                       + ",." + CompileResultVar + ")");
    FCompileResult = cc.GetValue(CompileResultVar);
    TCacheClass *cls = FExplorer.FindLoadedClass(ClassName);
    if (FCompileResult == "0" && cls)
        cls->Compiled = true;
    // What the compiler generated (the storages above all) is read back.
    if (TClassDocument *document = FExplorer.Classes().DocumentOf(cls))
        document->Load(true);
    return FCompileResult == "0";
}

bool TClassCommands::CompileClasses(const QByteArrayList &Names)
{
    if (Names.isEmpty())
        return false;
    if (ClearMessages)
        ClearMessages();
    bool ok = false;
    // ok stays false until Compile returns, so an exception also ends the list with the error
    // line.
    const auto finish =
        qScopeGuard([&ok, this] { Line(ok ? QStringLiteral("Ready") : QStringLiteral("Cache' Compiler Errors!")); });
    // The names go as one comma-separated list, such as "A.B,A.C". Nothing is saved first, and
    // CompileResult keeps the last single compile's value.
    ok = TClassStore(FExplorer.Connection()).Compile(Names.join(','), CompileOptions());
    return ok;
}

// ---------------------------------------------------------------- change detection

void TClassCommands::KeepOverServerChange(TCacheClass *Class, const QByteArray &ServerStamp)
{
    if (TClassDocument *document = FExplorer.Classes().DocumentOf(Class))
        document->KeepOverServerChange(ServerStamp);
}

// ---------------------------------------------------------------- member lists

void TClassCommands::RenameMember(TClassNode *Node, const QByteArray &NewName)
{
    if (!Node || !IsMemberKind(Node->Data.Kind) || !HasMember(Node->Data.Member) || Node->Data.Inherited)
        return;
    const QByteArray oldName = TClassTree::NodeCaption(Node->Data, Node->Text);
    // An unchanged name ends here, before the duplicate search could find the node itself.
    if (NewName == oldName)
        return;
    CheckMemberName(MemberKindWord(Node->Data.Kind), NewName);
    TClassNode *classNode = ClassNodeOf(Node);
    TCacheClass *cls = Node->Data.Class;
    if (!classNode || !cls)
        return;
    TClassTree &tree = FExplorer.Tree();
    // Only nodes of the same kind under this class are searched, so a property and a method may
    // share a name.
    if (tree.FindClassTreeNode(Node->Data.Kind, cls->Name, classNode, NewName))
        throw ETolvanUserError(QStringLiteral("Item with the same name already exists!"));
    // The model comes first: if this raises, the caption still shows the old name.
    ClassEdits::RenameMember(*cls, Node->Data.Member, NewName);
    tree.SetCaption(Node, NewName);
    FExplorer.ClassEdited(classNode);
    FExplorer.SetPaneChanged(false);
}

void TClassCommands::DeleteMemberNode(TClassNode *Node)
{
    // An inherited member is the superclass's: there is nothing of this class to delete.
    if (!Node || Node->Data.Inherited)
        return;
    const quint8 kind = Node->Data.Kind;
    TCacheClass *cls = Node->Data.Class;
    if (kind == ckClass) {
        // This also deletes the class on the server and every tree node showing it, Node included,
        // so Node must not be used afterwards.
        FExplorer.RemoveLoadedClass(cls);
        Say(QStringLiteral("Ready"));
        return;
    }
    if (IsMemberKind(kind) && cls && HasMember(Node->Data.Member)) {
        ClassEdits::DeleteMember(*cls, Node->Data.Member);
        // The member is gone from the class; the node must not refer to it while it is being
        // removed.
        Node->Data.Member = std::monostate();
    }
    // Looked up while Node still exists, since its parents cannot be reached after the deletion.
    TClassNode *classNode = ClassNodeOf(Node);
    FExplorer.Tree().DeleteNode(Node);
    FExplorer.ClassEdited(classNode ? classNode : FExplorer.CurrentClassNode());
    // With the mark cleared, the next selection change does not ask about saving page edits.
    FExplorer.SetPaneChanged(false);
}
