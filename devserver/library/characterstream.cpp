/*
 * Keeps a text with a single read position and registers it as a class whose properties and
 * methods are lambdas over the C++ object. Reads move the position forward, while writes append
 * and leave it where it is. Text and position lie in a StreamData that may be shared, so a change
 * made here is seen by every holder of it.
 */
#include "devserver/library/characterstream.h"

#include "devserver/lang/interpreter.h"

namespace devserver {

void CharacterStream::clear()
{
    // The position must go back with the text, or later writes would be skipped up to the old
    // position.
    FData->text.clear();
    FData->dirty = true;
    FData->position = 0;
}

void CharacterStream::write(const QByteArray &text)
{
    // Writing always appends: the studio writes new streams from their start and reads
    // them only after a Rewind.
    FData->text += text;
    FData->dirty = true;
}

QByteArray CharacterStream::read(qint64 &length)
{
    // Tested first, so an empty stream gives -1 too, and a read that gets past here returns at
    // least one byte.
    if (atEnd()) {
        length = -1;
        return {};
    }
    const qint64 want = (length <= 0 || length > MaxRead) ? MaxRead : length;
    const QByteArray chunk = FData->text.mid(FData->position, want);
    // Advances by what was got, not by `want`: at 45 of 50 bytes, a wish for 10 yields 5.
    FData->position += chunk.size();
    length = chunk.size();
    return chunk;
}

QByteArray CharacterStream::readLine()
{
    const QByteArray &t = FData->text;
    qsizetype end = FData->position;
    // At the end of the text this yields an empty line, just as a blank line does; only atEnd()
    // tells them apart.
    while (end < t.size() && t[end] != '\r' && t[end] != '\n')
        ++end;
    const QByteArray line = t.mid(FData->position, end - FData->position);
    if (end < t.size()) {
        // CR LF counts as one terminator: "a\r\nb" gives "a" and position 3. Otherwise the LF
        // would be read as an extra empty line.
        if (t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n')
            ++end;
        ++end;
    }
    FData->position = end;
    return line;
}

namespace library {

namespace {

CharacterStream &stream(CallContext &ctx) { return static_cast<CharacterStream &>(*ctx.self); }

} // namespace

void registerStreamClasses(ClassRegistry &registry)
{
    ClassDef c;
    c.name = StreamClassName;
    c.create = [](const ClassDef &cls) { return std::make_shared<CharacterStream>(&cls); };
    c.properties.insert("Size", PropertyDef{[](CallContext &ctx) { return Value::integer(stream(ctx).size()); }, {}});
    c.properties.insert("AtEnd", PropertyDef{[](CallContext &ctx) { return Value::boolean(stream(ctx).atEnd()); }, {}});
    c.methods.insert("Rewind", [](CallContext &ctx, MethodArgs &) {
        stream(ctx).rewind();
        return Value(status::ok());
    });
    c.methods.insert("MoveToEnd", [](CallContext &ctx, MethodArgs &) {
        stream(ctx).moveToEnd();
        return Value(status::ok());
    });
    // MoveTo(n): the next read starts at character n, counted from 1.
    c.methods.insert("MoveTo", [](CallContext &ctx, MethodArgs &a) {
        const qint64 to = a.has(0) ? a.value(0).toInt() : 1;
        stream(ctx).moveTo(to);
        // moveTo() clamps, so the comparison reveals a target out of range: with 5 characters, 6
        // is true (the end), 0 and 7 are false.
        return Value::boolean(stream(ctx).position() == to - 1);
    });
    c.methods.insert("Clear", [](CallContext &ctx, MethodArgs &) {
        stream(ctx).clear();
        return Value(status::ok());
    });
    c.methods.insert("Write", [](CallContext &ctx, MethodArgs &a) {
        stream(ctx).write(a.text(0));
        return Value(status::ok());
    });
    c.methods.insert("WriteLine", [](CallContext &ctx, MethodArgs &a) {
        stream(ctx).write(a.text(0) + "\r\n");
        return Value(status::ok());
    });
    c.methods.insert("Read", [](CallContext &ctx, MethodArgs &a) {
        // The first argument carries the wanted length in and the count read, or -1, out.
        qint64 length = a.has(0) ? a.value(0).toInt() : 0;
        const QByteArray chunk = stream(ctx).read(length);
        a.setRef(0, Value::integer(length));
        return Value(chunk);
    });
    c.methods.insert("ReadLine", [](CallContext &ctx, MethodArgs &) { return Value(stream(ctx).readLine()); });
    c.methods.insert("SizeGet", [](CallContext &ctx, MethodArgs &) { return Value::integer(stream(ctx).size()); });
    // Stores nothing and leaves `dirty` as it is.
    c.methods.insert("%Save", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
    registry.add(std::move(c));
}

} // namespace library

} // namespace devserver
