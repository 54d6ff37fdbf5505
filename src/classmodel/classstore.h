#pragma once

#include <QByteArray>

#include <functional>

class TCacheClass;
class TMConnect;

// Reads and writes class models through the connection it is given; the model has no load or
// save of its own. A whole read leaves the class clean with nothing to undo, a write marks it
// clean: what the server holds is what "modified" is measured against.
class TClassStore
{
public:
    explicit TClassStore(TMConnect &Connection);

    TMConnect &Connection() const { return FConnection; }

    // Reads Class (named) from the class dictionary, its keywords and storages only when
    // KeywordsOnly. False when the class could not be opened (the user is told why).
    bool Load(TCacheClass &Class, bool KeywordsOnly) const;
    // Deletes the class on the server and writes it again from the model, in one server
    // transaction; true when saved (the class is clean and known to the server under its name).
    // Everything that can be refused on this side is checked before anything is sent; a failure
    // after the delete rolls the transaction back and raises ECacheObjectError saying that the
    // class was not saved and is unchanged on the server (or, when the connection failed in the
    // request that commits, that the save may not have reached it).
    bool Save(TCacheClass &Class) const;

    // The server's time stamp of the class ("Name.cls") in the server's text form; empty when the
    // server cannot tell. The workspace answers it (it knows the server's version).
    std::function<QByteArray(const QByteArray &ObjectName)> ServerTimeStamp;

private:
    TMConnect &FConnection;
};
