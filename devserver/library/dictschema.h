#pragma once

// The layout of the class dictionary: one kind per definition class (class, property, method,
// storage, SQL map ...), each with its keywords, collections of member kinds, parameter array
// and character streams, and where each of them lives below the definition's node of ^oddDEF:
//   ^oddDEF(class)                         the class (its value marks it as defined)
//   ^oddDEF(class, keywordNode)            a keyword the definition sets itself
//   ^oddDEF(class, letter, member, ...)    a member of a collection, e.g. "a" for properties
//   ^oddDEF(..., "P", name)                a parameter of a member
//   ^oddDEF(..., streamNode) = n, (..., streamNode, i) = line i of a character stream
// The keyword numbers of the class and of XData blocks are the ones the studio reads and kills
// directly ($d(^oddDEF(cls,46)), k ^oddDEF(cls,"x",name,4)); the others are our own.

#include <QByteArray>
#include <QList>

#include <vector>

namespace devserver::dictionary {

enum class KindId {
    Class,
    Property,
    Method,
    Parameter,
    Query,
    Index,
    ForeignKey,
    Trigger,
    XData,
    Projection,
    UDLText,
    Storage,
    StorageData,
    StorageDataValue,
    StorageIndex,
    StorageProperty, // the statistics a storage keeps for one property
    StorageSQL, // the SQL binding of a storage on old servers; shares the storage's node
    SQLMap,
    SQLMapData,
    SQLMapRowIdSpec,
    SQLMapSub,
    SQLMapSubInvalidCondition,
    SQLMapSubAccessVar,
};

enum class KeywordType {
    String, // stored when not empty
    Boolean, // 0 or 1, stored when 1 ... unless tri-state
    Integer, // stored when not 0
    TriState, // "", 0 or 1: stored whenever the definition sets it (the studio tells the
    // keyword set to 0 from the keyword not set at all)
};

struct Keyword
{
    QByteArray name;
    int node = 0;
    KeywordType type = KeywordType::String;
    QByteArray defaultValue; // what an unset keyword reads
    bool upperCase = false; // kept in upper case, however it was set (a trigger's event and time)
};

struct Collection
{
    QByteArray name;
    QByteArray letter; // subscript below the owner's node
    KindId kind;
};

struct Stream
{
    QByteArray name;
    int node = 0;
};

struct Kind
{
    KindId id;
    QByteArray newClass; // "%Dictionary.PropertyDefinition"
    QList<QByteArray> oldClasses; // "%Library.PropertyDefinition", ...
    std::vector<Keyword> keywords;
    std::vector<Collection> collections;
    std::vector<Stream> streams;
    bool hasParameters = false;
    // Old property names that read and write a keyword or collection of another name.
    QList<QPair<QByteArray, QByteArray>> aliases;

    const Keyword *keyword(const QByteArray &name) const;
    const Collection *collection(const QByteArray &name) const;
    const Stream *stream(const QByteArray &name) const;
    QByteArray canonicalName(const QByteArray &name) const; // resolves an alias
};

const Kind &kind(KindId id);
const std::vector<Kind> &allKinds();

// The kind of a definition class by its full name, and how many names its id joins after the
// class name ("User.P:Name" is 1 for a property, "User.P:Default:Data" 2 for storage data).
struct ClassKind
{
    KindId kind;
    int depth;
};
const ClassKind *classKind(const QByteArray &className);

// Subscript letter of a member kind below its owner kind.
QByteArray letterOf(KindId owner, KindId member);

// The global the dictionary lives in.
constexpr const char *DefinitionGlobal = "oddDEF";
// Compiled classes: ^oddCOM(class) is set by the compiler.
constexpr const char *CompiledGlobal = "oddCOM";

// Node numbers of the class keywords the studio reads or kills by number.
namespace node {
constexpr int Description = 4;
constexpr int Final = 7;
constexpr int Abstract = 21;
constexpr int ClassType = 23;
constexpr int CompileAfter = 28;
constexpr int Import = 33;
constexpr int IncludeCode = 36;
constexpr int IncludeGenerator = 37;
constexpr int Language = 39;
constexpr int NoContext = 42;
constexpr int ProcedureBlock = 46;
constexpr int Super = 60;
constexpr int System = 61;
constexpr int TimeChanged = 63;
constexpr int TimeCreated = 64;
} // namespace node

// The node of a parameter's Default below ^oddDEF(class,"p",name), where the studio reads a
// class's declared CSP URL. Stores seeded before version 12 kept it in OldParameterDefaultNode.
constexpr int ParameterDefaultNode = 22;
constexpr int OldParameterDefaultNode = 5;

} // namespace devserver::dictionary
