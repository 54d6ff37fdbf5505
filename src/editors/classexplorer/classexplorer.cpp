#include "classexplorer.h"

#include "workspace/classdocument.h"
#include "workspace/classlistreader.h"
#include "workspace/objectlocks.h"

#include "classmodel/cacheclass.h"
#include "classmodel/classstore.h"
#include "connection/cacheobjecterror.h"
#include "connection/classnames.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "connection/objectscriptstring.h"
#include "connection/serverinfo.h"
#include "connection/vregistry.h"
#include "platform/codepage.h"

#include <QHash>

// The tree's change, changing and expanding handlers are off while it lives.
class TClassExplorer::HandlersDetached
{
public:
    explicit HandlersDetached(TClassExplorer &e) : FE(e) { ++FE.FHandlersDetached; }
    ~HandlersDetached() { --FE.FHandlersDetached; }

private:
    TClassExplorer &FE;
};

// FTreeBusy is set while it lives and restored afterwards, also after an exception.
class TClassExplorer::BusyScope
{
public:
    explicit BusyScope(TClassExplorer &e) : FE(e), FWas(e.FTreeBusy) { FE.FTreeBusy = true; }
    ~BusyScope() { FE.FTreeBusy = FWas; }
    void Release() { FE.FTreeBusy = FWas; }

private:
    TClassExplorer &FE;
    bool FWas;
};

TClassExplorer::TClassExplorer(TWorkspace &workspace, TNotifier &notifier, TVRegistry *settings)
    : FWorkspace(workspace), FConnection(workspace.Connection()), FLocks(workspace.Locks()), FNotifier(notifier),
      FSettings(settings), FClasses(workspace.Classes())
{
    FTree.OnDeletion = [this](TClassNode *node) { NodeDeleted(node); };
    FWorkspace.OnClassLoaded = [this](TCacheClass &cls) { ClassLoaded(cls); };
    // Whatever changed the class's stack, its node shows at once whether it is modified.
    FClasses.AddUndoListener(this, [this](TCacheClass *cls) { ShowModifiedState(cls); });
}

TClassExplorer::TClassExplorer(TMConnect &connection, TObjectLocks &locks, TNotifier &notifier, TVRegistry *settings)
    : TClassExplorer(std::make_unique<TWorkspace>(connection, locks), notifier, settings)
{}

TClassExplorer::TClassExplorer(std::unique_ptr<TWorkspace> own, TNotifier &notifier, TVRegistry *settings)
    : TClassExplorer(*own, notifier, settings)
{
    FOwnWorkspace = std::move(own);
}

TClassExplorer::~TClassExplorer()
{
    FWorkspace.OnClassLoaded = nullptr;
    FClasses.RemoveUndoListeners(this);
    FTree.OnDeletion = nullptr;
    FTree.SetObserver(nullptr);
    FTree.Clear();
}

void TClassExplorer::NodeDeleted(TClassNode *node)
{
    if (node == FLastClassNode)
        FLastClassNode = nullptr;
    if (node == FCurrentClassNode)
        FCurrentClassNode = nullptr;
    if (node == FSelected)
        FSelected = nullptr;
}

void TClassExplorer::ReportError(const QString &text) { FNotifier.message(text); }

// ---------------------------------------------------------------- selection

void TClassExplorer::SetSelected(TClassNode *node)
{
    FSelected = node;
    if (OnSelectionChanged)
        OnSelectionChanged(node);
}

bool TClassExplorer::Select(TClassNode *node)
{
    if (node == FSelected)
        return true;
    const bool handlers = FHandlersDetached == 0;
    if (handlers) {
        bool allow = true;
        ClassTreeChanging(node, allow);
        if (!allow) {
            // The view shows the selection that stays.
            if (OnSelectionChanged)
                OnSelectionChanged(FSelected);
            return false;
        }
    }
    SetSelected(node);
    if (handlers)
        ClassTreeChange(node);
    return FSelected == node;
}

