#pragma once

// The classes of a CDL file taken into the studio and saved: the parsed classes are completed
// for saving, the user chooses among several, and a class that exists already (loaded in the
// studio or only on the server) is replaced only after the overwrite question.

#include "projects/overwriteanswer.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class TCacheClass;

// What a class read from a CDL file gets before it is saved: its storage strategy names its only
// storage (empty without storage, unchanged with several), the SOAP binding style "document" and
// body use "literal" when unset, and every property that is not calculated and has no initial
// expression the empty string literal.
void CompleteImportedClass(TCacheClass &Class);

struct TCDLImport
{
    // Several classes: the names offered; answers the names kept, nullopt to import nothing.
    std::function<std::optional<QList<QByteArray>>(const QList<QByteArray> &Names)> ChooseClasses;
    // Whether a class of that name exists, in the studio or on the server.
    std::function<bool(const QByteArray &Name)> ClassExists;
    // The overwrite question for an existing class: Yes, YesToAll, No or Cancel.
    std::function<int(const QByteArray &Name)> AskOverwrite;
    // Takes the class over and saves it; Existing tells that it replaces a class of its name.
    std::function<void(std::unique_ptr<TCacheClass> Class, bool Existing)> Import;
};

// Imports Classes (named for the server's major version first) in their order. Answer carries the
// overwrite answer across the classes and across the files of one command: the caller starts it
// at OverwriteAnswer::Ask and stops when it comes back Cancel. Whatever Import raises ends the
// import there; classes imported before stay.
void ImportCDLClasses(std::vector<std::unique_ptr<TCacheClass>> Classes, int MajorVersion, const TCDLImport &Hooks,
                      int &Answer);
