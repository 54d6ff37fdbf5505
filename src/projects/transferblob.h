#pragma once

// The scratch blob "EXIMBLOB" through which the transfer routine %ZGLEXIM carries globals between
// a server and a file (project files, class and form definition files), and the restore of one
// exported node aside, so that a failed restore leaves the stored node as it was.

#include <QByteArray>
#include <QList>

#include <functional>

class TMConnect;

// Runs work with a new transfer blob (its id in decimal) and deletes the blob afterwards, also
// when work raises. A blob that cannot be created raises ETolvanUserError with failure.
void WithTransferBlob(TMConnect &connection, const char *failure, const std::function<void(const QByteArray &id)> &work);

// The text as an ObjectScript string literal, its double quotes doubled.
QByteArray StringLiteral(const QByteArray &text);

// The root references the transfer blob holds, in export order ($$ListBLOB^%ZGLEXIM).
QList<QByteArray> TransferBlobRoots(TMConnect &connection, const QByteArray &id);

// The job's scratch node global(job,"slot") with the job number written in (the transfer routine
// evaluates nothing); raises ETolvanUserError with failure when $j is not a number.
QByteArray TransferScratch(TMConnect &connection, const QByteArray &global, const QByteArray &slot, const char *failure);

// Restores the nodes exported from root `reference` into `scratch` (killed first); raises
// ETolvanUserError with failure, the scratch node killed, when nothing was restored.
void RestoreAside(TMConnect &connection, const QByteArray &id, const QByteArray &reference,
                  const QByteArray &scratch, const char *failure);

// Puts what RestoreAside restored in place of `reference` (kill, merge, kill the scratch) in one
// request.
void ReplaceFromScratch(TMConnect &connection, const QByteArray &reference, const QByteArray &scratch);
