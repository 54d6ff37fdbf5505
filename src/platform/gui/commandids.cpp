/*
 * Compares, prints and looks up command ids by their text; All builds its list once from the same
 * macro that defines the constants, and FromName turns a failed Find into an exception.
 */
#include "platform/gui/commandids.h"

#include <cstring>
#include <ostream>

bool operator==(TCommandId left, TCommandId right)
{
    // Equal names may sit at different addresses, so differing pointers still need the text
    // compared.
    return left.FName == right.FName || std::strcmp(left.FName, right.FName) == 0;
}

std::ostream &operator<<(std::ostream &out, TCommandId id) { return out << id.FName; }

const QList<TCommandId> &TCommandId::All()
{
#define KESTRIN_COMMAND_ID(name) CommandId::name,
    static const QList<TCommandId> all = {KESTRIN_COMMAND_IDS(KESTRIN_COMMAND_ID)};
#undef KESTRIN_COMMAND_ID
    return all;
}

std::optional<TCommandId> TCommandId::Find(QStringView name)
{
    // The match is exact, case included: "miSave" is found, "misave" is not.
    for (const TCommandId id : All())
        if (name == QLatin1String(id.FName))
            return id;
    return std::nullopt;
}

TCommandId TCommandId::FromName(QStringView name)
{
    if (const std::optional<TCommandId> id = Find(name))
        return *id;
    throw EUnknownCommand(name.toString());
}

EUnknownCommand::EUnknownCommand(const QString &name)
    : std::invalid_argument(QStringLiteral("No command is named \"%1\".").arg(name).toStdString())
{}
