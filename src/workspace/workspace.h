#pragma once

#include "classmodel/classstore.h"
#include "loadedclasses.h"
#include "serverfacts.h"

#include "connection/serverversion.h"

#include <QByteArray>
#include <QList>
#include <QSet>

#include <functional>

class TCacheClass;
class TMConnect;
class TObjectLocks;

// What the areas share below their widgets: the connection, the locks and hooks, the classes of
// the namespace the studio knows and the facts about the server, asked once per logon. The class
// explorer shows these classes in its tree; the class pages, inheritance, code insight and the
// storage editors find the class they work on here.
class TWorkspace
{
public:
    TWorkspace(TMConnect &connection, TObjectLocks &locks);
    ~TWorkspace();
    TWorkspace(const TWorkspace &) = delete;
    TWorkspace &operator=(const TWorkspace &) = delete;

    TMConnect &Connection() const { return FConnection; }
    TObjectLocks &Locks() const { return FLocks; }
    TLoadedClasses &Classes() { return FClasses; }
    const TLoadedClasses &Classes() const { return FClasses; }
    TServerFacts &Facts() { return FFacts; }
    // Where the class documents are read and written.
    const TClassStore &Store() const { return FStore; }

    // ---- Server versions (the server facts', asked once per logon)
    // The major version the class names are qualified for, without asking: 4 until the version
    // was asked for this logon (ReadServerMajorVersion, or any layer that needed it).
    int ServerMajorVersion() const { return FFacts.KnownMajorVersion(); }
    int ReadServerMajorVersion() { return FFacts.MajorVersion(); }
    // Major and minor, from the server facts.
    TServerVersion GetServerVersion() { return FFacts.Version(); }
    // The server's time stamp of an object (a class as "Name.cls", a routine or CSP file name);
    // empty when the server cannot tell.
    QByteArray GetObjectTimeStamp(const QByteArray &Name);
    // The expression that asks the server for that stamp; empty when the server cannot tell.
    QByteArray TimeStampQuestion(const QByteArray &Name);
    // Whether the class definition on the server has a method of exactly that name.
    bool ClassHasMethod(const QByteArray &ClassName, const QByteArray &MethodName);

    // ---- Loaded classes
    // The class a name means on this server (names without a package qualified), or null.
    TCacheClass *FindLoadedClass(const QByteArray &ClassName) const;
    // A listed class with the standard set-up, registered.
    TCacheClass *AddListedClass(const QByteArray &Name);
    // Reads a listed class that is not loaded yet from the server, between its read hooks, and
    // with its superclasses when asked (each class once: a superclass cycle ends). A class the
    // PreRead hook refuses stays unloaded. OnClassLoaded follows each class read. The open is one
    // action: the hook routine's presence is asked once for all its hooks.
    void OpenClass(const QByteArray &ClassName, bool WithSuperclasses);
    // Whether the server holds the class as a designed form (and, with WebForms, as a web form):
    // the one place the areas ask. A class on the list of form classes made here (a form file
    // imported, not saved yet) is one without asking; a loaded class keeps the answers its load
    // asked.
    bool IsFormClass(const QByteArray &ClassName, bool WebForms = false);
    // The list of form classes the studio made: a class joins it when a form file becomes it and
    // leaves it when the studio forgets the class.
    void AddFormClass(const QByteArray &ClassName) { FFormClasses.insert(ClassName); }
    void ForgetFormClass(const QByteArray &ClassName) { FFormClasses.remove(ClassName); }

    // A class was read (the explorer fills its node and runs the PostRead hook there).
    std::function<void(TCacheClass &cls)> OnClassLoaded;

private:
    void OpenClassGuarded(const QByteArray &ClassName, bool WithSuperclasses, QList<QByteArray> &opening);

    TMConnect &FConnection;
    TObjectLocks &FLocks;
    QSet<QByteArray> FFormClasses;
    TClassStore FStore;
    TLoadedClasses FClasses;
    TServerFacts FFacts;
};
