#pragma once

// $system.OBJ.Load(file, flags): loads an XML export document from a file under the file root.
// Its own reader (QXmlStreamReader; a DOCTYPE is refused, the size and the element depth are
// capped) reads the whole document before anything is written:
//   Class    into the dictionary through the definition objects of %Dictionary: a member element
//            into its collection, a child element into the keyword of its name, Parameter
//            children into the parameters of a member that has them, code and data bodies into
//            the definition's streams; members without a SequenceNumber are numbered in
//            document order, each the next after the highest so far (MemberNumbering)
//   Routine  into the routine global of its type (MAC, INT, INC, BAS)
//   CSP      into the folder of the application serving the page (the application attribute and
//            the name, or the name alone when it is the URL), confined as %File is
//   Global   literal references only; the global is replaced by the document's nodes
// An item that would write a system object or the server's working data (a '%' class, routine,
// include file or global, the dictionary, code, blob, project or upload globals, a class whose
// name differs only in case from a defined one; see importguard.h) fails with its reason and the
// rest of the document loads. A document that cannot be read, or an item that does not parse,
// writes nothing. With "c" in the flags the
// classes are compiled and the routines checked. The terminal gets one line per item loaded and
// compiled, one per error, and a closing line with the number of errors.

#include <QByteArray>

namespace devserver {

class Interpreter;

namespace library {

// The number of errors.
int loadXmlFile(Interpreter &interpreter, const QByteArray &fileName, const QByteArray &flags);

} // namespace library
} // namespace devserver
