/*
 * Implements the class model's own operations: adding members, copying content between classes,
 * renaming, and fetching a missing method on demand. Member records carry the name of their owning
 * class, so the adding and copying code stamps ClassName with this class's Name as it stands at
 * that moment; Name therefore has to be set before members are added or copied. CopyFrom and
 * AssignContent both rest on AppendContentOf, which replaces the storages but appends to the
 * member lists, and differ in what they clear and keep around it.
 */
#include "cacheclass.h"
#include "classnodekind.h"
#include "memberlists.h"

#include "connection/helpers.h"

namespace {

// Records whose list adds them with the owning class's name.
template <class T>
T *AddOwned(TOwnedList<T> &list, const QByteArray &name, const QByteArray &owner)
{
    T *record = list.Add();
    record->Name = name;
    record->ClassName = owner;
    return record;
}

// Appends a copy of every source record, owned by the class named owner.
template <class T>
void AppendCopies(TOwnedList<T> &dest, const TOwnedList<T> &source, const QByteArray &owner)
{
    // The source must be another list than dest, which grows during the loop; the self tests in
    // CopyFrom and AssignContent see to that.
    for (const T &record : source) {
        T *copy = dest.Add(record);
        copy->ClassName = owner;
    }
}

} // namespace

TCacheClass::TCacheClass() : Undo(this, TClassUndo::DefaultMaxCount) {}

TCacheClass::~TCacheClass() = default;

TCacheProperty *TCacheClass::AddProperty(const QByteArray &AName) { return AddOwned(Properties, AName, Name); }

TCacheMethod *TCacheClass::AddMethod(const QByteArray &AName) { return AddOwned(Methods, AName, Name); }

TCacheQuery *TCacheClass::AddQuery(const QByteArray &AName) { return AddOwned(Queries, AName, Name); }

TCacheParameter *TCacheClass::AddParameter(const QByteArray &AName) { return AddOwned(Parameters, AName, Name); }

TCacheIndex *TCacheClass::AddIndex(const QByteArray &AName) { return AddOwned(Indices, AName, Name); }

TForeignKey *TCacheClass::AddForeignKey(const QByteArray &AName) { return AddOwned(ForeignKeys, AName, Name); }

TCacheTrigger *TCacheClass::AddTrigger(const QByteArray &AName) { return AddOwned(Triggers, AName, Name); }

// XData blocks and projections get their owner name from whoever fills them (the loader).
TCacheXData *TCacheClass::AddXData(const QByteArray &AName)
{
    TCacheXData *record = XDatas.Add();
    record->Name = AName;
    return record;
}

// Each record pointer converts to the TMemberRef alternative of its type; std::monostate stands
// for a kind that cannot be added here, so callers test for it before use.
TMemberRef TCacheClass::AddMember(int Kind, const QByteArray &AName)
{
    switch (Kind) {
    case ckProperty:
        return AddProperty(AName);
    case ckMethod:
        return AddMethod(AName);
    case ckParameter:
        return AddParameter(AName);
    case ckQuery:
        return AddQuery(AName);
    case ckXData: {
        TCacheXData *x = AddXData(AName);
        // AddXData leaves the owner open, so it is set here to match the other kinds.
        x->ClassName = Name;
        return x;
    }
    default:
        return std::monostate();
    }
}

TCacheProjection *TCacheClass::AddProjection(const QByteArray &AName)
{
    TCacheProjection *record = Projections.Add();
    record->Name = AName;
    return record;
}

// ClassName is not set here: the caller fills it in, or a later SetName stamps it on every
// storage.
TStorageDefinition *TCacheClass::AddStorage(const QByteArray &AName)
{
    TStorageDefinition *storage = Storages.Add();
    storage->Name = AName;
    return storage;
}

std::unique_ptr<TCacheUDLTextDefinition> TCacheClass::NewUDLText(const QByteArray &AName)
{
    auto text = std::make_unique<TCacheUDLTextDefinition>();
    text->Name = AName;
    return text;
}

TCacheMethod *TCacheClass::GetMethod(const QByteArray &AName)
{
    if (TCacheMethod *method = Methods.FindName(AName))
        return method;
    // Only a class not Loaded asks the loader; in a Loaded one a missing method is final. The
    // loader puts the method into Methods, so this lookup can change the class, and the list is
    // searched again because the loader returns just a bool.
    if (!Loaded && MethodLoader && MethodLoader(*this, AName))
        return Methods.FindName(AName);
    return nullptr;
}

void TCacheClass::CopyFrom(const TCacheClass &Source)
{
    // Copying a class onto itself would append its member lists to themselves while they are being
    // read.
    if (&Source == this)
        return;
    AssignClassHeader(Source, *this);
    AppendContentOf(Source);
    // Resources are cut from the design again when the form code is generated.
    ClearStreamItems();
}

