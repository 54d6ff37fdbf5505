/*
 * Reads and writes the two viewer limits as integers in the settings file.
 */
#include "mainwindow/dialogs/globalviewerlimits.h"

#include "platform/settingsfile.h"

#include <QSettings>

namespace {

const QString kGroup = QStringLiteral("GlobalViewer");

// A missing value or a text such as "abc" fails the conversion and gives the fallback, here the
// member's own default of 40 or 200.
int ReadInt(QSettings &settings, const QString &name, int fallback)
{
    bool ok = false;
    const int value = settings.value(SettingsKey(kGroup, name)).toInt(&ok);
    return ok ? value : fallback;
}

} // namespace

TGlobalViewerLimits TGlobalViewerLimits::Read()
{
    TGlobalViewerLimits limits;
    const auto settings = OpenSettingsFile();
    limits.FetchTimes = ReadInt(*settings, QStringLiteral("FetchTimes"), limits.FetchTimes);
    limits.MaxLen = ReadInt(*settings, QStringLiteral("MaxLen"), limits.MaxLen);
    return limits;
}

void TGlobalViewerLimits::Write() const
{
    const auto settings = OpenSettingsFile();
    settings->setValue(SettingsKey(kGroup, QStringLiteral("FetchTimes")), FetchTimes);
    settings->setValue(SettingsKey(kGroup, QStringLiteral("MaxLen")), MaxLen);
    // Writes the pending changes out at once instead of leaving that to a later moment.
    settings->sync();
}
