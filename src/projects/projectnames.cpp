/*
 * Decides which names may enter a project. The IsValid functions answer yes or no, and the
 * matching Check functions turn a no into an ETolvanUserError through Refuse, so both forms follow
 * one rule.
 */
#include "projects/projectnames.h"

#include "connection/servernames.h"
#include "listcodec/tolvanerror.h"

namespace {

bool HasRoutineBase(const QByteArray &name, std::initializer_list<const char *> extensions)
{
    // The first matching extension decides: "Build.MAC" is judged by "Build". The match is
    // case-sensitive, so "Build.mac" fails.
    for (const char *ext : extensions)
        if (name.endsWith(ext))
            return IsValidRoutineName(name.left(name.size() - qsizetype(qstrlen(ext))));
    return false;
}

[[noreturn]] void Refuse(const char *what, const QByteArray &name)
{
    throw ETolvanUserError(
        QStringLiteral("'%1' is not a valid %2 name; it was not added.").arg(PrintableServerName(name), QLatin1String(what)));
}

} // namespace

bool IsValidProjectRoutineName(const QByteArray &name)
{
    return HasRoutineBase(name, {".MAC", ".INT", ".BAS", ".INC"});
}

bool IsValidProjectActionRoutine(const QByteArray &name) { return HasRoutineBase(name, {".MAC", ".INT", ".BAS"}); }

bool IsValidProjectGlobal(const QByteArray &name) { return name.startsWith('^') && IsValidGlobalReference(name); }

bool IsValidCspUrl(const QByteArray &url)
{
    // Two dots in a row are refused anywhere, even inside a name such as "/a..b".
    if (!url.startsWith('/') || url.contains("..") || url.contains('\\'))
        return false;
    for (const char c : url)
        if (uchar(c) < 0x20 || uchar(c) == 0x7F)
            return false;
    return true;
}

QByteArray ProjectGlobalName(const QByteArray &picked)
{
    if (picked.isEmpty() || picked == "^")
        return {};
    // "Data" becomes "^Data", and "^Data" stays as it is.
    return picked.startsWith('^') ? picked : '^' + picked;
}

void CheckProjectRoutineName(const QByteArray &name)
{
    if (!IsValidProjectRoutineName(name))
        Refuse("routine", name);
}

void CheckProjectActionRoutine(const QByteArray &name)
{
    if (!IsValidProjectActionRoutine(name))
        Refuse("project routine", name);
}

void CheckProjectGlobal(const QByteArray &name)
{
    if (!IsValidProjectGlobal(name))
        Refuse("global", name);
}

void CheckCspUrl(const QByteArray &url)
{
    if (!IsValidCspUrl(url))
        Refuse("CSP page", url);
}