bool TClassExplorer::ResolvePendingEdits(TClassNode *applyTo, TClassNode *discardFor)
{
    if (!FPaneChanged || FTreeBusy)
        return true;
    const bool ask = !FSettings || FSettings->ReadValue(QStringLiteral("SaveChanges")).toBool();
    TAnswer answer = TAnswer::Yes;
    if (ask)
        answer = FNotifier.askYesNoCancel(QStringLiteral("Save changes you made?"));
    if (answer == TAnswer::Cancel)
        return false;
    try {
        if (answer == TAnswer::Yes) {
            ApplyPendingEdits(applyTo);
        } else if (ShowNodeDetails && discardFor) {
            ShowNodeDetails(discardFor);
        }
    } catch (const std::exception &e) {
        // The edits stay on the pages and the selection where it is: nothing is lost unasked.
        ReportError(QString::fromUtf8(e.what()));
        return false;
    }
    FPaneChanged = false;
    return true;
}

void TClassExplorer::ApplyPendingEdits(TClassNode *node)
{
    const TClassNode *classNode = ClassNodeOf(node);
    if (TClassDocument *document = classNode ? FClasses.DocumentOf(classNode->Data.Class) : nullptr)
        document->ApplyPendingEdits();
}

void TClassExplorer::ClassTreeChanging(TClassNode *node, bool &allowChange)
{
    allowChange = ResolvePendingEdits(FLastClassNode, node);
}

void TClassExplorer::ClassTreeChange(TClassNode *node)
{
    if (!node || FTreeBusy)
        return;
    TCacheClass *cls = node->Data.Class;
    const bool reselected = node->Data.Kind == ckClass && cls && cls->Loaded;
    if (node->Data.Kind == ckClass && cls) {
        if (cls->Loaded) {
            SetClassCommandsEnabled(true);
        } else {
            QString failure;
            try {
                OpenClass(cls->Name, false);
            } catch (const ECacheObjectError &e) {
                failure = QStringLiteral("Class \"%1\" could not be loaded: %2").arg(ToUnicode(cls->Name), e.message());
            }
            if (!cls->Loaded) {
                // A class that did not load (refused by the server, gone from it, held back by
                // the read hook) keeps only its delete command and shows no pages that edits
                // could go into; the user learns why (the loader and the hook say so themselves).
                SetClassCommandsEnabled(false);
                FLastClassNode = node;
                if (!failure.isEmpty())
                    ReportError(failure);
                return;
            }
            SetCurrentClassNode(node);
            SetClassCommandsEnabled(true);
        }
        // Opening refills the class's nodes; a selection that went with them ends here.
        if (FSelected != node)
            return;
    }
    if (!ClassesPageShown || ClassesPageShown()) {
        SetCurrentClassNode(node);
        if (ShowPagesByTag)
            ShowPagesByTag(node->Data.Kind - 1);
        if (ShowNodeDetails)
            ShowNodeDetails(node);
    }
    if (ShowMemberPage)
        ShowMemberPage(FLastClassNode, node);
    FLastClassNode = node;
    // The class shown now is the current one: the window compares it with the server.
    if (reselected && OnLoadedClassReselected)
        OnLoadedClassReselected();
}

void TClassExplorer::ClassTreeExpanding(TClassNode *node)
{
    if (node && node->Data.Kind == ckClass && node->Data.Class && !node->Data.Class->Loaded)
        OpenClass(node->Data.Class->Name, false);
}

void TClassExplorer::ClassTreeDblClick(TClassNode *node, const QByteArray &TypeText)
{
    if (!node)
        return;
    if (node->Data.Kind >= ckInheritedProperties && node->Data.Kind <= ckInheritedQueries) {
        if (ExpandInheritedPlaceholder) {
            FTree.BeginUpdate();
            ExpandInheritedPlaceholder(node);
            FTree.EndUpdate();
        }
        return;
    }
    if (node->Level() > 1 && node->Parent() && node->Parent()->Text == "Properties")
        ShowPropertyTypeClass(node, TypeText);
}

QByteArray TClassExplorer::TypeTextOf(TClassNode *propertyNode) const
{
    if (PropertyTypeText)
        return PropertyTypeText(propertyNode);
    const TCacheProperty *property = propertyNode ? TClassTree::NodeProperty(&propertyNode->Data) : nullptr;
    if (!property || property->Type.isEmpty())
        return {};
    const QByteArray owner = propertyNode->Data.Class ? propertyNode->Data.Class->Name : QByteArray();
    const QByteArray package = owner.contains('.') ? owner.left(owner.lastIndexOf('.')) : QByteArray();
    return QualifyClassName(property->Type, ServerMajorVersion(), package);
}

