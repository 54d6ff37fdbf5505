#include "devserver/library/fileroot.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace devserver::files {

namespace {

// The path, with every symbolic link on it followed (dangling ones included), must stay inside
// the root: a link placed under the root cannot lead out of it, not even to a file that does
// not exist yet and would be created there.
bool staysInside(const QString &canonicalRoot, const QString &local, int links = 0)
{
    if (links > 32)
        return false; // a loop of links
    auto inside = [&canonicalRoot](const QString &path) {
        return path == canonicalRoot || path.startsWith(canonicalRoot + '/');
    };
    // Walk up to the nearest component that is there: an existing entry or a link, whether
    // its target exists or not.
    QString probe = local;
    QString rest;
    for (;;) {
        const QFileInfo info(probe);
        if (info.isSymLink()) {
            if (info.exists())
                return inside(info.canonicalFilePath());
            // Dangling: check where it points, with the part below it appended.
            const QString target = QDir::cleanPath(info.symLinkTarget() + rest);
            return staysInside(canonicalRoot, target, links + 1);
        }
        if (info.exists())
            return inside(info.canonicalFilePath());
        const QString parent = info.path();
        if (parent == probe)
            return false;
        rest = probe.mid(parent.size() == 1 ? 0 : parent.size()) + rest;
        probe = parent;
    }
}

} // namespace

std::optional<ServerPath> resolve(const QString &root, const QByteArray &path)
{
    if (root.isEmpty() || path.contains('\0'))
        return std::nullopt;
    const QString cleanRoot = QDir::cleanPath(QDir(root).absolutePath());
    QString p = QString::fromLatin1(path);
    p.replace('\\', '/');
    QString relative;
    if (p.size() >= 2 && p[1] == ':' && p[0].isLetter()) {
        if (p[0].toUpper() != 'C')
            return std::nullopt;
        relative = p.mid(2);
    } else if (p.startsWith('/')) {
        if (p != cleanRoot && !p.startsWith(cleanRoot + '/'))
            return std::nullopt;
        relative = p.mid(cleanRoot.size());
    } else if (!p.isEmpty()) {
        // A relative name lies in the server's one working folder.
        relative = QString::fromLatin1(WorkingFolder) + '/' + p;
    }
    QStringList parts;
    for (const QString &part : relative.split('/', Qt::SkipEmptyParts)) {
        if (part == QLatin1String(".."))
            return std::nullopt;
        if (part != QLatin1String("."))
            parts.append(part);
    }
    ServerPath result;
    result.local = parts.isEmpty() ? cleanRoot : cleanRoot + '/' + parts.join('/');
    result.windows = "C:\\" + parts.join('\\').toLatin1();
    const QString canonicalRoot = QFileInfo(cleanRoot).canonicalFilePath();
    // A root that does not exist yet holds no links.
    if (!canonicalRoot.isEmpty() && !staysInside(canonicalRoot, result.local))
        return std::nullopt;
    return result;
}

int clearUploadLeftovers(const QString &root)
{
    // The working folder as requests reach it: not when a link leads it out of the root.
    const auto work = resolve(root, QByteArray("C:\\") + WorkingFolder);
    if (!work)
        return 0;
    static const QRegularExpression upload(QStringLiteral("^TmpFile[0-9A-Fa-f]{32}\\.xml$"));
    int deleted = 0;
    const QDir folder(work->local);
    for (const QString &name : folder.entryList(QDir::Files | QDir::NoSymLinks | QDir::Hidden))
        if (upload.match(name).hasMatch() && QFile::remove(folder.filePath(name)))
            ++deleted;
    return deleted;
}

} // namespace devserver::files
