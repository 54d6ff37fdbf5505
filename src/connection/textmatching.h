#pragma once

// Wildcard masks and regular expressions as the studio's searches and filters use them.
// Server text is QByteArray; file names and text for the user are QString.

#include "connection/regexpresultlist.h"

#include <QByteArray>
#include <QString>

// ---- Matching

// Whole-text wildcard match: anyChars stands for any run of characters (also none), oneChar for
// exactly one. Without caseSensitive ASCII letters compare upper-cased. A single trailing
// anyChars matches the end of the text, two or more do not ('' against '**' is false).
bool MatchMask(const QByteArray &text, const QByteArray &mask, bool caseSensitive, char anyChars = '*',
               char oneChar = '?');

// Flag bits of RegExMatch and RegExFind; a clear bit switches the modifier off.
enum TRegExFlag : quint8 {
    RegExCaseInsensitive = 0x01, // i
    RegExRussianRanges = 0x02, // r: Unicode classes already cover Cyrillic ranges; no effect
    RegExDotAll = 0x04, // s: '.' also matches line separators
    RegExGreedy = 0x08, // g: off makes every repetition lazy
    RegExMultiLine = 0x10, // m: '^' and '$' at every line
    RegExExtended = 0x20, // x: blanks and # comments in the expression are ignored
};
// Whether expression matches anywhere in text. An invalid expression raises ETolvanUserError.
bool RegExMatch(const QString &text, const QString &expression, quint8 flags);
// Fills results with the first match and its sub-matches that took part (at most 15 in all);
// false without results or without a match. An invalid expression raises ETolvanUserError.
bool RegExFind(const QString &text, const QString &expression, TRegExpResultList *results, quint8 flags);
