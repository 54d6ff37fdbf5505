// %Library.TLProject as an object: %New(name) makes a project that the studio fills property by
// property and list by list (a list too long for one request comes in several calls, each after
// the first with a second argument 1 that appends to what the list holds), with one binary stream per picture in the caller's stream(N), and
// Save() stores in ^TLProject and the picture blobs (projectglobal.h). The class methods
// CheckExistsProject and Delete work on the same layout, so that the pick list, the existence
// test and deletion always agree. Also %Library.GlobalBinaryStream and %Library.ArrayOfObjects.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/characterstream.h"
#include "devserver/library/library.h"
#include "devserver/library/projectglobal.h"

namespace devserver::library {

namespace {

constexpr const char *ProjectClass = "%Library.TLProject";
constexpr const char *BinaryStreamClass = "%Library.GlobalBinaryStream";
constexpr const char *ObjectArrayClass = "%Library.ArrayOfObjects";

// String properties of the project object (an array: the library is registered during static
// initialisation, before other globals of this file may exist).
constexpr const char *TextProperties[] = {"PrePostRoutine", "Title",  "LogoImage",   "LogoTime", "HelpFile",
                                          "MainForm",       "Icon",   "Locale",      "Description", "OldName"};

class ObjectArray : public Object
{
public:
    using Object::Object;
    QList<QPair<QByteArray, Value>> values; // in the order set; a key set again keeps its place
};

class ProjectObject : public Object
{
public:
    using Object::Object;
    StoredProject project;
    // Streams handed out for the pictures and icons, by name.
    QHash<QByteArray, std::shared_ptr<CharacterStream>> streams;
    std::shared_ptr<ObjectArray> stringTables;
    // Why a list could not be read; Save() answers it.
    QByteArray listError;
};

ProjectObject &project(CallContext &ctx) { return static_cast<ProjectObject &>(*ctx.self); }

// The elements of a list as texts; nullopt when it is not a list.
std::optional<QList<QByteArray>> listElements(const QByteArray &text)
{
    const auto items = serverlist::items(text);
    if (!items)
        return std::nullopt;
    QList<QByteArray> out;
    for (const serverlist::Item &i : *items)
        out.append(i.value);
    return out;
}

// True when the call appends to the list set before: its second argument is true.
bool appends(const MethodArgs &a) { return a.has(1) && a.value(1).isTrue(); }

// A list of names; records an error in the project when it is no list.
NativeMethod nameList(QList<QByteArray> StoredProject::*names, const char *what)
{
    return [names, what](CallContext &ctx, MethodArgs &a) {
        ProjectObject &p = project(ctx);
        const auto elements = listElements(a.text(0));
        if (!elements) {
            p.listError = QByteArray("The list of ") + what + " is not a valid list.";
            return Value(status::error(5001, p.listError));
        }
        if (appends(a))
            (p.project.*names).append(*elements);
        else
            p.project.*names = *elements;
        return Value(status::ok());
    };
}

// A list whose elements are lists of two texts (the second may be missing or empty).
NativeMethod pairList(QList<TextPair> StoredProject::*pairs, const char *what)
{
    return [pairs, what](CallContext &ctx, MethodArgs &a) {
        ProjectObject &p = project(ctx);
        QList<TextPair> out;
        const auto elements = listElements(a.text(0));
        bool ok = bool(elements);
        for (const QByteArray &e : elements.value_or(QList<QByteArray>())) {
            const auto inner = listElements(e);
            if (!inner || inner->isEmpty() || inner->size() > 2) {
                ok = false;
                break;
            }
            out.append({inner->value(0), inner->value(1)});
        }
        if (!ok) {
            p.listError = QByteArray("The list of ") + what + " is not a valid list of pairs.";
            return Value(status::error(5001, p.listError));
        }
        if (appends(a))
            (p.project.*pairs).append(out);
        else
            p.project.*pairs = out;
        return Value(status::ok());
    };
}

// SetPicturesList / SetIconsList: the names, and a new binary stream for each in stream(N).
NativeMethod pictureList(QList<QByteArray> StoredProject::*names, const char *what)
{
    const NativeMethod setNames = nameList(names, what);
    return [setNames](CallContext &ctx, MethodArgs &a) {
        const Value sc = setNames(ctx, a);
        if (!status::isOk(sc.text))
            return sc;
        ProjectObject &p = project(ctx);
        const ClassDef *streamClass = ClassRegistry::global().find(BinaryStreamClass);
        // A stream for each name of this call (an appended part leaves the earlier ones).
        for (const QByteArray &name : listElements(a.text(0)).value_or(QList<QByteArray>())) {
            auto stream = std::static_pointer_cast<CharacterStream>(ctx.interpreter.newObject(streamClass));
            p.streams.insert(name, stream);
            if (name.isEmpty())
                continue; // refused by Save(); no null subscript here
            Ref ref;
            ref.name = "stream";
            ref.subs = {name};
            ctx.interpreter.set(ref, Value::fromObject(stream));
        }
        return Value(status::ok());
    };
}

// The strings of one table, read through the array's own methods.
QList<TextPair> arrayContents(Interpreter &interpreter, const std::shared_ptr<Object> &array)
{
    QList<TextPair> out;
    QByteArray key;
    for (;;) {
        MethodArgs next;
        next.args.push_back({Value(key), nullptr, false});
        key = interpreter.callMethod(array, "Next", next).text;
        if (key.isEmpty())
            return out;
        MethodArgs get;
        get.args.push_back({Value(key), nullptr, false});
        out.append({key, interpreter.callMethod(array, "GetAt", get).text});
    }
}

Value save(CallContext &ctx)
{
    ProjectObject &p = project(ctx);
    if (!p.listError.isEmpty())
        return Value(status::error(5001, p.listError));
    StoredProject stored = p.project;
    const auto text = [&](const char *name) { return p.properties.value(name).text; };
    stored.prePostRoutine = text("PrePostRoutine");
    stored.title = text("Title");
    stored.logoImage = text("LogoImage");
    stored.logoTime = text("LogoTime");
    stored.helpFile = text("HelpFile");
    stored.mainForm = text("MainForm");
    stored.icon = text("Icon");
    stored.locale = text("Locale");
    stored.description = text("Description");
    stored.singleInstance = p.properties.value("SingleInstance").isTrue();
    stored.stringTables.clear();
    if (p.stringTables)
        for (const auto &[locale, table] : p.stringTables->values) {
            if (!table.object)
                return Value(status::error(5001, "The string table \"" + locale + "\" is not an array."));
            stored.stringTables.append({locale, arrayContents(ctx.interpreter, table.object)});
        }
    stored.pictureData.clear();
    for (auto it = p.streams.constBegin(); it != p.streams.constEnd(); ++it)
        if (it.value()->data()->dirty)
            stored.pictureData.insert(it.key(), it.value()->data()->text);
    const QByteArray error =
        writeProject(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace(), stored);
    return Value(error.isEmpty() ? status::ok() : status::error(5001, error));
}

void addProjectMembers(ClassRegistry &registry)
{
    // The class's other methods are registered elsewhere; these join them.
    const ClassDef *existing = registry.find(ProjectClass);
    ClassDef c = existing ? *existing : ClassDef{};
    c.name = ProjectClass;
    c.create = [](const ClassDef &cls) { return std::make_shared<ProjectObject>(&cls); };
    c.methods.insert("%OnNew", [](CallContext &ctx, MethodArgs &a) {
        project(ctx).project.name = a.text(0);
        return Value(status::ok());
    });
    for (const char *name : TextProperties)
        c.properties.insert(name, PropertyDef{});
    c.properties.insert("SingleInstance", PropertyDef{});
    c.properties.insert("Name", PropertyDef{[](CallContext &ctx) { return Value(project(ctx).project.name); },
                                            [](CallContext &ctx, const Value &v) { project(ctx).project.name = v.text; }});
    c.properties.insert("StringTables", PropertyDef{[](CallContext &ctx) {
                                                        ProjectObject &p = project(ctx);
                                                        if (!p.stringTables)
                                                            p.stringTables = std::static_pointer_cast<ObjectArray>(
                                                                ctx.interpreter.newObject(
                                                                    ClassRegistry::global().find(ObjectArrayClass)));
                                                        return Value::fromObject(p.stringTables);
                                                    },
                                                    {}});
    c.methods.insert("SetClassesList", pairList(&StoredProject::classes, "classes"));
    c.methods.insert("SetCSPList", pairList(&StoredProject::csp, "CSP pages"));
    c.methods.insert("SetAutoList", pairList(&StoredProject::autoLines, "forms created at start"));
    c.methods.insert("SetRoutinesList", nameList(&StoredProject::routines, "routines"));
    c.methods.insert("SetIncludesList", nameList(&StoredProject::includes, "include files"));
    c.methods.insert("SetGlobalsList", nameList(&StoredProject::globals, "globals"));
    c.methods.insert("SetPicturesList", pictureList(&StoredProject::pictures, "pictures"));
    c.methods.insert("SetIconsList", pictureList(&StoredProject::icons, "icons"));
    c.methods.insert("Save", [](CallContext &ctx, MethodArgs &) { return save(ctx); });
    c.methods.insert("%Save", [](CallContext &ctx, MethodArgs &) { return save(ctx); });
    c.classMethods.insert("CheckExistsProject", [](CallContext &ctx, MethodArgs &a) {
        return Value::boolean(
            projectExists(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace(), a.text(0)));
    });
    c.classMethods.insert("Delete", [](CallContext &ctx, MethodArgs &a) {
        deleteProject(*ctx.interpreter.environment().store, ctx.interpreter.nameSpace(), a.text(0));
        return Value(status::ok());
    });
    registry.add(std::move(c));
}

void addObjectArrayClass(ClassRegistry &registry)
{
    ClassDef c;
    c.name = ObjectArrayClass;
    c.create = [](const ClassDef &cls) { return std::make_shared<ObjectArray>(&cls); };
    auto values = [](CallContext &ctx) -> QList<QPair<QByteArray, Value>> & {
        return static_cast<ObjectArray &>(*ctx.self).values;
    };
    c.methods.insert("Clear", [values](CallContext &ctx, MethodArgs &) {
        values(ctx).clear();
        return Value(status::ok());
    });
    c.methods.insert("SetAt", [values](CallContext &ctx, MethodArgs &a) {
        const QByteArray key = a.text(1);
        if (key.isEmpty())
            return Value(status::error(5001, "The array key is empty"));
        auto &list = values(ctx);
        for (auto &entry : list)
            if (entry.first == key) {
                entry.second = a.value(0);
                return Value(status::ok());
            }
        list.append({key, a.value(0)});
        return Value(status::ok());
    });
    c.methods.insert("GetAt", [values](CallContext &ctx, MethodArgs &a) {
        for (const auto &entry : values(ctx))
            if (entry.first == a.text(0))
                return entry.second;
        return Value("");
    });
    c.methods.insert("Count",
                     [values](CallContext &ctx, MethodArgs &) { return Value::integer(qint64(values(ctx).size())); });
    registry.add(std::move(c));
}

void addBinaryStreamClass(ClassRegistry &registry)
{
    // A binary stream is the character stream's bytes under another name.
    const ClassDef *characters = registry.find(StreamClassName);
    if (!characters)
        return;
    ClassDef c = *characters;
    c.name = BinaryStreamClass;
    registry.add(std::move(c));
}

} // namespace

void registerProjectObjects(ClassRegistry &registry)
{
    addBinaryStreamClass(registry);
    addObjectArrayClass(registry);
    addProjectMembers(registry);
}

} // namespace devserver::library
