#pragma once

// The member records of a class model, and the class's own keywords as one record.
// Every text is server text (8-bit, as the dictionary returns it). Records are plain values:
// copying one copies everything it owns, so a copy never shares a list with its source.

#include "ownedlist.h"

#include <QByteArray>
#include <QList>

// Lines of text: method code, UDL text content, and the name=value lines of a member's
// Parameters collection.
using TByteLines = QList<QByteArray>;

// The Collection keyword of a property is kept as an index into this table.
enum TPropertyCollection : int {
    pcArray = 0,
    pcBinaryStream = 1,
    pcCharacterStream = 2,
    pcList = 3,
    pcNone = 4,
};
// "array", "binarystream", "characterstream", "list", "" in index order.
QByteArray CollectionName(int collection);
// Exact, case-sensitive match against the table; anything unknown is pcNone.
int CollectionIndex(const QByteArray &collection);

// The simple-type kinds of a property's Type or a method's ReturnType.
enum TSimpleTypeKind : int {
    stNone = 0, // empty type
    stInteger = 1, // %Integer
    stBoolean = 2, // %Boolean
    stString = 3, // %String and %CacheString
    stDate = 4, // %Date
    stTime = 5, // %Time
    stOther = 6, // anything else, package-qualified names included
};

// One UDL text block of a class or of a property.
struct TCacheUDLTextDefinition
{
    TByteLines Lines;
    QByteArray Name;
    int SequenceNumber = 0;
    int TextType = 0;
    QByteArray ClassName;

    QByteArray Category; // "comment" or "error" in export files; empty when not given

    bool operator==(const TCacheUDLTextDefinition &) const = default;
};
using TCacheUDLTexts = TOwnedList<TCacheUDLTextDefinition>;

struct TCacheProperty
{
    int Collection = pcNone;
    QByteArray Name;
    int TypeKind = stNone;
    QByteArray Cardinality;
    QByteArray Type;
    QByteArray ClassName;
    QByteArray InitialExpression;
    QByteArray Inverse;
    bool Private = false;
    bool Calculated = false;
    bool Required = false;
    bool Final = false;
    bool MultiDimensional = false;
    bool Transient = false;
    bool HasRelationshipInfo = false;
    bool Internal = false;
    TByteLines Parameters;
    QByteArray Description;
    bool Relationship = false;
    QByteArray RelationshipCardinalityText;
    QByteArray RelationshipInverseText;
    QByteArray RelationshipPropertyText;
    QByteArray SqlCollation;
    QByteArray SqlColumnNumber;
    QByteArray SqlComputeCode;
    QByteArray SqlComputeOnChange;
    bool SqlComputed = false;
    QByteArray SqlFieldName;
    QByteArray SqlListDelimiter;
    QByteArray SqlListType;
    bool NotInheritable = false;
    QByteArray ClientName;
    int SequenceNumber = 0;
    TCacheUDLTexts UDLTexts;
    bool ReadOnly = false;

    QByteArray OnDelete; // a relationship's referential action

    bool operator==(const TCacheProperty &) const = default;
};

struct TCacheMethod
{
    QByteArray Name;
    bool HasReturnType = false;
    QByteArray Description;
    int ReturnTypeKind = stNone;
    QByteArray ReturnType;
    QByteArray ClassName;
    QByteArray FormalSpec;
    QByteArray ProcedureBlock; // "ProcedureBlock", "Not ProcedureBlock" or empty
    QByteArray CodeMode = "code";
    bool Private = false;
    bool Final = false;
    bool ClassMethod = false;
    bool ClientMethod = false;
    bool SqlProc = false;
    TByteLines Code;
    QByteArray GenerateAfter;
    bool NotForProperty = false;
    bool NotInheritable = false;
    QByteArray SqlName;
    QByteArray PlaceAfter;
    QByteArray Language;
    QByteArray ClientName;
    bool WebMethod = false;
    bool Internal = false;
    QByteArray PublicList;
    bool SqlProcListed = false;
    bool Abstract = false;
    int SequenceNumber = 0;
    bool ServerOnly = false;
    QByteArray SoapBindingStyle;
    QByteArray SoapBodyUse;
    QByteArray SoapNameSpace;

    bool operator==(const TCacheMethod &) const = default;
};

struct TCacheQuery
{
    QByteArray Description;
    bool ContainId = false;
    QByteArray Name;
    QByteArray RowSpec;
    QByteArray ClassName;
    QByteArray Type;
    TByteLines Parameters;
    QByteArray FormalSpec;
    bool SqlProc = false;
    QByteArray SqlQuery;
    bool SqlView = false;
    QByteArray SqlViewName;
    QByteArray SqlName;
    bool Private = false;
    bool Final = false;
    bool NotInheritable = false;
    bool WebMethod = false;

    int SequenceNumber = 0;

    bool operator==(const TCacheQuery &) const = default;
};

// A class parameter.
struct TCacheParameter
{
    QByteArray Name;
    QByteArray Default;
    QByteArray ClassName;
    bool Final = false;
    QByteArray Description;
    QByteArray Type;
    QByteArray Flags;
    QByteArray Constraint;
    int SequenceNumber = 0;

    bool Internal = false;

    bool operator==(const TCacheParameter &) const = default;
};

struct TCacheIndex
{
    QByteArray Properties;
    QByteArray ClassName;
    QByteArray Condition;
    QByteArray Data;
    QByteArray Description;
    bool Extent = false;
    bool IdKey = false;
    QByteArray Name;
    bool PrimaryKey = false;
    bool Unique = false;
    QByteArray SqlName;
    QByteArray Type;
    TByteLines Parameters;
    int SequenceNumber = 0;

    QByteArray TypeClass; // the class of a functional index

