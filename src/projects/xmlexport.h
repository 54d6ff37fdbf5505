#pragma once

// XML export files of server items: one document holding classes, globals, routines or CSP pages
// (root Export with generator, version and, but for classes, exporter; each item element after a
// line feed and followed by one, so item elements start in column 1 with a blank line between
// them), the file names the export commands offer, and the checked file names of the exports that
// write one file per item.

#include "projects/xmlelement.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TCacheClass;
class TMConnect;

enum class TXmlExportKind { Classes, Globals, Routines, CSP };

// The root Export of a document of that kind with its attributes.
std::unique_ptr<TXmlDocument> CreateExportDocument(TXmlExportKind Kind);

// The name the save dialog proposes for a document holding FirstName and the names after it:
// a global up to its first "(", a routine with its extension, a page's last path step without
// ".csp" or ".csr"; each then with ".xml". Classes get no proposal.
QString XmlExportFileName(TXmlExportKind Kind, const QString &FirstName);
// The file of one item in a one-file-per-item export: a global's or page's name with its
// extension (from its last ".") replaced by ".xml", a routine's name with ".xml" appended.
QString XmlExportItemFileName(TXmlExportKind Kind, const QString &Name);
// The path of Name's file inside Folder, or empty with the reason in *Error when the file name
// would hold a path separator, "..", a control character or nothing at all: an item's name
// never chooses where outside Folder its file goes.
QString XmlExportItemPath(const QString &Folder, TXmlExportKind Kind, const QString &Name, QString *Error);

// The progress line of an item ("Exporting Global: ^ABC").
QString XmlExportItemLine(TXmlExportKind Kind, const QString &Name);

struct TXmlExportSource
{
    TMConnect *Connection = nullptr;
    // Classes: the studio's loaded class of that name (loading it when needed), or null when the
    // studio knows none.
    std::function<const TCacheClass *(const QByteArray &Name)> FindClass;
    // Progress and failure lines.
    std::function<void(const QString &Line)> OnLine;
};

// Writes the document of Names into FileName: each item's progress line, then its element; an
// item that cannot be written gives a line naming it and the reason, and the others follow. The
// file is replaced (through a save file) only when every item was written, so a failed export
// leaves a file already there as it was. Answers how many items failed; a file that cannot be
// written raises ETolvanUserError with the reason. No names: nothing happens.
int WriteXmlExport(TXmlExportKind Kind, const QString &FileName, const QList<QByteArray> &Names,
                   const TXmlExportSource &Source);

// The last line of an export: "Export complete", or how many of Count items failed.
QString XmlExportSummary(int Failed, int Count);
