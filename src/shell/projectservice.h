#pragma once

#include <QByteArray>
#include <QByteArrayList>

#include <optional>

class TTolvanProject;

// What the project area (projects/view, TProjectArea) offers the others: the open project, the
// items the other areas put into it or take out of it, and its pick list of classes. The areas
// that take it are built before the project area: they hold it through a TServiceLink.
class TProjectService
{
public:
    virtual ~TProjectService() = default;

    // The open project; null when none is open.
    virtual TTolvanProject *CurrentProject() const = 0;
    // The class names of the open project (for the class explorer's project filter); none when
    // no project is open.
    virtual std::optional<QByteArrayList> ProjectClassNames() const = 0;
    // A CSP page named by the CSP area (its URL and server file path).
    virtual void AddCSP(const QByteArray &url, const QByteArray &filePath) = 0;
    // A global deleted on the server leaves the project.
    virtual void GlobalDeleted(const QByteArray &name) = 0;
    // Classes chosen in the class pick list; none when cancelled.
    virtual std::optional<QByteArrayList> PickClasses() = 0;
    // The routine of the node selected in the project tree, empty when that is no routine.
    virtual QByteArray SelectedProjectRoutine() const = 0;
    // The class of the node selected in the project tree (with form, only a form class), empty
    // when that is no such class.
    virtual QByteArray SelectedProjectClass(bool form) const = 0;
    // What Run runs: the open project by its main form (true, the run mode "Project") or the
    // current form.
    virtual bool RunsProject() const = 0;
    // Saves everything and compiles the open project's classes: the compiler's answer.
    // ETolvanUserError "No active project!" without a project.
    virtual bool CompileProject() = 0;
};
