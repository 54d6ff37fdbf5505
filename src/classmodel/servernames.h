#pragma once

// Grammar checks for names that the class operations place into server code. A class name ends
// up unquoted in server variable names (the class definition object lives in "CClass" + name),
// and member names end up in dictionary ids joined with ':' or '.', so anything outside the
// grammar is refused before a request is sent.

#include <QByteArray>

// Package parts joined by '.', each of ASCII letters and digits beginning with a letter; the first
// part may begin with '%'. At most 220 characters.
bool IsValidClassName(const QByteArray &name);
// A member of a class (property, method, query, parameter, index, key, trigger, XData,
// projection, UDL text, storage): ASCII letters and digits beginning with a letter, or '%' and
// such a name. At most 180 characters.
bool IsValidMemberName(const QByteArray &name);
// An item inside a storage (data node, value, index location, SQL map and its entries): ASCII
// letters and digits, optionally '%' first; may begin with a digit ("1", "2" ... are usual).
bool IsValidStorageItemName(const QByteArray &name);

// The same checks raising ETolvanUserError with a message naming what was refused; what is the
// user's word for the name's role, e.g. "property" or "class".
void CheckClassName(const QByteArray &name);
void CheckMemberName(const char *what, const QByteArray &name);
void CheckStorageItemName(const char *what, const QByteArray &name);
