#pragma once

// The engines behind the kpf export and import: they move a project's stored node, the chosen
// classes and the chosen pictures between a server and a kpf file (kpffile.h). The wizards drive
// them with their selection; progress (0 to 100) and the final status go to the notifier, the
// import's status lines to OnStatusLine.
//
// The project's node travels as the transfer routine %ZGLEXIM exports it into a scratch blob
// "EXIMBLOB", which is deleted again whatever happens. On import, the blob must hold the node of
// the record's project and nothing else; it is restored aside first, its header checked, and it
// replaces the stored project only at the end, in the request that saves the project after its
// classes are stored: an import stopped anywhere keeps the stored project (with the classes
// stored by then), and a project never lists a class the import had yet to store.

#include "projects/kpffile.h"
#include "projects/projectimport.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class QIODevice;
class TMConnect;
class TNotifier;
class TCacheClass;
class TTolvanProject;

// The CDL text of a class the studio knows (each line followed by CR LF); nullopt when it does
// not know the class.
using TKpfClassText = std::function<std::optional<QByteArray>(const QByteArray &className)>;

// The reference of a project's stored node, as ObjectScript writes it: ^TLProject("P").
QByteArray ProjectNodeReference(const QByteArray &projectName);

// Writes a whole kpf file into stream: the signature, the project record, one record per class
// line ("name=description") and one per picture, in the order given. A class the studio does not
// know, or a transfer the server refuses, raises ETolvanUserError naming it; the file then holds
// what was written before. Ends with "Project was exported successfully!" as the status.
void ExportKpf(QIODevice &stream, TMConnect &connection, const QByteArray &projectName, const QList<QByteArray> &pictures,
               const QList<QByteArray> &classLines, const TKpfClassText &classText, TNotifier &notifier);

struct TKpfImport
{
    // The class and picture names chosen on the selection pages (letter case ignored).
    QList<QByteArray> Classes;
    QList<QByteArray> Pictures;
    bool HasProjectClass = true;
    // One line of the wizard's status list.
    std::function<void(const QString &line)> OnStatusLine;
    // Takes over an imported class (kind 4); without it the class is saved to the server.
    TClassImportedEvent OnClassImported;
};

// Imports the records read from a kpf file: the project's node (always, set aside first), the
// chosen pictures into the project and the chosen classes, then saves the project with force,
// which puts the node in place, and writes the chosen pictures the project does not list. A class record that is not exactly one
// class of its record's name, or a system class, is an error line and is skipped. True when
// everything was imported; false after such error lines. A refused transfer or save raises.
bool ImportKpf(TMConnect &connection, const QList<TFileItem> &items, const TKpfImport &choice, TNotifier &notifier);
