#pragma once

// One traits record per member kind, so that a test written once runs over every kind.

#include "classmodel/cacheclass.h"
#include "modelsamples.h"

template <class T>
struct Member;

#define KESTRIN_MEMBER_TRAITS(Type, Suffix, ListField, KindValue, OwnerNamedValue, SampleFn)                           \
    template <>                                                                                                        \
    struct Member<Type>                                                                                                \
    {                                                                                                                  \
        static constexpr TClassNodeKind Kind = KindValue;                                                              \
        /* Add fills ClassName with the class's Name */                                                                \
        static constexpr bool OwnerNamed = OwnerNamedValue;                                                            \
        static TOwnedList<Type> &List(TCacheClass &c) { return c.ListField; }                                          \
        static Type *Add(TCacheClass &c, const QByteArray &n) { return c.Add##Suffix(n); }                             \
        static int IndexOf(const TCacheClass &c, const QByteArray &n) { return c.IndexOf##Suffix(n); }                 \
        static Type *Get(TCacheClass &c, const QByteArray &n) { return c.Get##Suffix(n); }                             \
        static void Delete(TCacheClass &c, const QByteArray &n) { c.Delete##Suffix(n); }                               \
        static Type Sample(const QByteArray &n, const QByteArray &owner, const QByteArray &seed)                       \
        {                                                                                                              \
            return samples::SampleFn(n, owner, seed);                                                                  \
        }                                                                                                              \
    };

KESTRIN_MEMBER_TRAITS(TCacheProperty, Property, Properties, ckProperty, true, Property)
KESTRIN_MEMBER_TRAITS(TCacheMethod, Method, Methods, ckMethod, true, Method)
KESTRIN_MEMBER_TRAITS(TCacheQuery, Query, Queries, ckQuery, true, Query)
KESTRIN_MEMBER_TRAITS(TCacheParameter, Parameter, Parameters, ckParameter, true, Parameter)
KESTRIN_MEMBER_TRAITS(TCacheIndex, Index, Indices, ckIndex, true, Index)
KESTRIN_MEMBER_TRAITS(TForeignKey, ForeignKey, ForeignKeys, ckForeignKey, true, ForeignKey)
KESTRIN_MEMBER_TRAITS(TCacheTrigger, Trigger, Triggers, ckSqlTrigger, true, Trigger)
KESTRIN_MEMBER_TRAITS(TCacheXData, XData, XDatas, ckXData, false, XData)
KESTRIN_MEMBER_TRAITS(TCacheProjection, Projection, Projections, ckAny, false, Projection)

#undef KESTRIN_MEMBER_TRAITS
