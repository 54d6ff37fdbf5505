#pragma once

// Grammar checks for names placed into server code, for every caller that sends such a name: a
// class name ends up unquoted in server variable names (the class definition object lives in
// "CClass" + name), member names end up in dictionary ids joined with ':' or '.', and the data
// sets name server locals after their fields. Anything outside the grammar is refused before a
// request is sent. In the names of members, storage items and locals a letter is an ASCII letter
// or a letter of the server's code page (KESTRIN_CODEPAGE, windows-1251 by default), as the
// server takes both there; class, global and routine names keep to ASCII letters.

#include <QByteArray>
#include <QString>

// Package parts joined by '.', each of ASCII letters and digits beginning with a letter; the first
// part may begin with '%'. At most 220 characters.
bool IsValidClassName(const QByteArray &name);
// A member of a class (property, method, query, parameter, index, key, trigger, XData,
// projection, UDL text, storage): letters and digits beginning with a letter, or '%' and
// such a name. At most 180 characters.
bool IsValidMemberName(const QByteArray &name);
// An item inside a storage (data node, value, index location, SQL map and its entries):
// letters and digits, optionally '%' first; may begin with a digit ("1", "2" ... are usual).
bool IsValidStorageItemName(const QByteArray &name);

// A local variable of the server: letters and digits beginning with a letter, or '%' and
// such a name. At most 31 characters.
bool IsValidLocalName(const QByteArray &name);

// A global reference: '^', a global name (letters, digits and '.', beginning with a letter or
// '%'), and optionally subscripts in parentheses, each a number or a string literal written as
// ObjectScript writes it (a quote inside doubled): ^BLOB("image.jpg",1). Nothing that a server
// would evaluate as code. At most 500 characters.
bool IsValidGlobalReference(const QByteArray &reference);

// The same checks raising ETolvanUserError with a message naming what was refused; what is the
// user's word for the name's role, e.g. "property" or "class".
void CheckClassName(const QByteArray &name);
void CheckMemberName(const char *what, const QByteArray &name);
void CheckStorageItemName(const char *what, const QByteArray &name);
void CheckLocalName(const char *what, const QByteArray &name);

// A global's name without subscripts, with or without its '^': '%' optional, then parts of
// ASCII letters and digits joined by '.', the first beginning with a letter. At most 63
// characters.
bool IsValidGlobalName(const QByteArray &name);

// A routine name as it stands unquoted in "$$label^routine" or "d ^routine": '%' optional, then
// parts of ASCII letters and digits joined by '.', the first beginning with a letter. At most 255
// characters.
bool IsValidRoutineName(const QByteArray &name);

// A name as a message shows it: printable ASCII and the code page's printable characters as
// text, control characters and bytes the code page leaves undefined as \xNN, cut after 80
// characters, so that a refused name can never spoil the message.
QString PrintableServerName(const QByteArray &name);
