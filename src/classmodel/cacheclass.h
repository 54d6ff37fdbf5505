#pragma once

#include "cachemembers.h"
#include "memberref.h"
#include "scannerprogress.h"
#include "storagedefinitions.h"

#include "connection/formquestion.h"
#include "connection/serverversion.h"

#include <QByteArray>

#include <functional>
#include <memory>
#include <optional>

class TCacheClass;
class TClassUndo;

// Fetches one method of Class into Class.Methods; false when there is no such method. The store
// (TClassStore::MethodLoader) installs it on each class it reads or lists; without one a method
// missing from a class stays missing.
using TMethodLoader = std::function<bool(TCacheClass &Class, const QByteArray &MethodName)>;

// The in-memory model of one server class: its keywords (TCacheClassHeader), one owned list per
// member kind, its storage definitions and the design text of a class that holds a designed form
// with the resources taken from it. Its undo stack and "modified" belong to the document that
// holds it (workspace's TClassDocument). Not copyable as an object (undo entries and callers
// point at it); CopyFrom makes one class a copy of another. The model does no I/O: TClassStore
// reads, writes, deletes and compiles classes through the connection it takes.
class TCacheClass : public TCacheClassHeader
{
public:
    TCacheClass();
    ~TCacheClass();
    TCacheClass(const TCacheClass &) = delete;
    TCacheClass &operator=(const TCacheClass &) = delete;

    TOwnedList<TCacheProperty> Properties;
    TOwnedList<TCacheMethod> Methods;
    TOwnedList<TCacheQuery> Queries;
    TOwnedList<TCacheParameter> Parameters;
    TOwnedList<TCacheIndex> Indices;
    TOwnedList<TForeignKey> ForeignKeys;
    TOwnedList<TCacheXData> XDatas;
    TStorageDefinitions Storages;
    // Full class name; change it only through SetName, which renames the storages too.
    QByteArray Name;
    // The versions a class is made for without a server (form generation, tests); -1 and unknown:
    // the connection's, asked once per logon (TClassRequests::MajorVersion and Version).
    int CacheVersion = -1;
    TServerVersion ServerVersion;
    TOwnedList<TCacheTrigger> Triggers;
    TScannerProgress OnProgress;
    QByteArray DesignStream; // form design text, one CR LF line per design line
    bool HoldsForm = false;
    TOwnedList<TStreamItem> StreamItems;
    // The undo stack of the document that holds the class (workspace's TClassDocument), where the
    // workspace's class edits record their entries; not owned, null while no document holds it.
    TClassUndo *Undo = nullptr;
    // The name under which the class was last loaded or saved (deleting uses it after a rename).
    QByteArray ServerName;
    TOwnedList<TCacheProjection> Projections;
    TCacheUDLTexts UDLTexts;
    // Fetches a method missing from a class not Loaded; none by default (see TMethodLoader).
    TMethodLoader MethodLoader;

    // Adding members: a record with its defaults, owned by its list, returned for filling in.
    // Names are not tested for uniqueness: callers test with IndexOf first.
    TCacheProperty *AddProperty(const QByteArray &AName);
    TCacheMethod *AddMethod(const QByteArray &AName);
    TCacheQuery *AddQuery(const QByteArray &AName);
    TCacheParameter *AddParameter(const QByteArray &AName);
    TCacheIndex *AddIndex(const QByteArray &AName);
    TForeignKey *AddForeignKey(const QByteArray &AName);
    TCacheTrigger *AddTrigger(const QByteArray &AName);
    TCacheXData *AddXData(const QByteArray &AName);
    // A new own member of a node kind (property, method, parameter, query, XData; an XData block
    // names this class), or none for any other kind.
    TMemberRef AddMember(int Kind, const QByteArray &AName);
    TCacheProjection *AddProjection(const QByteArray &AName);
    TStorageDefinition *AddStorage(const QByteArray &AName);
    // A UDL text owned by nobody until the caller adds it to a class's or a property's UDLTexts.
    static std::unique_ptr<TCacheUDLTextDefinition> NewUDLText(const QByteArray &AName);

    // Finding members: the 0-based position of the first record with exactly this Name
    // (case-sensitive), or -1; Get returns that record or null.
    int IndexOfProperty(const QByteArray &AName) const { return Properties.IndexOfName(AName); }
    int IndexOfMethod(const QByteArray &AName) const { return Methods.IndexOfName(AName); }
    int IndexOfQuery(const QByteArray &AName) const { return Queries.IndexOfName(AName); }
    int IndexOfParameter(const QByteArray &AName) const { return Parameters.IndexOfName(AName); }
    int IndexOfIndex(const QByteArray &AName) const { return Indices.IndexOfName(AName); }
    int IndexOfForeignKey(const QByteArray &AName) const { return ForeignKeys.IndexOfName(AName); }
    int IndexOfTrigger(const QByteArray &AName) const { return Triggers.IndexOfName(AName); }
    int IndexOfXData(const QByteArray &AName) const { return XDatas.IndexOfName(AName); }
    int IndexOfProjection(const QByteArray &AName) const { return Projections.IndexOfName(AName); }
    int IndexOfUDLText(const QByteArray &AName) const { return UDLTexts.IndexOfName(AName); }

