#pragma once

// What the studio asks of the machine it runs on: version texts, a log file line, the tick
// count, a console program, the login name.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>
#include <QString>
#include <QStringList>

// ---- Environment

// The ten version lines "Key=value" ("CompanyName", "FileDescription", "FileVersion",
// "InternalName", "LegalCopyright", "LegalTradeMarks", "OriginalFileName", "ProductName",
// "ProductVersion", "Comments"; keys without a value are left out) from the application's name,
// version and organisation. False, with an empty list, while no application version is set.
bool GetVersionInfoStrings(QStringList &list);
// Appends line and a line break to the file, creating it when missing. Raises ETolvanUserError
// when the file cannot be written.
void AppendLineToFile(const QString &fileName, const QByteArray &line);
// Milliseconds of the monotonic clock, wrapping at 32 bits.
quint32 TickCount();
QString TickCountText();
// Runs program with its arguments (never through a shell) in the root folder, with no input,
// and returns standard output and standard error together in output. Waits for the end
// (timeoutMs < 0: without limit; a program still running at the limit is killed). A program that
// cannot be started leaves output empty.
void RunConsoleCommand(const QString &program, const QStringList &arguments, QByteArray &output, int timeoutMs = -1);
// The login name of the user running the studio, from the system's user database; empty when
// the user has no entry there.
QString CurrentLoginName();
