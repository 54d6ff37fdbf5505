#include "devserver/seed/seeder.h"

#include "devserver/lang/serverlist.h"
#include "devserver/library/classcompiler.h"
#include "devserver/library/library.h"
#include "devserver/seed/classtext.h"
#include "devserver/seed/seedclasses.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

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

} // namespace

void Seeder::seed(Store &store, int fromVersion)
{
    library::installLibrary();
    if (fromVersion < 2) {
        for (const QByteArray &ns : {QByteArray("USER"), QByteArray("%SYS")}) {
            const QList<QByteArray> system = ClassText::write(store, ns, seed::systemClasses(), {{"System", "1"}});
            compileQuietly(store, ns, system);
        }
        compileQuietly(store, "USER", ClassText::write(store, "USER", seed::demoClasses()));
        addDemoPeople(store);
    }
}

} // namespace devserver
