#include "devserver/library/fileroot.h"

#include <QDir>
#include <QFileInfo>

namespace devserver::files {

namespace {

// The nearest existing ancestor (or the path itself) must resolve inside the root, so that a
// link placed under the root cannot lead out of it.
bool staysInside(const QString &root, const QString &local)
{
    const QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        return true; // the root does not exist yet: nothing under it can be a link
    QString probe = local;
    while (!QFileInfo::exists(probe)) {
        const QString parent = QFileInfo(probe).path();
        if (parent == probe)
            return false;
        probe = parent;
    }
    const QString canonical = QFileInfo(probe).canonicalFilePath();
    return canonical == canonicalRoot || canonical.startsWith(canonicalRoot + '/');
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
    } else {
        relative = p;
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
    if (!staysInside(cleanRoot, result.local))
        return std::nullopt;
    return result;
}

} // namespace devserver::files
