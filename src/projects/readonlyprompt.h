#pragma once

// The question asked before a local file is overwritten by an export: a file marked read-only is
// overwritten only when the user agrees, and then only its read-only mark is taken away.

#include <QString>

#include <functional>

// True when the file does not exist or may be written. For a read-only file ask gets the question
// (Yes answers true): Yes makes the file writable for its owner, every other permission staying as
// it was, and answers true; No leaves the file as it is and answers false.
bool ConfirmOverwriteReadOnly(const QString &fileName, const std::function<bool(const QString &question)> &ask);
