#pragma once

// The Class element of XML export files and project documents, over the class model.
//
// Every keyword of the class and of its members is an element named after its dictionary keyword;
// members are written in their source order (their SequenceNumber, the kind order breaking ties),
// and the reader numbers members that carry no SequenceNumber in document order, so UDL comments
// keep their place. Storages are written with everything they hold, whatever their type.

#include "classmodel/cacheclass.h"
#include "projects/xmlelement.h"

#include <QStringList>

class TMConnect;

// Fills Element (an empty Class element in a document) from Class. Text crosses through the code
// page; nothing on the server is asked.
void ExportClassToXML(TXmlNode &Element, const TCacheClass &Class);

// Reads a Class element into Class (added to what it holds). Elements no reader knows cost one
// line "Unknown tag %s of tag %s, skipped." in Messages each. False, with the reason as the last
// line of Messages, when the element has no name or holds characters the code page cannot hold
// (then nothing is changed), or when the model refuses something. With a Connection, a class with
// design methods gets its design text and the server's answer whether it holds a form
// (TClassStore::ExtractDesignDefinition).
bool ImportClassFromXML(const TXmlNode &Element, TCacheClass &Class, QStringList &Messages,
                        TMConnect *Connection = nullptr);

// The model's text lines of an XML text: CR, LF and CR LF each end a line; a last line without
// its line end counts too.
TByteLines XmlTextLines(const QString &Text);
// The lines each followed by a line feed.
QString XmlLinesText(const TByteLines &Lines);