void TCacheClass::AssignContent(const TCacheClass &Source)
{
    // Without this test the clearing below would empty the source before it is copied.
    if (&Source == this)
        return;
    // AppendContentOf only appends, so members left here would stand beside the copies, possibly
    // under the same names.
    ForEachMemberList(*this, [](const char *, auto &list) { list.Clear(); });
    AppendContentOf(Source);
    HoldsForm = Source.HoldsForm;
    // Taken over as they are, along with the design text they belong to, whereas CopyFrom drops
    // them.
    StreamItems = Source.StreamItems;
}

void TCacheClass::AppendContentOf(const TCacheClass &Source)
{
    Storages.Assign(Source.Storages);
    for (TStorageDefinition &storage : Storages)
        storage.ClassName = Name;
    // A property holds UDL texts of its own, which AppendCopies does not reach: it stamps the
    // property record alone. Starting at the old count limits the second pass to the new copies;
    // with 3 properties present and 2 copied, it visits positions 3 and 4.
    const int firstProperty = Properties.Count();
    AppendCopies(Properties, Source.Properties, Name);
    for (int i = firstProperty; i < Properties.Count(); ++i)
        for (TCacheUDLTextDefinition &text : Properties[i].UDLTexts)
            text.ClassName = Name;
    AppendCopies(Methods, Source.Methods, Name);
    AppendCopies(Parameters, Source.Parameters, Name);
    AppendCopies(XDatas, Source.XDatas, Name);
    AppendCopies(Queries, Source.Queries, Name);
    // A copy keeps the whole definition: indices, keys, triggers, projections and class UDL
    // texts travel with it, or a copied class would be saved without them.
    AppendCopies(Indices, Source.Indices, Name);
    AppendCopies(ForeignKeys, Source.ForeignKeys, Name);
    AppendCopies(Triggers, Source.Triggers, Name);
    AppendCopies(Projections, Source.Projections, Name);
    AppendCopies(UDLTexts, Source.UDLTexts, Name);
    DesignStream = Source.DesignStream;
}

void TCacheClass::SetName(const QByteArray &NewName)
{
    // Storages name their class, so they are renamed in the same step. ClassName in the member
    // records is not touched here.
    Name = NewName;
    for (TStorageDefinition &storage : Storages)
        storage.ClassName = NewName;
}

void TCacheClass::Clear()
{
    ForEachMemberList(*this, [](const char *, auto &list) { list.Clear(); });
    Storages.Clear();
    DesignStream.clear();
    ClearStreamItems();
    Undo.Clear();
}

void TCacheClass::DoProgress(const QString &MessageStr, int Progress)
{
    if (OnProgress)
        OnProgress(this, MessageStr, Progress, Name);
}

int TCacheClass::AddStreamItem(const QByteArray &AName, const QByteArray &Source, int StartPosition, int EndPosition)
{
    StreamItems.Add(TStreamItem{AName, Source, StartPosition, EndPosition});
    // The new item is last, so its position is the count less one: the first item added to an
    // empty list gets 0. Positions hold until the list is cleared or replaced.
    return StreamItems.Count() - 1;
}

int TCacheClass::ReturnTypeKind(const QByteArray &TypeName)
{
    static const struct
    {
        const char *name;
        int kind;
    } table[] = {
        {"", stNone},      {"%Integer", stInteger}, {"%Boolean", stBoolean},    {"%String", stString},
        {"%Date", stDate}, {"%Time", stTime},       {"%CacheString", stString},
    };
    // The whole name has to match, so "%String" gives stString but "%Library.String" gives
    // stOther. "%CacheString" shares the kind of "%String", so a kind cannot be turned back into
    // one type name.
    for (const auto &entry : table)
        if (TypeName == entry.name)
            return entry.kind;
    return stOther;
}

void TCacheClass::UpdateClassTypeFlags()
{
    // All four are reset first, so that a class whose type changed does not keep its former flag
    // beside the new one.
    Persistent = Serial = DataType = View = false;
    if (ClassType == "persistent")
        Persistent = true;
    else if (ClassType == "serial")
        Serial = true;
    else if (ClassType == "datatype")
        DataType = true;
    else if (ClassType == "view")
        View = true;
    else if (ClassType.isEmpty()) {
        // The name counts only when no type is given; a type that matches none of the words above
        // leaves all flags false, even for these two classes.
        if (Name == "%Library.Persistent")
            Persistent = true;
        else if (Name == "%Library.SerialObject")
            Serial = true;
    }
}

void TCacheClass::EnsureDesignVersion(int ServerMajorVersion)
{
    // Makes repeated calls harmless: a property already there keeps its type and value, whatever
    // they are, and no second one of that name is added.
    if (Properties.FindName(DesignVersionName))
        return;
    TCacheProperty *version = AddProperty(DesignVersionName);
    version->Type = FullClassName("%String", ServerMajorVersion);
    version->Collection = pcNone;
    version->InitialExpression = "3";
}
