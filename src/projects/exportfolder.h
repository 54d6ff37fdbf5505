#pragma once

#include <QString>

class TVRegistry;

// The folder the file exports and imports start in: the last one a file was chosen in (the
// "EXIMPath" setting), and the user's home folder before any, never the folder the studio
// happened to be started from.
QString ExportFolder(const TVRegistry &settings);
// Keeps folder as the next start, absolute and without "." or ".." steps, with a separator at
// its end.
void KeepExportFolder(TVRegistry &settings, const QString &folder);