    TCacheProperty *GetProperty(const QByteArray &AName) const { return Properties.FindName(AName); }
    // While the class is not Loaded, a method missing here is fetched through MethodLoader.
    TCacheMethod *GetMethod(const QByteArray &AName);
    TCacheQuery *GetQuery(const QByteArray &AName) const { return Queries.FindName(AName); }
    TCacheParameter *GetParameter(const QByteArray &AName) const { return Parameters.FindName(AName); }
    TCacheIndex *GetIndex(const QByteArray &AName) const { return Indices.FindName(AName); }
    TForeignKey *GetForeignKey(const QByteArray &AName) const { return ForeignKeys.FindName(AName); }
    TCacheTrigger *GetTrigger(const QByteArray &AName) const { return Triggers.FindName(AName); }
    TCacheXData *GetXData(const QByteArray &AName) const { return XDatas.FindName(AName); }
    TCacheProjection *GetProjection(const QByteArray &AName) const { return Projections.FindName(AName); }
    TCacheUDLTextDefinition *GetUDLText(const QByteArray &AName) const { return UDLTexts.FindName(AName); }

    // Deleting members: the first record of that name goes with everything it owns; an absent
    // name does nothing.
    void DeleteProperty(const QByteArray &AName) { Properties.DeleteName(AName); }
    void DeleteMethod(const QByteArray &AName) { Methods.DeleteName(AName); }
    void DeleteQuery(const QByteArray &AName) { Queries.DeleteName(AName); }
    void DeleteParameter(const QByteArray &AName) { Parameters.DeleteName(AName); }
    void DeleteIndex(const QByteArray &AName) { Indices.DeleteName(AName); }
    void DeleteForeignKey(const QByteArray &AName) { ForeignKeys.DeleteName(AName); }
    void DeleteTrigger(const QByteArray &AName) { Triggers.DeleteName(AName); }
    void DeleteXData(const QByteArray &AName) { XDatas.DeleteName(AName); }
    void DeleteProjection(const QByteArray &AName) { Projections.DeleteName(AName); }
    void DeleteUDLText(const QByteArray &AName) { UDLTexts.DeleteName(AName); }

    // Makes this (fresh) class a copy of Source: keywords, storages, every member kind, class UDL
    // texts and the design text, all owned by this class's Name. Appends to the lists as they are.
    void CopyFrom(const TCacheClass &Source);
    // Replaces every member list, the storages, the design text and the form's resources with
    // copies of Source's, owned by this class's Name; the keywords and the name stay.
    void AssignContent(const TCacheClass &Source);
    void SetName(const QByteArray &NewName);
    // Empties every list, the storages, the design text and the stream items; Loaded and the
    // keywords stay (the document empties its undo stack with them).
    void Clear();
    void DoProgress(const QString &MessageStr, int Progress);
    bool IsForm() const { return HoldsForm; }
    // The property naming the version of a designed form's layout.
    static constexpr const char *DesignVersionName = "KestrinDesignVersion";
    // Adds that property (a %String of the server's version, initial value 3) when the class
    // lacks it: a form class has it from its creation on.
    void EnsureDesignVersion(int ServerMajorVersion);
    // Appends a resource holding a copy of Source; returns its position in StreamItems.
    int AddStreamItem(const QByteArray &AName, const QByteArray &Source, int StartPosition, int EndPosition);
    void ClearStreamItems() { StreamItems.Clear(); }

    // ---- Server text (cacheclass_server.cpp): nothing here sends a request. Names placed into
    // server code are checked first: a class name outside the class-name grammar raises
    // ETolvanUserError.

    // The server variable holding this class's definition object: "CClass" + Name with blanks and
    // dots as "a" and the first '%' removed.
    QByteArray GetObjectVarName() const;

    // The server's two questions whether it holds the class as a designed form (connection/
    // formquestion.h; the store and connection/serverinfo.h ask them).
    using TFormQuestion = TFormKind;
    // The answer to one of them (true for "1"). Ask sends the expression and gives the server's
    // value, or nothing when the server gave none. While the class is Loaded a value is kept, so
    // one open asks each question once, whoever reads it; a load or a save of the class forgets
    // the answers (ForgetFormAnswers), as the server's may change with its definition.
    bool FormAnswer(TFormQuestion Question,
                    const std::function<std::optional<QByteArray>(const QByteArray &Expression)> &Ask);
    void ForgetFormAnswers()
    {
        FFormAnswers[0] = FFormAnswers[1] = std::nullopt;
        FFormAnswersSuper.reset();
    }
    // The answers follow the class's inheritance. After a whole read the kept answers are those of
    // the definition read, whose Super the class now holds; after a write they still hold when
    // the Super written is that one, and are forgotten otherwise.
    void FormAnswersRead() { FFormAnswersSuper = Super; }
    void FormAnswersWritten()
    {
        if (FFormAnswersSuper != Super)
            ForgetFormAnswers();
    }

    // Splits a method longer than the limit over continuation methods; Wrap encloses every piece
    // in "#if 0" / "#endif".
    void SplitLongMethod(TCacheMethod &Method, bool Wrap);

    // The simple-type kind of a type name: exact, case-sensitive (TSimpleTypeKind).
    static int ReturnTypeKind(const QByteArray &TypeName);
    // Sets the class-type flags from ClassType as a load from a server of major version 5 or
    // later does: exactly one of Persistent, Serial, DataType, View for "persistent", "serial",
    // "datatype", "view" (exact, lower case); with no ClassType, Persistent for
    // %Library.Persistent and Serial for %Library.SerialObject; none for anything else.
    void UpdateClassTypeFlags();

private:
    // Storages (replaced) and copies of every member list (appended) and the design text of Source.
    void AppendContentOf(const TCacheClass &Source);

    std::optional<bool> FFormAnswers[2]; // by TFormQuestion
    std::optional<QByteArray> FFormAnswersSuper; // the Super the kept answers were given for
};
