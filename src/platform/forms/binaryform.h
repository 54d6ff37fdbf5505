#pragma once

#include "platform/forms/formobject.h"

// The binary form: the signature "TPF0", then the top-level object. An object is its class name
// and its name (bytes with a length byte, after an optional flags byte 0xF0 | flags and a
// child position), its properties (name, then a tagged value) up to an empty name, its child
// objects, and a 0 byte. A binary form file (.dfm) puts a resource header first: 0xFF, the
// resource type 10 as a little-endian word, the resource name in upper case ended by 0, the
// flags word 0x1030 and the data size as a little-endian 32-bit number.
class TBinaryForm
{
public:
    // Reads a binary form that starts with its signature. EFormError "Invalid stream format"
    // when it is not one; a declared length past the end of the data is refused the same way.
    static TFormObject Read(const QByteArray &data);
    static QByteArray Write(const TFormObject &object);

    // A form file with its resource header. ReadResource refuses a header that is not one and a
    // size that the data does not hold.
    static TFormObject ReadResource(const QByteArray &data);
    static QByteArray WriteResource(const TFormObject &object, const QByteArray &resourceName);
    // The binary form inside a resource (the bytes after the header); EFormError as ReadResource.
    static QByteArray ResourceData(const QByteArray &data);

    // Whether data starts as a binary form or as a form file with its resource header.
    static bool IsBinaryForm(const QByteArray &data);
    static bool HasResourceHeader(const QByteArray &data);

    // A design as it may be kept in a class: form text, a binary form or a form file. Binary
    // designs are converted to form text; a text is returned unchanged.
    static QByteArray DesignToText(const QByteArray &design);
};
