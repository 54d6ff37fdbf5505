/*
 * Keeps one folder in the settings between uses: KeepExportFolder writes it and ExportFolder reads
 * it back as stored.
 */
#include "projects/exportfolder.h"

#include "connection/vregistry.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kEximPath = QStringLiteral("EXIMPath");

} // namespace

QString ExportFolder(const TVRegistry &settings)
{
    const QString folder = settings.ReadValue(kEximPath).toString();
    return folder.isEmpty() ? QDir::homePath() : folder;
}

void KeepExportFolder(TVRegistry &settings, const QString &folder)
{
    // Resolves a relative folder against the current directory now, before that can change.
    const QString clean = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    settings.WriteValue(kEximPath, QDir::toNativeSeparators(clean) + QDir::separator());
}
