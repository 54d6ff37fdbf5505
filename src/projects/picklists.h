#pragma once

// What the project's pick lists offer: the rules of their filter boxes and the server walks that
// list the stored projects, the namespace's routines and its globals. No widgets.

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

class TMConnect;

// The filter rule of the pick lists: with an empty filter, names containing '%' are left out;
// with a filter, a name stays when its lower-case form contains the filter's.
bool PickListKeeps(const QByteArray &name, const QString &filter);
// The project list's rule: as above, and with a filter a project also stays when its description
// contains the filter (lower case both).
bool ProjectPickListKeeps(const QByteArray &name, const QByteArray &description, const QString &filter);
// The names of a list that the rule keeps, in order.
QList<QByteArray> FilterPickList(const QList<QByteArray> &names, const QString &filter);

class TPickListSource
{
public:
    explicit TPickListSource(TMConnect &connection) : FConnection(connection) {}

    // Every stored project, in the store's order.
    QList<QByteArray> ProjectNames();
    QByteArray ProjectDescription(const QByteArray &name);
    // The stored projects that ProjectPickListKeeps keeps.
    QList<QByteArray> FilteredProjectNames(const QString &filter);

    // The MAC routines with ".MAC" appended, then the INT routines (kept in ^ROUTINE, Basic ones
    // left out) with ".INT": a routine held as both is offered twice. With a filter, the rule
    // applies to the name before its extension; without one (the list's first showing) every name
    // is offered.
    QList<QByteArray> RoutineNames(const std::optional<QString> &filter = std::nullopt);

    // The globals of the current namespace, each with '^' in front.
    QList<QByteArray> GlobalNames();

private:
    // The first-level subscripts of a global or local, in order.
    QList<QByteArray> Subscripts(const QByteArray &variable);

    TMConnect &FConnection;
};
