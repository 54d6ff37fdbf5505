#pragma once

// Named blobs for library code that writes them itself (the project class, the seed), in the
// layout of the listener's blob labels (blobroutines.cpp): ^BLOB(name,id) indexes the blobs
// created under a name, and a named blob is the first id found there.

#include <QByteArray>

#include <optional>

namespace devserver {

class Store;

namespace library {

// Raw bytes per block of a blob this code writes.
constexpr int NamedBlobBlockSize = 2048;

// The first id under ^BLOB(name) in the namespace, nullopt when there is none.
std::optional<QByteArray> namedBlobId(Store &store, const QByteArray &nameSpace, const QByteArray &name);
// Replaces the blocks of the named blob with data, creating the blob when the name has none.
void writeNamedBlob(Store &store, const QByteArray &nameSpace, const QByteArray &name, const QByteArray &data);
// Deletes every blob created under name.
void deleteNamedBlobs(Store &store, const QByteArray &nameSpace, const QByteArray &name);

// The content of blob id (its blocks joined); nullopt when there is no such blob or its blocks
// are stored compressed.
std::optional<QByteArray> blobContent(Store &store, const QByteArray &nameSpace, const QByteArray &id);
// Appends data to blob id in blocks of NamedBlobBlockSize; false when there is no such blob or
// its blocks are stored compressed.
bool appendBlobContent(Store &store, const QByteArray &nameSpace, const QByteArray &id, const QByteArray &data);

} // namespace library
} // namespace devserver
