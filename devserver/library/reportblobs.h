#pragma once

// The reports of a designed form kept as named blobs: when a form class compiles, each report
// component of its design (an object holding a "ReportForm" block of hex data) puts its report's
// bytes into the named blob "<Class>.TLVReport.<Report>", <Report> being the component's "Data"
// value, else its name (the key the form's generated resources use). This stands in for however
// the class server fills these blobs; the studio reads them to open a form's reports.

#include <QByteArray>
#include <QList>
#include <QPair>

namespace devserver {

class Store;

namespace library {

// (report name, bytes) for each report block of a form text's lines, in order.
QList<QPair<QByteArray, QByteArray>> designReports(const QList<QByteArray> &formLines);

// The form text stored in design methods' code: the " ;" lines of DesignDefinition,
// DesignDefinition1, ... (pieces in order), less their prefix.
QList<QByteArray> storedDesignLines(const QList<QList<QByteArray>> &pieces);

// Writes the reports of a class's design into their named blobs; the number written.
int storeFormReports(Store &store, const QByteArray &nameSpace, const QByteArray &className,
                     const QList<QByteArray> &formLines);

} // namespace library
} // namespace devserver
