// %Library.File: files under the server's file root, opened, read by line or piece, written.

#include "devserver/lang/interpreter.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/fileroot.h"
#include "devserver/objects/object.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace devserver::library {

namespace {

// The longest piece one read answers: it must fit a frame of the listener.
constexpr qint64 MaxRead = 32000;

// The state behind one %Library.File instance. A null file means closed, which IsOpen, AtEnd, Read
// and the write methods go by, so Open stores a file here only once it has been opened.
class FileObject : public Object
{
public:
    using Object::Object;
    // The path as the caller gave it, unchecked. It is resolved again on each use, so a new name
    // set while a file is open touches neither that file nor its position; it counts from the next
    // Open.
    QByteArray name;
    // Owned here: resetting the pointer or destroying the object closes the file.
    std::unique_ptr<QFile> file;
};

// The cast is unchecked. It holds because the class's create function makes a FileObject for each
// instance; class methods must not call this, as they work on a path argument instead.
FileObject &fileOf(CallContext &ctx) { return static_cast<FileObject &>(*ctx.self); }

// Maps a server path onto the file root. Callers use the local path of the answer for disk access
// and must handle nullopt, the answer for a refused path.
std::optional<files::ServerPath> resolve(CallContext &ctx, const QByteArray &path)
{
    return files::resolve(ctx.interpreter.environment().fileRoot, path);
}

QByteArray refused(const QByteArray &path)
{
    return status::error(5001, "The path '" + path + "' lies outside the server's file root");
}

// The length asked for in argument i, brought into 1..MaxRead. 100 stays 100, while a missing
// argument, 0, -1 or 50000 all give 32000.
qint64 readLength(MethodArgs &a, int i)
{
    const qint64 want = a.has(i) ? a.value(i).toInt() : MaxRead;
    return want <= 0 || want > MaxRead ? MaxRead : want;
}

// Opens the file called name in the mode of the first argument. The previous file is closed before
// anything is checked, so a failed Open leaves the object closed rather than on its old file.
Value open(CallContext &ctx, MethodArgs &a)
{
    FileObject &f = fileOf(ctx);
    if (f.file)
        f.file->close();
    f.file.reset();
    const auto path = resolve(ctx, f.name);
    if (!path)
        return Value(refused(f.name));
    // Only single letters are looked for, in the order N, A, W, so the first of these found
    // decides: "WNS" makes a new file although it also holds W. With none of them the file is
    // opened for reading.
    const QByteArray mode = a.text(0).toUpper();
    QIODevice::OpenMode flags;
    if (mode.contains('N')) {
        // A new file replaces an old one; its folder is made as the page's application needs it.
        QDir().mkpath(QFileInfo(path->local).path());
        flags = QIODevice::WriteOnly | QIODevice::Truncate;
        if (mode.contains('R'))
            flags |= QIODevice::ReadOnly;
    } else if (mode.contains('A')) {
        // Writes go to the end of the file. A missing file is created, but unlike with N its
        // folder is not.
        flags = QIODevice::WriteOnly | QIODevice::Append;
    } else if (mode.contains('W')) {
        // ReadWrite would create a missing file, so W asks for an existing one first. It does not
        // truncate: writing starts at position 0 and overwrites what is there.
        if (!QFileInfo(path->local).isFile())
            return Value(status::error(5005, "Cannot open file '" + f.name + "'"));
        flags = QIODevice::ReadWrite;
    } else {
        flags = QIODevice::ReadOnly;
    }
    auto file = std::make_unique<QFile>(path->local);
    if (QFileInfo(path->local).isDir() || !file->open(flags))
        return Value(status::error(5005, "Cannot open file '" + f.name + "'"));
    f.file = std::move(file);
    return Value(status::ok());
}

// A line up to its terminator (CR LF, LF or CR), at most `length` characters; eol tells whether
// a terminator ended it.
QByteArray readLine(QFile &file, qint64 length, bool &eol)
{
    // Read by character because a lone CR also ends a line, which QFile's own readLine does not
    // know. At the end of the file the answer is an empty line with eol false; an empty line in
    // the text has eol true.
    QByteArray line;
    eol = false;
    char c = 0;
    while (line.size() < length && file.getChar(&c)) {
        if (c == '\n') {
            eol = true;
            break;
        }
        if (c == '\r') {
            char next = 0;
            // Peeking leaves a character that is not LF in place, as it begins the next line.
            if (file.peek(&next, 1) == 1 && next == '\n')
                file.getChar(&next);
            eol = true;
            break;
        }
        line += c;
    }
    // A line of exactly `length` characters still takes its own terminator.
    if (!eol && line.size() == length) {
        // With length 3, "abc" CR LF gives "abc" and eol true, and the next read starts on the
        // following line. Without this step that read would answer a false empty line. With length
        // 2 the answers are "ab", eol false, then "c", eol true.
        char next = 0;
        if (file.peek(&next, 1) == 1 && (next == '\n' || next == '\r')) {
            file.getChar(&next);
            if (next == '\r' && file.peek(&next, 1) == 1 && next == '\n')
                file.getChar(&next);
            eol = true;
        }
    }
    return line;
}

// Runs test on the local path and answers its result as a boolean. A refused path answers false
// without the test being run, so callers can't tell it from a file that is not there.
Value boolFor(CallContext &ctx, MethodArgs &a, const std::function<bool(const QString &)> &test)
{
    const auto path = resolve(ctx, a.text(0));
    return Value::boolean(path && test(path->local));
}

} // namespace

