#pragma once

// The member lists of a class, each with the word that names its kind in messages, in the order
// the saver writes them. Code that treats every member kind alike walks them here.

#include "cacheclass.h"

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
