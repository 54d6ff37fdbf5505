#include "classoperations.h"

#include "editors/classexplorer/classexplorer.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlparser.h"
#include "classmodel/cdlwriter.h"
#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/serverinfo.h"
#include "connection/servernames.h"
#include "connection/tolvanerror.h"
#include "platform/codepage.h"

namespace {

QString Quoted(const QByteArray &name) { return QLatin1Char('"') + ToUnicode(name) + QLatin1Char('"'); }

QByteArray WithoutClsExtension(const QByteArray &name)
{
    return name.toLower().endsWith(".cls") ? name.left(name.size() - 4) : name;
}

// The members of one kind pasted from the scratch class into the target: added when new, copied
// over the member of the same name otherwise, each with its undo entry.
template <class T, class Add, class Get>
void PasteList(const TOwnedList<T> &from, TCacheClass &target, TClassNodeKind kind, Add add, Get get,
               void (*assign)(const T &, T &))
{
    for (int i = 0; i < from.Count(); ++i) {
        const T &member = *from.Items(i);
        if (T *existing = get(member.Name)) {
            target.Undo.Add(uaChanged, kind, static_cast<const T *>(existing));
            assign(member, *existing);
        } else {
            T *added = add(member.Name);
            assign(member, *added);
            target.Undo.Add(uaAdded, kind, static_cast<const T *>(added));
        }
    }
}

} // namespace

TClassOperations::TClassOperations(TClassExplorer &explorer) : FExplorer(explorer), FConnection(explorer.Connection())
{}

void TClassOperations::Message(const QString &text)
{
    if (ShowMessage)
        ShowMessage(text);
    else
        Notifier()->message(text);
}

bool TClassOperations::SupportClassPresent()
{
    return HasSupportClass ? HasSupportClass() : TServerInfo(FConnection).ClassExists(SupportClass);
}

bool TClassOperations::ExistsOnServer(const QByteArray &Name)
{
    return FConnection.GetValue("$d(^oddDEF(" + ObjectScriptString(Name) + "))") != "0";
}

TClassNode *TClassOperations::ClassNodeOf(TClassNode *node) const
{
    while (node && node->Data.Kind != ckClass)
        node = node->Parent();
    return node;
}

// ---------------------------------------------------------------- classes

QString TClassOperations::BeginChange(TClassNode *ClassNode)
{
    TCacheClass *cls = ClassNode ? ClassNode->Data.Class : nullptr;
    if (!cls)
        return QStringLiteral("No class is selected.");
    if (cls->System || FExplorer.Locks().Items().IndexOf(TObjectKind::Class, cls->Name) >= 0)
        return QStringLiteral("Class %1 is read-only.").arg(Quoted(cls->Name));
    FExplorer.MarkClassModified(ClassNode, true);
    if (!cls->Modified)
        return QStringLiteral("Class %1 may not be changed now.").arg(Quoted(cls->Name));
    return {};
}

