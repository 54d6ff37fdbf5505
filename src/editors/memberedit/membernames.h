#pragma once

// The rules the member dialogs share, without a window: names for new members, finding a member
// in a class or its superclasses, the name checks run before a dialog writes its record, and the
// read-only refusal.

#include "classmodel/cachemembers.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

class TCacheClass;

// The loaded class of a name (qualified as the server lists it), or null.
using TFindClass = std::function<TCacheClass *(const QByteArray &Name)>;

// Pattern with "%d" filled with the smallest i from 1 to 1000 for which Taken says no; nullopt
// when all thousand are taken.
std::optional<QByteArray> FirstFreeName(const QByteArray &Pattern,
                                        const std::function<bool(const QByteArray &)> &Taken);

// The class and its superclasses (as far as they are loaded), nearest first, each once.
QList<const TCacheClass *> ClassAndSupers(const TCacheClass &Class, const TFindClass &FindClass);

// The own or inherited member of that exact name, or null.
const TCacheIndex *FindIndexInherited(const TCacheClass &Class, const QByteArray &Name, const TFindClass &FindClass);
const TForeignKey *FindForeignKeyInherited(const TCacheClass &Class, const QByteArray &Name,
                                           const TFindClass &FindClass);
const TCacheTrigger *FindTriggerInherited(const TCacheClass &Class, const QByteArray &Name,
                                          const TFindClass &FindClass);

// Names of new members: no own or inherited member of the kind has them.
std::optional<QByteArray> NewIndexName(const TCacheClass &Class, const TFindClass &FindClass);
std::optional<QByteArray> NewForeignKeyName(const TCacheClass &Class, const TFindClass &FindClass);
// All thousand taken: the pattern itself.
QByteArray NewTriggerName(const TCacheClass &Class, const TFindClass &FindClass);
// Only the class's own projections count.
std::optional<QByteArray> NewProjectionName(const TCacheClass &Class);

// The duplicate checks of the dialogs' OK: the message when NewName differs (case-sensitively)
// from LoadedName and the class or a superclass already has a member of that name; empty when
// the name may be used. A new member passes an empty LoadedName.
QString IndexNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                       const TFindClass &FindClass);
QString ForeignKeyNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                            const TFindClass &FindClass);
QString TriggerNameClash(const TCacheClass &Class, const QByteArray &LoadedName, const QByteArray &NewName,
                         const TFindClass &FindClass);
