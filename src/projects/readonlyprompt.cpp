/*
 * Checks a file's owner write permission before it is overwritten; a missing callback counts as a
 * refusal, and a failed permission change also answers false.
 */
#include "projects/readonlyprompt.h"

#include <QFile>
#include <QFileInfo>

bool ConfirmOverwriteReadOnly(const QString &fileName, const std::function<bool(const QString &question)> &ask)
{
    const QFileInfo info(fileName);
    if (!info.exists() || info.permission(QFileDevice::WriteOwner))
        return true;
    if (!ask || !ask(QStringLiteral("File '%1' marked as\r\nread-only. Overwrite it anyway?").arg(fileName)))
        return false;
    return QFile::setPermissions(fileName, info.permissions() | QFileDevice::WriteOwner);
}
