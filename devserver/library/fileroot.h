#pragma once

// Server file paths over the confined file root. The studio names server files in Windows form
// ("C:\csp\user\menu.csp"); they map onto the file root, which stands for drive C:. Relative
// paths lie in the one working folder C:\Work; an absolute POSIX path is accepted only inside
// the root. A ".." component, another drive, or a path that leaves the root through a symbolic
// link is refused.

#include <QByteArray>
#include <QString>

#include <optional>

namespace devserver::files {

// The folder below the root where relative names lie.
constexpr const char *WorkingFolder = "Work";

struct ServerPath
{
    QString local; // absolute path under the root
    QByteArray windows; // "C:\a\b", as the server answers paths
};

// nullopt when the path is refused or the root is not set.
std::optional<ServerPath> resolve(const QString &root, const QByteArray &path);

// Deletes the files the studio's XML imports leave in the working folder when the server stops in
// the middle of one ("TmpFile" and 32 hex digits, ".xml": the studio deletes its file once the
// load request ends, and no job of the last run is left to finish it). Other files are kept.
// Answers how many were deleted.
int clearUploadLeftovers(const QString &root);

} // namespace devserver::files
