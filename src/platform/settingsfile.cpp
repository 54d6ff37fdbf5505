#include "platform/settingsfile.h"

#include <QDir>
#include <QStandardPaths>

QString SettingsFilePath()
{
    // GenericConfigLocation honours XDG_CONFIG_HOME and falls back to ~/.config, exactly as a
    // user-scope QSettings would, but without Qt's once-per-process cache of that folder.
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(base).filePath(QStringLiteral("Tolvan Developer/Kestrin.ini"));
}

std::unique_ptr<QSettings> OpenSettingsFile()
{
    return std::make_unique<QSettings>(SettingsFilePath(), QSettings::IniFormat);
}

QString RegistryKeyToGroup(const QString &registryKey)
{
    QString key = registryKey;
    key.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const QString root = QString::fromLatin1(KestrinRegistryRoot).replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (key.compare(root, Qt::CaseInsensitive) == 0)
        return QString();
    if (key.startsWith(root + QLatin1Char('/'), Qt::CaseInsensitive))
        key = key.mid(root.size() + 1);
    // Empty path pieces ("a//b", a trailing '\') would make QSettings see a different group.
    QStringList parts = key.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.join(QLatin1Char('/'));
}

QString SettingsKey(const QString &group, const QString &name)
{
    return group.isEmpty() ? name : group + QLatin1Char('/') + name;
}
