#pragma once

// A class of many members in the proportions of a large persistent class: half properties, three
// tenths methods of ten lines, a tenth class parameters, and indices and queries in the rest. Used
// by the tests and the benchmark of a class's load at different sizes.

#include "classmodel/cacheclass.h"

namespace testsupport {

inline void FillWideClass(TCacheClass &c, const QByteArray &name, int members)
{
    c.SetName(name);
    c.Super = "%Persistent";
    c.Description = "A class of " + QByteArray::number(members) + " members";
    const int properties = members / 2, methods = members * 3 / 10, parameters = members / 10;
    const int indices = (members - properties - methods - parameters) / 2;
    const int queries = members - properties - methods - parameters - indices;
    for (int i = 0; i < properties; ++i) {
        TCacheProperty *p = c.AddProperty("P" + QByteArray::number(i));
        p->Type = i % 2 ? "%String" : "%Integer";
        p->Description = "property " + QByteArray::number(i);
        if (i % 4 == 0)
            p->Parameters = {"MAXLEN=" + QByteArray::number(i + 10)};
    }
    for (int i = 0; i < methods; ++i) {
        TCacheMethod *m = c.AddMethod("M" + QByteArray::number(i));
        m->FormalSpec = "a,b";
        for (int line = 0; line < 10; ++line)
            m->Code.append(" s x(" + QByteArray::number(line) + ")=\"" + QByteArray(40, 'v') + "\"");
    }
    for (int i = 0; i < parameters; ++i)
        c.AddParameter("PARAM" + QByteArray::number(i))->Default = QByteArray::number(i);
    for (int i = 0; i < indices; ++i)
        c.AddIndex("I" + QByteArray::number(i))->Properties = "P" + QByteArray::number(i);
    for (int i = 0; i < queries; ++i) {
        TCacheQuery *q = c.AddQuery("Q" + QByteArray::number(i));
        q->Type = "%SQLQuery";
        q->SqlQuery = "SELECT P1 FROM " + name;
    }
}

} // namespace testsupport
