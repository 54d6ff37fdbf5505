#pragma once

// Class definition files (".kcf") and form definition files (".kff"): the raw contents of a
// transfer blob into which the server's routine %ZGLEXIM exported a class's stored definition
// (kcf), or a form class's definition with its design blob and its report blobs (kff). The studio
// never looks inside; it reads the blob's listing of root references to learn what a file holds.
//
// A kff file holds, per class C: ^oddDEF("C"), which holds the design the studio saved (the
// DesignDefinition method); the name entry ^BLOB("C") and the blob ^BLOB(D) of a design blob
// when the server has one; and per report R the name entry ^BLOB("C.TLVReport.R") and the blob
// ^BLOB(E). A class with neither a stored design nor a design blob is no form class.
// On import the blobs arrive under new ids and keep their names: everything is restored aside
// first, and only when all of a class arrived are the names pointed at the new blobs, the old
// blobs deleted and the class's definition replaced, so a failed import keeps what was there.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class TMConnect;

enum class TDefinitionFile { Class, Form };

// The kind by the file's extension (letter case ignored); nullopt for any other extension.
std::optional<TDefinitionFile> DefinitionFileOf(const QString &fileName);
// ".kcf" or ".kff".
QString DefinitionFileExtension(TDefinitionFile kind);

// The report names of a form class; empty function: ListFormReports (classmodel/formreports.h),
// the reports whose blobs are stored under the class's report prefix.
using TReportNames = std::function<QByteArrayList(const QByteArray &className)>;

// The file contents for one class. ETolvanUserError "Error while exporting class!", "Class '%s'
// not found", "%s is not valid form class." or "Can't find data for '%s' report!"; the transfer
// blob is deleted in every case.
QByteArray ExportDefinition(TMConnect &connection, TDefinitionFile kind, const QByteArray &className,
                            const TReportNames &reportNames = {});
// ExportDefinition written to fileName, which is replaced only once everything was written: after
// any failure (raised as ETolvanUserError) an existing file is unchanged.
void ExportDefinitionFile(TMConnect &connection, TDefinitionFile kind, const QByteArray &className,
                          const QString &fileName, const TReportNames &reportNames = {});

// The classes a listing names, in order. Only ^oddDEF("C") roots (kcf), or those and ^BLOB roots
// (ids, or the names "C" and "C.TLVReport.<R>" of a class C listed) (kff), of classes not named
// with '%' are allowed; any other root raises ETolvanUserError naming it.
QByteArrayList DefinitionClasses(const QList<QByteArray> &roots, TDefinitionFile kind);

struct TDefinitionImport
{
    QByteArrayList Classes; // what the file holds
    QByteArrayList Imported; // what was restored, in order
    QStringList Errors; // one line per class that was not
};

// Restores the classes of a file's contents that accept takes (all when unset). A listing that
// DefinitionClasses refuses raises before anything is restored; a class that fails is a line in
// Errors and leaves what the server held before.
TDefinitionImport ImportDefinition(TMConnect &connection, TDefinitionFile kind, const QByteArray &contents,
                                   const std::function<bool(const QByteArray &className)> &accept = {});
