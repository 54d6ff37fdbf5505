#pragma once
// One export of an open project to a local file, as the export wizard runs it, without widgets:
// the target is written through QSaveFile and replaced only when everything was written, so a
// refused question, a failed writer or a server error leaves an existing file byte for byte as
// it was. Around an XML export the project's pre/post-action routine is compiled and its
// PreExport and PostExport functions are called.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class TCacheClass;
class TMConnect;
class TNotifier;
class TTolvanProject;

// The two extensions an export writes: ".kpf" or ".xml" (letter case ignored); empty otherwise.
QString ExportFormatOf(const QString &fileName);
// Why the file step refuses fileName (empty when it does not).
QString ExportFileNameProblem(const QString &fileName);

struct TProjectExportJob
{
    QString FileName;
    bool WithoutData = false;
    // The chosen items: class lines ("name=description"), then names.
    QList<QByteArray> ClassLines;
    QList<QByteArray> Includes;
    QList<QByteArray> Routines;
    QList<QByteArray> Globals;
    QList<QByteArray> CSPs;
    QList<QByteArray> Pictures;
    // A class of the project, loaded when needed; null when the studio does not know it.
    std::function<TCacheClass *(const QByteArray &name)> FindClass;
    // Whether the server holds the routine's source (name with extension).
    std::function<bool(const QByteArray &name)> RoutineExists;
    // One line of the pre/post actions' log.
    std::function<void(const QString &line)> OnPrePostLine;
};

// The pre/post-action routine's lines for project: "Runing pre-export method..." (or post), the
// "w $$PreExport^R(...)" line, and the function's value or the error it raised. Without a usable
// routine (none named, not among the project's routines, not on the server, or a name outside
// the routine grammar) no call is made: the pre-export call gives one line saying so.
QStringList RunPrePostExport(TMConnect &connection, const TTolvanProject &project, bool post,
                             const std::function<bool(const QByteArray &)> &routineExists);

// Writes the export; True when the file was written and replaced. False when the user chose not
// to go on (the file stays as it was). A writer's or the server's failure raises with its
// reason, the file staying as it was.
bool RunProjectExport(TMConnect &connection, const TTolvanProject &project, const TProjectExportJob &job,
                      TNotifier &notifier);
