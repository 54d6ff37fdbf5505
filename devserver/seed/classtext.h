#pragma once

// Class definitions written as indented text, the form the seeded classes are kept in:
//
//   class Demo.Person
//     Super = %Persistent
//     property Name
//       Type = %String
//       P MAXLEN = 80
//     method Greet
//       | q "Hello"
//
// A line "<kind> <name>" opens a definition inside the one above it (class, property, method,
// parameter, query, index, foreignkey, trigger, xdata, projection, udltext, storage, data,
// value, storageindex, sqlmap, mapdata, rowidspec, subscript, invalidcondition, accessvar);
// "Keyword = value" sets a keyword, "P NAME = value" a parameter, and "| text" appends a line
// to the definition's stream (a method's implementation, an XData's data, a UDL text's content).

#include <QByteArray>
#include <QList>

namespace devserver {

class Store;

class ClassText
{
public:
    // Writes the classes of the text into ^oddDEF of the namespace, with the keywords of
    // `common` ("System = 1") added to every class. Returns the class names; throws
    // std::runtime_error on a line it cannot read.
    static QList<QByteArray> write(Store &store, const QByteArray &nameSpace, const QByteArray &text,
                                   const QList<QPair<QByteArray, QByteArray>> &common = {});
};

} // namespace devserver
