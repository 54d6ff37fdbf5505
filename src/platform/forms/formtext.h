#pragma once

#include "platform/forms/formobject.h"

// The form text: one line per item, indented two blanks per level.
//
//   object Form1: TForm1
//     Caption = 'Main'
//     object Panel1: TPanel
//       Align = alTop
//     end
//   end
//
// Values are integers, floats (a suffix s, c or d marks single, currency and date), identifiers,
// sets "[a, b]", strings of quoted runs and #n character codes (continued over lines with " +"),
// lists "( ... )", collections "< item ... end >" and binary data "{ hex }". Bytes above 127 in
// quotes are characters of the server's code page; a #n above 127 is a Unicode character code.
class TFormText
{
public:
    // Reads one top-level object. EFormError with the line number when the text is not a form.
    static TFormObject Read(const QByteArray &text);
    // Writes the object with CR LF line breaks. Values read from a form text are written as they
    // were read; others in the standard layout.
    static QByteArray Write(const TFormObject &object);
    // The lines Write(Read(text)) writes, each without its CR LF, with no text the size of the
    // form held on the way: binary values are checked but not decoded, as they are written back
    // from their source. EFormError as Read.
    static QList<QByteArray> RelaidLines(const QByteArray &text);
    // The class name of the form: the text after ": " in the first line ("object Form1: TForm1"
    // gives "TForm1"); empty when the first line has none.
    static QByteArray FormClassName(const QByteArray &text);
    // The value as the lines of the form text (standard layout).
    static QList<QByteArray> ValueLines(const TFormValue &value);
};
