#pragma once

#include <QByteArray>
#include <QByteArrayList>

class TWorkspace;

// The reports of a form class, as the class's design and the server name them.

// "TLVReport": the middle part of the names under which a form class's reports are kept.
inline constexpr char ReportKeyPart[] = "TLVReport";
// The prefix of the named blobs holding a class's reports: "<Class>.TLVReport.".
inline QByteArray FormReportPrefix(const QByteArray &ClassName) { return ClassName + '.' + ReportKeyPart + '.'; }
// The named blob of one report: "<Class>.TLVReport.<Report>".
inline QByteArray FormReportKey(const QByteArray &ClassName, const QByteArray &Report)
{
    return FormReportPrefix(ClassName) + Report;
}

// Appends the report names of a loaded form class's design to List: for each report component
// its ReportForm value when that is a stored name, an empty name when it holds the report itself.
// ETolvanUserError "Class '<name>' not found!" when the class is not loaded. Optimized is the
// setting "GenerateOptimizedInitialization".
void GetFormReportNames(const TWorkspace &Workspace, const QByteArray &ClassName, bool Optimized,
                        QByteArrayList &List);

class TMConnect;

// The names of the reports the server keeps for a form class, in the server's order: the named
// blobs whose names begin with FormReportPrefix, each less that prefix. One $o(^BLOB(...)) per
// name, starting from the prefix itself.
QByteArrayList ListFormReports(TMConnect &Connection, const QByteArray &ClassName);
// The bytes of one report of a form class kept on the server; empty when there is none.
QByteArray LoadFormReport(TMConnect &Connection, const QByteArray &ClassName, const QByteArray &Report);
