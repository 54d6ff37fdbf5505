// Server pages: applications map a URL prefix onto a folder of the file root, and the studio's
// project class answers the file behind a page's URL in Windows form.
//
// Applications are kept in ^%SYS("CSP","Applications",url) = namespace, with the folder in
// ^%SYS("CSP","Applications",url,"Path") ("C:\csp\user\"). Without any entry, every namespace
// has its default application "/csp/<namespace>" (lower case, without '%') in C:\csp\<same>\.

#include "devserver/lang/interpreter.h"
#include "devserver/lang/serverlist.h"
#include "devserver/library/fileaccess.h"
#include "devserver/library/fileroot.h"
#include "devserver/objects/object.h"
#include "devserver/store/collation.h"
#include "devserver/store/store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

namespace devserver::library {

namespace {

struct Application
{
    QByteArray url; // "/csp/user", no trailing '/'
    QByteArray nameSpace;
    QByteArray folder; // Windows form, without trailing '\'
};

QList<Application> applications(const Store &store)
{
    QList<Application> apps;
    const QByteArray ns = "%SYS";
    const QByteArray global = "%SYS";
    const QByteArray parent = collation::encode({"CSP", "Applications"});
    QByteArray child;
    while (auto next = store.order(ns, global, parent, child, 1)) {
        child = *next;
        const QByteArray url = collation::decode(parent + child).value(2);
        Application app;
        app.url = url.endsWith('/') ? url.chopped(1) : url;
        app.nameSpace = store.get(ns, global, parent + child).value_or(QByteArray()).toUpper();
        app.folder =
            store.get(ns, global, collation::encode({"CSP", "Applications", url, "Path"})).value_or(QByteArray());
        while (app.folder.endsWith('\\'))
            app.folder.chop(1);
        apps.append(app);
    }
    if (!apps.isEmpty())
        return apps;
    for (const QByteArray &n : store.namespaces()) {
        QByteArray leaf = n.toLower();
        leaf.replace("%", "");
        apps.append({"/csp/" + leaf, n, "C:\\csp\\" + leaf});
    }
    return apps;
}

// The file of a page URL ("/csp/user/menu.csp?x=1"): the longest application prefix, the rest
// as a path below its folder. nullopt when no application serves the URL or the path would
// leave the file root.
std::optional<files::ServerPath> pageFile(Interpreter &i, const QByteArray &url)
{
    QByteArray path = url;
    const qsizetype query = path.indexOf('?');
    if (query >= 0)
        path.truncate(query);
    const Application *best = nullptr;
    const QList<Application> apps = applications(*i.environment().store);
    for (const Application &app : apps) {
        const bool serves = path.compare(app.url, Qt::CaseInsensitive) == 0
            || (path.size() > app.url.size() && path[app.url.size()] == '/'
                && path.left(app.url.size()).compare(app.url, Qt::CaseInsensitive) == 0);
        if (serves && (!best || app.url.size() > best->url.size()))
            best = &app;
    }
    if (!best)
        return std::nullopt;
    QByteArray rest = path.mid(best->url.size());
    rest.replace('/', '\\');
    return files::resolve(i.environment().fileRoot, best->folder + rest);
}

QByteArray fileNameByUrl(Interpreter &i, const QByteArray &url)
{
    const auto file = pageFile(i, url);
    return file ? file->windows : QByteArray();
}

// $System.CSP.LoadPage(url, flags): loads the page's file and compiles it, telling the terminal
// what it does; answers a %Status. This server keeps no generated page classes, so compiling
// is the check that the page's file exists and can be read.
Value loadPage(Interpreter &i, const QByteArray &url, const QByteArray &flags)
{
    i.write("\r\nCompilation started on " + QDateTime::currentDateTime().toString("MM/dd/yyyy HH:mm:ss").toLatin1()
            + " with qualifiers '" + flags + "'");
    const auto file = pageFile(i, url);
    QFile f(file ? file->local : QString());
    if (!file || !QFileInfo(file->local).isFile() || !f.open(QIODevice::ReadOnly)) {
        const QByteArray error = "CSP page '" + url + "' does not exist";
        i.write("\r\nERROR: " + error);
        i.write("\r\nDetected 1 errors during compilation");
        return Value(status::error(5001, error));
    }
    i.write("\r\nLoading file " + file->windows + " as csp");
    i.write("\r\nCompiling page " + url + " (" + QByteArray::number(f.size()) + " bytes)");
    i.write("\r\nCompilation finished successfully");
    return Value(status::ok());
}

} // namespace

void registerCspMethods(ClassRegistry &registry)
{
    // The project class is registered with the dictionary classes; these methods join it.
    const ClassDef *existing = registry.find("%Library.TLProject");
    ClassDef c = existing ? *existing : ClassDef{};
    c.name = "%Library.TLProject";
    c.methods.insert("GetFileNameByUrl",
                     [](CallContext &ctx, MethodArgs &a) { return Value(fileNameByUrl(ctx.interpreter, a.text(0))); });
    // The URLs of the applications of the current namespace, as a list.
    c.methods.insert("GetCSPApplications", [](CallContext &ctx, MethodArgs &) {
        QByteArray list;
        const QByteArray ns = ctx.interpreter.nameSpace().toUpper();
        for (const Application &app : applications(*ctx.interpreter.environment().store))
            if (app.nameSpace == ns)
                list += serverlist::element(app.url);
        return Value(list);
    });
    registry.add(std::move(c));

    ClassDef system;
    system.name = "%SYSTEM.CSP";
    system.methods.insert(
        "LoadPage", [](CallContext &ctx, MethodArgs &a) { return loadPage(ctx.interpreter, a.text(0), a.text(1)); });
    registry.add(std::move(system));
}

} // namespace devserver::library
