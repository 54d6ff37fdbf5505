#pragma once

// The item elements of XML export files and project documents other than classes: Routine, CSP,
// Global, and the picture elements Icon and Image, with their export from and import to the
// server. Every operation returns false on failure with the reason in *Error; a refused element
// (an unknown routine type, a global the studio may not write, a CSP URL that is not a plain page
// path, picture text that is not hex) sends nothing to the server.

#include "projects/xmlelement.h"

#include <QByteArray>
#include <QStringList>

#include <functional>

class TMConnect;

// Runs Work; an exception it raises becomes False with its message in *Error (when given).
bool RunReported(QString *Error, const std::function<void()> &Work);

// ---- Routines: FileName is the routine name with its extension (ABC.MAC)
bool ExportRoutineToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &FileName, QString *Error = nullptr);
bool ImportRoutineFromXML(TMConnect &Connection, const TXmlNode &Element, QStringList &Messages,
                          QString *Error = nullptr);

// ---- CSP pages: Name is the page's URL, Path its server file
bool ExportCSPToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &Name, const QByteArray &Path,
                    QString *Error = nullptr);
bool ImportCSPFromXML(TMConnect &Connection, const TXmlNode &Element, QString *Error = nullptr);
// The page's URL: the application attribute (when there is one) followed by the name.
QByteArray CSPUrlOfElement(const TXmlNode &Element);

// ---- Globals
// Fills a Global element with the reference Name and everything below it.
bool ExportGlobalToXML(TMConnect &Connection, TXmlNode &Element, const QByteArray &Name, QString *Error = nullptr);
// Replaces the global reference Name (which the element must hold) with the element's nodes: they
// are written under a scratch node first and moved over with one kill and merge at the end, so a
// failure on the way leaves the global as it was.
bool ImportGlobalFromXML(TMConnect &Connection, const TXmlNode &Element, const QByteArray &Name,
                         QString *Error = nullptr);
// The reference a Global element holds: the first Sub of its first child when that is a Node.
QByteArray GetGlobalNameFromXML(const TXmlNode &Element);
// Refuses (ETolvanUserError) a reference outside the global-reference grammar with literal
// subscripts, and the globals that hold code, the class dictionary or the studio's stores.
void CheckTransferableGlobal(const QByteArray &Reference);

// Nodes asked for per request and written per request.
inline constexpr int GlobalNodesPerRequest = 500;
inline constexpr int GlobalBytesPerRequest = 30000;

// ---- Pictures (Icon, Image)
// The most bytes a picture element may hold; longer hex text is refused before it is decoded.
inline constexpr qsizetype XmlPictureMaxBytes = 16 * 1024 * 1024;

// A null Bytes writes an empty CDATA section.
void ExportPictureToXML(TXmlNode &Element, const QByteArray &Name, const QByteArray *Bytes);
bool ImportPictureFromXML(const TXmlNode &Element, QByteArray &Name, QByteArray &Bytes, QString *Error = nullptr);

// Base64 with CR LF after every 76 characters and none at the end.
QByteArray XmlBase64(const QByteArray &Bytes);
