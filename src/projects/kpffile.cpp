/*
 * Turns records into bytes and back. WriteRecord appends one record and leaves the signature to
 * its caller, while ReadKpfFile checks the signature and then walks the whole file in memory. Both
 * must keep the same field order: name, extra, data.
 */
#include "projects/kpffile.h"

#include "listcodec/tolvanerror.h"

#include <QIODevice>
#include <QtEndian>

#include <limits>

namespace {

QByteArray LengthBytes(qsizetype length)
{
    // The cast is lossless only because WriteRecord has checked the sizes first.
    char bytes[4];
    qToLittleEndian<qint32>(qint32(length), bytes);
    return QByteArray(bytes, 4);
}

} // namespace

void WriteRecord(QIODevice &stream, quint8 kind, const QByteArray &data, const QByteArray &extra,
                 const QByteArray &name)
{
    for (const QByteArray *field : {&name, &extra, &data})
        if (field->size() > std::numeric_limits<qint32>::max())
            throw ETolvanUserError(QStringLiteral("A record of the project file is larger than 2 GB."));
    QByteArray record;
    // 13 is the kind byte plus three lengths of 4 bytes.
    record.reserve(13 + name.size() + extra.size() + data.size());
    record += char(kind);
    record += LengthBytes(name.size()) + name;
    record += LengthBytes(extra.size()) + extra;
    record += LengthBytes(data.size()) + data;
    if (stream.write(record) != record.size())
        throw ETolvanUserError(QStringLiteral("Cannot write the project file: %1").arg(stream.errorString()));
}

QList<TFileItem> ReadKpfFile(const QByteArray &file)
{
    const auto invalid = [] { return ETolvanUserError(QString::fromLatin1(InvalidKpfMessage)); };
    if (!file.startsWith(KpfSignature))
        throw invalid();
    qsizetype at = 4;
    const auto field = [&](QByteArray &out) {
        if (file.size() - at < 4)
            throw invalid();
        const qint32 length = qFromLittleEndian<qint32>(file.constData() + at);
        at += 4;
        // Compares with the bytes left instead of adding to the position: with 10 left, a length
        // of 11 is refused and 10 or 0 passes.
        if (length < 0 || length > file.size() - at)
            throw invalid();
        out = file.mid(at, length);
        at += length;
    };
    QList<TFileItem> items;
    // A file that ends after its signature gives an empty list.
    while (at < file.size()) {
        TFileItem item;
        item.Kind = quint8(file.at(at++));
        field(item.Name);
        field(item.Extra);
        field(item.Data);
        items.append(std::move(item));
    }
    return items;
}

QList<TFileItem> ReadKpfFile(QIODevice &stream) { return ReadKpfFile(stream.readAll()); }
