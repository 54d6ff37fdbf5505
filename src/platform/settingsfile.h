#pragma once

#include <QSettings>
#include <QString>
#include <memory>

// The studio's settings live in one INI file in place of the per-user registry:
// $XDG_CONFIG_HOME/Tolvan Developer/Kestrin.ini. Every reader and writer of settings opens it
// through here, so the place and the format are decided once.

// The registry root under which every key of the studio lives.
inline constexpr const char *KestrinRegistryRoot = "Software\\Tolvan Developer";

// Full path of the settings file, read from the environment at every call so that tests can
// point XDG_CONFIG_HOME at a temporary folder.
QString SettingsFilePath();

// A fresh handle on the settings file. Handles on the same file share Qt's in-process cache,
// so a value written and synced through one is seen by the others.
std::unique_ptr<QSettings> OpenSettingsFile();

// Turns a registry key into a settings group: the root "Software\Tolvan Developer" (any case)
// is the top of the file, the rest becomes a group path with '/' in place of '\'.
// "Software\Tolvan Developer\KVTRNCLI\Aliases" -> "KVTRNCLI/Aliases".
QString RegistryKeyToGroup(const QString &registryKey);

// Joins a group path and a key name into one settings key ("" group -> the key alone).
QString SettingsKey(const QString &group, const QString &name);