TClassNode *TClassExplorer::ShowPropertyTypeClass(TClassNode *PropertyNode, const QByteArray &TypeText)
{
    if (PropertyNode->ChildCount() > 0 && PropertyNode->Child(0)->Text == TypeText)
        return PropertyNode->Child(0);
    FTree.DeleteChildren(PropertyNode);
    TCacheClass *type = FClasses.Find(TypeText);
    if (!type)
        throw ETolvanUserError(QStringLiteral("Class '%1' not found").arg(ToUnicode(TypeText)));
    // Opened first, so that its members show under the property.
    OpenClass(type->Name, false);
    TClassNode *node = FTree.AddClassTreeNode(PropertyNode, type, ClassImage, ckClass);
    FTree.FillClassNode(node);
    return node;
}

void TClassExplorer::SetCurrentClassNode(TClassNode *Node)
{
    TClassNode *classNode = ClassNodeOf(Node);
    if (!classNode || !classNode->Data.Class)
        return;
    TCacheClass *cls = classNode->Data.Class;
    // The node is renewed even for the same class: a rebuild may have replaced it.
    FCurrentClassNode = classNode;
    if (cls->Name != FCurrentClassName) {
        FCurrentClassName = cls->Name;
        if (ClassModified(*cls))
            FTree.SetImages(classNode, ModifiedClassImage);
        if (cls->IsForm() && LoadDesignOfActiveClass)
            LoadDesignOfActiveClass(cls);
    }
    FLocks.RefreshLockState();
}

void TClassExplorer::SetClassCommandsEnabled(bool Enabled)
{
    if (Enabled == FClassCommandsEnabled)
        return;
    FClassCommandsEnabled = Enabled;
    if (OnClassCommandsEnabled)
        OnClassCommandsEnabled(Enabled);
}

// ---------------------------------------------------------------- loaded classes

void TClassExplorer::DropLoadedClasses(bool unlock)
{
    if (unlock)
        for (int i = 0; i < FClasses.Count(); ++i)
            FClasses.DocumentAt(i).ReleaseEditLock();
    FClasses.Clear();
}

void TClassExplorer::LoadClassList(const QByteArray &Filter, bool UnlockDropped)
{
    if (!Filter.isEmpty()) {
        GotoClass(Filter);
        return;
    }
    // Read first: a list that cannot be read leaves the explorer as it was.
    const QByteArrayList names = ReadClassList(FConnection);

    HandlersDetached detached(*this);
    FTree.BeginUpdate();
    SetSelected(nullptr);
    FTree.Clear();
    DropLoadedClasses(UnlockDropped);
    for (const QByteArray &name : names)
        if (!FClasses.Find(name))
            AddListedClass(name);
    if (OnClassNamesLoaded)
        OnClassNamesLoaded(names);
    RebuildClassTree();
    FTree.EndUpdate();
}

bool TClassExplorer::GotoClass(const QByteArray &ClassName)
{
    const QByteArray name = FullClassName(ClassName, ServerMajorVersion());
    if (!TServerInfo(FConnection).ClassDefined(name))
        return false;
    if (TClassNode *node = FTree.FindCaption(name)) {
        Select(node);
        SetCurrentClassNode(FSelected);
        // Read again on its next selection, unless it holds changes that a reload would drop. Its
        // member rows go with the copy they showed: a row selected before that read would show the
        // old copy, and the read replaces the rows under it.
        if (TCacheClass *cls = node == FSelected ? node->Data.Class : nullptr; cls && !ClassModified(*cls)) {
            cls->Loaded = false;
            FTree.FillClassNode(node, false);
        }
        return true;
    }
    TCacheClass *cls = FindLoadedClass(name);
    if (!cls)
        cls = AddListedClass(name);
    OpenClass(name, false);
    TClassNode *node =
        FTree.AddClassTreeNode(nullptr, cls, ClassModified(*cls) ? ModifiedClassImage : ClassImage, ckClass);
    FTree.FillClassNode(node);
    SetCurrentClassNode(node);
    Select(FTree.FindCaption(name));
    return true;
}

void TClassExplorer::GotoClassName(const QByteArray &ClassName)
{
    if (!ClassName.isEmpty())
        GotoClass(ClassName);
}

