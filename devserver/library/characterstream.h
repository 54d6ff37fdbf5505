#pragma once

// Character streams: %Library.GlobalCharacterStream made by %New, and the streams of
// dictionary definitions (a method's Implementation, an XData's Data, a UDL text's Content),
// whose text belongs to the definition and is saved with it.

#include "devserver/objects/object.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

namespace devserver {

class ClassRegistry;

// The text of a stream; shared between a definition and the stream object that reads it.
struct StreamData
{
    QByteArray text;
    bool dirty = false;
    qsizetype position = 0; // of the one reader; kept here so that it lasts between requests
};

class CharacterStream : public Object
{
public:
    explicit CharacterStream(const ClassDef *cls) : Object(cls), FData(std::make_shared<StreamData>()) {}

    void attach(std::shared_ptr<StreamData> data) { FData = std::move(data); }
    const std::shared_ptr<StreamData> &data() const { return FData; }

    // The largest chunk one Read answers: it must fit a frame of the listener.
    static constexpr int MaxRead = 32000;

    qsizetype size() const { return FData->text.size(); }
    bool atEnd() const { return FData->position >= FData->text.size(); }
    void rewind() { FData->position = 0; }
    void moveToEnd() { FData->position = FData->text.size(); }
    // Character `position` (from 1) is read next; a position past the end moves to the end.
    void moveTo(qint64 position) { FData->position = std::clamp<qint64>(position - 1, 0, FData->text.size()); }
    qint64 position() const { return FData->position; }
    void clear();
    void write(const QByteArray &text);
    // Up to `length` characters (MaxRead when it is not positive or larger); `length` gets the
    // count read, or -1 when the stream was already at its end.
    QByteArray read(qint64 &length);
    // The next line without its terminator (CR LF, LF or CR).
    QByteArray readLine();

private:
    std::shared_ptr<StreamData> FData;
};

namespace library {
// %Library.GlobalCharacterStream and the stream class the definitions answer.
void registerStreamClasses(ClassRegistry &registry);
constexpr const char *StreamClassName = "%Library.GlobalCharacterStream";
} // namespace library

} // namespace devserver
