#pragma once

#include "cachemembers.h"
#include "classnodekind.h"

#include <QByteArray>

#include <type_traits>
#include <variant>

// One member record of a class model with its type: what a node, a collected member or a page
// points at. Built once from the node kind and the record (MemberRef); everything after reads the
// type instead of switching on the kind again.
using TMemberRef = std::variant<std::monostate, TCacheProperty *, TCacheMethod *, TCacheParameter *, TCacheQuery *,
                                TCacheIndex *, TCacheTrigger *, TForeignKey *, TCacheXData *>;

// A visitor made of lambdas, one per alternative: std::visit(TOverloaded{...}, variant).
template <class... Ts>
struct TOverloaded : Ts...
{
    using Ts::operator()...;
};
template <class... Ts>
TOverloaded(Ts...) -> TOverloaded<Ts...>;

// The node kind of each member record type.
template <class T>
constexpr TClassNodeKind MemberKindOf()
{
    if constexpr (std::is_same_v<T, TCacheProperty>)
        return ckProperty;
    else if constexpr (std::is_same_v<T, TCacheMethod>)
        return ckMethod;
    else if constexpr (std::is_same_v<T, TCacheParameter>)
        return ckParameter;
    else if constexpr (std::is_same_v<T, TCacheQuery>)
        return ckQuery;
    else if constexpr (std::is_same_v<T, TCacheIndex>)
        return ckIndex;
    else if constexpr (std::is_same_v<T, TCacheTrigger>)
        return ckSqlTrigger;
    else if constexpr (std::is_same_v<T, TForeignKey>)
        return ckForeignKey;
    else {
        static_assert(std::is_same_v<T, TCacheXData>, "not a member record type");
        return ckXData;
    }
}

// A reference to Record: the record itself, or none for a null one.
template <class T>
TMemberRef MemberRefTo(T *Record)
{
    if (!Record)
        return std::monostate();
    return Record;
}

// Whether the reference holds a record (a null record of a type holds none).
inline bool HasMember(const TMemberRef &Ref)
{
    return std::visit(TOverloaded{[](std::monostate) { return false; }, [](auto *member) { return member != nullptr; }},
                      Ref);
}
// The node kind of the record held; ckAny for none.
TClassNodeKind MemberKind(const TMemberRef &Ref);

// The record when it is a T, else null.
template <class T>
T *MemberAs(const TMemberRef &Ref)
{
    T *const *held = std::get_if<T *>(&Ref);
    return held ? *held : nullptr;
}

// The record's name; empty for none.
QByteArray MemberName(const TMemberRef &Ref);
// Renames the record itself (no check, no undo entry); nothing for none.
void SetMemberName(const TMemberRef &Ref, const QByteArray &Name);