void TClassExplorer::ClassLoaded(TCacheClass &cls)
{
    const QByteArray full = FullClassName(cls.Name, ServerMajorVersion());
    if (TClassNode *node = FTree.FindClassTreeNode(ckClass, full, nullptr, full)) {
        FTree.FillClassNode(node);
        FLocks.LockOperation(THookEvent::PostRead, cls.Name, TObjectKind::Class);
        if (FLocks.IsProtected(cls.Name, TObjectKind::Class)) {
            if (!cls.Name.startsWith('%'))
                FNotifier.message(QStringLiteral("Class \"%1\" is mapped from another namespace.\r\n"
                                                 "It will be opened in Read Only mode.")
                                      .arg(ToUnicode(cls.Name)));
            FLocks.SetObjectLocked(cls.Name, TObjectKind::Class, 1);
        }
    }
}

void TClassExplorer::RemoveLoadedClass(TCacheClass *Class)
{
    if (!Class)
        return;
    if (TClassDocument *document = FClasses.DocumentOf(Class))
        document->ReleaseEditLock();
    TClassStore(FConnection).Delete(*Class, true);
    ForgetLoadedClass(Class);
}

void TClassExplorer::ForgetLoadedClass(TCacheClass *Class)
{
    // No node may outlive its class.
    for (TClassNode *node = FTree.First(); node;) {
        if (node->Data.Class == Class) {
            TClassNode *next = FTree.NextSkippingChildren(node);
            FTree.DeleteNode(node);
            node = next;
        } else {
            node = FTree.Next(node);
        }
    }
    if (Class->Name == FCurrentClassName) {
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
    }
    FWorkspace.ForgetFormClass(Class->Name);
    FClasses.Remove(Class);
}

void TClassExplorer::CloseClass(const QByteArray &ClassName)
{
    if (ClassName == FCurrentClassName) {
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
    }
    RemoveLoadedClass(FindLoadedClass(ClassName));
}

bool TClassExplorer::ForgetClass(const QByteArray &ClassName)
{
    TCacheClass *cls = FindLoadedClass(ClassName);
    if (!cls)
        return true;
    if (!ResolveModifiedClass(*cls))
        return false;
    ForgetLoadedClass(cls);
    return true;
}

void TClassExplorer::ClassEdited(TClassNode *ClassNode)
{
    TCacheClass *cls = ClassNode ? ClassNode->Data.Class : nullptr;
    if (!cls)
        return;
    cls->Compiled = false;
    // Without a connection the change is kept unlocked; the lock is taken before it is saved on
    // the next connection (AfterReconnect).
    if (TClassDocument *document = FClasses.DocumentOf(cls); document && ClassModified(*cls))
        document->TakeEditLock();
    ShowClassState(ClassNode);
}

void TClassExplorer::ShowModifiedState(const TCacheClass *cls)
{
    if (!cls)
        return;
    const bool modified = ClassModified(*cls);
    for (TClassNode *node = FTree.First(); node; node = FTree.NextSkippingChildren(node)) {
        if (node->Data.Class != cls)
            continue;
        // A name Undo gives back shows at once.
        if (node->Text != cls->Name)
            FTree.SetCaption(node, cls->Name);
        // A node showing another state than these two keeps it.
        if (modified && node->ImageIndex == ClassImage)
            FTree.SetImages(node, ModifiedClassImage);
        else if (!modified && node->ImageIndex == ModifiedClassImage)
            FTree.SetImages(node, ClassImage);
    }
}

void TClassExplorer::ShowClassState(TClassNode *ClassNode)
{
    TCacheClass *cls = ClassNode ? ClassNode->Data.Class : nullptr;
    if (!cls)
        return;
    // A name applied on the Basic page shows at once, not only after the save.
    if (ClassNode->Text != cls->Name)
        FTree.SetCaption(ClassNode, cls->Name);
    FTree.SetImages(ClassNode, ClassModified(*cls) ? ModifiedClassImage : ClassImage);
}

bool TClassExplorer::SaveOneClass(TCacheClass &Class)
{
    TClassDocument *document = FClasses.DocumentOf(&Class);
    return document && document->Save();
}

bool TClassExplorer::SaveModifiedClasses()
{
    for (int i = 0; i < FClasses.Count(); ++i)
        if (!ResolveModifiedClass(*FClasses.At(i)))
            return false;
    return true;
}

bool TClassExplorer::ResolveModifiedClass(TCacheClass &cls)
{
    TClassDocument *document = FClasses.DocumentOf(&cls);
    return !document || document->OfferSave();
}