TClassNode *TClassOperations::NewClass(const QByteArray &ClassName, const QByteArray &SuperClasses)
{
    CheckClassName(ClassName);
    if (FExplorer.FindLoadedClass(ClassName))
        throw ETolvanUserError(QStringLiteral("Class with the same name is already exist!"));
    TCacheClass *cls = FExplorer.AddListedClass(ClassName);
    cls->ExistsOnServer = false;
    cls->Modified = true;
    cls->Loaded = true;
    cls->Super = SuperClasses;
    for (const QByteArray &entry : SuperClasses.split(',')) {
        TCacheClass *super = FExplorer.FindLoadedClass(entry.trimmed());
        if (!super)
            continue;
        FExplorer.OpenClass(super->Name, false);
        if (super->Persistent || super->Serial) {
            cls->Persistent = super->Persistent;
            cls->Serial = super->Serial;
            break;
        }
    }
    const int major = FExplorer.ServerMajorVersion();
    if (SuperClasses == FullClassName("%TMFormClass", major))
        cls->EnsureDesignVersion(major);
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
    if (source->Name == NewName)
        return false;
    if (!source->Loaded)
        FExplorer.OpenClass(source->Name, false);
    if (!source->Loaded) {
        ErrorText = QStringLiteral("Class %1 could not be read.").arg(Quoted(source->Name));
        return false;
    }
    const QByteArray sourceName = source->Name;

    TClassNode *sourceNode = nullptr;
    if (Rename) {
        sourceNode = FExplorer.Tree().FindClassTreeNode(ckClass, sourceName, nullptr, sourceName);
        const QString refused = sourceNode ? BeginChange(sourceNode) : QString();
        if (!refused.isEmpty()) {
            ErrorText = refused;
            return false;
        }
    }

    if (FExplorer.FindLoadedClass(NewName) || ExistsOnServer(NewName)) {
        if (!SupportClassPresent()) {
            ErrorText = QStringLiteral("Class %1 exists and cannot be replaced: the server has no class %2.")
                            .arg(Quoted(NewName), QLatin1String(SupportClass));
            return false;
        }
        if (!AskYesNo || !AskYesNo(QStringLiteral("Class %1 already exists. Replace it?").arg(Quoted(NewName)))) {
            ErrorText = QStringLiteral("Class %1 was not replaced.").arg(Quoted(NewName));
            return false;
        }
        FConnection.ExecuteRaw("d Delete^%apiOBJ(" + ObjectScriptString(NewName) + ")");
        FExplorer.CloseClass(NewName);
        // The source is still listed: CloseClass took only the class named NewName.
        source = FExplorer.FindLoadedClass(sourceName);
        if (!source) {
            ErrorText = QStringLiteral("Class %1 not found.").arg(Quoted(sourceName));
            return false;
        }
    }

    if (Rename) {
        FExplorer.Classes().RenameLoadedClass(source, NewName);
        source->Modified = true;
        // The node shows the new name: it is made again for the renamed class.
        if (TClassNode *node = FExplorer.Tree().FindClassTreeNode(ckClass, sourceName, nullptr, sourceName))
            FExplorer.Tree().DeleteNode(node);
        TClassNode *node = FExplorer.Tree().AddClassTreeNode(nullptr, source, ModifiedClassImage, ckClass);
        FExplorer.Tree().FillClassNode(node);
        return true;
    }

    TClassNode *node = NewClass(NewName, {});
    TCacheClass *copy = node->Data.Class;
    copy->CopyFrom(*source);
    // The design methods travel as ordinary methods.
    copy->HoldsForm = false;
    copy->Modified = true;
    if (!FExplorer.SaveOneClass(*copy)) {
        ErrorText = QStringLiteral("Error while saving class!");
        return false;
    }
    copy->ExistsOnServer = true;
    FExplorer.Tree().FillClassNode(node);
    return true;
}

void TClassOperations::CopyOrRenameClass(TClassNode *ClassNode, const QByteArray &Answer, bool Rename)
{
    if (!ClassNode || ClassNode->Parent() || !ClassNode->Data.Class)
        return;
    const QByteArray caption = ClassNode->Text;
    const QByteArray answer = Answer.trimmed();
    if (answer.isEmpty() || answer == caption)
        return;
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
    if (TClassNode *node = FExplorer.Tree().FindCaption(newName)) {
        FExplorer.Select(node);
        if (!Rename)
            FExplorer.MarkClassModified(node, true);
    }
}

bool TClassOperations::NewClassFromTemplate(const QByteArray &NewName, const QByteArray &TemplateClass)
{
    const int major = FExplorer.ServerMajorVersion();
    const QByteArray newName = FullClassName(NewName.trimmed(), major);
    const QByteArray templateClass = FullClassName(TemplateClass.trimmed(), major);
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
    QString error;
    if (!CopyClassAs(templateClass, newName, false, error)) {
        if (!error.isEmpty())
            Message(error);
        return false;
    }
    TClassNode *node = FExplorer.Tree().FindCaption(newName);
    if (!node)
        return false;
    node->Data.Class->Loaded = false;
    node->Data.Class->Clear();
    FExplorer.Select(node);
    return true;
}

