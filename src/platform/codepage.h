#pragma once

#include <QByteArray>
#include <QString>

// The one pair of conversions between the server's 8-bit text and the GUI's Unicode.
// The code page is windows-1251 unless the environment variable KESTRIN_CODEPAGE names another.
QString ToUnicode(const QByteArray &serverText);
QByteArray FromUnicode(const QString &text);
QByteArray CodePageName();
// Whether a byte from 0x80 up is a letter of the code page: the server takes such letters in
// member and local names as it takes ASCII ones. Worked out once per code page.
bool IsCodePageLetter(uchar c);

// The characters of text that the code page cannot hold, each once, in order of first
// appearance; empty when FromUnicode keeps every character.
QString UnmappableCharacters(const QString &text);
