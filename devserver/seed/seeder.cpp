#include "devserver/seed/seeder.h"

#include "devserver/lang/serverlist.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/classnames.h"
#include "devserver/library/dictobject.h"
#include "devserver/library/dictschema.h"
#include "devserver/library/library.h"
#include "devserver/library/namedblobs.h"
#include "devserver/library/projectglobal.h"
#include "devserver/seed/classtext.h"
#include "devserver/seed/formincludes.h"
#include "devserver/seed/seedclasses.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"
#include "listcodec/serverglobals.h"

#include <QDebug>

#include <stdexcept>

namespace devserver {

namespace {

// Every server and test that opens a store links the seeder, so the server library is
// registered from here, before any job runs.
[[maybe_unused]] const bool libraryInstalled = (library::installLibrary(), true);

void compileQuietly(Store &store, const QByteArray &ns, const QList<QByteArray> &classes)
{
    QList<QByteArray> lines;
    ClassCompiler compiler(store, ns, [&lines](const QByteArray &line) { lines.append(line); });
    if (compiler.compile(classes, "ck") != 0)
        throw std::runtime_error(("seeded classes do not compile: " + compiler.errors().join("; ")).toStdString());
}

QByteArray lb(const QList<QByteArray> &elements)
{
    QByteArray out;
    for (const QByteArray &e : elements)
        out += serverlist::element(e);
    return out;
}

// A few people in the demo's default storage: %%CLASSNAME, Name, DOB, Home.
void addDemoPeople(Store &store)
{
    const QByteArray ns = Store::globalNamespace("USER", "Demo.PersonD");
    const QList<QList<QByteArray>> people = {
        {"Ann Smith", "51000", lb({"1 Main Street", "Springfield", "12345"})},
        {"Boris Petrov", "53212", lb({"7 Lake Road", "Rivertown", "54321"})},
        {"Clara Jones", "55840", lb({"22 Hill Lane", "Springfield", "12346"})},
    };
    for (int i = 0; i < people.size(); ++i)
        store.set(ns, "Demo.PersonD", collation::encode({QByteArray::number(i + 1)}),
                  lb({QByteArray(), people[i][0], people[i][1], people[i][2]}));
    store.set(ns, "Demo.PersonD", QByteArray(), QByteArray::number(people.size()));
}

// A picture of 2 x 2 pixels in the bitmap file format, for the demo project's logo.
QByteArray demoBitmap()
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
        return out;
    };
    const QByteArray pixels = QByteArray::fromHex("0000ff00ff000000" "ff0000ffffff0000");
    return "BM" + le(54 + quint32(pixels.size()), 4) + le(0, 4) + le(54, 4) + le(40, 4) + le(2, 4) + le(2, 4)
        + le(1, 2) + le(24, 2) + le(0, 4) + le(quint32(pixels.size()), 4) + le(2835, 4) + le(2835, 4) + le(0, 4)
        + le(0, 4) + pixels;
}

// A 2x2 icon of 32-bit pixels: the icon directory, one entry and its DIB with an empty AND mask.
QByteArray demoIcon()
{
    const auto le = [](quint32 v, int bytes) {
        QByteArray out;
        for (int i = 0; i < bytes; ++i)
            out += char((v >> (8 * i)) & 0xff);
        return out;
    };
    const QByteArray pixels = QByteArray::fromHex("ff0000ff00ff00ff" "0000ffffffffffff");
    const QByteArray mask(8, '\0'); // two rows of 4 bytes
    const QByteArray dib = le(40, 4) + le(2, 4) + le(4, 4) + le(1, 2) + le(32, 2) + le(0, 4)
        + le(quint32(pixels.size() + mask.size()), 4) + le(0, 4) + le(0, 4) + le(0, 4) + le(0, 4) + pixels + mask;
    return le(0, 2) + le(1, 2) + le(1, 2) + QByteArray("\x02\x02\x00\x00", 4) + le(1, 2) + le(32, 2)
        + le(quint32(dib.size()), 4) + le(22, 4) + dib;
}