    bool operator==(const TCacheIndex &) const = default;
};

struct TForeignKey
{
    QByteArray ClassName;
    QByteArray Description;
    QByteArray Name;
    QByteArray OnDelete;
    QByteArray OnUpdate;
    QByteArray Properties;
    QByteArray ReferencedClass;
    QByteArray ReferencedKey;
    QByteArray SqlName;
    int SequenceNumber = 0;

    bool operator==(const TForeignKey &) const = default;
};

// An SQL trigger.
struct TCacheTrigger
{
    QByteArray ClassName;
    QByteArray Code;
    QByteArray Description;
    QByteArray Event;
    QByteArray Name;
    QByteArray Order;
    QByteArray Time;
    bool Final = false;
    QByteArray SqlName;
    int SequenceNumber = 0;

    QByteArray Foreach; // "row", "statement" or "row/object"; empty: the server's default
    QByteArray Language;

    bool operator==(const TCacheTrigger &) const = default;
};

struct TCacheXData
{
    QByteArray Name;
    QByteArray ClassName;
    QByteArray Description;
    QByteArray MimeType;
    QByteArray XMLNamespace;
    QByteArray SchemaSpec;
    QByteArray Internal; // as the server reports it
    QByteArray Deprecated; // as the server reports it
    QByteArray Data; // lines joined by CR LF

    int SequenceNumber = 0;

    bool operator==(const TCacheXData &) const = default;
};

struct TCacheProjection
{
    QByteArray Description;
    QByteArray Name;
    TByteLines Parameters;
    int SequenceNumber = 0;
    QByteArray Type = "%Projection.Java";
    QByteArray ClassName;

    bool operator==(const TCacheProjection &) const = default;
};

// One binary resource of a designed form.
struct TStreamItem
{
    QByteArray Name;
    QByteArray Data;
    // Where the resource's hex text lies in the stored design (1-based positions in the code of
    // the design methods): its first digit at StartPosition of piece StartPiece (0 for
    // DesignDefinition, n for DesignDefinition<n>), its closing brace at EndPosition of
    // EndPiece. A StartPosition of 0: the resource has no hex text of its own.
    int StartPosition = 0;
    int EndPosition = 0;
    int StartPiece = 0;
    int EndPiece = 0;

    bool operator==(const TStreamItem &) const = default;
};

// The keywords and state flags of a class: everything a class-header undo snapshot restores and
// a class copy takes over. Identity (Name, ServerName), the version caches, the connection, the
// form flag and the member lists live in TCacheClass itself.
struct TCacheClassHeader
{
    bool Persistent = false;
    bool Serial = false;
    QByteArray Super; // comma-separated superclass names
    bool DataType = false;
    bool Final = false;
    bool Abstract = false;
    bool System = false;
    // Tri-state keywords: the keyword name when the class sets it true, "Not " + name when it
    // sets it false, empty when inherited.
    QByteArray ProcedureBlockKeyword;
    QByteArray SystemKeyword;
    QByteArray FinalKeyword;
    QByteArray ClassType; // empty when the class does not set it
    QByteArray AbstractKeyword;
    QByteArray NoContextKeyword;
    QByteArray Description;
    QByteArray CompileAfter;
    QByteArray IncludeCode;
    QByteArray IncludeGenerator;
    QByteArray StorageStrategy;
    QByteArray SqlRowIdName;
    bool SqlRowIdPrivate = false;
    QByteArray SqlCategory = "STRING";
    QByteArray SqlTableName;
    bool DdlAllowed = false;
    bool Loaded = false;
    bool Compiled = false;
    bool ExistsOnServer = false;
    QByteArray Owner;
    bool Hidden = false;
    bool ProcedureBlock = true;
    QByteArray OdbcType = "VARCHAR";
    QByteArray SqlRoutinePrefix;
    QByteArray ViewQuery;
    QByteArray ClientDataType = "VARCHAR";
    QByteArray Language;
    bool View = false;
    bool Dynamic = false;
    bool ClassDefinitionError = false;
    QByteArray Import;
    QByteArray ModificationAuxiliary;
    QByteArray FullName;
    bool NoContext = false;
    QByteArray PropertyClass;
    QByteArray TimeChanged;
    QByteArray TimeCreated;
    QByteArray SoapBodyUse;
    QByteArray SoapBindingStyle;

    bool operator==(const TCacheClassHeader &) const = default;
};

// Copy procedures. Each overwrites Dest with Source. The member copies keep Dest's ClassName, so
// a record copied into another class keeps its new owner; everything else is copied, owned lists
// replaced by copies of the source's (never appended to).
void AssignUDLText(const TCacheUDLTextDefinition &Source, TCacheUDLTextDefinition &Dest);
void AssignClassHeader(const TCacheClassHeader &Source, TCacheClassHeader &Dest);
void AssignCacheProperty(const TCacheProperty &Source, TCacheProperty &Dest);
void AssignCacheMethod(const TCacheMethod &Source, TCacheMethod &Dest);
void AssignCacheParameter(const TCacheParameter &Source, TCacheParameter &Dest);
void AssignCacheQuery(const TCacheQuery &Source, TCacheQuery &Dest);
void AssignCacheIndex(const TCacheIndex &Source, TCacheIndex &Dest);
void AssignForeignKey(const TForeignKey &Source, TForeignKey &Dest);
void AssignCacheTrigger(const TCacheTrigger &Source, TCacheTrigger &Dest);
void AssignCacheProjection(const TCacheProjection &Source, TCacheProjection &Dest);
// An XData block also takes the source's ClassName: XData records are added without one, and an
// undo of a deleted block must bring back the owner it had.
void AssignCacheXData(const TCacheXData &Source, TCacheXData &Dest);