// ---------------------------------------------------------------- filters

void TClassExplorer::RebuildClassTree()
{
    FTree.BeginUpdate();
    QByteArray remembered;
    if (TClassNode *root = FSelected) {
        while (root->Parent())
            root = root->Parent();
        remembered = root->Text;
    }
    SetSelected(nullptr);
    FTree.Clear();
    const QByteArray filter = FFilterText.toLower();
    for (int i = 0; i < FClasses.Count(); ++i) {
        TCacheClass *cls = FClasses.At(i);
        if (filter.isEmpty() ? cls->Name.contains('%') : !cls->Name.toLower().contains(filter))
            continue;
        TClassNode *node =
            FTree.AddClassTreeNode(nullptr, cls, ClassModified(*cls) ? ModifiedClassImage : ClassImage, ckClass);
        FTree.FillClassNode(node);
    }
    // The current class keeps a node only when it is still shown.
    if (!FCurrentClassName.isEmpty())
        FCurrentClassNode = FTree.FindClassTreeNode(ckClass, FCurrentClassName, nullptr, FCurrentClassName);
    if (!remembered.isEmpty())
        if (TClassNode *again = FTree.FindCaption(remembered, true)) {
            HandlersDetached detached(*this);
            Select(again);
            FLastClassNode = again;
        }
    // Without a selected class the commands follow the tree: off while it is empty, on again once
    // it shows classes (an import into an empty namespace brings the first ones).
    if (FTree.RootCount() == 0 || !FSelected)
        SetClassCommandsEnabled(FTree.RootCount() > 0);
    FTree.EndUpdate();
}

bool TClassExplorer::ApplyClassFilterText(const QByteArray &Text)
{
    if (!ResolvePendingEdits(FLastClassNode, FLastClassNode))
        return false;
    FFilterText = Text;
    HandlersDetached detached(*this);
    RebuildClassTree();
    return true;
}

bool TClassExplorer::IsClassVisible(const TCacheClass &Class) const
{
    const auto setting = [this](const char *name, bool byDefault) {
        if (!FSettings)
            return byDefault;
        const QVariant v = FSettings->ReadValue(QString::fromLatin1(name), QStringLiteral("ClassExplorer"));
        return v.isValid() && !v.toString().isEmpty() ? v.toBool() : byDefault;
    };
    if (setting("Project", false) && ProjectClassNames) {
        const std::optional<QByteArrayList> names = ProjectClassNames();
        if (names && !names->isEmpty())
            return names->contains(Class.Name);
    }
    if (Class.System && Class.DataType)
        return setting("Datatype", true);
    if (Class.System)
        return setting("System", false);
    // The studio ships no control-library classes of its own, so "TLVCL" hides nothing.
    return true;
}

void TClassExplorer::RefreshClassTree()
{
    {
        BusyScope busy(*this);
        FTree.BeginUpdate();
        QHash<QByteArray, TClassNode *> roots;
        for (int i = 0; i < FTree.RootCount(); ++i)
            if (FTree.Root(i)->Data.Kind == ckClass && FTree.Root(i)->Data.Class)
                roots.insert(FTree.Root(i)->Data.Class->Name, FTree.Root(i));
        try {
            for (int i = 0; i < FClasses.Count(); ++i) {
                TCacheClass *cls = FClasses.At(i);
                TClassNode *node = roots.value(cls->Name);
                const bool visible = IsClassVisible(*cls);
                if (visible && !node) {
                    node = FTree.AddClassTreeNode(nullptr, cls, ClassModified(*cls) ? ModifiedClassImage : ClassImage,
                                                  ckClass);
                    FTree.FillClassNode(node);
                } else if (!visible && node) {
                    if (cls->Name == FCurrentClassName) {
                        FCurrentClassName.clear();
                        FCurrentClassNode = nullptr;
                    }
                    FTree.DeleteNode(node);
                }
            }
        } catch (const std::exception &) {
            busy.Release();
            FTree.SortTree();
            FTree.EndUpdate();
            throw;
        }
        busy.Release();
        FTree.SortTree();
    }
    if (TClassNode *first = FTree.First())
        Select(first);
    FTree.EndUpdate();
    SetClassCommandsEnabled(FTree.RootCount() > 0);
}

// ---------------------------------------------------------------- commands