// The project "Demo" of the demo application: its classes in folders, a routine, a global, a
// picture and a string table, so that a newcomer finds a project to open, export and run.
void addDemoProject(Store &store)
{
    if (library::projectExists(store, "USER", "Demo"))
        return;
    library::writeRoutineSource(store, "USER", "ROUTINE", "DemoHello",
                                {"DemoHello ; the demo project's routine", " w \"Hello from the demo project\",!", " q"});
    library::StoredProject p;
    p.name = "Demo";
    p.title = "Demo application";
    p.description = "People, companies and their employees";
    p.locale = "en";
    p.logoImage = "logo.bmp";
    p.logoTime = "2";
    p.classes = {{"Demo.Person", "Model"},
                 {"Demo.Company", "Model"},
                 {"Demo.Employee", "Model"},
                 {"Demo.Address", "Model\\Parts"},
                 {"Demo.Phone", "Model\\Parts"}};
    p.routines = {"DemoHello.INT"};
    p.globals = {"^Demo.PersonD"};
    p.pictures = {"logo.bmp"};
    p.pictureData.insert("logo.bmp", demoBitmap());
    p.stringTables = {{"en", {{"hello", "Hello"}, {"bye", "Good bye"}}}};
    const QByteArray error = library::writeProject(store, "USER", p);
    if (!error.isEmpty())
        throw std::runtime_error(("the demo project could not be written: " + error).toStdString());
}

// The template classes in USER and the templates that name them, as an installed server has them
// for New Class. A template of the same name the user stored already is kept as it is.
void addClassTemplates(Store &store)
{
    const QList<QByteArray> written = ClassText::write(store, "USER", seed::templateClasses());
    compileQuietly(store, "USER", written);
    const QByteArray global = "%ZTLTemplate";
    const QByteArray ns = Store::globalNamespace("USER", global);
    for (const seed::TemplateEntry &t : seed::classTemplates()) {
        if (store.data(ns, global, collation::encode({t.Name})) != 0)
            continue;
        store.set(ns, global, collation::encode({t.Name, "ClassName"}), t.ClassName);
        store.set(ns, global, collation::encode({t.Name, "Description"}), t.Description);
        store.set(ns, global, collation::encode({t.Name, "NameSpace"}), "USER");
    }
}

// The classes of a seed text one by one: name and text.
QList<QPair<QByteArray, QByteArray>> classTexts(const QByteArray &seedText)
{
    QList<QPair<QByteArray, QByteArray>> out;
    for (const QByteArray &line : seedText.split('\n')) {
        if (line.startsWith("class "))
            out.append({line.mid(6).trimmed(), QByteArray()});
        if (!out.isEmpty())
            out.last().second += line + '\n';
    }
    return out;
}

QList<QPair<QByteArray, QByteArray>> systemClassTexts() { return classTexts(seed::systemClasses()); }

// Writes the named demo classes again in USER from the demo text and compiles them.
void rewriteDemoClasses(Store &store, const QList<QByteArray> &classNames)
{
    QByteArray text;
    for (const auto &[name, classText] : classTexts(seed::demoClasses()))
        if (classNames.contains(name))
            text += classText;
    compileQuietly(store, "USER", ClassText::write(store, "USER", text));
}

// Writes one seeded system class again in both namespaces and compiles it.
void rewriteSystemClass(Store &store, const QByteArray &className)
{
    for (const auto &[name, text] : systemClassTexts())
        if (name == className)
            for (const QByteArray &ns : {QByteArray("USER"), QByteArray("%SYS")})
                compileQuietly(store, ns, ClassText::write(store, ns, text, {{"System", "1"}}));
}

// Parameters of stored classes keep their Default in the node the dictionary now uses for it.
void moveParameterDefaults(Store &store)
{
    const QByteArray global = dictionary::DefinitionGlobal;
    const QByteArray oldNode = QByteArray::number(dictionary::OldParameterDefaultNode);
    const QByteArray newNode = QByteArray::number(dictionary::ParameterDefaultNode);
    for (const QByteArray &ns : store.namespaces()) {
        for (const QByteArray &cls : dictionary::definedClasses(store, ns)) {
            const QByteArray parameters = collation::encode({cls, "p"});
            QByteArray child;
            while (const auto next = store.order(ns, global, parameters, child, 1)) {
                child = *next;
                const QByteArray name = collation::decode(parameters + child).value(2);
                const QByteArray from = collation::encode({cls, "p", name, oldNode});
                const std::optional<QByteArray> value = store.get(ns, global, from);
                if (!value)
                    continue;
                store.set(ns, global, collation::encode({cls, "p", name, newNode}), *value);
                store.killValue(ns, global, from);
            }
        }
    }
}

} // namespace

