#pragma once

// The XML project document: one file holding a project's definition (its items, application
// settings, start-up forms and string tables) and, exported with data, the contents of its items
// (the Class, Routine, CSP, Global, Icon and Image elements of xmlclass.h and xmlitems.h).
//
// Layout: root Export (generator, version, exporter); a Project element with Items,
// ApplicationSetting, ApplicationForms and one StringTable per table; then the content elements.
// Each child of the root stands after a line feed; children of Project after a line feed and two
// blanks, their children after a line feed and four blanks; every element holding children ends
// with a line feed and its own indentation.
//
// The writers report failure with its reason and never raise. The readers take an item into a
// project or onto a selection list only when its name is well formed for its kind; any other
// item costs one message line and is skipped.

#include "projects/projectimport.h"
#include "projects/xmlelement.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QIODevice;
class TCacheClass;
class TMConnect;
class TNotifier;
class TTolvanProject;

// A document with its root Export and the root's three attributes, in their order.
std::unique_ptr<TXmlDocument> CreateProjectDocument();

// The Project element's LastModified text: the local date in the short format, a blank and the
// time in the long format.
QString XmlLastModified(const QDateTime &when);

// Appends a line feed and the Project element to Root and fills it. Progress (when given) runs
// from 0 to 100 over the items, the settings, the start-up forms and the string tables.
bool ExportProjectToXML(TXmlNode &Root, const TTolvanProject &Project, const QString &LastModified,
                        TNotifier *Progress, QString *Error = nullptr);
// Appends the content elements: the classes (each found in Classes by exact name), the include
// files, the routines, the CSP pages, the globals, the icons and the images. A class missing from
// Classes, or an item the server cannot give, ends the writing there with False and the reason.
bool ExportProjectItemsToXML(TMConnect &Connection, TXmlNode &Root, const TTolvanProject &Project,
                             const QList<const TCacheClass *> &Classes, TNotifier *Progress, QString *Error = nullptr);
// Appends only the Icon and then the Image elements.
bool ExportProjectPicturesToXML(TXmlNode &Root, const TTolvanProject &Project, TNotifier *Progress,
                                QString *Error = nullptr);

// The whole export: the document for Project (the copy holding the chosen items), with every
// item's content or with the pictures only, written to stream. A writer's failure raises
// ETolvanUserError with its reason; on success the status is "Project was exported successfully!".
struct TXmlProjectExport
{
    bool WithData = true;
    // The loaded classes of the project's classes (not owned).
    QList<const TCacheClass *> Classes;
    QDateTime When = QDateTime::currentDateTime();
};
void ExportXmlProject(QIODevice &stream, TMConnect &connection, const TTolvanProject &project,
                      const TXmlProjectExport &options, TNotifier &notifier);

// ---- Reading

// What the selection pages list: the names of the document's items that it holds the content of
// (globals always), in document order, and the project's and its pre/post-action routine's names.
struct TXmlProjectNames
{
    QList<QByteArray> Classes;
    QList<QByteArray> Includes;
    QList<QByteArray> Routines;
    QList<QByteArray> Globals;
    QList<QByteArray> CSPs;
    QList<QByteArray> Pictures;
};
struct TXmlProjectContents : TXmlProjectNames
{
    QByteArray ProjectName;
    QByteArray PrePostRoutine;
};

// Parses bytes into a project document: a document the parser refuses raises ETolvanUserError with
// the parser's reason; one without the root Export or without a Project element raises with
// "Invalid project format.\r\nTag \"Export\" not found." or the same for "Project".
std::unique_ptr<TXmlDocument> ReadXmlProjectDocument(const QByteArray &bytes);
// The Project element of a document ReadXmlProjectDocument accepted.
const TXmlNode *ProjectElementOf(const TXmlDocument &document);

// The reading for the selection pages. Messages gets a line for each item skipped as malformed.
TXmlProjectContents ReadXmlProjectContents(const TXmlDocument &document, QStringList &Messages);

// Reads the Project element into project: its name, every item, the application settings, the
// start-up forms and the string tables (added to what project holds).
void ReadXmlProject(const TXmlNode &projectElement, TTolvanProject &project, QStringList &Messages);

// The import of a project document: the project with all its items, the chosen pictures' bytes,
// and the chosen classes, include files, routines, CSP pages and globals, each announced through
// its event; then the project is saved (a stored project of that name is replaced). Around it,
// when RunPrePost is set, the document's pre/post-action routine (when it is among the chosen
// routines) is imported, compiled and its PreImport and PostImport functions called; a failed
// compile and the answer No stop the import, failed.
// The names chosen on the selection pages (letter case ignored).
struct TXmlProjectImport : TXmlProjectNames
{
    bool HasProjectClass = true;
    // Writes, compiles and calls the document's pre/post-action routine around the import; when
    // unset the routine is imported like any chosen routine and never run.
    bool RunPrePost = false;
    std::function<void(const QString &line)> OnStatusLine;
    TClassImportedEvent OnClassImported;
    std::function<void()> OnRoutineImported;
    std::function<void()> OnGlobalImported;
    std::function<void()> OnCSPImported;
};
// True when everything chosen was imported; False after status lines naming what was skipped or
// failed. A refused request or save raises; what was written before stays.
bool ImportXmlProject(TMConnect &connection, const TXmlDocument &document, const TXmlProjectImport &choice,
                      TNotifier &notifier);
