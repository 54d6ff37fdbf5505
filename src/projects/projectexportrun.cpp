/*
 * Writes the chosen items of an open project to a .kpf or .xml file, picking the writer by the
 * file name's extension. RunProjectExport drives it: a kpf export goes straight from the job's
 * lists to ExportKpf, while an XML export first builds a reduced project copy and is framed by
 * calls to the project's PreExport and PostExport functions. Both write into one QSaveFile, so the
 * target changes only at the commit near the end. Problems with the pre/post routine end up as log
 * lines, whereas a bad file name, an unknown class in an XML export with data or a failed write
 * raises ETolvanUserError.
 */
#include "projects/projectexportrun.h"

#include "classmodel/cacheclass.h"
#include "classmodel/cdlwriter.h"
#include "connection/cacheroutine.h"
#include "connection/helpers.h"
#include "connection/mconnect.h"
#include "connection/notifier.h"
#include "listcodec/tolvanerror.h"
#include "projects/kpftransfer.h"
#include "projects/projectnames.h"
#include "projects/tolvanproject.h"
#include "projects/xmlelement.h"
#include "projects/xmlproject.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

QString ExportFormatOf(const QString &fileName)
{
    // Only the part after the last dot counts and it is lowered first: "shop.v2.XML" gives ".xml",
    // "shop.txt" gives an empty text. RunProjectExport relies on the lower case when it compares
    // formats.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    return suffix == QLatin1String("kpf") || suffix == QLatin1String("xml") ? u'.' + suffix : QString();
}

QString ExportFileNameProblem(const QString &fileName)
{
    // Trimming serves this test alone; the name itself is used with its blanks.
    if (fileName.trimmed().isEmpty())
        return QStringLiteral("You need define filename!");
    if (ExportFormatOf(fileName).isEmpty())
        return QStringLiteral("The file name \"%1\" must end in \".xml\" or \".kpf\".").arg(fileName);
    return {};
}