int TClassOperations::DeleteClasses(const QByteArrayList &Names)
{
    if (Names.isEmpty())
        return 0;
    if (!SupportClassPresent()) {
        Message(QStringLiteral("No class was deleted: the server has no class %1.").arg(QLatin1String(SupportClass)));
        return 0;
    }
    int deleted = 0;
    bool all = false;
    for (const QByteArray &chosen : Names) {
        const QByteArray name = FullClassName(WithoutClsExtension(chosen.trimmed()), FExplorer.ServerMajorVersion());
        if (!IsValidClassName(name)) {
            Message(QStringLiteral("%1 is not a valid class name.").arg(Quoted(name)));
            continue;
        }
        if (!all) {
            const TDeleteAnswer answer = AskDelete
                ? AskDelete(QStringLiteral("Are you sure you want to delete class \"%1\"?").arg(ToUnicode(name)))
                : TDeleteAnswer::Cancel;
            if (answer == TDeleteAnswer::Cancel)
                break;
            if (answer == TDeleteAnswer::No)
                continue;
            all = answer == TDeleteAnswer::YesToAll;
        }
        FConnection.ExecuteTerminalRaw("d Delete^%apiOBJ(" + ObjectScriptString(name) + ")");
        FExplorer.CloseClass(name);
        ++deleted;
    }
    return deleted;
}

// ---------------------------------------------------------------- member clipboard

QByteArray TClassOperations::MemberText(TClassNode *Node)
{
    if (!Node || !Node->Data.Class || !Node->Data.Member)
        return {};
    const TServerVersion version = FExplorer.GetServerVersion();
    TFixedCDLVersions versions(version, FExplorer.ServerMajorVersion());
    TCDLWriter writer(versions);
    TCDLLines lines;
    switch (Node->Data.Kind) {
    case ckProperty:
        writer.WritePropertyCDL(*TClassTree::NodeProperty(&Node->Data), 0, lines);
        break;
    case ckMethod:
        writer.WriteMethodCDL(*Node->Data.Class, *TClassTree::NodeMethod(&Node->Data), 0, lines);
        break;
    case ckParameter:
        writer.WriteParameterCDL(*TClassTree::NodeParameter(&Node->Data), 0, lines);
        break;
    case ckQuery:
        writer.WriteQueryCDL(*TClassTree::NodeQuery(&Node->Data), 0, lines);
        break;
    default:
        return {};
    }
    return TCDLWriter::LinesToText(lines);
}