void registerFileClass(ClassRegistry &registry)
{
    ClassDef c;
    c.name = "%Library.File";
    c.create = [](const ClassDef &cls) { return std::make_shared<FileObject>(&cls); };
    // Only notes the name; a path outside the root is reported by Open, not here.
    c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
        fileOf(ctx).name = a.text(0);
        return Value(status::ok());
    });
    c.properties.insert("Name",
                        PropertyDef{[](CallContext &ctx) { return Value(fileOf(ctx).name); },
                                    [](CallContext &ctx, const Value &v) { fileOf(ctx).name = v.text; }});
    c.properties.insert("AtEnd",
                        PropertyDef{[](CallContext &ctx) {
                                        FileObject &f = fileOf(ctx);
                                        // True also when no file is open, so a loop that reads
                                        // until AtEnd stops after a failed Open.
                                        return Value::boolean(!f.file || f.file->atEnd());
                                    },
                                    {}});
    c.properties.insert("IsOpen",
                        PropertyDef{[](CallContext &ctx) { return Value::boolean(bool(fileOf(ctx).file)); }, {}});
    c.properties.insert("Size",
                        PropertyDef{[](CallContext &ctx) {
                                        FileObject &f = fileOf(ctx);
                                        if (f.file)
                                            return Value::integer(f.file->size());
                                        // A closed file is looked up by name; a refused path and a
                                        // missing file both answer 0.
                                        const auto path = resolve(ctx, f.name);
                                        return Value::integer(path ? QFileInfo(path->local).size() : 0);
                                    },
                                    {}});
    c.methods.insert("Open", open);
    c.methods.insert("Close", [](CallContext &ctx, MethodArgs &) {
        fileOf(ctx).file.reset();
        return Value(status::ok());
    });
    // Leaves an open file open, unlike Close.
    c.methods.insert("%Close", [](CallContext &, MethodArgs &) { return Value(status::ok()); });
    c.methods.insert("Rewind", [](CallContext &ctx, MethodArgs &) {
        if (FileObject &f = fileOf(ctx); f.file)
            f.file->seek(0);
        return Value(status::ok());
    });
    // Read(.len, .sc): the next piece of at most len characters; len gets the count read, -1 at
    // the end.
    c.methods.insert("Read", [](CallContext &ctx, MethodArgs &a) {
        FileObject &f = fileOf(ctx);
        // Both cases set len to -1; only the status tells the end of the file (ok) from a file
        // that is not open (error).
        if (!f.file || f.file->atEnd()) {
            a.setRef(0, Value::integer(-1));
            a.setRef(1, Value(f.file ? status::ok() : status::error(5005, "File not open")));
            return Value("");
        }
        // The length must be taken before len is overwritten with the count. A caller looping with
        // the same variable has to set it again: after a piece of 40 characters, the next Read
        // would ask for 40.
        const QByteArray piece = f.file->read(readLength(a, 0));
        a.setRef(0, Value::integer(piece.size()));
        a.setRef(1, Value(status::ok()));
        return Value(piece);
    });
    // ReadLine(.len, .sc, .eol): the next line, at most len characters; eol is 1 when a line
    // terminator ended it.
    c.methods.insert("ReadLine", [](CallContext &ctx, MethodArgs &a) {
        FileObject &f = fileOf(ctx);
        // Here len keeps its value, where Read sets it to -1.
        if (!f.file) {
            a.setRef(1, Value(status::error(5005, "File not open")));
            a.setRef(2, Value::boolean(false));
            return Value("");
        }
        bool eol = false;
        const QByteArray line = readLine(*f.file, readLength(a, 0), eol);
        a.setRef(0, Value::integer(line.size()));
        a.setRef(1, Value(status::ok()));
        a.setRef(2, Value::boolean(eol));
        return Value(line);
    });
    // Shared by Write and WriteLine, which capture it by copy because this local is gone once
    // registration returns.
    const auto write = [](CallContext &ctx, const QByteArray &text) {
        FileObject &f = fileOf(ctx);
        if (!f.file || !f.file->isWritable())
            return Value(status::error(5005, "File '" + f.name + "' is not open for writing"));
        // QFile answers -1 on failure, so one comparison covers an error and a partial write.
        if (f.file->write(text) != text.size())
            return Value(status::error(5005, "Cannot write file '" + f.name + "'"));
        return Value(status::ok());
    };
    c.methods.insert("Write", [write](CallContext &ctx, MethodArgs &a) { return write(ctx, a.text(0)); });
    // CR LF is written on all platforms, as Open sets no text mode; ReadLine takes the pair as one
    // terminator.
    c.methods.insert("WriteLine", [write](CallContext &ctx, MethodArgs &a) { return write(ctx, a.text(0) + "\r\n"); });

    // Class methods over a path.
    c.classMethods.insert("Exists", [](CallContext &ctx, MethodArgs &a) {
        return boolFor(ctx, a, [](const QString &p) { return QFileInfo(p).isFile(); });
    });
    c.classMethods.insert("DirectoryExists", [](CallContext &ctx, MethodArgs &a) {
        return boolFor(ctx, a, [](const QString &p) { return QFileInfo(p).isDir(); });
    });
    c.classMethods.insert("Delete", [](CallContext &ctx, MethodArgs &a) {
        return boolFor(ctx, a, [](const QString &p) { return QFileInfo(p).isFile() && QFile::remove(p); });
    });
    // Makes one level: false when the parent is missing or the folder already exists.
    // CreateDirectoryChain makes the parents too and answers true for an existing folder.
    c.classMethods.insert("CreateDirectory", [](CallContext &ctx, MethodArgs &a) {
        return boolFor(ctx, a, [](const QString &p) { return QDir().mkdir(p); });
    });
    c.classMethods.insert("CreateDirectoryChain", [](CallContext &ctx, MethodArgs &a) {
        return boolFor(ctx, a, [](const QString &p) { return QDir().mkpath(p); });
    });
    c.classMethods.insert("RemoveDirectory", [](CallContext &ctx, MethodArgs &a) {
        // Only an empty folder, and never the root itself.
        const auto path = resolve(ctx, a.text(0));
        // Built the same way as resolve builds its root, so that comparing the two as text works:
        // "C:\" resolves to exactly this string.
        const QString root = QDir::cleanPath(QDir(ctx.interpreter.environment().fileRoot).absolutePath());
        return Value::boolean(path && path->local != root && QDir().rmdir(path->local));
    });
    // The path in Windows form, whether or not the file exists: "a/b.txt" gives "C:\Work\a\b.txt".
    // A refused path gives an empty text.
    c.classMethods.insert("NormalizeFilename", [](CallContext &ctx, MethodArgs &a) {
        const auto path = resolve(ctx, a.text(0));
        return Value(path ? path->windows : QByteArray());
    });
    registry.add(std::move(c));
}

} // namespace devserver::library
