/*
 * Builds ObjectScript calls as text and sends them over the connection to carry globals through a
 * blob on the server. Code run inside WithTransferBlob receives the id that TransferBlobRoots and
 * RestoreAside write into their calls. To replace a node, TransferScratch names a scratch node,
 * RestoreAside fills it and ReplaceFromScratch swaps it in, so the stored node is touched only
 * after the restore has succeeded.
 */
#include "projects/transferblob.h"

#include "connection/mconnect.h"
#include "connection/objectscriptstring.h"
#include "listcodec/cachelist.h"
#include "listcodec/tolvanerror.h"

#include <algorithm>

namespace {

const QByteArray TransferBlobName = "EXIMBLOB";

} // namespace

void WithTransferBlob(TMConnect &connection, const char *failure, const std::function<void(const QByteArray &id)> &work)
{
    const qint32 id = connection.CreateBlob(TransferBlobName);
    if (id <= 0)
        throw ETolvanUserError(QString::fromLatin1(failure));
    try {
        work(QByteArray::number(id));
    } catch (const std::exception &) {
        // The blob can be deleted only while connected; either way the exception from work is
        // passed on.
        if (connection.Active())
            connection.DeleteBlob(id);
        throw;
    }
    connection.DeleteBlob(id);
}

QByteArray StringLiteral(const QByteArray &text) { return '"' + DoubleQuotes(text) + '"'; }

QList<QByteArray> TransferBlobRoots(TMConnect &connection, const QByteArray &id)
{
    const TCacheList roots(connection.GetValue("$$ListBLOB^%ZGLEXIM(" + id + ')'));
    QList<QByteArray> list;
    for (int k = 1; k <= roots.Count(); ++k)
        list.append(roots.Item(k));
    return list;
}

QByteArray TransferScratch(TMConnect &connection, const QByteArray &global, const QByteArray &slot, const char *failure)
{
    const QByteArray job = connection.GetValue("$j");
    // Digits only, at most 20, because the number goes into the reference unquoted: job 1234 and
    // slot x give global(1234,"x").
    if (job.isEmpty() || job.size() > 20 || !std::all_of(job.begin(), job.end(), [](char c) { return c >= '0' && c <= '9'; }))
        throw ETolvanUserError(QString::fromLatin1(failure));
    return global + '(' + job + ',' + StringLiteral(slot) + ')';
}

void RestoreAside(TMConnect &connection, const QByteArray &id, const QByteArray &reference,
                  const QByteArray &scratch, const char *failure)
{
    // Killed first so that nodes left by an earlier run cannot mix with the restored ones.
    connection.KillVar(scratch);
    try {
        const QByteArray count = connection.GetValue("$$ImportFromBLOB^%ZGLEXIM(" + id + ',' + StringLiteral(reference)
                                                     + ',' + StringLiteral(scratch) + ')');
        // toInt gives 0 for empty or non-numeric text, so such a reply also counts as nothing
        // restored.
        if (count.toInt() < 1)
            throw ETolvanUserError(QString::fromLatin1(failure));
    } catch (const std::exception &) {
        if (connection.Active())
            connection.KillVarRaw(scratch);
        throw;
    }
}

void ReplaceFromScratch(TMConnect &connection, const QByteArray &reference, const QByteArray &scratch)
{
    // The kill precedes the merge because a merge alone would keep old subnodes that the restored
    // data lacks.
    connection.Execute("k " + reference + " m " + reference + '=' + scratch + " k " + scratch);
}
