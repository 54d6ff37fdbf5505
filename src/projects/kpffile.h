#pragma once

// The kpf project file: one project carried between servers as a local file. The four bytes
// "TLVP", then records up to the end of the file, each laid out as
//   Kind (1 byte), NameLength (signed 32-bit), Name, ExtraLength, Extra, DataLength, Data
// with every integer little-endian and no gaps. Kinds: 0 the project's stored node as the
// server's transfer routine exported it (always the first record), 4 a class (Name the class,
// Extra its description, Data its CDL text with CR LF after each line), 3 a picture (Name the
// picture, Data its bytes). Kinds 1 and 2 are listed with the classes and never imported.

#include <QByteArray>
#include <QList>

class QIODevice;

enum TKpfKind : quint8 { kpfProject = 0, kpfClassOld1 = 1, kpfClassOld2 = 2, kpfPicture = 3, kpfClass = 4 };

inline constexpr char KpfSignature[] = "TLVP";
inline constexpr char InvalidKpfMessage[] = "Invalid project file format";

struct TFileItem
{
    quint8 Kind = 0;
    QByteArray Name;
    QByteArray Extra;
    QByteArray Data;

    bool IsClass() const { return Kind == kpfClass || Kind == kpfClassOld1 || Kind == kpfClassOld2; }
};

// Appends one record to stream. A field longer than a signed 32-bit length can say raises
// ETolvanUserError before anything is written.
void WriteRecord(QIODevice &stream, quint8 kind, const QByteArray &data, const QByteArray &extra,
                 const QByteArray &name);

// Every record of a kpf file, in file order. A wrong signature, a negative length, a length past
// the end of the file or a record cut short raises ETolvanUserError "Invalid project file
// format"; nothing larger than the file itself is allocated on the way.
QList<TFileItem> ReadKpfFile(const QByteArray &file);
// The same over a device read from its current position to its end.
QList<TFileItem> ReadKpfFile(QIODevice &stream);
