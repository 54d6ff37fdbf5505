#include "memberref.h"

namespace {

template <class T>
TMemberRef Typed(int Kind, void *Member)
{
    if (Kind == MemberKindOf<T>())
        return static_cast<T *>(Member);
    return std::monostate();
}

template <class... Ts>
TMemberRef FirstOfKind(int Kind, void *Member)
{
    TMemberRef ref;
    // The first type whose kind matches; the others leave the reference as it is.
    ((ref.index() == 0 ? (void)(ref = Typed<Ts>(Kind, Member)) : (void)0), ...);
    return ref;
}

} // namespace

TMemberRef MemberRef(int Kind, void *Member)
{
    if (!Member)
        return std::monostate();
    return FirstOfKind<TCacheProperty, TCacheMethod, TCacheParameter, TCacheQuery, TCacheIndex, TCacheTrigger,
                       TForeignKey, TCacheXData>(Kind, Member);
}

void *MemberPointer(const TMemberRef &Ref)
{
    return std::visit(TOverloaded{[](std::monostate) -> void * { return nullptr; },
                                  [](auto *member) -> void * { return member; }},
                      Ref);
}

QByteArray MemberName(const TMemberRef &Ref)
{
    return std::visit(TOverloaded{[](std::monostate) { return QByteArray(); }, [](auto *member) { return member->Name; }},
                      Ref);
}

void SetMemberName(const TMemberRef &Ref, const QByteArray &Name)
{
    std::visit(TOverloaded{[](std::monostate) {}, [&](auto *member) { member->Name = Name; }}, Ref);
}
