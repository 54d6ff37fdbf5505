/*
 * Answers kind and name requests on a member reference by visiting its variant, so that an empty
 * reference gets a neutral result.
 */
#include "memberref.h"

TClassNodeKind MemberKind(const TMemberRef &Ref)
{
    // The kind comes from the pointer's type alone, so a null TCacheProperty pointer still gives
    // ckProperty, not ckAny.
    return std::visit(TOverloaded{[](std::monostate) { return ckAny; },
                                  [](auto *member) { return MemberKindOf<std::remove_pointer_t<decltype(member)>>(); }},
                      Ref);
}

QByteArray MemberName(const TMemberRef &Ref)
{
    return std::visit(TOverloaded{[](std::monostate) { return QByteArray(); },
                                  [](auto *member) { return member ? member->Name : QByteArray(); }},
                      Ref);
}

void SetMemberName(const TMemberRef &Ref, const QByteArray &Name)
{
    std::visit(TOverloaded{[](std::monostate) {},
                           [&](auto *member) {
                               if (member)
                                   member->Name = Name;
                           }},
               Ref);
}