void TClassExplorer::FirstRun()
{
    LoadClassList();
    if (TClassNode *first = FTree.First())
        Select(first);
}

void TClassExplorer::AfterReconnect(const std::function<TAnswer(const QByteArray &name)> &OfferCarried)
{
    // The server facts follow the connection's logon: the new one is asked once when needed.
    FLocks.ForgetProtection();
    FCurrentClassName.clear();
    FCurrentClassNode = nullptr;
    FPaneChanged = false;
    std::vector<std::unique_ptr<TClassDocument>> carried;
    QByteArrayList carriedNames;
    {
        BusyScope busy(*this);
        HandlersDetached detached(*this);
        if (OfferCarried) {
            // The changes were made on a connection that is gone: they go through with the
            // classes (out of the tree first, so that no node outlives its class).
            SetSelected(nullptr);
            FTree.Clear();
            for (int i = FClasses.Count() - 1; i >= 0; --i)
                if (TCacheClass *cls = FClasses.At(i); ClassModified(*cls) && !cls->System)
                    carried.insert(carried.begin(), FClasses.Take(cls));
        }
        try {
            // The old job's locks ended with it; classes of the old namespace still modified
            // here were dropped by the user's answer before the reconnect.
            LoadClassList({}, false);
        } catch (const std::exception &) {
            for (auto &document : carried)
                FClasses.RegisterLoadedClass(std::move(document));
            RebuildClassTree();
            throw;
        }
        // The tree shows the classes just listed: cleared before a carried class takes the place
        // of one of them, and rebuilt afterwards.
        if (!carried.empty()) {
            SetSelected(nullptr);
            FTree.Clear();
        }
        for (auto &document : carried) {
            carriedNames << document->Name();
            TCacheClass *listed = FClasses.Find(document->Name());
            if (listed)
                FClasses.Replace(listed, std::move(document));
            else
                FClasses.RegisterLoadedClass(std::move(document));
        }
        if (!carried.empty())
            RebuildClassTree();
    }
    // Each is offered for saving on the new connection.
    for (const QByteArray &name : carriedNames)
        OfferCarriedClass(name, OfferCarried(name));
    if (TClassNode *first = FTree.First())
        Select(first);
}

void TClassExplorer::OfferCarriedClass(const QByteArray &Name, TAnswer Answer)
{
    TCacheClass *cls = FClasses.Find(Name);
    TClassDocument *document = FClasses.DocumentOf(cls);
    if (!document)
        return;
    if (Answer == TAnswer::No) {
        // Dropped: the server's definition is read again on the next selection.
        document->Unload();
        for (TClassNode *node = FTree.First(); node; node = FTree.NextSkippingChildren(node))
            if (node->Data.Class == cls)
                FTree.SetImages(node, ClassImage);
        return;
    }
    // Kept (Yes saves it at once, Cancel leaves it modified here): it needs the new job's lock,
    // as at a first change; refused, the user learns who holds it and it stays unsaved.
    if (document->TakeEditLock() && Answer == TAnswer::Yes)
        SaveOneClass(*cls);
}

bool TClassExplorer::RefreshAll()
{
    if (!ResolvePendingEdits(FLastClassNode, FLastClassNode))
        return false;
    if (!SaveModifiedClasses())
        return false;
    {
        BusyScope busy(*this);
        LoadClassList({}, true);
        FCurrentClassName.clear();
        FCurrentClassNode = nullptr;
    }
    if (TClassNode *first = FTree.First())
        Select(first);
    return true;
}

bool TClassExplorer::RefreshClass()
{
    TClassNode *node = FCurrentClassNode;
    TCacheClass *cls = node ? node->Data.Class : nullptr;
    if (!cls)
        return true;
    if (FPaneChanged && FSelected) {
        try {
            ApplyPendingEdits(FSelected);
            FPaneChanged = false;
        } catch (const std::exception &e) {
            ReportError(QString::fromUtf8(e.what()));
            return false;
        }
    }
    if (!ResolveModifiedClass(*cls))
        return false;
    {
        BusyScope busy(*this);
        if (TClassDocument *document = FClasses.DocumentOf(cls))
            document->Unload();
        FTree.SetImages(node, ClassImage);
        OpenClass(cls->Name, false);
        Select(node);
    }
    // The pages are filled anew for the class, as on a first selection.
    FCurrentClassName.clear();
    ClassTreeChange(node);
    return true;
}