int Seeder::restoreSystemClasses(Store &store)
{
    library::installLibrary();
    int restored = 0;
    for (const QByteArray &ns : {QByteArray("USER"), QByteArray("%SYS")}) {
        if (!store.hasNamespace(ns))
            continue;
        QByteArray lost;
        QList<QByteArray> uncompiled;
        for (const auto &[name, text] : systemClassTexts()) {
            const QByteArray key = collation::encode({name});
            const bool defined = store.data(ns, dictionary::DefinitionGlobal, key) != 0;
            if (!defined)
                lost += text;
            if (!defined || store.data(ns, dictionary::CompiledGlobal, key) == 0)
                uncompiled.append(name);
        }
        if (uncompiled.isEmpty())
            continue;
        if (!lost.isEmpty())
            ClassText::write(store, ns, lost, {{"System", "1"}});
        compileQuietly(store, ns, uncompiled);
        restored += int(uncompiled.size());
    }
    return restored;
}

void Seeder::clearJobScratch(Store &store)
{
    for (const QByteArray &ns : store.namespaces()) {
        for (const QByteArray &global : store.globals(ns))
            if (IsScratchGlobal(global) || global == "import")
                store.kill(ns, global, QByteArray());
        library::deleteNamedBlobs(store, ns, "EXIMBLOB");
    }
}

void Seeder::addNamespace(Store &store, const QByteArray &nameSpace)
{
    if (store.hasNamespace(nameSpace))
        return;
    library::installLibrary();
    store.begin();
    try {
        store.addNamespace(nameSpace);
        const QByteArray ns = nameSpace.toUpper();
        compileQuietly(store, ns, ClassText::write(store, ns, seed::systemClasses(), {{"System", "1"}}));
        store.commit();
    } catch (...) {
        store.rollback();
        throw;
    }
}

void Seeder::seed(Store &store, int fromVersion)
{
    library::installLibrary();
    if (fromVersion < 7)
        seed::writeFormInclude(store); // before the classes that include it are compiled
    if (fromVersion < 2) {
        for (const QByteArray &ns : {QByteArray("USER"), QByteArray("%SYS")}) {
            const QList<QByteArray> system = ClassText::write(store, ns, seed::systemClasses(), {{"System", "1"}});
            compileQuietly(store, ns, system);
        }
        compileQuietly(store, "USER", ClassText::write(store, "USER", seed::demoClasses()));
        addDemoPeople(store);
    }
    if (fromVersion < 3)
        store.set("%SYS", "%SYS", collation::encode({"WebServer", "Port"}), QByteArray::number(WebServerPort));
    if (fromVersion < 4)
        compileQuietly(store, "USER", ClassText::write(store, "USER", seed::demoFormClasses()));
    if (fromVersion < 5)
        addDemoProject(store);
    if (fromVersion < 6)
        addClassTemplates(store);
    if (fromVersion < 9)
        library::addProjectPicture(store, "USER", "Demo", "logo.ico", demoIcon(), true);
    if (fromVersion >= 2 && fromVersion < 7) {
        // The base of the control classes gained the methods generated form code calls; the
        // control classes themselves come back with the lost system classes.
        rewriteSystemClass(store, "%Library.TMPersistent");
    }
    if (fromVersion >= 2 && fromVersion < 8)
        rewriteSystemClass(store, "%CSP.Page");
    if (fromVersion >= 2 && fromVersion < 10) {
        // Demo.Person gained captions, an employer and a list of phones (the Form Wizard shows
        // every kind of field on it).
        rewriteDemoClasses(store, {"Demo.Phone", "Demo.Person"});
        library::addProjectClass(store, "USER", "Demo", "Demo.Phone", "Model\\Parts");
    }
    if (fromVersion >= 2 && fromVersion < 11)
        for (const char *grid : {"%Library.TMButtonGrid", "%Library.TMDBGrid", "%Library.TMLocator"})
            rewriteSystemClass(store, grid);
    if (fromVersion >= 2 && fromVersion < 12)
        moveParameterDefaults(store);
    if (fromVersion < 12)
        library::setProjectMainForm(store, "USER", "Demo", "Demo.PersonForm", "PersonForm");
    if (fromVersion >= 5 && fromVersion < 13) {
        // The demo project listed its global without the caret every studio command writes.
        library::renameProjectItem(store, "USER", "Demo", "Globals", "Demo.PersonD", "^Demo.PersonD");
    }
}

} // namespace devserver
