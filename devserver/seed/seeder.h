#pragma once

// The data a new store starts with. Store's constructor calls seed() inside one transaction
// whenever the database's recorded seed version is below Version, passing the version it had
// (0 for a new database), so later additions reach existing data folders too. At every start
// restoreSystemClasses() brings back system classes that were removed since. The namespaces
// USER and %SYS exist before seed() runs.
//   1: the namespaces alone
//   2: the system classes in both namespaces (compiled, marked System), the demo application
//      in USER with a few stored objects
//   3: the web server's port in ^%SYS("WebServer","Port")
//   4: the demo form class Demo.PersonForm in USER
//   5: the demo project "Demo" in USER (a project of that name already there is kept)
//   6: the template classes in USER (persistent, serial, abstract) and their entries in
//      ^%ZTLTemplate, so New Class has templates to start from
//   7: the form include and the generated-code methods of the control base
//   8: the bare server page base %CSP.Page in both namespaces
//   9: the demo project's icon logo.ico beside its bitmap
//  10: Demo.Person and Demo.Phone again, with every kind of field a form can hold
//  11: the server classes of the button grid, data grid and locator with their published
//      properties as the grids of designed forms publish them
//  12: a parameter's Default moves from node 5 to node 22 of its ^oddDEF entry, where the
//      studio reads a class's declared CSP URL; the demo project's main form Demo.PersonForm,
//      created at start as PersonForm

#include <QByteArray>

namespace devserver {

class Store;

class Seeder
{
public:
    static constexpr int Version = 13;
    // The port ^%SYS("WebServer","Port") answers: the settings' default CSP root uses it.
    static constexpr int WebServerPort = 1972;
    static void seed(Store &store, int fromVersion);
    // Called at every start after seed(): writes again the system classes a namespace lost
    // (its definition is gone) and compiles those whose compiled mark is gone. The demo
    // application is only ever written into a new namespace. Returns the classes restored.
    static int restoreSystemClasses(Store &store);
    // Called at every start: clears what the jobs of the last run kept for their own transfers,
    // which no job of this run can finish (their numbers start again): the temporary globals
    // (^mtemp..., ^CacheTemp...), the XML uploads (^import) and the transfer blobs ("EXIMBLOB"), so a server
    // stopped in the middle of an import keeps no half of it.
    static void clearJobScratch(Store &store);
    // Adds a namespace with the system classes (compiled) and without the demo; a namespace that
    // exists is left as it is.
    static void addNamespace(Store &store, const QByteArray &nameSpace);
};

} // namespace devserver
