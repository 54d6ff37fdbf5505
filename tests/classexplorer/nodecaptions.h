#pragma once

// The captions of a class explorer node's children, in the order the tree keeps them.

#include "editors/classexplorer/classtree.h"

#include <QByteArrayList>

namespace testsupport {

inline QByteArrayList ChildCaptions(const TClassNode *node)
{
    QByteArrayList out;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        out.append(node->Child(i)->Text);
    return out;
}

// The same with "^" after each inherited member.
inline QByteArrayList MarkedChildCaptions(const TClassNode *node)
{
    QByteArrayList out;
    for (int i = 0; node && i < node->ChildCount(); ++i)
        out.append(node->Child(i)->Text + (node->Child(i)->Data.Inherited ? "^" : ""));
    return out;
}

} // namespace testsupport
