#pragma once

// The member lists of a class, each with the word that names its kind in messages, in the order
// the saver writes them. Code that treats every member kind alike walks them here.

#include "cachemembers.h"

#include <type_traits>

template <class Class, class Visit>
void ForEachMemberList(Class &c, Visit &&visit)
{
    visit("projection", c.Projections);
    visit("UDL text", c.UDLTexts);
    visit("property", c.Properties);
    visit("XData", c.XDatas);
    visit("method", c.Methods);
    visit("parameter", c.Parameters);
    visit("query", c.Queries);
    visit("index", c.Indices);
    visit("foreign key", c.ForeignKeys);
    visit("trigger", c.Triggers);
}

// The class's list of records of type T.
template <class T, class Class>
auto &MemberListOf(Class &c)
{
    if constexpr (std::is_same_v<T, TCacheProperty>)
        return c.Properties;
    else if constexpr (std::is_same_v<T, TCacheMethod>)
        return c.Methods;
    else if constexpr (std::is_same_v<T, TCacheParameter>)
        return c.Parameters;
    else if constexpr (std::is_same_v<T, TCacheQuery>)
        return c.Queries;
    else if constexpr (std::is_same_v<T, TCacheIndex>)
        return c.Indices;
    else if constexpr (std::is_same_v<T, TCacheTrigger>)
        return c.Triggers;
    else if constexpr (std::is_same_v<T, TForeignKey>)
        return c.ForeignKeys;
    else if constexpr (std::is_same_v<T, TCacheProjection>)
        return c.Projections;
    else {
        static_assert(std::is_same_v<T, TCacheXData>, "not a member record type");
        return c.XDatas;
    }
}
