#pragma once

// Text placed into ObjectScript string literals.
// Server text is QByteArray; file names and text for the user are QString.

#include <QByteArray>

// ---- Quoting for ObjectScript string literals

// Every '"' doubled, for text placed inside an ObjectScript string literal.
QByteArray DoubleQuotes(const QByteArray &text);
// Two adjacent '"' become one; a '"' not followed by another is dropped.
QByteArray UndoubleQuotes(const QByteArray &text);
// A complete ObjectScript string literal for text: quotes doubled, and CR and LF taken out of
// the literal as $c(13,10), $c(13) or $c(10) joined with '_', since a line break cannot travel
// inside a literal on one command line.
QByteArray ObjectScriptString(const QByteArray &text);
