#pragma once

// Where the server keeps the reports of a form class: one named blob per report.

#include <QByteArray>
#include <QByteArrayList>

class TMConnect;

// "TLVReport": the middle part of the names under which a form class's reports are kept.
inline constexpr char ReportKeyPart[] = "TLVReport";
// The prefix of the named blobs holding a class's reports: "<Class>.TLVReport.".
inline QByteArray FormReportPrefix(const QByteArray &ClassName) { return ClassName + '.' + ReportKeyPart + '.'; }
// The named blob of one report: "<Class>.TLVReport.<Report>".
inline QByteArray FormReportKey(const QByteArray &ClassName, const QByteArray &Report)
{
    return FormReportPrefix(ClassName) + Report;
}

// The names of the reports the server keeps for a form class, in the server's order: the named
// blobs whose names begin with FormReportPrefix, each less that prefix. One $o(^BLOB(...)) per
// name, starting from the prefix itself.
QByteArrayList ListFormReports(TMConnect &Connection, const QByteArray &ClassName);
