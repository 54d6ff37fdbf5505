#pragma once

// Order-preserving keys for subscripted nodes, so that a byte-wise compare of two keys orders
// the nodes as the server collates them: canonical numbers first in numeric order, then strings
// in byte order. Each subscript encodes to a self-delimiting run of bytes, so the key of a node
// is a prefix of the keys of all its descendants, and every descendant key lies below
// key + 0xFF.
//   zero              0x18
//   positive number   0x20, exponent (2 bytes, biased), digits as 1..10, 0x00
//   negative number   0x10, inverted exponent, digits as 10..1, 0xFF
//   string            0x30, bytes with 0x00 escaped as 0x00 0xFF, then 0x00 0x01

#include <QByteArray>
#include <QList>

namespace devserver::collation {

// Appends the encoding of one subscript value (which must not be empty) to key.
void appendSubscript(QByteArray &key, const QByteArray &subscript);
QByteArray encode(const QList<QByteArray> &subscripts);

// Reads the subscript that starts at pos and advances pos past it; false at the end of the
// key or on malformed bytes.
bool decodeNext(const QByteArray &key, int &pos, QByteArray &subscript);
QList<QByteArray> decode(const QByteArray &key);
// Offset where the last subscript of key begins (0 for the empty key).
int lastSubscriptOffset(const QByteArray &key);

// Upper bound of all descendants of key.
inline QByteArray descendantsEnd(const QByteArray &key) { return key + char(0xFF); }
// True when other is key itself or lies below it.
inline bool isSelfOrDescendant(const QByteArray &key, const QByteArray &other) { return other.startsWith(key); }

} // namespace devserver::collation