bool TClassOperations::DeleteMember(TClassNode *Node)
{
    if (!Node || Node->Data.Inherited || !Node->Data.Member || Node->Data.Kind < ckProperty
        || Node->Data.Kind > ckQuery)
        return false;
    TClassNode *classNode = ClassNodeOf(Node);
    const QString refused = BeginChange(classNode);
    if (!refused.isEmpty()) {
        Message(refused);
        return false;
    }
    TCacheClass &cls = *Node->Data.Class;
    const QByteArray name = TClassTree::NodeCaption(Node->Data, Node->Text);
    switch (Node->Data.Kind) {
    case ckProperty:
        cls.Undo.Add(uaDeleted, ckProperty, static_cast<const TCacheProperty *>(TClassTree::NodeProperty(&Node->Data)));
        cls.DeleteProperty(name);
        break;
    case ckMethod:
        cls.Undo.Add(uaDeleted, ckMethod, static_cast<const TCacheMethod *>(TClassTree::NodeMethod(&Node->Data)));
        cls.DeleteMethod(name);
        break;
    case ckParameter:
        cls.Undo.Add(uaDeleted, ckParameter,
                     static_cast<const TCacheParameter *>(TClassTree::NodeParameter(&Node->Data)));
        cls.DeleteParameter(name);
        break;
    case ckQuery:
        cls.Undo.Add(uaDeleted, ckQuery, static_cast<const TCacheQuery *>(TClassTree::NodeQuery(&Node->Data)));
        cls.DeleteQuery(name);
        break;
    default:
        break;
    }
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

    QByteArray source;
    for (const QByteArray &line : SplitCDLLines(Text))
        source += line + "\r\n";
    TCacheClass scratch;
    try {
        TCDLParser parser(source, FExplorer.ServerMajorVersion());
        parser.ParseMembers(scratch);
    } catch (const std::exception &e) {
        Message(QStringLiteral("The clipboard does not hold class members that can be pasted:\n%1")
                    .arg(QString::fromUtf8(e.what())));
        return false;
    }
    if (scratch.Properties.Count() + scratch.Methods.Count() + scratch.Parameters.Count() + scratch.Queries.Count()
        == 0) {
        Message(QStringLiteral("The clipboard holds no property, method, parameter or query."));
        return false;
    }
    QByteArrayList replaced;
    const auto collect = [&replaced](const auto &list, const auto &exists) {
        for (int i = 0; i < list.Count(); ++i)
            if (exists(list.Items(i)->Name))
                replaced.append(list.Items(i)->Name);
    };
    collect(scratch.Properties, [&](const QByteArray &n) { return target.IndexOfProperty(n) >= 0; });
    collect(scratch.Methods, [&](const QByteArray &n) { return target.IndexOfMethod(n) >= 0; });
    collect(scratch.Parameters, [&](const QByteArray &n) { return target.IndexOfParameter(n) >= 0; });
    collect(scratch.Queries, [&](const QByteArray &n) { return target.IndexOfQuery(n) >= 0; });
    if (!replaced.isEmpty()
        && (!AskYesNo
            || !AskYesNo(QStringLiteral("Class %1 already has %2. Replace?")
                             .arg(Quoted(target.Name), ToUnicode(replaced.join(", "))))))
        return false;

    const QString refused = BeginChange(classNode);
    if (!refused.isEmpty()) {
        Message(refused);
        return false;
    }
    PasteList(
        scratch.Properties, target, ckProperty, [&](const QByteArray &n) { return target.AddProperty(n); },
        [&](const QByteArray &n) { return target.GetProperty(n); }, &AssignCacheProperty);
    PasteList(
        scratch.Methods, target, ckMethod, [&](const QByteArray &n) { return target.AddMethod(n); },
        [&](const QByteArray &n) { return target.IndexOfMethod(n) >= 0 ? target.GetMethod(n) : nullptr; },
        &AssignCacheMethod);
    PasteList(
        scratch.Parameters, target, ckParameter, [&](const QByteArray &n) { return target.AddParameter(n); },
        [&](const QByteArray &n) { return target.GetParameter(n); }, &AssignCacheParameter);
    PasteList(
        scratch.Queries, target, ckQuery, [&](const QByteArray &n) { return target.AddQuery(n); },
        [&](const QByteArray &n) { return target.GetQuery(n); }, &AssignCacheQuery);

    FExplorer.Tree().SyncClassNode(classNode);
    if (Node && FExplorer.Tree().Contains(Node))
        FExplorer.ClassTreeChange(Node);
    return true;
}

// ---------------------------------------------------------------- undo

bool TClassOperations::CanUndoClass() const
{
    TClassNode *node = FExplorer.CurrentClassNode();
    return node && node->Data.Class && node->Data.Class->Undo.CanUndo();
}

void TClassOperations::UndoClass()
{
    TClassNode *classNode = FExplorer.CurrentClassNode();
    TCacheClass *cls = classNode ? classNode->Data.Class : nullptr;
    if (!cls || !cls->Undo.CanUndo())
        return;
    TClassNode *selected = FExplorer.Selected();
    const int newest = cls->Undo.Count() - 1;
    // The selected member's entry, also when the change renamed it.
    const TUndoEntry &entry = cls->Undo.Entry(newest);
    const bool same = selected && entry.Kind == selected->Data.Kind
        && (cls->Undo.ItemName(newest) == TClassTree::NodeCaption(selected->Data, selected->Text)
            || (entry.Position >= 0 && entry.Changed == UndoItemOf(selected->Data.Kind, selected->Data.Member)));
    cls->Undo.Undo();
    FExplorer.Tree().SyncClassNode(classNode);
    if (same && FExplorer.Tree().Contains(selected) && FExplorer.ShowNodeDetails)
        FExplorer.ShowNodeDetails(selected);
}
