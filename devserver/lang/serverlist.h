#pragma once

// $LISTBUILD lists as the server makes and reads them. Framing is the studio's codec
// (TCacheList); element bodies keep numbers exact: an integer that fits 64 bits is type 4/5,
// another canonical number a decimal of type 6/7 (mantissa / 10^(256 - exponent byte)),
// everything else a string of type 1.

#include <QByteArray>
#include <QList>

#include <optional>
#include <vector>

namespace devserver {

namespace serverlist {

QByteArray element(const QByteArray &value); // one element holding a value
QByteArray undefinedElement(); // the element of an omitted argument
// The list of the values, one element each.
QByteArray build(const QList<QByteArray> &values);

struct Item
{
    int offset = 0;
    int size = 0; // whole element with its header
    bool defined = false;
    QByteArray value; // text of the element
};
// Splits a list into its elements; nullopt when the bytes are not a valid list.
std::optional<std::vector<Item>> items(const QByteArray &list);

} // namespace serverlist
} // namespace devserver
