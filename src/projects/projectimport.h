#pragma once

// What the kpf and XML import engines share: how a name chosen on a selection page matches an
// item of the file, which imported classes may go to the server, and how an imported class is
// handed over (to the window's handler, or saved to the server without one).

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class TCacheClass;
class TMConnect;
class TTolvanProject;

// The formats an imported class arrives in, as the window's class-imported handler tells them.
inline constexpr int ImportFormatKpf = 4;
inline constexpr int ImportFormatXml = 5;

// Takes over an imported class; without one the class is saved to the server. Answers why the
// class was left out (the status list shows it and the import answers failed), or an empty text.
using TClassImportedEvent =
    std::function<QString(TTolvanProject &project, std::unique_ptr<TCacheClass> cls, int format)>;

// True when names holds name, letter case ignored, and one leading and one trailing '/' on
// either side left out.
bool IsChosenName(const QList<QByteArray> &names, const QByteArray &name);

// Why an imported class must not reach the server (empty when it may): its name is not the one
// its record or element gives, it is outside the class-name grammar, or it is a system class.
QString ImportedClassRefusal(const TCacheClass &cls, const QByteArray &expectedName);

// Hands cls to onImported, or marks it loaded and modified and saves it through connection; a
// failed save raises ETolvanUserError "Error while saving class!". Answers why the class was left
// out (empty when it was taken).
QString DeliverImportedClass(TTolvanProject &project, TMConnect &connection, std::unique_ptr<TCacheClass> cls,
                             int format, const TClassImportedEvent &onImported);
