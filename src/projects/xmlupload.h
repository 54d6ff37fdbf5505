#pragma once

// XML import through the server's own loader: the local file's bytes travel into the upload
// global ^import($job,n) in chunks of 100 bytes (each byte as its number, so every byte value
// arrives unchanged), then one terminal request writes them into a new server file of a random
// name, kills the upload global and runs $system.OBJ.Load with the flags "c"; the loader's lines
// are the request's terminal output. The temporary file is deleted afterwards, also when the load
// failed.

#include <QByteArray>
#include <QList>
#include <QString>

class QIODevice;
class TMConnect;

// Bytes per upload chunk.
constexpr int XmlUploadChunk = 100;

// The terminal lines that upload bytes into target($job,n), n = 1, 2, ...: one line
// "  s <target>($job,n)=$c(b1,...,b100)  " per chunk of 100 bytes, the last one shorter; none for
// no bytes.
QList<QByteArray> UploadChunkLines(const QByteArray &bytes, const QByteArray &target);

// Kills target($job), then sends the device's bytes chunk by chunk as the device delivers them. A
// read error or a refused chunk raises (ETolvanUserError or the connection's error) after
// target($job) was killed again, so no chunk is left for the next upload.
void UploadToServer(TMConnect &connection, QIODevice &source, const QByteArray &target);

// A server file name "TmpFile<32 random hex digits>.xml" (relative: it lies in the server's
// working folder).
QByteArray XmlTemporaryFileName();

// The terminal request that writes ^import($job) into the new file `fileName`, kills the upload
// global and loads the file with the flags "c". A file of that name that exists already is not
// opened: the request says so and loads nothing.
QByteArray XmlLoadCommand(const QByteArray &fileName);

// The whole import of a local file: upload, load (its terminal output goes to the connection's
// OnTerminalOutput), delete of the temporary file (also after a failed load), and the closing
// note. A file that cannot be opened raises ETolvanUserError before anything is sent.
void ImportXmlThroughServer(TMConnect &connection, const QString &fileName);