namespace {

QByteArray WithoutExtension(const QByteArray &name)
{
    // Only the last dot is cut at, so "Build.Main.MAC" gives "Build.Main".
    const qsizetype dot = name.lastIndexOf('.');
    return dot < 0 ? name : name.left(dot);
}

// Why the project's pre/post routine cannot be called; empty when it can.
QString PrePostProblem(const TTolvanProject &project, const std::function<bool(const QByteArray &)> &routineExists)
{
    const QByteArray &routine = project.PrePostRoutine;
    // Naming a routine in the settings is not enough: it must also be among the project's
    // routines.
    if (routine.isEmpty() || !project.FindRoutine(routine))
        return QStringLiteral("Pre-post routine is not specified.");
    // The name goes unquoted into the expression sent to the server, so the grammar check must
    // come before any call is built from it.
    if (!IsValidProjectActionRoutine(routine))
        return QStringLiteral("Pre-post routine \"%1\" is not a valid routine name; it was not called.")
            .arg(XmlTextOf(routine));
    // The lookup comes last, after the checks that need no callback; a job without RoutineExists
    // counts as not having the routine.
    if (!routineExists || !routineExists(routine))
        return QStringLiteral("Pre-post routine is not specified.");
    return {};
}

// The project copy that an XML export writes: the settings, the string tables and the chosen
// items of the open project.
void CopyChosen(const TTolvanProject &from, const TProjectExportJob &job, TTolvanProject &to)
{
    to.Name = from.Name;
    to.HelpFile = from.HelpFile;
    to.AppTitle = from.AppTitle;
    to.MainForm = from.MainForm;
    to.MainIcon = from.MainIcon;
    to.MainLocale = from.MainLocale;
    to.AppLogo = from.AppLogo;
    to.AppLogoTime = from.AppLogoTime;
    to.RunSingleCopy = from.RunSingleCopy;
    to.PrePostRoutine = from.PrePostRoutine;
    to.HookRoutine = from.HookRoutine;
    to.AUTO = from.AUTO;
    // String tables are not selectable in the job, so all of them go along.
    for (const auto &table : from.StringTables)
        to.StringTables.Add()->Assign(*table);
    for (const QByteArray &line : job.ClassLines) {
        const QByteArray name = line.left(line.indexOf('='));
        if (const auto *item = from.FindClass(name))
            to.AddClass(name)->Assign(*item);
    }
    // Looks each name up in the open project and adds a filled item to the copy; names the project
    // does not have are skipped without a message.
    const auto copy = [](const auto &find, const auto &add, const QList<QByteArray> &names) {
        for (const QByteArray &name : names)
            if (const auto *item = find(name))
                add(name)->Assign(*item);
    };
    copy([&](const QByteArray &n) { return from.FindRoutine(n); }, [&](const QByteArray &n) { return to.AddRoutine(n); },
         job.Routines);
    copy([&](const QByteArray &n) { return from.FindInclude(n); }, [&](const QByteArray &n) { return to.AddInclude(n); },
         job.Includes);
    copy([&](const QByteArray &n) { return from.FindGlobal(n); }, [&](const QByteArray &n) { return to.AddGlobal(n); },
         job.Globals);
    copy([&](const QByteArray &n) { return from.FindCSP(n); }, [&](const QByteArray &n) { return to.AddCSP(n); },
         job.CSPs);
    for (const QByteArray &name : job.Pictures) {
        // The extension only decides which collection is searched first. A "logo.ico" kept among
        // the images is missed by the icon lookup, found by the second one and added to the copy's
        // images, so it stays in the collection it came from.
        const bool icon = name.toLower().endsWith(".ico");
        if (const TImageItem *item = icon ? from.FindIcon(name) : from.FindImage(name))
            (icon ? to.AddIcon(name) : to.AddImage(name))->Assign(*item);
        else if (const TImageItem *other = icon ? from.FindImage(name) : from.FindIcon(name))
            (icon ? to.AddImage(name) : to.AddIcon(name))->Assign(*other);
    }
}

TCacheClass &ClassOf(const TProjectExportJob &job, const QByteArray &name)
{
    // The class stays owned by whoever serves FindClass; callers here only borrow it. An unset
    // FindClass is treated like an unknown class.
    TCacheClass *cls = job.FindClass ? job.FindClass(name) : nullptr;
    if (!cls)
        throw ETolvanUserError(QStringLiteral("Class '%1' not found!").arg(XmlTextOf(name)));
    return *cls;
}

void ExportAsKpf(QIODevice &file, TMConnect &connection, const TTolvanProject &project,
                 const TProjectExportJob &job, TNotifier &notifier)
{
    // The class text is written for the version of the connected server.
    TFixedCDLVersions versions(TServerVersion{connection.GetServerVersion(), 0}, connection.GetServerVersion());
    ExportKpf(file, connection, project.Name, job.Pictures, job.ClassLines,
              [&](const QByteArray &name) -> std::optional<QByteArray> {
                  TCacheClass *cls = job.FindClass ? job.FindClass(name) : nullptr;
                  // An unknown class is reported to ExportKpf as having no text, unlike the XML
                  // path, where ClassOf raises.
                  if (!cls)
                      return std::nullopt;
                  TCDLLines lines;
                  TCDLWriter(versions).SaveToCDL(*cls, lines);
                  QByteArray text;
                  // Each line gets its own line end, the last one too: "A" and "B" become
                  // "A\r\nB\r\n".
                  for (const QByteArray &line : lines)
                      text += line + "\r\n";
                  return text;
              },
              notifier);
}

} // namespace

