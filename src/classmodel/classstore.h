#pragma once

#include "cacheclass.h"

#include <QByteArray>

#include <functional>

class TMConnect;

// Reads, writes, deletes and compiles classes through the connection it is given; the model does
// no I/O of its own. The undo stack is not touched here: the class's document (workspace's
// TClassDocument) loads and saves through the store and sets its stack's clean state.
class TClassStore
{
public:
    explicit TClassStore(TMConnect &Connection);

    TMConnect &Connection() const { return FConnection; }

    // Reads Class (named) from the class dictionary, its keywords and storages only when
    // KeywordsOnly. False when the class could not be opened (the user is told why).
    bool Load(TCacheClass &Class, bool KeywordsOnly) const;
    // Deletes the class on the server and writes it again from the model, in one server
    // transaction; true when saved (the class is known to the server under its name).
    // Everything that can be refused on this side is checked before anything is sent; a failure
    // after the delete rolls the transaction back and raises ECacheObjectError saying that the
    // class was not saved and is unchanged on the server (or, when the connection failed in the
    // request that commits, that the save may not have reached it).
    bool Save(TCacheClass &Class) const;
    // The creation time the server holds for the class (its TimeCreated); empty when it holds
    // none. A class created by its save takes it, so that every later save writes it again.
    QByteArray TimeCreated(const QByteArray &Name) const;
    // Deletes the class on the server (under ServerName after a rename), with its form's blobs
    // when WithBlobs and the class holds a form. A refused delete raises: the class is still there.
    void Delete(const TCacheClass &Class, bool WithBlobs) const;
    // Compiles the comma-separated classes; the compiler's output reaches the connection's
    // terminal handler. True only when the compiler's result is "0". A name outside the
    // class-name grammar raises ETolvanUserError before anything is sent.
    bool Compile(const QByteArray &ClassList, const QByteArray &Flags) const;

    // Rebuilds Class's DesignStream from its design methods, and HoldsForm: it has them and the
    // server answers that it holds the class as a designed form of either kind.
    void ExtractDesignDefinition(TCacheClass &Class) const;

    // One method of Class by its dictionary id, appended to Class.Methods; false when the
    // dictionary has no such method.
    bool LoadMethod(TCacheClass &Class, const QByteArray &MethodName) const;
    // A loader for TCacheClass::MethodLoader that fetches through this store's connection, which
    // must outlive the class: a class not wholly read gets a method's body on first use.
    TMethodLoader MethodLoader() const;

    // The server's time stamp of the class ("Name.cls") in the server's text form; empty when the
    // server cannot tell. The workspace answers it (it knows the server's version).
    std::function<QByteArray(const QByteArray &ObjectName)> ServerTimeStamp;
    // The expression that asks for it, to be asked along with another answer; empty when the server
    // cannot tell.
    std::function<QByteArray(const QByteArray &ObjectName)> ServerTimeStampQuestion;

private:
    TMConnect &FConnection;
};
