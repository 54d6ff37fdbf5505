#pragma once

#include <QByteArray>
#include <QString>

// One thing the user edits and saves to the server: a class, a routine, an include file, a CSP
// page, a project, a global node. The window's Save, Save All, the questions at closing and
// the check for changes made on the server walk the open documents through this interface and
// never ask what kind of editor holds them.
enum class TDocumentKind { Class, Routine, Include, CSPPage, Project, GlobalNode };

class TDocument
{
public:
    virtual ~TDocument() = default;

    // The name the server knows it by (a class name, "Name.MAC", a CSP path, ...).
    virtual QByteArray Name() const = 0;
    virtual TDocumentKind Kind() const = 0;
    // The word the user reads in questions: "Class", "Routine", "CSP File", ...
    virtual QString KindWord() const = 0;
    // The server's time stamp of the text this document last read or wrote; empty when it has
    // none (new, never saved).
    virtual QByteArray TimeStamp() const = 0;
    // The stamp the server holds now, asked afresh; empty when the server has no such item.
    virtual QByteArray ServerTimeStamp() = 0;
    virtual bool Modified() const = 0;
    virtual bool ReadOnly() const = 0;
    // Writes the document to the server; false when it was not saved (refused, cancelled, or an
    // error the user was shown). A save keeps the stamp the server gave the new text.
    virtual bool Save() = 0;
    // The question at closing about a modified document, in its editor's words: Yes saves it
    // (a save that fails says so), No drops its edits; false on Cancel or a failed save.
    virtual bool OfferSave() = 0;
    // Reads the document again from the server, its edits dropped.
    virtual void Reload() = 0;
    // The user kept the edits over a change on the server: the stamp is the server's now (the
    // same change is reported once) and the next save asks before it replaces the server's text.
    virtual void KeepOverServerChange(const QByteArray &serverStamp) = 0;
};