QStringList RunPrePostExport(TMConnect &connection, const TTolvanProject &project, bool post,
                             const std::function<bool(const QByteArray &)> &routineExists)
{
    // The pre-export call has already logged the problem, so the post-export call stays silent
    // rather than repeating it.
    if (const QString problem = PrePostProblem(project, routineExists); !problem.isEmpty())
        return post ? QStringList() : QStringList{problem};
    // For project Shop with routine Build.MAC this gives $$PreExport^Build("Shop"). The project
    // name stands inside a string literal of the server's language, which is why it passes through
    // DoubleQuotes.
    const QByteArray expression = (post ? "$$PostExport^" : "$$PreExport^") + WithoutExtension(project.PrePostRoutine)
        + "(\"" + DoubleQuotes(project.Name) + "\")";
    QStringList lines{post ? QStringLiteral("Runing post-export method...") : QStringLiteral("Runing pre-export method..."),
                      QStringLiteral("w ") + XmlTextOf(expression)};
    // An ETolvanException from the routine becomes a log line, so a failing PreExport does not
    // stop the export.
    try {
        lines << XmlTextOf(connection.GetValue(expression));
    } catch (const ETolvanException &e) {
        lines << QStringLiteral("Error while runing command.\r\nMessage:") + e.message();
    }
    // The blank line sets the pre-export block apart from the post-export lines that follow in the
    // same log.
    if (!post)
        lines << QString();
    return lines;
}

bool RunProjectExport(TMConnect &connection, const TTolvanProject &project, const TProjectExportJob &job,
                      TNotifier &notifier)
{
    const QString format = ExportFormatOf(job.FileName);
    if (format.isEmpty())
        throw ETolvanUserError(ExportFileNameProblem(job.FileName));
    // QSaveFile collects the output in a temporary file and drops it when destroyed without a
    // commit. Leaving by return or exception before the commit below therefore keeps the old
    // target.
    QSaveFile file(job.FileName);
    if (!file.open(QIODevice::WriteOnly))
        throw ETolvanUserError(QStringLiteral("Cannot write the file \"%1\": %2").arg(job.FileName, file.errorString()));
    const auto log = [&](const QStringList &lines) {
        for (const QString &line : lines)
            if (job.OnPrePostLine)
                job.OnPrePostLine(line);
    };
    const bool prePost = format == QLatin1String(".xml");
    if (format == QLatin1String(".kpf")) {
        ExportAsKpf(file, connection, project, job, notifier);
    } else {
        const QByteArray &routine = project.PrePostRoutine;
        // An unusable routine is not compiled; RunPrePostExport makes the same check again and
        // supplies the message.
        if (PrePostProblem(project, job.RoutineExists).isEmpty()) {
            notifier.status(QStringLiteral("Compiling pre-post routine..."));
            TCacheRoutine::Compile(connection, routine);
            if (!TCacheRoutine::Exists(connection, routine)
                && !notifier.ask(QStringLiteral("Pre-post routine \"%1\" is not compiled successfully.\r\n"
                                                "Do you wish to continue import process?")
                                     .arg(XmlTextOf(routine)))) {
                notifier.status(QStringLiteral("The export was stopped; the file was not written."));
                return false;
            }
        }
        notifier.status(QStringLiteral("Process pre-post actions..."));
        // PreExport runs before the copy is taken and before the items are written, so its effects
        // on the server precede the export.
        log(RunPrePostExport(connection, project, false, job.RoutineExists));
        // Reducing a copy to the chosen items leaves the open project untouched.
        TTolvanProject copy(nullptr, project.Name, project.HasProjectClass);
        CopyChosen(project, job, copy);
        TXmlProjectExport options;
        options.WithData = !job.WithoutData;
        // The options hold plain pointers, so the classes must stay alive until ExportXmlProject
        // returns. With WithoutData set, no class is fetched here.
        if (options.WithData)
            for (const auto &item : copy.Classes)
                options.Classes.append(&ClassOf(job, item->Name));
        notifier.status(QStringLiteral("Export project items..."));
        ExportXmlProject(file, connection, copy, options, notifier);
    }
    // This is the point where the target is replaced; errors met while writing can also surface
    // here.
    if (!file.commit())
        throw ETolvanUserError(QStringLiteral("Cannot write the file \"%1\": %2").arg(job.FileName, file.errorString()));
    // PostExport runs once the new file is in place. An error it raises is only logged, and the
    // export still answers true.
    if (prePost) {
        notifier.status(QStringLiteral("Process pre-post actions..."));
        log(RunPrePostExport(connection, project, true, job.RoutineExists));
    }
    notifier.status(QStringLiteral("Project was exported successfully!"));
    return true;
}
