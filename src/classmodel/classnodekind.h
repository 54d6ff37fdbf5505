#pragma once

#include <QtGlobal>

// Kinds of class explorer nodes. The numbers are stored (tree node data, undo entries) and pick
// the editor pages (Tag = kind - 1), so they are fixed; 18 is unused.
enum TClassNodeKind : quint8 {
    ckClass = 1,
    ckProperty = 2,
    ckMethod = 3,
    ckParameter = 4,
    ckQuery = 5,
    ckAny = 6, // searches only, never stored on a node
    ckInheritedProperties = 7,
    ckInheritedMethods = 8,
    ckInheritedParameters = 9,
    ckInheritedQueries = 10,
    ckPropertiesGroup = 11,
    ckMethodsGroup = 12,
    ckParametersGroup = 13,
    ckQueriesGroup = 14,
    ckIndex = 15, // lists and searches only
    ckSqlTrigger = 16, // lists and searches only
    ckForeignKey = 17, // lists and searches only
    ckXData = 19,
    ckXDatasGroup = 20,
    ckInheritedCaption = 21,
    ckClassContent = 22, // undo entries only: the class's members, storages and design at once
};

// Property, method, parameter or query: the kinds the explorer lists under a class's groups.
inline bool IsMemberKind(int kind) { return kind >= ckProperty && kind <= ckQuery; }

// The word for a member kind in messages and name checks: "property", "method", "parameter",
// "query", "XData"; "member" for any other kind.
inline const char *MemberKindWord(quint8 kind)
{
    switch (kind) {
    case ckProperty:
        return "property";
    case ckMethod:
        return "method";
    case ckParameter:
        return "parameter";
    case ckQuery:
        return "query";
    case ckXData:
        return "XData";
    default:
        return "member";
    }
}
