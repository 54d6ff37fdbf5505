/*
 * Builds the fixed table that says where each part of a class definition lives below its
 * dictionary node, and answers lookups against it. The table is built on first use and never
 * changes afterwards, so lookups hand out pointers and references into it instead of copies. A
 * definition class name leads through classKind to a kind and an id depth, kind turns that into a
 * table entry, and the entry resolves keyword, collection and stream names to node numbers or
 * subscript letters. Entries are found by their position, so the table's order must follow the
 * KindId enumeration.
 */
#include "devserver/library/dictschema.h"

#include <QHash>

namespace devserver::dictionary {

namespace {

using T = KeywordType;

// An unset string reads as empty, the same as one set to nothing.
Keyword S(const char *name, int node) { return {name, node, T::String, {}}; }
// Unset reads "0", so a reader gets the same answer whether the flag was cleared or never set.
Keyword B(const char *name, int node) { return {name, node, T::Boolean, "0"}; }
// As with Boolean, an unset number reads "0" rather than an empty string.
Keyword I(const char *name, int node) { return {name, node, T::Integer, "0"}; }
// The default stays empty, unlike Boolean's "0", because an unset keyword must remain
// distinguishable from one explicitly set to 0.
Keyword Tri(const char *name, int node) { return {name, node, T::TriState, {}}; }

// Entries must be pushed in KindId order, since kind() uses the enumeration value as the index:
// Method is 2, so it has to be the third entry. The initialisers are positional too: id, new class
// name, old class names, keywords, collections, streams, whether there is a parameter array, and
// aliases as pairs of old name and current name. Node numbers and letters are storage addresses,
// so changing one makes definitions already stored under the old one unreadable.
std::vector<Kind> buildKinds()
{
    std::vector<Kind> k;

    // Numbers with a named constant are shared with the studio and can't be moved. Parameters are
    // a collection of full member definitions under "p" here, not a plain array under "P", which
    // is why the parameter flag is false. The collection letters must differ from each other,
    // because they are sibling subscripts of the class node.
    k.push_back({KindId::Class,
                 "%Dictionary.ClassDefinition",
                 {"%Library.ClassDefinition"},
                 {S("Description", node::Description),
                  Tri("Final", node::Final),
                  Tri("Abstract", node::Abstract),
                  S("ClassType", node::ClassType),
                  S("CompileAfter", node::CompileAfter),
                  S("Import", node::Import),
                  S("IncludeGenerator", node::IncludeGenerator),
                  S("Language", node::Language),
                  Tri("NoContext", node::NoContext),
                  Tri("ProcedureBlock", node::ProcedureBlock),
                  S("Super", node::Super),
                  Tri("System", node::System),
                  S("TimeChanged", node::TimeChanged),
                  S("TimeCreated", node::TimeCreated),
                  S("ClientDataType", 5),
                  B("ClassDefinitionError", 10),
                  B("Dynamic", 11),
                  B("DdlAllowed", 9),
                  B("Hidden", 32),
                  S("IncludeCode", 36),
                  S("ModificationAuxiliary", 40),
                  S("OdbcType", 43),
                  S("Owner", 44),
                  S("PropertyClass", 48),
                  S("SqlCategory", 52),
                  S("SqlRoutinePrefix", 55),
                  S("SqlRowIdName", 56),
                  B("SqlRowIdPrivate", 57),
                  S("SqlTableName", 58),
                  S("StorageStrategy", 65),
                  S("SoapBindingStyle", 68),
                  S("SoapBodyUse", 69),
                  S("ViewQuery", 70)},
                 {{"Properties", "a", KindId::Property},
                  {"Methods", "m", KindId::Method},
                  {"Parameters", "p", KindId::Parameter},
                  {"Queries", "q", KindId::Query},
                  {"Indices", "i", KindId::Index},
                  {"ForeignKeys", "f", KindId::ForeignKey},
                  {"Triggers", "t", KindId::Trigger},
                  {"XDatas", "x", KindId::XData},
                  {"Projections", "j", KindId::Projection},
                  {"UDLTexts", "u", KindId::UDLText},
                  {"Storages", "s", KindId::Storage}},
                 {},
                 false,
                 {}});

    // Final is a plain Boolean here, so an unset one reads "0", while the same keyword on a class
    // is tri-state. The parameter flag is true: a property keeps its parameters at
    // ^oddDEF(class,"a",name,"P",parameter), next to its UDL texts under "u".
    k.push_back({KindId::Property,
                 "%Dictionary.PropertyDefinition",
                 {"%Library.PropertyDefinition"},
                 {S("Description", 4),       S("Type", 5),
                  S("Collection", 6),        S("InitialExpression", 7),
                  B("Private", 8),           B("Calculated", 9),
                  B("Required", 10),         B("Final", 11),
                  B("MultiDimensional", 12), B("Transient", 13),
                  S("SqlCollation", 14),     S("SqlColumnNumber", 15),
                  S("SqlComputeCode", 16),   S("SqlComputeOnChange", 17),
                  B("SqlComputed", 18),      S("SqlFieldName", 19),
                  S("SqlListDelimiter", 20), S("SqlListType", 21),
                  S("ClientName", 22),       B("NotInheritable", 23),
                  B("ReadOnly", 24),         B("Internal", 25),
                  I("SequenceNumber", 26),   B("Relationship", 27),
                  S("Cardinality", 28),      S("Inverse", 29),
                  S("OnDelete", 30)},
                 {{"UDLTexts", "u", KindId::UDLText}},
                 {},
                 true,
                 {}});

    // CodeMode is written out in full because S() can't give a default; an unset one reads "code".
    // The Implementation stream takes node 30, so the keyword numbers step from 29 to 31. A
    // keyword placed on 30 would overwrite the stream's line count.
    k.push_back({KindId::Method,
                 "%Dictionary.MethodDefinition",
                 {"%Library.MethodDefinition"},
                 {S("Description", 4),
                  B("ClassMethod", 5),
                  B("Private", 6),
                  B("Final", 7),
                  B("SqlProc", 8),
                  S("ReturnType", 9),
                  S("FormalSpec", 10),
                  {"CodeMode", 11, T::String, "code"},
                  B("ClientMethod", 12),
                  B("Abstract", 13),
                  Tri("ProcedureBlock", 14),
                  I("SequenceNumber", 15),
                  B("ServerOnly", 16),
                  S("SoapBindingStyle", 17),
                  S("SoapBodyUse", 18),
                  S("SoapNameSpace", 19),
                  S("GenerateAfter", 20),
                  B("NotForProperty", 21),
                  B("NotInheritable", 22),
                  S("SqlName", 23),
                  S("PlaceAfter", 24),
                  S("Language", 25),
                  S("ClientName", 26),
                  B("WebMethod", 27),
                  S("PublicList", 28),
                  B("Internal", 29),
                  S("Code", 31),
                  S("Call", 32),
                  S("Expression", 33),
                  S("Generator", 34)},
                 {},
                 {{"Implementation", 30}},
                 false,
                 {{"SQLProc", "SqlProc"}}});

    // Default sits on node 22 through ParameterDefaultNode, which leaves 5 unused in this list.
    // Node 5 is where older stores kept the default, so it must not be given to another keyword.
    k.push_back({KindId::Parameter,
                 "%Dictionary.ParameterDefinition",
                 {"%Library.ParameterDefinition"},
                 {S("Description", 4), S("Default", ParameterDefaultNode), B("Final", 6), S("Type", 7),
                  S("Flags", 8), S("Constraint", 9), I("SequenceNumber", 10), B("Internal", 11)},
                 {},
                 {},
                 false,
                 {}});

    // The aliases differ from the current names only in case. They are needed because name
    // comparison is case-sensitive: "SQLQuery" would not match "SqlQuery" without its pair.
    k.push_back(
        {KindId::Query,
         "%Dictionary.QueryDefinition",
         {"%Library.QueryDefinition"},
         {S("Description", 4), S("Type", 5), S("FormalSpec", 6), B("SqlProc", 7), S("SqlQuery", 8), B("SqlView", 9),
          S("SqlViewName", 10), S("SqlName", 11), B("Private", 12), B("Final", 13), B("NotInheritable", 14),
          B("WebMethod", 15), I("SequenceNumber", 16), B("Internal", 17), S("ClientName", 18)},
         {},
         {},
         true,
         {{"SQLProc", "SqlProc"}, {"SQLQuery", "SqlQuery"}, {"SQLView", "SqlView"}, {"SQLViewName", "SqlViewName"}}});

    // Attributes is an old name for Properties, so both read and write node 5.
    k.push_back({KindId::Index,
                 "%Dictionary.IndexDefinition",
                 {"%Library.IndexDefinition"},
                 {S("Description", 4), S("Properties", 5), S("Condition", 6), S("Data", 7), B("Extent", 8),
                  B("IdKey", 9), B("PrimaryKey", 10), B("Unique", 11), S("SqlName", 12), S("Type", 13),
                  I("SequenceNumber", 14), B("Internal", 15), S("TypeClass", 16)},
                 {},
                 {},
                 true,
                 {{"Attributes", "Properties"}}});

    // Four of the old names map to current keywords, for example "FClass" to ReferencedClass on
    // node 6 and "Key" to ReferencedKey on node 7.
    k.push_back({KindId::ForeignKey,
                 "%Dictionary.ForeignKeyDefinition",
                 {"%Library.ForeignKeyDefinition"},
                 {S("Description", 4), S("Properties", 5), S("ReferencedClass", 6), S("ReferencedKey", 7),
                  S("SqlName", 8), S("OnDelete", 9), S("OnUpdate", 10), I("SequenceNumber", 11), B("Internal", 12)},
                 {},
                 {},
                 false,
                 {{"Attributes", "Properties"},
                  {"FClass", "ReferencedClass"},
                  {"Key", "ReferencedKey"},
                  {"SQLName", "SqlName"}}});

    // Event and Time are spelled out because S() leaves the upperCase flag false. The empty braces
    // before the flag only fill the default value's position.
    k.push_back({KindId::Trigger,
                 "%Dictionary.TriggerDefinition",
                 {"%Library.TriggerDefinition"},
                 {S("Description", 4), S("Code", 5), {"Event", 6, T::String, {}, true}, S("Order", 7),
                  {"Time", 8, T::String, {}, true}, B("Final", 9), S("SqlName", 10), I("SequenceNumber", 11),
                  B("Internal", 12), S("Foreach", 13), S("Language", 14)},
                 {},
                 {},
                 false,
                 {{"SQLName", "SqlName"}}});

    // The gaps in the numbering are deliberate, as the studio addresses these nodes by number.
    // Data is a stream, so node 21 holds its line count and the lines sit one subscript below it.
    k.push_back({KindId::XData,
                 "%Dictionary.XDataDefinition",
                 {},
                 {S("Description", 4), I("SequenceNumber", 11), B("Internal", 14), B("Deprecated", 17),
                  S("SchemaSpec", 22), S("MimeType", 24), S("XMLNamespace", 31)},
                 {},
                 {{"Data", 21}},
                 false,
                 {}});

    // No old class name exists for this kind, so only the new name reaches it through classKind.
    k.push_back({KindId::Projection,
                 "%Dictionary.ProjectionDefinition",
                 {},
                 {S("Description", 4), S("Type", 5), I("SequenceNumber", 6), B("Internal", 7)},
                 {},
                 {},
                 true,
                 {}});

    // One kind serves texts owned by a class and texts owned by a property. Both owners use the
    // letter "u", but the property's texts lie one name deeper, which classKind records separately
    // for the old class name.
    k.push_back({KindId::UDLText,
                 "%Dictionary.UDLTextDefinition",
                 {"%Dictionary.PropertyUDLTextDefinition"},
                 {I("SequenceNumber", 4), I("TextType", 5), S("Category", 6)},
                 {},
                 {{"Content", 10}},
                 false,
                 {}});

    // This node is shared with StorageSQL, so a keyword present in both lists must carry the same
    // number in both: IdExpression is 13 and Global is 31 in each. The letter "P" for property
    // statistics is also the subscript of a parameter array, so this kind can't be given
    // parameters without moving one of them.
    k.push_back({KindId::Storage,
                 "%Dictionary.StorageDefinition",
                 {"%Library.StorageDefinition"},
                 {S("Description", 4), S("DataLocation", 5), S("DefaultData", 6), S("IdLocation", 7),
                  S("IndexLocation", 8), S("StreamLocation", 9), S("Type", 10), S("State", 11), B("Final", 12),
                  S("IdExpression", 13), S("SqlChildSub", 14), S("SqlIdExpression", 15), S("SqlRowIdName", 16),
                  S("SqlRowIdProperty", 17), S("SqlTableNumber", 18), I("SequenceNumber", 19), S("ExtentSize", 20),
                  // the SQL binding of old servers, kept on the storage's own node
                  B("SqlBinding", 30), S("Global", 31), S("NodeStructure", 32), S("RowIdName", 33),
                  S("TableNumber", 34), S("StorageType", 35)},
                 {{"Data", "D", KindId::StorageData},
                  {"Indices", "X", KindId::StorageIndex},
                  {"SQLMaps", "S", KindId::SQLMap},
                  {"Properties", "P", KindId::StorageProperty}},
                 {},
                 false,
                 {{"StateSerial", "State"}, {"DataDefinitions", "Data"}, {"IndexDefinitions", "Indices"}}});

    // An unset Structure reads "listnode" instead of an empty string. ValueList is an alias for a
    // collection, not a keyword, so it resolves through collection().
    k.push_back(
        {KindId::StorageData,
         "%Dictionary.StorageDataDefinition",
         {"%Library.StorageDataDefinition"},
         {{"Structure", 4, T::String, "listnode"}, S("Subscript", 5), S("Attribute", 6), S("Location", 7), S("Type", 8),
          S("Value", 9)},
         {{"Values", "V", KindId::StorageDataValue}},
         {},
         false,
         {{"ValueList", "Values"}}});

    // The deepest level on the data side: ^oddDEF(class,"s",storage,"D",data,"V",value), three
    // names after the class.
    k.push_back({KindId::StorageDataValue,
                 "%Dictionary.StorageDataValueDefinition",
                 {"%Library.StorageDataValueDefinition"},
                 {S("Value", 4)},
                 {},
                 {},
                 false,
                 {}});

    // IndexLocation is an alias for Location in this kind only. On the storage itself it is a
    // keyword of its own, on node 8.
    k.push_back({KindId::StorageIndex,
                 "%Dictionary.StorageIndexDefinition",
                 {"%Library.StorageIndexDefinition"},
                 {S("Location", 4)},
                 {},
                 {},
                 false,
                 {{"IndexLocation", "Location"}}});

    k.push_back({KindId::StorageProperty,
                 "%Dictionary.StoragePropertyDefinition",
                 {},
                 {S("Selectivity", 4), S("AverageFieldSize", 5), S("OutlierSelectivity", 6)},
                 {},
                 {},
                 false,
                 {}});

    // Old servers' SQL binding: the same node as its storage, so its keywords are the storage's.
    k.push_back({KindId::StorageSQL,
                 "",
                 {"%Library.StorageSQLDefinition"},
                 {S("Global", 31), S("IdExpression", 13), S("NodeStructure", 32), S("RowIdName", 33),
                  S("TableNumber", 34), S("StorageType", 35)},
                 {{"Maps", "S", KindId::SQLMap}},
                 {},
                 false,
                 {}});

    // Maps are reached from Storage as SQLMaps and from StorageSQL as Maps. Both owners use the
    // letter "S" on the same node, so either way leads to the same stored map. The "S" for
    // Subscripts doesn't clash with it, being one level further down.
    k.push_back({KindId::SQLMap,
                 "%Dictionary.StorageSQLMapDefinition",
                 {"%Library.StorageSQLMapDefinition"},
                 {S("Condition", 4), S("ConditionFields", 5), B("ConditionalWithHostVars", 6), S("Global", 7),
                  S("PopulationPct", 8), S("PopulationType", 9), S("RowReference", 10), S("Structure", 11),
                  S("Type", 12), S("BlockCount", 13)},
                 {{"Data", "D", KindId::SQLMapData},
                  {"RowIdSpecs", "R", KindId::SQLMapRowIdSpec},
                  {"Subscripts", "S", KindId::SQLMapSub}},
                 {},
                 false,
                 {{"RowIdSpec", "RowIdSpecs"}, {"Subscript", "Subscripts"}}});

    // Lives at ^oddDEF(class,"s",storage,"S",map,"D",data).
    k.push_back({KindId::SQLMapData,
                 "%Dictionary.StorageSQLMapDataDefinition",
                 {"%Library.StorageSQLMapDataDefinition"},
                 {S("Delimiter", 4), S("Node", 5), S("Piece", 6), S("RetrievalCode", 7)},
                 {},
                 {},
                 false,
                 {}});

    // Held under "R" of its map, with the storage, map and spec names making up its depth of 3.
    k.push_back({KindId::SQLMapRowIdSpec,
                 "%Dictionary.StorageSQLMapRowIdSpecDefinition",
                 {"%Library.StorageSQLMapRowIdSpecDefinition"},
                 {S("Expression", 4), S("Field", 5)},
                 {},
                 {},
                 false,
                 {}});

    // The old class name says "Subscript" where the new one says "Sub", so neither can be derived
    // from the other and both are listed.
    k.push_back(
        {KindId::SQLMapSub,
         "%Dictionary.StorageSQLMapSubDefinition",
         {"%Library.StorageSQLMapSubscriptDefinition"},
         {S("AccessType", 4), S("DataAccess", 5), S("Delimiter", 6), S("Expression", 7), S("LoopInitValue", 8),
          S("NextCode", 9), S("NullMarker", 10), S("StartValue", 11), S("StopExpression", 12), S("StopValue", 13)},
         {{"Invalidconditions", "I", KindId::SQLMapSubInvalidCondition},
          {"Accessvars", "A", KindId::SQLMapSubAccessVar}},
         {},
         false,
         {{"InvalidCondition", "Invalidconditions"}}});

    // The old class name is abbreviated as well, so it has to be looked up whole. Its id joins
    // four names: storage, map, subscript and condition.
    k.push_back({KindId::SQLMapSubInvalidCondition,
                 "%Dictionary.StorageSQLMapSubInvalidconditionDefinition",
                 {"%Library.StorageSQLMapSubInvCondDef"},
                 {S("Expression", 4)},
                 {},
                 {},
                 false,
                 {}});

    k.push_back({KindId::SQLMapSubAccessVar,
                 "%Dictionary.StorageSQLMapSubAccessvarDefinition",
                 {},
                 {S("Code", 4), S("Variable", 5)},
                 {},
                 {},
                 false,
                 {}});
    return k;
}

} // namespace

// The local static is built on the first call, and C++ guarantees that happens once even with
// several threads. References and pointers into the vector stay valid for the rest of the program
// because it is const.
const std::vector<Kind> &allKinds()
{
    static const std::vector<Kind> kinds = buildKinds();
    return kinds;
}

// The index is not range-checked, so a KindId without an entry at its position reads the wrong
// kind or past the end. Add to the enumeration and to buildKinds() at the same place.
const Kind &kind(KindId id) { return allKinds()[size_t(id)]; }

// Matches names exactly, including case, after resolving an alias. On Method, "SQLProc" becomes
// "SqlProc" and yields the keyword on node 8. The result points into this Kind, so it lives as
// long as the Kind does.
const Keyword *Kind::keyword(const QByteArray &name) const
{
    const QByteArray n = canonicalName(name);
    for (const Keyword &k : keywords)
        if (k.name == n)
            return &k;
    // Null also covers names that belong to a collection or stream, so a caller can try the three
    // lookups in turn.
    return nullptr;
}

// Uses the same alias list as keyword(), which therefore mixes both sorts of name. On Storage,
// "DataDefinitions" finds the Data collection, while "StateSerial" resolves to a keyword and gives
// null here.
const Collection *Kind::collection(const QByteArray &name) const
{
    const QByteArray n = canonicalName(name);
    for (const Collection &c : collections)
        if (c.name == n)
            return &c;
    return nullptr;
}

// Compares the name as given, without aliases, so an alias pair that names a stream has no effect
// on this lookup.
const Stream *Kind::stream(const QByteArray &name) const
{
    for (const Stream &s : streams)
        if (s.name == name)
            return &s;
    return nullptr;
}

// Resolves a single step: the replacement is not looked up again, so an alias must name the
// current keyword or collection directly. A name without an alias comes back unchanged, which lets
// callers pass any name through.
QByteArray Kind::canonicalName(const QByteArray &name) const
{
    for (const auto &a : aliases)
        if (a.first == name)
            return a.second;
    return name;
}

// Accepts new and old class names alike and gives null for a name that is no definition class. For
// example, "%Library.StorageSQLMapSubInvCondDef" gives SQLMapSubInvalidCondition with depth 4.
const ClassKind *classKind(const QByteArray &className)
{
    static const QHash<QByteArray, ClassKind> table = [] {
        // Depth: the names an id joins after the class name.
        const QHash<KindId, int> depth = {{KindId::Class, 0},
                                          {KindId::Property, 1},
                                          {KindId::Method, 1},
                                          {KindId::Parameter, 1},
                                          {KindId::Query, 1},
                                          {KindId::Index, 1},
                                          {KindId::ForeignKey, 1},
                                          {KindId::Trigger, 1},
                                          {KindId::XData, 1},
                                          {KindId::Projection, 1},
                                          {KindId::UDLText, 1},
                                          {KindId::Storage, 1},
                                          {KindId::StorageData, 2},
                                          {KindId::StorageDataValue, 3},
                                          {KindId::StorageIndex, 2},
                                          {KindId::StorageProperty, 2},
                                          {KindId::StorageSQL, 1},
                                          {KindId::SQLMap, 2},
                                          {KindId::SQLMapData, 3},
                                          {KindId::SQLMapRowIdSpec, 3},
                                          {KindId::SQLMapSub, 3},
                                          {KindId::SQLMapSubInvalidCondition, 4},
                                          {KindId::SQLMapSubAccessVar, 4}};
        QHash<QByteArray, ClassKind> t;
        // A kind missing from the depth table would get 0, the depth of the class itself, so a new
        // kind needs an entry there too.
        for (const Kind &k : allKinds()) {
            // StorageSQL has no new class name. Without this check it would be stored under the
            // empty string, and an empty class name would be taken for it.
            if (!k.newClass.isEmpty())
                t.insert(k.newClass, {k.id, depth.value(k.id)});
            for (const QByteArray &old : k.oldClasses)
                t.insert(old, {k.id, depth.value(k.id)});
        }
        // Must follow the loop, which has just entered this name with depth 1 as an old class of
        // UDLText. The insert replaces that entry with 2, since the id joins the property's name
        // and the text's name.
        t.insert("%Dictionary.PropertyUDLTextDefinition", {KindId::UDLText, 2});
        return t;
    }();
    // Returning a pointer into the hash is sound because the table is const once built, so its
    // entries never move.
    auto it = table.constFind(className);
    return it == table.constEnd() ? nullptr : &it.value();
}

// Looks only at direct members: Class and Property give "a", while Class and StorageData give
// nothing because a storage lies between them.
QByteArray letterOf(KindId owner, KindId member)
{
    if (owner == KindId::StorageSQL && member == KindId::SQLMap)
        return "S";
    for (const Collection &c : kind(owner).collections)
        if (c.kind == member)
            return c.letter;
    // An empty result means the member kind doesn't belong to this owner, and must not be used as
    // a subscript.
    return {};
}

} // namespace devserver::dictionary
